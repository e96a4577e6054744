// Flags, the log capture sink and the image container.
#include <gtest/gtest.h>
#include <spdlog/spdlog.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <atomic>
#include <thread>

#include "app/image_info.h"
#include "vos/base/byte_order.h"
#include "vos/runtime/runtime.h"
#include "vos/cvar/config_load.h"
#include "vos/cvar/cvar.h"
#include "vos/cvar/runtime_flags.h"
#include "support/guest_fixture.h"
#include "support/scratch_folder.h"
#include "vos/logging/log_capture_sink.h"
#include "vos/logging/log_target.h"
#include "vos/logging/logging.h"
#include "vos/memory/guest_layout.h"
#include "vos/logging/state_hash.h"
#include "vos/runtime/xex_image.h"
#include "vos/ui/binds.h"
#include "vos/ui/windowed_app.h"

namespace {

namespace fs = std::filesystem;

// The whole file as it stands now (empty when it cannot be read).
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(LogCaptureSinkTest, KeepsTheLast2048AndStripsLineBreaks) {
  auto sink = std::make_shared<vos::logging::LogCaptureSink>();
  spdlog::logger logger("capture_test", sink);
  logger.set_pattern("%v");
  logger.info("first\r\n\r\n");
  logger.info("");
  auto entries = sink->Snapshot();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].text, "first");
  EXPECT_EQ(entries[0].logger, "capture_test");
  EXPECT_EQ(entries[1].text, "");
  for (int i = 2; i < 2049; ++i) logger.warn("message {}", i);
  EXPECT_EQ(sink->total(), 2049u);
  EXPECT_EQ(sink->count(), 2048u);
  EXPECT_EQ(sink->head(), 1u);
  entries = sink->Snapshot();
  ASSERT_EQ(entries.size(), 2048u);
  EXPECT_EQ(entries.front().text, "");  // the first message fell out
  EXPECT_EQ(entries.back().text, "message 2048");
  EXPECT_EQ(entries.back().level, int(spdlog::level::warn));
}

int32_t g_test_int = 5;
std::string g_test_text = "start";
bool g_test_bool = false;
vos::cvar::FlagRegistrar g_int_flag(vos::cvar::MakeInt32Flag("test_int", &g_test_int, "Test", "an int"));
vos::cvar::FlagRegistrar g_text_flag(
    vos::cvar::MakeStringFlag("test_text", &g_test_text, vos::cvar::kFlagString, "Test", "a text"));
vos::cvar::FlagRegistrar g_bool_flag(vos::cvar::MakeBoolFlag("test_bool", &g_test_bool, "Test", "a switch"));

// The command line beats the environment, which beats the configuration file, though each is read after the one
// above it.
TEST(FlagsTest, EachSourceBeatsTheWeakerOnesAndPositionalsKeepEmptyArguments) {
  vos::cvar::ResetSourcesForTesting();
  vos::cvar::TakeFlagErrors();
  g_test_bool = false;
  auto positional = vos::cvar::Init(std::vector<std::string>{"--test_int=7", "", "x", "--test_bool", "--", "--y"});
  EXPECT_EQ(positional, (std::vector<std::string>{"", "x", "--y"}));
  EXPECT_EQ(g_test_int, 7);
  EXPECT_TRUE(g_test_bool);

  ::setenv("OZU_test_int", "8", 1);
  ::setenv("OZU_test_text", "from environment", 1);
  vos::cvar::ApplyEnvironment();
  ::unsetenv("OZU_test_int");
  ::unsetenv("OZU_test_text");
  EXPECT_EQ(g_test_int, 7);
  EXPECT_EQ(vos::cvar::ReadString(g_test_text), "from environment");

  // Keys that are no flag are not this loader's to refuse: another table's is said (a typo looks the same), a
  // category's level is the log set-up's.
  fs::path config = ozu::test::FreshTestFolder("flags") / "flags_test.toml";
  std::ofstream(config) << "[Test]\ntest_int = 9\ntest_text = \"from config\"\ntest_bool = false\n"
                           "[Logging.categories]\ncpu = \"warning\"\n[Mine]\nnot_a_flag = 1\n";
  vos::cvar::TakeFlagWarnings();
  ASSERT_TRUE(vos::cvar::LoadConfig(config));
  EXPECT_TRUE(vos::cvar::TakeFlagErrors().empty());
  EXPECT_EQ(vos::cvar::TakeFlagWarnings(),
            std::vector<std::string>{"Unknown flag not_a_flag in " + config.string() + ":8 (ignored)"});
  EXPECT_EQ(g_test_int, 7);
  EXPECT_EQ(vos::cvar::ReadString(g_test_text), "from environment");
  EXPECT_TRUE(g_test_bool);

  vos::cvar::ResetSourcesForTesting();
  ASSERT_TRUE(vos::cvar::LoadConfig(config));
  EXPECT_EQ(vos::cvar::ReadString(g_test_text), "from config");

  // Saving keeps the other tables and writes values under their category.
  vos::cvar::SetFlag("test_text", "saved");
  ASSERT_TRUE(vos::cvar::SaveConfig(config));
  std::ifstream in(config);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("cpu = 'warning'"), std::string::npos) << text;
  EXPECT_NE(text.find("test_text = 'saved'"), std::string::npos) << text;
  g_test_text = "changed";
  vos::cvar::ResetSourcesForTesting();
  ASSERT_TRUE(vos::cvar::LoadConfig(config));
  EXPECT_EQ(vos::cvar::ReadString(g_test_text), "saved");
  vos::cvar::TakeFlagWarnings();  // the user's own table, said at each load
}

