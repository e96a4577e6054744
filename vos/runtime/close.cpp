#include "vos/runtime/close.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "vos/audio/audio_library.h"
#include "vos/base/fatal_error.h"
#include "vos/filesystem/saves_under_way.h"
#include "vos/filesystem/unsaved_changes.h"
#include "vos/kernel/kernel_objects.h"
#include "vos/kernel/kernel_state.h"
#include "vos/kernel/title_last_saves.h"
#include "vos/logging/logging.h"
#include "vos/logging/state_hash.h"
#include "vos/thread/park.h"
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

std::atomic<std::chrono::milliseconds::rep> g_save_wait_ms{
    std::chrono::duration_cast<std::chrono::milliseconds>(kSaveWaitLimit).count()};

std::mutex g_summary_lock;
bool g_summary_written = false;

// With no memory left (a full machine), what the close would say is left out: its waits and its exit need none,
// and a save under way is never cut off for a line.
template <typename Say>
void OrLeftOut(Say&& say) {
  try {
    say();
  } catch (const std::bad_alloc&) {
  }
}

// Says each of the saves `list` gives (each line left out where there is no memory for it); true when there is
// any. With no memory for the list there are some: an empty one needs none.
template <typename List, typename Say>
bool SayEach(List&& list, Say&& say) {
  try {
    bool any = false;
    for (const auto& save : list()) {
      any = true;
      OrLeftOut([&] { say(save); });
    }
    return any;
  } catch (const std::bad_alloc&) {
    return true;
  }
}

// Once per process, whichever close gets here first; the other waits for the lines before it can exit.
void LogClosingSummary() {
  std::lock_guard guard(g_summary_lock);
  if (g_summary_written) return;
  g_summary_written = true;
  audio::LogAudioOutputSummary();  // the soak run's figure
  video::LogFrameSummary();
}

// Each save the close waits on is said once, so that a long wait is never a silent one.
class SavesSaid {
 public:
  explicit SavesSaid(std::chrono::milliseconds limit) : limit_(limit) {}
  void Waiting(const std::vector<std::filesystem::path>& saving) {
    for (const std::filesystem::path& path : saving) {
      if (std::find(said_.begin(), said_.end(), path) != said_.end()) continue;
      said_.push_back(path);
      logging::Core()->info("Closing: waiting for the save of {} to finish (up to {} s)", path.string(),
                            std::chrono::duration_cast<std::chrono::seconds>(limit_).count());
    }
  }

 private:
  std::chrono::milliseconds limit_;
  std::vector<std::filesystem::path> said_;
};

// A save the close gives up on, as the file then stands: a person who reads it may restore an older copy, and must
// never do so over a file that holds the new data. Saves are held back by then: one that had not reached its rename
// never will.
// `seconds`: the close's wait that the save outlasted; -1 for the quick close of a second signal.
void SayUnfinished(const filesystem::SaveInProgress& save, long long seconds) {
  const std::string path = save.path.string();
  const std::string within = fmt::format("within {} s of the close", seconds);
  const bool quick = seconds < 0;
  switch (save.stage) {
    case filesystem::SaveStage::kWriting:
      if (quick)
        logging::Core()->error("The save of {} is abandoned (a second signal); the file is left as it was before it",
                               path);
      else
        logging::Core()->error("The save of {} did not finish {}; it is abandoned, and the file is left as it was "
                               "before it",
                               path, within);
      break;
    case filesystem::SaveStage::kPuttingInPlace:
      logging::Core()->error("The save of {} {} while its new file was being put in place; the file holds either "
                             "what it held before or the new data, whole",
                             path, quick ? "is cut off (a second signal)" : "did not finish " + within);
      break;
    case filesystem::SaveStage::kInPlace:
      logging::Core()->error("The save of {} is made, but the flush of its folder {}; the file holds the new data, "
                             "perhaps not yet on the disk",
                             path, quick ? "was cut off (a second signal)" : "did not finish " + within);
      break;
  }
}

// What the title has due and has not saved yet (base/title_close.h), into `due`; true when there is any, or when
// there is no memory to ask.
bool SavesDue(std::string& due) {
  bool any = true;
  OrLeftOut([&] {
    due = TitleSavesDueNow();
    any = !due.empty();
  });
  return any;
}

