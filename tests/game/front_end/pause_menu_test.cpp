// The pause menu over a running game: Start pauses with its cue, resume by item or B (cue 23), the cursor slot,
// the quit confirmation and where quitting leads; the return-to-start notice and the UI pass.
#include "front_end/leaderboard_mode_list.h"
#include "front_end/lobby_screen.h"
#include "front_end/mode_select.h"
#include "front_end/play_display.h"
#include "front_end_fixture.h"

namespace {

using namespace ozu;
using namespace ozu::test;
using vos::input::kA;
using vos::input::kB;
using vos::input::kStart;

// Each test here begins inside a running game of user 0, so one press of Start on pad 0 is enough
// to reach the menu.
class PauseMenuTest : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    SkipSplash();
    StartGame(0);
  }
  // A failed ASSERT leaves only this helper, and the calling test still runs on, so later failures
  // in that test may just follow from a pause that never happened.
  void Pause() {
    Press(0, kStart);
    ASSERT_EQ(int32_t(flow().state), kFlowPaused);
  }
};

TEST_F(PauseMenuTest, StartPausesAndResumeOrBReturnsToPlayWithTheBackCue) {
  EXPECT_EQ(uint32_t(menu().screen_draw), At<&PlayDisplay::Draw>());
  // A resumes only because the cursor opens on item 0, while B leaves from wherever the cursor is;
  // both must end in the same state.
  for (uint16_t leave : {kA, kB}) {
    SCOPED_TRACE(leave);
    ozu::test::ClearRecordedCalls();
    Pause();
    EXPECT_EQ(Cues().front(), kPauseCue);
    EXPECT_EQ(int32_t(menu().slot), kSlotPauseMenu);
    EXPECT_EQ(int32_t(menu().title_id), kPauseTitle);
    EXPECT_EQ(Items(), (std::vector<int32_t>{8, 5, 4, 16, 9}));
    EXPECT_EQ(uint32_t(menu().screen_draw), At<&HudScreen::Draw>());
    EXPECT_EQ(MenuSystem::GetCursor(), 0);
    // Drops the pause cue, so the exact comparison below sees only what leaving the menu plays.
    ozu::test::ClearRecordedCalls();
    Press(0, leave);
    EXPECT_EQ(int32_t(flow().state), kFlowPlaying);
    EXPECT_EQ(Cues(), (std::vector<int64_t>{kMenuCueBack}));
    EXPECT_EQ(uint32_t(menu().screen_draw), At<&PlayDisplay::Draw>());
    EXPECT_EQ(MenuSystem::GetItemCount(), 0);
  }
}

TEST_F(PauseMenuTest, OnlyTheGameUserDrivesThePauseMenuAndItsItemsKeepTheMenuUser) {
  Pause();
  // A value unlike the game user's 0, so an item that overwrote the menu user with the pressing
  // pad would show up at the end.
  flow().menu_user = 3;
  Press(1, kA);  // another pad is not read during a game
  EXPECT_EQ(int32_t(flow().state), kFlowPaused);
  CursorTo(2);
  Press(0, kA);  // leaderboards over the game
  EXPECT_EQ(int32_t(menu().slot), kSlotLeaderboardModeList);
  EXPECT_EQ(uint32_t(menu().back_handler), At<&PauseMenu::Reopen>());
  EXPECT_EQ(int32_t(flow().menu_user), 3);
}

TEST_F(PauseMenuTest, TheQuitConfirmationReturnsWithTheCursorOrEndsTheGame) {
  Pause();
  // Index 4 is the last of the five items, the quit entry.
  CursorTo(4);
  Press(0, kA);
  EXPECT_EQ(int32_t(menu().title_id), kQuitConfirmTitle);
  EXPECT_EQ(uint32_t(menu().screen_draw), At<&HudScreen::Draw>());
  EXPECT_EQ(MenuSystem::GetCursor(), 0);
  Press(0, kB);
  EXPECT_EQ(int32_t(menu().slot), kSlotPauseMenu);
  EXPECT_EQ(MenuSystem::GetCursor(), 4);
  // The cursor is back on quit, so the first A opens the confirmation again and the second takes
  // its item 0.
  Press(0, kA);
  Press(0, kA);  // "no"
  EXPECT_EQ(int32_t(menu().slot), kSlotPauseMenu);
  EXPECT_EQ(MenuSystem::GetCursor(), 4);
  // A new pause starts on resume.
  Press(0, kB);
  Pause();
  EXPECT_EQ(MenuSystem::GetCursor(), 0);

  struct Case {
    uint8_t lobby_game;
    const char* target;
  };
  for (Case c : {Case{0, "the mode select"}, Case{1, "the player set-up screen"}}) {
    SCOPED_TRACE(c.target);
    // The first case is still paused from the steps above; its "yes" ends that game, so the second
    // case needs a new one.
    if (flow().state != kFlowPaused) {
      StartGame(0);
      Pause();
    }
    // Stands in for a game set up in the lobby: quitting picks its destination by this rule.
    g_game_object->rules.multiplayer = c.lobby_game;
    CursorTo(4);
    Press(0, kA);
    CursorTo(1);
    ozu::test::ClearRecordedCalls();
    Press(0, kA);  // "yes": game over, then back where the game came from
    EXPECT_EQ(int32_t(flow().state), kFlowFrontEnd);
    if (c.lobby_game)
      EXPECT_EQ(int32_t(menu().slot), kSlotLobby);
    else
      EXPECT_EQ(int32_t(menu().slot), kSlotModeSelect);
  }
}

TEST_F(PauseMenuTest, ADisconnectWhilePausedDoesNotReopenThePauseMenu) {
  Pause();
  // Reopening the menu would put the cursor back on 0, so a cursor still on 3 shows that the menu
  // was left alone.
  CursorTo(3);
  Pad(2)->connected = 0;
  Frames(3);
  EXPECT_EQ(MenuSystem::GetCursor(), 3);
  EXPECT_EQ(int32_t(flow().state), kFlowPaused);
}

class NoticeTest : public FrontEndTest {};

TEST_F(NoticeTest, EveryConfirmOrBackButtonLeavesTheNoticeForTheStartMenuCursor) {
  SkipSplash();
  for (uint16_t button : {kA, kStart, kB, vos::input::kBack}) {
    SCOPED_TRACE(button);
    StartMenu::Open(0);
    MenuSystem::SetCursor(ctx, 4);
    // The notice has no items of its own, so the 4 expected after the press has to be the start
    // menu's cursor brought back.
    ReturnToStartNotice();
    EXPECT_EQ(int32_t(menu().title_id), kNoticeTitle);
    EXPECT_EQ(MenuSystem::GetItemCount(), 0);
    EXPECT_EQ(uint32_t(menu().prompt_filler), At<&BuildNoticeLegend>());
    Press(0, button);
    EXPECT_EQ(int32_t(menu().slot), kSlotStartMenu);
    EXPECT_EQ(MenuSystem::GetCursor(), 4);
  }
}

// Starting takes two steps: the call sets the play screen and only requests the start, then the
// next frame enters play with preset 3's rules.
TEST_F(NoticeTest, StartModeEntersPlayThroughTheInGameScreen) {
  StartGameFromFrontEnd(ModePresetAddress(3), 0);
  EXPECT_EQ(int32_t(flow().state), kFlowStartRequested);
  EXPECT_EQ(uint32_t(menu().screen_draw), At<&PlayDisplay::Draw>());
  Frame();
  EXPECT_EQ(int32_t(flow().state), kFlowPlaying);
  EXPECT_EQ(int32_t(g_game_object->rules.mode), 3);
}

}  // namespace
