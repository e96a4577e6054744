// The mode select and the leaderboard mode list, driven by pads through the game flow: the grid and its locks, the
// jump to a new mode, the debug unlock chain, the board window's scrolling, the start of a game, and the unlock
// progress the panels show.
#include <climits>
#include <cstring>

#include "front_end/leaderboard_mode_list.h"
#include "front_end/mode_panels.h"
#include "front_end/mode_select.h"
#include "front_end/play_display.h"
#include "online/leaderboard_cache.h"
#include "front_end/score_view.h"
#include "front_end/mode_info.h"
#include "front_end_fixture.h"
#include "online/sign_in.h"
#include "support/online_watch.h"

namespace ozu::test {
namespace {

using vos::input::kA;
using vos::input::kB;
using vos::input::kDpadDown;
using vos::input::kDpadLeft;
using vos::input::kDpadRight;
using vos::input::kDpadUp;
using vos::input::kLeftShoulder;
using vos::input::kRightShoulder;

class ModeSelectTest : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    PlayerSlots::Reset(0);
    GameFlow::SetMenuUser(0);
    LeaderboardCache::Reset(g_leaderboard_cache.get());
    g_menu_state->saved_cursor[kSlotModeSelect] = 0;
  }
  PlayerSlot* slot() { return PlayerSlots::Get(0); }
  // Marks mode m as played (its progress word above 0).
  void Played(int32_t mode) { slot()->mode_records[ModeMapA(mode)] = 1; }
  void Unlock(int32_t mode) { slot()->unlock_mask = slot()->unlock_mask | ModeIndexToBit(ModeMapA(mode)); }
  // The draw routine of mode m's information page, as the page opens itself (the screen is left to the caller).
  uint32_t PageDraw(int32_t mode) {
    ModeInfoScreen::Open(ModeMapA(mode), 0, 0, 0);
    return uint32_t(menu().screen_draw);
  }
  void Open(uint8_t refresh = 0) {
    MainMenu::Build(ctx, refresh);
    ClearRecordedCalls();
  }
  static int Count(const std::vector<int64_t>& v, int64_t x) { return int(std::count(v.begin(), v.end(), x)); }
  LeaderboardBoard& Board(int32_t b) { return g_leaderboard_cache->boards[b]; }
  static int ProfileWritesFor(int32_t player) {
    int n = 0;
    for (uint32_t task : WorkerTasks(g_task_worker_b.get()))
      if (TaskKind(task) == "ProfileWriteTask" && TaskAs<ProfileWriteTask>(task)->player == player) ++n;
    return n;
  }
  static void SignIn(uint32_t state) {
    users().SignIn(0, "Alice", state);
    RefreshSignIn();
  }
};

TEST_F(ModeSelectTest, WithOnlyModeZeroTheCursorStaysOnItemZero) {
  Played(0);
  Open();
  ASSERT_EQ(Items(), (std::vector<int32_t>{30, 33, 28, 32, 31, 29}));
  for (uint16_t button : {kDpadDown, kDpadRight, kDpadUp, kDpadLeft}) {
    Press(0, button);
    EXPECT_EQ(MenuSystem::GetCursor(), 0) << button;
  }
  EXPECT_EQ(Count(Cues(), kMenuCueMove), 0);
  // A locked item never starts anything, whatever calls its handler.
  vos::GuestLocal<MenuInput> input(ctx);
  input->pad = 0;
  vos::GuestLocal<MenuItemRef> item(ctx);
  item->index = 5;
  item->label_id = 29;
  ModeSelect::StartSelectedMode(input.get(), item.get());
  EXPECT_EQ(int32_t(flow().state), kFlowFrontEnd);
}

TEST_F(ModeSelectTest, TheGridMovesByColumnsAndRowsWithoutWrapping) {
  slot()->unlock_mask = 0x3F;
  for (int32_t m = 0; m < 6; ++m) Played(m);
  Open();
  struct Step {
    uint16_t button;
    int32_t cursor;
  };
  for (Step s : {Step{kDpadDown, 1}, Step{kDpadDown, 2}, Step{kDpadDown, 2}, Step{kDpadRight, 5},
                 Step{kDpadRight, 5}, Step{kDpadUp, 4}, Step{kDpadLeft, 1}, Step{kDpadUp, 0}, Step{kDpadUp, 0}}) {
    Press(0, s.button);
    EXPECT_EQ(MenuSystem::GetCursor(), s.cursor);
  }
  EXPECT_EQ(Count(Cues(), kMenuCueMove), 6);  // only the moves that happened
}

