#include "vos/ui/windowed_app_context.h"

#include <SDL2/SDL.h>

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "vos/base/fatal_error.h"
#include "vos/base/process_start.h"
#include "vos/base/thread_start.h"
#include "vos/base/title_close.h"
#include "vos/cvar/runtime_flags.h"
#include "vos/input/input_system.h"
#include "vos/kernel/xthread.h"
#include "vos/logging/log.h"
#include "vos/ui/close_requests.h"
#include "vos/ui/message_box.h"
#include "vos/ui/presenter.h"
#include "vos/ui/window.h"
#include "vos/ui/x_display.h"
#include "vos/video/video.h"

namespace vos::ui {

namespace {

// A display named but not opened: its server is not running there, or refuses this user.
std::string DisplayNotOpened(const std::vector<NamedDisplay>& named, bool ends) {
  std::string displays, variables;
  for (const NamedDisplay& d : named) {
    displays += (displays.empty() ? "" : " and ") + d.variable + "=" + logging::Printable(d.value);
    variables += (variables.empty() ? "" : " or ") + d.variable;
  }
  const bool two = named.size() > 1;
  return (two ? "the displays " : "the display ") + displays + " cannot be opened: " +
         (ends ? "the game cannot open its window and ends (exit code 1)" : "the game runs without a window") +
         (two ? "; start the server of one of them, set " : "; start that display's server, set ") + variables +
         " to a display that runs, or pass --headless=true for a run without one";
}

}  // namespace

std::vector<NamedDisplay> NamedDisplays() {
  std::vector<NamedDisplay> named;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value) named.push_back({name, value});
  }
  return named;
}

bool CheckDisplay(std::string_view driver, std::string_view chosen, const std::vector<NamedDisplay>& named) {
  if (driver != "offscreen" && driver != "dummy") return true;
  if (cvar::FLAGS_headless || !chosen.empty()) return true;
  // A person waiting for a window would wait forever.
  const bool ends = cvar::FLAGS_max_frames == 0 && cvar::ReadString(cvar::FLAGS_input_script).empty();
  const std::string said = !named.empty() ? DisplayNotOpened(named, ends)
                           : ends         ? std::string(kNoDisplayEndsMessage)
                                          : std::string(kNoDisplayMessage);
  if (ends)
    logging::Core()->error("{}", said);
  else
    logging::Core()->warn("{}", said);
  return !ends;
}

