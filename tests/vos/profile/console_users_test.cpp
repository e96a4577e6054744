// The local console user services: the users flag, the queries, notification routing by area, the system panels'
// shown/hidden notices, and leaving for the system menu through the system library's launch wrapper.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "vos/kernel/xam_user.h"
#include "vos/profile/console_users.h"

namespace {

using namespace vos::system::xam;
namespace k = vos::kernel;

class ConsoleUsersTest : public ::testing::Test {
 protected:
  void SetUp() override { users().Reset(); }
  void TearDown() override { users().Reset(); }
  static ConsoleUsers& users() { return ConsoleUsers::Get(); }
};

TEST_F(ConsoleUsersTest, TheUsersFlagNamesPlayersPerControllerOrSaysWhatIsWrong) {
  struct Case {
    const char* spec;
    const char* error;  // a part of the message, or null when valid
    std::array<uint32_t, 4> states;
  };
  const Case cases[] = {
      {"Pilot", nullptr, {kSigninOnline, 0, 0, 0}},
      {"", nullptr, {0, 0, 0, 0}},
      {" Ann : local ,,Cy", nullptr, {kSigninLocal, 0, kSigninOnline, 0}},
      {"A,B,C,D:local", nullptr, {kSigninOnline, kSigninOnline, kSigninOnline, kSigninLocal}},
      {"A,B,C,D,E", "more than four", {}},
      {"ThisNameIsMuchTooLong", "1 to 15", {}},
      {"Ann:away", "'online' or 'local'", {}},
      {",:online", "controller 2", {}},
      {"Tab\tName", "printable", {}},
      // One player on two controllers, letter case aside: neighbours, and with a free controller between.
      {"Ann,ann", "controllers 1 and 2 name the same player 'ann'", {}},
      {"A,Bo,BO:local", "controllers 2 and 3", {}},
      {"A,B,Cy,Cy", "controllers 3 and 4", {}},
      {"Ann,,,Ann", "controllers 1 and 4", {}},
      {"Ann,Anna,Ann:local", "controllers 1 and 3", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spec);
    users().Configure("Keep");
    std::string error = users().Configure(c.spec);
    if (c.error) {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
      EXPECT_EQ(users().User(0).gamertag, "Keep");  // a bad value changes nothing
      continue;
    }
    EXPECT_EQ(error, "");
    for (int i = 0; i < kMaxUsers; ++i) EXPECT_EQ(users().GetSigninState(i), c.states[i]) << i;
  }
  users().Configure(" Ann : local ");
  EXPECT_EQ(users().User(0).gamertag, "Ann");
  // The id follows the gamertag alone (letter case aside), so a player keeps it between runs.
  EXPECT_EQ(users().User(0).player_id, ConsoleUsers::PlayerIdFor("ANN"));
  EXPECT_NE(ConsoleUsers::PlayerIdFor("Ann"), ConsoleUsers::PlayerIdFor("Bob"));
}

TEST_F(ConsoleUsersTest, QueriesAnswerForSignedInControllersAndFailWhenTold) {
  users().SignIn(1, "Bob", kSigninLocal);
  vos::be<uint64_t> id{};
  char name[16];
  EXPECT_EQ(k::GetUserIdWrapper(1, &id), 0u);
  EXPECT_EQ(uint64_t(id), ConsoleUsers::PlayerIdFor("Bob"));
  EXPECT_EQ(k::GetUserNameWrapper(1, name, sizeof(name)), 0);
  EXPECT_STREQ(name, "Bob");
  EXPECT_EQ(k::GetSigninStateWrapper(1), kSigninLocal);
  char small[3];
  EXPECT_EQ(k::GetUserNameWrapper(1, small, sizeof(small)), 0);
  EXPECT_STREQ(small, "Bo");  // cut to fit, always terminated
  for (uint32_t controller : {0u, 4u, 0xFFFFFFFFu}) {
    EXPECT_NE(k::GetUserIdWrapper(controller, &id), 0u);
    EXPECT_LT(k::GetUserNameWrapper(controller, name, sizeof(name)), 0);
    EXPECT_EQ(k::GetSigninStateWrapper(controller), 0u);
  }
  users().FailIdQuery(1, true);
  users().FailNameQuery(1, true);
  EXPECT_NE(k::GetUserIdWrapper(1, &id), 0u);
  EXPECT_LT(k::GetUserNameWrapper(1, name, sizeof(name)), 0);
}

TEST_F(ConsoleUsersTest, NotificationsReachTheListenersOfTheirAreaInOrder) {
  uint32_t system = k::CreateNotificationListenerWrapper(kAreaSystem);
  uint32_t live = k::CreateNotificationListenerWrapper(kAreaLive);
  ASSERT_NE(system, live);
  users().Post(kNotifySystemUi, 1);
  users().Post(0x02000001, 7);  // an online-area notification
  users().SignIn(2, "Cy");      // posts the sign-in change (system area)
  vos::be<uint32_t> id{}, parameter{};
  std::vector<std::pair<uint32_t, uint32_t>> seen;
  while (k::XNotifyGetNext(system, 0, &id, &parameter)) seen.emplace_back(id, parameter);
  EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, uint32_t>>{{kNotifySystemUi, 1}, {kNotifySigninChanged, 4}}));
  ASSERT_EQ(k::XNotifyGetNext(live, 0, &id, &parameter), 1u);
  EXPECT_EQ(uint32_t(id), 0x02000001u);
  EXPECT_EQ(k::XNotifyGetNext(live, 0, &id, &parameter), 0u);
  EXPECT_EQ(k::XNotifyGetNext(0x1234, 0, &id, &parameter), 0u);  // not a listener
}

