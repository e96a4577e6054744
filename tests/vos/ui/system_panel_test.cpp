// The system panels' contents: the achievements list agrees with what the title's enumeration reads for the
// player on that controller, the gamer card names the player it was opened for, and every text the panels show
// follows the console's language.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include <fmt/format.h>

#include "support/guest_fixture.h"
#include "support/scratch_folder.h"
#include "vos/kernel/async_requests.h"
#include "vos/kernel/console_settings.h"
#include "vos/kernel/error_box_hook.h"
#include "vos/kernel/file_io.h"
#include "vos/kernel/system_library.h"
#include "vos/ui/message_box.h"
#include "vos/profile/console_users.h"
#include "vos/profile/leaderboard_store.h"
#include "vos/profile/online_requests.h"
#include "vos/ui/system_panel_model.h"

namespace {

using namespace vos::system::xam;
using vos::ui::BuildPanelModel;
using vos::ui::PanelLanguage;
using vos::ui::PanelModel;
using vos::ui::PanelText;
namespace fs = std::filesystem;
namespace k = vos::kernel;

class SystemPanelTest : public ozu::test::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    root_ = ozu::test::FreshTestFolder("system_panel");
    AchievementStore::Get().SetRoot(root_);
    LeaderboardStore::Get().SetRoot(root_);
    ASSERT_EQ(LeaderboardStore::Get().ConfigureFriends(""), "");
    ConsoleUsers::Get().Reset();
    vos::kernel::AsyncRequests::Get().Reset();
  }
  void TearDown() override {
    AchievementStore::Get().SetRoot({});
    LeaderboardStore::Get().SetRoot({});
    LeaderboardStore::Get().Reset();
    ASSERT_EQ(LeaderboardStore::Get().ConfigureFriends(""), "");
    ConsoleUsers::Get().Reset();
    vos::kernel::AsyncRequests::Get().Reset();
    vos::cvar::FLAGS_console_language = 1;
    fs::remove_all(root_);
    GuestTest::TearDown();
  }
  // What the title's own enumeration reports as earned for the player on `controller`.
  std::set<uint32_t> EarnedAsTheTitleReadsIt(int controller) {
    vos::be<uint32_t> size{}, handle{};
    EXPECT_EQ(k::XamUserCreateAchievementEnumerator(0, uint32_t(controller), 0, 0, 0, kTitleAchievementCount, &size,
                                                    &handle),
              0u);
    uint32_t buffer = vos::GuestNew(size);
    vos::be<uint32_t> count{};
    EXPECT_EQ(k::XamEnumerate(handle, 0, buffer, size, &count, nullptr), 0u);
    std::set<uint32_t> earned;
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* record = vos::GuestToHost<uint8_t>(buffer + i * kAchievementRecordSize);
      if (vos::LoadBE<uint32_t>(record + 32) & kAchievementFlagAchieved) earned.insert(vos::LoadBE<uint32_t>(record));
    }
    vos::GuestDelete(buffer);
    return earned;
  }
  fs::path root_;
};

TEST_F(SystemPanelTest, TheAchievementsPanelListsEveryAchievementWithTheControllersProfileState) {
  ConsoleUsers::Get().SignIn(0, "Bo");
  ConsoleUsers::Get().SignIn(1, "Ann");
  ASSERT_TRUE(AchievementStore::Get().Award(ConsoleUsers::PlayerIdFor("Ann"), {3, 7, 12}));

  for (int controller : {0, 1}) {
    SCOPED_TRACE(controller);
    PanelModel model = BuildPanelModel(Panel::kAchievements, controller, 0, PanelLanguage::kEnglish);
    EXPECT_EQ(model.title, "Achievements");
    EXPECT_EQ(model.subtitle, controller == 0 ? "Bo" : "Ann");
    ASSERT_EQ(model.achievements.size(), kTitleAchievementCount);
    std::set<std::string> names;
    std::set<uint32_t> shown_unlocked;
    for (size_t i = 0; i < model.achievements.size(); ++i) {
      const auto& row = model.achievements[i];
      EXPECT_EQ(row.id, i + 1);
      EXPECT_FALSE(row.name.empty());
      EXPECT_FALSE(row.description.empty());
      names.insert(row.name);
      if (row.unlocked) shown_unlocked.insert(row.id);
    }
    EXPECT_EQ(names.size(), kTitleAchievementCount) << "two achievements share a name";
    EXPECT_EQ(shown_unlocked, EarnedAsTheTitleReadsIt(controller));
    EXPECT_EQ(model.summary, controller == 0 ? "0 of 12 unlocked" : "3 of 12 unlocked");
    EXPECT_EQ(model.back_hint, "Back");
  }
  // An award while the panel is up shows on its next frame.
  ASSERT_TRUE(AchievementStore::Get().Award(ConsoleUsers::PlayerIdFor("Bo"), {1}));
  PanelModel again = BuildPanelModel(Panel::kAchievements, 0, 0, PanelLanguage::kEnglish);
  EXPECT_TRUE(again.achievements[0].unlocked);
  EXPECT_EQ(again.summary, "1 of 12 unlocked");
}