TEST(PositionalOptionsTest, PairedByIndexAsFarAsBothGo) {
  using vos::ui::PairPositionalOptions;
  EXPECT_TRUE(PairPositionalOptions({}, {"a", "b"}).empty());
  auto options = PairPositionalOptions({"target", "mode"}, {"", "fast", "extra"});
  EXPECT_EQ(options.size(), 2u);
  EXPECT_EQ(options.at("target"), "");  // an empty argument is a value, not a missing one
  EXPECT_EQ(options.at("mode"), "fast");
  EXPECT_EQ(PairPositionalOptions({"x", "x"}, {"1", "2"}).at("x"), "2");
}

// Every kind of flag refuses what is not its kind, from every source, naming the flag and the source.
TEST(FlagsTest, InvalidValuesAreRefusedAndReportedWithTheFlagNamed) {
  vos::cvar::ResetSourcesForTesting();
  vos::cvar::Init(std::vector<std::string>{"--test_int=7", "--test_bool=true"});
  vos::cvar::TakeFlagErrors();
  uint32_t count = 3;
  double ratio = 0.5;
  vos::cvar::FlagRegistrar count_flag(vos::cvar::MakeUint32Flag("test_count", &count, "Test", "a count"));
  vos::cvar::FlagRegistrar ratio_flag(vos::cvar::MakeDoubleFlag("test_ratio", &ratio, "Test", "a ratio"));
  struct Case {
    const char* arg;
    const char* message;
  };
  const Case refused[] = {
      {"--test_count=-5", "Invalid value for flag --test_count: '-5' (expected a whole number from 0 to 4294967295)"},
      {"--test_count=abc", "--test_count: 'abc'"},
      {"--test_count=4294967296", "--test_count: '4294967296'"},
      {"--test_count=", "--test_count: ''"},
      {"--test_count=12 ", "--test_count: '12 '"},
      {"--test_int=2147483648", "--test_int: '2147483648' (expected a whole number from -2147483648 to 2147483647)"},
      {"--test_int=1.5", "--test_int: '1.5'"},
      {"--test_ratio=fast", "--test_ratio: 'fast' (expected a number)"},
      {"--test_bool=maybe", "--test_bool: 'maybe' (expected true, false, yes, no, 1 or 0)"},
      {"--test_bool=TRUE", "--test_bool: 'TRUE'"},
      {"--test_bool=\x01\xFF", "--test_bool: '\\x01\\xFF'"},  // logged bytes are escaped
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.arg);
    vos::cvar::Init(std::vector<std::string>{c.arg});
    std::vector<std::string> errors = vos::cvar::TakeFlagErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(c.message), std::string::npos) << errors[0];
  }
  EXPECT_EQ(count, 3u);  // nothing refused was stored
  EXPECT_EQ(g_test_int, 7);
  EXPECT_TRUE(g_test_bool);

  const std::pair<const char*, bool> switches[] = {{"true", true}, {"0", false}, {"yes", true}, {"no", false},
                                                   {"1", true},    {"false", false}};
  for (auto [text, value] : switches) {
    vos::cvar::Init(std::vector<std::string>{std::string("--test_bool=") + text});
    EXPECT_EQ(g_test_bool, value) << text;
  }
  vos::cvar::Init(std::vector<std::string>{"--test_count=4294967295", "--test_int=-2147483648", "--test_ratio=2"});
  EXPECT_TRUE(vos::cvar::TakeFlagErrors().empty());
  EXPECT_EQ(count, 4294967295u);
  EXPECT_EQ(g_test_int, INT32_MIN);

  // The environment and the configuration file are held to the same rule.
  vos::cvar::ResetSourcesForTesting();
  ::setenv("OZU_test_count", "many", 1);
  vos::cvar::ApplyEnvironment();
  ::unsetenv("OZU_test_count");
  fs::path config = ozu::test::FreshTestFolder("flags_invalid") / "config.toml";
  std::ofstream(config) << "[Test]\ntest_text = \"fine\"\ntest_bool = \"perhaps\"\n";
  ASSERT_TRUE(vos::cvar::LoadConfig(config));
  std::vector<std::string> errors = vos::cvar::TakeFlagErrors();
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0], "Invalid value for flag test_count in OZU_test_count: 'many' (expected a whole number from 0 "
                       "to 4294967295)");
  EXPECT_EQ(errors[1], "Invalid value for flag test_bool in " + config.string() +
                           ":3: 'perhaps' (expected true, false, yes, no, 1 or 0)");
  EXPECT_EQ(vos::cvar::ReadString(g_test_text), "fine");
  vos::cvar::ResetSourcesForTesting();
}