TEST_F(ModeSelectTest, ANewlyUnlockedModeTakesTheCursorWithItsCue) {
  struct Case {
    uint32_t unlocked;       // besides mode 0
    std::vector<int32_t> played;
    int32_t saved_cursor;
    int32_t cursor;
    bool cue;
  };
  const uint32_t five = ModeIndexToBit(ModeMapA(5)), one = ModeIndexToBit(ModeMapA(1));
  for (const Case& c : {
           Case{0, {}, 3, 0, false},              // mode 0 new: item 0, silently; a locked saved cursor leaves
           Case{five, {0}, 0, 1, true},           // mode 5 just unlocked
           Case{five | one, {0, 5}, 1, 2, true},  // then mode 1
           Case{five | one, {0, 5, 1}, 2, 2, false},  // nothing new: the saved cursor stays
           Case{five, {0}, 5, 1, true},
       }) {
    PlayerSlots::Reset(0);
    slot()->unlock_mask = slot()->unlock_mask | c.unlocked;
    for (int32_t m : c.played) Played(m);
    g_menu_state->saved_cursor[kSlotModeSelect] = c.saved_cursor;
    ClearRecordedCalls();
    MainMenu::Build(ctx, 0);
    EXPECT_EQ(MenuSystem::GetCursor(), c.cursor) << c.saved_cursor;
    EXPECT_EQ(Count(Cues(), kCueNewMode), c.cue ? 1 : 0) << c.saved_cursor;
  }
}

TEST_F(ModeSelectTest, DebugUnlocksFollowTheChain) {
  // Word 2 five times from a fresh slot: modes 5, 1, 4, 3, 2 in that order.
  std::vector<int32_t> order;
  for (int i = 0; i < 5; ++i) {
    DebugModeUnlock(2);
    for (int32_t m : {5, 1, 4, 3, 2})
      if (PlayerSlots::IsModeUnlocked(m) && std::find(order.begin(), order.end(), m) == order.end()) order.push_back(m);
    EXPECT_EQ(order.size(), size_t(i + 1));
  }
  EXPECT_EQ(order, (std::vector<int32_t>{5, 1, 4, 3, 2}));
  EXPECT_EQ(uint32_t(slot()->unlock_mask), 0x3Fu);
  EXPECT_EQ(ProfileWritesFor(0), 5);

  DebugModeUnlock(0);
  EXPECT_EQ(uint32_t(slot()->unlock_mask), 0u);
  EXPECT_TRUE(PlayerSlots::IsModeUnlocked(0));  // mode 0 whatever its bit
  EXPECT_FALSE(PlayerSlots::IsModeUnlocked(5));
  for (uint32_t word : {1u, 7u}) {
    DebugModeUnlock(0);
    DebugModeUnlock(word);
    EXPECT_EQ(uint32_t(slot()->unlock_mask), 0x3Fu) << word;
    for (auto record : slot()->mode_records) EXPECT_EQ(int32_t(record), GameFlow::GetLimitVariable()) << word;
  }
  // Without a menu user nothing changes and nothing is saved.
  GameFlow::ClearMenuUser();
  const int writes = ProfileWritesFor(0);
  DebugModeUnlock(0);
  EXPECT_EQ(uint32_t(slot()->unlock_mask), 0x3Fu);
  EXPECT_EQ(ProfileWritesFor(0), writes);
}

TEST_F(ModeSelectTest, TheBoardWindowScrollsByWholeRowsAndAShortBoardNever) {
  Played(0);
  g_leaderboard_cache->state = kCacheReady;
  const int32_t b = FindCurrentBoardIndex(0);
  struct Case {
    int32_t rows;
    int32_t first;
    uint16_t button;
    int presses;
    int32_t first_after;
    int move_cues;
  };
  for (Case c : {Case{4, 0, kRightShoulder, 1, 0, 0},   // fewer than six rows: last = 0
                 Case{10, 0, kLeftShoulder, 3, 0, 0},   // already at the top: no move, no cue
                 Case{10, 0, kRightShoulder, 1, 4, 1},  // a page down stops at the last window
                 Case{20, 9, kLeftShoulder, 1, 3, 1},
                 Case{0, 0, kRightShoulder, 1, 0, 0}}) {  // no rows: nothing moves
    Board(b).row_count = c.rows;
    Board(b).first_row = c.first;
    Open();
    for (int i = 0; i < c.presses; ++i) Press(0, c.button);
    Frames(30);
    EXPECT_EQ(int32_t(Board(b).first_row), c.first_after) << c.rows << " " << c.first;
    EXPECT_EQ(Count(Cues(), kMenuCueMove), c.move_cues) << c.rows << " " << c.first;
    EXPECT_EQ(float(*g_board_scroll), 0.0f);  // the accumulator settles
  }
}

TEST_F(ModeSelectTest, SelectingAPlayedModeStartsItsGameAndANewOneShowsItsPageFirst) {
  Unlock(5);
  Unlock(1);
  Played(0);
  Played(5);
  Open();
  EXPECT_EQ(MenuSystem::GetCursor(), 2);  // mode 1, new
  Press(0, kDpadUp);                      // item 1: mode 5
  Press(0, kA);
  ASSERT_EQ(int32_t(flow().state), kFlowPlaying);
  EXPECT_EQ(int32_t(g_game_object->rules.mode), 5);
  EXPECT_EQ(int32_t(flow().game_user), 0);
  EXPECT_EQ(uint32_t(menu().screen_draw), At<&PlayDisplay::Draw>());

  // Mode 1 never played: its information page, whose one item starts the game.
  flow().state = kFlowFrontEnd;
  const uint32_t page = PageDraw(1);
  Open();
  Press(0, kA);
  ASSERT_EQ(uint32_t(menu().screen_draw), page);
  ASSERT_EQ(uint32_t(menu().update_callback), At<&ModeInfoScreen::Update>());
  EXPECT_EQ(int32_t(flow().state), kFlowFrontEnd);
  EXPECT_EQ(Items(), (std::vector<int32_t>{28}));
  EXPECT_EQ(uint32_t(menu().back_handler), At<&MainMenu::Reopen>());
  Press(0, kA);
  ASSERT_EQ(int32_t(flow().state), kFlowPlaying);
  EXPECT_EQ(int32_t(g_game_object->rules.mode), 1);
}

