// The real program, headless, driven by an input script: the splash skipped with A, the start menu's exit
// confirmation leaves with exit code 0; a bad users flag ends start-up with exit code 1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

class FrontEndProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = ozu::test::KeptTestFolder("front_end_program"); }
  void TearDown() override { ozu::test::RemoveIfPassed(dir_); }
  int Run(const std::vector<std::string>& args, const std::string& script) {
    std::ofstream(dir_ / "input.txt") << script;
    std::ostringstream cmd;
    cmd << "exec " << ozu::test::Program().string()
        << " --headless=true --gpu_plugin= --throttle=false"
        << " --game_data_root=" << OZU_BINARY_DIR << "/game --user_data_root=" << (dir_ / "user").string()
        << " --log_file=" << (dir_ / "log.txt").string() << " --input_script=" << (dir_ / "input.txt").string();
    for (const std::string& a : args) cmd << " '" << a << "'";
    cmd << " >" << (dir_ / "out.txt").string() << " 2>&1";
    const int exit_code = ozu::test::RunShell(cmd.str());
    for (const char* file : {"out.txt", "log.txt"}) {
      std::ifstream in(dir_ / file);
      output_ += std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    return exit_code;
  }
  bool Has(const std::string& text) const { return output_.find(text) != std::string::npos; }

  fs::path dir_;
  std::string output_;
};

TEST_F(FrontEndProgramTest, SkippingTheSplashAndConfirmingExitEndsTheProgramCleanly) {
  // A skips each splash phase; on the start menu up wraps to the exit item; the confirmation opens on "no".
  const std::string script =
      "10 0 a 1\n12 0 a 0\n70 0 a 1\n72 0 a 0\n"
      "140 0 dpad_up 1\n142 0 dpad_up 0\n150 0 a 1\n152 0 a 0\n"
      "160 0 dpad_down 1\n162 0 dpad_down 0\n170 0 a 1\n172 0 a 0\n";
  EXPECT_EQ(Run({"--max_frames=1000"}, script), 0) << output_;
  EXPECT_TRUE(Has("Title asked for the system menu")) << output_;
  EXPECT_TRUE(Has("State hash: ")) << output_;
  EXPECT_FALSE(Has("Presented 1000 frames")) << output_;
}

TEST_F(FrontEndProgramTest, ABadUsersFlagEndsStartUpWithItsReason) {
  EXPECT_EQ(Run({"--max_frames=30", "--console_users=Ann:away"}, ""), 1) << output_;
  EXPECT_TRUE(Has("'online' or 'local'")) << output_;
}

}  // namespace
