// The online records follow the console's sign-in state: the default names, the sign-out grace, a new id under
// the same gamertag, the reaction of a running game and of the menus, and the notifications, one per frame.
#include "flow/flow_steps.h"
#include "tests/game/front_end/front_end_fixture.h"
#include "online/sign_in.h"

namespace {

using namespace ozu;
using namespace ozu::test;
using vos::system::xam::kSigninLocal;
using vos::system::xam::kSigninOnline;
using vos::system::xam::Panel;

class SignInTest : public FrontEndTest {};

TEST_F(SignInTest, StartUpGivesDefaultNamesAndResetSlotsAndReadsTheSignedInProfile) {
  users().Reset();
  users().SignIn(2, "Carol", kSigninLocal);
  *g_online_players = OnlinePlayerTable{};
  ClearOnlineTasks();
  MarkSlots();
  InitOnlineServices();
  for (int i = 0; i < 4; ++i) {
    const OnlinePlayerRecord& rec = *OnlineServices::GetPlayerRecord(i);
    SCOPED_TRACE(i);
    EXPECT_EQ(std::string(rec.display_name), i == 2 ? "Carol" : "Player " + std::to_string(i + 1));
    EXPECT_EQ(uint64_t(rec.player_id), i == 2 ? ConsoleUsers::PlayerIdFor("Carol") : 0u);
    EXPECT_EQ(int32_t(rec.signin_state), i == 2 ? kSignedInLocally : kSignedOut);
  }
  // Every slot is reset by the start-up, then the new player's profile is read.
  EXPECT_EQ(ResetSlots(), (std::vector<int64_t>{0, 1, 2, 3}));
  EXPECT_EQ(ProfileReads(), (std::vector<int64_t>{2}));
}

TEST_F(SignInTest, QueriesFallBackToRecordZeroAndNeedAUser) {
  EXPECT_EQ(OnlineServices::GetPlayerRecord(-1), OnlineServices::GetPlayerRecord(0));
  EXPECT_EQ(OnlineServices::GetPlayerRecord(4), OnlineServices::GetPlayerRecord(0));
  for (int i = 0; i < 4; ++i) users().SignIn(i, "P" + std::to_string(i), kSigninOnline);
  Frame();
  flow().menu_user = -1;
  EXPECT_EQ(OnlineServices::IsMenuUserOnline(), 0);  // no menu user: false, even with everyone online
  flow().menu_user = 3;
  EXPECT_EQ(OnlineServices::IsMenuUserOnline(), 1);
  flow().game_user = -1;
  EXPECT_EQ(OnlineServices::IsGameUserOnline(), 0);
  flow().game_user = 7;  // read as record 0
  EXPECT_EQ(OnlineServices::IsGameUserOnline(), 1);
  users().SetSigninState(1, kSigninLocal);
  Frame();  // the state follows the console every frame while the player stays
  flow().game_user = 1;
  EXPECT_EQ(OnlineServices::IsGameUserOnline(), 0);
  EXPECT_EQ(int32_t(OnlineServices::GetPlayerRecord(1)->signin_state), kSignedInLocally);
}

TEST_F(SignInTest, AMissingIdIsForgivenForTheGraceFramesOnly) {
  const uint64_t alice = ConsoleUsers::PlayerIdFor("Alice");
  OnlinePlayerRecord* rec = OnlineServices::GetPlayerRecord(0);
  rec->achievements_online = 0x5u;
  // Back before the grace runs out: nothing is lost and the count starts again.
  MarkSlots();
  users().FailIdQuery(0, true);
  Frames(kSignOutGraceFrames - 1);
  EXPECT_EQ(uint64_t(rec->player_id), alice);
  EXPECT_EQ(int32_t(rec->refresh_tries), kSignOutGraceFrames - 1);
  users().FailIdQuery(0, false);
  Frame();
  EXPECT_EQ(int32_t(rec->refresh_tries), 0);
  EXPECT_EQ(uint32_t(rec->achievements_online), 0x5u);
  EXPECT_TRUE(ResetSlots().empty());
  // Gone for good: the 120th frame in a row resets the record to no player.
  users().SignOut(0);
  Frames(kSignOutGraceFrames - 1);
  EXPECT_EQ(uint64_t(rec->player_id), alice);
  Frame();
  EXPECT_EQ(uint64_t(rec->player_id), 0u);
  EXPECT_EQ(uint32_t(rec->achievements_online), 0u);
  EXPECT_EQ(std::string(rec->display_name), "Player 1");
  EXPECT_EQ(ResetSlots(), (std::vector<int64_t>{0}));
  EXPECT_TRUE(ProfileReads().empty());
}

TEST_F(SignInTest, ANewIdUnderTheSameGamertagKeepsTheRecord) {
  OnlinePlayerRecord* rec = OnlineServices::GetPlayerRecord(0);
  rec->achievements_online = 0x81u;
  rec->best_written[3] = 1234;
  MarkSlots();
  users().SetPlayerId(0, 0x42);
  Frame();
  EXPECT_EQ(uint64_t(rec->player_id), 0x42u);
  EXPECT_EQ(std::string(rec->display_name), "Alice");
  EXPECT_EQ(uint32_t(rec->achievements_online), 0x81u);
  EXPECT_EQ(int64_t(rec->best_written[3]), 1234);
  EXPECT_TRUE(ResetSlots().empty());
  // Another gamertag is another player: a fresh record, slot and profile read.
  users().SignIn(0, "Bob");
  Frame();
  EXPECT_EQ(std::string(rec->display_name), "Bob");
  EXPECT_EQ(uint32_t(rec->achievements_online), 0u);
  EXPECT_EQ(ResetSlots(), (std::vector<int64_t>{0}));
  EXPECT_EQ(ProfileReads(), (std::vector<int64_t>{0}));
}

TEST_F(SignInTest, AnEmptyGamertagShowsTheDefaultNameOfItsController) {
  users().FailNameQuery(2, true);
  users().SignIn(2, "Dora");
  Frame();
  const OnlinePlayerRecord& rec = *OnlineServices::GetPlayerRecord(2);
  EXPECT_EQ(std::string(rec.display_name), "Player 3");
  EXPECT_EQ(std::string(rec.last_read_name), "");
  EXPECT_EQ(uint64_t(rec.player_id), ConsoleUsers::PlayerIdFor("Dora"));
}

TEST_F(SignInTest, APlayerChangeEndsOnlyTheGameOfItsOwnController) {
  users().SignIn(1, "Bob");
  Frame();
  SkipSplash();
  StartGame(0);
  users().SignIn(1, "Other");  // not the game's controller
  Frame();
  EXPECT_EQ(int32_t(flow().state), kFlowPlaying);
  users().SignIn(0, "Eve");  // the game user's controller: the game ends, the notice leads to the start menu
  Frame();
  EXPECT_EQ(int32_t(flow().state), kFlowFrontEnd);
  EXPECT_EQ(int32_t(menu().title_id), kNoticeTitle);
  Press(0, vos::input::kA);
  EXPECT_EQ(int32_t(menu().slot), kSlotStartMenu);
}

TEST_F(SignInTest, TheMenuUsersSignOutOutsideAGameShowsTheNotice) {
  SkipSplash();
  Press(0, vos::input::kDpadDown);
  Press(0, vos::input::kA);  // item 1 binds the menus to pad 0
  ASSERT_EQ(int32_t(flow().menu_user), 0);
  users().SignIn(3, "Zed");  // another controller: nothing happens to the menus
  Frame();
  EXPECT_NE(int32_t(menu().title_id), kNoticeTitle);
  users().SignIn(0, "Eve");
  Frame();
  EXPECT_EQ(int32_t(menu().title_id), kNoticeTitle);
}

TEST_F(SignInTest, NotificationsAreTakenOnePerFrameInArrivalOrder) {
  Frame();
  users().Post(kNotifySystemUi, 1);
  users().Post(77, 1);  // not one the game keeps
  users().Post(kNotifySystemUi, 0);
  users().Post(kNotifySystemUi, 5);
  std::vector<int> open;
  for (int i = 0; i < 5; ++i) {
    PumpOnlineNotifications();
    open.push_back(OnlineServices::IsSystemUiOpen());
  }
  EXPECT_EQ(open, (std::vector<int>{1, 1, 0, 1, 1}));
}

TEST_F(SignInTest, ASystemPanelPausesPlayUntilItCloses) {
  SkipSplash();
  StartGame(0);
  vos::kernel::ShowAchievementsUiWrapper(0);
  EXPECT_EQ(users().open_panel(), Panel::kAchievements);
  PumpOnlineNotifications();
  EXPECT_EQ(OnlineServices::IsSystemUiOpen(), 1);
  StepGameFlow(ctx);
  EXPECT_EQ(int32_t(flow().state), kFlowPaused);
  users().Tick();  // headless: the panel closes on the next tick and says so
  EXPECT_EQ(users().open_panel(), Panel::kNone);
  PumpOnlineNotifications();
  EXPECT_EQ(OnlineServices::IsSystemUiOpen(), 0);
}

TEST_F(SignInTest, SimulatedSignOutEndsTheGameOrShowsTheNotice) {
  SkipSplash();
  SimulateSignOut(0);
  EXPECT_EQ(int32_t(menu().title_id), kNoticeTitle);
  StartGame(0);
  SimulateSignOut(0);
  EXPECT_EQ(int32_t(flow().state), kFlowGameOver);
  EXPECT_EQ(int32_t(flow().end_reason), kEndSignInChange);
}

}  // namespace
