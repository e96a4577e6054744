// A top-level window with listeners for its life and its keys.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vos/input/event_source.h"
#include "vos/ui/key_event.h"

struct SDL_Window;

namespace vos::ui {

class Presenter;
class Window;
class WindowedAppContext;

class WindowListener {
 public:
  virtual ~WindowListener() = default;
  // The window is being closed (the close button, the system, or --max_frames).
  virtual void OnClosing() {}
  virtual void OnResize(int width, int height) {}
  virtual void OnDpiChanged(float scale) {}
  virtual void OnFocusChanged(bool focused) {}
};

class WindowInputListener {
 public:
  virtual ~WindowInputListener() = default;
  // True when the event was used.
  virtual bool OnKeyEvent(const KeyEvent& event) { return false; }
};

class Window : public input::EventSource {
 public:
  static std::unique_ptr<Window> Create(WindowedAppContext& context, std::string_view title, int width,
                                        int height);
  ~Window() override;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  void SetTitle(std::string_view title);
  const std::string& title() const { return title_; }
  void SetFullscreen(bool fullscreen);
  bool fullscreen() const { return fullscreen_; }
  // Shows the window; false when it cannot be shown.
  bool Open();
  void SetPresenter(Presenter* presenter);
  Presenter* presenter() const { return presenter_; }

  void AddListener(WindowListener* listener);
  void RemoveListener(WindowListener* listener);
  // Higher priorities hear keys first.
  void AddInputListener(WindowInputListener* listener, int priority);
  void RemoveInputListener(WindowInputListener* listener);
  // Raw SDL events, for the overlay layer and the input system.
  int AddEventHook(EventHook hook) override;
  void RemoveEventHook(int id) override;

  // Runs the closing path: listeners' OnClosing, then the loop quits.
  void RequestClose();
  // Delivers a key event to the input listeners as the keyboard would.
  bool DispatchKeyEvent(const KeyEvent& event);
  // Called by the application context's loop for each SDL event (`event` is an SDL_Event).
  void HandleEvent(const void* event);

  SDL_Window* sdl_window() const { return window_; }
  WindowedAppContext& context() const { return context_; }
  // The drawable's size in pixels as the display has it: what the picture and the overlays are laid out in. It is
  // not always the size SDL was last told: a full-screen request that no window manager carries out leaves the
  // window as it was.
  void GetDrawableSize(int* width, int* height) const;
  // The display's DPI over the default 96 (1 when the display does not say).
  float GetDpiScale() const;

 private:
  Window(WindowedAppContext& context, SDL_Window* window, std::string_view title);
  WindowedAppContext& context_;
  SDL_Window* window_;
  std::string title_;
  bool fullscreen_ = false;
  bool closing_ = false;
  Presenter* presenter_ = nullptr;
  std::vector<WindowListener*> listeners_;
  std::vector<std::pair<int, WindowInputListener*>> input_listeners_;
  std::vector<std::pair<int, EventHook>> hooks_;
  int next_hook_ = 1;
  // On an X display: the window there, and its size as its last ConfigureNotify gave it (width in the high half),
  // read by the thread that presents.
  unsigned long x_window_ = 0;
  std::atomic<uint64_t> x_size_{0};
};

// The name binds use for an SDL scancode ("F3", "Backtick", ...).
std::string KeyNameForScancode(int scancode);
// The name of the key `text` names, in any case ("f9" is "F9"); empty when no key has that name.
std::string CanonicalKeyName(std::string_view text);

}  // namespace vos::ui
