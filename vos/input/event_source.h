// What the input system hears the keyboard and the controllers from: a window's raw SDL events. The window
// (ui/window.h) is one; the input system knows it only by this, being a layer below it.
#pragma once

#include <functional>

namespace vos::input {

class EventSource {
 public:
  virtual ~EventSource() = default;
  // `event` is an SDL_Event.
  using EventHook = std::function<void(const void* event)>;
  // The id to remove the hook by.
  virtual int AddEventHook(EventHook hook) = 0;
  virtual void RemoveEventHook(int id) = 0;
};

}  // namespace vos::input
