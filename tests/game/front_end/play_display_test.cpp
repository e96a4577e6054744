// The in-game display and its pieces: the centre group of each mode, the clocks (warning below ten seconds, never
// negative), icon counts, the score to beat (local, online and set-up games), the achievement hints and their
// thresholds, the panels of a game with several sides (leader and tie markers, columns and rows), and the dark box
// behind each text.
// Characters drawn here get glyphs of their own whose one flat stroke sits at a height that names the character,
// so a stroke's height inside a row of known top and scale says which character was drawn, and where.
#include <functional>
#include <map>

#include "core/mode_presets.h"
#include "entities/player_ship.h"
#include "front_end/play_display.h"
#include "front_end_fixture.h"
#include "online/leaderboard_cache.h"

namespace {

using namespace ozu;
using namespace ozu::test;
using namespace ozu::hud_layout;

// Characters with a coded glyph: the stroke of character i lies at height (i + 1) / 40 of the glyph box.
const std::string kCoded = std::string("0123456789,:.%/") + "\x02\x0c\x05" + "CDEFGHKLMNPRSTU";

struct Drawn {
  float x;  // the stroke's middle
  char code;
  std::array<float, 4> colour;
};

class PlayDisplayTest : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    CodeGlyphsAndColours(kCoded);
    SetString(kScoreLabel, "S");
    SetString(kBestLabel, "T");
    const int32_t hints[] = {kHintNoShots,  kHintNoShotsDone, kHintCleanStreak, kHintCleanStreakDone,
                             kHintKills,    kHintEdgeRun,     kHintEdgeRunTwice};
    for (int i = 0; i < 7; ++i) SetString(hints[i], std::string(1, "CDEFGHK"[i]).c_str());
    *g_leaderboard_cache = LeaderboardCache{};
    for (HighScoreTable& t : g_game_object->high_scores) t = HighScoreTable{};
    flow().game_user = 0;
    Name(0, "MN");
    Name(1, "PR");
    Name(2, "LU");
    Name(3, "DE");
  }

  static void Name(int user, const char* name) {
    OnlinePlayerRecord* rec = OnlineServices::GetPlayerRecord(user);
    std::memset(rec->display_name, 0, sizeof(rec->display_name));
    std::strncpy(rec->display_name, name, sizeof(rec->display_name) - 1);
  }

  // One side of a one-player game of `mode`, as the round start leaves it.
  void Solo(int mode, int64_t score = 0) {
    GameObject::Reset(g_game_object.get(), 1);
    vos::CallGuest<void>(ctx, ModePresetAddress(mode));
    ScoreRecord& s = g_game_object->scores[0];
    s.lives = g_game_object->rules.start_lives;
    s.bombs = g_game_object->rules.start_bombs;
    s.score = score;
    s.member_count = 1;
    s.members[0] = 0;
  }
  ScoreRecord& Side(int i = 0) { return g_game_object->scores[i]; }

  void DrawDisplay() {
    EmptyOverlay();
    PlayDisplay::Draw(ctx);
  }

  // The coded characters of the row whose text box starts at `top` with height `scale`, left to right, whose
  // strokes' middles lie in [x0, x1).
  static std::vector<Drawn> Row(float top, float scale, float x0 = -1e6f, float x1 = 1e6f) {
    std::vector<Drawn> out;
    std::vector<Vertex> v = Written(kOverlayCoreBatch);
    for (size_t i = 0; i + 3 < v.size(); i += 4) {
      float mx = (v[i][0] + v[i + 1][0] + v[i + 2][0] + v[i + 3][0]) / 4.0f;
      float my = (v[i][1] + v[i + 1][1] + v[i + 2][1] + v[i + 3][1]) / 4.0f;
      float y0 = std::min({v[i][1], v[i + 1][1], v[i + 2][1], v[i + 3][1]});
      float y1 = std::max({v[i][1], v[i + 1][1], v[i + 2][1], v[i + 3][1]});
      if (mx < x0 || mx >= x1 || y1 - y0 > 4.0f || my < top || my > top + scale) continue;
      float k = (my - top) / (scale / 40.0f) - 1.0f;
      long r = std::lround(k);
      if (std::fabs(k - float(r)) > 0.05f || r < 0 || r >= long(kCoded.size())) continue;
      out.push_back({mx, kCoded[size_t(r)], {v[i][4], v[i][5], v[i][6], v[i][7]}});
    }
    std::sort(out.begin(), out.end(), [](const Drawn& a, const Drawn& b) { return a.x < b.x; });
    return out;
  }
  static std::string Text(float top, float scale, float x0 = -1e6f, float x1 = 1e6f) {
    std::string s;
    for (const Drawn& g : Row(top, scale, x0, x1)) s += g.code;
    return s;
  }
  // The palette entry of a glyph's colour (red over green).
  static int Entry(const Drawn& g) { return int(std::lround(g.colour[0] / g.colour[1] * 32.0f)) - 1; }
  static int EntryOf(float top, float scale, float x0 = -1e6f, float x1 = 1e6f) {
    std::vector<Drawn> row = Row(top, scale, x0, x1);
    return row.empty() ? -1 : Entry(row[0]);
  }
};

