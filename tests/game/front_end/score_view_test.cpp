// The online score view against the local leaderboard store: requests and the flags around them, the three pages
// (the friends' window around the player, the rows around the player with its fall-back to the top, by rank),
// scrolling by windows, the buttons, and reads that end without rows.
#include <gtest/gtest.h>

#include "front_end/results_screen.h"
#include "front_end/score_view.h"
#include "tests/game/online/online_fixture.h"
#include "support/cue_double.h"
#include "vos/memory/guest_heap.h"
#include "vos/ppc/guest_call.h"
#include "vos/profile/leaderboard_store.h"

namespace ozu::test {
namespace {

using vos::system::xam::LeaderboardStore;
using vos::system::xam::Panel;
namespace xam = vos::system::xam;

int g_backs = 0;
void NoteBack(MenuInput*, MenuItemRef* item) {
  EXPECT_EQ(int32_t(item->index), -1);
  ++g_backs;
}

}  // namespace

VOS_GUEST_FUNCTION(NoteBack);

namespace {

class ScoreViewTest : public OnlineTest {
 protected:
  void SetUp() override {
    OnlineTest::SetUp();
    CueDouble::Install();
    store().SetRoot(root_);
    g_game_flow->menu_user = 0;
    g_backs = 0;
    *g_score_read_in_flight = 0;
    *g_score_refresh_pending = 0;
    *g_score_no_rows = 0;
    ClearRecordedCalls();
  }
  void TearDown() override {
    TaskList::DeleteAll(ctx(), &g_task_worker_a->pending);
    ASSERT_EQ(store().ConfigureFriends(""), "");
    store().SetRoot({});
    users().SetPresenter(nullptr);
    OnlineTest::TearDown();
  }
  static LeaderboardStore& store() { return LeaderboardStore::Get(); }
  static uint32_t Back() { return vos::GuestAddressOf<&NoteBack>(); }

