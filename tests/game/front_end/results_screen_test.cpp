// The results screen after a game: opening on the window around the player's row, scrolling the friends' board,
// leaving, the page by how the game was started, what the tables and lists draw (ranks, marks, highlights, a long
// name squeezed before its score), and where the scores pages end.
// Digits and the marks get glyphs of their own here whose one stroke sits at a height that names the character,
// so a stroke's column and height say which character was drawn where.
#include <map>

#include "front_end/lobby_screen.h"
#include "front_end/mode_select.h"
#include "tests/game/front_end/front_end_fixture.h"
#include "online/leaderboard_cache.h"
#include "front_end/results_layout.h"
#include "front_end/results_screen.h"
#include "online/sign_in.h"
#include "render/render_tunables.h"
#include "state/high_scores.h"

namespace {

using namespace ozu;
using namespace ozu::test;
using namespace ozu::results_layout;
using vos::input::kA;
using vos::input::kRightShoulder;

// Characters with a coded glyph: the stroke of character i lies at height (i + 1) / 40 of the glyph box.
const std::string kCoded = std::string("0123456789-,") + "\x0c\x0d\x0e\x0f\x15\x16\x17\x18\x19\x1a\x1b\x1c";

class ResultsTest : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    CodeGlyphsAndColours(kCoded);
    *g_leaderboard_cache = LeaderboardCache{};
    *g_lobby_state = LobbyState{};
    GameObject& game = *g_game_object;
    for (HighScoreTable& t : game.high_scores) t = HighScoreTable{};
    flow().game_user = 0;
    // A camera far away flattens the curved screen, so the lists' texts keep the rows' heights these tests read.
    g_scaled_view_eye_z->value = 1.0e7f;
  }

  // Coded characters drawn at column x (a stroke's middle within `half` of x), on rows `pitch` apart from
  // `first`, in drawing order.
  struct Drawn {
    float y;  // the row's top
    char code;
    int entry;  // the palette entry of its colour
  };
  std::vector<Drawn> DrawnAt(float x, float scale, float first, float pitch, float half = 2.0f) {
    std::vector<Drawn> out;
    std::vector<Vertex> v = Written(kOverlayCoreBatch);
    for (size_t i = 0; i + 3 < v.size(); i += 4) {
      float mx = (v[i][0] + v[i + 1][0] + v[i + 2][0] + v[i + 3][0]) / 4.0f;
      float my = (v[i][1] + v[i + 1][1] + v[i + 2][1] + v[i + 3][1]) / 4.0f;
      float y0 = std::min({v[i][1], v[i + 1][1], v[i + 2][1], v[i + 3][1]});
      float y1 = std::max({v[i][1], v[i + 1][1], v[i + 2][1], v[i + 3][1]});
      if (std::fabs(mx - x) > half || y1 - y0 > 4.0f || my < first) continue;  // only the flat coded strokes
      float top = first + pitch * std::floor((my - first) / pitch);
      long k = std::lround((my - top) / (scale / 40.0f)) - 1;
      if (k < 0 || k >= long(kCoded.size())) continue;
      int entry = int(std::lround(v[i][4] / v[i][5] * 32.0f)) - 1;
      out.push_back({top, kCoded[size_t(k)], entry});
    }
    return out;
  }
  static constexpr float kRowsTop = 108.0f;  // the online page's first list row

  static void Board(int32_t rows, int32_t own_row) {
    LeaderboardCache& cache = *g_leaderboard_cache;
    cache.state = 3;
    LeaderboardBoard& b = cache.boards[0];  // mode 0's board
    b.row_count = rows;
    b.own_row = own_row;
    for (int32_t i = 0; i < rows; ++i) {
      b.rows[i].rank = i + 1;
      b.rows[i].score = 1000 - i;
      std::snprintf(b.rows[i].name, sizeof(b.rows[i].name), "P%d", i);
    }
  }
  // A lobby game of the given controllers, each alone on its ship and side; team = controller.
  static void LobbyGame(std::initializer_list<int> users) {
    GameObject& game = *g_game_object;
    game.rules.multiplayer = 1;
    int32_t k = 0;
    for (int u : users) {
      game.slots[k].user = u;
      game.slots[k].record = k;
      PlayerRecord& r = game.records[k];
      r.slot_a = k;
      r.slot_b = k;
      r.voice_index = u;
      r.group_plus_one = u + 1;
      ScoreRecord& s = game.scores[k];
      s.member_count = 1;
      s.members[0] = k;
      g_lobby_state->players[u].joined = 1;
      ++k;
    }
    game.slot_count = k;
    game.record_count = k;
    game.score_count = k;
  }
};

