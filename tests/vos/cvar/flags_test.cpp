// Flags from their three sources, the configuration file's parser and its saving, and the change callbacks.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/file_override.h"
#include "support/guest_fixture.h"
#include "support/scratch_folder.h"
#include "vos/cvar/config_load.h"
#include "vos/cvar/cvar.h"
#include "vos/cvar/runtime_flags.h"
#include "vos/filesystem/saves_under_way.h"

namespace {

namespace fs = std::filesystem;

// The whole file as it stands now (empty when it cannot be read).
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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

  // Saving replaces the value where the file gives it and leaves the rest of the file as it was; an empty path (a
  // folder the program derives) is written and read back empty, not as the config's folder.
  ASSERT_TRUE(vos::cvar::SetFlagFromSettings("test_text", "saved", nullptr));
  ASSERT_TRUE(vos::cvar::SetFlagFromSettings("user_data_root", "", nullptr));
  std::string error;
  ASSERT_TRUE(vos::cvar::SaveConfig(config, {"test_text", "user_data_root"}, &error)) << error;
  EXPECT_EQ(ReadFile(config), "[Test]\ntest_int = 9\ntest_text = \"saved\"\ntest_bool = false\n"
                              "[Logging.categories]\ncpu = \"warning\"\n[Mine]\nnot_a_flag = 1\n"
                              "\n[Storage]\nuser_data_root = \"\"\n");
  vos::cvar::WriteString(vos::cvar::FLAGS_user_data_root, "elsewhere");
  g_test_text = "changed";
  vos::cvar::ResetSourcesForTesting();
  ASSERT_TRUE(vos::cvar::LoadConfig(config));
  EXPECT_EQ(vos::cvar::ReadString(g_test_text), "saved");
  EXPECT_EQ(vos::cvar::ReadString(vos::cvar::FLAGS_user_data_root), "");
  vos::cvar::TakeFlagWarnings();  // the user's own table, said at each load
}

