// The real program, run as a child process: start-up failures end with their message and exit code 1; a run
// with --max_frames closes its window through the closing path and exits 0.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Result {
  int exit_code = -1;
  std::string output;  // stdout, stderr and the log file
};

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::path(OZU_BINARY_DIR) / "test-output" / "program" / info->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    game_ = dir_ / "game";
    fs::create_directories(game_);
    fs::copy_file(fs::path(OZU_BINARY_DIR) / "game" / "default.xex", game_ / "default.xex");
    fs::copy_file(fs::path(OZU_BINARY_DIR) / "game" / "records.bin", game_ / "records.bin");
    fs::copy_file(fs::path(OZU_BINARY_DIR) / "game" / "strings.str", game_ / "strings.str");
    fs::copy(fs::path(OZU_BINARY_DIR) / "game" / "images", game_ / "images");
  }

  // Runs the program headless with its user data and log inside the test's folder.
  Result Run(std::vector<std::string> args, bool default_gpu = true) {
    std::string log = (dir_ / "log.txt").string();
    std::string out = (dir_ / "out.txt").string();
    std::ostringstream cmd;
    cmd << "timeout -s KILL 60 " << OZU_BINARY_DIR << "/ozu_recompiled --headless=true --log_file=" << log;
    bool user_given = false;
    for (auto& a : args) user_given |= a.rfind("--user_data_root", 0) == 0;
    if (!user_given) cmd << " --user_data_root=" << (dir_ / "user").string();
    if (default_gpu) cmd << " --gpu_plugin=";
    for (auto& a : args) cmd << " '" << a << "'";
    cmd << " >" << out << " 2>&1";
    int status = std::system(cmd.str().c_str());
    Result r;
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    for (const std::string& file : {out, log}) {
      std::ifstream in(file);
      r.output += std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    return r;
  }

  static bool Has(const Result& r, const std::string& text) { return r.output.find(text) != std::string::npos; }

  fs::path dir_;
  fs::path game_;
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

TEST_F(ProgramTest, AQuitRequestClosesTheWindowAndExitsZero) {
  // SDL turns SIGTERM into a quit request, as when the desktop closes the window. The signal is sent once the log
  // shows the title loaded (SDL is up by then), however long a busy machine takes to get there.
  std::string log = (dir_ / "log.txt").string();
  std::string cmd = "bash -c '" + std::string(OZU_BINARY_DIR) + "/ozu_recompiled --headless=true --gpu_plugin= --log_file=" +
                    log + " --user_data_root=" + (dir_ / "user").string() + " --game_data_root=" + game_.string() +
                    " >/dev/null 2>&1 & pid=$!; for i in $(seq 1200); do grep -q \"Loaded game\" " + log +
                    " 2>/dev/null && break; sleep 0.1; done; kill -TERM $pid; wait $pid'";
  int status = std::system(cmd.c_str());
  std::ifstream in(log);
  std::string output((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << output;
  EXPECT_NE(output.find("Window closing, shutting down..."), std::string::npos) << output;
  EXPECT_NE(output.find("Title terminated; hard-exiting process."), std::string::npos) << output;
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

struct FailureCase {
  const char* name;
  std::function<std::vector<std::string>(const fs::path& dir, const fs::path& game)> prepare;
  std::function<std::string(const fs::path& dir, const fs::path& game)> expected;
};

TEST_F(ProgramTest, StartupFailuresAreLoggedAndExitWithOne) {
  const std::vector<FailureCase> cases = {
      {"no game folder flag", [](auto&, auto&) { return std::vector<std::string>{}; },
       [](auto&, auto&) { return std::string("--game_data_root was not provided."); }},
      {"empty game folder flag", [](auto&, auto&) { return std::vector<std::string>{"--game_data_root="}; },
       [](auto&, auto&) { return std::string("--game_data_root was not provided."); }},
      {"missing game folder",
       [](const fs::path& d, auto&) { return std::vector<std::string>{"--game_data_root=" + (d / "nope").string()}; },
       [](const fs::path& d, auto&) { return "--game_data_root does not exist: " + (d / "nope").string(); }},
      {"a file in place of the game folder",
       [](const fs::path& d, auto&) {
         std::ofstream(d / "plain").put('x');
         return std::vector<std::string>{"--game_data_root=" + (d / "plain").string()};
       },
       [](const fs::path& d, auto&) { return "--game_data_root does not exist: " + (d / "plain").string(); }},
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
       [](auto&, const fs::path& g) { return "Entrypoint XEX not found: " + (g / "default.xex").string(); }},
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
       [](auto&, auto&) { return std::string("Failed to load GPU plugin 'nonexistent'. See log for details."); }},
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
       [](auto&, auto&) { return std::string("Failed to initialize voscrt heap"); }},
      {"a C runtime heap bigger than its range",
       [](const fs::path&, const fs::path& g) {
         return std::vector<std::string>{"--game_data_root=" + g.string(), "--voscrt_heap_size_mb=4294967295"};
       },
       [](auto&, auto&) { return std::string("voscrt_heap_size_mb is 4294967295; it must be from 1 to 768"); }},
      {"user folder under a regular file",
       [](const fs::path& d, const fs::path& g) {
         std::ofstream(d / "blocker").put('x');
         return std::vector<std::string>{"--game_data_root=" + g.string(),
                                         "--user_data_root=" + (d / "blocker" / "user").string()};
       },
       [](const fs::path& d, auto&) { return "Filesystem error while starting: "; }},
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

// The data error path keeps presenting frames: the frame limit must not close it as a success.
TEST_F(ProgramTest, ARecordFileThatFailsValidationExitsWithOneEvenAtTheFrameLimit) {
  const std::pair<const char*, std::function<void(const fs::path&)>> cases[] = {
      {"empty", [](const fs::path& f) { fs::resize_file(f, 0); }},
      {"cut short", [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) / 2); }},
  };
  for (const auto& [name, damage] : cases) {
    SCOPED_TRACE(name);
    damage(game_ / "records.bin");
    Result r = Run({"--game_data_root=" + game_.string(), "--max_frames=1"});
    EXPECT_EQ(r.exit_code, 1) << r.output;
    // The error screen's own text may come after the frame limit closes the window; the load error never does.
    EXPECT_TRUE(Has(r, "records.bin could not be loaded")) << r.output;
  }
}

TEST_F(ProgramTest, FilesystemErrorNamesThePath) {
  std::ofstream(dir_ / "blocker").put('x');
  Result r = Run({"--game_data_root=" + game_.string(), "--user_data_root=" + (dir_ / "blocker" / "user").string()});
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_TRUE(Has(r, "(path: " + (dir_ / "blocker").string())) << r.output;
}

TEST_F(ProgramTest, HeadlessMessageBoxesAreOnlyLogged) {
  Result r = Run({});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(Has(r, "Message box (not shown): --game_data_root was not provided.")) << r.output;
}

}  // namespace