// A value that is no flag's kind (an array, a table, each of TOML's four kinds of date and time) is warned with its
// line whatever kind of flag is given it, and sets nothing; it is no refused value, which would end the start-up.
TEST(FlagsTest, AValueOfNoFlagsKindIsWarnedWithItsLineForEveryKindOfFlag) {
  const std::pair<const char*, const char*> values[] = {
      {"[\"a\", \"b\"]", "an array"},
      {"{ a = 1 }", "a table"},
      {"1979-05-27T07:32:00Z", "a date and time"},  // offset
      {"1979-05-27T07:32:00", "a date and time"},   // local
      {"1979-05-27", "a date"},
      {"07:32:00", "a time"},
  };
  const fs::path config = ozu::test::FreshTestFolder("flags_kinds") / "kinds.toml";
  for (const auto& [value, kind] : values) {
    SCOPED_TRACE(value);
    vos::cvar::ResetSourcesForTesting();
    vos::cvar::TakeFlagErrors();
    vos::cvar::TakeFlagWarnings();
    vos::cvar::WriteString(g_test_text, "kept");
    g_test_int = 5;
    g_test_bool = true;
    std::ofstream(config, std::ios::trunc) << "[Test]\ntest_text = " << value << "\ntest_int = " << value
                                           << "\ntest_bool = " << value << "\n";
    ASSERT_TRUE(vos::cvar::LoadConfig(config));
    EXPECT_TRUE(vos::cvar::TakeFlagErrors().empty());
    std::vector<std::string> expected;
    int line = 2;
    for (const char* flag : {"test_text", "test_int", "test_bool"})
      expected.push_back("Flag " + std::string(flag) + " in " + config.string() + ":" + std::to_string(line++) +
                         " is given " + kind + ", not a value (ignored)");
    std::vector<std::string> warnings = vos::cvar::TakeFlagWarnings();
    std::sort(warnings.begin(), warnings.end());  // in the table's order of keys
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(warnings, expected);
    EXPECT_EQ(vos::cvar::ReadString(g_test_text), "kept");
    EXPECT_EQ(g_test_int, 5);
    EXPECT_TRUE(g_test_bool);
  }
  vos::cvar::ResetSourcesForTesting();
}

// Only a switch may stand bare: a path taken as "true" would make a folder of that name. An unknown flag is no
// error, but it waits for the log.
TEST(FlagsTest, ABareFlagThatIsNotASwitchIsRefusedAndUnknownFlagsAreKeptForTheLog) {
  vos::cvar::ResetSourcesForTesting();
  vos::cvar::TakeFlagWarnings();  // what earlier tests left
  g_test_bool = false;
  vos::cvar::WriteString(g_test_text, "kept");
  vos::cvar::Init(std::vector<std::string>{"--test_text", "--test_bool", "--user_data_root", "--test_int",
                                           "--no_such_flag", "--no_such=a\x01"});
  EXPECT_EQ(vos::cvar::TakeFlagErrors(),
            (std::vector<std::string>{"Missing value for flag --test_text (expected --test_text=<value>)",
                                      "Missing value for flag --user_data_root (expected --user_data_root=<value>)",
                                      "Missing value for flag --test_int (expected --test_int=<value>)"}));
  EXPECT_EQ(vos::cvar::TakeFlagWarnings(),
            (std::vector<std::string>{"Unknown flag --no_such_flag (ignored)", "Unknown flag --no_such=a\\x01 (ignored)"}));
  EXPECT_TRUE(vos::cvar::TakeFlagWarnings().empty());
  EXPECT_TRUE(g_test_bool);
  EXPECT_EQ(vos::cvar::ReadString(g_test_text), "kept");
  EXPECT_EQ(vos::cvar::ReadString(vos::cvar::FLAGS_user_data_root), "");
  vos::cvar::ResetSourcesForTesting();
}

// The optional folders are either not given or a folder that is there, from any source.
TEST(FlagsTest, OptionalFoldersAreAnExistingFolderOrEmpty) {
  fs::path dir = ozu::test::FreshTestFolder("optional_folders");
  fs::create_directories(dir / "folder");
  std::ofstream(dir / "file").put('x');
  const std::pair<std::string, bool> values[] = {
      {(dir / "folder").string(), true}, {"", true}, {(dir / "missing").string(), false}, {(dir / "file").string(), false}};
  for (const char* flag : {"update_data_root", "metadata_root"}) {
    for (const auto& [value, accepted] : values) {
      SCOPED_TRACE(std::string(flag) + "=" + value);
      vos::cvar::ResetSourcesForTesting();
      vos::cvar::SetFlag(flag, "");
      vos::cvar::Init(std::vector<std::string>{"--" + std::string(flag) + "=" + value});
      std::vector<std::string> errors = vos::cvar::TakeFlagErrors();
      EXPECT_EQ(vos::cvar::GetFlag(flag), accepted ? value : "");
      if (accepted) {
        EXPECT_TRUE(errors.empty());
      } else {
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], "Invalid value for flag --" + std::string(flag) + ": '" + value +
                                 "' (expected an existing folder, or empty)");
      }
    }
  }
  vos::cvar::ResetSourcesForTesting();
}

