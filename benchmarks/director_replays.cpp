// Three minutes of game time of every mode the spawn directors drive (0, 1 and 3 to 7), headless, unthrottled and
// without a GPU, each from its own start-up with a fixed seed and an input script that circles the ship and fires
// all round. Each mode runs in a child process (a start-up happens once per process) and writes
// build/director_replay_mode<N>.csv: one row per frame, its last column the main thread's CPU time of that frame in
// milliseconds. The median and the 99th percentile are printed and reported as counters (goal: the 99th
// percentile at most 1.0 ms and the median at most 0.35 ms), beside the frame's mean wall time (what a busy machine
// costs the frame while it flatters the CPU figures). The runs play with sound: a device thread pulls 800 frames of audio from the output
// FIFO for every game frame (48 kHz at 60 frames a second), so the sound engine renders the game's cues beside it.
// The loudest sample of the six-channel bus and of what the stereo device played are reported too; a run whose
// sound passed full scale (1.0) fails.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "entities/entity.h"
#include "flow/main_loop.h"
#include "sound/core/sound_output.h"
#include "state/game_flow.h"
#include "support/guest_fixture.h"
#include "vos/audio/audio_fifo.h"
#include "vos/audio/audio_library.h"
#include "vos/crt/startup.h"
#include "vos/cvar/cvar.h"
#include "vos/input/input_system.h"
#include "vos/kernel/file_io.h"
#include "vos/kernel/kernel_objects.h"
#include "vos/kernel/kernel_state.h"