constexpr float kMid = kHudMiddleX;

TEST_F(PlayDisplayTest, EachModeHasItsCentreGroup) {
  // Mode 2: the stage clock, lives and bombs beside it, the multiplier under the score.
  Solo(2);
  g_game_object->rules.stage_duration = 30.0f;
  g_game_object->stage_clock = 5.5f;
  Side().multiplier = 4;
  DrawDisplay();
  EXPECT_EQ(Text(kHudTopY, kTimerScaleY, kMid - 60, kMid + 60), "24.50");
  const float icon = kTimedIconSize * kHudTextScale;
  EXPECT_EQ(Text(kHudTopY, icon, kTimedSlotAX - 30, kTimedSlotAX + 30), "\x0c\x0c\x0c");
  EXPECT_EQ(Text(kHudTopY, icon, kTimedSlotBX - 30, kTimedSlotBX + 30), "\x02\x02\x02");
  EXPECT_EQ(Text(kStageMultiplierY, kSmallTextScale, 0, 100), "4");

  // Mode 0: the time-limit clock, the multiplier at the first slot and the bombs at the second.
  Solo(0);
  g_game_object->rules.time_limit = 180.0f;
  g_game_object->play_clock = 104.7f;
  Side().multiplier = 1234;
  DrawDisplay();
  EXPECT_EQ(Text(kHudTopY, kTimerScaleY, kMid - 60, kMid + 60), "1:16");
  EXPECT_EQ(EntryOf(kHudTopY, kTimerScaleY, kMid - 60, kMid + 60), kUiTextColour);
  EXPECT_EQ(Text(kHudTopY, kSmallTextScale, kTimedSlotAX - 40, kTimedSlotAX + 40), "1,234");
  EXPECT_EQ(Text(kHudTopY, icon, kTimedSlotBX - 30, kTimedSlotBX + 30), "\x02\x02\x02");

  // Modes 3, 4 and 5: only the multiplier in the middle.
  for (int mode : {3, 4, 5}) {
    Solo(mode);
    Side().multiplier = 7;
    DrawDisplay();
    EXPECT_EQ(Text(kHudTopY, kMultiplierScale, kMid - 60, kMid + 60), "7") << mode;
    EXPECT_EQ(Text(kHudTopY, kHudTextScale, 100, 540), "") << mode;  // no icons
  }

  // Mode 1: lives ending left of the middle, bombs starting right of it, the multiplier under them.
  Solo(1);
  Side().lives = 3;
  Side().bombs = 4;
  Side().multiplier = 2;
  DrawDisplay();
  std::vector<Drawn> lives = Row(kHudTopY, kHudTextScale, 100, kMid);
  ASSERT_EQ(lives.size(), 3u);
  EXPECT_LT(lives.back().x, kLivesX);
  EXPECT_GT(lives.back().x, kLivesX - kHudTextScale);
  EXPECT_EQ(Text(kHudTopY, kHudTextScale, kMid, 540), "\x02" "4");
  EXPECT_GT(Row(kHudTopY, kHudTextScale, kMid, 540)[0].x, kBombsX);
  EXPECT_EQ(Text(kLivesMultiplierY, kMultiplierScale, kMid - 60, kMid + 60), "2");
}

TEST_F(PlayDisplayTest, ClocksWarnBelowTenSecondsAndNeverGoNegative) {
  struct Case {
    int mode;
    float limit, clock;
    const char* shown;
    int entry;
  };
  const Case cases[] = {
      {2, 30.0f, 20.01f, "9.99", kUiSelectedColour},  // 9.99 s left
      {2, 30.0f, 20.0f, "10.00", kUiTextColour},
      {2, 30.0f, 31.0f, "0.00", kUiSelectedColour},   // run out
      {2, 30.0f, -5.0f, "30.00", kUiTextColour},      // held at the limit
      {0, 180.0f, 170.5f, "0:10", kUiTextColour},
      {0, 180.0f, 171.0f, "0:09", kUiSelectedColour},
      {0, 180.0f, 200.0f, "0:00", kUiSelectedColour},  // past the limit
      {0, 180.0f, -50.0f, "3:00", kUiTextColour},
  };
  for (const Case& c : cases) {
    Solo(c.mode);
    if (c.mode == 2) {
      g_game_object->rules.stage_duration = c.limit;
      g_game_object->stage_clock = c.clock;
    } else {
      g_game_object->rules.time_limit = c.limit;
      g_game_object->play_clock = c.clock;
    }
    DrawDisplay();
    EXPECT_EQ(Text(kHudTopY, kTimerScaleY, kMid - 60, kMid + 60), c.shown) << c.mode << " " << c.clock;
    EXPECT_EQ(EntryOf(kHudTopY, kTimerScaleY, kMid - 60, kMid + 60), c.entry) << c.mode << " " << c.clock;
  }
}