// A declaration's rule is the one place a flag's range stands: the refusal's words and the help's "{range}" follow
// its bounds, a value apart from them (off, none) is taken, and a number or nothing is parsed once, where given.
TEST(FlagsTest, ARulesRangeIsTakenAndSaidFromItsBounds) {
  vos::cvar::ResetSourcesForTesting();
  vos::cvar::TakeFlagErrors();
  int32_t mode = -1;
  std::optional<uint32_t> seed;
  std::string level = "info";
  vos::cvar::FlagRegistrar mode_flag(vos::cvar::MakeInt32Flag(
      "test_mode", &mode, "Test", "a mode ({range}); -1 = off",
      vos::cvar::Range(2, 11, "a test mode").Or(-1, "for none")));
  vos::cvar::FlagRegistrar seed_flag(vos::cvar::MakeOptionalUint32Flag(
      "test_seed", &seed, "Test", "a seed ({range})", vos::cvar::Range(0, 99).OrEmpty("for the clock")));
  vos::cvar::FlagRegistrar level_flag(vos::cvar::MakeStringFlag(
      "test_level", &level, vos::cvar::kFlagString, "Test", "a level",
      vos::cvar::Check([](std::string_view text) { return text == "low" || text == "high"; }, "low or high")
          .Because(": the others are gone")));
  const std::pair<const char*, const char*> refused[] = {
      {"--test_mode=12", "--test_mode: '12' (expected a test mode from 2 to 11, or -1 for none)"},
      {"--test_mode=1", "--test_mode: '1' (expected a test mode from 2 to 11, or -1 for none)"},
      {"--test_mode=-2", "--test_mode: '-2'"},
      {"--test_seed=100", "--test_seed: '100' (expected a whole number from 0 to 99, or empty for the clock)"},
      {"--test_seed=-1", "--test_seed: '-1'"},
      {"--test_level=mid", "--test_level: 'mid' (expected low or high: the others are gone)"},
      {"--test_level=", "--test_level: ''"},
  };
  for (const auto& [arg, said] : refused) {
    SCOPED_TRACE(arg);
    vos::cvar::Init(std::vector<std::string>{arg});
    const std::vector<std::string> errors = vos::cvar::TakeFlagErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(said), std::string::npos) << errors[0];
  }
  EXPECT_EQ(mode, -1);
  EXPECT_FALSE(seed.has_value());
  EXPECT_EQ(level, "info");
  vos::cvar::Init(std::vector<std::string>{"--test_mode=11", "--test_seed=99", "--test_level=high"});
  EXPECT_TRUE(vos::cvar::TakeFlagErrors().empty());
  EXPECT_EQ(mode, 11);
  EXPECT_EQ(seed, 99u);
  EXPECT_EQ(level, "high");
  vos::cvar::Init(std::vector<std::string>{"--test_mode=-1", "--test_seed="});
  EXPECT_TRUE(vos::cvar::TakeFlagErrors().empty());
  EXPECT_EQ(mode, -1);
  EXPECT_FALSE(seed.has_value());
  EXPECT_EQ(vos::cvar::GetFlag("test_seed"), "");
  for (const vos::cvar::FlagInfo& info : vos::cvar::ListFlags()) {
    if (info.name == "test_mode") {
      EXPECT_EQ(info.description, "a mode (2 to 11); -1 = off");
      EXPECT_EQ(info.range, "2 to 11");
    } else if (info.name == "test_seed") {
      EXPECT_EQ(info.description, "a seed (0 to 99)");
      EXPECT_EQ(info.default_value, "");
    }
  }
  vos::cvar::ResetSourcesForTesting();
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
  // A table written in double brackets is a list of tables, not a flag of its name: said as what it is, its keys
  // unread. A value that is a list of inline tables is a value as any other.
  vos::cvar::TakeFlagWarnings();
  std::ofstream(config, std::ios::trunc) << "# mine\n[[Test]]\ntest_int = 9\n\n  [[Test]]\ntest_int = 8\n"
                                            "[Other]\ntest_bool = [{ a = 1 }]\n";
  ASSERT_TRUE(vos::cvar::LoadConfig(config));
  EXPECT_TRUE(vos::cvar::TakeFlagErrors().empty());
  EXPECT_EQ(vos::cvar::TakeFlagWarnings(),
            (std::vector<std::string>{"Flag test_bool in " + config.string() + ":8 is given an array, not a value "
                                          "(ignored)",
                                      "Table [[Test]] in " + config.string() +
                                          ":2 is written in double brackets, which make a list of tables, and its "
                                          "keys are not read (ignored): a table of flags is written [Test]"}));
  EXPECT_EQ(g_test_int, 5);
  vos::cvar::ResetSourcesForTesting();
}

