// The real program, headless: 600 frames presented at 60 Hz with the throttle, much faster without, exit code 0.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

struct RunResult {
  int exit_code;
  double seconds;
  std::string log;
};

RunResult RunHeadless(const std::string& extra) {
  fs::path log = fs::temp_directory_path() / ("ozu_headless_" + std::to_string(::getpid()) + ".log");
  fs::remove(log);
  std::string command = std::string(OZU_BINARY_DIR) + "/ozu_recompiled --game_data_root=" + OZU_BINARY_DIR +
                        "/game --headless=true --gpu_plugin=opengl --max_frames=600 --log_file=" + log.string() +
                        " " + extra + " > /dev/null 2>&1";
  auto start = std::chrono::steady_clock::now();
  int status = std::system(command.c_str());
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::stringstream text;
  text << std::ifstream(log).rdbuf();
  fs::remove(log);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, seconds, text.str()};
}

TEST(HeadlessRunTest, SixHundredFramesTakeTenSecondsThrottledAndLessWithout) {
  RunResult paced = RunHeadless("--throttle=true");
  EXPECT_EQ(paced.exit_code, 0);
  EXPECT_GE(paced.seconds, 9.5);
  EXPECT_LT(paced.seconds, 30.0);
  EXPECT_NE(paced.log.find("Title terminated; hard-exiting process."), std::string::npos) << paced.log;

  // Without an OpenGL window nothing is presented and the run counts 60 Hz ticks instead, throttle or not.
  if (paced.log.find("OpenGL context ready") == std::string::npos) GTEST_SKIP() << "no OpenGL here";
  RunResult fast = RunHeadless("--throttle=false");
  EXPECT_EQ(fast.exit_code, 0);
  // The whole frame (world, layers, both bloom chains, composite) may take longer than a 60 Hz period on a
  // software GPU; then there is no headroom for the throttle to remove.
  if (fast.seconds > 600.0 / 60.0) GTEST_SKIP() << "frames render slower than 60 Hz here: " << fast.seconds << " s";
  EXPECT_LT(fast.seconds, paced.seconds - 3.0);
}

}  // namespace