TEST_F(PlayDisplayTest, CountsDrawIconsOrTheIconAndTheNumber) {
  struct Case {
    int32_t alignment, count;
    bool force;
    std::string shown;
  };
  const Case cases[] = {
      {kCountLeft, 3, false, "\x0c\x0c\x0c"},  {kCountCentred, 4, false, "\x0c" "4"},
      {kCountRight, 4, false, "4\x0c"},        {kCountLeft, 2, true, "\x0c" "2"},
      {kCountRight, 0, false, ""},             {kCountLeft, -2, false, ""},
      {kCountCentred, 12, false, "\x0c" "12"},
  };
  for (const Case& c : cases) {
    EmptyOverlay();
    PlayDisplay::DrawIconCount(ctx, 320.0f, 100.0f, 0.0f, 1.0f, c.alignment, c.count, kLifeIcon, c.force);
    EXPECT_EQ(Text(100.0f, kHudTextScale), c.shown) << c.alignment << " " << c.count;
  }
  // Left starts at x, right ends at x.
  EmptyOverlay();
  PlayDisplay::DrawIconCount(ctx, 320.0f, 100.0f, 0.0f, 1.0f, kCountLeft, 1, kLifeIcon, 0);
  PlayDisplay::DrawIconCount(ctx, 320.0f, 200.0f, 0.0f, 1.0f, kCountRight, 1, kLifeIcon, 0);
  EXPECT_NEAR(Row(100.0f, kHudTextScale)[0].x, 320.0f + kHudTextScale * 0.5f, 0.5f);
  EXPECT_LT(Row(200.0f, kHudTextScale)[0].x, 320.0f);

  // A full pulse lifts the count by kHudFactor x size, enlarges and brightens it.
  EmptyOverlay();
  PlayDisplay::DrawIconCount(ctx, 320.0f, 100.0f, 0.0f, 2.0f, kCountLeft, 1, kBombIcon, 0);
  const float still = Row(100.0f, 2.0f * kHudTextScale)[0].colour[1];
  EmptyOverlay();
  PlayDisplay::DrawIconCount(ctx, 320.0f, 100.0f, 1.0f, 2.0f, kCountLeft, 1, kBombIcon, 0);
  std::vector<Drawn> lifted = Row(100.0f - kHudFactor * 2.0f, 2.0f * (kHudTextScale + kPulseGrowth));
  ASSERT_EQ(lifted.size(), 1u);
  EXPECT_EQ(lifted[0].code, '\x02');
  EXPECT_NEAR(lifted[0].colour[1] / still, 1.0f + kPulseBrightness, 1e-3f);
}

