/*
 * Keeps two process-wide lists of code to run around the guest program. Initialisers gather host
 * entry points and run sorted by key; the atexit list holds guest addresses under a mutex and is
 * emptied from its back.
 */
#include "vos/crt/startup.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "vos/ppc/guest_call.h"

namespace vos::crt {
namespace {

struct Initializer {
  const char* key;
  PPCFunc* fn;
};
// Built on first use, so registrars in other files can add entries during static initialisation in
// whatever order they run.
std::vector<Initializer>& Initializers() {
  static std::vector<Initializer> list;
  return list;
}

std::mutex g_atexit_lock;
std::vector<uint32_t> g_atexit;

}  // namespace

void RegisterStaticInitializer(const char* key, PPCFunc* fn) { Initializers().push_back({key, fn}); }

void RunStaticInitializers(PPCContext& ctx) {
  auto list = Initializers();
  // Stable: equal keys keep their registration order.
  std::stable_sort(list.begin(), list.end(),
                   [](const Initializer& a, const Initializer& b) { return std::strcmp(a.key, b.key) < 0; });
  for (const Initializer& init : list) init.fn(ctx, g_guest_base);
}

int32_t Atexit(uint32_t guest_function) {
  std::lock_guard guard(g_atexit_lock);
  g_atexit.push_back(guest_function);
  return 0;
}

void RunAtexit(PPCContext& ctx) {
  for (;;) {
    uint32_t fn;
    {
      // The lock ends before the call, so the guest function can itself call Atexit without
      // deadlock.
      std::lock_guard guard(g_atexit_lock);
      if (g_atexit.empty()) return;
      fn = g_atexit.back();
      g_atexit.pop_back();
    }
    CallGuest(ctx, fn);
  }
}

void ClearAtexit() {
  std::lock_guard guard(g_atexit_lock);
  g_atexit.clear();
}

uint32_t PendingAtexitCount() {
  std::lock_guard guard(g_atexit_lock);
  return uint32_t(g_atexit.size());
}

VOS_LIBRARY_FUNCTION("atexit", Atexit);

}  // namespace vos::crt