// Only a switch may stand bare: a path taken as "true" would make a folder of that name. An unknown flag is no
// error, but it waits for the log.
TEST(FlagsTest, ABareFlagThatIsNotASwitchIsRefusedAndUnknownFlagsAreKeptForTheLog) {
  vos::cvar::ResetSourcesForTesting();
  vos::cvar::TakeFlagWarnings();  // what earlier tests left
  g_test_bool = false;
  vos::cvar::WriteString(g_test_text, "kept");
  const std::string folder = ozu::test::FreshTestFolder("bare_flag").string();
  vos::cvar::WriteString(vos::cvar::FLAGS_user_data_root, folder);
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
  EXPECT_EQ(vos::cvar::ReadString(vos::cvar::FLAGS_user_data_root), folder);
  vos::cvar::WriteString(vos::cvar::FLAGS_user_data_root, "");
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
      std::string error;
      EXPECT_FALSE(vos::cvar::SaveConfig(file, {"test_int"}, &error));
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
  const std::vector<std::string> names = {"test_int"};
  const std::string broken = "[Mine]\nkept = 1\n[Test\ntest_int = 3\n";
  std::ofstream(file) << broken;
  std::string error;
  EXPECT_FALSE(vos::cvar::SaveConfig(file, names, &error));
  EXPECT_NE(error.find("Failed to parse config " + file.string() + ":3"), std::string::npos) << error;
  EXPECT_NE(error.find("the settings were not saved over it"), std::string::npos) << error;
  EXPECT_EQ(ReadFile(file), broken);

  // A save that cannot finish (here its rename fails) leaves the old file whole, and takes its temporary away.
  const std::string good = "[Mine]\nkept = 1\n";
  std::ofstream(file, std::ios::trunc) << good;
  vos::filesystem::SetRenameForTesting([](const char*, const char*) {
    errno = EIO;
    return -1;
  });
  const bool saved = vos::cvar::SaveConfig(file, names, &error);
  vos::filesystem::SetRenameForTesting(nullptr);
  EXPECT_FALSE(saved);
  EXPECT_EQ(error, "Failed to save config " + file.string() + ": cannot replace " + file.string() +
                       ": Input/output error");
  EXPECT_EQ(ReadFile(file), good);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  // What stands at the temporary's names (a file of the user's, a link to another file, a FIFO with no reader, a
  // folder) is neither written through, nor waited on, nor removed: the save goes on beside it.
  const fs::path other = dir / "other.txt";
  std::ofstream(other) << "not the config\n";
  const std::string taken = file.string() + "." + std::to_string(::getpid()) + ".";
  std::ofstream(dir / "config.toml.tmp") << "mine\n";
  fs::create_symlink(other, taken + "0.tmp");
  ASSERT_EQ(::mkfifo((taken + "1.tmp").c_str(), 0600), 0);
  fs::create_directory(taken + "2.tmp");
  std::ofstream(taken + "3.tmp") << "mine too\n";
  ASSERT_TRUE(vos::cvar::SaveConfig(file, names, &error)) << error;
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
  EXPECT_NE(ReadFile(file).find("kept = 1"), std::string::npos);
  EXPECT_NE(ReadFile(file).find("test_int = "), std::string::npos);
  EXPECT_EQ(ReadFile(other), "not the config\n");
  EXPECT_EQ(ReadFile(dir / "config.toml.tmp"), "mine\n");
  EXPECT_TRUE(fs::is_symlink(taken + "0.tmp"));
  EXPECT_TRUE(fs::is_fifo(taken + "1.tmp"));
  EXPECT_TRUE(fs::is_directory(taken + "2.tmp"));
  EXPECT_EQ(ReadFile(taken + "3.tmp"), "mine too\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 7) << "a temporary is left";
  for (const char* n : {"0", "1", "2", "3"}) fs::remove(taken + n + ".tmp");
  fs::remove(dir / "config.toml.tmp");

  // Every copy of a flag in the file takes the value, whichever of them a load reads last.
  std::ofstream(file, std::ios::trunc) << "test_int = 1\n[Mine]\nkept = 1\ntest_int = 2\n[Test]\ntest_int = 3\n";
  g_test_int = 42;
  ASSERT_TRUE(vos::cvar::SaveConfig(file, names, &error)) << error;
  EXPECT_EQ(ReadFile(file), "test_int = 42\n[Mine]\nkept = 1\ntest_int = 42\n[Test]\ntest_int = 42\n");
  g_test_int = 0;
  vos::cvar::ResetSourcesForTesting();
  ASSERT_TRUE(vos::cvar::LoadConfig(file));
  EXPECT_EQ(g_test_int, 42);
  vos::cvar::TakeFlagWarnings();
}

// A folder's flush that fails after the rename leaves the new file in place, though a crash may still show the old
// one: the save is made, and said so with the file and the reason.
TEST(FlagsTest, AFolderFlushThatFailsAfterTheSaveIsSaid) {
  const fs::path dir = ozu::test::FreshTestFolder("config_unflushed");
  const fs::path file = dir / "config.toml";
  std::ofstream(file) << "[Mine]\nkept = 1\n";
  g_test_int = 31;
  vos::filesystem::SetSyncForTesting([](int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) return 0;
    errno = EIO;
    return -1;
  });
  ozu::test::LogCapture log;
  std::string error;
  const bool saved = vos::cvar::SaveConfig(file, {"test_int"}, &error);
  vos::filesystem::SetSyncForTesting(nullptr);
  EXPECT_TRUE(saved) << error;
  EXPECT_TRUE(log.Contains("[error] Config file " + file.string() + " is saved, but the flush of its folder " +
                           dir.string() + " failed (Input/output error)"))
      << testing::PrintToString(log.lines());
  EXPECT_EQ(ReadFile(file), "[Mine]\nkept = 1\n\n[Test]\ntest_int = 31\n");
  g_test_int = 5;
}

