// The UI thread's loop: SDL events, functions queued for the UI thread, and the 60 Hz tick.
#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vos::ui {

// Said on stderr and in the log when SDL found no display and fell back to a driver with no window: a warning when
// the run goes on without one, an error when it ends for want of one.
constexpr std::string_view kNoDisplayMessage =
    "no display: the game runs without a window; set DISPLAY, or pass --headless=true for a run without one";
constexpr std::string_view kNoDisplayEndsMessage =
    "no display: the game cannot open its window and ends (exit code 1); set DISPLAY, or pass --headless=true for "
    "a run without one";
// A display the environment names: the variable and its value (DISPLAY, ":1").
struct NamedDisplay {
  std::string variable, value;
};
// The displays the environment names; none when it names none (a variable set to nothing names none).
std::vector<NamedDisplay> NamedDisplays();
// After SDL started and logging is set up: warns when SDL's video driver `driver` shows no window although the run
// did not choose it (--headless, or a driver named by SDL_VIDEODRIVER: `chosen`). False when the run must end
// then: only a run that cannot wait for a person (--max_frames, --input_script) goes on without a window. The
// words say there is no display when `named` is empty, else which display could not be opened.
bool CheckDisplay(std::string_view driver, std::string_view chosen, const std::vector<NamedDisplay>& named);
// The same with SDL's current driver and the environment's choice and displays.
bool CheckDisplay();
// Once the X display's connection has broken, or another program has destroyed the window: nothing shows any more,
// and what is sent to the window fails.
bool WindowGone();

class Window;

class WindowedAppContext {
 public:
  virtual ~WindowedAppContext() = default;

  // Queue a function for the UI thread (from any thread, the UI thread too); queued functions run in order on the
  // next pass of the loop, after the UI work in progress.
  void CallInUIThread(std::function<void()> fn);
  // Runs what is queued; with `is_final` set the queue is closed afterwards and later calls are dropped.
  void ExecutePendingFunctionsFromUIThread(bool is_final = false);
  // Ends the message loop after the current pass.
  virtual void QuitFromUIThread();
  bool quit_requested() const { return quit_.load(); }

  // Set by a GPU plug-in before windows are made: windows then carry a GL drawable.
  void set_opengl_windows(bool enabled) { opengl_windows_ = enabled; }
  bool opengl_windows() const { return opengl_windows_; }

  void AddWindow(Window* window);
  void RemoveWindow(Window* window);

 protected:
  WindowedAppContext() = default;
  virtual void NotifyUILoop() {}
  std::vector<Window*> windows_;
  std::atomic<bool> quit_{false};

 private:
  std::mutex pending_lock_;
  std::deque<std::function<void()>> pending_;
  bool closed_ = false;
  bool opengl_windows_ = false;
};

class SDLWindowedAppContext : public WindowedAppContext {
 public:
  SDLWindowedAppContext() = default;
  ~SDLWindowedAppContext() override;
  // Starts SDL video and events (offscreen video and dummy audio with --headless); false when it fails.
  bool Initialize();
  // For the program, before Initialize and before any other thread starts: SIGINT, SIGTERM, SIGHUP and SIGXCPU
  // close the window as its close button does; when the UI thread has not closed within kSignalCloseWait (a long
  // frame), the close runs from a thread made ready here. A person's second SIGINT or SIGTERM ends the process at
  // once, within kQuickCloseLimit even when the close under way is stuck; a hang-up's signals, however many, and
  // the CPU limit's repeats are one request (CloseRequests). False, said, when its threads cannot start.
  static bool WatchTerminationSignals();
  static constexpr std::chrono::seconds kSignalCloseWait{3};
  // From any thread, at any time: the windows close as at the desktop's quit request. One asked for while SDL is
  // down (a signal as the program starts, before Initialize) calls nothing of SDL, and is made once Initialize has
  // started it.
  static void RequestCloseFromAnyThread();
  // Runs until QuitFromUIThread; returns the exit code (0).
  int RunMainMessageLoop();
  // With --max_frames: how long the title may take to present its first frame before the run fails.
  static constexpr std::chrono::seconds kStartupLimit{120};
  void set_startup_limit_for_testing(std::chrono::steady_clock::duration limit) { startup_limit_ = limit; }

 protected:
  void NotifyUILoop() override;

 private:
  void Tick(std::chrono::steady_clock::duration since_start);
  bool initialized_ = false;
  uint32_t wake_event_ = 0;
  bool close_requested_ = false;
  uint64_t presented_before_ = 0;  // frames presented before this loop began (tests run several)
  std::chrono::steady_clock::duration startup_limit_ = kStartupLimit;
};

}  // namespace vos::ui