TEST_F(PlayDisplayTest, TheScoreToBeatIsTheLocalBestOrTheNextFriendAbove) {
  auto board = [](int32_t rows, int32_t own_row, std::vector<int64_t> scores) {
    LeaderboardCache& cache = *g_leaderboard_cache;
    cache.state = kCacheReady;
    LeaderboardBoard& b = cache.boards[FindCurrentBoardIndex(1)];
    b.row_count = rows;
    b.own_row = own_row;
    b.own_score = 777;
    for (int32_t i = 0; i < rows; ++i) {
      b.rows[i].score = scores[size_t(i)];
      std::snprintf(b.rows[i].name, sizeof(b.rows[i].name), "%c", "CDEFGH"[i]);
    }
  };
  struct Case {
    const char* what;
    bool online;
    int32_t target_option;
    int32_t rows, own_row;
    int64_t score;
    std::string label, best;
  };
  // Board rows (descending): C 900, D 600, E 400, F 100.
  const Case cases[] = {
      {"offline: the local best", false, 0, 4, 2, 50, "T", "500"},
      {"offline: the score when higher", false, 0, 4, 2, 650, "T", "650"},
      {"no own row: row 0", true, 0, 4, -1, 50, "C", "900"},
      {"own row 0: the own row", true, 0, 4, 0, 950, "C", "900"},
      {"own row 3: the next above that is not below the score", true, 0, 4, 3, 450, "D", "600"},
      {"own row 3, a low score: the row just above", true, 0, 4, 3, 50, "E", "400"},
      {"outscoring every row above: row 0", true, 0, 4, 3, 990, "C", "900"},
      {"the own score under the player's name", true, 1, 4, 3, 50, "MN", "777"},
      {"an empty board: the local best", true, 0, 0, -1, 50, "T", "500"},
  };
  for (const Case& c : cases) {
    Solo(1, c.score);
    g_game_object->high_scores[1].entries[kHighScoreBest].score = 500;
    OnlineServices::GetPlayerRecord(0)->signin_state = c.online ? kSignedInOnline : kSignedInLocally;
    PlayerSlots::Get(0)->display_option = c.target_option;
    board(c.rows, c.own_row, {900, 600, 400, 100});
    DrawDisplay();
    EXPECT_EQ(Text(kHudTopY, kSmallTextScale, 480, 640), c.label) << c.what;
    EXPECT_EQ(Text(kHudValueY, kHudTextScale, 480, 640), c.best) << c.what;
  }
  // The score at the top left under its label.
  EXPECT_EQ(Text(kHudTopY, kSmallTextScale, 0, 200), "S");
  EXPECT_EQ(Text(kHudValueY, kHudTextScale, 0, 200), "50");

  // A set-up game with one side takes the set-up table of the mode and no online data.
  Solo(1, 10);
  g_game_object->rules.multiplayer = 1;
  g_game_object->high_scores[1 + kMultiPlayerTableBase].entries[kHighScoreBest].score = 321;
  OnlineServices::GetPlayerRecord(0)->signin_state = kSignedInOnline;
  board(4, -1, {900, 600, 400, 100});
  DrawDisplay();
  EXPECT_EQ(Text(kHudTopY, kSmallTextScale, 480, 640), "T");
  EXPECT_EQ(Text(kHudValueY, kHudTextScale, 480, 640), "321");
}

TEST_F(PlayDisplayTest, HintsAppearFromTheirThresholds) {
  *g_edge_run_target = 50;
  struct Case {
    const char* what;
    int mode;
    std::function<void()> set;
    std::string shown;
  };
  auto p5 = [this](int p) { return [this, p] { Side().award_counter = p; }; };
  auto p3 = [](int p) { return [p] { g_game_object->mode_counter = p; }; };
  auto a4 = [](int a, uint32_t earned) {
    return [a, earned] {
      *g_edge_run_count = a;
      OnlineServices::GetPlayerRecord(0)->achievements_online = earned;
    };
  };
  const Case cases[] = {
      {"mode 5 below 10", 5, p5(9), ""},
      {"mode 5 at 10", 5, p5(10), "C10/30"},
      {"mode 5 at 30", 5, p5(30), "D30"},
      {"mode 5 after a shot", 5, [this] { Side().award_counter = 12, Side().award_flag_a = 1; }, ""},
      {"mode 5 after a hit", 5, [this] { Side().award_counter = 12, Side().award_flag_b = 1; }, ""},
      {"mode 3 below 4", 3, p3(3), ""},
      {"mode 3 at 4", 3, p3(4), "E4/8"},
      {"mode 3 at 8", 3, p3(8), "F8"},
      {"mode 4 below 25", 4, a4(24, 0), ""},
      {"mode 4 at 25 of 50", 4, a4(25, 0), "H50%"},
      {"mode 4 the second award", 4, a4(25, kMode4AwardA), "K25%"},
      {"mode 4 past the target", 4, a4(500, kMode4AwardA), "K100%"},
      {"mode 4 both earned", 4, a4(60, kMode4AwardA | kMode4AwardB), ""},
      {"mode 0 kills", 0, [] { g_game_object->records[0].bonus_timer = 2.0f, g_game_object->records[0].bonus_shot_kills = 80; }, "G75/75"},
      {"mode 0 earned", 0, [] {
         g_game_object->records[0].bonus_timer = 2.0f;
         OnlineServices::GetPlayerRecord(0)->achievements_online = kMode0Award;
       }, ""},
      {"mode 1 never", 1, [this] { Side().award_counter = 50; }, ""},
  };
  for (const Case& c : cases) {
    Solo(c.mode);
    *g_edge_run_count = 0;
    OnlineServices::GetPlayerRecord(0)->achievements_online = 0;
    c.set();
    DrawDisplay();
    EXPECT_EQ(Text(kHudHintY, kHintScale), c.shown) << c.what;
  }

  // A target of 0 counts as done.
  Solo(4);
  *g_edge_run_target = 0;
  *g_edge_run_count = 30;
  DrawDisplay();
  EXPECT_EQ(Text(kHudHintY, kHintScale), "H100%");
  *g_edge_run_target = 50;

  // The kills hint fades out with its time.
  Solo(0);
  g_game_object->records[0].bonus_timer = 0.25f;
  g_game_object->records[0].bonus_shot_kills = 3;
  DrawDisplay();
  std::vector<Drawn> faded = Row(kHudHintY, kHintScale);
  ASSERT_FALSE(faded.empty());
  g_game_object->records[0].bonus_timer = 3.0f;
  DrawDisplay();
  std::vector<Drawn> full = Row(kHudHintY, kHintScale);
  ASSERT_FALSE(full.empty());
  EXPECT_NEAR(faded[0].colour[1] / full[0].colour[1], 0.25f, 1e-3f);
  EXPECT_EQ(Entry(faded[0]), kUiTextColour);

  // Paused or in a set-up game: no hint, the rest still drawn.
  Solo(5);
  Side().award_counter = 12;
  flow().state = kFlowPaused;
  DrawDisplay();
  EXPECT_EQ(Text(kHudHintY, kHintScale), "");
  EXPECT_EQ(Text(kHudTopY, kSmallTextScale, 0, 200), "S");
  flow().state = kFlowPlaying;
  g_game_object->rules.multiplayer = 1;
  DrawDisplay();
  EXPECT_EQ(Text(kHudHintY, kHintScale), "");
}

