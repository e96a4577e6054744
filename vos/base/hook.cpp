#include "vos/base/hook.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace vos {

namespace {

struct Registry {
  std::mutex lock;
  std::vector<const HookBase*> hooks;
};
// Built on first use: hooks register from static objects of several libraries, in no fixed order.
Registry& Hooks() {
  static Registry* registry = new Registry;  // never destroyed: a hook may be called while statics go away
  return *registry;
}

}  // namespace

// The log is a floor above this one: the line goes to the standard error stream.
void MissingHook(const char* name) {
  std::fprintf(stderr, "Hook not installed: %s\n", name);
  std::fflush(stderr);
  std::abort();
}

bool RegisterHook(const HookBase* hook) {
  Registry& registry = Hooks();
  std::lock_guard guard(registry.lock);
  registry.hooks.push_back(hook);
  return true;
}

std::vector<const HookBase*> RegisteredHooks() {
  Registry& registry = Hooks();
  std::lock_guard guard(registry.lock);
  return registry.hooks;
}

}  // namespace vos
