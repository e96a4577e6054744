#include "vos/ui/windowed_app_context.h"

#include <SDL2/SDL.h>

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>

#include "vos/cvar/runtime_flags.h"
#include "vos/base/fatal_error.h"
#include "vos/base/title_close.h"
#include "vos/logging/log.h"
#include "vos/ui/presenter.h"
#include "vos/ui/window.h"
#include "vos/video/video.h"

namespace vos::ui {

bool CheckDisplay(std::string_view driver, std::string_view chosen) {
  if (driver != "offscreen" && driver != "dummy") return true;
  if (cvar::FLAGS_headless || !chosen.empty()) return true;
  logging::Core()->warn("{}", kNoDisplayMessage);
  // A person waiting for a window would wait forever.
  return cvar::FLAGS_max_frames != 0 || !cvar::GetFlag("input_script").value_or("").empty();
}

bool CheckDisplay() {
  const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  return CheckDisplay(driver ? driver : "", chosen ? chosen : "");
}

void WindowedAppContext::CallInUIThread(std::function<void()> fn) {
  {
    std::lock_guard guard(pending_lock_);
    if (closed_) return;
    pending_.push_back(std::move(fn));
  }
  NotifyUILoop();
}

void WindowedAppContext::ExecutePendingFunctionsFromUIThread(bool is_final) {
  for (;;) {
    std::function<void()> fn;
    {
      std::lock_guard guard(pending_lock_);
      if (pending_.empty()) {
        if (is_final) closed_ = true;
        return;
      }
      fn = std::move(pending_.front());
      pending_.pop_front();
    }
    fn();
  }
}

void WindowedAppContext::QuitFromUIThread() {
  quit_ = true;
  NotifyUILoop();
}

void WindowedAppContext::AddWindow(Window* window) { windows_.push_back(window); }
void WindowedAppContext::RemoveWindow(Window* window) {
  windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
}

SDLWindowedAppContext::~SDLWindowedAppContext() {
  if (initialized_) SDL_Quit();
}

void SDLWindowedAppContext::WatchTerminationSignals() {
  // SDL's own handler only queues a quit event, which waits for the UI thread's next turn.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);  // the terminal the program was started from has closed
  pthread_sigmask(SIG_BLOCK, &set, nullptr);  // every later thread inherits it; this one thread takes them
  // This thread only waits: what a signal starts runs on threads of its own, so a close that is stuck (a save on
  // a hung disk, a log nobody reads, down to the line saying the signal came) never keeps the next signal out.
  std::thread([set] {
    // The log keeps the order the signals came in: the first one's line before the second's.
    auto first_said = std::make_shared<std::promise<void>>();
    std::shared_future<void> said = first_said->get_future().share();
    for (bool first = true;; first = false) {
      int signal = 0;
      while (sigwait(&set, &signal) != 0) {
      }
      // A closing terminal hangs up the shell and then its jobs, a second time: not a person insisting.
      if (!first && signal == SIGHUP) continue;
      if (!first) {
        std::thread([signal, said] {
          said.wait();
          logging::Core()->warn("Signal {} again; exiting at once", signal);
          CloseTitleAtOnce();
        }).detach();
        std::this_thread::sleep_for(kQuickCloseLimit);
        std::_Exit(ExitCodeFor(0));
      }
      std::thread([signal, first_said] {
        logging::Core()->info("Signal {} received; closing", signal);
        first_said->set_value();
        SDL_Event event{};
        event.type = SDL_QUIT;
        SDL_PushEvent(&event);
        std::this_thread::sleep_for(kSignalCloseWait);
        if (!TitleClosing())
          logging::Core()->warn("The window did not close within {} s of the signal; closing from here",
                                kSignalCloseWait.count());
        CloseTitle(false);
      }).detach();
    }
  }).detach();
}

bool SDLWindowedAppContext::Initialize() {
  if (cvar::FLAGS_headless) {
    // An environment choice (for example the dummy driver) still wins over these hints.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
  }
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    logging::Core()->error("Failed to initialize SDL: {}", SDL_GetError());
    return false;
  }
  initialized_ = true;
  wake_event_ = SDL_RegisterEvents(1);
  return true;
}

void SDLWindowedAppContext::NotifyUILoop() {
  if (!initialized_ || wake_event_ == uint32_t(-1)) return;
  SDL_Event event{};
  event.type = wake_event_;
  SDL_PushEvent(&event);
}

void SDLWindowedAppContext::Tick(std::chrono::steady_clock::duration since_start) {
  uint32_t max_frames = cvar::FLAGS_max_frames;
  if (max_frames == 0 || close_requested_) return;
  // Only frames the title presented count (its swaps, or the plug-in's presents): a slow start must not use up
  // the limit. A title that never presents is stopped after a generous wait, as a failure.
  uint64_t presented = std::max<uint64_t>(video::SwapCount(), PresentedFrameCount()) - presented_before_;
  if (presented == 0) {
    if (since_start < startup_limit_) return;
    NoteFatalError();
    logging::Core()->critical("No frame was presented within {} s of start-up; closing (--max_frames={})",
                              std::chrono::duration_cast<std::chrono::seconds>(startup_limit_).count(), max_frames);
  } else if (presented < max_frames) {
    return;
  }
  close_requested_ = true;
  auto windows = windows_;
  for (Window* window : windows) window->RequestClose();
}

int SDLWindowedAppContext::RunMainMessageLoop() {
  using Clock = std::chrono::steady_clock;
  constexpr auto kTick = std::chrono::microseconds(16667);
  const auto start = Clock::now();
  presented_before_ = std::max<uint64_t>(video::SwapCount(), PresentedFrameCount());
  auto next_tick = start + kTick;
  while (!quit_) {
    auto now = Clock::now();
    int timeout_ms = int(std::max<int64_t>(
        0, std::chrono::duration_cast<std::chrono::milliseconds>(next_tick - now).count()));
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, timeout_ms)) {
      do {
        if (event.type == wake_event_) continue;
        if (event.type == SDL_QUIT) {
          auto windows = windows_;
          for (Window* window : windows) window->RequestClose();
          continue;
        }
        auto windows = windows_;
        for (Window* window : windows) window->HandleEvent(&event);
      } while (!quit_ && SDL_PollEvent(&event));
    }
    ExecutePendingFunctionsFromUIThread();
    if (Clock::now() >= next_tick) {
      next_tick += kTick;
      if (Clock::now() > next_tick + 10 * kTick) next_tick = Clock::now() + kTick;  // resynchronise after a stall
      Tick(Clock::now() - start);
    }
  }
  return 0;
}

}  // namespace vos::ui
