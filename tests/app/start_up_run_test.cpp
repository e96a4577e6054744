// The real program on folders in the place of its files: a saved setting that is a folder is set aside and the
// game plays on; a file of the game data that is a folder ends the run with its name and exit code 1.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/program_run.h"
#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

class StartUpRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = ozu::test::KeptTestFolder("start_up_run");
    game_ = dir_ / "game";
    ozu::test::CopyGameData(game_);  // a missing file of the game data ends the game
  }
  void TearDown() override { ozu::test::RemoveIfPassed(dir_); }
  // Headless and unthrottled on the test's game copy and user folder; the log with stdout and stderr.
  int Run(const std::string& args, std::string* output) {
    const fs::path log = dir_ / "log.txt", out = dir_ / "out.txt";
    std::ostringstream cmd;
    cmd << "exec " << ozu::test::Program().string()
        << " --headless=true --throttle=false --gpu_plugin= --log_file=" << log.string()
        << " --user_data_root=" << (dir_ / "user").string() << " --game_data_root=" << game_.string() << " "
        << args << " >" << out.string() << " 2>&1";
    const int exit_code = ozu::test::RunShell(cmd.str());
    output->clear();
    for (const fs::path& file : {out, log}) {
      std::stringstream text;
      text << std::ifstream(file).rdbuf();
      *output += text.str();
    }
    return exit_code;
  }
  fs::path dir_, game_;
};

TEST_F(StartUpRunTest, ASavedSettingThatIsAFolderIsSetAsideAndTheGamePlaysOn) {
  // The title reads the signed-in player's setting during the boot splash.
  const fs::path setting = dir_ / "user" / "profiles" / "0009EA662032B061" / "63E83FFF";
  fs::create_directories(setting / "inside");
  std::string output;
  EXPECT_EQ(Run("--max_frames=300", &output), 0) << output;
  EXPECT_NE(output.find("[error] Profile setting file " + setting.string() +
                        " is damaged (it is a folder); set aside as 63E83FFF.damaged"),
            std::string::npos)
      << output;
  EXPECT_TRUE(fs::is_directory(setting.string() + ".damaged/inside"));
}

TEST_F(StartUpRunTest, APictureOfTheGameDataThatIsAFolderEndsTheRunWithItsName) {
  fs::remove(game_ / "images" / "splash.png");
  fs::create_directories(game_ / "images" / "splash.png");
  std::string output;
  EXPECT_EQ(Run("", &output), 1) << output;
  EXPECT_NE(output.find("Texture file game:\\images\\splash.png cannot be read: it is a folder"), std::string::npos)
      << output;
  EXPECT_NE(output.find("Title ended after a data error"), std::string::npos) << output;
}

// The file is said as a folder, not as missing, before the game's own error; the run ends as for a missing file.
TEST_F(StartUpRunTest, AGameFileThatIsAFolderIsNamedAsAFolderNotAsMissing) {
  for (const char* file : {"records.bin", "strings.str", "sound/game_music.osb"}) {
    SCOPED_TRACE(file);
    std::string console = std::string("game:\\") + file;
    std::replace(console.begin(), console.end(), '/', '\\');
    fs::remove_all(game_ / file);
    fs::create_directories(game_ / file / "inside");
    fs::remove(dir_ / "log.txt");  // each run's log alone (the program appends to an existing one)
    std::string output;
    // No frame limit: the files are read on threads of their own while frames go on, so any limit could end the
    // run between the error and its closing lines; the data error ends it.
    EXPECT_EQ(Run("", &output), 1) << output;
    EXPECT_NE(output.find("[fs] [warning] Cannot open file " + console + ": it is a folder"), std::string::npos)
        << output;
    EXPECT_EQ(output.find("File not found"), std::string::npos) << output;
    EXPECT_NE(output.find("Title ended after a data error"), std::string::npos) << output;
    fs::remove_all(game_ / file);
    fs::copy_file(fs::path(OZU_BINARY_DIR) / "game" / file, game_ / file);
  }
}

}  // namespace