// The parser names the character before a byte that is not UTF-8, on the line above when the byte starts a line.
TEST(FlagsTest, AConfigThatDoesNotParseNamesTheLineOfItsFault) {
  fs::path file = ozu::test::FreshTestFolder("config_fault") / "config.toml";
  const std::pair<std::string, int> cases[] = {
      {"[Test]\ntest_int = 1\n\xFF = 2\n", 3},           // a bad byte starting a line
      {"[Test]\ntest_int = 1\n\xC3\n", 3},               // cut short at the start of a line
      {"[Test]\ntest_int = 1\ny = \"\xFF\"\n", 3},       // inside a string
      {"[Test]\ny = \"\xFF\"\nz = \"\xFF\"\n", 2},       // the first of two, not the one below it
      {"[Test]\n\n\n\ny = 2 \xFF\n", 5},                // after a value
      {"[Test]\n# caf\xC3\xA9\n\xED\xA0\x80 = 1\n", 3},  // good UTF-8 in a comment, then a surrogate
      {"[Test]\ntest_int = 1\ngpu_plugin = opengl\n", 3},  // not a byte: the parser's own line stands
  };
  for (const auto& [text, line] : cases) {
    SCOPED_TRACE(line);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    std::string error;
    EXPECT_FALSE(vos::cvar::LoadConfig(file, &error));
    EXPECT_EQ(error.rfind("Failed to parse config " + file.string() + ":" + std::to_string(line) + ": ", 0), 0u)
        << error;
  }
  vos::cvar::ResetSourcesForTesting();
}

// A bind's key is a flag before the window exists: the command line and the config file reach it, and the action
// that comes later keeps that key.
TEST(BindsTest, AKeyMadeAFlagAtStartUpKeepsTheKeyItWasGiven) {
  auto press = [](const char* key) {
    vos::ui::KeyEvent e;
    e.key = key;
    return vos::ui::ProcessKeyEvent(e);
  };
  vos::cvar::ResetSourcesForTesting();
  vos::cvar::TakeFlagWarnings();  // what earlier tests' config files left
  int runs = 0;
  {
    vos::ui::BindKeyRegistrar key("bind_test", "F9", "Test bind");
    vos::cvar::Init(std::vector<std::string>{"--bind_test=F11"});
    EXPECT_TRUE(vos::cvar::TakeFlagErrors().empty());
    EXPECT_TRUE(vos::cvar::TakeFlagWarnings().empty());
    EXPECT_FALSE(vos::ui::IsBindRegistered("bind_test"));
    EXPECT_FALSE(press("F11"));  // no action yet

    vos::ui::RegisterBind("bind_test", "F9", "Test bind", [&] { ++runs; });
    EXPECT_TRUE(vos::ui::IsBindRegistered("bind_test"));
    EXPECT_FALSE(press("F9"));
    EXPECT_TRUE(press("F11"));
    EXPECT_EQ(runs, 1);

    vos::ui::UnregisterBind("bind_test");
    EXPECT_FALSE(vos::ui::IsBindRegistered("bind_test"));
    EXPECT_FALSE(press("F11"));
    EXPECT_EQ(vos::cvar::GetFlag("bind_test"), "F11");  // the flag stays for the next window

    fs::path config = ozu::test::FreshTestFolder("binds") / "binds_test.toml";
    std::ofstream(config, std::ios::trunc) << "[Binds]\nbind_test = \"F12\"\n";
    vos::cvar::ResetSourcesForTesting();
    ASSERT_TRUE(vos::cvar::LoadConfig(config));
    EXPECT_EQ(vos::cvar::GetFlag("bind_test"), "F12");
  }
  EXPECT_FALSE(vos::cvar::GetFlag("bind_test"));

  // A bind with no such flag comes and goes with its action.
  vos::ui::RegisterBind("bind_later", "F10", "Test bind", [&] { ++runs; });
  EXPECT_EQ(vos::cvar::GetFlag("bind_later"), "F10");
  EXPECT_TRUE(press("F10"));
  vos::ui::UnregisterBind("bind_later");
  EXPECT_FALSE(vos::cvar::GetFlag("bind_later"));
  EXPECT_EQ(runs, 2);
  vos::cvar::ResetSourcesForTesting();
}

