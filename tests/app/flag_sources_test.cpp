// What reaches the flags from each source and what is refused there: arguments that are not flags, environment
// variables of no flag, the paths a config file gives, keys no press can give, and values too long to quote whole.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/ozu_recompiled_app.h"
#include "support/app_context_suite.h"
#include "support/guest_fixture.h"
#include "support/scratch_folder.h"
#include "vos/cvar/cvar.h"
#include "vos/cvar/runtime_flags.h"
#include "vos/input/input_system.h"
#include "vos/logging/logging.h"
#include "vos/ui/binds.h"
#include "vos/ui/windowed_app_context.h"

namespace {

namespace fs = std::filesystem;

uint32_t g_count = 1;
std::string g_path;
vos::cvar::FlagRegistrar g_count_flag(vos::cvar::MakeUint32Flag("sources_count", &g_count, "Test", "a count"));
vos::cvar::FlagRegistrar g_path_flag(
    vos::cvar::MakeStringFlag("sources_path", &g_path, vos::cvar::kFlagPath, "Test", "a path"));

bool HasLine(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& line : lines)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

// An argument that is not a flag is refused by name, never dropped: a run meant to stop after five frames would
// otherwise play on.
TEST(ArgumentsTest, EachArgumentThatIsNotAFlagIsRefusedWithTheFormFlagsTake) {
  vos::cvar::ResetSourcesForTesting();
  vos::cvar::TakeFlagErrors();
  const std::string kForm = "is not a flag: the program takes only flags, written --name=value";
  const std::string kAfterEnd =
      "after '--' is not taken: the program takes only flags, written --name=value, and '--' ends them";
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> errors;
  };
  const Case cases[] = {
      {{"-max_frames=5"}, {"Argument '-max_frames=5' " + kForm + " (did you mean --max_frames=5?)"}},
      {{"max_frames=5"}, {"Argument 'max_frames=5' " + kForm + " (did you mean --max_frames=5?)"}},
      {{"-headless"}, {"Argument '-headless' " + kForm + " (did you mean --headless?)"}},
      {{"--sources_count=4", "--", "--max_frames=5", "x"},
       {"Argument '--max_frames=5' " + kAfterEnd, "Argument 'x' " + kAfterEnd}},
      // A second end of the flags is one more argument after the first.
      {{"--sources_count=4", "--", "--", "x"}, {"Argument '--' " + kAfterEnd, "Argument 'x' " + kAfterEnd}},
      {{"", "save.bin", "-"},
       {"Argument '' " + kForm, "Argument 'save.bin' " + kForm, "Argument '-' " + kForm}},
      // Nothing after the end of the flags: a wrapper's `-- "$@"` with no arguments means nothing here either.
      {{"--sources_count=4", "--"},
       {"Argument '--' at the end is not taken: the program takes only flags, written --name=value, and nothing "
        "after '--'; leave the '--' out"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    g_count = 1;
    EXPECT_TRUE(vos::cvar::Init(c.args, vos::cvar::Positional::kRefused).empty());
    EXPECT_EQ(vos::cvar::TakeFlagErrors(), c.errors);
    if (c.args[0] == "--sources_count=4") {
      EXPECT_EQ(g_count, 4u);  // the flags among them are taken
    }
  }
  vos::cvar::ResetSourcesForTesting();
}

// A name a letter or two off a flag's (or in another case, or with '-' for '_') is that flag mistyped: taken as
// unknown, a run meant to stop after some frames would play on. One near no flag stays a warning.
TEST(ArgumentsTest, AMistypedFlagIsRefusedWithTheNearestFlagsName) {
  vos::cvar::ResetSourcesForTesting();
  vos::cvar::TakeFlagErrors();
  vos::cvar::TakeFlagWarnings();
  const std::pair<const char*, const char*> refused[] = {
      {"--sources-count=4", "Unknown flag --sources-count=4: did you mean --sources_count=4?"},
      {"--Sources_Count=4", "Unknown flag --Sources_Count=4: did you mean --sources_count=4?"},
      {"--sourcs_count=4", "Unknown flag --sourcs_count=4: did you mean --sources_count=4?"},
      {"--suorces_cuont=4", "Unknown flag --suorces_cuont=4: did you mean --sources_count=4?"},
      {"--fulscreen", "Unknown flag --fulscreen: did you mean --fullscreen?"},
      // Case and hyphens cost nothing: a letter off besides is still near.
      {"--SOURCES_COUNT=4", "Unknown flag --SOURCES_COUNT=4: did you mean --sources_count=4?"},
      {"--user-data-rot=/u", "Unknown flag --user-data-rot=/u: did you mean --user_data_root=/u?"},
      {"-sources-count=4",
       "Argument '-sources-count=4' is not a flag: the program takes only flags, written --name=value (did you mean "
       "--sources_count=4?)"},
      // What the program answers before it reads its flags is mistyped as a flag is; given a value it does not
      // take, it is meant without one.
      {"--helpp", "Unknown flag --helpp: did you mean --help?"},
      {"--Help", "Unknown flag --Help: did you mean --help?"},
      {"--helpp=markdown", "Unknown flag --helpp=markdown: did you mean --help=markdown?"},
      {"--help=all", "Unknown flag --help=all: did you mean --help?"},
      {"-version",
       "Argument '-version' is not a flag: the program takes only flags, written --name=value (did you mean "
       "--version?)"},
  };
  for (const auto& [arg, said] : refused) {
    SCOPED_TRACE(arg);
    g_count = 1;
    vos::cvar::Init(std::vector<std::string>{arg}, vos::cvar::Positional::kRefused, {"help", "version"});
    EXPECT_EQ(vos::cvar::TakeFlagErrors(), std::vector<std::string>{said});
    EXPECT_TRUE(vos::cvar::TakeFlagWarnings().empty());
    EXPECT_EQ(g_count, 1u);
  }
  for (const char* arg : {"--srcs_cnt=4", "--x=1", "--sources=4"}) {
    SCOPED_TRACE(arg);
    vos::cvar::Init(std::vector<std::string>{arg}, vos::cvar::Positional::kRefused);
    EXPECT_TRUE(vos::cvar::TakeFlagErrors().empty());
    EXPECT_EQ(vos::cvar::TakeFlagWarnings(), std::vector<std::string>{"Unknown flag " + std::string(arg) + " (ignored)"});
  }
  vos::cvar::ResetSourcesForTesting();
}

// A variable of the flags' prefix that names no flag is a typo, said as an unknown key of the config file is.
TEST(ArgumentsTest, AnEnvironmentVariableOfNoFlagIsAWarning) {
  vos::cvar::ResetSourcesForTesting();
  vos::cvar::TakeFlagWarnings();
  g_count = 1;
  ::setenv("OZU_sources_cuont", "5", 1);
  ::setenv("OZU_SOURCES_COUNT", "6", 1);
  ::setenv("OZU_sources_count", "7", 1);
  ::setenv("OZU_SOURCES_COUNTER", "8", 1);  // in capitals alone: another tool's
  vos::cvar::ApplyEnvironment();
  for (const char* name : {"OZU_sources_cuont", "OZU_SOURCES_COUNT", "OZU_sources_count", "OZU_SOURCES_COUNTER"})
    ::unsetenv(name);
  std::vector<std::string> warnings = vos::cvar::TakeFlagWarnings();
  EXPECT_TRUE(HasLine(warnings, "Unknown flag OZU_sources_cuont in the environment (ignored)"))
      << testing::PrintToString(warnings);
  EXPECT_TRUE(HasLine(warnings, "Unknown flag OZU_SOURCES_COUNT in the environment (ignored; flag names are lower "
                                "case: OZU_sources_count)"))
      << testing::PrintToString(warnings);
  EXPECT_FALSE(HasLine(warnings, "OZU_sources_count ")) << "a flag's own variable is no typo";
  EXPECT_FALSE(HasLine(warnings, "OZU_SOURCES_COUNTER"));
  EXPECT_EQ(g_count, 7u);
  EXPECT_TRUE(vos::cvar::TakeFlagErrors().empty());
  vos::cvar::ResetSourcesForTesting();
}

// A relative path in the config file means the same file wherever the program is started from: one beside the
// config. A save writes each path whole, so one given relative to the working folder keeps its meaning.
TEST(ArgumentsTest, TheConfigsRelativePathsAreTakenFromItsFolderAndSavedWhole) {
  const fs::path dir = ozu::test::FreshTestFolder("flag_sources");
  const fs::path config = dir / "conf" / "flags.toml";
  fs::create_directories(config.parent_path());
  const std::pair<std::string, std::string> cases[] = {
      {"data/file.txt", (dir / "conf" / "data" / "file.txt").string()},
      {"../up/./file.txt", (dir / "up" / "file.txt").string()},
      {"/elsewhere/file.txt", "/elsewhere/file.txt"},
      {"", ""},
  };
  for (const auto& [given, taken] : cases) {
    SCOPED_TRACE(given);
    vos::cvar::ResetSourcesForTesting();
    std::ofstream(config, std::ios::trunc) << "[Test]\nsources_path = \"" << given << "\"\n";
    ASSERT_TRUE(vos::cvar::LoadConfig(config));
    EXPECT_EQ(vos::cvar::ReadString(g_path), taken);
  }
  // Given relative in the settings overlay, it is the working folder's.
  vos::cvar::ResetSourcesForTesting();
  ASSERT_TRUE(vos::cvar::SetFlagFromSettings("sources_path", "mine/file.txt", nullptr));
  std::string error;
  ASSERT_TRUE(vos::cvar::SaveConfig(config, vos::cvar::FlagsChangedInSettings(), &error)) << error;
  vos::cvar::ResetSourcesForTesting();
  vos::cvar::WriteString(g_path, "");
  ASSERT_TRUE(vos::cvar::LoadConfig(config));
  EXPECT_EQ(vos::cvar::ReadString(g_path), (fs::current_path() / "mine" / "file.txt").string());
  EXPECT_TRUE(vos::cvar::TakeFlagErrors().empty());
  vos::cvar::WriteString(g_path, "");
  vos::cvar::ResetSourcesForTesting();
}

// A leading `~` is the home folder, as a shell takes it, from every source (in the config it would otherwise be a
// folder named `~` beside the file); what cannot be taken so (another account's `~name`, no home to be had) and a
// path holding a NUL (which would end it early, at another file) are refused as what they are, nothing stored.
TEST(ArgumentsTest, ALeadingTildeIsTheHomeFromEverySourceAndWhatCannotBeTakenIsSaid) {
  const fs::path dir = ozu::test::FreshTestFolder("flag_tilde"), home = dir / "home", config = dir / "conf" / "f.toml";
  fs::create_directories(home);
  fs::create_directories(config.parent_path());
  const char* old_home = std::getenv("HOME");
  const std::string kept_home = old_home ? old_home : "";
  ::setenv("HOME", home.c_str(), 1);
  struct Case {
    const char* source;  // "line", "environment", "config" or "settings"
    std::string given, taken, refusal;
    std::string home = "";  // another HOME for the case
  };
  const std::string kLine = "Invalid value for flag --sources_path: ";
  const std::string kConfig = "Invalid value for flag sources_path in " + config.string() + ":2: ";
  const Case cases[] = {
      {"line", "~/ozu-saves", (home / "ozu-saves").string(), ""},
      {"line", "~", home.string(), ""},
      {"environment", "~/env/log.txt", (home / "env" / "log.txt").string(), ""},
      {"config", "~/ozu-saves", (home / "ozu-saves").string(), ""},
      {"settings", "~/set", (home / "set").string(), ""},
      // Only a leading one: elsewhere it is a letter of a name.
      {"config", "./~", (config.parent_path() / "~").string(), ""},
      {"config", "a~/b", (config.parent_path() / "a~" / "b").string(), ""},
      {"line", "~bob/saves", "",
       kLine + "'~bob/saves' (a path that begins ~bob (another account's home) is not taken: write the folder whole, "
               "or ./~bob for a folder of that name)"},
      {"config", "~/x", "",
       kConfig + "'~/x' (~ stands for your home folder, but HOME is " + (dir / "none").string() +
           ", which does not exist: set HOME to your home folder, or write the folder whole)",
       (dir / "none").string()},
      {"config", "a\\u0000b", "",
       kConfig + "'a\\x00b' (a path cannot hold a NUL character, written \\u0000 in a config: write it without one)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " " + c.given);
    vos::cvar::ResetSourcesForTesting();
    vos::cvar::TakeFlagErrors();
    vos::cvar::WriteString(g_path, "kept");
    if (!c.home.empty()) ::setenv("HOME", c.home.c_str(), 1);
    const std::string source = c.source;
    std::string settings_error;
    if (source == "line") {
      vos::cvar::Init(std::vector<std::string>{"--sources_path=" + c.given});
    } else if (source == "environment") {
      ::setenv("OZU_sources_path", c.given.c_str(), 1);
      vos::cvar::ApplyEnvironment();
      ::unsetenv("OZU_sources_path");
    } else if (source == "config") {
      std::ofstream(config, std::ios::trunc) << "[Test]\nsources_path = \"" << c.given << "\"\n";
      ASSERT_TRUE(vos::cvar::LoadConfig(config));
    } else {
      EXPECT_EQ(vos::cvar::SetFlagFromSettings("sources_path", c.given, &settings_error), c.refusal.empty());
    }
    ::setenv("HOME", home.c_str(), 1);
    EXPECT_EQ(vos::cvar::TakeFlagErrors(), c.refusal.empty() ? std::vector<std::string>{}
                                                              : std::vector<std::string>{c.refusal});
    EXPECT_EQ(vos::cvar::ReadString(g_path), c.refusal.empty() ? c.taken : "kept");
  }
  EXPECT_FALSE(fs::exists(config.parent_path() / "~" / "ozu-saves"));
  if (old_home)
    ::setenv("HOME", kept_home.c_str(), 1);
  else
    ::unsetenv("HOME");
  vos::cvar::WriteString(g_path, "");
  vos::cvar::ResetSourcesForTesting();
}

// A path given bare (a number, a switch) would be a name in whatever folder the program was started from: refused
// with its line, unless a stronger source gives the flag; in quotes it is the config folder's.
TEST(ArgumentsTest, APathTheConfigGivesAsANumberOrASwitchIsRefusedWithItsLine) {
  const fs::path config = ozu::test::FreshTestFolder("flag_sources") / "bare.toml";
  // Said as written on the line (0x1F, not the 31 it means), without what follows it.
  const std::pair<std::string, std::string> cases[] = {{"12", "12"},   {"true", "true"}, {"0x1F", "0x1F"},
                                                       {"1.5", "1.5"}, {"1e3", "1e3"},   {"12  # the old one", "12"}};
  for (const auto& [given, said] : cases) {
    SCOPED_TRACE(given);
    vos::cvar::ResetSourcesForTesting();
    vos::cvar::TakeFlagErrors();
    vos::cvar::WriteString(g_path, "");
    std::ofstream(config, std::ios::trunc) << "# mine\n[Test]\nsources_path = " << given << "\n";
    ASSERT_TRUE(vos::cvar::LoadConfig(config));
    EXPECT_EQ(vos::cvar::TakeFlagErrors(),
              std::vector<std::string>{"Invalid value for flag sources_path in " + config.string() + ":3: " + said +
                                       ", not text (expected a path in quotes, as in sources_path = \"" + said +
                                       "\")"});
    EXPECT_EQ(vos::cvar::ReadString(g_path), "");
    vos::cvar::ResetSourcesForTesting();
    vos::cvar::Init(std::vector<std::string>{"--sources_path=mine"});
    ASSERT_TRUE(vos::cvar::LoadConfig(config));
    EXPECT_TRUE(vos::cvar::TakeFlagErrors().empty()) << "the command line's value is the one used";
    EXPECT_EQ(vos::cvar::ReadString(g_path), "mine");
  }
  std::ofstream(config, std::ios::trunc) << "[Test]\nsources_path = \"12\"\n";
  vos::cvar::ResetSourcesForTesting();
  ASSERT_TRUE(vos::cvar::LoadConfig(config));
  EXPECT_TRUE(vos::cvar::TakeFlagErrors().empty());
  EXPECT_EQ(vos::cvar::ReadString(g_path), (config.parent_path() / "12").string());
  vos::cvar::WriteString(g_path, "");
  vos::cvar::ResetSourcesForTesting();
}

// A bind's key must be one a press can give: any other leaves its overlay shut for good.
TEST(ArgumentsTest, ABindToNoKeyIsRefusedAndAKeyInAnyCaseIsTaken) {
  vos::cvar::ResetSourcesForTesting();
  vos::cvar::TakeFlagErrors();
  vos::ui::BindKeyRegistrar key("bind_sources_test", "F9", "Test bind");
  const std::string kExpected =
      " (expected a key: F1 to F12, Backtick, Enter or SDL's name of one, such as A, Tab or Space)";
  for (const char* refused : {"NoSuchKey", "", "F 9", "Return "}) {
    SCOPED_TRACE(refused);
    vos::cvar::Init(std::vector<std::string>{std::string("--bind_sources_test=") + refused});
    EXPECT_EQ(vos::cvar::TakeFlagErrors(),
              std::vector<std::string>{std::string("Invalid value for flag --bind_sources_test: '") + refused + "'" +
                                       kExpected});
    EXPECT_EQ(vos::cvar::GetFlag("bind_sources_test"), "F9");
  }
  const std::pair<const char*, const char*> taken[] = {
      {"f11", "F11"}, {"backtick", "Backtick"}, {"ENTER", "Enter"}, {"space", "Space"}, {"Left Shift", "Left Shift"},
      {"a", "A"}};
  for (const auto& [given, name] : taken) {
    vos::cvar::Init(std::vector<std::string>{std::string("--bind_sources_test=") + given});
    EXPECT_EQ(vos::cvar::GetFlag("bind_sources_test"), name) << given;
  }
  EXPECT_TRUE(vos::cvar::TakeFlagErrors().empty());

  const fs::path config = ozu::test::FreshTestFolder("flag_sources") / "binds.toml";
  std::ofstream(config) << "[Binds]\nbind_sources_test = \"NoSuchKey\"\n";
  vos::cvar::ResetSourcesForTesting();
  ASSERT_TRUE(vos::cvar::LoadConfig(config));
  EXPECT_EQ(vos::cvar::TakeFlagErrors(),
            std::vector<std::string>{"Invalid value for flag bind_sources_test in " + config.string() +
                                     ":2: 'NoSuchKey'" + kExpected});
  vos::cvar::ResetSourcesForTesting();
}

// A value too long to read in a log line is quoted by its start, with the mark that it was cut and its size.
TEST(ArgumentsTest, AQuotedValueIsCutWithAMark) {
  using vos::logging::Printable;
  EXPECT_EQ(Printable(std::string(256, 'a')), std::string(256, 'a'));
  EXPECT_EQ(Printable(std::string(300, 'a')), std::string(256, 'a') + "... (cut at 256 of 300 bytes)");
  // Never half of a character: "é" would straddle the cut.
  EXPECT_EQ(Printable(std::string(255, 'a') + "\xC3\xA9" + "bc"), std::string(255, 'a') + "... (cut at 255 of 259 bytes)");
  EXPECT_EQ(Printable(std::string(300, '\x01')).substr(0, 8), "\\x01\\x01");

  const std::string kMark = "(cut at 256 of ";
  const std::string huge(10'000'000, '1');
  std::string error;
  vos::input::ParseInputScript("0 0 a 1\n0 0 a " + huge + "\n", "script.txt", &error);
  EXPECT_NE(error.find("script.txt:2: not a pad event"), std::string::npos) << error.substr(0, 300);
  EXPECT_NE(error.find(kMark + "10000006 bytes)"), std::string::npos) << error.substr(0, 300);
  EXPECT_LT(error.size(), 1024u);
  vos::input::ParseInputScript("0 0 lx 2." + huge + "\n", "script.txt", &error);
  EXPECT_NE(error.find("is out of range for lx (-1 to 1)"), std::string::npos) << error.substr(0, 300);
  EXPECT_LT(error.size(), 1024u);

  // A config value of a megabyte, refused, and a path longer than any the system takes.
  vos::cvar::ResetSourcesForTesting();
  vos::cvar::TakeFlagErrors();
  const fs::path config = ozu::test::FreshTestFolder("flag_sources") / "long.toml";
  std::ofstream(config) << "[Test]\nsources_count = \"" << std::string(1'000'000, '9') << "\"\n";
  ASSERT_TRUE(vos::cvar::LoadConfig(config));
  vos::cvar::Init(std::vector<std::string>{"--sources_path=" + std::string(vos::cvar::kMaxPathBytes + 1, 'p'),
                                           "--sources_count=" + std::string(100'000, '7') + "x"});
  std::vector<std::string> errors = vos::cvar::TakeFlagErrors();
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_NE(errors[0].find(kMark + "1000000 bytes)"), std::string::npos) << errors[0];
  EXPECT_NE(errors[1].find(kMark + "4096 bytes)' (expected a path of at most 4095 bytes)"), std::string::npos)
      << errors[1];
  EXPECT_NE(errors[2].find(kMark + "100001 bytes)"), std::string::npos) << errors[2];
  for (const std::string& e : errors) EXPECT_LT(e.size(), 1024u);
  vos::cvar::Init(std::vector<std::string>{"--sources_path=" + std::string(vos::cvar::kMaxPathBytes, 'p')});
  EXPECT_TRUE(vos::cvar::TakeFlagErrors().empty());
  vos::cvar::WriteString(g_path, "");
  vos::cvar::ResetSourcesForTesting();
}

// The config's storage paths work as the environment's do: below the command line and the environment, taken before
// the folders are worked out.
class ConfigStorageApp : public ozu::OzuRecompiledApp {
 public:
  using OzuRecompiledApp::OzuRecompiledApp;
  fs::path config;                          // empty: the config is kept in the user folder
  std::vector<ozu::PathConfig> configured;  // what each call of the hook was given
  void OnConfigurePaths(ozu::PathConfig& paths) override {
    configured.push_back(paths);
    paths.config_file = config.empty() ? paths.user_data / "ozu_recompiled.toml" : config;
  }
};

class ConfigStorageTest : public ozu::test::AppContextSuite {
 protected:
  void SetUp() override {
    dir_ = ozu::test::FreshTestFolder("config_storage");
    // A relative path taken from the working folder, as it would be were the config's not its own, lands here.
    old_cwd_ = fs::current_path();
    fs::create_directories(dir_ / "cwd");
    fs::current_path(dir_ / "cwd");
    old_xdg_ = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    ::setenv("XDG_DATA_HOME", (dir_ / "xdg").c_str(), 1);  // the default user folder, were one used
    Clear();
  }
  void TearDown() override {
    Clear();
    fs::current_path(old_cwd_);
    if (old_xdg_.empty())
      ::unsetenv("XDG_DATA_HOME");
    else
      ::setenv("XDG_DATA_HOME", old_xdg_.c_str(), 1);
    vos::logging::InitLogging(vos::logging::LogConfig{});
  }
  static void Clear() {
    for (const char* flag : {"game_data_root", "user_data_root", "cache_root", "log_file"}) vos::cvar::SetFlag(flag, "");
    vos::cvar::ResetSourcesForTesting();
    vos::cvar::TakeFlagWarnings();
    vos::cvar::TakeFlagErrors();
  }
  fs::path dir_, old_cwd_;
  std::string old_xdg_;
};

TEST_F(ConfigStorageTest, TheConfigsFoldersAndLogAreUsedUnlessTheCommandLineOrTheEnvironmentGivesThem) {
  const fs::path conf = dir_ / "conf";
  fs::create_directories(conf);
  std::ofstream(conf / "ozu_recompiled.toml")
      << "[Storage]\ngame_data_root = \"" << (dir_ / "game").string()
      << "\"\nuser_data_root = \"saves\"\ncache_root = \"../cache\"\n[Logging]\nlog_file = \"run.log\"\n";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string environment_user;
    fs::path user, log;
  };
  const Case cases[] = {
      {"from the config", {}, "", conf / "saves", conf / "run.log"},
      {"the environment's user folder", {}, (dir_ / "env_user").string(), dir_ / "env_user", conf / "run.log"},
      {"the command line's over the environment's",
       {"--user_data_root=" + (dir_ / "cmd_user").string(), "--log_file=" + (dir_ / "cmd.log").string()},
       (dir_ / "env_user").string(),
       dir_ / "cmd_user",
       dir_ / "cmd.log"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clear();
    vos::cvar::Init(c.args);
    if (!c.environment_user.empty()) ::setenv("OZU_user_data_root", c.environment_user.c_str(), 1);
    vos::cvar::ApplyEnvironment();
    ::unsetenv("OZU_user_data_root");
    ConfigStorageApp app(*context_);
    app.config = conf / "ozu_recompiled.toml";
    ozu::test::LogCapture log;
    ASSERT_TRUE(app.SetupEnvironment()) << testing::PrintToString(log.lines());
    const ozu::PathConfig& p = app.path_config();
    EXPECT_EQ(p.game_data, dir_ / "game");
    EXPECT_EQ(p.user_data, c.user);
    EXPECT_EQ(p.cache_root, dir_ / "cache");
    EXPECT_EQ(vos::logging::CurrentLogFile(), c.log);
    EXPECT_TRUE(fs::exists(c.log));
    EXPECT_FALSE(fs::exists(dir_ / "xdg"));
    app.OnDestroy();
  }
}

// Where the config is found may depend on a folder it names itself: it is found from the folders given before it,
// and stays the one read.
TEST_F(ConfigStorageTest, TheConfigFoundFromTheFoldersGivenBeforeItStaysTheOneRead) {
  const fs::path first = dir_ / "xdg" / "ozu_recompiled";
  fs::create_directories(first);
  std::ofstream(first / "ozu_recompiled.toml") << "[Storage]\nuser_data_root = \"" << (dir_ / "saves").string()
                                               << "\"\n[Logging]\nlog_file = \"run.log\"\n";
  ConfigStorageApp app(*context_);
  ozu::test::LogCapture log;
  ASSERT_TRUE(app.SetupEnvironment()) << testing::PrintToString(log.lines());
  const ozu::PathConfig& p = app.path_config();
  EXPECT_EQ(p.config_file, first / "ozu_recompiled.toml");
  EXPECT_EQ(p.user_data, dir_ / "saves");
  EXPECT_EQ(p.cache_root, dir_ / "saves" / "cache");
  EXPECT_EQ(vos::logging::CurrentLogFile(), first / "run.log");
  ASSERT_EQ(app.configured.size(), 2u);
  EXPECT_EQ(app.configured[0].user_data, first);
  EXPECT_EQ(app.configured[1].user_data, dir_ / "saves");
  app.OnDestroy();
}

}  // namespace
