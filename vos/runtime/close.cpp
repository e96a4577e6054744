#include "vos/runtime/close.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "vos/audio/audio_library.h"
#include "vos/base/fatal_error.h"
#include "vos/kernel/kernel_objects.h"
#include "vos/kernel/kernel_state.h"
#include "vos/logging/logging.h"
#include "vos/logging/state_hash.h"
#include "vos/video/video.h"

namespace vos {

namespace {
// The layers below the runtime close the title through this one.
const bool g_installed = (SetTitleCloser(&CloseTitleAndExit), SetQuickTitleCloser(&CloseTitleAtOnceAndExit), true);

static_assert(std::chrono::milliseconds(kCloseHashWaitMs) < kQuickCloseLimit);

std::atomic<void (*)(int)> g_exit_for_testing{nullptr};

[[noreturn]] void EndProcess(int code) {
  if (auto exit = g_exit_for_testing.load()) exit(code);
  std::_Exit(code);
}

std::mutex g_summary_lock;
bool g_summary_written = false;

// Once per process, whichever close gets here first; the other waits for the lines before it can exit.
void LogClosingSummary() {
  std::lock_guard guard(g_summary_lock);
  if (g_summary_written) return;
  g_summary_written = true;
  audio::LogAudioOutputSummary();  // the soak run's figure
  video::LogFrameSummary();
}
}  // namespace

void CloseTitleAndExit(bool on_title_thread) {
  if (BeginTitleClose())
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  if (on_title_thread)
    LogStateHash();
  else
    LogStateHashFromOtherThread(kCloseHashWaitMs);
  if (kernel::KernelState* kernel_state = kernel::ActiveKernelState()) kernel_state->TerminateTitle();
  int code = ExitCodeFor(0);
  LogClosingSummary();
  logging::Core()->info("Title terminated; hard-exiting process.");
  if (code) logging::Core()->error("A fatal error was reported earlier; exit code {}", code);
  logging::FlushLogging();
  EndProcess(code);
}

void CloseTitleAtOnceAndExit() {
  LogStateHashFromOtherThread(kCloseHashWaitMs);
  LogClosingSummary();
  int code = ExitCodeFor(0);
  if (code) logging::Core()->error("A fatal error was reported earlier; exit code {}", code);
  logging::FlushLogging();
  EndProcess(code);
}

void SetProcessExitForTesting(void (*exit)(int code)) { g_exit_for_testing.store(exit); }

}  // namespace vos