bool CheckDisplay() {
  const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  return CheckDisplay(driver ? driver : "", chosen ? chosen : "", NamedDisplays());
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

namespace {
// SDL's quit event as any thread may ask for it: pushed only while SDL is up (SDL_Init has returned, SDL_Quit has
// not begun), for those two make and unmake SDL's queue and its lock. One asked for before waits here for the start
// to push it. The wait allocates nothing (the close of a machine with no memory left).
struct QuitRequests {
  std::mutex lock;
  bool sdl_up = false;
  bool waiting = false;
};
constinit QuitRequests g_quit_requests;

void PushQuit() {
  SDL_Event event{};
  event.type = SDL_QUIT;
  SDL_PushEvent(&event);
}

void OpenToQuitRequests() {
  std::lock_guard guard(g_quit_requests.lock);
  g_quit_requests.sdl_up = true;
  if (std::exchange(g_quit_requests.waiting, false)) PushQuit();
}

void CloseToQuitRequests() {
  std::lock_guard guard(g_quit_requests.lock);
  g_quit_requests.sdl_up = false;
}
}  // namespace

void SDLWindowedAppContext::RequestCloseFromAnyThread() {
  std::lock_guard guard(g_quit_requests.lock);
  if (g_quit_requests.sdl_up)
    PushQuit();
  else
    g_quit_requests.waiting = true;
}

SDLWindowedAppContext::~SDLWindowedAppContext() {
  if (!initialized_) return;
  CloseToQuitRequests();
  SDL_Quit();
}

namespace {
// What the signals need is ready from the start: a close never waits for a thread that may not start then. The
// watcher hands a signal over with a store and a wake-up, never waiting on the thread that takes it, and nothing
// here allocates.
struct SignalThreads {
  std::atomic<int> close{0};
  std::atomic<int> at_once{0};
  std::atomic_flag first_said;  // the log keeps the order the signals came in: the first one's line first
};

void Give(std::atomic<int>& hand_over, int signal) {
  hand_over.store(signal);
  hand_over.notify_all();
}
int Take(std::atomic<int>& hand_over) {
  hand_over.wait(0);
  return hand_over.load();
}

// What the display's handlers hand the close over with, in place of a signal: theirs to say.
constexpr int kDisplayLostCause = -1;
constexpr int kWindowDestroyedCause = -2;
std::atomic<SignalThreads*> g_signal_threads{nullptr};

// The signals of one arrival: each of the watched ones is pending at most once.
struct Arrival {
  int signals[8] = {};
  size_t count = 0;
};

// The signal just taken and, when the program has just been continued from a stop, every other that came while
// it was stopped: taken together, as one arrival. Nothing here allocates: a machine with no memory left is
// closed as any other.
Arrival TakeArrival(const sigset_t& set, int first) {
  Arrival arrival;
  arrival.signals[arrival.count++] = first;
  sigset_t pending;
  if (first != SIGCONT && (sigpending(&pending) != 0 || !sigismember(&pending, SIGCONT))) return arrival;
  const timespec no_wait{};
  for (int signal; arrival.count < std::size(arrival.signals) && (signal = sigtimedwait(&set, nullptr, &no_wait)) > 0;)
    arrival.signals[arrival.count++] = signal;
  return arrival;
}

// A refused start-up (its box shows, or has shown): no title runs, so there is nothing for the close to end, and
// the box goes with the program.
[[noreturn]] void EndRefusedStart() {
  logging::FlushLogging();
  std::_Exit(1);
}
// A signal while a refused start-up's box shows ends the program; any other time it returns.
void EndIfStartRefused(int signal) {
  if (!StartRefused() || TitleClosing()) return;
  logging::Core()->info("Signal {} received while the refused start-up's message box shows; ending", signal);
  EndRefusedStart();
}
}  // namespace

bool SDLWindowedAppContext::WatchTerminationSignals() {
  // SDL's own handler only queues a quit event, which waits for the UI thread's next turn.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The program blocked them at its first instruction; a caller that did not (a test) has them blocked from here.
  const sigset_t set = CloseSignalSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);  // every later thread inherits it; the watcher takes them
  auto* threads = new SignalThreads;  // lives as long as the process
  auto fail = [](std::string_view what, const std::string& reason) {
    logging::Core()->critical("{}", CannotStartMessage(what, reason));
    return false;
  };
  std::string error;
  // The close and the quick close run on threads of their own, so that a close that is stuck (a save on a hung
  // disk, a log nobody reads, down to the line saying the signal came) never keeps the next signal out.
  if (!StartDetachedThread(
          [threads] {
            const int cause = Take(threads->close);
            const bool signal = cause > 0;
            if (signal) {
              EndIfStartRefused(cause);
              logging::Core()->info("Signal {} received; closing", cause);
            }
            threads->first_said.test_and_set();
            threads->first_said.notify_all();
            // The display's close is asked of the UI thread by its loop: a quit event pushed would wake it through
            // the display.
            if (signal) RequestCloseFromAnyThread();
            std::this_thread::sleep_for(kSignalCloseWait);
            if (signal) EndIfStartRefused(cause);
            if (!TitleClosing())
              logging::Core()->warn("The window did not close within {} s of {}; closing from here",
                                    kSignalCloseWait.count(),
                                    signal                       ? "the signal"
                                    : cause == kDisplayLostCause ? "the display's loss"
                                                                 : "its destruction");
            CloseTitle(false);
          },
          &error))
    return fail("the thread that closes the program on a signal", error);
  if (!StartDetachedThread(
          [threads] {
            const int signal = Take(threads->at_once);
            threads->first_said.wait(false);
            EndIfStartRefused(signal);
            logging::Core()->warn("Signal {} again; exiting at once", signal);
            CloseTitleAtOnce();
          },
          &error))
    return fail("the thread that ends the program at once on a second signal", error);
  if (!StartDetachedThread(
          [set, threads] {
            CloseRequests requests;
            for (;;) {
              int signal = 0;
              while (sigwait(&set, &signal) != 0) {
              }
              const Arrival arrival = TakeArrival(set, signal);
              const CloseRequests::Decision decision = requests.Take(
                  std::span<const int>(arrival.signals, arrival.count), std::chrono::steady_clock::now());
              if (decision.action == CloseRequests::Action::kClose) Give(threads->close, decision.signal);
              if (decision.action == CloseRequests::Action::kCloseAtOnce) {
                Give(threads->at_once, decision.signal);
                std::this_thread::sleep_for(kQuickCloseLimit);
                std::_Exit(ExitCodeForUnfinishedClose());
              }
            }
          },
          &error))
    return fail("the thread that watches for the signals that close the program", error);
  g_signal_threads.store(threads);
  return true;
}