TEST(FlagsTest, DeepNestingIsRefusedWithItsLineBeforeTheParserFollowsIt) {
  fs::path dir = ozu::test::FreshTestFolder("config_nesting");
  auto deep = [](int parts, const char* prefix, const char* suffix) {
    std::string text = prefix;
    for (int i = 0; i < parts; ++i) text += i ? ".a" : "a";
    return text + suffix;
  };
  struct Case {
    const char* name;
    std::string text;
    int line;  // 0: the file loads
  };
  const Case cases[] = {
      {"a header of 10,000 parts", "[Test]\ntest_int = 1\n" + deep(10000, "[", "]\nx = 1\n"), 3},
      {"200,000 parts", deep(200000, "[", "]\n"), 1},
      {"an array header", "\n" + deep(17, "[[", "]]\n"), 2},
      {"a dotted key", "[Test]\n" + deep(17, "", " = 1\n"), 2},
      {"the limit itself", deep(16, "[", "]\nx = 1\n") + deep(15, "[Test.", "]\n"), 0},
      {"dots inside quotes", "[\"a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a\"]\nx = 1\n", 0},
      {"dots between escaped quotes", "[\"a\\\".a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a\\\"\"]\nx = 1\n", 0},
      {"a backslash ending a literal key", "\n" + deep(16, "['a\\'.", "]\n"), 2},
      {"dots inside a multi-line string", "x = '''\n" + deep(40, "[", "]") + "\n'''\n", 0},
      // A value nests too: its arrays, its inline tables and their dotted keys.
      {"an inline table's dotted key of 200,000 parts", "[Test]\nx = {" + deep(200000, "", " = 1}\n"), 2},
      {"inline tables in inline tables", "x = " + std::string(200000, '{') + "\n", 1},
      {"arrays in arrays", "x = " + std::string(200000, '[') + "\n", 1},
      {"an inline table in a multi-line array", "x = [\n  1,\n  {" + deep(17, "", " = 1}\n]\n"), 3},
      {"values at the limit", "x = [[{a = {" + deep(12, "", " = 1}}]]\n") + "y = {a = 1.5, b = \"c.d.e\"}\n",
       0},
      {"a header after a multi-line string opened and closed on its line",
       "x = \"\"\"one line\"\"\"\n" + deep(17, "[", "]\n"), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path file = dir / "config.toml";
    std::ofstream(file, std::ios::trunc) << c.text;
    ozu::test::LogCapture log;
    bool loaded = vos::cvar::LoadConfig(file);
    EXPECT_EQ(loaded, c.line == 0);
    if (c.line) {
      EXPECT_TRUE(log.Contains("Config " + file.string() + ":" + std::to_string(c.line) +
                               ": tables are nested deeper than 16 levels"));
      // Saving over it would drop what it holds.
      EXPECT_FALSE(vos::cvar::SaveConfig(file));
      std::ifstream in(file);
      EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), c.text);
    }
  }
  vos::cvar::TakeFlagErrors();
  vos::cvar::ResetSourcesForTesting();
}

TEST(FlagsTest, SavingNeverOverwritesAFileThatDoesNotParseAndReplacesByRename) {
  fs::path dir = ozu::test::FreshTestFolder("config_save");
  fs::path file = dir / "config.toml";
  const std::string broken = "[Mine]\nkept = 1\n[Test\ntest_int = 3\n";
  std::ofstream(file) << broken;
  {
    ozu::test::LogCapture log;
    EXPECT_FALSE(vos::cvar::SaveConfig(file));
    EXPECT_TRUE(log.Contains("Failed to parse config " + file.string() + ":3"));
    EXPECT_TRUE(log.Contains("the settings were not saved over it"));
  }
  EXPECT_EQ(ReadFile(file), broken);

  // A save that cannot finish (here its temporary file cannot be made) leaves the old file whole.
  const std::string good = "[Mine]\nkept = 1\n";
  std::ofstream(file, std::ios::trunc) << good;
  fs::create_directory(dir / "config.toml.tmp");
  EXPECT_FALSE(vos::cvar::SaveConfig(file));
  EXPECT_EQ(ReadFile(file), good);
  fs::remove(dir / "config.toml.tmp");
  ASSERT_TRUE(vos::cvar::SaveConfig(file));
  EXPECT_NE(ReadFile(file).find("kept = 1"), std::string::npos);
  EXPECT_NE(ReadFile(file).find("test_int = "), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "config.toml.tmp"));
  // What else stands in the temporary's place is neither written through (a link to a file of someone else's)
  // nor waited on (a FIFO with no reader): the save goes on beside it.
  const fs::path other = dir / "other.txt";
  std::ofstream(other) << "not the config\n";
  const std::pair<const char*, std::function<void()>> places[] = {
      {"a link", [&] { fs::create_symlink(other, dir / "config.toml.tmp"); }},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo((dir / "config.toml.tmp").c_str(), 0600), 0); }},
  };
  for (const auto& [what, make] : places) {
    SCOPED_TRACE(what);
    make();
    EXPECT_TRUE(vos::cvar::SaveConfig(file));
    EXPECT_EQ(ReadFile(other), "not the config\n");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
    EXPECT_NE(ReadFile(file).find("kept = 1"), std::string::npos);
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "config.toml.tmp")));
  }

  // Copies of a flag elsewhere in the file would be read after the saved value and win over it on the next run.
  std::ofstream(file, std::ios::trunc) << "test_int = 1\n[Mine]\nkept = 1\ntest_int = 2\n[Test]\ntest_int = 3\n";
  g_test_int = 42;
  ASSERT_TRUE(vos::cvar::SaveConfig(file));
  const std::string saved = ReadFile(file);
  EXPECT_NE(saved.find("kept = 1"), std::string::npos) << saved;
  size_t at = saved.find("test_int");
  EXPECT_EQ(saved.find("test_int", at + 1), std::string::npos) << saved;
  g_test_int = 0;
  vos::cvar::ResetSourcesForTesting();
  ASSERT_TRUE(vos::cvar::LoadConfig(file));
  EXPECT_EQ(g_test_int, 42);
}