TEST_F(ConsoleUsersTest, PanelsAnnounceThemselvesAndCloseOnTheNextTickWithoutAPresenter) {
  uint32_t listener = k::CreateNotificationListenerWrapper(kAreaSystem);
  vos::be<uint32_t> id{}, parameter{};
  k::ShowSigninUiWrapper(1, 0);
  EXPECT_EQ(users().open_panel(), Panel::kSignin);
  k::ShowAchievementsUiWrapper(0);  // one panel at a time
  EXPECT_EQ(users().open_panel(), Panel::kSignin);
  ASSERT_EQ(k::XNotifyGetNext(listener, kNotifySystemUi, &id, &parameter), 1u);
  EXPECT_EQ(uint32_t(parameter), 1u);
  users().Tick();
  EXPECT_EQ(users().open_panel(), Panel::kNone);
  ASSERT_EQ(k::XNotifyGetNext(listener, kNotifySystemUi, &id, &parameter), 1u);
  EXPECT_EQ(uint32_t(parameter), 0u);

  // With a presenter (the window's overlay) the panel stays until the person closes it.
  Panel shown = Panel::kNone;
  uint64_t card = 0;
  users().SetPresenter([&](Panel p, int, uint64_t player) { shown = p, card = player; });
  k::ShowGamerCardUiWrapper(0, 0x1234);
  EXPECT_EQ(shown, Panel::kGamerCard);
  EXPECT_EQ(card, 0x1234u);
  users().Tick();
  EXPECT_EQ(users().open_panel(), Panel::kGamerCard);
  users().ClosePanel();
  EXPECT_EQ(users().open_panel(), Panel::kNone);
}

TEST_F(ConsoleUsersTest, OnlyTheSystemMenuNameLeavesTheTitle) {
  int exits = 0;
  users().SetExitAction([&] { ++exits; });
  EXPECT_NE(k::LaunchImageWrapper("game:\\other.xex", 0), 0u);
  EXPECT_NE(k::LaunchImageWrapper(nullptr, 0), 0u);
  EXPECT_EQ(exits, 0);
  EXPECT_EQ(k::LaunchImageWrapper(k::kSystemMenuImageName, 0), 0u);
  EXPECT_EQ(exits, 1);
}

}  // namespace