  // Frames of the main loop's online steps until no read runs or waits.
  void Settle() {
    for (int i = 0; i < 100000 && (!AreTaskWorkersIdle() || *g_score_refresh_pending); ++i) {
      Frame();
      LeaderboardScreen::ProcessRefresh();
      if (i > 50) vos::kernel::Sleep(1);
    }
    ASSERT_TRUE(AreTaskWorkersIdle());
    ASSERT_FALSE(*g_score_refresh_pending);
    ASSERT_FALSE(*g_score_read_in_flight);
  }
  // The waiting tasks are dropped unrun and the view is idle again.
  void DropReads() {
    TaskList::DeleteAll(ctx(), &g_task_worker_a->pending);
    *g_score_read_in_flight = 0;
  }
  static std::vector<std::string> Posted() { return WorkerTaskKinds(g_task_worker_a.get()); }
  static ScoreViewRankTask* PostedRank() {
    std::vector<uint32_t> tasks = WorkerTasks(g_task_worker_a.get());
    return tasks.size() == 1 && TaskKind(tasks[0]) == "ScoreViewRankTask" ? TaskAs<ScoreViewRankTask>(tasks[0])
                                                                          : nullptr;
  }
  void Press(uint32_t pressed, uint32_t held = 0) {
    vos::GuestLocal<MenuInput> input(ctx());
    *input = MenuInput{};
    input->pad = 0;
    input->pressed = pressed;
    input->held = held | pressed;
    ScoreViewScreen::Update(ctx(), input.get());
  }
  static std::vector<int64_t> Cues() { return CueDouble::Cues(); }
  // Players "P<k>" with scores so that rank k + 1 is theirs; Alice takes rank `alice_rank` (0: no entry).
  void Board(uint32_t view, int n, int alice_rank) {
    int k = 0;
    for (int rank = 1; rank <= n; ++rank) {
      if (rank == alice_rank) {
        ASSERT_TRUE(store().WriteScore(view, Id("Alice"), "Alice", 10000 - rank));
      } else {
        std::string tag = "P" + std::to_string(k++);
        ASSERT_TRUE(store().WriteScore(view, Id(tag.c_str()), tag, 10000 - rank));
      }
    }
  }
  static std::vector<int64_t> WindowRanks() {
    std::vector<int64_t> ranks;
    for (int i = 0; i < *g_score_visible_rows; ++i) ranks.push_back((*g_score_rows)[size_t(i)].rank);
    return ranks;
  }
  // A result of one view with no rows, as a service may answer.
  static uint32_t EmptyResults() {
    uint32_t buffer = vos::GuestNew(sizeof(xam::StatsResults) + sizeof(xam::StatsView));
    auto* r = vos::GuestToHost<xam::StatsResults>(buffer);
    r->view_count = 1u;
    r->views = buffer + uint32_t(sizeof(xam::StatsResults));
    *vos::GuestToHost<xam::StatsView>(r->views) = xam::StatsView{};
    return buffer;
  }
};

TEST_F(ScoreViewTest, ScrollMovesByWholeWindowsWithinThePage) {
  ScoreViewScreen::Open(2, Back(), 0);
  DropReads();
  *g_score_page = kScorePageTop;
  struct Case {
    int32_t total, first, delta, expected;
    bool moved;
  };
  // 25 entries: windows at 0, 10 and 20; 0 entries: nowhere to go.
  for (const Case& c : {Case{25, 0, 10, 10, true}, Case{25, 10, 10, 20, true}, Case{25, 20, 10, 20, false},
                        Case{25, 0, -10, 0, false}, Case{25, 20, 25, 20, false}, Case{25, 3, 25, 20, true},
                        Case{25, 20, -10, 10, true}, Case{0, 0, 10, 0, false}, Case{0, 0, -10, 0, false}}) {
    SCOPED_TRACE(::testing::Message() << c.total << " " << c.first << " " << c.delta);
    *g_score_total_rows = c.total;
    *g_score_first_rank = c.first;
    EXPECT_EQ(ScoreViewScreen::Scroll(c.delta), c.moved);
    EXPECT_EQ(*g_score_first_rank, c.expected);
    // A moved window is read by rank from its first row; nothing is read otherwise.
    ScoreViewRankTask* task = PostedRank();
    if (c.moved) {
      ASSERT_NE(task, nullptr);
      EXPECT_EQ(task->base.first_rank, uint32_t(c.expected + 1));
      EXPECT_EQ(task->base.row_count, 10u);
    } else {
      EXPECT_TRUE(Posted().empty());
    }
    DropReads();
  }
  // Nothing moves while a read runs or waits.
  *g_score_total_rows = 25;
  *g_score_first_rank = 0;
  for (auto* flag : {&g_score_read_in_flight, &g_score_refresh_pending}) {
    **flag = 1;
    EXPECT_FALSE(ScoreViewScreen::Scroll(10));
    **flag = 0;
  }
  EXPECT_EQ(*g_score_first_rank, 0);

  // Up on the first row scrolls a window up with cue 24 and keeps the cursor's index; at the top it plays nothing.
  *g_score_first_rank = 10;
  *g_score_visible_rows = 10;
  *g_score_cursor = 0;
  ClearRecordedCalls();
  Press(kMenuButtonUp);
  EXPECT_EQ(*g_score_first_rank, 0);
  EXPECT_EQ(*g_score_cursor, 0);
  EXPECT_EQ(Cues(), (std::vector<int64_t>{24}));
  DropReads();
  *g_score_visible_rows = 10;
  ClearRecordedCalls();
  Press(kMenuButtonUp);
  EXPECT_EQ(*g_score_first_rank, 0);
  EXPECT_TRUE(Cues().empty());
  EXPECT_TRUE(Posted().empty());
}

TEST_F(ScoreViewTest, FriendsPageOpensOnTheWindowAroundThePlayer) {
  struct Case {
    int rows, own, first, cursor;
  };
  for (const Case& c : {Case{8, 3, 0, 3}, Case{30, 20, 15, 5}, Case{30, 28, 20, 8}}) {
    SCOPED_TRACE(::testing::Message() << c.own << " of " << c.rows);
    store().Reset();
    std::filesystem::remove(store().FilePath());
    std::string friends;
    for (int k = 0; k < c.rows - 1; ++k) friends += (k ? ",P" : "P") + std::to_string(k);
    ASSERT_EQ(store().ConfigureFriends(friends), "");
    Board(0, c.rows, c.own + 1);
    ASSERT_TRUE(store().WriteScore(0, Id("Stranger"), "Stranger", 1));  // not a friend: not on the page

    ScoreViewScreen::Open(0, Back(), 0);
    EXPECT_EQ(Posted(), (std::vector<std::string>{"ScoreViewFriendsTask", "ScoreViewFriendScoresTask"}));
    Settle();
    EXPECT_FALSE(*g_score_no_rows);
    EXPECT_EQ(*g_score_total_rows, c.rows);
    EXPECT_EQ(*g_score_first_rank, c.first);
    EXPECT_EQ(*g_score_cursor, c.cursor);
    EXPECT_EQ(*g_score_visible_rows, std::min(c.rows, 10));
    EXPECT_EQ(uint64_t((*g_score_rows)[size_t(c.cursor)].player_id), Id("Alice"));
    EXPECT_EQ((*g_score_rows)[0].rank, c.first + 1);
  }
  // The friends' rows are held: scrolling cuts the window from them without a read.
  ASSERT_EQ(*g_score_first_rank, 20);
  EXPECT_TRUE(ScoreViewScreen::Scroll(-10));
  EXPECT_TRUE(Posted().empty());
  EXPECT_EQ(WindowRanks(), (std::vector<int64_t>{11, 12, 13, 14, 15, 16, 17, 18, 19, 20}));
}

TEST_F(ScoreViewTest, AroundPageCentresOnThePlayerOrFallsBackToTheTop) {
  Board(0, 30, 15);
  ScoreViewScreen::Open(0, Back(), 0);
  Settle();
  ScoreViewScreen::NextPage();
  EXPECT_EQ(*g_score_page, kScorePageAround);
  EXPECT_EQ(Posted(), (std::vector<std::string>{"ScoreViewAroundTask"}));
  Settle();
  ASSERT_EQ(*g_score_visible_rows, 10);
  const int32_t first = *g_score_first_rank;
  EXPECT_EQ(first, (*g_score_rows)[0].rank - 1);
  EXPECT_EQ(uint64_t((*g_score_rows)[size_t(int32_t(*g_score_cursor))].player_id), Id("Alice"));
  EXPECT_EQ(*g_score_total_rows, 30);
  // Later reads of the page go by rank.
  EXPECT_TRUE(ScoreViewScreen::Scroll(10));
  ASSERT_NE(PostedRank(), nullptr);
  EXPECT_EQ(PostedRank()->base.first_rank, uint32_t(std::min(first + 10, 20) + 1));
  Settle();

  // Without a row of the player's the page reads the board from the top once the around read ends.
  store().Reset();
  std::filesystem::remove(store().FilePath());
  Board(0, 12, 0);
  ScoreViewScreen::Open(0, Back(), 0);
  Settle();
  ScoreViewScreen::NextPage();
  Frame();
  Frame();
  EXPECT_TRUE(*g_score_refresh_pending || *g_score_read_in_flight);
  Settle();
  EXPECT_FALSE(*g_score_no_rows);
  EXPECT_EQ(*g_score_first_rank, 0);
  EXPECT_EQ(WindowRanks(), (std::vector<int64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(*g_score_total_rows, 12);

  // A player signed in only locally reads by rank even when the page asks to centre.
  Settle();
  (*g_online_players)[0].signin_state = kSignedInLocally;
  *g_score_page = kScorePageAround;
  *g_score_read_around = 1;
  ScoreViewScreen::RequestRows();
  EXPECT_NE(PostedRank(), nullptr);
  EXPECT_FALSE(*g_score_read_around);
  DropReads();
}

TEST_F(ScoreViewTest, ARequestWhileOneRunsIsRememberedAndMadeOnceItEnds) {
  Board(0, 5, 2);
  ScoreViewScreen::Open(0, Back(), 0);
  *g_score_page = kScorePageAround;
  *g_score_read_around = 1;
  *g_score_no_rows = 1;
  ScoreViewScreen::RequestRows();
  EXPECT_EQ(Posted().size(), 2u);  // only the friends' two reads
  EXPECT_TRUE(*g_score_refresh_pending);
  EXPECT_TRUE(*g_score_read_around);
  EXPECT_TRUE(*g_score_no_rows);
  // The refresh waits for the running read, then makes the request: the rows around the player.
  LeaderboardScreen::ProcessRefresh();
  EXPECT_TRUE(*g_score_refresh_pending);
  for (int i = 0; i < 100000 && *g_score_read_in_flight; ++i) Frame();
  LeaderboardScreen::ProcessRefresh();
  EXPECT_FALSE(*g_score_refresh_pending);
  EXPECT_EQ(Posted(), (std::vector<std::string>{"ScoreViewAroundTask"}));
  Settle();
  EXPECT_EQ(*g_score_cursor, 1);

  // A player who is not online loses the remembered request.
  *g_score_refresh_pending = 1;
  (*g_online_players)[0].signin_state = kSignedInLocally;
  LeaderboardScreen::ProcessRefresh();
  EXPECT_FALSE(*g_score_refresh_pending);
  EXPECT_TRUE(Posted().empty());
}

TEST_F(ScoreViewTest, BoardsReadTheirModesView) {
  for (auto [board, view] : std::vector<std::pair<int32_t, uint32_t>>{
           {0, 0}, {1, 1}, {2, 2}, {3, 4}, {4, 3}, {5, 5}, {6, 1}, {-1, 1}}) {
    SCOPED_TRACE(board);
    ScoreViewScreen::Open(board, Back(), 0);
    DropReads();
    *g_score_page = kScorePageTop;
    *g_score_first_rank = 20;
    ScoreViewScreen::RequestRows();
    ASSERT_NE(PostedRank(), nullptr);
    EXPECT_EQ(PostedRank()->base.view_id, view);
    EXPECT_EQ(PostedRank()->base.first_rank, 21u);
    DropReads();
  }
}

TEST_F(ScoreViewTest, ButtonsLeaveSwitchPagesAndOpenGamerCards) {
  // Y leaves only a view opened from the mode select; B always does, with cue 23.
  for (auto [from_mode_select, button, leaves] : std::vector<std::tuple<uint8_t, uint32_t, bool>>{
           {1, kMenuButtonY, true}, {0, kMenuButtonY, false}, {0, kMenuButtonBack, true}, {1, kMenuButtonBack, true}}) {
    SCOPED_TRACE(::testing::Message() << int(from_mode_select) << " " << button);
    ScoreViewScreen::Open(0, Back(), from_mode_select);
    g_backs = 0;
    ClearRecordedCalls();
    Press(button);
    EXPECT_EQ(g_backs, leaves ? 1 : 0);
    EXPECT_EQ(Cues(), leaves ? std::vector<int64_t>{23} : std::vector<int64_t>{});
    Settle();
  }

  // X goes through the three pages and back to the friends.
  Board(0, 3, 2);
  ScoreViewScreen::Open(0, Back(), 0);
  Settle();
  for (int32_t page : {1, 2, 0}) {
    Press(kMenuButtonX);
    EXPECT_EQ(*g_score_page, page);
    Settle();
  }
  ASSERT_EQ(*g_score_visible_rows, 1);  // Alice alone: no friends configured

  // A opens the gamer card of the row under the cursor; a player signed out gets the sign-in panel instead.
  std::vector<std::pair<Panel, uint64_t>> shown;
  users().SetPresenter([&](Panel panel, int, uint64_t id) { shown.emplace_back(panel, id); });
  Press(kMenuButtonA);
  users().ClosePanel();
  (*g_online_players)[0].signin_state = kSignedOut;
  Press(kMenuButtonA);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], std::make_pair(Panel::kGamerCard, Id("Alice")));
  EXPECT_EQ(shown[1].first, Panel::kSignin);
  users().ClosePanel();

  // Shoulder held with X jumps to the last window.
  (*g_online_players)[0].signin_state = kSignedInOnline;
  *g_score_page = kScorePageTop;
  *g_score_total_rows = 35;
  *g_score_first_rank = 0;
  Press(kMenuButtonX, kMenuButtonRightShoulder);
  EXPECT_EQ(*g_score_first_rank, 30);
  EXPECT_EQ(*g_score_page, kScorePageTop);
  DropReads();
}

TEST_F(ScoreViewTest, ReadsWithoutRowsSettle) {
  // Opened while the player is not online: nothing is read; once online the idle update opens the view again.
  (*g_online_players)[0].signin_state = kSignedInLocally;
  ScoreViewScreen::Open(0, Back(), 0);
  EXPECT_TRUE(Posted().empty());
  Press(0);
  EXPECT_TRUE(Posted().empty());
  (*g_online_players)[0].signin_state = kSignedInOnline;
  Press(0);
  EXPECT_EQ(Posted().size(), 2u);
  DropReads();

  // A friends read that brings a view without rows ends the read and stays quiet.
  ScoreViewScreen::Open(0, Back(), 0);
  std::vector<uint32_t> tasks = WorkerTasks(g_task_worker_a.get());
  ASSERT_EQ(tasks.size(), 2u);
  uint32_t empty = EmptyResults();
  ScoreViewFriendScoresTask::OnResults(TaskAs<ScoreViewFriendScoresTask>(tasks[1]), empty);
  vos::GuestDelete(empty);
  DropReads();
  EXPECT_TRUE(*g_score_no_rows);
  for (int i = 0; i < 5; ++i) Press(0);
  EXPECT_TRUE(Posted().empty());

  EXPECT_NE(*g_score_no_rows, kScoreReadFailed);

  // So do an empty board around the player ("My position" of a fresh profile), which falls back to the top, and
  // on the by-rank page: empty pages, not failures.
  ScoreViewScreen::NextPage();
  Settle();
  EXPECT_TRUE(*g_score_no_rows);
  EXPECT_NE(*g_score_no_rows, kScoreReadFailed);
  EXPECT_EQ(*g_score_visible_rows, 0);
  for (int i = 0; i < 5; ++i) Press(0);
  EXPECT_TRUE(Posted().empty());
  ScoreViewScreen::NextPage();
  Settle();
  EXPECT_TRUE(*g_score_no_rows);
  EXPECT_NE(*g_score_no_rows, kScoreReadFailed);
  EXPECT_EQ(*g_score_visible_rows, 0);
  // Only a read without results is a failure.
  ScoreViewScreen::RequestRows();
  ScoreViewRankTask::OnResults(PostedRank(), 0);
  EXPECT_TRUE(*g_score_no_rows);
  EXPECT_EQ(*g_score_no_rows, kScoreReadFailed);
  EXPECT_FALSE(*g_score_read_in_flight);
  DropReads();
  for (int i = 0; i < 5; ++i) Press(0);
  EXPECT_TRUE(Posted().empty());
}

TEST_F(ScoreViewTest, FriendCountsBeyondTheArraysAreCut) {
  ScoreViewScreen::Open(0, Back(), 0);
  std::vector<uint32_t> tasks = WorkerTasks(g_task_worker_a.get());
  ASSERT_EQ(tasks.size(), 2u);
  constexpr uint32_t kReported = 150;
  uint32_t records = vos::GuestNew(kReported * sizeof(xam::FriendRecord));
  for (uint32_t i = 0; i < kReported; ++i)
    vos::GuestToHost<xam::FriendRecord>(records)[i].player_id = uint64_t(1000 + i);
  ScoreViewFriendsTask::OnResults(TaskAs<ScoreViewFriendsTask>(tasks[0]), records, kReported);
  vos::GuestDelete(records);
  EXPECT_EQ(*g_score_player_id_count, 101);
  EXPECT_EQ(uint64_t((*g_score_player_ids)[99]), 1099u);
  EXPECT_EQ(uint64_t((*g_score_player_ids)[100]), Id("Alice"));
  DropReads();
}

}  // namespace
}  // namespace ozu::test#include "support/cue_double.h"

