// The real program started straight into a round by --start_mode, headless and unthrottled.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include "support/program_run.h"
#include "support/scratch_folder.h"
#include "vos/cvar/cvar.h"

VOS_DECLARE_int32(start_mode);

namespace {

namespace fs = std::filesystem;

ozu::test::ProgramRun RunWithStartMode(const std::string& mode, const std::string& extra) {
  return ozu::test::RunProgram("--game_data_root=" + std::string(OZU_BINARY_DIR) +
                               "/game --gpu_plugin= --throttle=false --start_mode=" + mode + " " + extra);
}

bool Contains(const std::string& log, const std::string& text) { return log.find(text) != std::string::npos; }

TEST(StartModeRunTest, ModeOneRunsItsRoundUntilTheFrameLimit) {
  ozu::test::ProgramRun run = RunWithStartMode("1", "--max_frames=600");
  EXPECT_EQ(run.exit_code, 0) << run.log;
  EXPECT_TRUE(Contains(run.log, "Round started: mode 1, 1 player slot(s), 1 ship(s), 3 lives, 3 bombs")) << run.log;
  EXPECT_TRUE(Contains(run.log, "Presented 600 frames")) << run.log;
  // With no input the game neither pauses nor ends.
  EXPECT_FALSE(Contains(run.log, "Game paused")) << run.log;
  EXPECT_FALSE(Contains(run.log, "Game over")) << run.log;
}

TEST(StartModeRunTest, EveryPresetModeStarts) {
  // The split-arena modes play with pads 0 and 1: a script names pad 1, so it counts as connected.
  fs::path script = ozu::test::ScratchFolder() / "start_mode_pads.txt";
  std::ofstream(script) << "0 1 a 0\n";
  for (int mode = 0; mode < 8; ++mode) {
    SCOPED_TRACE(mode);
    ozu::test::ProgramRun run =
        RunWithStartMode(std::to_string(mode), "--max_frames=120 --input_script=" + script.string());
    EXPECT_EQ(run.exit_code, 0) << run.log;
    EXPECT_TRUE(Contains(run.log, "Round started: mode " + std::to_string(mode) + ",")) << run.log;
    EXPECT_TRUE(Contains(run.log, "Presented 120 frames")) << run.log;
    EXPECT_FALSE(Contains(run.log, "Game paused")) << run.log;
  }
  fs::remove(script);
}

// The ship flies under the left stick, fires along the right one into the border and drops a bomb.
TEST(StartModeRunTest, TheShipFliesFiresAndBombsThroughARound) {
  fs::path script = ozu::test::ScratchFolder() / "start_mode_ship.txt";
  std::ofstream(script) << "0 0 lx 1\n60 0 lx 0\n60 0 ly 1\n120 0 ly 0\n120 0 rx 1\n180 0 rx 0\n180 0 lt 1\n"
                           "190 0 lt 0\n200 0 lx -1\n260 0 ry -1\n";
  ozu::test::ProgramRun run = RunWithStartMode("1", "--max_frames=600 --input_script=" + script.string());
  fs::remove(script);
  EXPECT_EQ(run.exit_code, 0) << run.log;
  EXPECT_TRUE(Contains(run.log, "Presented 600 frames")) << run.log;
  EXPECT_FALSE(Contains(run.log, "Guest memory fault")) << run.log;
}

TEST(StartModeRunTest, AModeOutsideThePresetsIsRefused) {
  for (const char* mode : {"8", "-2"}) {
    SCOPED_TRACE(mode);
    ozu::test::ProgramRun run = RunWithStartMode(mode, "--max_frames=600");
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_FALSE(Contains(run.log, "Round started")) << run.log;
    // Refused where it is given, as any flag's value (before the log, the display or the game).
    vos::cvar::TakeFlagErrors();
    vos::cvar::Init(std::vector<std::string>{std::string("--start_mode=") + mode});
    EXPECT_EQ(vos::cvar::TakeFlagErrors(),
              std::vector<std::string>{std::string("Invalid value for flag --start_mode: '") + mode +
                                       "' (expected a game mode from 0 to 7, or -1 to start in the front end)"});
    EXPECT_EQ(vos::cvar::FLAGS_start_mode, -1);
  }
}

}  // namespace
