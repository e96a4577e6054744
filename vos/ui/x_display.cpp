#include "vos/ui/x_display.h"

#include <dlfcn.h>

#include <array>
#include <atomic>
#include <mutex>
#include <string>

#include <fmt/format.h>

// Last: Xlib's types come with its macros (None, Bool, Status...).
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

namespace vos::ui {

namespace {

// Xlib as SDL loaded it; the program itself does not link it.
struct Xlib {
  decltype(&XSetIOErrorHandler) set_io_error_handler = nullptr;
  decltype(&XSetIOErrorExitHandler) set_io_error_exit_handler = nullptr;  // libX11 1.7 on
  decltype(&XSetErrorHandler) set_error_handler = nullptr;
  decltype(&XGetErrorText) get_error_text = nullptr;
  decltype(&XGetErrorDatabaseText) get_error_database_text = nullptr;
  decltype(&XUnlockDisplay) unlock_display = nullptr;
};
Xlib g_xlib;
XDisplayHandlers g_handlers{};
std::atomic<Display*> g_window_display{nullptr};  // the window's display, once it returns from a broken connection
std::atomic<::Window> g_window{0};

int OnConnectionBroken(Display* display) {
  g_handlers.lost(display == g_window_display.load());
  return 0;
}

// Xlib calls it once the handler above has returned; returning from it has Xlib return from the call that failed.
// Xlib took the display's lock for the exit it would have made, and let go of its inner one: the lock is let go
// here, on the thread that holds it, or every other thread's call (the title's presenting) waits on it for good.
void GoOn(Display* display, void*) { g_xlib.unlock_display(display); }

// A refused request of each kind is said once: a window gone fails every request made for it, each frame.
class KindsSaid {
 public:
  // True the first time; false after, and for kinds past the table's room (the last one says so).
  bool First(int code, int request, int minor, bool gone, bool& full) {
    std::lock_guard guard(lock_);
    const Kind kind{code, request, minor, gone};
    for (size_t i = 0; i < count_; ++i)
      if (kinds_[i] == kind) return false;
    if (count_ == kinds_.size()) return false;
    kinds_[count_++] = kind;
    full = count_ == kinds_.size();
    return true;
  }

 private:
  struct Kind {
    int code, request, minor;
    bool gone;
    bool operator==(const Kind&) const = default;
  };
  std::mutex lock_;
  std::array<Kind, 32> kinds_{};
  size_t count_ = 0;
};
KindsSaid g_kinds_said;

int OnRequestRefused(Display* display, XErrorEvent* error) {
  // The window's id names it on each of SDL's connections.
  const bool gone = (error->error_code == BadWindow || error->error_code == BadDrawable) && g_window.load() != 0 &&
                    error->resourceid == g_window.load();
  bool full = false;
  // A window gone is always told: the close it asks for must not hang on the table's room.
  if (!g_kinds_said.First(error->error_code, error->request_code, error->minor_code, gone, full) && !gone) return 0;
  char text[256] = "";
  g_xlib.get_error_text(display, error->error_code, text, sizeof text);
  char request[128] = "";
  if (error->request_code < 128) {  // the core protocol's: its name
    const std::string code = std::to_string(error->request_code);
    g_xlib.get_error_database_text(display, "XRequest", code.c_str(), "", request, sizeof request);
  }
  const std::string number = fmt::format("request {}.{}", error->request_code, error->minor_code);
  std::string said = fmt::format("{}, in {}, for resource 0x{:x}", text,
                                 *request ? fmt::format("{} ({})", request, number) : number, error->resourceid);
  if (full) said += " (further kinds of refused requests are not said)";
  g_handlers.refused(said, gone);
  return 0;
}

}  // namespace

void WatchXDisplay(XDisplayHandlers handlers) {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::string_view(driver) != "x11") return;
  void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (!xlib) return;
  g_xlib.set_io_error_handler =
      reinterpret_cast<decltype(g_xlib.set_io_error_handler)>(dlsym(xlib, "XSetIOErrorHandler"));
  g_xlib.set_io_error_exit_handler =
      reinterpret_cast<decltype(g_xlib.set_io_error_exit_handler)>(dlsym(xlib, "XSetIOErrorExitHandler"));
  g_xlib.set_error_handler = reinterpret_cast<decltype(g_xlib.set_error_handler)>(dlsym(xlib, "XSetErrorHandler"));
  g_xlib.get_error_text = reinterpret_cast<decltype(g_xlib.get_error_text)>(dlsym(xlib, "XGetErrorText"));
  g_xlib.get_error_database_text =
      reinterpret_cast<decltype(g_xlib.get_error_database_text)>(dlsym(xlib, "XGetErrorDatabaseText"));
  g_xlib.unlock_display = reinterpret_cast<decltype(g_xlib.unlock_display)>(dlsym(xlib, "XUnlockDisplay"));
  g_handlers = handlers;
  if (g_xlib.set_io_error_handler) g_xlib.set_io_error_handler(&OnConnectionBroken);
  // In place of SDL's, which puts back a display mode it changed (it changes none here: full screen is the
  // desktop's) and then ends the process through Xlib's.
  if (g_xlib.set_error_handler && g_xlib.get_error_text && g_xlib.get_error_database_text)
    g_xlib.set_error_handler(&OnRequestRefused);
}

void WatchXWindow(SDL_Window* window) {
  if (!g_handlers.lost) return;  // not on x11
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  g_window.store(info.info.x11.window);
  // The window's display does not hold its lock through the close (the title's thread presents through it): the
  // handler returns, and the close runs as for a signal. Without Xlib's way back, the close runs in the handler.
  if (!g_xlib.set_io_error_exit_handler || !g_xlib.unlock_display) return;
  g_xlib.set_io_error_exit_handler(info.info.x11.display, &GoOn, nullptr);
  g_window_display.store(info.info.x11.display);
}

}  // namespace vos::ui