TEST_F(SystemPanelTest, AControllerWithoutAPlayerOrOutOfRangeShowsAllLockedAndSaysWhy) {
  ConsoleUsers::Get().SignIn(0, "Bo");
  ASSERT_TRUE(AchievementStore::Get().Award(ConsoleUsers::PlayerIdFor("Bo"), {1, 2}));
  struct Case {
    int controller;
    PanelLanguage language;
    const char* subtitle;
  };
  const Case cases[] = {
      {2, PanelLanguage::kEnglish, "Nobody is signed in on controller 3."},
      {2, PanelLanguage::kGerman, "An Controller 3 ist niemand angemeldet."},
      {-1, PanelLanguage::kEnglish, "Nobody is signed in on controller 0."},
      {7, PanelLanguage::kEnglish, "Nobody is signed in on controller 8."},
  };
  for (const Case& c : cases) {
    PanelModel model = BuildPanelModel(Panel::kAchievements, c.controller, 0, c.language);
    EXPECT_EQ(model.subtitle, c.subtitle);
    ASSERT_EQ(model.achievements.size(), kTitleAchievementCount);
    for (const auto& row : model.achievements) EXPECT_FALSE(row.unlocked) << row.id;
  }
}

TEST_F(SystemPanelTest, TheGamerCardNamesTheLocalPlayerTheBoardsRowAFriendOrNobodyKnown) {
  ConsoleUsers::Get().SignIn(2, "Ann");
  const uint64_t ann = ConsoleUsers::PlayerIdFor("Ann");
  const uint64_t far_away = 0x0009000000ABCDEFull;
  ASSERT_TRUE(LeaderboardStore::Get().WriteScore(3, far_away, "Zed", 5000));
  ASSERT_TRUE(AchievementStore::Get().Award(ann, {4, 5}));

  PanelModel local = BuildPanelModel(Panel::kGamerCard, 0, ann, PanelLanguage::kEnglish);
  EXPECT_EQ(local.title, "Gamer card");
  EXPECT_EQ(local.subtitle, "Ann");
  std::vector<std::string> expected = {"Signed in on controller 3", "Achievements: 2 of 12",
                                       "Player id " + fmt::format("{:016X}", ann)};
  EXPECT_EQ(local.lines, expected);

  PanelModel row = BuildPanelModel(Panel::kGamerCard, 0, far_away, PanelLanguage::kGerman);
  EXPECT_EQ(row.title, "Spielerkarte");
  EXPECT_EQ(row.subtitle, "Zed");
  expected = {"Erfolge: 0 von 12", "Spieler-ID 0009000000ABCDEF"};
  EXPECT_EQ(row.lines, expected);
  EXPECT_EQ(row.back_hint, "Zurück");

  ASSERT_EQ(LeaderboardStore::Get().ConfigureFriends("Bea"), "");
  const uint64_t bea = LeaderboardStore::Get().Friends().at(0).first;
  EXPECT_EQ(BuildPanelModel(Panel::kGamerCard, 0, bea, PanelLanguage::kEnglish).subtitle, "Bea");

  PanelModel stranger = BuildPanelModel(Panel::kGamerCard, 0, 0x1234, PanelLanguage::kEnglish);
  EXPECT_EQ(stranger.subtitle, "A player of this game");
}