class PanelTest : public PlayDisplayTest {
 protected:
  // A set-up game of `scores.size()` sides, side i played by controller i on ship i, colour number i + 1.
  void Sides(std::vector<int64_t> scores, int mode = 1) {
    Solo(mode);
    GameObject& game = *g_game_object;
    game.rules.multiplayer = 1;
    const int32_t n = int32_t(scores.size());
    for (int32_t i = 0; i < n; ++i) {
      game.slots[i].user = i;
      game.slots[i].record = i;
      game.records[i].slot_a = i;
      game.records[i].slot_b = i;
      game.records[i].group_plus_one = i + 1;
      ScoreRecord& s = game.scores[i];
      s.member_count = 1;
      s.members[0] = i;
      s.score = scores[size_t(i)];
      s.lives = 2;
      s.multiplier = 3;
    }
    game.slot_count = n;
    game.record_count = n;
    game.score_count = n;
  }
  float Left() const { return kPanelX[0]; }
  float Right() const { return kPanelX[1]; }
  // A panel's characters: the left column starts at its x, the right column ends at its x.
  std::string Panel(int column, int row) {
    const float y = row == 0 ? kHudTopY : kHudValueY;
    return column == 0 ? Text(y, kHintScale, Left(), kMid) : Text(y, kHintScale, kMid, Right());
  }
};

TEST_F(PanelTest, SidesTakeTheirCornersWithTheirMarkers) {
  // Scores 5, 5, 3: a tie at the top marks the first two in grey.
  Sides({5, 5, 3});
  DrawDisplay();
  EXPECT_EQ(Panel(0, 0), "MN\x0c" "235\x05");  // names, lives, multiplier, score, marker
  EXPECT_EQ(Panel(1, 0), "\x05" "53PR\x0c" "2");  // marker, score, multiplier, names, lives
  EXPECT_EQ(Panel(0, 1), "LU\x0c" "233");
  std::vector<Drawn> tie = Row(kHudTopY, kHintScale, Left(), kMid);
  EXPECT_EQ(tie.back().colour[0], tie.back().colour[1]);  // grey
  // Everything else in the side's colour: player n is palette entry 11 + n.
  EXPECT_EQ(Entry(tie.front()), kUiFirstPlayerColour);
  EXPECT_EQ(Entry(Row(kHudTopY, kHintScale, kMid, Right()).back()), kUiFirstPlayerColour + 1);
  EXPECT_LT(Row(kHudTopY, kHintScale, kMid, Right()).back().x, Right());
  EXPECT_GT(Row(kHudTopY, kHintScale, Left(), kMid).front().x, Left());

  // Scores 5, 5, 7: the third side leads alone, in its own colour.
  Sides({5, 5, 7, 1});
  DrawDisplay();
  EXPECT_EQ(Panel(0, 0), "MN\x0c" "235");
  EXPECT_EQ(Panel(1, 0), "53PR\x0c" "2");
  EXPECT_EQ(Panel(0, 1), "LU\x0c" "237\x05");
  EXPECT_EQ(Panel(1, 1), "13DE\x0c" "2");
  EXPECT_EQ(Entry(Row(kHudValueY, kHintScale, Left(), kMid).back()), kUiFirstPlayerColour + 2);

  // No labels, no score to beat, no counts and no hint with several sides.
  EXPECT_EQ(Text(kHudTopY, kSmallTextScale), "");
  EXPECT_EQ(Text(kHudHintY, kHintScale), "");
}