// The close's last lines: each save that began once the close was ending (it was never made), and why the exit
// code is not 0.
[[noreturn]] void EndClose(int code) {
  if (SayEach(filesystem::SavesHeldBack, [](const std::filesystem::path& path) {
        logging::Core()->error("The save of {} began while the program was closing and was not made; the file "
                               "is left as it was before it",
                               path.string());
      }))
    code = 1;
  // What the title had due and did not save (its thread did not come to it, or a second signal came first).
  if (std::string due; SavesDue(due)) {
    OrLeftOut([&] {
      logging::Core()->error("Closing: the title's last saves were not made: {}; they are lost with this exit", due);
    });
    code = 1;
  }
  // Changes that no save took: they end with the process.
  if (filesystem::SayUnsaved([](const std::string& what) {
        logging::Core()->error("Closing: {}; they are lost with this exit", what);
      }) > 0)
    code = 1;
  if (code && FatalErrorNoted()) logging::Core()->error("A fatal error was reported earlier; exit code {}", code);
  logging::FlushLogging();
  EndProcess(code);
}

// The saves the title has due and has not asked for yet (options changed, a round that has just ended), made on
// its own thread past the hash and waited for as the saves under way are; EndClose names what is still due.
template <typename Busy>
void MakeTitleLastSaves(bool on_title_thread, std::chrono::steady_clock::time_point limit, Busy& title_busy) {
  kernel::AskForLastSaves(limit);
  if (on_title_thread) {
    OrLeftOut([&] { kernel::MakeLastSaves(limit); });
    return;
  }
  std::string due;
  if (!SavesDue(due)) return;
  OrLeftOut([&] { logging::Core()->info("Closing: waiting for the title to make its last saves: {}", due); });
  OrLeftOut([&] { kernel::WaitForLastSaves(std::chrono::milliseconds(kCloseHashWaitMs), title_busy); });
}
}  // namespace

void CloseTitleAndExit(bool on_title_thread) {
  if (BeginTitleClose()) {
    // The title's own thread come late (a lost display found by both it and the window's thread): the close under
    // way waits for its hash and its last saves, which only this thread can make.
    if (on_title_thread) {
      OrLeftOut(CaptureStateHash);
      kernel::MakeLastSavesThenPark();
    }
    thread::ParkForever();
  }
  const std::chrono::milliseconds wait_limit(g_save_wait_ms.load());
  const auto limit = std::chrono::steady_clock::now() + wait_limit;
  SavesSaid said(wait_limit);
  // A frame that is saving to a slow disk is a long one: waited for while a save is under way or one has ended
  // since the last look (the game over writes several, one after another).
  uint64_t ended = filesystem::SavesEnded();
  auto title_busy = [&] {
    std::vector<std::filesystem::path> under_way;
    bool saving = true;  // with no memory for their list there are saves: an empty list needs none
    OrLeftOut([&] {
      under_way = filesystem::SavesUnderWay();
      saving = !under_way.empty();
    });
    const uint64_t now_ended = filesystem::SavesEnded();
    const bool busy = (saving || now_ended != ended) && std::chrono::steady_clock::now() < limit;
    ended = now_ended;
    if (busy) OrLeftOut([&] { said.Waiting(under_way); });
    return busy;
  };
  OrLeftOut([&] {
    if (on_title_thread)
      LogStateHash();
    else
      LogStateHashFromOtherThread(kCloseHashWaitMs, title_busy);
  });
  MakeTitleLastSaves(on_title_thread, limit, title_busy);
  OrLeftOut([] {
    if (kernel::KernelState* kernel_state = kernel::ActiveKernelState()) kernel_state->TerminateTitle();
  });
  // What other threads are still writing (the title's next frame) is let finish too; whatever begins from here
  // on is held back, so that none is cut off half-way by the exit.
  OrLeftOut([&] { said.Waiting(filesystem::SavesUnderWay()); });
  int code = ExitCodeFor(0);
  const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(wait_limit).count();
  if (SayEach([&] { return filesystem::WaitForSavesThenHold(limit); },
              [&](const filesystem::SaveInProgress& save) { SayUnfinished(save, seconds); }))
    code = 1;
  OrLeftOut(LogClosingSummary);
  logging::Core()->info("Title terminated; hard-exiting process.");
  EndClose(code);
}

void CloseTitleAtOnceAndExit() {
  OrLeftOut([] { LogStateHashFromOtherThread(kCloseHashWaitMs); });
  int code = ExitCodeFor(0);
  try {
    filesystem::HoldNewSaves();
  } catch (const std::bad_alloc&) {
    code = 1;  // held, with saves under way
  }
  OrLeftOut(LogClosingSummary);
  // Taken after the summary lines: a save whose new file was in place may have ended its flush meanwhile.
  if (SayEach(filesystem::SavesInProgress, [](const filesystem::SaveInProgress& save) { SayUnfinished(save, -1); }))
    code = 1;
  EndClose(code);
}

void SetProcessExitForTesting(void (*exit)(int code)) { g_exit_for_testing.store(exit); }

void SetSaveWaitLimitForTesting(std::chrono::milliseconds limit) { g_save_wait_ms.store(limit.count()); }

}  // namespace vos