// The card of a local player says which controller they are on, the first as much as the last; once they sign out
// it no longer does.
TEST_F(SystemPanelTest, TheGamerCardSaysWhichControllerALocalPlayerIsSignedInOn) {
  const char* tags[kMaxUsers] = {"Ann", "Bo", "Cy", "Dee"};
  for (int i = 0; i < kMaxUsers; ++i) ConsoleUsers::Get().SignIn(i, tags[i], i % 2 ? kSigninLocal : kSigninOnline);
  for (int i = 0; i < kMaxUsers; ++i) {
    SCOPED_TRACE(tags[i]);
    const uint64_t id = ConsoleUsers::PlayerIdFor(tags[i]);
    // Opened from any controller: the card is about the player it shows.
    PanelModel card = BuildPanelModel(Panel::kGamerCard, 3 - i, id, PanelLanguage::kEnglish);
    EXPECT_EQ(card.subtitle, tags[i]);
    ASSERT_FALSE(card.lines.empty());
    EXPECT_EQ(card.lines.front(), "Signed in on controller " + std::to_string(i + 1));
    EXPECT_EQ(BuildPanelModel(Panel::kGamerCard, 0, id, PanelLanguage::kGerman).lines.front(),
              "Angemeldet an Controller " + std::to_string(i + 1));
  }
  ConsoleUsers::Get().SignOut(0);
  PanelModel gone = BuildPanelModel(Panel::kGamerCard, 0, ConsoleUsers::PlayerIdFor("Ann"), PanelLanguage::kEnglish);
  EXPECT_EQ(gone.subtitle, "A player of this game");
  for (const std::string& line : gone.lines) EXPECT_EQ(line.find("Signed in"), std::string::npos) << line;
}

TEST_F(SystemPanelTest, TheSigninPanelListsEveryControllerInTheConsolesLanguage) {
  ConsoleUsers::Get().SignIn(0, "Ann");
  ConsoleUsers::Get().SignIn(3, "Cy", kSigninLocal);
  PanelModel en = BuildPanelModel(Panel::kSignin, 0, 0, PanelLanguage::kEnglish);
  PanelModel de = BuildPanelModel(Panel::kSignin, 0, 0, PanelLanguage::kGerman);
  EXPECT_EQ(en.title, "Sign in");
  EXPECT_EQ(de.title, "Anmelden");
  ASSERT_EQ(en.signin.size(), 4u);
  ASSERT_EQ(de.signin.size(), 4u);
  const char* en_states[] = {"online", "No player", "No player", "local"};
  const char* de_states[] = {"online", "Kein Spieler", "Kein Spieler", "lokal"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(en.signin[size_t(i)].label, "Controller " + std::to_string(i + 1));
    EXPECT_EQ(en.signin[size_t(i)].state, en_states[i]);
    EXPECT_EQ(de.signin[size_t(i)].state, de_states[i]);
  }
  EXPECT_EQ(en.signin[3].player, "Cy");
  EXPECT_EQ(en.signin[1].player, "");
}

TEST_F(SystemPanelTest, TheUnreadableDataMessageIsShownInTheConsolesLanguageAndLoggedInEnglish) {
  for (uint32_t setting : {1u, 3u}) {
    vos::cvar::FLAGS_console_language = setting;
    ozu::test::LogCapture log;
    EXPECT_EQ(vos::kernel::XamShowDirtyDiscErrorUI(0), 0u);
    // No window here: the box's text goes to the log as "not shown".
    const bool german = setting == 3;
    EXPECT_TRUE(log.Contains("Message box (not shown): Die Spieldaten konnten nicht gelesen werden.") == german)
        << setting;
    EXPECT_TRUE(log.Contains("Message box (not shown): The game data could not be read.") == !german) << setting;
    size_t english = 0;
    for (const std::string& line : log.lines())
      if (line.find("The game data could not be read.") != std::string::npos) ++english;
    EXPECT_EQ(english, german ? 1u : 2u) << "the critical line is English in both";
  }
}

