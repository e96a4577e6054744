// A call that a lower layer makes into a higher one it may not include: the higher layer installs the handler
// from a static object of the library that owns it, so the program and every test that loads that library has it.
// Calling a hook that nothing installed is a fault of the build, not of play: it names the hook and aborts.
#pragma once

#include <atomic>

namespace ozu {

[[noreturn]] void MissingHook(const char* name);

template <typename Fn>
class Hook {
 public:
  explicit constexpr Hook(const char* name) : name_(name) {}
  // Returns true, so that a static `const bool` can install it when the library loads.
  bool Install(Fn handler) {
    handler_.store(handler);
    return true;
  }
  Fn Handler() const {
    Fn handler = handler_.load();
    if (handler == nullptr) MissingHook(name_);
    return handler;
  }
  const char* name() const { return name_; }

 private:
  const char* name_;
  std::atomic<Fn> handler_{nullptr};
};

}  // namespace ozu
