// The profile prompt over the real task workers and the local online service: it waits for worker B, then runs
// its continuation once; forced failures show their menus in order (awards before the save), a retry that
// succeeds moves on, a first save that fails shows its own title, and a profile that cannot be read offers a
// reset.
#include "draw/video_mode.h"
#include "front_end/front_end.h"
#include "front_end/start_menu.h"
#include "front_end/profile_prompt.h"
#include "online/profile_tasks.h"
#include "tests/game/online/online_fixture.h"
#include "ui/menu_system.h"
#include "vos/ppc/guest_call.h"

namespace ozu::test {
namespace {

class ProfilePromptTest : public OnlineTest {
 protected:
  void SetUp() override {
    OnlineTest::SetUp();
    *g_profile_prompt = ProfilePromptState{};
    *g_frame_delta = 0.25f;
    g_game_flow->menu_user = 0;
    MenuSystem::GoToScreen(kSlotPauseMenu, 0, 0, 0, 0, 0);  // some screen the continuation leaves
  }
  static uint32_t Continuation() { return vos::GuestAddressOf<&StartMenu::Reopen>(); }
  static bool Continued() { return g_menu_state->slot == kSlotStartMenu; }
  // One frame of the front end: the task pumps and the service tick, then the menu step with `buttons`.
  void Step(uint32_t buttons = 0) {
    Frame();
    vos::GuestLocal<MenuInput> input(ctx());
    *input = MenuInput{};
    input->pad = 0;
    input->pressed = buttons;
    input->pressed_raw = buttons;
    MenuSystem::Update(ctx(), input.get());
  }
  // Steps until the prompt shows a menu or continues; the title of the menu, or 0 when it continued. Only the
  // steps with the workers idle count: a worker's thread takes as long as the machine lets it.
  int32_t Settle() {
    for (int steps = 0, waits = 0; steps < 400 && waits < 100000;) {
      if (Continued()) return 0;
      if (g_menu_state->item_count > 0) return g_menu_state->title_id;
      const bool idle = AreTaskWorkersIdle();
      Step();
      if (idle)
        ++steps;
      else if (++waits > 50)
        vos::kernel::Sleep(1);
    }
    ADD_FAILURE() << "the prompt never settled";
    return -1;
  }
  std::vector<int32_t> Items() {
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < MenuSystem::GetItemCount(); ++i) ids.push_back(MenuSystem::GetItemId(i));
    return ids;
  }
  void Choose(int32_t index) {
    ASSERT_TRUE(MenuSystem::SetCursor(ctx(), index));
    Step(kMenuButtonA);
  }
  static constexpr uint32_t kWriteRefused = 0x80070005;
};

TEST_F(ProfilePromptTest, WithoutARequestTheContinuationRunsAtOnce) {
  ProfilePrompt::Open(ctx(), Continuation(), vos::GuestAddressOf<&HudScreen::Draw>(), 0);
  EXPECT_TRUE(Continued());
}

TEST_F(ProfilePromptTest, WaitsForWorkerBThenContinuesOnceWithTheFlagsClear) {
  AsyncRequests::Get().HoldPending(true);
  RequestProfileWrite(0);
  ProfilePrompt::SetFlagA();
  ProfilePrompt::Open(ctx(), Continuation(), vos::GuestAddressOf<&HudScreen::Draw>(), 0);
  EXPECT_EQ(uint32_t(g_menu_state->screen_draw), vos::GuestAddressOf<&ProfilePrompt::Draw>());
  EXPECT_EQ(g_menu_state->draw_flag_b, 1);
  // However long the worker stays busy, nothing changes but the waiting title.
  for (int i = 0; i < 40; ++i) Step();
  EXPECT_FALSE(Continued());
  EXPECT_EQ(int32_t(g_menu_state->title_id), kPromptWaitTitle);
  EXPECT_EQ(g_menu_state->item_count, 0);
  AsyncRequests::Get().HoldPending(false);
  EXPECT_EQ(Settle(), 0);
  EXPECT_EQ(g_profile_prompt->save_requested, 0);
  EXPECT_EQ(g_profile_prompt->awards_requested, 0);
}

// A quiet prompt (no screen behind it, asked to be quiet, or opened from a menu) says nothing for its quiet half
// second and ends in the first frame after its work is done; one over the game shows its waiting title at once and
// ends one second after it opened at the earliest, however soon the worker is free. Frames are 0.25 s.
TEST_F(ProfilePromptTest, AQuietPromptEndsInItsQuietTimeAndOneOverTheGameHoldsItsTitleASecond) {
  struct Case {
    const char* what;
    uint32_t draw;
    uint8_t quiet;
    bool quiet_start;
  } cases[] = {
      {"nothing behind it", 0, 0, true},
      {"asked to be quiet", vos::GuestAddressOf<&HudScreen::Draw>(), 1, true},
      {"over the game", vos::GuestAddressOf<&HudScreen::Draw>(), 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MenuSystem::GoToScreen(kSlotPauseMenu, 0, 0, 0, 0, 0);
    AsyncRequests::Get().HoldPending(true);
    RequestProfileWrite(0);
    ProfilePrompt::SetFlagA();
    ProfilePrompt::Open(ctx(), Continuation(), c.draw, c.quiet);
    EXPECT_EQ(g_profile_prompt->quiet_start, c.quiet_start ? 1 : 0);
    Step();  // 0.25 s
    EXPECT_FALSE(Continued());
    EXPECT_EQ(int32_t(g_menu_state->title_id), c.quiet_start ? 0 : kPromptWaitTitle);
    AsyncRequests::Get().HoldPending(false);
    DrainWorkers();
    Step();  // 0.5 s
    if (c.quiet_start) {
      EXPECT_TRUE(Continued());
      continue;
    }
    Step();  // 0.75 s
    EXPECT_FALSE(Continued());
    Step();  // 1 s
    EXPECT_TRUE(Continued());
  }

  // The start menu's Play over a profile already read: the mode select follows in the first frame, untitled.
  PlayerSlots::Reset(0);
  RequestProfileRead(0);  // what the writes above stored
  DrainWorkers();
  ASSERT_EQ(PlayerSlots::GetFlagB(0), 1);
  ASSERT_EQ(PlayerSlots::GetFlagA(0), 0);
  g_game_flow->menu_user = 0;
  MenuSystem::GoToScreen(kSlotPauseMenu, 0, 0, 0, 0, 0);
  ProfilePrompt::OpenFromMenu(ctx(), Continuation(), vos::GuestAddressOf<&StartMenu::Draw>());
  EXPECT_EQ(g_profile_prompt->quiet_start, 1);
  EXPECT_FALSE(Continued());
  Step();
  EXPECT_TRUE(Continued());

  // A quiet prompt whose work outlasts its quiet time shows the title, and then holds it until the timer
  // reaches 1.0 like any other.
  MenuSystem::GoToScreen(kSlotPauseMenu, 0, 0, 0, 0, 0);
  AsyncRequests::Get().HoldPending(true);
  RequestProfileWrite(0);
  ProfilePrompt::SetFlagA();
  ProfilePrompt::Open(ctx(), Continuation(), 0, 0);
  Step();
  Step();  // 0.5 s
  EXPECT_EQ(int32_t(g_menu_state->title_id), 0);
  AsyncRequests::Get().HoldPending(false);
  DrainWorkers();
  Step();  // 0.75 s
  EXPECT_EQ(int32_t(g_menu_state->title_id), kPromptWaitTitle);
  EXPECT_FALSE(Continued());
  Step();  // 1 s
  EXPECT_TRUE(Continued());
}

TEST_F(ProfilePromptTest, AFailedSaveShowsItsMenuAndARetrySucceeds) {
  AsyncRequests::Get().FailNextCompletion(kWriteRefused);
  RequestProfileWrite(0);
  ProfilePrompt::SetFlagA();
  ProfilePrompt::Open(ctx(), Continuation(), vos::GuestAddressOf<&HudScreen::Draw>(), 0);
  EXPECT_EQ(Settle(), kPromptSaveFailedTitle);
  EXPECT_EQ(Items(), (std::vector<int32_t>{kPromptRetryItem, kPromptSkipItem}));
  EXPECT_EQ(uint32_t(g_menu_state->back_handler), Continuation());
  // The retry fails again: the same menu; then it succeeds and the game goes on.
  AsyncRequests::Get().FailNextCompletion(kWriteRefused);
  Choose(0);
  EXPECT_EQ(Settle(), kPromptSaveFailedTitle);
  Choose(0);
  EXPECT_EQ(Settle(), 0);
  EXPECT_EQ(*g_profile_write_failed, 0);
  EXPECT_EQ(g_profile_prompt->save_requested, 0);
}

TEST_F(ProfilePromptTest, ASaveThatCannotStartIsAFailedSave) {
  // No user on controller 3: the write is refused at its start with a system error, not reported as saved.
  RequestProfileWrite(3);
  ProfilePrompt::SetFlagA();
  ProfilePrompt::Open(ctx(), Continuation(), 0, 0);
  EXPECT_EQ(Settle(), kPromptSaveFailedTitle);
  EXPECT_EQ(*g_profile_write_failed_player, 3);
}

TEST_F(ProfilePromptTest, TheAwardMenuComesBeforeTheSaveMenu) {
  AsyncRequests::Get().FailNextCompletion(kWriteRefused);
  AchievementTask::Post(0, 0x1);
  ProfilePrompt::SetFlagB();
  DrainWorkers();
  ASSERT_EQ(*g_achievement_write_failed, 1);
  AsyncRequests::Get().FailNextCompletion(kWriteRefused);
  RequestProfileWrite(0);
  ProfilePrompt::SetFlagA();
  ProfilePrompt::Open(ctx(), Continuation(), 0, 0);
  EXPECT_EQ(Settle(), kPromptAwardFailedTitle);
  Choose(1);  // skip the awards: the save menu follows
  EXPECT_EQ(Settle(), kPromptSaveFailedTitle);
  Choose(1);  // skip the save too
  EXPECT_EQ(Settle(), 0);
}

TEST_F(ProfilePromptTest, AFirstSaveThatFailsHasItsOwnTitleAndAnUnreadableProfileOffersAReset) {
  // Bob's profile has never stored a slot: opening from the menu writes his first save.
  users().SignIn(1, "Bob");
  PlayerSlots::Reset(1);
  RequestProfileRead(1);
  DrainWorkers();
  ASSERT_EQ(PlayerSlots::GetFlagA(1), 1);
  g_game_flow->menu_user = 1;
  AsyncRequests::Get().FailNextCompletion(kWriteRefused);
  ProfilePrompt::OpenFromMenu(ctx(), Continuation(), 0);
  EXPECT_EQ(Settle(), kPromptFirstSaveFailedTitle);
  // A retry keeps it a first save.
  AsyncRequests::Get().FailNextCompletion(kWriteRefused);
  Choose(0);
  EXPECT_EQ(Settle(), kPromptFirstSaveFailedTitle);
  Choose(0);
  EXPECT_EQ(Settle(), 0);

  // A profile that cannot be read offers a retry, going on without it, or a fresh profile.
  PlayerSlots::Reset(1);
  AsyncRequests::Get().FailNextStart(1627);
  RequestProfileRead(1);
  DrainWorkers();
  MenuSystem::GoToScreen(kSlotPauseMenu, 0, 0, 0, 0, 0);
  g_game_flow->menu_user = 1;  // the start menu the continuation opened let go of the menu user
  ProfilePrompt::OpenFromMenu(ctx(), Continuation(), 0);
  EXPECT_EQ(Settle(), kPromptLoadFailedTitle);
  EXPECT_EQ(Items(), (std::vector<int32_t>{kPromptRetryItem, kPromptSkipItem, kPromptResetItem}));
  // A fresh profile whose save fails: the reopening made it an ordinary save (title 116); a retry succeeds.
  AsyncRequests::Get().FailNextCompletion(kWriteRefused);
  Choose(2);
  EXPECT_EQ(Settle(), kPromptSaveFailedTitle);
  Choose(0);
  EXPECT_EQ(Settle(), 0);
  EXPECT_EQ(g_profile_prompt->save_requested, 0);
  EXPECT_EQ(PlayerSlots::GetFlagB(1), 1);
}

// Bob's first save and an award both fail: the award menu comes first, and retrying the award keeps the save a
// first save (title 119). Once both are through, the request flags are clear: the next opening goes on at once.
TEST_F(ProfilePromptTest, RetryingTheAwardKeepsAFirstSaveAFirstSaveAndTheFlagsEndClear) {
  users().SignIn(1, "Bob");
  PlayerSlots::Reset(1);
  RequestProfileRead(1);
  DrainWorkers();
  ASSERT_EQ(PlayerSlots::GetFlagA(1), 1);
  g_game_flow->menu_user = 1;
  AsyncRequests::Get().FailNextCompletion(kWriteRefused);
  g_game_object->records[0].achievement_bits = 0x1;  // what a retry sends again
  AchievementTask::Post(1, 0x1);
  ProfilePrompt::SetFlagB();
  DrainWorkers();
  ASSERT_EQ(*g_achievement_write_failed, 1);
  AsyncRequests::Get().FailNextCompletion(kWriteRefused);  // the first save
  ProfilePrompt::OpenFromMenu(ctx(), Continuation(), 0);
  EXPECT_EQ(Settle(), kPromptAwardFailedTitle);
  Choose(0);  // retry the award: it goes through
  EXPECT_EQ(Settle(), kPromptFirstSaveFailedTitle);
  Choose(0);  // retry the save: it goes through
  EXPECT_EQ(Settle(), 0);
  EXPECT_EQ(g_profile_prompt->save_requested, 0);
  EXPECT_EQ(g_profile_prompt->awards_requested, 0);
  MenuSystem::GoToScreen(kSlotPauseMenu, 0, 0, 0, 0, 0);
  ProfilePrompt::Open(ctx(), Continuation(), vos::GuestAddressOf<&HudScreen::Draw>(), 0);
  EXPECT_TRUE(Continued());
}

TEST_F(ProfilePromptTest, AfterAFailedReadARetryLoadsTheStoredSlotAndAResetSavesAFreshOne) {
  // Alice has a stored slot; the read that fails leaves stale values in memory that neither choice may keep.
  struct Case {
    const char* choice;
    int32_t item;
    float sfx;
    uint32_t unlock_mask;
  } cases[] = {
      {"retry the load", 0, 0.25f, 0x3fu},
      {"reset and save", 2, 1.0f, 0x2u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    PlayerSlots::Get(0)->sfx_volume = 0.25f;
    PlayerSlots::Get(0)->unlock_mask = 0x3fu;
    RequestProfileWrite(0);
    DrainWorkers();
    PlayerSlots::Reset(0);
    PlayerSlots::Get(0)->sfx_volume = 0.5f;
    PlayerSlots::Get(0)->unlock_mask = 0x15u;
    AsyncRequests::Get().FailNextStart(1627);
    RequestProfileRead(0);
    DrainWorkers();
    ASSERT_EQ(PlayerSlots::GetFlagB(0), 0);

    MenuSystem::GoToScreen(kSlotPauseMenu, 0, 0, 0, 0, 0);
    g_game_flow->menu_user = 0;
    ProfilePrompt::OpenFromMenu(ctx(), Continuation(), 0);
    ASSERT_EQ(Settle(), kPromptLoadFailedTitle);
    Choose(c.item);
    EXPECT_EQ(Settle(), 0);  // loaded or saved: the game goes on without a second menu
    EXPECT_EQ(PlayerSlots::GetFlagB(0), 1);
    EXPECT_EQ(float(PlayerSlots::Get(0)->sfx_volume), c.sfx);
    EXPECT_EQ(uint32_t(PlayerSlots::Get(0)->unlock_mask), c.unlock_mask);
    // What the profile now stores is what the slot shows.
    PlayerSlots::Reset(0);
    RequestProfileRead(0);
    DrainWorkers();
    EXPECT_EQ(float(PlayerSlots::Get(0)->sfx_volume), c.sfx);
    EXPECT_EQ(uint32_t(PlayerSlots::Get(0)->unlock_mask), c.unlock_mask);
  }
}

}  // namespace
}  // namespace ozu::test
