// A call that a lower floor makes into a higher one it may not include: the higher floor installs the handler from
// a static object of the library that owns it, so the program and every test that loads that library have it.
// A required hook (no fallback) must be filled: the runtime refuses to start a title while one is empty and names
// it (runtime/runtime.h, RequireInstalledHooks), so a build that lost an installer fails at start-up, not mid-game;
// called empty all the same (a program that starts no title), it names itself and aborts. An optional hook runs
// its fallback until something is installed.
//
// Define every hook with VOS_HOOK, which registers it for that check when its library loads:
//   VOS_HOOK(GridForceCollector, g_grid_force_hook, "grid force collector");        // required
//   VOS_HOOK(DiscErrorHandler, g_disc_error_hook, "disc error handler", &Fallback);  // optional
#pragma once

#include <atomic>
#include <vector>

namespace vos {

class HookBase {
 public:
  const char* name() const { return name_; }
  bool required() const { return required_; }
  bool installed() const { return installed_.load(); }

 protected:
  constexpr HookBase(const char* name, bool required) : name_(name), required_(required) {}

  const char* name_;
  bool required_;
  std::atomic<bool> installed_{false};
};

[[noreturn]] void MissingHook(const char* name);

template <typename Fn>
class Hook : public HookBase {
 public:
  explicit constexpr Hook(const char* name) : HookBase(name, true) {}
  constexpr Hook(const char* name, Fn fallback) : HookBase(name, false), fallback_(fallback) {}

  // Returns true, so that a static `const bool` can install it when the library loads. Null empties the hook.
  bool Install(Fn handler) {
    handler_.store(handler);
    installed_.store(handler != nullptr);
    return true;
  }
  // The installed handler, else the fallback.
  Fn Handler() const {
    if (Fn handler = handler_.load()) return handler;
    if (fallback_ == nullptr) MissingHook(name_);
    return fallback_;
  }

 private:
  std::atomic<Fn> handler_{nullptr};
  Fn fallback_ = nullptr;
};

// Adds a hook to those the start-up check reads; returns true for a static `const bool`. VOS_HOOK calls it.
bool RegisterHook(const HookBase* hook);
// Every registered hook, in the order they registered.
std::vector<const HookBase*> RegisteredHooks();

}  // namespace vos

#define VOS_HOOK_CONCAT_INNER_(a, b) a##b
#define VOS_HOOK_CONCAT_(a, b) VOS_HOOK_CONCAT_INNER_(a, b)
// Defines a hook at namespace scope and registers it. The hook is constant-initialised, so an installer in another
// file of the library finds it whatever order the library's static objects run in.
#define VOS_HOOK(Fn, name, ...)                  \
  constinit ::vos::Hook<Fn> name(__VA_ARGS__); \
  static const bool VOS_HOOK_CONCAT_(vos_hook_registered_, __COUNTER__) = ::vos::RegisterHook(&name)
