// The walk's own checks (tools/walk/walk_test.py), run against its stand-in program: the press that closes the game
// accepts the program's end however few frames saw it, and the run's result is then the exit code and the closing
// lines. No window and no X server are needed.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

TEST(WalkScriptTest, TheLastPressAcceptsTheProgramsEndAndTheRunIsItsExitCodeAndClosingLines) {
  const std::filesystem::path script = std::filesystem::path(OZU_SOURCE_DIR) / "tools" / "walk" / "walk_test.py";
  ASSERT_TRUE(std::filesystem::is_regular_file(script)) << script;
  if (std::system("python3 -c '' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  const std::string command = "python3 '" + script.string() + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  const int status = pclose(pipe);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
}

}  // namespace
