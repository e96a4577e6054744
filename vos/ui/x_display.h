// Xlib's two ways of telling the program about its X display, taken through the Xlib that SDL has loaded: the
// connection broke (the X server ended, a remote session's forwarding dropped), or the server refused a request
// (another client destroyed the window). Xlib's own handlers end the process for both, with no close.
#pragma once

#include <string>

struct SDL_Window;

namespace vos::ui {

struct XDisplayHandlers {
  // The connection broke. `returns`: the display is the window's, on which Xlib goes on from the call that found
  // it once this returns, every later call failing at once; otherwise Xlib ends the process as this returns, so
  // this must not.
  void (*lost)(bool returns);
  // A request was refused, said in words ("BadWindow (invalid Window parameter), in X_GetProperty, for resource
  // 0x200002"); each kind once. `window_gone`: it named the window as not there (told each time).
  void (*refused)(const std::string& said, bool window_gone);
};

// After SDL has started its x11 driver (a no-op for another driver): the handlers take over from Xlib's.
void WatchXDisplay(XDisplayHandlers handlers);
// Once the window is made: its display returns from a broken connection, and a request refused for it as not
// there is told as the window gone.
void WatchXWindow(SDL_Window* window);

}  // namespace vos::ui