TEST_F(ResultsTest, OpensOnTheWindowAroundThePlayersRow) {
  struct Case {
    int32_t rows, own, first;
  };
  for (Case c : {Case{30, 12, 8}, Case{30, 2, 0}, Case{30, 28, 22}, Case{5, 3, 0}, Case{0, -1, 0}}) {
    SCOPED_TRACE(testing::Message() << c.own << " of " << c.rows);
    *g_leaderboard_cache = LeaderboardCache{};
    if (c.rows) Board(c.rows, c.own);
    *g_results_first_row = 77;
    LeaderboardScreen::Open();
    EXPECT_EQ(int32_t(*g_results_first_row), c.first);
  }
  EXPECT_EQ(int32_t(menu().slot), kSlotTransient);
  EXPECT_EQ(uint32_t(menu().alt_handler), At<&LeaderboardScreen::OnBack>());
  EXPECT_EQ(uint32_t(menu().back_handler), At<&LeaderboardScreen::OnBack>());
  EXPECT_EQ(int32_t(flow().menu_user), 0);
  // The stale cache of another player answers no.
  Board(30, 12);
  g_leaderboard_cache->invalid = 1;
  LeaderboardScreen::Open();
  EXPECT_EQ(int32_t(*g_results_first_row), 0);
}

TEST_F(ResultsTest, ShouldersAndTheStickScrollTheBoardOneRowAFrameWithOneCue) {
  Board(30, 12);
  LeaderboardScreen::Open();
  ozu::test::ClearRecordedCalls();
  Pad(0)->state.buttons = kRightShoulder;
  Frame();
  Pad(0)->state.buttons = 0;
  Frames(6);
  EXPECT_EQ(int32_t(*g_results_first_row), 12);  // four rows down
  EXPECT_EQ(Cues(), (std::vector<int64_t>{22}));
  EXPECT_EQ(float(*g_results_scroll), 0.0f);
  // The last window is 22..29: more scrolling stays there and sounds nothing.
  for (int i = 0; i < 4; ++i) {
    Pad(0)->state.buttons = kRightShoulder;
    Frame();
    Pad(0)->state.buttons = 0;
    Frames(5);
  }
  EXPECT_EQ(int32_t(*g_results_first_row), 22);
  ozu::test::ClearRecordedCalls();
  Press(0, kRightShoulder);
  Frames(5);
  EXPECT_TRUE(Cues().empty());

  // A board of five rows never scrolls.
  *g_leaderboard_cache = LeaderboardCache{};
  Board(5, 1);
  LeaderboardScreen::Open();
  ozu::test::ClearRecordedCalls();
  Pad(0)->state.thumb_ry = 32000;
  Frames(10);
  Pad(0)->state.thumb_ry = -32000;
  Frames(10);
  Pad(0)->state.thumb_ry = 0;
  EXPECT_EQ(int32_t(*g_results_first_row), 0);
  EXPECT_TRUE(Cues().empty());
  // A is the way out, back to the mode select after a game of the mode select.
  Frames(5);
  Press(0, kA);
  EXPECT_EQ(int32_t(menu().slot), kSlotModeSelect);
}

TEST_F(ResultsTest, TheFriendsBoardShowsItsWindowAndMarksThePlayer) {
  Board(30, 12);
  LeaderboardScreen::Open();
  EmptyOverlay();
  LeaderboardScreen::DrawOnlinePage(ctx);
  // The scores' last digits in the right column: rows 8..15, scores 992..985, the player's row (12) in colour 4.
  std::vector<Drawn> last = DrawnAt(kRightListScoreRight - kListTextScale * 0.5f, kListTextScale, kRowsTop, kListRowPitch);
  ASSERT_EQ(last.size(), 8u);
  std::string digits;
  for (const Drawn& d : last) digits += d.code;
  EXPECT_EQ(digits, "21098765");
  for (size_t k = 0; k < last.size(); ++k) EXPECT_EQ(last[k].entry, k == 4 ? 4 : 2) << k;
}

