// One frame of the game's main loop with presents unthrottled (every subsystem not yet written does nothing).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string_view>

#include "flow/main_loop.h"
#include "support/guest_fixture.h"
#include "support/scratch_folder.h"
#include "vos/crt/startup.h"
#include "vos/cvar/cvar.h"
#include "vos/kernel/file_io.h"
#include "vos/kernel/kernel_objects.h"
#include "vos/kernel/kernel_state.h"
#include "vos/video/video.h"

namespace {

struct StopLoop {};
benchmark::State* g_state = nullptr;

// Each frame starts at its first step: one benchmark iteration per frame.
void OnStep(const char* step) {
  if (std::string_view(step) != "PollRequests") return;
  // The start-up is behind us at the first call, which starts the clock.
  if (!g_state->KeepRunning()) throw StopLoop{};
}

}  // namespace

static void BM_MainLoopFrameUnthrottled(benchmark::State& state) {
  // The start-up loads the game's record file from the kernel's game folder: the built game data.
  const std::filesystem::path game = std::filesystem::path(OZU_BINARY_DIR) / "game";
  if (!std::filesystem::is_regular_file(game / "records.bin")) {
    state.SkipWithError(("no built game data in " + game.string()).c_str());
    return;
  }
  // Kept for the process: the start-up leaves a thread running over guest memory.
  static auto* machine = new ozu::test::GuestMachine;
  static auto* kernel =
      new vos::kernel::KernelState(nullptr, &machine->memory(), ozu::test::FreshScratchFolder("user"));
  static bool ready = [] {
    kernel->AllocateStackRegion(ozu::test::GuestMachine::kStackSize + 0x10000);
    vos::kernel::SetActiveKernelState(kernel);
    vos::kernel::SetGameFolder(std::filesystem::path(OZU_BINARY_DIR) / "game");
    vos::crt::RunStaticInitializers(machine->ctx());
    return true;
  }();
  benchmark::DoNotOptimize(ready);
  vos::cvar::SetFlag("throttle", "false");
  g_state = &state;
  ozu::SetMainLoopObserver(&OnStep);
  // The start-up runs once per process (it takes the guest's physical memory for good); each run of the benchmark
  // (a repetition, for one) enters the frame loop again at the top of a frame.
  static bool started = (ozu::Startup(machine->ctx()), true);
  benchmark::DoNotOptimize(started);
  try {
    ozu::FrameLoop(machine->ctx());
  } catch (const StopLoop&) {
  }
  ozu::SetMainLoopObserver(nullptr);
}
// A fixed count: the benchmark's own estimate of the count would enter the loop many more times.
BENCHMARK(BM_MainLoopFrameUnthrottled)->Iterations(300);
