/*
 * Wraps one SDL window and passes its events on to whoever registered for them. HandleEvent turns
 * window events into listener calls and keys into KeyEvents for the input listeners, then gives
 * the raw event to the hooks. The window is registered with its context from construction to
 * destruction. Under X11 its size is followed through the server's own events, and GetDrawableSize
 * answers from that record. The functions at the end give the key names used in KeyEvent.
 */
#include "vos/ui/window.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <algorithm>
#include <cctype>

#include "vos/logging/log.h"
#include "vos/ui/presenter.h"
#include "vos/ui/windowed_app_context.h"
#include "vos/ui/x_display.h"

namespace vos::ui {

// The window is made hidden and appears only with Open, so a presenter and listeners can be
// attached first. On failure the error is logged and the result is null.
std::unique_ptr<Window> Window::Create(WindowedAppContext& context, std::string_view title, int width,
                                       int height) {
  uint32_t flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (context.opengl_windows()) flags |= SDL_WINDOW_OPENGL;
  // SDL needs a zero-terminated string, which a string_view does not promise.
  std::string text(title);
  SDL_Window* window = SDL_CreateWindow(text.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                        height, flags);
  if (!window) {
    logging::Core()->error("SDL_CreateWindow failed: {}", SDL_GetError());
    return nullptr;
  }
  WatchXWindow(window);
  return std::unique_ptr<Window>(new Window(context, window, title));
}

namespace {
// Width in the upper half, height in the lower: 1280 by 720 is 0x00000500000002D0. The inner casts
// to 32 bits keep a negative height from spilling its sign into the width.
uint64_t PackedSize(int width, int height) { return uint64_t(uint32_t(width)) << 32 | uint32_t(height); }
}  // namespace

Window::Window(WindowedAppContext& context, SDL_Window* window, std::string_view title)
    : context_(context), window_(window), title_(title) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  // SDL reads this version to know the layout of `info`, so it has to be set before the query.
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11) {
    // SDL takes a full-screen request for done and reports the screen's size; the X server's word on the window's
    // size comes in its ConfigureNotify events, which SDL hands over only when asked to.
    x_window_ = info.info.x11.window;
    int width = 0, height = 0;
    SDL_GetWindowSize(window_, &width, &height);  // as it was made
    x_size_ = PackedSize(width, height);
    // This switch is for the whole process, not one window, so HandleEvent has to check whose
    // event arrives.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  }
#endif
  context_.AddWindow(this);
}

// The order matters: the context forgets the window first, then the presenter lets go of the
// drawable while the SDL window still exists.
Window::~Window() {
  context_.RemoveWindow(this);
  if (presenter_) presenter_->SetWindow(nullptr);
  SDL_DestroyWindow(window_);
}

void Window::SetTitle(std::string_view title) {
  title_ = std::string(title);
  SDL_SetWindowTitle(window_, title_.c_str());
}