TEST_F(ResultsTest, TheRecentListHighlightsOnlyTheGameJustPlayed) {
  GameObject& game = *g_game_object;
  HighScoreTable& table = game.high_scores[0];
  auto entry = [](HighScoreEntry& e, int64_t score, const char* name) {
    e.score = score;
    e.value = 1;
    std::snprintf(e.name, sizeof(e.name), "%s", name);
  };
  struct Case {
    int64_t latest;
    int64_t newest;
    int32_t newest_multiplier;
    const char* newest_name;
    std::vector<int> entries;  // colour of each row's last score digit (5: the vacant mark)
  };
  // The newest row is the game just played only if its score, its multiplier and its name all match.
  for (Case c : {Case{70, 70, 1, "A", {4, 2, 5}}, Case{0, 0, 1, "A", {2, 2, 5}}, Case{70, 80, 1, "A", {2, 2, 5}},
                 Case{70, 70, 3, "A", {2, 2, 5}}, Case{70, 70, 1, "B", {2, 2, 5}}}) {
    SCOPED_TRACE(testing::Message() << c.latest << " " << c.newest << " x" << c.newest_multiplier << " "
                                    << c.newest_name);
    entry(table.entries[0], c.latest, "A");
    entry(table.entries[2], c.newest, c.newest_name);
    table.entries[2].value = c.newest_multiplier;
    entry(table.entries[3], c.latest, "A");  // equal to the game but not the first row
    table.entries[4] = HighScoreEntry{};
    EmptyOverlay();
    LeaderboardScreen::DrawOnlinePage(ctx);
    std::vector<Drawn> last = DrawnAt(kLeftListScoreRight - kListTextScale * 0.5f, kListTextScale, kRowsTop, kListRowPitch);
    ASSERT_GE(last.size(), 3u);
    for (size_t k = 0; k < 3; ++k) EXPECT_EQ(last[k].entry, c.entries[k]) << k;
  }
}

TEST_F(ResultsTest, RecentRowsTheResetLeftAreVacantLikeEmptyOnes) {
  // The tables as the game's set-up leaves them (every entry named by the reset, no score), then one game played.
  HighScoreTable::ResetDefaults(0);
  HighScoreTable& table = g_game_object->high_scores[0];
  for (int i : {0, 2}) {
    table.entries[i].score = 70;
    std::snprintf(table.entries[i].name, sizeof(table.entries[i].name), "A");
  }
  EmptyOverlay();
  LeaderboardScreen::DrawOnlinePage(ctx);
  std::vector<Drawn> last = DrawnAt(kLeftListScoreRight - kListTextScale * 0.5f, kListTextScale, kRowsTop, kListRowPitch);
  ASSERT_EQ(last.size(), size_t(kResultsRows));
  EXPECT_EQ(last[0].code, '0');  // the game: 70
  EXPECT_EQ(last[0].entry, 4);
  for (size_t k = 1; k < last.size(); ++k) {
    EXPECT_EQ(last[k].code, '-') << k;  // the vacant mark in the score column, not a 0
    EXPECT_EQ(last[k].entry, 5) << k;
  }
}

TEST_F(ResultsTest, ANameTooLongForItsRowIsSqueezedToLeaveTheGapBeforeItsScore) {
  // Sixty dashes would run far past the score; all of them are drawn, narrower, from the list's edge.
  HighScoreEntry& e = g_game_object->high_scores[0].entries[kHighScoreHistoryFirst];
  e.score = 1234567;
  e.value = 1;
  std::snprintf(e.name, sizeof(e.name), "%s", std::string(60, '-').c_str());
  EmptyOverlay();
  LeaderboardScreen::DrawOnlinePage(ctx);
  // The first row's coded strokes in the left column, from their quads' ends: dashes (code 10) and the rest.
  std::vector<Vertex> v = Written(kOverlayCoreBatch);
  int dashes = 0;
  float name_left = 1e9f, name_right = -1e9f, score_left = 1e9f;
  for (size_t i = 0; i + 3 < v.size(); i += 4) {
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (size_t k = i; k < i + 4; ++k) {
      x0 = std::min(x0, v[k][0]), x1 = std::max(x1, v[k][0]);
      y0 = std::min(y0, v[k][1]), y1 = std::max(y1, v[k][1]);
    }
    const float my = (y0 + y1) * 0.5f;
    if (y1 - y0 > 4.0f || x1 > kColumnMiddle || my < kRowsTop || my >= kRowsTop + kListRowPitch) continue;
    const long code = std::lround((my - kRowsTop) / (kListTextScale / 40.0f)) - 1;
    if (code < 0 || code >= long(kCoded.size())) continue;
    if (kCoded[size_t(code)] == '-') {
      ++dashes;
      name_left = std::min(name_left, x0);
      name_right = std::max(name_right, x1);
    } else {
      score_left = std::min(score_left, x0);
    }
  }
  ASSERT_EQ(dashes, 60);
  ASSERT_LT(score_left, kLeftListScoreRight);
  EXPECT_NEAR(name_left, kLeftListNameX, 2.0f);
  // The stroke ends carry a little glow past the glyph boxes on both sides.
  EXPECT_GE(score_left - name_right, kListGap - 2.0f);
  EXPECT_LT(score_left - name_right, kListGap + 4.0f);  // the name still takes the room it has
}