TEST_F(PanelTest, LivesFollowTheRulesAndTheClockStaysCalm) {
  // Mode 3's rules give no lives and no extra lives: the panels leave the lives out.
  Sides({10, 20}, 3);
  DrawDisplay();
  EXPECT_EQ(Panel(0, 0), "MN310");
  EXPECT_EQ(Panel(1, 0), "\x05" "203PR");

  // Mode 0: the clock in the middle, normal even in the last seconds and never above four minutes.
  Sides({10, 20}, 0);
  g_game_object->rules.time_limit = 400.0f;
  g_game_object->play_clock = 10.0f;
  DrawDisplay();
  EXPECT_EQ(Text(kHudTopY, kTimerScaleY, kMid - 60, kMid + 60), "4:00");
  g_game_object->play_clock = 395.0f;
  DrawDisplay();
  EXPECT_EQ(Text(kHudTopY, kTimerScaleY, kMid - 60, kMid + 60), "0:05");
  EXPECT_EQ(EntryOf(kHudTopY, kTimerScaleY, kMid - 60, kMid + 60), kUiTextColour);

  // Mode 2: its stage clock, which does warn.
  Sides({10, 20}, 2);
  g_game_object->rules.stage_duration = 30.0f;
  g_game_object->stage_clock = 25.0f;
  DrawDisplay();
  EXPECT_EQ(Text(kHudTopY, kTimerScaleY, kMid - 60, kMid + 60), "5.00");
  EXPECT_EQ(EntryOf(kHudTopY, kTimerScaleY, kMid - 60, kMid + 60), kUiSelectedColour);
}

TEST_F(PanelTest, ASharedShipNamesBothPlayers) {
  Sides({10, 20});
  GameObject& game = *g_game_object;
  // Controllers 0 and 2 share ship 0.
  game.slots[2].user = 2;
  game.slots[2].record = 0;
  game.slot_count = 3;
  game.records[0].slot_b = 2;
  DrawDisplay();
  EXPECT_EQ(Panel(0, 0), "MNLU\x0c" "2310");
}

TEST_F(PlayDisplayTest, PlayerColoursSidesAndPlay) {
  for (int32_t n = -1; n <= 5; ++n) {
    ColourRecord c;
    GetPlayerColour(&c, n);
    const int entry = n >= 1 && n <= 4 ? kUiFirstPlayerColour + n - 1 : kUiTextColour;
    const UiColour& want = g_ui_style->colours[entry];
    EXPECT_EQ(float(c.red), want.red * kHudFactor) << n;
    EXPECT_EQ(float(c.alpha), float(want.alpha)) << n;
  }
  g_ui_style->colours[kUiFirstPlayerColour].alpha = 0.5f;
  ColourRecord c;
  GetPlayerColour(&c, 1);
  EXPECT_EQ(float(c.alpha), 0.5f);

  ScoreRecord side{};
  side.member_count = 0;
  ScorePanel::GetColour(&c, &side);
  EXPECT_EQ(float(c.red), float(g_ui_style->colours[kUiTextColour].red));

  // In play: any rule but lives, lives left, a member's ship or its spawn to come.
  GameObject& game = *g_game_object;
  GameObject::Reset(&game, 1);
  side.member_count = 1;
  side.members[0] = 0;
  side.lives = 0;
  game.records[0].free_spawn = 0;
  game.rules.life_rule = kLifeRuleLives;
  EXPECT_EQ(IsStatsRecordInPlay(&side), 0);
  game.records[0].free_spawn = 1;
  EXPECT_EQ(IsStatsRecordInPlay(&side), 1);
  game.records[0].free_spawn = 0;
  side.lives = 1;
  EXPECT_EQ(IsStatsRecordInPlay(&side), 1);
  side.lives = 0;
  game.rules.life_rule = kLifeRuleTimeLimit;
  EXPECT_EQ(IsStatsRecordInPlay(&side), 1);
  game.rules.life_rule = kLifeRuleLives;
  side.member_count = 0;
  EXPECT_EQ(IsStatsRecordInPlay(&side), 0);
}

TEST_F(PlayDisplayTest, AFullBlockTakesNoSegment) {
  vos::GuestLocal<TextBlock> block(ctx);
  TextBlock::Reset(block.get());
  for (int i = 0; i < kTextBlockLines; ++i) ASSERT_NE(TextBlock::BeginLine(block.get()), nullptr);
  ScoreRecord side{};
  side.member_count = 1;
  side.members[0] = 0;
  const ColourRecord white{1, 1, 1, 1};
  const TextBlock before = *block;
  EXPECT_EQ(ScorePanel::AddNames(&side, block.get(), &white), nullptr);
  EXPECT_EQ(ScorePanel::AddLives(&side, block.get(), &white), nullptr);
  EXPECT_EQ(ScorePanel::AddMultiplier(&side, block.get(), &white), nullptr);
  EXPECT_EQ(ScorePanel::AddScore(&side, block.get(), &white), nullptr);
  EXPECT_EQ(ScorePanel::AddTieMarker(&side, block.get()), nullptr);
  EXPECT_EQ(std::memcmp(&before, block.get(), sizeof(TextBlock)), 0);
}