// A config kept by a dotfile manager is a link into a folder of its own: the file it names takes the change and
// the link stays. The file keeps its mode, owner and group; one its user made read-only is not saved over; a link
// that leads nowhere is refused as the next start refuses it. Temporaries of a killed save go from beside the file.
TEST(FlagsTest, ASavedConfigStaysAsThePersonKeepsIt) {
  const fs::path dir = ozu::test::FreshTestFolder("config_kept");
  const fs::path kept = dir / "dotfiles" / "ozu.toml", config = dir / "config.toml", hop = dir / "hop.toml";
  fs::create_directories(kept.parent_path());
  fs::create_symlink("hop.toml", config);
  fs::create_symlink(fs::path("dotfiles") / "ozu.toml", hop);
  std::ofstream(kept) << "[Test]\ntest_int = 1\n";
  ASSERT_EQ(::chmod(kept.c_str(), 0640), 0);
  // Another account's file, as root may keep one: given back to it.
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(kept.c_str(), 4321, 8765), 0);
  }
  auto count = [](const fs::path& folder) {
    return std::distance(fs::directory_iterator(folder), fs::directory_iterator());
  };
  g_test_int = 2;
  std::string error;
  ASSERT_TRUE(vos::cvar::SaveConfig(config, {"test_int"}, &error)) << error;
  ASSERT_TRUE(fs::is_symlink(fs::symlink_status(config)) && fs::is_symlink(fs::symlink_status(hop)))
      << "a link was replaced by a file";
  EXPECT_EQ(fs::read_symlink(config), "hop.toml");
  EXPECT_EQ(fs::read_symlink(hop), fs::path("dotfiles") / "ozu.toml");
  EXPECT_EQ(ReadFile(kept), "[Test]\ntest_int = 2\n");
  struct stat st {};
  ASSERT_EQ(::stat(kept.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 8765u);
  }
  EXPECT_EQ(count(dir), 3);
  EXPECT_EQ(count(kept.parent_path()), 1);

  ASSERT_EQ(::chmod(kept.c_str(), 0444), 0);
  g_test_int = 3;
  EXPECT_FALSE(vos::cvar::SaveConfig(config, {"test_int"}, &error));
  EXPECT_EQ(error,
            "Failed to save config " + config.string() + ": it is read-only (mode 0444), so it is left as it is");
  EXPECT_EQ(ReadFile(kept), "[Test]\ntest_int = 2\n");
  ASSERT_EQ(::stat(kept.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0444u);
  EXPECT_EQ(count(kept.parent_path()), 1);
  // As any other account sees it: the system refuses the write, where root's is refused by the mode alone.
  bool tried = false, saved_without_override = false;
  std::thread([&] {
    ozu::test::NoFileOverride unprivileged(/*for_good=*/true);
    if (root && !unprivileged.ok()) return;
    tried = true;
    saved_without_override = vos::cvar::SaveConfig(config, {"test_int"}, &error);
  }).join();
  ASSERT_TRUE(tried) << "root's file override could not be given up";
  EXPECT_FALSE(saved_without_override);
  EXPECT_EQ(error,
            "Failed to save config " + config.string() + ": it is read-only (mode 0444), so it is left as it is");
  EXPECT_EQ(ReadFile(kept), "[Test]\ntest_int = 2\n");
  EXPECT_EQ(count(kept.parent_path()), 1);

  pid_t dead = ::fork();
  ASSERT_GE(dead, 0);
  if (dead == 0) ::_exit(0);
  ::waitpid(dead, nullptr, 0);
  const std::string gone = std::to_string(dead);
  const std::pair<fs::path, bool> left[] = {
      {kept.string() + "." + gone + ".0.tmp", true},
      {kept.string() + ".tmp", false},                       // the user's, perhaps
      {dir / "dotfiles" / ("other.toml." + gone + ".0.tmp"), false},  // beside no file of the program's
      {config.string() + "." + gone + ".0.tmp", false},      // beside the link, where no save writes
  };
  for (const auto& [file, stale] : left) std::ofstream(file) << "x";
  EXPECT_EQ(vos::cvar::RemoveInterruptedConfigSaves(config), 1);
  for (const auto& [file, stale] : left) EXPECT_EQ(fs::exists(file), !stale) << file;
  for (const auto& [file, stale] : left) fs::remove(file);

  fs::remove(kept);
  EXPECT_FALSE(vos::cvar::SaveConfig(config, {"test_int"}, &error));
  EXPECT_EQ(error, "Cannot read config " + config.string() +
                       ": it is a link to hop.toml, which does not exist; the settings were not saved");
  EXPECT_FALSE(fs::exists(fs::symlink_status(kept)));
  EXPECT_EQ(count(kept.parent_path()), 0);
  g_test_int = 5;
}