TEST_F(ResultsTest, TheScorePagesEndOnTheFramesBottom) {
  // The best-score band is the last of a scores page: its body ends where the results frame does (the legend's
  // top), neither short of it nor over it, whatever the legend's height.
  flow().fade_level = 1.0f;
  auto lowest_body_edge = [&] {
    float low = -1.0f;
    std::vector<Vertex> v = Written(kOverlayCoreBatch);
    for (size_t i = 0; i + 3 < v.size(); i += 4) {
      if (!(v[i][5] > 0.0f) || std::lround(v[i][4] / v[i][5] * 32.0f) - 1 != kUiPanelColour) continue;
      const float mx = (v[i][0] + v[i + 1][0] + v[i + 2][0] + v[i + 3][0]) / 4.0f;
      const float my = (v[i][1] + v[i + 1][1] + v[i + 2][1] + v[i + 3][1]) / 4.0f;
      if (mx > 200.0f && mx < 440.0f) low = std::max(low, my);  // the bands' middle panels
    }
    return low;
  };
  for (float legend_top : {324.0f, 296.0f}) {
    SCOPED_TRACE(legend_top);
    g_menu_state->layout_y = legend_top;
    g_game_object->rules.multiplayer = 0;
    EmptyOverlay();
    LeaderboardScreen::DrawOnlinePage(ctx);
    EXPECT_FLOAT_EQ(lowest_body_edge(), legend_top) << "the online page";
    g_game_object->rules.multiplayer = 1;
    g_game_object->score_count = 1;
    EmptyOverlay();
    LeaderboardScreen::DrawLobbyScoresPage(ctx);
    EXPECT_FLOAT_EQ(lowest_body_edge(), legend_top) << "a one-side set-up game";
  }
}

