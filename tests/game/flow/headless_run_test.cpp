// The real program, headless: 600 frames presented at 60 Hz with the throttle, and without it, exit code 0. Only
// lower bounds of time are checked: a busy machine makes runs slower, never faster.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include "support/program_run.h"

namespace {

namespace fs = std::filesystem;

struct RunResult {
  int exit_code;
  double seconds;
  std::string log;
};

RunResult RunHeadless(const std::string& extra) {
  auto start = std::chrono::steady_clock::now();
  ozu::test::ProgramRun run = ozu::test::RunProgram("--game_data_root=" + std::string(OZU_BINARY_DIR) + "/game " + extra);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return {run.exit_code, seconds, run.log};
}

bool Contains(const std::string& log, const char* text) { return log.find(text) != std::string::npos; }

// Pacing is measured without a GPU: the frames still present through the paced swap, and a software renderer's
// frame time (which can exceed a 60 Hz period) does not blur the comparison.
TEST(HeadlessRunTest, SixHundredFramesTakeTenSecondsThrottledAndRunUnthrottled) {
  RunResult paced = RunHeadless("--gpu_plugin= --max_frames=600 --throttle=true");
  EXPECT_EQ(paced.exit_code, 0);
  EXPECT_GE(paced.seconds, 9.5);
  EXPECT_TRUE(Contains(paced.log, "Presented 600 frames")) << paced.log;
  EXPECT_TRUE(Contains(paced.log, "Title terminated; hard-exiting process.")) << paced.log;

  RunResult fast = RunHeadless("--gpu_plugin= --max_frames=600 --throttle=false");
  EXPECT_EQ(fast.exit_code, 0);
  EXPECT_TRUE(Contains(fast.log, "Presented 600 frames")) << fast.log;
}

// The same run through the real OpenGL device: every frame drawn and presented, then a clean exit.
TEST(HeadlessRunTest, OpenGlRunPresentsEveryFrameAndExitsCleanly) {
  RunResult run = RunHeadless("--gpu_plugin=opengl --max_frames=120 --throttle=true");
  if (!Contains(run.log, "OpenGL context ready")) GTEST_SKIP() << "no OpenGL here";
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(Contains(run.log, "backend opengl")) << run.log;
  EXPECT_TRUE(Contains(run.log, "Presented 120 frames")) << run.log;
  EXPECT_TRUE(Contains(run.log, "Title terminated; hard-exiting process.")) << run.log;
}

}  // namespace
