#include "vos/logging/state_hash.h"

#include <mutex>

#include "vos/logging/logging.h"

namespace vos {

namespace {
std::mutex g_lock;
StateHashSource g_source = nullptr;
bool g_taken = false;
bool g_logged = false;
uint64_t g_hash = 0;

void TakeLocked() {
  if (g_taken || !g_source) return;
  g_hash = g_source();
  g_taken = true;
}
}  // namespace

void SetStateHashSource(StateHashSource source) {
  std::lock_guard guard(g_lock);
  g_source = source;
}

void CaptureStateHash() {
  std::lock_guard guard(g_lock);
  TakeLocked();
}

void LogStateHash() {
  std::lock_guard guard(g_lock);
  TakeLocked();
  if (!g_taken || g_logged) return;
  g_logged = true;
  logging::Core()->info("State hash: {:016x}", g_hash);
}

uint64_t HashBytes(uint64_t hash, const void* data, uint64_t size) {
  auto* bytes = static_cast<const uint8_t*>(data);
  for (uint64_t i = 0; i < size; ++i) {
    hash ^= bytes[i];
    hash *= 0x100000001b3ull;
  }
  return hash;
}

}  // namespace vos
