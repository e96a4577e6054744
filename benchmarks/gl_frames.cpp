// The drawn frame: the real program, headless and unthrottled, draws a fixed round (mode 0, seed 7, the ship
// pushed right then up: the replay mode0_moving) through the OpenGL plug-in, on whatever GL the machine has (Mesa's
// software renderer where there is no GPU). It runs twice, for kShortFrames and kLongFrames presented frames; the
// time from the round's start to the last present, long run less short run, over the frames between, is the wall
// time a frame of play costs, start-up and shut-down cancelled out (`ms_per_frame`). The CPU time of all the
// program's threads (the software GL's included), long run less short run, over the same frames is `cpu_ms_per_frame`:
// on a busy machine it swings less than wall time, which waits for cores. Goal: at most 45 ms of wall time a frame
// on 8 quiet cores of this machine's software GL (what its rasterisation of this picture is estimated to need).
//
// With OZU_GL_FRAMES_BUILD=<build folder> it runs that build's program and game data instead, which is how builds
// are compared on the same cores (benchmarks/gl_frames_side_by_side.sh runs them in turn and gives the medians).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>

#include "support/program_run.h"
#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kShortFrames = 60;
constexpr int kLongFrames = 240;

fs::path BuildFolder() {
  const char* other = std::getenv("OZU_GL_FRAMES_BUILD");
  return other && *other ? fs::path(other) : fs::path(OZU_BINARY_DIR);
}

// Milliseconds since midnight of a log line's "[HH:MM:SS.mmm]" stamp.
std::optional<double> StampOf(const std::string& log, const std::string& text) {
  const std::regex line("\\[(\\d\\d):(\\d\\d):(\\d\\d)\\.(\\d\\d\\d)\\] [^\\n]*" + text);
  std::smatch m;
  if (!std::regex_search(log, m, line)) return std::nullopt;
  return ((std::stod(m[1]) * 60.0 + std::stod(m[2])) * 60.0 + std::stod(m[3])) * 1000.0 + std::stod(m[4]);
}

double ChildrenCpuMilliseconds() {
  rusage usage;
  getrusage(RUSAGE_CHILDREN, &usage);
  auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) * 1e-3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

struct Played {
  double wall_ms;  // from the round's start to the last present
  double cpu_ms;   // the whole run's, every thread
};

// What a run of `frames` frames took; empty on a failed run.
std::optional<Played> PlayedMilliseconds(int frames, std::string* error) {
  const fs::path build = BuildFolder();
  const fs::path dir = ozu::test::ScratchFolder() / ("gl_frames_" + std::to_string(frames));
  fs::remove_all(dir);
  fs::create_directories(dir / "user");
  const fs::path replay = fs::path(OZU_SOURCE_DIR) / "tests/replays/mode0_moving";
  std::ostringstream command;
  command << ozu::test::ProgramFor(build / "ozu_recompiled").string()
          << " --game_data_root=" << (build / "game").string()
          << " --headless=true --throttle=false --gpu_plugin=opengl --user_data_root=" << (dir / "user").string()
          << " --log_file=" << (dir / "log.txt").string() << " --input_script=" << (replay / "input.txt").string()
          << " --start_mode=0 --random_seed=7 --max_frames=" << frames << " > /dev/null 2>&1";
  const double cpu_before = ChildrenCpuMilliseconds();
  const int status = std::system(command.str().c_str());
  const double cpu = ChildrenCpuMilliseconds() - cpu_before;
  std::stringstream text;
  text << std::ifstream(dir / "log.txt").rdbuf();
  const std::string log = text.str();
  fs::remove_all(dir);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || log.find("backend opengl") == std::string::npos) {
    *error = "the run of " + std::to_string(frames) + " frames failed or drew without OpenGL: " + command.str();
    return std::nullopt;
  }
  const auto start = StampOf(log, "Round started"), end = StampOf(log, "Presented \\d+ frames");
  if (!start || !end) {
    *error = "the log of the run of " + std::to_string(frames) + " frames has no round start or last present";
    return std::nullopt;
  }
  double ms = *end - *start;
  if (ms < 0.0) ms += 24.0 * 3600.0 * 1000.0;  // past midnight
  return Played{ms, cpu};
}

void BM_GlRoundFrame(benchmark::State& state) {
  for (auto _ : state) {
    std::string error;
    const auto short_run = PlayedMilliseconds(kShortFrames, &error);
    const auto long_run = short_run ? PlayedMilliseconds(kLongFrames, &error) : std::nullopt;
    if (!long_run) {
      state.SkipWithError(error.c_str());
      return;
    }
    const double frames = double(kLongFrames - kShortFrames);
    const double per_frame = (long_run->wall_ms - short_run->wall_ms) / frames;
    state.SetIterationTime(per_frame / 1000.0);
    state.counters["ms_per_frame"] = per_frame;
    state.counters["cpu_ms_per_frame"] = (long_run->cpu_ms - short_run->cpu_ms) / frames;
    state.counters["frames_a_second"] = 1000.0 / per_frame;
  }
}
BENCHMARK(BM_GlRoundFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