// After an open that the limit of open files refused (lowered while the game runs), the message names that limit
// in either language and sends nobody to check the game data; once an open succeeds, the data's message is back.
TEST_F(SystemPanelTest, AfterTheLimitOfOpenFilesRefusedAnOpenTheMessageNamesTheLimitNotTheData) {
  namespace k = vos::kernel;
  std::ofstream(root_ / "bank.osb") << "whole";
  k::SetGameFolder(root_);
  struct Case {
    uint32_t language;
    const char* box;
  } cases[] = {
      {1, "Message box (not shown): The game cannot open the files it needs: too many files are open (the limit in "
          "force is 3 open files). The game cannot continue"},
      {3, "Message box (not shown): Das Spiel kann die Dateien, die es braucht, nicht öffnen: Es sind zu viele "
          "Dateien geöffnet (die geltende Grenze ist 3 offene Dateien)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    vos::cvar::FLAGS_console_language = c.language;
    ozu::test::LogCapture log;
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    low.rlim_cur = 3;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    const uint32_t refused =
        k::CreateFileWrapper("game:\\bank.osb", k::kGenericRead, k::kFileShareRead, 0, k::kOpenExisting, 0, 0);
    k::XamShowDirtyDiscErrorUI(0);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(refused, k::kInvalidFileHandle);
    EXPECT_TRUE(log.Contains(c.box)) << c.language;
    EXPECT_FALSE(log.Contains("--game_data_root")) << c.language;
  }
  const uint32_t opened =
      k::CreateFileWrapper("game:\\bank.osb", k::kGenericRead, k::kFileShareRead, 0, k::kOpenExisting, 0, 0);
  ASSERT_NE(opened, k::kInvalidFileHandle);
  k::CloseHandleWrapper(opened);
  vos::cvar::FLAGS_console_language = 1;
  ozu::test::LogCapture log;
  k::XamShowDirtyDiscErrorUI(0);
  EXPECT_TRUE(log.Contains("Message box (not shown): The game data could not be read.")) << "after a good open";
  k::SetGameFolder({});
}

// The kernel reaches the window layer's box through a hook: the runtime installs it as it loads (the test above
// sees the box's text), and a kernel left without it fails loudly instead of ending the title without a word.
TEST(ErrorBoxHookTest, WithNothingInstalledTheErrorBoxNamesItsHookAndAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        vos::kernel::g_error_box_hook.Install(nullptr);
        vos::kernel::ShowErrorBox("The game data could not be read.");
      },
      ::testing::KilledBySignal(SIGABRT), "Hook not installed: system error box");
}

TEST_F(SystemPanelTest, TheConsoleLanguageChoosesThePanelsTextsAndEveryTextHasAll) {
  struct Case {
    uint32_t setting;
    PanelLanguage language;
  };
  // German and French have texts of their own, as in the game; every other setting (and the region's choice
  // for 0) reads English.
  const Case cases[] = {{1, PanelLanguage::kEnglish}, {3, PanelLanguage::kGerman}, {4, PanelLanguage::kFrench},
                        {2, PanelLanguage::kEnglish}, {0, PanelLanguage::kEnglish}, {13, PanelLanguage::kEnglish}};
  for (const Case& c : cases) {
    vos::cvar::FLAGS_console_language = c.setting;
    EXPECT_EQ(vos::ui::CurrentPanelLanguage(), c.language) << c.setting;
  }
  for (int t = 0; t < int(PanelText::kCount); ++t) {
    const std::string en = vos::ui::Text(PanelText(t), PanelLanguage::kEnglish);
    for (PanelLanguage other : {PanelLanguage::kGerman, PanelLanguage::kFrench}) {
      const std::string text = vos::ui::Text(PanelText(t), other);
      EXPECT_FALSE(text.empty()) << t;
      // The same places in each, so a value never goes missing in one language.
      for (const char* place : {"{1}", "{2}"})
        EXPECT_EQ(en.find(place) == std::string::npos, text.find(place) == std::string::npos) << t << " " << place;
    }
  }
  const auto en = vos::ui::TitleAchievements(0, PanelLanguage::kEnglish);
  for (PanelLanguage other : {PanelLanguage::kGerman, PanelLanguage::kFrench}) {
    const auto rows = vos::ui::TitleAchievements(0, other);
    ASSERT_EQ(en.size(), rows.size());
    size_t translated = 0;
    for (size_t i = 0; i < en.size(); ++i) translated += en[i].description != rows[i].description;
    EXPECT_EQ(translated, en.size());
  }
  // The notice names the achievement in the console's language.
  EXPECT_EQ(vos::ui::AchievementToastText(7, PanelLanguage::kEnglish), "Achievement unlocked: Pacifist");
  EXPECT_EQ(vos::ui::AchievementToastText(7, PanelLanguage::kGerman), "Erfolg freigeschaltet: Pazifist");
  EXPECT_EQ(vos::ui::AchievementToastText(7, PanelLanguage::kFrench), "Succès débloqué : Pacifiste");
  EXPECT_EQ(vos::ui::AchievementToastText(13, PanelLanguage::kEnglish), "Achievement unlocked: #13");
  // A value that looks like a place is shown as it is.
  EXPECT_EQ(vos::ui::Fill(PanelText::kUnlockedCount, PanelLanguage::kEnglish, {"{2}", "5"}), "{2} of 5 unlocked");
}

}  // namespace