// What the next start would refuse is not written: a text past the read limit (one at the limit is), a relative
// path that is longer than a path flag takes once it is made whole.
TEST(FlagsTest, ASaveTheNextStartWouldRefuseIsNotWritten) {
  const fs::path file = ozu::test::FreshTestFolder("config_refused") / "config.toml";
  const std::string head = "[Test]\ntest_int = 1\n#";
  const std::string full = head + std::string(vos::cvar::kMaxConfigBytes - head.size() - 1, '.') + "\n";
  std::ofstream(file, std::ios::binary) << full;
  g_test_int = 2;
  std::string error;
  ASSERT_TRUE(vos::cvar::SaveConfig(file, {"test_int"}, &error)) << error;
  const std::string at_limit = ReadFile(file);
  EXPECT_EQ(at_limit.size(), vos::cvar::kMaxConfigBytes);
  g_test_int = 10;
  EXPECT_FALSE(vos::cvar::SaveConfig(file, {"test_int"}, &error));
  EXPECT_EQ(error, "The settings would make config " + file.string() + " 1048577 bytes, more than the 1048576 a "
                   "start reads; it was left as it was");
  EXPECT_EQ(ReadFile(file), at_limit);

  std::string path;
  vos::cvar::FlagRegistrar path_flag(
      vos::cvar::MakeStringFlag("test_path", &path, vos::cvar::kFlagPath, "Test", "a path"));
  const std::string relative(vos::cvar::kMaxPathBytes - 1, 'p');
  ASSERT_TRUE(vos::cvar::SetFlag("test_path", relative));
  std::ofstream(file, std::ios::trunc) << "[Test]\n";
  EXPECT_FALSE(vos::cvar::SaveConfig(file, {"test_path"}, &error));
  EXPECT_EQ(error, "Flag test_path holds a relative path that is " +
                       std::to_string((fs::current_path() / relative).string().size()) +
                       " bytes once it is made whole from the working folder, more than the 4095 a path flag takes; "
                       "the settings were not saved to " + file.string());
  EXPECT_EQ(ReadFile(file), "[Test]\n");
  g_test_int = 5;
}