TEST_F(ResultsTest, StandingsRankTiesAndSkipWhoDidNotPlay) {
  struct Case {
    std::vector<int> joined;         // controllers joined
    std::vector<int> played;         // controllers that took part in the game
    std::map<int, int32_t> totals;
    std::vector<std::pair<char, int>> rows;  // rank digit and colour entry (12 + controller)
  };
  const Case cases[] = {
      {{0, 2}, {0, 2}, {{0, 50}, {2, 80}}, {{'1', 14}, {'2', 12}}},
      {{0, 1, 2}, {0, 1, 2}, {{0, 70}, {1, 70}, {2, 40}}, {{'1', 12}, {'1', 13}, {'3', 14}}},
      {{1}, {1}, {{1, 0}}, {{'1', 13}}},
      {{0, 1, 2}, {0, 2}, {{0, 90}, {1, 80}, {2, 70}}, {{'1', 12}, {'3', 14}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows.size());
    *g_lobby_state = LobbyState{};
    *g_game_object = GameObject{};
    LobbyGame({});
    GameObject& game = *g_game_object;
    int32_t k = 0;
    for (int u : c.played) {
      game.slots[k].user = u;
      game.slots[k].record = k;
      game.records[k].slot_a = game.records[k].slot_b = k;
      game.records[k].voice_index = u;
      game.records[k].group_plus_one = u + 1;
      ++k;
    }
    game.slot_count = k;
    for (int u : c.joined) g_lobby_state->players[u].joined = 1;
    for (auto [u, t] : c.totals) g_lobby_state->players[u].series_total = t;
    EmptyOverlay();
    LeaderboardScreen::DrawStandings(ctx, 100.0f);
    std::vector<Drawn> ranks = DrawnAt(kRankColumnX, kTableTextScale, 100.0f, kTableRowPitch);
    std::vector<std::pair<char, int>> got;
    for (const Drawn& d : ranks) got.push_back({d.code, d.entry});
    EXPECT_EQ(got, c.rows);
    if (!ranks.empty()) {
      EXPECT_EQ(ranks[0].y, 100.0f + kTableRowPitch);  // right below the captions
    }
  }
}

TEST_F(ResultsTest, MarksNameTheControllerAndTheHalfOfASharedShip) {
  LobbyGame({});
  GameObject& game = *g_game_object;
  // Controller 2 alone; controllers 0 and 1 sharing one ship (slot 1 drives, slot 2 shoots).
  game.slot_count = 3;
  game.slots[0].user = 2;
  game.slots[0].record = 0;
  game.slots[1].user = 0;
  game.slots[1].record = 1;
  game.slots[2].user = 1;
  game.slots[2].record = 1;
  game.records[0].slot_a = game.records[0].slot_b = 0;
  game.records[0].voice_index = 2;
  game.records[1].slot_a = 1;
  game.records[1].slot_b = 2;
  game.records[1].voice_index = 0;
  for (int u : {0, 1, 2}) g_lobby_state->players[u].joined = 1;
  g_lobby_state->players[2].series_total = 9;
  g_lobby_state->players[0].series_total = 5;
  EmptyOverlay();
  LeaderboardScreen::DrawStandings(ctx, 100.0f);
  std::string marks;
  for (const Drawn& d : DrawnAt(kMarkColumnX + kTableTextScale * 0.5f, kTableTextScale, 100.0f, kTableRowPitch)) marks += d.code;
  EXPECT_EQ(marks, std::string("\x0e\x16\x15"));  // 14; then 22 + 0 for the first half, 21 + 0 for the second
}

TEST_F(ResultsTest, ThePageFollowsHowTheGameWasStarted) {
  // The headings a page looks up name it: 101 (last score) on the score pages, 105 (games) on the sides page.
  g_menu_state->layout_y = 324.0f;
  auto page = [&] {
    for (int32_t id : {101, 105}) (*g_string_slots)[size_t(id)].used = 0;
    EmptyOverlay();
    LeaderboardScreen::Draw(ctx);
    return std::string((*g_string_slots)[101].used ? "scores" : "") + ((*g_string_slots)[105].used ? "sides" : "");
  };
  EXPECT_EQ(page(), "scores");  // the online page
  LobbyGame({0, 1});
  EXPECT_EQ(page(), "sides");
  g_game_object->score_count = 1;  // one side, even when the player is online
  users().SignIn(0, "Alice");
  EXPECT_EQ(page(), "scores");
}

TEST_F(ResultsTest, AFriendsBoardNotHeldIsAskedForOnceAndTheNoticeSaysWhereItIs) {
  // A game begun without the mode select: the cache never read the boards.
  g_menu_state->layout_y = 324.0f;
  users().SignIn(0, "Alice");
  RefreshSignIn();
  LeaderboardCache::Reset(g_leaderboard_cache.get());
  ClearOnlineTasks();
  auto notice = [&] {
    for (int32_t id : {126, 139, 140}) (*g_string_slots)[size_t(id)].used = 0;
    EmptyOverlay();
    LeaderboardScreen::DrawOnlinePage(ctx);
    for (int32_t id : {126, 139, 140})
      if ((*g_string_slots)[size_t(id)].used) return id;
    return 0;
  };
  LeaderboardScreen::Open();
  EXPECT_EQ(WorkerTasks(g_task_worker_a.get()).size(), 1u);  // the friends read of the cache
  EXPECT_EQ(g_leaderboard_cache->state, kCacheReadingFriends);
  EXPECT_EQ(notice(), 139);  // on its way
  LeaderboardScreen::Open();
  EXPECT_EQ(WorkerTasks(g_task_worker_a.get()).size(), 1u);  // not asked twice while it runs
  // A read that ended without the board does not promise it any longer.
  ClearOnlineTasks();
  g_leaderboard_cache->state = kCacheAbandoned;
  EXPECT_EQ(notice(), 126);
  (*g_online_players)[0].signin_state = kSignedInLocally;
  EXPECT_EQ(notice(), 140);
  LeaderboardScreen::Open();
  EXPECT_TRUE(WorkerTasks(g_task_worker_a.get()).empty());  // nothing to read for a player who is not online
}

}  // namespace