namespace {
std::atomic<bool> g_display_lost{false};
std::atomic<bool> g_window_gone{false};
std::atomic<bool> g_close_from_the_display{false};  // read by the UI loop
std::string& DisplayName() {
  static std::string& name = *new std::string;  // read by the handlers below, whenever they run
  return name;
}

// The close the display asks for runs as a signal's: the UI thread closes the windows at its loop's next turn,
// and the signal's thread closes from there when it has not within kSignalCloseWait. Nothing here waits.
void CloseFromTheDisplay(int cause) {
  g_close_from_the_display.store(true);
  if (SignalThreads* threads = g_signal_threads.load()) Give(threads->close, cause);
}

// The connection broke (the X server ended, a remote session's forwarding dropped).
void OnDisplayLost(bool returns) {
  // The box's child has the program's handler too; the program itself closes.
  if (InMessageBoxChild()) std::_Exit(1);
  if (!g_display_lost.exchange(true)) {
    NoteFatalError();
    logging::Core()->error("The display {} is gone (its connection broke: the X server ended or cut it off, or a "
                           "remote session's forwarding dropped); closing",
                           DisplayName());
  }
  if (StartRefused() && !TitleClosing()) EndRefusedStart();
  // Back in Xlib, the display's lock is let go: the title's thread, presenting through it, ends its frame.
  if (returns) return CloseFromTheDisplay(kDisplayLostCause);
  // Xlib would end the process: the close runs here. The title's own thread may be the one that found it out
  // (presenting); another caller parks in the close.
  kernel::XThread* current = kernel::XThread::Current();
  CloseTitle(current && !current->created_by_title());
}

// A request the display refused: said; one that found the window destroyed (by another program: a window
// manager that crashed, a careless tool) closes the program as the window's close button does.
void OnRequestRefused(const std::string& said, bool window_gone) {
  if (InMessageBoxChild()) std::_Exit(1);
  if (!window_gone) {
    logging::Core()->warn("The display {} refused a request of the game's: {}; going on", DisplayName(), said);
    return;
  }
  if (g_window_gone.exchange(true)) return;
  logging::Core()->warn("The game's window on the display {} is gone: another program destroyed it ({}); closing "
                        "as at its close button",
                        DisplayName(), said);
  CloseFromTheDisplay(kWindowDestroyedCause);
}

// SDL loads Xlib itself: the handlers are set through the library SDL has loaded, when it has.
void WatchTheDisplay() {
  const char* display = std::getenv("DISPLAY");
  DisplayName() = display ? display : "(DISPLAY unset)";
  WatchXDisplay({&OnDisplayLost, &OnRequestRefused});
}

}  // namespace

bool WindowGone() { return g_display_lost.load() || g_window_gone.load(); }

bool SDLWindowedAppContext::Initialize() {
  if (cvar::FLAGS_headless) {
    // An environment choice (for example the dummy driver) still wins over these hints.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
  } else if (const std::vector<NamedDisplay> named = NamedDisplays(); named.empty()) {
    // Decided here, before SDL tries its drivers: their libraries would say it first, in their own words (Wayland's
    // "XDG_RUNTIME_DIR is invalid"). CheckDisplay says it once logging is up; SDL_VIDEODRIVER still wins.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  } else if (named.size() == 1 && named[0].variable == "DISPLAY") {
    // An X display alone: one that cannot be opened is said by CheckDisplay, not by Wayland's library first.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,offscreen");
  }
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    logging::Core()->error("Failed to initialize SDL: {}", SDL_GetError());
    return false;
  }
  initialized_ = true;
  wake_event_ = SDL_RegisterEvents(1);
  WatchTheDisplay();
  OpenToQuitRequests();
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
    if (g_close_from_the_display.load()) {
      auto windows = windows_;
      for (Window* window : windows) window->RequestClose();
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
