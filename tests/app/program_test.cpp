// The real program, run as a child process: start-up failures end with their message and exit code 1; a run
// with --max_frames closes its window through the closing path and exits 0.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/flag_help.h"
#include "support/flush_gate.h"
#include "support/program_run.h"
#include "support/scratch_folder.h"
#include "tests/app/options_keys.h"
#include "vos/kernel/crt_startup.h"
#include "vos/profile/leaderboard_store.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using ozu::test::Count;
using ozu::test::Ended;
using ozu::test::OptionsScript;
using ozu::test::OptionsSlot;
using ozu::test::kThreadSanitizer;
using ozu::test::ReadFile;
using ozu::test::WaitForExit;
using ozu::test::WaitForLine;
using ozu::test::WaitUntil;

struct Result {
  int exit_code = -1;
  std::string output;  // stdout, stderr and the log file
};

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = ozu::test::KeptTestFolder("program");
    game_ = dir_ / "game";
    ozu::test::CopyGameData(game_);  // a missing file of the game data ends the game
  }
  void TearDown() override { ozu::test::RemoveIfPassed(dir_); }

  // Runs the program headless with its user data and log inside the test's folder.
  // `environment` goes before the program (`env ...`); without `headless` the run looks for a display.
  // `limit_seconds` only ends a run that goes on without end.
  Result Run(std::vector<std::string> args, bool default_gpu = true, bool headless = true,
             const std::string& environment = "", int limit_seconds = ozu::test::kProgramTimeLimitSeconds) {
    std::string log = (dir_ / "log.txt").string();
    std::string out = (dir_ / "out.txt").string();
    fs::remove(log);  // each run's log alone (the program appends to an existing one)
    std::ostringstream cmd;
    cmd << "exec " << environment << " " << program_.string()
        << (headless ? " --headless=true" : "") << " --log_file=" << log;
    bool user_given = false;
    for (auto& a : args) user_given |= a.rfind("--user_data_root", 0) == 0;
    if (!user_given) cmd << " --user_data_root=" << (dir_ / "user").string();
    if (default_gpu) cmd << " --gpu_plugin=";
    for (auto& a : args) cmd << " '" << a << "'";
    cmd << " >" << out << " 2>&1";
    Result r;
    r.exit_code = ozu::test::RunShell(cmd.str(), limit_seconds);
    for (const std::string& file : {out, log}) {
      std::ifstream in(file);
      r.output += std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    return r;
  }

  static bool Has(const Result& r, const std::string& text) { return r.output.find(text) != std::string::npos; }

  fs::path dir_;
  fs::path game_;
  fs::path program_ = ozu::test::Program();  // what Run starts
};