// A save changes the saved flags' values and nothing else of the file: its comments, order, keys of no flag and
// other tables stay byte for byte. A value is replaced where it stands; a flag the file lacks joins its category's
// table, or a new one at the end.
TEST(FlagsTest, SavingChangesOnlyTheSavedValuesInTheFilesText) {
  struct Case {
    const char* name;
    std::string before;  // "-": no file
    std::vector<std::string> names;
    std::string after;
  };
  const std::string shipped =
      "# Configuration, read at start-up.\n# A relative path here is taken from this file's folder.\n\n[GPU]\n"
      "gpu_plugin = \"opengl\"\n\n[Logging]\nlog_level = \"info\"\n\n# Per-category levels, for example:\n"
      "# [Logging.categories]\n# cpu = \"warning\"\n";
  const Case cases[] = {
      {"a flag the file lacks: a new table at the end", shipped, {"test_int"},
       shipped + "\n[Test]\ntest_int = 7\n"},
      {"a value with a comment after it", "# mine\n[Test]  # the tests'\ntest_int = 5 # five\n\n[Other]\nx = 1\n",
       {"test_int"}, "# mine\n[Test]  # the tests'\ntest_int = 7 # five\n\n[Other]\nx = 1\n"},
      {"added after the last value of its table, before the next",
       "[Test]\n# the int\ntest_int = 5\n\n# next\n[Other]\nx = 1\n", {"test_text", "test_bool"},
       "[Test]\n# the int\ntest_int = 5\ntest_text = \"a \\\"b\\\"\\\\c\"\ntest_bool = true\n\n# next\n[Other]\nx = 1\n"},
      {"under a header with nothing in it yet", "[Test]\n[Test.sub]\ny = 2\n", {"test_int"},
       "[Test]\ntest_int = 7\n[Test.sub]\ny = 2\n"},
      {"in an inline table, after text of two-byte and three-byte characters",
       "Test = { a = \"\xC3\xA9\xE2\x82\xAC\", test_int = 1, b = 2 } # \xC3\xA9\n", {"test_int", "test_text"},
       "Test = { a = \"\xC3\xA9\xE2\x82\xAC\", test_int = 7, b = 2 } # \xC3\xA9\n"
       "test_text = \"a \\\"b\\\"\\\\c\"\n"},
      {"a dotted key and a multi-line string", "Test.test_int = 0x10\ntest_text = \"\"\"\none\ntwo\"\"\"\nz = 1\n",
       {"test_int", "test_text"}, "Test.test_int = 7\ntest_text = \"a \\\"b\\\"\\\\c\"\nz = 1\n"},
      {"every copy, and a level of the log set-up left alone",
       "test_int = 1\n[Mine]\ntest_int = 2\n[Logging.categories]\ntest_int = \"warning\"\n", {"test_int"},
       "test_int = 7\n[Mine]\ntest_int = 7\n[Logging.categories]\ntest_int = \"warning\"\n"},
      {"a category made by a deeper header alone", "[Test.sub]\ny = 2\n", {"test_bool"},
       "[Test.sub]\ny = 2\n\n[Test]\ntest_bool = true\n"},
      {"a category made by a dotted key: a key of no table", "# c\nTest.other = 1\n[Mine]\nk = 1\n",
       {"test_bool"}, "# c\nTest.other = 1\ntest_bool = true\n[Mine]\nk = 1\n"},
      {"Windows line endings and no ending on the last line", "[Test]\r\ntest_int = 5\r\n[Other]\r\nx = 1",
       {"test_int", "test_bool"}, "[Test]\r\ntest_int = 7\r\ntest_bool = true\r\n[Other]\r\nx = 1"},
      {"no ending on the last line of the table", "[Test]\ntest_int = 5", {"test_bool"},
       "[Test]\ntest_int = 5\ntest_bool = true\n"},
      {"a byte-order mark", "\xEF\xBB\xBF[Test]\ntest_int = 5\n", {"test_int"},
       "\xEF\xBB\xBF[Test]\ntest_int = 7\n"},
      {"a byte-order mark before a value on the first line", "\xEF\xBB\xBFtest_int = 5 # mine\n[Test]\n",
       {"test_int"}, "\xEF\xBB\xBFtest_int = 7 # mine\n[Test]\n"},
      {"no file yet", "-", {"test_int", "test_bool"}, "[Test]\ntest_int = 7\ntest_bool = true\n"},
  };
  const fs::path file = ozu::test::FreshTestFolder("config_text") / "config.toml";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(file);
    if (c.before != "-") std::ofstream(file, std::ios::binary) << c.before;
    g_test_int = 7;
    g_test_bool = true;
    vos::cvar::WriteString(g_test_text, "a \"b\"\\c");
    std::string error;
    ASSERT_TRUE(vos::cvar::SaveConfig(file, c.names, &error)) << error;
    EXPECT_EQ(ReadFile(file), c.after);
    // It means what it says: a load gives the saved values.
    g_test_int = 0;
    g_test_bool = false;
    vos::cvar::WriteString(g_test_text, "");
    vos::cvar::ResetSourcesForTesting();
    ASSERT_TRUE(vos::cvar::LoadConfig(file));
    for (const std::string& name : c.names)
      EXPECT_EQ(vos::cvar::GetFlag(name), name == "test_int" ? "7" : name == "test_bool" ? "true" : "a \"b\"\\c");
  }
  vos::cvar::TakeFlagWarnings();
  vos::cvar::TakeFlagErrors();
  vos::cvar::ResetSourcesForTesting();
}