TEST_F(ModeSelectTest, XYAndBLeadToThePageTheScoreViewAndTheStartMenu) {
  Played(0);
  const uint32_t page = PageDraw(0);
  Open();
  Press(0, vos::input::kX);
  EXPECT_EQ(uint32_t(menu().screen_draw), page);
  EXPECT_EQ(Items(), std::vector<int32_t>{});  // no item: the page only shows
  Press(0, kB);
  EXPECT_EQ(int32_t(menu().slot), kSlotModeSelect);

  // Y only for an online player; offline it is not consumed and nothing opens.
  SignIn(vos::system::xam::kSigninLocal);
  Open();
  *g_score_board = -1;
  Press(0, vos::input::kY);
  EXPECT_EQ(int32_t(*g_score_board), -1) << "no score view";
  EXPECT_EQ(int32_t(menu().slot), kSlotModeSelect);
  SignIn(vos::system::xam::kSigninOnline);
  Open();
  Press(0, vos::input::kY);
  EXPECT_EQ(int32_t(*g_score_board), 0);
  EXPECT_EQ(uint32_t(menu().update_callback), At<&ScoreViewScreen::Update>());

  MainMenu::Reopen(ctx, nullptr, nullptr);
  Press(0, kB);
  EXPECT_EQ(int32_t(menu().slot), kSlotStartMenu);
}

TEST_F(ModeSelectTest, OnlyTheOpeningAfterAGameRequestsTheBoards) {
  ClearOnlineTasks();
  MainMenu::Reopen(ctx, nullptr, nullptr);
  EXPECT_EQ(int32_t(g_leaderboard_cache->state), kCacheIdle);
  EXPECT_TRUE(WorkerTasks(g_task_worker_a.get()).empty());
  ReturnToModeSelect(ctx, nullptr, nullptr);
  EXPECT_EQ(int32_t(menu().slot), kSlotModeSelect);
  EXPECT_EQ(int32_t(g_leaderboard_cache->user), 0);
  EXPECT_FALSE(WorkerTasks(g_task_worker_a.get()).empty());
}

TEST(ModeProgressTest, PercentIsClampedWhateverTheLimit) {
  struct Case {
    int32_t progress, limit, percent;
  };
  for (Case c : {Case{0, 100, 0}, Case{37, 100, 37}, Case{99, 200, 49}, Case{250, 100, 100}, Case{-5, 100, 0},
                 Case{5, 0, 100},   // +infinity
                 Case{-5, 0, 0},    // -infinity
                 Case{0, 0, 0},     // not a number
                 Case{INT_MAX, 1, 100}, Case{1, -3, 0}})
    EXPECT_EQ(ModeProgressPercent(c.progress, c.limit), c.percent) << c.progress << "/" << c.limit;
}

TEST_F(ModeSelectTest, TheLeaderboardListOpensEachModesBoardAndReturnsToItsOpener) {
  LeaderboardModeList::Open(0);
  ASSERT_EQ(Items(), (std::vector<int32_t>{30, 33, 28, 32, 31, 29}));
  EXPECT_EQ(uint32_t(menu().back_handler), At<&StartMenu::Reopen>());
  EXPECT_EQ(uint32_t(menu().screen_draw), At<&StartMenu::DrawShapeLayer>());
  const int64_t boards[] = {0, 5, 1, 3, 4, 2};  // item 3 (mode 4) board 3, item 4 (mode 3) board 4
  for (int32_t i = 0; i < 6; ++i) {
    LeaderboardModeList::Open(0);
    CursorTo(i);
    *g_score_board = -1;
    Press(0, kA);
    EXPECT_EQ(int32_t(*g_score_board), boards[i]) << i;
    Press(0, kB);  // back through the list's reopener, on the same item
    EXPECT_EQ(int32_t(menu().slot), kSlotLeaderboardModeList);
    EXPECT_EQ(MenuSystem::GetCursor(), i);
  }

  // From the pause menu: the play display stays behind and B returns to the pause menu.
  StartGame();
  flow().state = kFlowPaused;
  PauseMenu::Open(1);
  LeaderboardModeList::Open(0);
  EXPECT_EQ(uint32_t(menu().screen_draw), At<&HudScreen::Draw>());
  Press(0, kB);
  EXPECT_EQ(int32_t(menu().slot), kSlotPauseMenu);
}

}  // namespace
}  // namespace ozu::test