void Window::SetFullscreen(bool fullscreen) {
  fullscreen_ = fullscreen;
  SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

bool Window::Open() {
  SDL_ShowWindow(window_);
  return true;
}

// The old presenter is detached before the new one is bound, so the two are not bound to the
// drawable together. Setting the same one again does nothing.
void Window::SetPresenter(Presenter* presenter) {
  if (presenter_ == presenter) return;
  if (presenter_) presenter_->SetWindow(nullptr);
  presenter_ = presenter;
  if (presenter_) presenter_->SetWindow(this);
}

void Window::AddListener(WindowListener* listener) { listeners_.push_back(listener); }
void Window::RemoveListener(WindowListener* listener) {
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

// Higher priorities are asked first. The sort is stable, so equal ones keep the order they were
// added in: A at 0, B at 10 and C at 10 are asked as B, C, A.
void Window::AddInputListener(WindowInputListener* listener, int priority) {
  input_listeners_.emplace_back(priority, listener);
  std::stable_sort(input_listeners_.begin(), input_listeners_.end(),
                   [](auto& a, auto& b) { return a.first > b.first; });
}

void Window::RemoveInputListener(WindowInputListener* listener) {
  std::erase_if(input_listeners_, [&](auto& entry) { return entry.second == listener; });
}

int Window::AddEventHook(EventHook hook) {
  int id = next_hook_++;
  hooks_.emplace_back(id, std::move(hook));
  return id;
}

void Window::RemoveEventHook(int id) {
  std::erase_if(hooks_, [&](auto& entry) { return entry.first == id; });
}

void Window::RequestClose() {
  if (closing_) return;
  // Set before the listeners run, so one that calls RequestClose from OnClosing returns at once
  // instead of starting a second round.
  closing_ = true;
  // A copy, so a listener may add or remove listeners meanwhile. One removed during the round is
  // still called, so it has to live until the round ends.
  auto listeners = listeners_;
  for (WindowListener* listener : listeners) listener->OnClosing();
  context_.QuitFromUIThread();
}

// The first listener to return true takes the key, and those of lower priority do not see it.
bool Window::DispatchKeyEvent(const KeyEvent& event) {
  auto listeners = input_listeners_;
  for (auto& [priority, listener] : listeners)
    if (listener->OnKeyEvent(event)) return true;
  return false;
}

void Window::GetDrawableSize(int* width, int* height) const {
  if (x_window_) {
    // Read once, so width and height come from the same stored size.
    const uint64_t size = x_size_;
    *width = int(size >> 32);
    *height = int(uint32_t(size));
  } else if (SDL_GetWindowFlags(window_) & SDL_WINDOW_OPENGL)
    SDL_GL_GetDrawableSize(window_, width, height);
  else
    SDL_GetWindowSize(window_, width, height);
}

// The scale is relative to 96 DPI, from the display's horizontal value: 144 gives 1.5. When the
// display or its DPI is unknown it is 1.
float Window::GetDpiScale() const {
  constexpr float kDefaultDpi = 96.0f;
  float dpi = 0;
  int display = SDL_GetWindowDisplayIndex(window_);
  if (display < 0 || SDL_GetDisplayDPI(display, nullptr, &dpi, nullptr) != 0 || dpi <= 0) return 1.0f;
  return dpi / kDefaultDpi;
}

// `raw` must point to an SDL_Event. Cases that return keep the event from the hooks: another
// window's window or key events, system events and this window's close. Cases that break go on to
// them.
void Window::HandleEvent(const void* raw) {
  const SDL_Event& event = *static_cast<const SDL_Event*>(raw);
  uint32_t id = SDL_GetWindowID(window_);
  switch (event.type) {
#if defined(SDL_VIDEO_DRIVER_X11)
    case SDL_SYSWMEVENT: {
      if (!x_window_ || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11) return;
      const XEvent& x = event.syswm.msg->msg.x11.event;
      if (x.type == ConfigureNotify && x.xconfigure.window == x_window_)
        x_size_ = PackedSize(x.xconfigure.width, x.xconfigure.height);
      return;
    }
#endif
    case SDL_WINDOWEVENT:
      if (event.window.windowID != id) return;
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          RequestClose();
          return;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          // These are SDL's numbers; under X11 GetDrawableSize reports the server's, which can
          // differ from them for a time.
          for (WindowListener* l : std::vector(listeners_)) l->OnResize(event.window.data1, event.window.data2);
          break;
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
          for (WindowListener* l : std::vector(listeners_)) l->OnDpiChanged(GetDpiScale());
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          for (WindowListener* l : std::vector(listeners_)) l->OnFocusChanged(true);
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          for (WindowListener* l : std::vector(listeners_)) l->OnFocusChanged(false);
          break;
        default:
          break;
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (event.key.windowID != id) return;
      KeyEvent key;
      key.key = KeyNameForScancode(event.key.keysym.scancode);
      key.down = event.type == SDL_KEYDOWN;
      key.repeat = event.key.repeat != 0;
      key.shift = (event.key.keysym.mod & KMOD_SHIFT) != 0;
      key.ctrl = (event.key.keysym.mod & KMOD_CTRL) != 0;
      key.alt = (event.key.keysym.mod & KMOD_ALT) != 0;
      // The result is not used: the hooks get the raw key event even when an input listener took
      // the key.
      DispatchKeyEvent(key);
      break;
    }
    default:
      break;
  }
  // A copy again, so a hook may remove itself or add another while it runs.
  for (auto& [hook_id, hook] : std::vector(hooks_)) hook(&event);
}

// Names go by the key's place on the keyboard, not by the layout's character. F3 is two codes
// after F1, so 2 + 1 gives "F3".
std::string KeyNameForScancode(int scancode) {
  SDL_Scancode code = SDL_Scancode(scancode);
  if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12) return "F" + std::to_string(code - SDL_SCANCODE_F1 + 1);
  switch (code) {
    case SDL_SCANCODE_GRAVE:
      return "Backtick";
    case SDL_SCANCODE_RETURN:
      return "Enter";
    default:
      break;
  }
  const char* name = SDL_GetScancodeName(code);
  return name ? name : "";
}

// Finds the spelling KeyNameForScancode uses, whatever the case: "backtick" gives "Backtick". The
// lowest matching scancode wins, and an unknown name gives an empty string.
std::string CanonicalKeyName(std::string_view text) {
  if (text.empty()) return {};
  for (int code = 0; code < SDL_NUM_SCANCODES; ++code) {
    std::string name = KeyNameForScancode(code);
    // The sizes are compared first because std::equal would otherwise read past the end of a
    // shorter `text`.
    if (name.size() == text.size() && std::equal(name.begin(), name.end(), text.begin(), [](char a, char b) {
          return std::tolower(uint8_t(a)) == std::tolower(uint8_t(b));
        }))
      return name;
  }
  return {};
}

}  // namespace vos::ui