// What only tests and scripts set is no setting: the overlay cannot set it and no save writes it.
TEST(FlagsTest, AFlagForScriptsIsNeitherSetAsASettingNorSaved) {
  uint32_t frames = 0;
  vos::cvar::FlagRegistrar frames_flag(vos::cvar::MakeUint32Flag("test_frames", &frames, "Testing", "a limit"));
  ASSERT_TRUE(vos::cvar::MarkForScripts("test_frames"));
  vos::cvar::ResetSourcesForTesting();
  std::string error;
  EXPECT_FALSE(vos::cvar::SetFlagFromSettings("test_frames", "5", &error));
  EXPECT_EQ(error, "Flag test_frames is for tests and scripts, not a setting");
  EXPECT_EQ(frames, 0u);
  EXPECT_FALSE(vos::cvar::SetFlagFromSettings("test_int", "x", &error));
  EXPECT_EQ(error, "Invalid value for flag test_int: 'x' (expected a whole number from -2147483648 to 2147483647)");
  EXPECT_TRUE(vos::cvar::SetFlagFromSettings("test_int", "12", &error));
  EXPECT_EQ(vos::cvar::FlagsChangedInSettings(), std::vector<std::string>{"test_int"});

  const fs::path file = ozu::test::FreshTestFolder("config_for_scripts") / "config.toml";
  std::ofstream(file) << "[Testing]\ntest_frames = 3\n";
  EXPECT_FALSE(vos::cvar::SaveConfig(file, {"test_int", "test_frames"}, &error));
  EXPECT_NE(error.find("Flag test_frames is for tests and scripts and never saved"), std::string::npos) << error;
  EXPECT_EQ(ReadFile(file), "[Testing]\ntest_frames = 3\n");
  for (const vos::cvar::FlagInfo& info : vos::cvar::ListFlags()) {
    if (info.name == "max_frames" || info.name == "headless" || info.name == "test_frames") {
      EXPECT_TRUE(info.for_scripts) << info.name;
    }
  }
  vos::cvar::ResetSourcesForTesting();
  EXPECT_TRUE(vos::cvar::FlagsChangedInSettings().empty());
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

}  // namespace
