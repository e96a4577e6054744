// The replays of tests/replays/<name>/: each folder holds an input script (input.txt), the run's flags (flags.txt)
// and the state hash the run must end with (expected.txt). Each replay runs twice, headless and unthrottled.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

#include "support/program_run.h"
#include "vos/cvar/cvar.h"

namespace {

namespace fs = std::filesystem;

std::string ReadTrimmed(const fs::path& path) {
  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  std::string s = text.str();
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// The hash of the one "State hash:" line of the run's log, or "" (with the log) when there is not exactly one.
std::string RunReplay(const fs::path& folder, int run, std::string* log_text) {
  ozu::test::ProgramRun result = ozu::test::RunProgram(
      "--game_data_root=" + std::string(OZU_BINARY_DIR) + "/game --gpu_plugin= --throttle=false --input_script=" +
      (folder / "input.txt").string() + " " + ReadTrimmed(folder / "flags.txt"));
  *log_text = result.log;
  if (result.exit_code != 0) return "";
  const std::string key = "State hash: ";
  size_t at = log_text->find(key);
  if (at == std::string::npos || log_text->find(key, at + 1) != std::string::npos) return "";
  return log_text->substr(at + key.size(), 16);
}

// The hash of a short moving replay run with `extra` flags.
std::string ShortRunHash(const std::string& extra) {
  fs::path script = fs::path(OZU_SOURCE_DIR) / "tests" / "replays" / "mode0_moving" / "input.txt";
  ozu::test::ProgramRun run = ozu::test::RunProgram(
      "--game_data_root=" + std::string(OZU_BINARY_DIR) + "/game --input_script=" + script.string() +
      " --start_mode=0 --random_seed=7 --max_frames=90 " + extra);
  const std::string key = "State hash: ";
  size_t at = run.log.find(key);
  if (run.exit_code != 0 || at == std::string::npos) return "failed: " + run.log;
  return run.log.substr(at + key.size(), 16);
}

TEST(ReplayTest, TheHashDoesNotDependOnPacingOrTheGpuPlugin) {
  std::string plain = ShortRunHash("--gpu_plugin= --throttle=false");
  EXPECT_EQ(plain.size(), 16u) << plain;
  EXPECT_EQ(ShortRunHash("--gpu_plugin= --throttle=true"), plain);
  EXPECT_EQ(ShortRunHash("--gpu_plugin=opengl --throttle=false"), plain);
}

fs::path ReplayRoot() { return fs::path(OZU_SOURCE_DIR) / "tests" / "replays"; }

// Every replay folder, sorted: each runs as a test of its own so that ctest spreads them over the machine.
std::vector<std::string> ReplayNames() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(ReplayRoot()))
    if (entry.is_directory()) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ReplayTest, TheReplayFolderHoldsReplays) { EXPECT_FALSE(ReplayNames().empty()); }

class EveryReplay : public ::testing::TestWithParam<std::string> {};

TEST_P(EveryReplay, EndsWithItsStateHashTwiceInARow) {
  fs::path folder = ReplayRoot() / GetParam();
  std::string expected = ReadTrimmed(folder / "expected.txt");
  std::string log;
  std::string first = RunReplay(folder, 1, &log);
  EXPECT_EQ(first, expected) << log;
  std::string second = RunReplay(folder, 2, &log);
  EXPECT_EQ(second, first) << log;
}

INSTANTIATE_TEST_SUITE_P(ReplayTest, EveryReplay, ::testing::ValuesIn(ReplayNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace

namespace {

// The log and exit code of a short headless run with --random_seed=<seed>.
std::pair<int, std::string> RunWithSeed(const std::string& seed) {
  ozu::test::ProgramRun run = ozu::test::RunProgram("--game_data_root=" + std::string(OZU_BINARY_DIR) +
                                                    "/game --gpu_plugin= --throttle=false --max_frames=10 "
                                                    "'--random_seed=" + seed + "'");
  return {run.exit_code, run.log};
}

TEST(ReplayTest, TheSeedFlagTakesAWholeNumberThatFitsThirtyTwoBits) {
  for (const char* seed : {"0", "4294967295"}) {
    SCOPED_TRACE(seed);
    auto [code, log] = RunWithSeed(seed);
    EXPECT_EQ(code, 0) << log;
    EXPECT_NE(log.find(std::string("the random generator starts from seed ") + seed), std::string::npos) << log;
  }
  for (const char* seed : {"abc", "-1", "4294967296", "12 34", "99999999999999999999999"}) {
    SCOPED_TRACE(seed);
    auto [code, log] = RunWithSeed(seed);
    EXPECT_EQ(code, 1) << log;
    vos::cvar::TakeFlagErrors();
    vos::cvar::Init(std::vector<std::string>{std::string("--random_seed=") + seed});
    EXPECT_EQ(vos::cvar::TakeFlagErrors(),
              std::vector<std::string>{std::string("Invalid value for flag --random_seed: '") + seed +
                                       "' (expected a whole number from 0 to 4294967295, or empty for a seed from "
                                       "the clock)"});
    EXPECT_EQ(log.find("State hash"), std::string::npos) << log;
  }
}

}  // namespace