namespace {

constexpr int kFullFrames = 3 * 60 * 60;  // three minutes at 60 frames a second
// OZU_REPLAY_FRAMES shortens every round (the CI's brief check of each benchmark): the figures then cover less play.
int g_frames = kFullFrames;
constexpr uint32_t kSeed = 4242;

struct StopLoop {};

struct Run {
  std::vector<double> cpu_ms, wall_ms;
  std::vector<int32_t> live, flow;
  std::vector<long> faults;  // the game thread's page faults (first touches) in the frame
  double cpu_start = 0.0, wall_start = 0.0;
  long faults_start = 0;
  bool started = false;
};
Run* g_run = nullptr;

// The device: it takes the audio of every frame the game has run, as a sound card would at the game's pace.
constexpr uint32_t kAudioFramesPerGameFrame = vos::audio::kSampleRate / 60;
std::atomic<uint64_t> g_game_frames{0};
std::atomic<bool> g_device_stop{false};
float g_device_peak = 0.0f;  // the device thread's own until it is joined

void DeviceThread(vos::audio::AudioOutput* output) {
  std::vector<float> buffer(vos::audio::kDeviceBufferFrames * output->device_channels());
  uint64_t pulled = 0;
  while (!g_device_stop.load(std::memory_order_acquire)) {
    const uint64_t due = g_game_frames.load(std::memory_order_acquire) * kAudioFramesPerGameFrame;
    if (pulled + vos::audio::kDeviceBufferFrames > due || output->fifo().Available() < vos::audio::kDeviceBufferFrames) {
      std::this_thread::sleep_for(std::chrono::microseconds(500));
      continue;
    }
    output->Pull(buffer.data(), vos::audio::kDeviceBufferFrames);
    for (float v : buffer) g_device_peak = std::max(g_device_peak, std::fabs(v));
    pulled += vos::audio::kDeviceBufferFrames;
  }
}

long ThreadFaults() {
  rusage usage;
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_minflt + usage.ru_majflt;
}

double Now(clockid_t clock) {
  timespec t;
  clock_gettime(clock, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// With OZU_REPLAY_STEPS_OVER_MS=<ms> set, a frame whose CPU time passes that is printed step by step (where a slow
// frame goes); the figures do not change otherwise.
double g_steps_over_ms = 0.0;
struct StepCost {
  const char* name;
  double ms;
  long faults;
};
std::vector<StepCost> g_steps;

void NoteStep(const char* step, double cpu) {
  const long faults = ThreadFaults();
  if (!g_steps.empty()) {
    g_steps.back().ms = cpu - g_steps.back().ms;
    g_steps.back().faults = faults - g_steps.back().faults;
  }
  if (step) g_steps.push_back({step, cpu, faults});
}

void PrintSlowFrame(double frame_ms) {
  if (frame_ms <= g_steps_over_ms) return;
  std::printf("frame %zu (flow %d): %.3f ms:", g_run->cpu_ms.size(), int32_t(ozu::g_game_flow->state), frame_ms);
  for (const StepCost& step : g_steps) {
    if (step.ms >= 0.05 || step.faults > 0) std::printf(" %s %.3f", step.name, step.ms);
    if (step.faults > 0) std::printf(" (%ld page faults)", step.faults);
  }
  std::printf("\n");
  std::fflush(stdout);  // the child ends with _exit
}

// A frame runs from one "PollRequests" step to the next.
void OnStep(const char* step) {
  if (g_steps_over_ms > 0.0) NoteStep(step, Now(CLOCK_THREAD_CPUTIME_ID));
  if (std::string_view(step) != "PollRequests") return;
  const double cpu = Now(CLOCK_THREAD_CPUTIME_ID), wall = Now(CLOCK_MONOTONIC);
  if (g_steps_over_ms > 0.0) {
    g_steps.pop_back();  // this frame's "PollRequests" opens the next frame
    if (g_run->started) PrintSlowFrame(cpu - g_run->cpu_start);
    g_steps.clear();
    NoteStep(step, cpu);
  }
  if (g_run->started) {
    g_run->cpu_ms.push_back(cpu - g_run->cpu_start);
    g_run->wall_ms.push_back(wall - g_run->wall_start);
    g_run->live.push_back(*ozu::g_live_enemy_count);
    g_run->flow.push_back(ozu::g_game_flow->state);
    g_run->faults.push_back(ThreadFaults() - g_run->faults_start);
  }
  g_run->started = true;
  g_game_frames.fetch_add(1, std::memory_order_release);
  g_run->cpu_start = cpu;
  g_run->wall_start = wall;
  g_run->faults_start = ThreadFaults();
  if (int(g_run->cpu_ms.size()) >= g_frames) throw StopLoop{};
}

// The ship circles the arena's middle with the left stick and fires all round with the right one.
std::string InputScript() {
  // Pad 1 circles the other way: naming it connects it, so the two-pad modes play instead of pausing.
  std::string text = "# Circle and fire all round.\n";
  for (int frame = 0; frame < g_frames + 60; frame += 15) {
    const double a = double(frame) * 0.02, f = double(frame) * 0.05;
    for (int pad = 0; pad < 2; ++pad) {
      const double s = pad == 0 ? 1.0 : -1.0;
      char line[200];
      std::snprintf(line, sizeof line, "%d %d lx %.3f\n%d %d ly %.3f\n%d %d rx %.3f\n%d %d ry %.3f\n", frame, pad,
                    0.8 * std::cos(a), frame, pad, s * 0.8 * std::sin(a), frame, pad, std::cos(f), frame, pad,
                    s * std::sin(f));
      text += line;
    }
  }
  return text;
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const size_t i = std::min(v.size() - 1, size_t(std::ceil(p * double(v.size()))) - (p > 0.0 ? 1 : 0));
  return v[i];
}

// A round's first frame and the frames that follow each game over (the switch to the results and the front end),
// where one-time work would show.
constexpr size_t kSwitchFrames = 60;

void PrintSwitches(int mode, const Run& run) {
  for (size_t i = 0; i < run.flow.size(); ++i) {
    const bool playing = run.flow[i] == ozu::kFlowPlaying;
    const int32_t before = i > 0 ? run.flow[i - 1] : ozu::kFlowFrontEnd;
    const bool was_playing = before == ozu::kFlowPlaying || before == ozu::kFlowPaused || before == ozu::kFlowGameOver;
    if (playing && !was_playing)
      std::printf("mode %d: round start at frame %zu: %.3f ms, %ld page faults\n", mode, i, run.cpu_ms[i],
                  run.faults[i]);
    if (run.flow[i] == ozu::kFlowFrontEnd && was_playing) {
      const size_t end = std::min(run.flow.size(), i + kSwitchFrames);
      double worst = 0.0, sum = 0.0;
      int over = 0;
      long faults = 0;
      for (size_t j = i; j < end; ++j) {
        faults += run.faults[j];
        worst = std::max(worst, run.cpu_ms[j]);
        sum += run.cpu_ms[j];
        over += run.cpu_ms[j] > 1.0;
      }
      std::printf("mode %d: game over at frame %zu: that frame %.3f ms; its %zu frames: mean %.3f, worst %.3f ms, "
                  "%d over 1 ms, %ld page faults\n",
                  mode, i, run.cpu_ms[i], end - i, sum / double(end - i), worst, over, faults);
    }
  }
  long later = 0;
  int faulting = 0;
  for (size_t i = 1; i < run.faults.size(); ++i) {
    later += run.faults[i];
    faulting += run.faults[i] > 0;
  }
  std::printf("mode %d: %ld page faults after the first frame, in %d frames\n", mode, later, faulting);
  std::fflush(stdout);
}

// The child's whole life: start-up, g_frames frames, the CSV, the figures through the pipe.
[[noreturn]] void RunMode(int mode, int out_fd, const std::filesystem::path& user) {
  if (const char* frames = std::getenv("OZU_REPLAY_FRAMES"); frames && std::atoi(frames) > 0)
    g_frames = std::atoi(frames);
  const std::filesystem::path game = std::filesystem::path(OZU_BINARY_DIR) / "game";
  auto* machine = new ozu::test::GuestMachine;
  auto* kernel = new vos::kernel::KernelState(nullptr, &machine->memory(), user);
  kernel->AllocateStackRegion(ozu::test::GuestMachine::kStackSize + 0x10000);
  vos::kernel::SetActiveKernelState(kernel);
  vos::kernel::SetGameFolder(game);
  vos::cvar::SetFlag("throttle", "false");
  vos::cvar::SetFlag("start_mode", std::to_string(mode));
  vos::cvar::SetFlag("random_seed", std::to_string(kSeed));
  vos::crt::RunStaticInitializers(machine->ctx());
  // Made at start-up as the runtime does, not by the first frame's poll. The script goes straight in: a file for
  // it would outlive a run that is killed.
  std::string script_error;
  vos::input::ActiveInputSystem()->SetScript(vos::input::ParseInputScript(InputScript(), "replay", &script_error));
  if (!script_error.empty()) _exit(1);
  auto* output = new vos::audio::AudioOutput(2);
  vos::audio::SetAudioOutput(output);
  std::thread device(&DeviceThread, output);
  Run run;
  g_run = &run;
  if (const char* over = std::getenv("OZU_REPLAY_STEPS_OVER_MS")) g_steps_over_ms = std::atof(over);
  ozu::SetMainLoopObserver(&OnStep);
  try {
    ozu::MainLoop(machine->ctx());
  } catch (const StopLoop&) {
  }
  ozu::SetMainLoopObserver(nullptr);
  g_device_stop.store(true, std::memory_order_release);
  device.join();
  const std::filesystem::path csv =
      std::filesystem::path(OZU_BINARY_DIR) / ("director_replay_mode" + std::to_string(mode) + ".csv");
  std::ofstream out(csv);
  out << "frame,live_enemies,flow_state,wall_ms,cpu_ms\n";
  for (size_t i = 0; i < run.cpu_ms.size(); ++i)
    out << i << ',' << run.live[i] << ',' << run.flow[i] << ',' << run.wall_ms[i] << ',' << run.cpu_ms[i] << '\n';
  out.close();
  PrintSwitches(mode, run);
  double wall_total = 0.0;
  for (double ms : run.wall_ms) wall_total += ms;
  const double figures[7] = {Percentile(run.cpu_ms, 0.5), Percentile(run.cpu_ms, 0.99),
                             double(run.cpu_ms.size()), double(uint32_t(*ozu::g_sound_pass_count)),
                             double(output->peak()), double(g_device_peak),
                             run.wall_ms.empty() ? 0.0 : wall_total / double(run.wall_ms.size())};
  const bool ok = write(out_fd, figures, sizeof figures) == ssize_t(sizeof figures) && out.good();
  _exit(ok ? 0 : 1);
}

}  // namespace

static void BM_DirectorReplay(benchmark::State& state) {
  const int mode = int(state.range(0));
  if (!std::filesystem::is_regular_file(std::filesystem::path(OZU_BINARY_DIR) / "game" / "records.bin")) {
    state.SkipWithError("no built game data");
    return;
  }
  // Each run starts with no saves (the rounds write scores, settings and achievements) and shares them with no one.
  const std::filesystem::path user =
      std::filesystem::path(OZU_BINARY_DIR) / "test-output" / ("director_replay_user_" + std::to_string(getpid()));
  double figures[7] = {};
  for (auto _ : state) {
    std::filesystem::remove_all(user);
    std::filesystem::create_directories(user);
    int fds[2];
    if (pipe(fds) != 0) {
      state.SkipWithError("pipe failed");
      break;
    }
    const pid_t child = fork();
    if (child == 0) {
      close(fds[0]);
      RunMode(mode, fds[1], user);
    }
    close(fds[1]);
    const bool read_all = read(fds[0], figures, sizeof figures) == ssize_t(sizeof figures);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (child < 0 || !read_all || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the replay's process failed");
      break;
    }
  }
  std::filesystem::remove_all(user);
  state.counters["median_ms"] = figures[0];
  state.counters["p99_ms"] = figures[1];
  state.counters["frames"] = figures[2];
  state.counters["sound_updates"] = figures[3];
  state.counters["bus_peak"] = figures[4];
  state.counters["device_peak"] = figures[5];
  state.counters["wall_mean_ms"] = figures[6];
  std::printf("mode %d: %d frames, median %.3f ms, 99th percentile %.3f ms of CPU per frame (%.3f ms of wall time "
              "on average); %d sound updates; loudest sample %.3f on the bus, %.3f at the stereo device\n",
              mode, int(figures[2]), figures[0], figures[1], figures[6], int(figures[3]), figures[4], figures[5]);
  if (figures[4] > 1.0 || figures[5] > 1.0) state.SkipWithError("the sound passed full scale");
}
BENCHMARK(BM_DirectorReplay)->DenseRange(0, 1)->DenseRange(3, 7)->Iterations(1)->Unit(benchmark::kSecond);