TEST_F(PlayDisplayTest, AGameShowsItsDisplayEveryFrame) {
  // A real round of mode 0 from the front end: the in-game screen draws the display through the frame's UI pass.
  SkipSplash();
  StartGame();
  Draw();
  EXPECT_EQ(Text(kHudTopY, kSmallTextScale, 0, 200), "S");
  EXPECT_EQ(Text(kHudValueY, kHudTextScale, 0, 200), "0");
  EXPECT_FALSE(Text(kHudTopY, kTimerScaleY, kMid - 60, kMid + 60).empty());
}

}  // namespace
// The dark box behind each text: a box the text's strokes lie inside, its sides the margin off the text's first and
// last strokes (a stroke's quad reaches half a unit past its ends), black and opaque.
namespace {

struct Extent {
  float x0, x1, y0, y1;
  bool Holds(const Extent& e) const { return e.x0 >= x0 && e.x1 <= x1 && e.y0 >= y0 && e.y1 <= y1; }
  bool HoldsMiddleOf(const Extent& e) const {
    const float x = (e.x0 + e.x1) / 2, y = (e.y0 + e.y1) / 2;
    return x >= x0 && x <= x1 && y >= y0 && y <= y1;
  }
};

class BackingTest : public PanelTest {
 protected:
  // The multiplier's "x" gets a stroke of its own, so its text starts where its first stroke does.
  void SetUp() override {
    PanelTest::SetUp();
    FontTest::Glyph(int(20 + kCoded.size()), 'x', 1.0f, {{0, 0.95f, 1, 0.95f}});
    VectorFont::BuildGlyphTables();
  }
  static std::vector<Extent> Quads(int batch) {
    std::vector<Extent> out;
    std::vector<Vertex> v = Written(batch);
    for (size_t i = 0; i + 3 < v.size(); i += 4)
      out.push_back({std::min({v[i][0], v[i + 1][0], v[i + 2][0], v[i + 3][0]}),
                     std::max({v[i][0], v[i + 1][0], v[i + 2][0], v[i + 3][0]}),
                     std::min({v[i][1], v[i + 1][1], v[i + 2][1], v[i + 3][1]}),
                     std::max({v[i][1], v[i + 1][1], v[i + 2][1], v[i + 3][1]})});
    return out;
  }

  // What was drawn since the batches were emptied: texts each on a box of its own (`texts` of them, unless 0).
  static void ExpectEachTextBacked(size_t texts = 0) {
    const std::vector<Extent> boxes = Quads(kPanelBatch), strokes = Quads(kOverlayCoreBatch);
    ASSERT_FALSE(strokes.empty());
    if (texts) {
      EXPECT_EQ(boxes.size(), texts);
    }
    for (const Vertex& v : Written(kPanelBatch))
      EXPECT_EQ((std::array<float, 4>{v[4], v[5], v[6], v[7]}), (std::array<float, 4>{0, 0, 0, 1}));
    for (const Extent& s : strokes)
      EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(), [&](const Extent& b) { return b.Holds(s); }))
          << "a stroke at x " << s.x0 << ".." << s.x1 << ", y " << s.y0 << ".." << s.y1 << " has no box behind it";
    constexpr float kCap = 0.5f, kSlack = 1.5f;
    for (const Extent& b : boxes) {
      float lo = 1e9f, hi = -1e9f;
      for (const Extent& s : strokes)
        if (b.HoldsMiddleOf(s)) lo = std::min(lo, s.x0), hi = std::max(hi, s.x1);
      ASSERT_LT(lo, hi) << "a box at x " << b.x0 << ".." << b.x1 << " backs no text";
      EXPECT_NEAR(b.x0, lo + kCap - kBackingMargin, kSlack) << "the box's left side, its text from " << lo;
      EXPECT_NEAR(b.x1, hi - kCap + kBackingMargin, kSlack) << "the box's right side, its text to " << hi;
    }
  }

  // The boxes whose top lies in a row at `top` (their middles between x0 and x1) span its height (scaled by
  // `scale`) and the margin round it.
  static void ExpectRowsOfBoxes(float top, float scale, float x0 = -1e6f, float x1 = 1e6f) {
    size_t n = 0;
    for (const Extent& b : Quads(kPanelBatch)) {
      const float middle = (b.x0 + b.x1) / 2;
      if (std::fabs(b.y0 - (top - kBackingMargin)) > 0.5f || middle < x0 || middle > x1) continue;
      ++n;
      EXPECT_NEAR(b.y1, top + scale + kBackingMargin, 0.01f) << "the box at x " << b.x0 << ".." << b.x1;
    }
    EXPECT_GT(n, 0u) << "no box at the row " << top;
  }
  static void EmptyBatches() {
    for (int k : {kOverlayCoreBatch, kOverlayCapBatch, kPanelBatch}) Batch(k)->used = 0;
  }
};