TEST(LogTextTest, WhatIsNotPrintableIsEscaped) {
  using vos::logging::Printable;
  const std::pair<std::string, std::string> cases[] = {
      {"plain text", "plain text"},
      {"tab\there\r\n", "tab\\x09here\\x0D\\x0A"},
      {std::string("nul\0x", 5), "nul\\x00x"},
      {"game:\\records.bin", "game:\\records.bin"},  // a console path stays readable
      {"trailing\\", "trailing\\"},
      {"\\x41", "\\x5Cx41"},  // an escape in the input cannot pass for one of ours
      {"\x7F", "\\x7F"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},  // UTF-8 stays
      {"\xFF\xFE", "\\xFF\\xFE"},
      {"\xC3", "\\xC3"},                      // cut short
      {"\xC0\xAF", "\\xC0\\xAF"},              // overlong
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},      // a surrogate
      {"\xC2\x85", "\\xC2\\x85"},              // a control character of the second block
      {"\xC3(", "\\xC3("},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(Printable(in), out) << in;
}

TEST(LogFileTest, InfoLinesReachTheFileWithoutAFlushAndWarningsAtOnce) {
  fs::path file = ozu::test::FreshTestFolder("log_flush") / "log.txt";
  vos::logging::LogConfig config;
  config.file = file.string();
  ASSERT_TRUE(vos::logging::InitLogging(config));
  vos::logging::Core()->warn("a warning goes out at once");
  EXPECT_NE(ReadFile(file).find("a warning goes out at once"), std::string::npos);
  vos::logging::Core()->info("an info line waits at most a second");
  // Nothing here flushes: the line must get there by itself (a crash would lose it otherwise). The wait is only
  // a bound for a broken build; a working one passes within about a second.
  bool arrived = false;
  for (int i = 0; i < 600 && !arrived; ++i) {
    arrived = ReadFile(file).find("an info line waits at most a second") != std::string::npos;
    if (!arrived) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(arrived);
  vos::logging::InitLogging(vos::logging::LogConfig{});
}

// The log goes only into a file that is missing, empty or one of our logs; what it appends to stays whole, and
// anything else is left as it was.
TEST(LogFileTest, OnlyAMissingOrEmptyFileOrOneOfOursBecomesTheLog) {
  const fs::path dir = ozu::test::FreshTestFolder("log_target");
  const fs::path file = dir / "log.txt";
  struct {
    const char* name;
    const char* before;  // null: nothing there
    bool folder, used;
  } cases[] = {
      {"no file yet", nullptr, false, true},
      {"an empty file", "", false, true},
      {"an older log", "[01:02:03.004] [core] [info] the last run\n", false, true},
      {"a time without its milliseconds", "[01:02:03] someone's notes\n", false, false},
      {"a folder", nullptr, true, false},
  };
  vos::logging::LogConfig config;
  config.file = file.string();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(file);
    if (c.folder) fs::create_directory(file);
    if (c.before) std::ofstream(file, std::ios::binary) << c.before;
    const std::string before = c.before ? c.before : "";
    ozu::test::LogCapture log;
    EXPECT_EQ(vos::logging::InitLogging(config), c.used);
    vos::logging::Core()->warn("a line for the log");
    vos::logging::InitLogging(vos::logging::LogConfig{});
    if (c.used) {
      const std::string after = ReadFile(file);
      EXPECT_EQ(after.rfind(before, 0), 0u) << after;  // appended to, not rewritten
      EXPECT_NE(after.find("a line for the log"), std::string::npos) << after;
    } else {
      EXPECT_TRUE(log.Contains("Cannot use " + file.string() + " as the log file"));
      EXPECT_EQ(fs::is_directory(file), c.folder);
      if (!c.folder) {
        EXPECT_EQ(ReadFile(file), before);
      }
    }
  }
  // Neither a FIFO (opening it would wait for the other end) nor a device. The FIFO has both ends open here and
  // holds a log line, so a fault that takes it shows at once instead of waiting.
  fs::remove_all(file);
  ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
  const int reader = ::open(file.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const std::string line = "[01:02:03.004] [core] [info] the last run\n";
  ASSERT_EQ(::write(reader, line.data(), line.size()), ssize_t(line.size()));
  for (const fs::path& other : {file, fs::path("/dev/null")}) {
    SCOPED_TRACE(other);
    ozu::test::LogCapture log;
    config.file = other.string();
    EXPECT_FALSE(vos::logging::InitLogging(config));
    vos::logging::InitLogging(vos::logging::LogConfig{});
    EXPECT_TRUE(log.Contains("Cannot use " + other.string() + " as the log file: it is not a regular file"));
  }
  ::close(reader);
  fs::remove(file);
}

// A log past its length moves to "<file>.1" over an older log, never over a file of someone else's.
TEST(LogFileTest, ALongLogMovesToItsNumberedCopyOnlyOverAnOlderLog) {
  const fs::path dir = ozu::test::FreshTestFolder("log_rotation");
  const fs::path file = dir / "log.txt", older = dir / "log.txt.1";
  auto long_log = [&] {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "[01:02:03.004] [core] [info] the last run\n";
    fs::resize_file(file, vos::logging::kRotateLogBytes);  // a hole: cheap however long
  };
  vos::logging::LogConfig config;
  config.file = file.string();
  for (bool ours : {true, false}) {
    SCOPED_TRACE(ours ? "an older log" : "someone's file");
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string kept = ours ? "[00:00:00.000] [core] [info] the run before\n" : "precious, not a log\n";
    std::ofstream(older, std::ios::binary) << kept;
    long_log();
    ozu::test::LogCapture log;
    ASSERT_TRUE(vos::logging::InitLogging(config));
    vos::logging::InitLogging(vos::logging::LogConfig{});
    if (ours) {
      EXPECT_EQ(fs::file_size(older), vos::logging::kRotateLogBytes);  // the long one moved over the older
      EXPECT_LT(fs::file_size(file), 1024u);
    } else {
      EXPECT_EQ(ReadFile(older), kept);
      EXPECT_GE(fs::file_size(file), vos::logging::kRotateLogBytes);
      EXPECT_TRUE(log.Contains("is not moved to " + older.string())) << older;
    }
  }
  fs::remove_all(dir);
}

TEST(FlagsTest, ChangeCallbacksSeeTheNewText) {
  std::string seen;
  int id = vos::cvar::RegisterChangeCallback("test_text", [&](std::string_view, std::string_view v) { seen = v; });
  EXPECT_TRUE(vos::cvar::SetFlag("test_text", "abc"));
  EXPECT_EQ(seen, "abc");
  vos::cvar::UnregisterChangeCallback(id);
  EXPECT_FALSE(vos::cvar::SetFlag("test_int", "12x"));
  EXPECT_FALSE(vos::cvar::SetFlag("no_such_flag", "1"));
}

// A valid container built like the image builder does, for the corruption table.
std::vector<uint8_t> ValidImage() {
  std::ifstream in(fs::path(OZU_BINARY_DIR) / "game" / "default.xex", std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Reseal(std::vector<uint8_t>& file) {
  vos::StoreBE<uint32_t>(file.data() + 20, vos::xex::Crc32(file.data() + 32, file.size() - 32));
}

// The standard CRC-32 (the check value of its catalogue), and one continued over a second part.
TEST(XexImageTest, TheChecksumIsTheStandardCrc32) {
  const auto* digits = reinterpret_cast<const uint8_t*>("123456789");
  EXPECT_EQ(vos::xex::Crc32(digits, 9), 0xCBF43926u);
  EXPECT_EQ(vos::xex::Crc32(digits + 4, 5, vos::xex::Crc32(digits, 4)), 0xCBF43926u);
  EXPECT_EQ(vos::xex::Crc32(digits, 0), 0u);
}

TEST(XexImageTest, TheBuiltImageParsesAndEveryCorruptionIsRefused) {
  using namespace vos;
  std::vector<uint8_t> good = ValidImage();
  ASSERT_GE(good.size(), 32u);
  xex::Image image;
  std::string error;
  ASSERT_TRUE(xex::Parse(good, layout::kImageBase, layout::kImageSize, &image, &error)) << error;
  EXPECT_EQ(image.title_id, 0x4F5A5201u);
  ASSERT_EQ(image.sections.size(), 3u);
  EXPECT_EQ(LoadBE<uint32_t>(good.data() + image.sections[0].file_offset), 0x3F800000u);

  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> corrupt;
  } cases[] = {
      {"empty", [](auto& f) { f.clear(); }},
      {"short header", [](auto& f) { f.resize(31); }},
      {"bad magic", [](auto& f) { f[0] ^= 1; }},
      {"bad version", [](auto& f) { StoreBE<uint32_t>(f.data() + 4, 2); }},
      {"flipped byte", [](auto& f) { f[200] ^= 0x40; }},
      {"no sections", [](auto& f) { StoreBE<uint32_t>(f.data() + 16, 0); }},
      {"too many sections", [](auto& f) { StoreBE<uint32_t>(f.data() + 16, 1000); }},
      {"table cut short", [](auto& f) { f.resize(40), Reseal(f); }},
      {"gap between sections", [](auto& f) { StoreBE<uint32_t>(f.data() + 48, 0x82030010), Reseal(f); }},
      {"section past the file", [](auto& f) { f.pop_back(), Reseal(f); }},
      {"wrong image range", [](auto& f) { StoreBE<uint32_t>(f.data() + 28, 0x100000); }},
      {"stack size that wraps when rounded", [](auto& f) { StoreBE<uint32_t>(f.data() + 12, 0xFFFFF000u); }},
      {"stack size past the limit", [](auto& f) { StoreBE<uint32_t>(f.data() + 12, xex::kMaxStackSize + 1); }},
  };
  for (auto& c : cases) {
    std::vector<uint8_t> file = good;
    c.corrupt(file);
    EXPECT_FALSE(xex::Parse(file, layout::kImageBase, layout::kImageSize, &image, &error)) << c.name;
  }
  // The field is named; the largest size allowed still loads.
  std::vector<uint8_t> file = good;
  StoreBE<uint32_t>(file.data() + 12, 0xFFFFF000u);
  EXPECT_FALSE(xex::Parse(file, layout::kImageBase, layout::kImageSize, &image, &error));
  EXPECT_NE(error.find("stack size 0xFFFFF000 is out of range"), std::string::npos) << error;
  StoreBE<uint32_t>(file.data() + 12, xex::kMaxStackSize);
  ASSERT_TRUE(xex::Parse(file, layout::kImageBase, layout::kImageSize, &image, &error)) << error;
  EXPECT_EQ(image.stack_size, xex::kMaxStackSize);
}

TEST(RuntimeTest, LoadingRefusesMissingFilesAndPathsOutsideTheGameFolder) {
  fs::path dir = ozu::test::FreshTestFolder("runtime_load");
  fs::create_directories(dir / "game" / "sub");
  fs::copy_file(fs::path(OZU_BINARY_DIR) / "game" / "default.xex", dir / "game" / "sub" / "default.xex");
  fs::copy_file(fs::path(OZU_BINARY_DIR) / "game" / "default.xex", dir / "outside.xex");
  vos::Runtime runtime(dir / "game", dir / "user", {}, dir / "user" / "cache", {});
  EXPECT_TRUE(fs::is_directory(dir / "user" / "cache"));
  EXPECT_EQ(runtime.LoadXexImage("game:\\sub\\default.xex"), vos::kStatusUnsuccessful);  // before Setup
  ASSERT_EQ(runtime.Setup(ozu::GetImageInfo(), vos::RuntimeConfig{}), 0u);
  EXPECT_EQ(runtime.LoadXexImage("game:\\missing.xex"), vos::kStatusObjectNameNotFound);
  EXPECT_EQ(runtime.LoadXexImage("game:\\..\\outside.xex"), vos::kStatusObjectNameNotFound);
  EXPECT_EQ(runtime.LoadXexImage("cache:\\default.xex"), vos::kStatusObjectNameNotFound);
  {
    // What stands there but cannot be read is named with the reason, never raised.
    fs::create_directories(dir / "game" / "folder.xex");
    ozu::test::LogCapture log;
    EXPECT_EQ(runtime.LoadXexImage("game:\\folder.xex"), vos::kStatusInvalidImageFormat);
    EXPECT_TRUE(log.Contains("folder.xex cannot be read: it is a folder"));
  }
  EXPECT_FALSE(runtime.PrepareModuleLaunch());  // nothing loaded yet
  EXPECT_EQ(runtime.LoadXexImage("GAME:\\sub/default.xex"), 0u);
  EXPECT_EQ(runtime.LoadXexImage("game:\\sub\\default.xex"), vos::kStatusImageAlreadyLoaded);
  // The image is in guest memory: the constant pool starts with 1.0.
  EXPECT_EQ(vos::LoadBE<uint32_t>(runtime.virtual_membase() + 0x82000000u), 0x3F800000u);
}

// Closing from the UI thread (or a signal's) must not hash the world while the game thread steps it: the game
// thread takes the hash at the end of its frame.
std::thread::id g_hashed_on;
TEST(StateHashTest, AnotherThreadHasTheTitleThreadTakeIt) {
  vos::ResetStateHashForTesting();
  vos::SetStateHashSource([]() -> uint64_t {
    g_hashed_on = std::this_thread::get_id();
    return 0x1234;
  });
  std::atomic<bool> stop{false};
  std::thread title([&] {
    while (!stop) {
      vos::CaptureStateHashIfRequested();  // the end of each of its frames
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  {
    ozu::test::LogCapture log;
    vos::LogStateHashFromOtherThread(60000);  // a hang guard only: the title answers within a frame
    EXPECT_TRUE(log.Contains("State hash: 0000000000001234"));
  }
  stop = true;
  const std::thread::id title_id = title.get_id();
  title.join();
  EXPECT_EQ(g_hashed_on, title_id);
  ozu::test::LogCapture again;
  vos::LogStateHash();  // once per process
  EXPECT_FALSE(again.Contains("State hash:"));
}

}  // namespace