TEST_F(ProgramTest, MaxFramesClosesThroughTheClosingPathAndExitsZero) {
  Result r = Run({"--game_data_root=" + game_.string(), "--max_frames=20"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(Has(r, "Window closing, shutting down...")) << r.output;
  EXPECT_TRUE(Has(r, "Title terminated; hard-exiting process.")) << r.output;
  EXPECT_FALSE(Has(r, "Execution complete")) << r.output;
  // The title's default setting reached the profile and was saved when the title terminated? Only set values
  // are saved; the default is not written.
  EXPECT_FALSE(fs::exists(dir_ / "user" / "content" / "4F5A5201" / "profile" / "63E83FFF"));
}

TEST_F(ProgramTest, MaxFramesWithTheOpenGLPluginHeadless) {
  Result r = Run({"--game_data_root=" + game_.string(), "--max_frames=20", "--gpu_plugin=opengl"}, false);
  if (Has(r, "Failed to create an OpenGL 3.3 core context") || Has(r, "SDL_CreateWindow failed"))
    GTEST_SKIP() << "no OpenGL here: " << r.output;
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(Has(r, "Initializing shader storage for title 4F5A5201...")) << r.output;
  EXPECT_TRUE(Has(r, "Title terminated; hard-exiting process.")) << r.output;
  EXPECT_TRUE(fs::is_directory(dir_ / "user" / "cache" / "shaders" / "4F5A5201"));
}

// A driver without OpenGL 3.3 (an old one, a virtual machine's; Mesa told to offer 3.1 stands in for it): the
// start-up ends on stderr and in the message box with what is missing and what to try, before the game runs.
TEST_F(ProgramTest, WithoutOpenGL33TheOpenGLPluginEndsTheStartUpSayingWhatToTry) {
  Result r = Run({"--game_data_root=" + game_.string(), "--max_frames=20", "--gpu_plugin=opengl"}, false, true,
                 "env MESA_GL_VERSION_OVERRIDE=3.1");
  if (Has(r, "SDL_CreateWindow failed")) GTEST_SKIP() << "no OpenGL window here: " << r.output;
  if (Has(r, "OpenGL context ready")) GTEST_SKIP() << "a driver that offers 3.3 whatever Mesa is told: " << r.output;
  EXPECT_EQ(r.exit_code, 1) << r.output;
  std::ifstream out(dir_ / "out.txt");
  const std::string stderr_text((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
  for (const std::string& said :
       {"Failed to create an OpenGL 3.3 core context"s, "OpenGL 3.3 with the core profile"s,
        "Install a newer graphics driver"s, "start with --gpu_plugin= to play without a picture"s})
    EXPECT_NE(stderr_text.find(said), std::string::npos) << said << "\n" << stderr_text;
  EXPECT_TRUE(Has(r, "Message box (not shown): Failed to create an OpenGL 3.3 core context")) << r.output;
  EXPECT_FALSE(Has(r, "Loaded game")) << r.output;
}

// The shader storage is never made through a link in the user folder: the cache folder, or its shaders folder, a
// link to a folder elsewhere is said, and nothing is made there; the game plays on.
TEST_F(ProgramTest, TheShaderStorageIsNeverMadeThroughALink) {
  for (const char* linked : {"cache", "cache/shaders"}) {
    SCOPED_TRACE(linked);
    const fs::path user = dir_ / ("user_" + std::to_string(linked[5] != 0)), outside = user.string() + "_outside";
    fs::create_directories(outside);
    fs::create_directories((user / linked).parent_path());
    fs::create_directory_symlink(outside, user / linked);
    Result r = Run({"--game_data_root=" + game_.string(), "--user_data_root=" + user.string(), "--max_frames=5",
                    "--gpu_plugin=opengl"},
                   false);
    if (Has(r, "Failed to create an OpenGL 3.3 core context") || Has(r, "SDL_CreateWindow failed"))
      GTEST_SKIP() << "no OpenGL here: " << r.output;
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_TRUE(Has(r, "Shader storage " + (user / "cache" / "shaders" / "4F5A5201").string() + " is not made: " +
                           (user / linked).string() + " is a link to " + outside.string()))
        << r.output;
    EXPECT_TRUE(fs::is_empty(outside)) << outside;
  }
}

// A cache folder of its own, outside the user folder, is held to the same rule below it: its shaders folder, or the
// title's, a link to a folder elsewhere is said, and nothing is made there.
TEST_F(ProgramTest, TheShaderStorageIsNeverMadeThroughALinkBelowACacheFolderOutsideTheUserFolder) {
  for (const char* linked : {"shaders", "shaders/4F5A5201"}) {
    SCOPED_TRACE(linked);
    const fs::path cache = dir_ / ("cache_" + std::to_string(linked[7] != 0)), outside = cache.string() + "_outside";
    fs::create_directories(outside);
    fs::create_directories((cache / linked).parent_path());
    fs::create_directory_symlink(outside, cache / linked);
    Result r = Run({"--game_data_root=" + game_.string(), "--cache_root=" + cache.string(), "--max_frames=5",
                    "--gpu_plugin=opengl"},
                   false);
    if (Has(r, "Failed to create an OpenGL 3.3 core context") || Has(r, "SDL_CreateWindow failed"))
      GTEST_SKIP() << "no OpenGL here: " << r.output;
    EXPECT_EQ(r.exit_code, 0) << r.output;
    const fs::path storage = cache / "shaders" / "4F5A5201";
    const std::string said = cache / linked == storage ? "it is" : (cache / linked).string() + " is";
    EXPECT_TRUE(Has(r, "Shader storage " + storage.string() + " is not made: " + said + " a link to " +
                           outside.string()))
        << r.output;
    EXPECT_TRUE(fs::is_empty(outside)) << outside;
  }
}

// A picture of the game folder that is missing ends the program in the disc-error path, its file named.
TEST_F(ProgramTest, AMissingPictureEndsWithItsNameAndExitCodeOne) {
  fs::remove(game_ / "images" / "splash.png");
  // No frame limit: the failure alone must end the program, however long the start-up takes.
  Result r = Run({"--game_data_root=" + game_.string()});
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_TRUE(Has(r, "game:\\images\\splash.png cannot be opened")) << r.output;
  EXPECT_TRUE(Has(r, "Title ended after a data error")) << r.output;
  EXPECT_FALSE(Has(r, "Window closing")) << r.output;
}

// So does a sound file, a cue bank or a sample bank: the sound engine's loaders open them through the game's file
// hooks, which treat them as the game data they are.
TEST_F(ProgramTest, AMissingSoundFileEndsWithItsNameAndExitCodeOne) {
  for (const char* file : {"cue_bank1.aobj", "game_music.osb"}) {
    SCOPED_TRACE(file);
    fs::remove_all(game_ / "sound");
    fs::copy(fs::path(OZU_BINARY_DIR) / "game" / "sound", game_ / "sound");
    fs::remove(game_ / "sound" / file);
    // The banks load before the first frame, but the disc-error path ends the title on a thread of its own: a short
    // frame limit could end a busy run first. The limit only ends a run that plays on without them.
    Result r = Run({"--game_data_root=" + game_.string(), "--max_frames=5000"});
    EXPECT_EQ(r.exit_code, 1) << r.output;
    EXPECT_TRUE(Has(r, std::string("Sound file game:\\sound\\") + file +
                           " cannot be opened (it is missing); the game data is incomplete"))
        << r.output;
    EXPECT_TRUE(Has(r, "Title ended after a data error")) << r.output;
  }
}

struct FailureCase {
  const char* name;
  std::function<std::vector<std::string>(const fs::path& dir, const fs::path& game)> prepare;
  std::function<std::string(const fs::path& dir, const fs::path& game)> expected;
};

// No thread can start (a full pids cgroup, RLIMIT_NPROC): the first one the program starts, the writer of stderr,
// is named, and the run ends with exit code 1 before anything is made. RLIMIT_NPROC holds an account other than
// root, here one that owns no process. The account keeps the power to read and enter folders: the program proper
// lies in this test's scratch folder, which only root may enter.
TEST_F(ProgramTest, AThreadThatCannotStartAtStartUpIsNamedAndEndsTheRunWithOne) {
  if (::geteuid() != 0 || std::system("command -v setpriv >/dev/null && command -v prlimit >/dev/null") != 0)
    GTEST_SKIP() << "needs root, setpriv and prlimit to run the program as an account limited to one process";
  Result r = Run({"--game_data_root=" + game_.string(), "--max_frames=3"}, true, true,
                 "prlimit --nproc=1 setpriv --reuid=61987 --regid=61987 --clear-groups "
                 "--inh-caps=+dac_read_search --ambient-caps=+dac_read_search");
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_TRUE(Has(r, "Cannot start the thread that writes the log to the standard error stream: Resource "
                     "temporarily unavailable"))
      << r.output;
  EXPECT_EQ(Count(r.output, "Cannot start "), 1u) << "the start-up went on past it\n" << r.output;
  EXPECT_FALSE(fs::exists(dir_ / "user")) << r.output;
}

// What a game folder refusal ends with for a program with no config beside it (the tests' program, or a copy of the
// program alone): what the build lays beside the program it builds, and so what a copy needs, and how to give one.
// Nothing is said of the program's own folder that the build did not lay there.
std::string GiveTheGameData(const fs::path& config) {
  return ". Or give the game data's folder with --game_data_root=<folder>, or as game_data_root = \"<folder>\" "
         "under [Storage] in " +
         config.string() + " (a relative folder there is taken from that file's folder).";
}
std::string GameFolderHint() {
  return "The build lays the game data (game/) and the config that names it (ozu_recompiled.toml) beside the "
         "program it builds: a copy of the program in another folder needs both copied beside it, with "
         "libozu_program.so" +
         GiveTheGameData(ozu::test::Program().parent_path() / "ozu_recompiled.toml");
}
std::string NotProvided() {
  return "--game_data_root was not provided. There is no config beside the program (" +
         (ozu::test::Program().parent_path() / "ozu_recompiled.toml").string() + ") to give it. " + GameFolderHint();
}

TEST_F(ProgramTest, StartupFailuresAreLoggedAndExitWithOne) {
  const std::vector<FailureCase> cases = {
      {"no game folder flag", [](auto&, auto&) { return std::vector<std::string>{}; },
       [](auto&, auto&) { return NotProvided(); }},
      {"empty game folder flag", [](auto&, auto&) { return std::vector<std::string>{"--game_data_root="}; },
       [](auto&, auto&) { return NotProvided(); }},
      {"missing game folder",
       [](const fs::path& d, auto&) { return std::vector<std::string>{"--game_data_root=" + (d / "nope").string()}; },
       [](const fs::path& d, auto&) {
         return "--game_data_root does not exist: " + (d / "nope").string() + ". " + GameFolderHint();
       }},
      {"a file in place of the game folder",
       [](const fs::path& d, auto&) {
         std::ofstream(d / "plain").put('x');
         return std::vector<std::string>{"--game_data_root=" + (d / "plain").string()};
       },
       [](const fs::path& d, auto&) {
         return "--game_data_root is not a folder: " + (d / "plain").string() + ". " + GameFolderHint();
       }},
      {"no default.xex",
       [](const fs::path&, const fs::path& g) {
         fs::remove(g / "default.xex");
         return std::vector<std::string>{"--game_data_root=" + g.string()};
       },
       [](auto&, const fs::path& g) { return "Entrypoint XEX not found: " + (g / "default.xex").string(); }},
      {"default.xex is a folder",
       [](const fs::path&, const fs::path& g) {
         fs::remove(g / "default.xex");
         fs::create_directory(g / "default.xex");
         return std::vector<std::string>{"--game_data_root=" + g.string()};
       },
       [](auto&, const fs::path& g) {
         return "Entrypoint XEX " + (g / "default.xex").string() + " cannot be read: it is a folder";
       }},
      {"default.xex is a FIFO",
       [](const fs::path&, const fs::path& g) {
         fs::remove(g / "default.xex");
         ::mkfifo((g / "default.xex").c_str(), 0600);
         return std::vector<std::string>{"--game_data_root=" + g.string()};
       },
       [](auto&, const fs::path& g) {
         return "Entrypoint XEX " + (g / "default.xex").string() + " cannot be read: it is not a regular file";
       }},
      // One byte more than a header, a full section table and the whole image.
      {"default.xex larger than any image",
       [](const fs::path&, const fs::path& g) {
         fs::resize_file(g / "default.xex", 2229281);
         return std::vector<std::string>{"--game_data_root=" + g.string()};
       },
       [](auto&, const fs::path& g) {
         return (g / "default.xex").string() + " cannot be read: it is larger than 2229280 bytes";
       }},
      {"short default.xex",
       [](const fs::path&, const fs::path& g) {
         fs::resize_file(g / "default.xex", 20);
         return std::vector<std::string>{"--game_data_root=" + g.string()};
       },
       [](auto&, auto&) { return std::string("Failed to load XEX (game:\\default.xex): C000007B"); }},
      {"corrupt default.xex",
       [](const fs::path&, const fs::path& g) {
         std::fstream f(g / "default.xex", std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(100);
         f.put('\x5A');
         return std::vector<std::string>{"--game_data_root=" + g.string()};
       },
       [](auto&, auto&) { return std::string("Failed to load XEX (game:\\default.xex): C0000221"); }},
      {"a GPU plug-in that does not load",
       [](const fs::path&, const fs::path& g) {
         return std::vector<std::string>{"--game_data_root=" + g.string(), "--gpu_plugin=nonexistent"};
       },
       [](auto&, auto&) {
         return std::string("Failed to load GPU plugin 'nonexistent': there is no GPU plugin of that name");
       }},
      {"a negative frame limit",
       [](const fs::path&, const fs::path& g) {
         return std::vector<std::string>{"--game_data_root=" + g.string(), "--max_frames=-5"};
       },
       [](auto&, auto&) { return std::string("Invalid value for flag --max_frames: '-5'"); }},
      {"a frame limit that is not a number",
       [](const fs::path&, const fs::path& g) {
         return std::vector<std::string>{"--game_data_root=" + g.string(), "--max_frames=abc"};
       },
       [](auto&, auto&) { return std::string("Invalid value for flag --max_frames: 'abc'"); }},
      {"a frame limit too big",
       [](const fs::path&, const fs::path& g) {
         return std::vector<std::string>{"--game_data_root=" + g.string(), "--max_frames=99999999999"};
       },
       [](auto&, auto&) { return std::string("Invalid value for flag --max_frames: '99999999999'"); }},
      {"a switch that is neither on nor off",
       [](const fs::path&, const fs::path& g) {
         return std::vector<std::string>{"--game_data_root=" + g.string(), "--headless=maybe"};
       },
       [](auto&, auto&) { return std::string("Invalid value for flag --headless: 'maybe'"); }},
      {"a title stack size that overflows when rounded",
       [](const fs::path&, const fs::path& g) {
         std::fstream f(g / "default.xex", std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(12);
         f.write("\xFF\xFF\xF0\x00", 4);
         return std::vector<std::string>{"--game_data_root=" + g.string()};
       },
       [](auto&, auto&) { return std::string("stack size 0xFFFFF000 is out of range"); }},
      {"no C runtime heap",
       [](const fs::path&, const fs::path& g) {
         return std::vector<std::string>{"--game_data_root=" + g.string(), "--voscrt_heap_size_mb=0"};
       },
       [](auto&, auto&) {
         return std::string("Invalid value for flag --voscrt_heap_size_mb: '0' (expected 16 to 768: the game needs a heap of at least 16 MiB)");
       }},
      {"a C runtime heap bigger than its range",
       [](const fs::path&, const fs::path& g) {
         return std::vector<std::string>{"--game_data_root=" + g.string(), "--voscrt_heap_size_mb=4294967295"};
       },
       [](auto&, auto&) {
         return std::string("Invalid value for flag --voscrt_heap_size_mb: '4294967295' (expected 16 to 768: the game needs a heap of at least 16 MiB)");
       }},
      {"a path flag with no value",
       [](const fs::path&, const fs::path& g) {
         return std::vector<std::string>{"--game_data_root=" + g.string(), "--user_data_root"};
       },
       [](auto&, auto&) {
         return std::string("Missing value for flag --user_data_root (expected --user_data_root=<value>)");
       }},
      {"an update folder that is not there",
       [](const fs::path& d, const fs::path& g) {
         return std::vector<std::string>{"--game_data_root=" + g.string(),
                                         "--update_data_root=" + (d / "nope").string()};
       },
       [](const fs::path& d, auto&) {
         return "Invalid value for flag --update_data_root: '" + (d / "nope").string() +
                "' (expected an existing folder, or empty)";
       }},
      {"user folder under a regular file",
       [](const fs::path& d, const fs::path& g) {
         std::ofstream(d / "blocker").put('x');
         return std::vector<std::string>{"--game_data_root=" + g.string(),
                                         "--user_data_root=" + (d / "blocker" / "user").string()};
       },
       [](const fs::path& d, auto&) {
         return "The user data folder " + (d / "blocker" / "user").string() +
                " cannot be made: Not a directory; it is the one --user_data_root gives";
       }},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(game_);
    fs::create_directories(game_);
    fs::copy_file(fs::path(OZU_BINARY_DIR) / "game" / "default.xex", game_ / "default.xex");
    std::vector<std::string> args = c.prepare(dir_, game_);
    bool gpu_given = false;
    for (auto& a : args) gpu_given |= a.rfind("--gpu_plugin", 0) == 0;
    Result r = Run(args, !gpu_given);
    EXPECT_EQ(r.exit_code, 1) << r.output;
    EXPECT_TRUE(Has(r, c.expected(dir_, game_))) << r.output;
    EXPECT_FALSE(Has(r, "Window closing")) << r.output;
  }
}

// The program the tests start reads no config file but the one a test gives it: a player's config beside the built
// program, with a game folder saved in it, makes that program play where a test expects a start-up failure. Shown
// on a built program of the test's own (a second name of the build's), so that the player's file is never touched.
TEST_F(ProgramTest, APlayersConfigBesideTheBuiltProgramChangesNoTestsOutcome) {
  EXPECT_FALSE(fs::exists(ozu::test::Program().parent_path() / "ozu_recompiled.toml"))
      << "the tests' program has a config beside it: " << ozu::test::Program();
  const fs::path built = ozu::test::ProgramIn(dir_ / "build");
  std::ofstream(dir_ / "build" / "ozu_recompiled.toml")
      << "[Storage]\ngame_data_root = \"" << game_.string() << "\"\n";
  program_ = built;
  Result played = Run({"--max_frames=3"});
  EXPECT_EQ(played.exit_code, 0) << played.output;
  EXPECT_TRUE(Has(played, "Title terminated; hard-exiting process.")) << played.output;

  program_ = ozu::test::ProgramFor(built);
  Result r = Run({"--max_frames=3"});
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_TRUE(Has(r, "--game_data_root was not provided.")) << r.output;
  EXPECT_FALSE(Has(r, "Window closing")) << r.output;
}

// The build's folder as the build leaves it (the program, its starting config, the game data beside them): the
// program started from any folder plays; without the game data there, it says where the build puts it and how to
// give it. Shown on a program folder of the test's own.
TEST_F(ProgramTest, TheBuiltProgramPlaysOnTheGameDataBesideItFromAnyFolder) {
  const fs::path build = dir_ / "build";
  program_ = ozu::test::ProgramIn(build);
  fs::copy_file(fs::path(OZU_SOURCE_DIR) / "app" / "ozu_recompiled.default.toml", build / "ozu_recompiled.toml");
  fs::rename(game_, build / "game");
  const fs::path elsewhere = dir_ / "elsewhere";
  fs::create_directories(elsewhere);
  Result played = Run({"--max_frames=3"}, true, true, "env -C " + elsewhere.string());
  EXPECT_EQ(played.exit_code, 0) << played.output;
  EXPECT_TRUE(Has(played, "Title terminated; hard-exiting process.")) << played.output;

  fs::rename(build / "game", game_);
  Result r = Run({"--max_frames=3"}, true, true, "env -C " + elsewhere.string());
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_TRUE(Has(r, "--game_data_root does not exist: " + (build / "game").string() +
                         ". The build lays the game data (game/) beside the program it builds, and the config it "
                         "lays there (ozu_recompiled.toml) names it: a copy of the program in another folder needs "
                         "game/ copied beside it too" +
                         GiveTheGameData(build / "ozu_recompiled.toml")))
      << r.output;
}

// The data error path keeps presenting frames: the frame limit must not close it as a success.
TEST_F(ProgramTest, ARecordFileThatFailsValidationExitsWithOneEvenAtTheFrameLimit) {
  const std::pair<const char*, std::function<void(const fs::path&)>> cases[] = {
      {"empty", [](const fs::path& f) { fs::resize_file(f, 0); }},
      {"cut short", [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) / 2); }},
      {"one byte changed",  // the middle of the objects' values: every record check passes it
       [](const fs::path& f) {
         std::fstream file(f, std::ios::in | std::ios::out | std::ios::binary);
         file.seekg(std::streamoff(fs::file_size(f) / 2));
         const char byte = char(file.get() ^ 0x01);
         file.seekp(std::streamoff(fs::file_size(f) / 2));
         file.put(byte);
       }},
  };
  for (const auto& [name, damage] : cases) {
    SCOPED_TRACE(name);
    fs::copy_file(fs::path(OZU_BINARY_DIR) / "game" / "records.bin", game_ / "records.bin",
                  fs::copy_options::overwrite_existing);
    damage(game_ / "records.bin");
    Result r = Run({"--game_data_root=" + game_.string(), "--max_frames=1"});
    EXPECT_EQ(r.exit_code, 1) << r.output;
    // The error screen's own text may come after the frame limit closes the window; the load error never does.
    EXPECT_TRUE(Has(r, "records.bin could not be loaded")) << r.output;
  }
}

TEST_F(ProgramTest, AUserFolderThatCannotBeMadeIsNamedWithTheFlag) {
  std::ofstream(dir_ / "blocker").put('x');
  Result r = Run({"--game_data_root=" + game_.string(), "--user_data_root=" + (dir_ / "blocker" / "user").string()});
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_TRUE(Has(r, "The user data folder " + (dir_ / "blocker" / "user").string() + " cannot be made: ")) << r.output;
  EXPECT_TRUE(Has(r, "--user_data_root")) << r.output;
  EXPECT_FALSE(Has(r, "Filesystem error while starting")) << r.output;
}

// The log keeps the previous run's trail, and a file that is not a log (the game image, a save) is never written.
TEST_F(ProgramTest, TheLogIsAppendedToAndAnyOtherFileIsLeftWhole) {
  const std::string log = "--log_file=" + (dir_ / "kept.log").string();
  ASSERT_EQ(Run({"--game_data_root=" + game_.string(), "--max_frames=3", log}).exit_code, 0);
  std::string first = ReadFile(dir_ / "kept.log");
  ASSERT_NE(first.find("Presented 3 frames"), std::string::npos) << first;
  ASSERT_EQ(Run({"--game_data_root=" + game_.string(), "--max_frames=5", log}).exit_code, 0);
  std::string both = ReadFile(dir_ / "kept.log");
  EXPECT_EQ(both.rfind(first, 0), 0u);  // the first run's lines, untouched, then the second's
  EXPECT_NE(both.find("Presented 5 frames", first.size()), std::string::npos) << both;

  const std::string image = ReadFile(game_ / "default.xex");
  Result r = Run({"--game_data_root=" + game_.string(), "--max_frames=3",
                  "--log_file=" + (game_ / "default.xex").string()});
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_TRUE(Has(r, "Cannot use " + (game_ / "default.xex").string() + " as the log file")) << r.output;
  EXPECT_EQ(ReadFile(game_ / "default.xex"), image);
}

// The id of a process that has ended: a killed save's temporaries carry their writer's.
std::string GonePid() {
  pid_t dead = ::fork();
  if (dead < 0) return {};
  if (dead == 0) ::_exit(0);
  ::waitpid(dead, nullptr, 0);
  return std::to_string(dead);
}

// What a save killed half-way leaves beside each saved file goes at the next start. The user folder may hold the
// user's own files, of the same shapes and at any depth: they stay.
TEST_F(ProgramTest, TemporaryFilesOfAKilledSaveAreRemovedAtTheNextStart) {
  const std::string gone = GonePid();
  ASSERT_FALSE(gone.empty());
  const fs::path user = dir_ / "user", profile = user / "profiles" / "0009EA662032B061",
                 title = user / "content" / "4F5A5201";
  const fs::path stale[] = {user / ("leaderboards.bin." + gone + ".0.tmp"),
                            profile / ("63E83FFF." + gone + ".3.tmp"),
                            profile / ("achievements." + gone + ".1.tmp"),
                            title / ("achievements.txt." + gone + ".0.tmp"),
                            title / "profile" / ("63E83FFF." + gone + ".2.tmp")};
  const fs::path kept[] = {user / ("notes." + gone + ".0.tmp"),
                           // a saved file's name with ".tmp": the writer never makes it, so it may be the user's
                           user / "leaderboards.bin.tmp",
                           profile / "DEADBEEF.tmp",
                           title / "profile" / "63E83FFF.tmp",
                           user / "docs" / "deep" / ("notes." + gone + ".0.tmp"),
                           user / "docs" / "deep" / "notes.999999.0.tmp",
                           user / "docs" / "leaderboards.bin.tmp",
                           user / "docs" / ("leaderboards.bin." + gone + ".0.tmp"),
                           user / "profiles" / "notes" / ("63E83FFF." + gone + ".0.tmp"),
                           profile / "notes.tmp",
                           profile / ("notes." + gone + ".0.tmp"),
                           profile / "deep" / ("63E83FFF." + gone + ".0.tmp"),
                           title / ("notes.txt." + gone + ".0.tmp"),
                           // near misses of the stores' own names
                           user / ("leaderboards.bin2." + gone + ".0.tmp"),
                           user / ("leaderboards.bin." + gone + ".tmp"),
                           user / ("leaderboards.bin." + gone + ".0.TMP"),
                           user / ("leaderboards.bin." + std::to_string(::getpid()) + ".0.tmp"),  // a live writer's
                           user / "leaderboards.bin.99999999999999999999.0.tmp",  // no process's number
                           profile / ("63E83FF." + gone + ".0.tmp"),
                           profile / ("63E83FFF0." + gone + ".0.tmp"),
                           profile / ("63e83fff." + gone + ".0.tmp"),
                           profile / ("achievements2." + gone + ".0.tmp"),
                           title / "profile" / "63E83FF.tmp",
                           // folders that are not a player's or the title's
                           user / "profiles" / "0009EA662032B0610" / ("63E83FFF." + gone + ".0.tmp"),
                           user / "profiles" / "0009EA662032B06" / ("63E83FFF." + gone + ".0.tmp"),
                           user / "content" / "4F5A52010" / "profile" / ("63E83FFF." + gone + ".0.tmp"),
                           // reached through a link from profiles/<id>: not the user folder's own
                           dir_ / "elsewhere" / ("63E83FFF." + gone + ".0.tmp"),
                           dir_ / "elsewhere" / ("achievements." + gone + ".0.tmp")};
  auto make = [](const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << file.filename().string();
  };
  for (const fs::path& file : stale) make(file);
  for (const fs::path& file : kept) make(file);
  // Beside the config too, the program's own folder: a save of the settings killed half-way.
  program_ = ozu::test::ProgramIn(dir_ / "bin");
  const fs::path config = dir_ / "bin" / "ozu_recompiled.toml";
  const fs::path config_stale = config.string() + "." + gone + ".0.tmp", config_kept = config.string() + ".tmp";
  make(config_stale);
  make(config_kept);
  fs::create_directory_symlink(dir_ / "elsewhere", user / "profiles" / "0009EA662032B062");
  // A link with a stale temporary's name: the writer makes plain files only, so it is someone else's.
  const fs::path link = profile / ("achievements." + gone + ".2.tmp");
  make(dir_ / "linked_target");
  fs::create_symlink(dir_ / "linked_target", link);
  Result r = Run({"--game_data_root=" + game_.string(), "--max_frames=3"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(Has(r, "Removed 5 temporary file(s) left by an interrupted save\n")) << r.output;
  EXPECT_TRUE(Has(r, "Removed 1 temporary file(s) left by an interrupted save of " + config.string())) << r.output;
  EXPECT_FALSE(fs::exists(config_stale));
  EXPECT_EQ(ReadFile(config_kept), config_kept.filename().string());
  for (const fs::path& file : stale) EXPECT_FALSE(fs::exists(file)) << file;
  for (const fs::path& file : kept) EXPECT_EQ(ReadFile(file), file.filename().string()) << file;
  EXPECT_TRUE(fs::is_symlink(link)) << link;
  EXPECT_EQ(ReadFile(dir_ / "linked_target"), "linked_target");
}

// A folder of the user folder that is a link (the players' folder, the titles' folder, a title's settings) leads
// to files that are not the user folder's own: the clean-up takes nothing through it, however its names look.
TEST_F(ProgramTest, TheCleanUpOfAKilledSaveFollowsNoLinkOutOfTheUserFolder) {
  const std::string gone = GonePid();
  ASSERT_FALSE(gone.empty());
  const fs::path user = dir_ / "user", outside = dir_ / "elsewhere";
  struct Layout {
    const char* name;
    fs::path link;                // in the user folder, to `outside`
    std::vector<fs::path> files;  // in `outside`, named as a killed save leaves them
  };
  const std::vector<Layout> layouts = {
      {"the players' folder", user / "profiles",
       {fs::path("0009EA662032B061") / ("63E83FFF." + gone + ".0.tmp"),
        fs::path("0009EA662032B061") / ("achievements." + gone + ".0.tmp")}},
      {"the titles' folder", user / "content",
       {fs::path("4F5A5201") / ("achievements.txt." + gone + ".0.tmp"),
        fs::path("4F5A5201") / "profile" / ("63E83FFF." + gone + ".0.tmp")}},
      {"a title's settings", user / "content" / "4F5A5201" / "profile", {"63E83FFF." + gone + ".0.tmp"}},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    fs::remove_all(user);
    fs::remove_all(outside);
    fs::create_directories(layout.link.parent_path());
    for (const fs::path& file : layout.files) {
      fs::create_directories((outside / file).parent_path());
      std::ofstream(outside / file) << file.filename().string();
    }
    fs::create_directory_symlink(outside, layout.link);
    Result r = Run({"--game_data_root=" + game_.string(), "--max_frames=3"});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_FALSE(Has(r, "temporary file(s) left by an interrupted save")) << r.output;
    EXPECT_TRUE(Has(r, layout.link.string() + " is a link to " + outside.string() +
                           "; the program never reads or writes through a link in the user folder"))
        << r.output;
    for (const fs::path& file : layout.files) EXPECT_EQ(ReadFile(outside / file), file.filename().string()) << file;
  }
}

// Leaving through the start menu's "Exit game" writes the same closing lines as the window closing.
TEST_F(ProgramTest, ExitGameWritesTheClosingSummary) {
  // A skips each splash phase; on the start menu up wraps to the exit item; the confirmation opens on "no".
  std::ofstream(dir_ / "exit.txt") << "10 0 a 1\n12 0 a 0\n70 0 a 1\n72 0 a 0\n"
                                      "140 0 dpad_up 1\n142 0 dpad_up 0\n150 0 a 1\n152 0 a 0\n"
                                      "160 0 dpad_down 1\n162 0 dpad_down 0\n170 0 a 1\n172 0 a 0\n";
  Result r = Run({"--game_data_root=" + game_.string(), "--max_frames=1000", "--throttle=false",
                  "--input_script=" + (dir_ / "exit.txt").string()});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  for (const char* line : {"Title asked for the system menu", "State hash: ", "Audio output: ",
                           "Title terminated; hard-exiting process."})
    EXPECT_TRUE(Has(r, line)) << line << "\n" << r.output;
  EXPECT_FALSE(Has(r, "Presented 1000 frames")) << r.output;
}

// The program in the background on the test's game and `user` folders; its stderr on `stderr_fd` if one is given,
// else dropped with stdout. `environment`: `NAME=value` words (quoted for the shell) set for the program alone.
pid_t StartProgram(const fs::path& game, const fs::path& user, const fs::path& log, const std::string& extra = "",
                   int stderr_fd = -1, const std::string& environment = "") {
  std::ostringstream cmd;
  cmd << "exec " << (environment.empty() ? "" : "env " + environment + " ") << ozu::test::Program().string()
      << " --headless=true --gpu_plugin= " << extra
      << " --game_data_root=" << game.string() << " --user_data_root=" << user.string()
      << " --log_file=" << log.string() << (stderr_fd >= 0 ? " >/dev/null" : " >/dev/null 2>&1");
  return ozu::test::StartShell(cmd.str(), stderr_fd);
}

// Fills the pipe of the writing end `write_fd` until a write fails (errno says why). Through a description of its
// own, so the program's writes to it stay blocking. The descriptor to close afterwards, or -1.
int FillPipe(int write_fd) {
  int fill = ::open(("/proc/self/fd/" + std::to_string(write_fd)).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fill < 0) return -1;
  const std::string block(4096, 'x');
  while (::write(fill, block.data(), block.size()) > 0) {
  }
  return fill;
}

// SIGINT, SIGTERM and SIGXCPU (the soft CPU time limit) close the program as its close button does: the hash
// taken on the title's thread, the closing lines, exit code 0.
TEST_F(ProgramTest, ASignalClosesTheProgramWithItsClosingLines) {
  for (int signal : {SIGINT, SIGTERM, SIGXCPU}) {
    SCOPED_TRACE(signal);
    const fs::path log = dir_ / ("signal" + std::to_string(signal) + ".log");
    pid_t child = StartProgram(game_, dir_ / "user", log, "--start_mode=1");
    ASSERT_GE(child, 0);
    // Signalled once the round runs.
    EXPECT_TRUE(WaitForLine(child, log, "Round started")) << ReadFile(log);
    ::kill(child, signal);
    const int exit_code = WaitForExit(child);
    std::string text = ReadFile(log);
    EXPECT_EQ(exit_code, 0) << text;
    for (const std::string& line : {"Signal " + std::to_string(signal) + " received; closing", "State hash: "s,
                                   "Audio output: "s, "Title terminated; hard-exiting process."s})
      EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
}

TEST_F(ProgramTest, AQuitRequestClosesTheWindowAndExitsZero) {
  // SDL turns SIGTERM into a quit request, as when the desktop closes the window. The signal is sent once the log
  // shows the title loaded (SDL is up by then), however long a busy machine takes to get there.
  const fs::path log = dir_ / "log.txt";
  pid_t child = StartProgram(game_, dir_ / "user", log);
  ASSERT_GT(child, 0);
  ASSERT_TRUE(WaitForLine(child, log, "Loaded game")) << ReadFile(log);
  ::kill(child, SIGTERM);
  EXPECT_EQ(WaitForExit(child), 0) << ReadFile(log);
  const std::string output = ReadFile(log);
  EXPECT_NE(output.find("Window closing, shutting down..."), std::string::npos) << output;
  EXPECT_NE(output.find("Title terminated; hard-exiting process."), std::string::npos) << output;
}

// Signals sent to a stopped program (a stopped job that a shell or `timeout` signals and continues) come as one:
// the one close, its lines written once, and no quick exit that would cut its saves off.
TEST_F(ProgramTest, ASecondSignalDuringTheCloseKeepsTheClosingLines) {
  const fs::path log = dir_ / "twice.log";
  pid_t child = StartProgram(game_, dir_ / "user", log, "--start_mode=1");
  ASSERT_GT(child, 0);
  ASSERT_TRUE(WaitForLine(child, log, "Round started")) << ReadFile(log);
  ::kill(child, SIGSTOP);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status));
  ::kill(child, SIGINT);
  ::kill(child, SIGTERM);
  ::kill(child, SIGCONT);
  EXPECT_EQ(WaitForExit(child), 0) << ReadFile(log);
  const std::string text = ReadFile(log);
  for (const char* line : {"Signal 2 received; closing", "State hash: ", "Audio output: ", "Frames: "})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  for (const char* line : {"State hash: ", "Audio output: "})
    EXPECT_EQ(text.find(line), text.rfind(line)) << "written twice: " << line << "\n" << text;
  EXPECT_EQ(text.find("exiting at once"), std::string::npos) << text;
}

std::vector<std::string> SavingRound(const fs::path& game);

// The round of SavingRound as StartProgram's flags (it gives the game folder), played on until a signal closes it.
std::string SavingRoundUntilClosed(const fs::path& game) {
  std::string flags = "--max_frames=1000000";
  for (const std::string& arg : SavingRound(game))
    if (arg.rfind("--max_frames=", 0) != 0 && arg.rfind("--game_data_root=", 0) != 0) flags += " '" + arg + "'";
  return flags;
}

// The first close stuck on the save of the game over (its disk does not answer): a second signal still ends the
// program at once, naming the save it cuts off, with exit code 1; the file keeps what it held before.
TEST_F(ProgramTest, ASecondSignalEndsTheProgramEvenWhileTheFirstCloseIsStuck) {
  const fs::path log = dir_ / "stuck.log", user = dir_ / "user", scores = user / "leaderboards.bin";
  auto& store = vos::system::xam::LeaderboardStore::Get();
  store.SetRoot(user);
  ASSERT_TRUE(store.WriteScore(0, 7, "Ann", 4200));
  store.SetRoot({});
  const std::string saved = ReadFile(scores);
  ozu::test::FlushGate gate(dir_, "leaderboards.bin");
  pid_t child = StartProgram(game_, user, log, SavingRoundUntilClosed(game_), -1, gate.Environment());
  ASSERT_GE(child, 0);
  ASSERT_TRUE(WaitUntil(child, [&] { return gate.Holding(); }, "the save held in its flush")) << ReadFile(log);
  ::kill(child, SIGINT);
  ASSERT_TRUE(WaitForLine(child, log, "Closing: waiting for the save of " + scores.string() + " to finish"))
      << ReadFile(log);
  ::kill(child, SIGTERM);
  EXPECT_EQ(WaitForExit(child), 1) << ReadFile(log);
  const std::string text = ReadFile(log);
  for (const std::string& line :
       {"Game over: mode 5, score 450"s, "Signal 2 received; closing"s, "Signal 15 again; exiting at once"s,
        "The save of " + scores.string() + " is abandoned (a second signal); the file is left as it was before it",
        "Audio output: "s, "Frames: "s})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  EXPECT_EQ(text.find("Title terminated"), std::string::npos) << "the first close ended it\n" << text;
  EXPECT_EQ(ReadFile(scores), saved);
}

// The options a player changed and has not left are saved by the close as leaving the options menu saves them,
// whether the window closes (--max_frames) or a signal comes: the next start has them.
TEST_F(ProgramTest, OptionsChangedAndNotYetSavedAreSavedByTheClose) {
  auto keys = [&](int backs, const fs::path& user, const std::string& frames) {
    std::ofstream(dir_ / "keys.txt") << OptionsScript(backs);
    return Run({"--game_data_root=" + game_.string(), "--throttle=false",
                "--input_script=" + (dir_ / "keys.txt").string(), "--user_data_root=" + user.string(), frames});
  };
  // The game's own save: out of the options, the profile prompt shows and the slot is written.
  Result left = keys(2, dir_ / "left", "--max_frames=1400");
  ASSERT_EQ(left.exit_code, 0) << left.output;
  ASSERT_TRUE(Has(left, "Screen: profile prompt")) << left.output;
  const std::string saved = ReadFile(OptionsSlot(dir_ / "left"));
  ASSERT_FALSE(saved.empty()) << left.output;
  for (int backs : {0, 1}) {
    SCOPED_TRACE(backs);
    const fs::path user = dir_ / ("closed" + std::to_string(backs));
    Result r = keys(backs, user, "--max_frames=1400");
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_FALSE(Has(r, "Screen: profile prompt")) << r.output;
    EXPECT_FALSE(Has(r, "lost")) << r.output;
    EXPECT_EQ(ReadFile(OptionsSlot(user)), saved) << r.output;
  }
  // SIGTERM once the player is back on the options menu, the change made.
  std::ofstream(dir_ / "keys.txt") << OptionsScript(1);
  const fs::path log = dir_ / "signal.log", user = dir_ / "signalled";
  pid_t child = StartProgram(game_, user, log, "--throttle=false --input_script=" + (dir_ / "keys.txt").string());
  ASSERT_GT(child, 0);
  const auto back_on_the_menu = [&] { return Count(ReadFile(log), "Screen: options") == 2; };
  ASSERT_TRUE(WaitUntil(child, back_on_the_menu, "the options menu again")) << ReadFile(log);
  ::kill(child, SIGTERM);
  EXPECT_EQ(WaitForExit(child), 0) << ReadFile(log);
  EXPECT_EQ(ReadFile(OptionsSlot(user)), saved) << ReadFile(log);
}

// A change the close cannot save (the player's folder may not be written) is named, and the exit code is 1.
TEST_F(ProgramTest, OptionsTheCloseCannotSaveAreNamedAndTheExitCodeIsOne) {
  const fs::path user = dir_ / "user", slot = OptionsSlot(user);
  auto keys = [&](int backs, const std::string& environment) {
    std::ofstream(dir_ / "keys.txt") << OptionsScript(backs);
    return Run({"--game_data_root=" + game_.string(), "--throttle=false",
                "--input_script=" + (dir_ / "keys.txt").string(), "--max_frames=1400"},
               true, true, environment);
  };
  ASSERT_EQ(keys(2, "").exit_code, 0);
  const std::string saved = ReadFile(slot);
  ASSERT_FALSE(saved.empty());
  ASSERT_EQ(::chmod(slot.parent_path().c_str(), 0555), 0);
  Result r = keys(0, ozu::test::WithoutFileOverride());
  ::chmod(slot.parent_path().c_str(), 0755);
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_TRUE(Has(r, "Profile setting file " + slot.string() + " is not saved")) << r.output;
  EXPECT_TRUE(Has(r, "they are lost with this exit")) << r.output;
  EXPECT_EQ(ReadFile(slot), saved);
}

// A second signal while the close's save of an Options change flushes its folder (a slow disk): the file holds the
// change, so the close says the save is made and its flush cut off, and names nothing as lost beside it.
TEST_F(ProgramTest, ASaveMadeWhoseFolderFlushASecondSignalCutsOffIsNotNamedLost) {
  std::ofstream(dir_ / "keys.txt") << OptionsScript(1);
  const fs::path log = dir_ / "cut.log", user = dir_ / "user";
  ozu::test::FlushGate gate(dir_, "/profiles/", true);
  pid_t child = StartProgram(game_, user, log, "--throttle=false --input_script=" + (dir_ / "keys.txt").string(), -1,
                             gate.Environment());
  ASSERT_GT(child, 0);
  const auto back_on_the_menu = [&] { return Count(ReadFile(log), "Screen: options") == 2; };
  ASSERT_TRUE(WaitUntil(child, back_on_the_menu, "the options menu again")) << ReadFile(log);
  ::kill(child, SIGTERM);
  ASSERT_TRUE(WaitUntil(child, [&] { return gate.Holding(); }, "the folder's flush held")) << ReadFile(log);
  ::kill(child, SIGTERM);
  EXPECT_EQ(WaitForExit(child), 1) << ReadFile(log);
  const std::string text = ReadFile(log);
  EXPECT_NE(text.find("The save of " + OptionsSlot(user).string() +
                      " is made, but the flush of its folder was cut off (a second signal)"),
            std::string::npos)
      << text;
  for (const char* line : {"last saves were not made", "lost with this exit"})
    EXPECT_EQ(text.find(line), std::string::npos) << line << "\n" << text;
  EXPECT_EQ(ReadFile(OptionsSlot(user)).size(), 48u) << text;
}

// The saved files of a user folder by their place in it, the lock left out.
std::map<fs::path, std::string> SavedFiles(const fs::path& user) {
  std::map<fs::path, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(user))
    if (entry.is_regular_file() && entry.path().filename() != "ozu_recompiled.lock")
      files[fs::relative(entry.path(), user)] = ReadFile(entry.path());
  return files;
}

// The game over asks for its saves (the score, the options slot) a frame after it ends the round: a close in its
// very frame makes them all the same, as playing on does.
TEST_F(ProgramTest, ACloseInTheFrameOfTheGameOverKeepsTheRound) {
  auto closed_at = [&](int frames, const fs::path& user) {
    std::vector<std::string> args = SavingRound(game_);
    for (std::string& arg : args)
      if (arg.rfind("--max_frames=", 0) == 0) arg = "--max_frames=" + std::to_string(frames);
    args.push_back("--user_data_root=" + user.string());
    fs::remove_all(user);
    return Run(args);
  };
  Result played = closed_at(2000, dir_ / "played");
  ASSERT_EQ(played.exit_code, 0) << played.output;
  const std::map<fs::path, std::string> saved = SavedFiles(dir_ / "played");
  ASSERT_TRUE(saved.count("leaderboards.bin") &&
              saved.count(fs::relative(OptionsSlot(dir_ / "played"), dir_ / "played")))
      << testing::PrintToString(saved);
  // The frame of the game over: the first frame limit whose run says it. Where it was last found, else looked for.
  auto game_over_by = [&](int frames) { return Has(closed_at(frames, dir_ / "probe"), "Game over: mode 5"); };
  int without = 868, with = 869;
  if (game_over_by(without) || !game_over_by(with))
    for (without = 0, with = 2000; with - without > 1;) {
      const int frames = (without + with) / 2;
      (game_over_by(frames) ? with : without) = frames;
    }
  Result r = closed_at(with, dir_ / "closed");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(Has(r, "Presented " + std::to_string(with) + " frames")) << r.output;
  EXPECT_FALSE(Has(r, "lost")) << r.output;
  EXPECT_EQ(SavedFiles(dir_ / "closed"), saved) << r.output;
}

// One program at a time on a user folder: two would each rewrite the saves from what they read at start, and one
// would lose the other's. A second start is refused, naming the folder; a killed holder blocks nothing, and what
// was saved before the kill is all there.
TEST_F(ProgramTest, AUserFolderInUseRefusesASecondProgramUntilTheFirstEnds) {
  const fs::path user = dir_ / "user";
  auto& store = vos::system::xam::LeaderboardStore::Get();
  store.SetRoot(user);
  ASSERT_TRUE(store.WriteScore(0, 7, "Ann", 4200));
  const std::string saved = ReadFile(user / "leaderboards.bin");

  const fs::path log = dir_ / "first.log";
  pid_t first = StartProgram(game_, user, log);  // on the front end: no round, no score of its own
  ASSERT_GT(first, 0);
  ASSERT_TRUE(WaitForLine(first, log, "Loaded game")) << ReadFile(log);
  // What the first would leave if killed in the middle of a save.
  const fs::path half = user / ("leaderboards.bin." + std::to_string(first) + ".0.tmp");
  std::ofstream(half) << "half";

  // Refused at once, before the game loads; a copy that waited for the lock instead would wait for ever.
  Result second = Run({"--game_data_root=" + game_.string(), "--max_frames=3"}, true, true, "", 60);
  EXPECT_EQ(second.exit_code, 1) << second.output;
  EXPECT_TRUE(Has(second, "The user data folder " + user.string() +
                              " is in use by another copy of the program (process " + std::to_string(first) + ")"))
      << second.output;
  EXPECT_FALSE(Has(second, "Window closing")) << second.output;
  EXPECT_TRUE(fs::exists(half));  // the first may still be writing it
  // The lock is the folder's own: a copy on a folder beside it runs.
  Result beside = Run({"--game_data_root=" + game_.string(), "--max_frames=3",
                       "--user_data_root=" + (dir_ / "user_beside").string()});
  EXPECT_EQ(beside.exit_code, 0) << beside.output;

  ::kill(first, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(first, &status, 0), first);
  Result third = Run({"--game_data_root=" + game_.string(), "--max_frames=3"});
  EXPECT_EQ(third.exit_code, 0) << third.output;
  EXPECT_TRUE(Has(third, "Removed 1 temporary file(s) left by an interrupted save")) << third.output;
  EXPECT_FALSE(fs::exists(half));
  EXPECT_EQ(ReadFile(user / "leaderboards.bin"), saved);
  store.Reset();
  ASSERT_EQ(store.Ranked(0).size(), 1u);
  EXPECT_EQ(store.Ranked(0)[0].score, 4200);
  store.SetRoot({});
}

// What stands where the program would make its lock file, its user folder or its log is refused with what it is,
// exit code 1, and left as it is: no link is followed, nothing is made through one, and no file outside the user
// folder is written.
TEST_F(ProgramTest, WhatStandsInPlaceOfTheLockTheUserFolderOrTheLogIsRefusedAndLeftAsItIs) {
  const fs::path user = dir_ / "user", lock = user / "ozu_recompiled.lock", mine = dir_ / "mine.txt";
  const std::string kMine = "a file of the user's own\n";
  const std::string kLockRefused = "The lock file " + lock.string() + " of the user data folder cannot be used: ";
  struct Case {
    const char* name;
    std::function<void()> prepare;
    std::vector<std::string> flags;
    std::string expected;
    fs::path never_made;  // outside the user folder
  };
  const std::vector<Case> cases = {
      {"the lock a link to a file of the user's", [&] { fs::create_symlink(mine, lock); }, {},
       kLockRefused + "it is a symbolic link, and the program never writes through one", {}},
      {"the lock a link that leads nowhere", [&] { fs::create_symlink(dir_ / "made" / "lock", lock); }, {},
       kLockRefused + "it is a symbolic link", dir_ / "made"},
      {"the lock a second name of a file of the user's", [&] { fs::create_hard_link(mine, lock); }, {},
       kLockRefused + "it has other names (hard links)", {}},
      {"the lock a folder", [&] { fs::create_directory(lock); }, {}, kLockRefused + "it is a folder", {}},
      {"the lock a FIFO", [&] { ASSERT_EQ(::mkfifo(lock.c_str(), 0644), 0); }, {},
       kLockRefused + "it is not a regular file", {}},
      {"the user folder a link that leads nowhere",
       [&] {
         fs::remove_all(user);
         fs::create_symlink(dir_ / "made" / "user", user);
       },
       {}, "The user data folder " + user.string() + " cannot be made: " + user.string() + " is a link to " +
               (dir_ / "made" / "user").string() + ", which does not exist",
       dir_ / "made"},
      {"the cache folder a link that leads nowhere",
       [&] { fs::create_directory_symlink(dir_ / "made" / "cache", dir_ / "cache"); },
       {"--cache_root=" + (dir_ / "cache").string()},
       "The cache folder " + (dir_ / "cache").string() + " cannot be made: " + (dir_ / "cache").string() +
           " is a link to " + (dir_ / "made" / "cache").string() + ", which does not exist",
       dir_ / "made"},
      {"the cache folder a file", [&] { std::ofstream(dir_ / "cache") << "x"; },
       {"--cache_root=" + (dir_ / "cache").string()},
       "The cache folder " + (dir_ / "cache").string() + " cannot be made: it is not a folder", {}},
      {"the log a new folder", [] {}, {"--log_file=" + (dir_ / "made").string() + "/"},
       "Cannot use " + (dir_ / "made").string() + "/ as the log file: it names a folder", dir_ / "made"},
      {"the log a link that leads nowhere", [&] { fs::create_symlink(dir_ / "made" / "log.txt", dir_ / "link.log"); },
       {"--log_file=" + (dir_ / "link.log").string()},
       "Cannot use " + (dir_ / "link.log").string() + " as the log file: it is a link to " +
           (dir_ / "made" / "log.txt").string() + ", which does not exist",
       dir_ / "made"},
      {"the log's folder a link that leads nowhere",
       [&] { fs::create_directory_symlink(dir_ / "made" / "logs", dir_ / "logs"); },
       {"--log_file=" + (dir_ / "logs" / "deeper" / "log.txt").string()},
       "Cannot use " + (dir_ / "logs" / "deeper" / "log.txt").string() + " as the log file: " +
           (dir_ / "logs").string() + " is a link to " + (dir_ / "made" / "logs").string() +
           ", which does not exist",
       dir_ / "made"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(user);
    fs::remove_all(dir_ / "made");
    for (const char* link : {"link.log", "logs", "cache"}) fs::remove(dir_ / link);
    fs::create_directories(user);
    std::ofstream(mine, std::ios::binary | std::ios::trunc) << kMine;
    c.prepare();
    std::vector<std::string> args = {"--game_data_root=" + game_.string(), "--max_frames=3"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    Result r = Run(args);
    EXPECT_EQ(r.exit_code, 1) << r.output;
    EXPECT_TRUE(Has(r, c.expected)) << r.output;
    EXPECT_FALSE(Has(r, "Loaded game")) << r.output;
    EXPECT_EQ(ReadFile(mine), kMine);
    if (!c.never_made.empty()) {
      EXPECT_FALSE(fs::exists(fs::symlink_status(c.never_made))) << c.never_made;
    }
  }
  fs::remove_all(user);
}

// A log on a disk that takes no more (here a file size limit on the program, as a full disk fails its writes) costs
// only log lines: said once on stderr, the round played and its score saved, exit code 0.
TEST_F(ProgramTest, ALogThatCannotBeWrittenCostsOnlyItsLines) {
  const fs::path log = dir_ / "full.log";
  constexpr size_t kLimit = 16 * 1024;  // bytes: bash's ulimit -f counts KiB
  {
    std::ofstream out(log, std::ios::binary);
    const std::string line = "[00:00:00.000] [core] [info] an earlier run\n";
    std::string text;
    while (text.size() + line.size() <= kLimit) text += line;
    text.append(kLimit - text.size(), '.');
    out << text;
  }
  // Past the limit a write fails with EFBIG instead of ending the program (with SIGXFSZ).
  const std::string limited = "bash -c 'ulimit -f " + std::to_string(kLimit / 1024) + "; exec \"$0\" \"$@\"'";
  Result r = Run({"--game_data_root=" + game_.string(), "--log_file=" + log.string(), "--start_mode=5",
                  "--random_seed=2024", "--throttle=false", "--max_frames=2000",
                  "--input_script=" + (fs::path(OZU_SOURCE_DIR) / "tests/replays/mode5_zones/input.txt").string()},
                 true, true, limited);
  EXPECT_EQ(r.exit_code, 0) << r.output;
  const std::string said = "The log file " + log.string() + " cannot be written (";
  ASSERT_NE(r.output.find(said), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find(said), r.output.rfind(said)) << r.output;
  EXPECT_FALSE(Has(r, "LOG ERROR")) << r.output;  // spdlog's own report of each failed write
  EXPECT_TRUE(Has(r, "Game over: mode 5, score 450")) << r.output;  // the console has every line
  EXPECT_TRUE(Has(r, "Title terminated; hard-exiting process.")) << r.output;
  EXPECT_EQ(fs::file_size(log), kLimit);
  auto& store = vos::system::xam::LeaderboardStore::Get();
  store.SetRoot(dir_ / "user");
  std::vector<int64_t> saved;
  for (uint32_t view = 0; view < 6; ++view)
    for (const auto& entry : store.Ranked(view)) saved.push_back(entry.score);
  store.SetRoot({});
  EXPECT_EQ(saved, std::vector<int64_t>{450}) << r.output;
}

// A person trying the program from a terminal: the answers come at once, and nothing starts.
TEST_F(ProgramTest, HelpAndVersionAnswerAndStartNothing) {
  for (const char* ask : {"--help", "-h"}) {
    SCOPED_TRACE(ask);
    Result r = Run({ask, "--game_data_root=" + game_.string()});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    for (const char* text : {"Usage: ozu_recompiled --game_data_root=<folder>", "OZU_<name>=value",
                             "ozu_recompiled.toml",
                             "  --game_data_root=<path>  [Storage]  default: (required; game in the shipped config)",
                             "  --max_frames=<number>  [Testing]  default: 0", "  --headless[=true|false]",
                             "  --bind_console=<key>  [Binds]  default: Backtick", "  --version"})
      EXPECT_TRUE(Has(r, text)) << text << "\n" << r.output;
    EXPECT_FALSE(Has(r, "Unknown flag")) << r.output;
    EXPECT_FALSE(fs::exists(dir_ / "log.txt"));
    EXPECT_FALSE(fs::exists(dir_ / "user"));
  }
  std::ifstream cmake(fs::path(OZU_SOURCE_DIR) / "CMakeLists.txt");
  std::string project((std::istreambuf_iterator<char>(cmake)), std::istreambuf_iterator<char>());
  size_t at = project.find("project(ozu_recompiled VERSION ");
  ASSERT_NE(at, std::string::npos);
  at += std::string("project(ozu_recompiled VERSION ").size();
  std::string version = project.substr(at, project.find(' ', at) - at);
  Result r = Run({"--version"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.output, "ozu_recompiled " + version + "\n");
}

// The flags page's table (found by its header line) is what the program itself says of its flags, and the README's
// short table of the flags a player uses names only flags there are.
TEST_F(ProgramTest, TheFlagsPagesTableIsTheOneTheProgramPrints) {
  Result r = Run({"--help=markdown"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  std::ifstream page(fs::path(OZU_SOURCE_DIR) / "docs" / "flags.md");
  std::string table, line;
  bool inside = false;
  while (std::getline(page, line)) {
    if (line == "| flag | default | meaning |") inside = true;
    if (inside && line.rfind("|", 0) != 0) break;
    if (inside) table += line + "\n";
  }
  EXPECT_EQ(table, r.output) << "regenerate the rows of docs/flags.md with: ozu_recompiled --help=markdown";
  // Every note belongs to a flag the program has: a renamed flag leaves none behind.
  for (const std::string& name : ozu::NotedFlagNames())
    EXPECT_TRUE(Has(r, "| `" + name + "` |")) << name;
  std::ifstream readme(fs::path(OZU_SOURCE_DIR) / "README.md");
  int named = 0;
  while (std::getline(readme, line)) {
    if (line.rfind("| `--", 0) != 0) continue;
    const size_t end = line.find_first_of("=`", 5);
    ++named;
    EXPECT_TRUE(Has(r, "| `" + line.substr(5, end - 5) + "` |")) << line;
  }
  EXPECT_GT(named, 0) << "the README's table of the flags a player uses is not found";
}

// An unknown flag is said in the log as well as on stderr, once each.
TEST_F(ProgramTest, AnUnknownFlagIsLogged) {
  Result r = Run({"--no_such_flag=1"});
  EXPECT_EQ(r.exit_code, 1);  // no game folder
  std::ifstream in(dir_ / "log.txt");
  std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(log.find("[warning] Unknown flag --no_such_flag=1 (ignored)"), std::string::npos) << log;
  std::string stderr_text = r.output.substr(0, r.output.size() - log.size());
  size_t first = stderr_text.find("Unknown flag --no_such_flag=1 (ignored)");
  EXPECT_NE(first, std::string::npos) << stderr_text;
  EXPECT_EQ(stderr_text.find("Unknown flag", first + 1), std::string::npos) << stderr_text;
}

// With no display the program gives SDL a driver with no window before any library looks for one: its own line
// comes first (no Wayland "XDG_RUNTIME_DIR is invalid"), a warning, and only a run that needs no person goes on.
TEST_F(ProgramTest, WithNoDisplayOnlyARunThatNeedsNoPersonGoesOn) {
  const std::string kSaid =
      "[warning] no display: the game runs without a window; set DISPLAY, or pass --headless=true for a run "
      "without one";
  const std::string kEnds =
      "[error] no display: the game cannot open its window and ends (exit code 1); set DISPLAY, or pass "
      "--headless=true for a run without one";
  const std::string no_display =
      "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR SDL_AUDIODRIVER=dummy";
  auto first_line = [](const std::string& text) { return text.substr(0, text.find('\n')); };
  {
    // A run that waits for a person ends before the game loads; one that goes on is stopped as soon as it has
    // loaded the game, so the failure shows at once, not at the time limit.
    const fs::path log = dir_ / "waits.log";
    std::ostringstream cmd;
    cmd << "exec " << no_display << " " << ozu::test::Program().string() << " --gpu_plugin= --game_data_root="
        << game_.string() << " --user_data_root=" << (dir_ / "user").string() << " --log_file=" << log.string()
        << " >" << (dir_ / "waits.out").string() << " 2>&1";
    pid_t child = ozu::test::StartShell(cmd.str());
    ASSERT_GE(child, 0);
    const bool loaded = WaitForLine(child, log, "Loaded game");
    if (loaded) ::kill(child, SIGKILL);
    const int exit_code = WaitForExit(child);
    const std::string text = ReadFile(log);
    EXPECT_FALSE(loaded) << text;
    EXPECT_EQ(exit_code, 1) << text;
    EXPECT_NE(text.find(kEnds), std::string::npos) << text;
    EXPECT_EQ(text.find(kSaid), std::string::npos) << text;
    const std::string said = ReadFile(dir_ / "waits.out");
    EXPECT_NE(first_line(said).find(kEnds), std::string::npos) << said;
  }

  Result ran = Run({"--game_data_root=" + game_.string(), "--max_frames=5"}, true, false, no_display);
  EXPECT_EQ(ran.exit_code, 0) << ran.output;
  EXPECT_NE(first_line(ran.output).find(kSaid), std::string::npos) << ran.output;
  EXPECT_TRUE(Has(ran, "Title terminated; hard-exiting process.")) << ran.output;
}

// An X display named that cannot be opened (its server not running) is said in the program's own line, first: no
// other driver's library says its own before it (Wayland's "XDG_RUNTIME_DIR is invalid").
TEST_F(ProgramTest, AnXDisplayThatCannotBeOpenedIsSaidFirstInTheProgramsOwnWords) {
  // No X server takes a display number this high here; the test's own Xvfb servers take the lowest free ones.
  const std::string unopened =
      "env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR DISPLAY=:4711 SDL_AUDIODRIVER=dummy";
  Result ran = Run({"--game_data_root=" + game_.string(), "--max_frames=5"}, true, false, unopened);
  EXPECT_EQ(ran.exit_code, 0) << ran.output;
  const std::string first = ran.output.substr(0, ran.output.find('\n'));
  EXPECT_NE(first.find("[warning] the display DISPLAY=:4711 cannot be opened: the game runs without a window"),
            std::string::npos)
      << ran.output;
  EXPECT_FALSE(Has(ran, "XDG_RUNTIME_DIR")) << ran.output;
}

// A person with no display who gave a wrong value learns of the value first, not after mending the display.
TEST_F(ProgramTest, WithNoDisplayAWrongFlagValueIsSaidBeforeTheDisplay) {
  const std::string no_display =
      "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR SDL_AUDIODRIVER=dummy";
  const std::pair<std::string, std::string> cases[] = {
      {"--start_mode=8",
       "Invalid value for flag --start_mode: '8' (expected a game mode from 0 to 7, or -1 to start in the front "
       "end)"},
      {"--random_seed=-1", "Invalid value for flag --random_seed: '-1'"},
      {"--voscrt_heap_size_mb=8", "Invalid value for flag --voscrt_heap_size_mb: '8'"},
      {"--game_data_root=" + (dir_ / "nope").string(), "--game_data_root does not exist: " + (dir_ / "nope").string()},
      {"--gpu_plugin=opengI", "Failed to load GPU plugin 'opengI': there is no GPU plugin of that name"},
  };
  for (const auto& [arg, said] : cases) {
    SCOPED_TRACE(arg);
    std::vector<std::string> args = {"--game_data_root=" + game_.string(), arg};
    Result r = Run(args, true, false, no_display);
    EXPECT_EQ(r.exit_code, 1) << r.output;
    EXPECT_TRUE(Has(r, said)) << r.output;
    EXPECT_FALSE(Has(r, "no display")) << r.output;
  }
}

TEST_F(ProgramTest, HeadlessMessageBoxesAreOnlyLogged) {
  Result r = Run({});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(Has(r, "Message box (not shown): --game_data_root was not provided.")) << r.output;
}

// What the environment does to the program's streams and files: a reader of stderr that goes away, a terminal that
// hangs up, a file size limit, standard streams closed at start. None of it ends the program before its saves.

// The round of mode 5 that the zones replay plays: it ends in a game over that saves the score 450.
std::vector<std::string> SavingRound(const fs::path& game) {
  return {"--game_data_root=" + game.string(), "--start_mode=5", "--random_seed=2024", "--throttle=false",
          "--max_frames=2000",
          "--input_script=" + (fs::path(OZU_SOURCE_DIR) / "tests/replays/mode5_zones/input.txt").string()};
}

std::vector<int64_t> SavedScores(const fs::path& user) {
  auto& store = vos::system::xam::LeaderboardStore::Get();
  store.SetRoot(user);
  std::vector<int64_t> saved;
  for (uint32_t view = 0; view < 6; ++view)
    for (const auto& entry : store.Ranked(view)) saved.push_back(entry.score);
  store.SetRoot({});
  return saved;
}

// As behind `| grep -m1` or `| head` that has ended: every write to stderr fails (EPIPE). The log file says so once
// and has every line; the round is played and saved.
TEST_F(ProgramTest, AStderrNobodyReadsCostsOnlyItsLines) {
  const fs::path log = dir_ / "piped.log";
  std::ostringstream cmd;
  cmd << "exec " << ozu::test::Program().string() << " --headless=true --gpu_plugin= --user_data_root="
      << (dir_ / "user").string() << " --log_file=" << log.string();
  for (const std::string& arg : SavingRound(game_)) cmd << " '" << arg << "'";
  cmd << " >/dev/null";
  int err[2];
  ASSERT_EQ(::pipe2(err, O_CLOEXEC), 0);
  pid_t child = ozu::test::StartShell(cmd.str(), err[1]);
  ASSERT_GE(child, 0);
  for (int fd : err) ::close(fd);  // the reader is gone before the first line
  EXPECT_EQ(WaitForExit(child), 0) << ReadFile(log);
  const std::string text = ReadFile(log);
  EXPECT_EQ(Count(text, "The standard error stream cannot be written (Broken pipe)"), 1u) << text;
  for (const char* line : {"Game over: mode 5, score 450", "Title terminated; hard-exiting process."})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  EXPECT_EQ(SavedScores(dir_ / "user"), std::vector<int64_t>{450}) << text;
}

// As behind a terminal after Ctrl-S, or `| less` left unscrolled: the reader of stderr is there and takes nothing.
// The round plays on and saves its score, one SIGTERM closes the program with its closing lines, and the log says
// once how many lines stderr was not given.
TEST_F(ProgramTest, AStderrThatTakesNoOutputHoldsUpNeitherTheSavesNorTheClose) {
  const fs::path log = dir_ / "unread.log", user = dir_ / "user";
  std::ostringstream cmd;
  cmd << "exec " << ozu::test::Program().string() << " --headless=true --gpu_plugin= --user_data_root="
      << user.string() << " --log_file=" << log.string() << " --max_frames=1000000";
  for (const std::string& arg : SavingRound(game_))
    if (arg.rfind("--max_frames=", 0) != 0) cmd << " '" << arg << "'";
  cmd << " >/dev/null";
  int err[2];
  ASSERT_EQ(::pipe2(err, O_CLOEXEC), 0);
  const int fill = FillPipe(err[1]);  // full before the first line
  ASSERT_GE(fill, 0);
  pid_t child = ozu::test::StartShell(cmd.str(), err[1]);
  ASSERT_GE(child, 0);
  EXPECT_TRUE(WaitUntil(
      child,
      [&] {
        return ReadFile(log).find("Game over: mode 5, score 450") != std::string::npos &&
               SavedScores(user) == std::vector<int64_t>{450};
      },
      "the game over's score saved"))
      << ReadFile(log);
  ::kill(child, SIGTERM);
  EXPECT_EQ(WaitForExit(child), 0) << ReadFile(log);
  for (int fd : {fill, err[0], err[1]}) ::close(fd);
  const std::string text = ReadFile(log);
  for (const char* line : {"Signal 15 received; closing", "Title terminated; hard-exiting process."})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  EXPECT_EQ(Count(text, "log line(s) were not written to the standard error stream"), 1u) << text;
}

// The terminal the program was started from has closed: it closes as SIGTERM closes it, the whole close with its
// last saves. The hang-up may come twice (the shell's, then the terminal's own), and the second is no request to
// skip them: the close is held up on the save of the game over (its disk does not answer) until the program has
// taken both and waits for signals again; then the save finishes, and is kept.
TEST_F(ProgramTest, AHangUpClosesTheProgramAsSIGTERMDoes) {
  const fs::path log = dir_ / "hangup.log", user = dir_ / "user", scores = user / "leaderboards.bin";
  ozu::test::FlushGate gate(dir_, "leaderboards.bin");
  pid_t child = StartProgram(game_, user, log, SavingRoundUntilClosed(game_), -1, gate.Environment());
  ASSERT_GE(child, 0);
  ASSERT_TRUE(WaitUntil(child, [&] { return gate.Holding(); }, "the save held in its flush")) << ReadFile(log);
  const std::string proc = "/proc/" + std::to_string(child);
  // A signal the program has taken is no longer pending on it.
  auto hang_up_pending = [&] {
    std::ifstream status(proc + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("ShdPnd:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) & 1) != 0;
    return false;
  };
  // Its watcher of signals has decided on the last one and waits for the next: the one thread blocked in sigwait.
  auto waiting_for_signals = [&] {
    for (const auto& task : fs::directory_iterator(proc + "/task", fs::directory_options::skip_permission_denied)) {
      std::string call;
      std::ifstream(task.path() / "syscall") >> call;
      if (call == std::to_string(SYS_rt_sigtimedwait)) return true;
    }
    return false;
  };
  // A program the hang-up killed never takes it.
  for (int twice = 0; twice < 2; ++twice) {
    ::kill(child, SIGHUP);
    EXPECT_TRUE(WaitUntil(
        child, [&] { return !hang_up_pending() && waiting_for_signals(); }, "the hang-up taken")) << ReadFile(log);
  }
  EXPECT_TRUE(WaitForLine(child, log, "Closing: waiting for the save of " + scores.string() + " to finish"))
      << ReadFile(log);
  EXPECT_FALSE(Ended(child)) << ReadFile(log);
  gate.Open();
  EXPECT_EQ(WaitForExit(child), 0) << ReadFile(log);
  const std::string text = ReadFile(log);
  for (const char* line : {"Game over: mode 5, score 450", "Signal 1 received; closing",
                           "Window closing, shutting down...", "State hash: ", "Audio output: ",
                           "Title terminated; hard-exiting process."})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  for (const char* line : {"exiting at once", "The save of "})
    EXPECT_EQ(text.find(line), std::string::npos) << line << "\n" << text;
  EXPECT_EQ(SavedScores(user), std::vector<int64_t>{450}) << text;
}

// With no file growing at all (ulimit -f 0) the saves fail as on a full disk: each said as an error, the file
// saved before kept whole, and the program plays on to its end, which names what was not saved.
TEST_F(ProgramTest, AFileSizeLimitFailsTheSavesItStopsAndNothingElse) {
  const fs::path user = dir_ / "user";
  auto& store = vos::system::xam::LeaderboardStore::Get();
  store.SetRoot(user);
  ASSERT_TRUE(store.WriteScore(0, 7, "Ann", 4200));
  store.SetRoot({});
  const std::string saved = ReadFile(user / "leaderboards.bin");
  // The limit holds the program alone; its output goes through a pipe, which has none. The sanitizer's start-up
  // file would meet the limit before main: it is given a folder where it can make none.
  std::ostringstream cmd;
  cmd << "exec ";
  if (kThreadSanitizer) cmd << "env TMPDIR=" << (dir_ / "no-such-folder").string() << " ";
  cmd << "bash -c 'ulimit -f 0; exec \"$0\" \"$@\"' " << ozu::test::Program().string()
      << " --headless=true --gpu_plugin= --user_data_root=" << user.string()
      << " --log_file=" << (dir_ / "limited.log").string();
  for (const std::string& arg : SavingRound(game_)) cmd << " '" << arg << "'";
  cmd << " 1>&2";
  int output[2];
  ASSERT_EQ(::pipe2(output, O_CLOEXEC), 0);
  ASSERT_EQ(::fcntl(output[0], F_SETFL, O_NONBLOCK), 0);  // the program's end blocks as a pipe does
  pid_t child = ozu::test::StartShell(cmd.str(), output[1]);
  ::close(output[1]);
  ASSERT_GT(child, 0);
  std::string out;
  auto take = [&] {
    char buffer[4096];
    for (ssize_t n; (n = ::read(output[0], buffer, sizeof buffer)) > 0;) out.append(buffer, size_t(n));
  };
  // Read as it comes, so that the pipe never fills.
  EXPECT_TRUE(WaitUntil(
      child,
      [&] {
        take();
        return Ended(child);
      },
      "the program's end"));
  // The round's score is lost, and the close says so.
  EXPECT_EQ(WaitForExit(child), 1) << out;
  take();
  ::close(output[0]);
  EXPECT_NE(out.find("Closing: Leaderboard file " + (user / "leaderboards.bin").string() +
                     " is not saved: it could not be written: cannot write "),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(": File too large; the new scores are kept in memory only"), std::string::npos) << out;
  EXPECT_EQ(Count(out, "The log file " + (dir_ / "limited.log").string() + " cannot be written ("), 1u) << out;
  for (const char* line : {"Game over: mode 5, score 450", "Title terminated; hard-exiting process."})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  EXPECT_NE(out.find("[error] Leaderboard file " + (user / "leaderboards.bin").string() + " could not be written"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("A fatal error"), std::string::npos) << out;
  EXPECT_EQ(ReadFile(user / "leaderboards.bin"), saved);
}

// Started with standard streams closed: the first files the program opens would take their numbers, and the log
// lines meant for stderr would go into the lock file or the log a second time.
TEST_F(ProgramTest, ClosedStandardStreamsNeverTakeAFilesPlace) {
  for (const char* closed : {"<&- >&- 2>&-", "2>&-"}) {
    SCOPED_TRACE(closed);
    const fs::path user = dir_ / "user";
    const fs::path log = dir_ / "closed.log";
    fs::remove_all(user);
    fs::remove(log);
    std::ostringstream cmd;
    cmd << "exec " << ozu::test::Program().string() << " --headless=true --gpu_plugin= --max_frames=5 --game_data_root="
        << game_.string() << " --user_data_root=" << user.string() << " --log_file=" << log.string() << " "
        << closed;
    const int exit_code = ozu::test::RunShell(cmd.str());
    const std::string text = ReadFile(log);
    EXPECT_EQ(exit_code, 0) << text;
    EXPECT_EQ(Count(text, "Title terminated; hard-exiting process."), 1u) << text;
    const std::string lock = ReadFile(user / "ozu_recompiled.lock");
    EXPECT_TRUE(!lock.empty() && lock.back() == '\n' &&
                lock.find_first_not_of("0123456789") == lock.size() - 1)
        << lock;
  }
}


// The heap flag's range starts where the game runs whole: each smaller size is refused with the size it needs
// (a heap short of the game's start-up once ended in a host crash or a guest fault at page 0), and the smallest
// size it takes plays a replay to its hash with every sound file loaded.
TEST_F(ProgramTest, EveryHeapSizeBelowTheGamesNeedIsRefusedWithTheSizeItMustHave) {
  for (uint32_t size = 1; size < 16; ++size) {
    SCOPED_TRACE(size);
    Result r = Run({"--game_data_root=" + game_.string(), "--max_frames=5",
                    "--voscrt_heap_size_mb=" + std::to_string(size)});
    EXPECT_EQ(r.exit_code, 1) << r.output;
    EXPECT_TRUE(Has(r, "Invalid value for flag --voscrt_heap_size_mb: '" + std::to_string(size) +
                           "' (expected 16 to 768: the game needs a heap of at least 16 MiB)"))
        << r.output;
    EXPECT_FALSE(Has(r, "Guest memory fault")) << r.output;
  }
}

TEST_F(ProgramTest, TheSmallestHeapTheFlagTakesPlaysAReplayToItsHashWithAllItsSound) {
  const fs::path replay = fs::path(OZU_SOURCE_DIR) / "tests" / "replays" / "mode5_zones";
  std::ifstream expected_file(replay / "expected.txt");
  std::string expected;
  expected_file >> expected;
  Result r = Run({"--game_data_root=" + game_.string(), "--start_mode=5", "--random_seed=2024", "--throttle=false",
                  "--max_frames=780", "--input_script=" + (replay / "input.txt").string(),
                  "--voscrt_heap_size_mb=" + std::to_string(vos::kernel::crt::kMinHeapMb)});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(Has(r, "State hash: " + expected)) << r.output;
  // No sound file refused, no bank left out, no block from the wrong heap.
  EXPECT_FALSE(Has(r, "[warning]")) << r.output;
  EXPECT_FALSE(Has(r, "[error]")) << r.output;
}

// The top of the heap flag's range is the heap's whole space: 768 MiB is taken and set aside, one more is refused
// at once with the range.
TEST_F(ProgramTest, TheHeapFlagTakesItsWholeSpaceAndNotOneMebibyteMore) {
  struct Case {
    uint32_t size;
    int exit_code;
  };
  for (const Case& c : {Case{768, 0}, Case{769, 1}}) {
    SCOPED_TRACE(c.size);
    Result r = Run({"--game_data_root=" + game_.string(), "--max_frames=5",
                    "--voscrt_heap_size_mb=" + std::to_string(c.size)});
    EXPECT_EQ(r.exit_code, c.exit_code) << r.output;
    EXPECT_EQ(Has(r, "Invalid value for flag --voscrt_heap_size_mb: '" + std::to_string(c.size) +
                         "' (expected 16 to 768"),
              c.exit_code != 0)
        << r.output;
    EXPECT_FALSE(Has(r, "Failed to initialize voscrt heap")) << r.output;
  }
}

}  // namespace