// Every mode's single-side display: the score and its label, the score to beat, the centre group, the clocks
// (centred) and the hint.
TEST_F(BackingTest, EachTextOfASingleSideSitsOnItsOwnDarkBox) {
  *g_edge_run_target = 50;
  *g_edge_run_count = 0;
  OnlineServices::GetPlayerRecord(0)->achievements_online = 0;
  for (int mode = 0; mode <= 5; ++mode) {
    SCOPED_TRACE(mode);
    Solo(mode, 12345);
    Side().multiplier = 12;
    g_game_object->rules.stage_duration = 30.0f;
    g_game_object->stage_clock = 5.0f;
    g_game_object->rules.time_limit = 180.0f;
    g_game_object->play_clock = 10.0f;
    Side().award_counter = 12;        // mode 5's hint
    g_game_object->mode_counter = 5;  // mode 3's
    EmptyBatches();
    PlayDisplay::Draw(ctx);
    ExpectEachTextBacked();
    if (mode == 0 || mode == 2) ExpectRowsOfBoxes(kHudTopY, kTimerScaleY, kMid - 60, kMid + 60);  // the clock
  }
}

// A label too wide for its room is squeezed into it, and its box is as wide as what is drawn, not as the label.
TEST_F(BackingTest, ASqueezedTextsBoxIsAsWideAsItsRoom) {
  SetString(kBestLabel, std::string(40, 'T').c_str());
  Solo(0);
  EmptyBatches();
  PlayDisplay::Draw(ctx);
  ExpectEachTextBacked();
  size_t label_boxes = 0;
  for (const Extent& b : Quads(kPanelBatch)) {
    if (std::fabs(b.x1 - (kHudRightX + kBackingMargin)) > 0.01f ||
        std::fabs(b.y0 - (kHudTopY - kBackingMargin)) > 0.01f)
      continue;
    ++label_boxes;
    EXPECT_NEAR(b.x1 - b.x0, kBestLabelMaxWidth + 2 * kBackingMargin, 0.01f);
  }
  EXPECT_EQ(label_boxes, 1u);
}

// A count backs what it draws, at whichever side of x its alignment puts it, icons or a number, lifted by a pulse.
TEST_F(BackingTest, ACountOfEachAlignmentIsBackedWhereItIsDrawn) {
  for (int32_t alignment : {kCountLeft, kCountRight, kCountCentred})
    for (int32_t count : {2, 3, 17}) {
      SCOPED_TRACE(std::to_string(alignment) + " " + std::to_string(count));
      EmptyBatches();
      PlayDisplay::DrawIconCount(ctx, 320.0f, 100.0f, 0.5f, 1.5f, alignment, count, kLifeIcon, 0);
      ExpectEachTextBacked(1);
      const float top = 100.0f - kHudFactor * 0.5f * 1.5f, scale = 1.5f * (kHudTextScale + 0.5f * kPulseGrowth);
      ExpectRowsOfBoxes(top, scale);
    }
  // No count shows nothing, and nothing behind it.
  for (int32_t count : {0, -1}) {
    EmptyBatches();
    PlayDisplay::DrawIconCount(ctx, 320.0f, 100.0f, 0.0f, 1.0f, kCountRight, count, kLifeIcon, 0);
    EXPECT_EQ(QuadCount(kPanelBatch), 0u) << count;
  }
}

// Two to four sides: each corner's panel on a box from its x inwards (the left column) or from its x back (the
// right column), as wide as what the panel shows.
TEST_F(BackingTest, EachCornerPanelOfTwoToFourSidesSitsOnItsOwnDarkBox) {
  for (size_t n = 2; n <= 4; ++n) {
    SCOPED_TRACE(n);
    std::vector<int64_t> scores = {5, 1234567, 3, 70};
    scores.resize(n);
    Sides(scores);
    EmptyBatches();
    PlayDisplay::Draw(ctx);
    ExpectEachTextBacked(n);
    ExpectRowsOfBoxes(kHudTopY, kHintScale);
    if (n > 2) ExpectRowsOfBoxes(kHudValueY, kHintScale);
    for (const Extent& b : Quads(kPanelBatch))
      EXPECT_TRUE(b.x0 == Left() - kBackingMargin || b.x1 == Right() + kBackingMargin) << b.x0 << ".." << b.x1;
  }
}

}  // namespace