TEST(MessageBoxTextTest, LongTextsAreBrokenAtSpacesIntoLinesThatFit) {
  struct Case {
    const char* text;
    size_t columns;
    const char* wrapped;
  };
  const Case cases[] = {
      {"short", 10, "short"},
      {"one two three four", 9, "one two\nthree\nfour"},
      {"exactly ten", 11, "exactly ten"},
      {"a unbreakableword b", 5, "a\nunbreakableword\nb"},
      {"kept\nbreak here", 20, "kept\nbreak here"},
      {"Prüfe, ob äöü", 9, "Prüfe, ob\näöü"},  // counted by character, not by byte
      {"  spaced   out  ", 20, "spaced out"},
      {"", 10, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(vos::ui::WrapMessageText(c.text, c.columns), c.wrapped) << c.text;
  const std::string german = vos::ui::WrapMessageText(
      "Die Spieldaten konnten nicht gelesen werden. Das Spiel kann nicht fortgesetzt werden und wird jetzt beendet. "
      "Prüfe, ob der Ordner der Spieldaten (--game_data_root) vollständig und lesbar ist.",
      72);
  size_t start = 0;
  while (start < german.size()) {
    size_t end = std::min(german.find('\n', start), german.size());
    EXPECT_LE(end - start, 72u + 4u) << german.substr(start, end - start);  // bytes: a few umlauts
    start = end + 1;
  }
}

// The box runs in a forked child: it must end with the program, and a SIGTERM the program ignores, handles or
// blocks (for its thread that waits for it) must still end the box's own process.
TEST(MessageBoxTextTest, AForkedBoxProcessDiesWithItsProgramAndTakesSigtermByDefault) {
  int pipe_fds[2], ready[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  ASSERT_EQ(::pipe(ready), 0);
  ::signal(SIGTERM, SIG_IGN);  // the program's own disposition, which a child inherits
  pid_t program = ::fork();
  ASSERT_GE(program, 0);
  if (program == 0) {
    ::close(pipe_fds[0]);
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    ::pthread_sigmask(SIG_BLOCK, &term, nullptr);
    vos::ui::MessageBoxChildGuard guard;
    pid_t box = ::fork();
    if (box == 0) {
      struct sigaction action {};
      ::sigaction(SIGTERM, nullptr, &action);
      sigset_t blocked;
      ::pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
      char report = sigismember(&blocked, SIGTERM) ? 'b' : action.sa_handler == SIG_DFL ? 'd' : 'i';
      if (::write(pipe_fds[1], &report, 1) != 1 || ::write(ready[1], &report, 1) != 1) _exit(2);
      ::pause();  // holds the pipe's write end until it is killed
      _exit(0);
    }
    char seen = 0;
    bool reported = box > 0 && ::read(ready[0], &seen, 1) == 1;
    _exit(reported ? 0 : 3);  // the program ends while its box waits
  }
  ::signal(SIGTERM, SIG_DFL);
  ::close(pipe_fds[1]);
  ::close(ready[0]);
  ::close(ready[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(program, &status, 0), program);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  char report = 0;
  EXPECT_EQ(::read(pipe_fds[0], &report, 1), 1);
  EXPECT_EQ(report, 'd') << "the box's process keeps an ignored or blocked SIGTERM";
  // End of file once the box's process is gone (it would hold the pipe open for ever otherwise).
  pollfd wait{pipe_fds[0], POLLIN, 0};
  ASSERT_EQ(::poll(&wait, 1, 60000), 1) << "the box's process outlived its program";
  EXPECT_EQ(::read(pipe_fds[0], &report, 1), 0);
  ::close(pipe_fds[0]);
}
