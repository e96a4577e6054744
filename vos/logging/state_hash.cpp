/*
 * Takes a hash of the title's state through a registered function and logs its outcome once,
 * whichever thread gets there first. One mutex guards the source, the hash and both flags, and a
 * condition variable wakes a closing thread when the hash is there. That thread takes no hash
 * itself: it raises an atomic request, which the title's thread answers at a frame end.
 */
#include "vos/logging/state_hash.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "vos/logging/logging.h"

namespace vos {

namespace {
std::mutex g_lock;
std::condition_variable g_taken_changed;
std::atomic<bool> g_requested{false};
StateHashSource g_source = nullptr;
bool g_taken = false;
bool g_logged = false;
uint64_t g_hash = 0;

// The caller holds g_lock, so the source must not call back into these functions: the mutex is not
// recursive.
void TakeLocked() {
  if (g_taken || !g_source) return;
  g_hash = g_source();
  g_taken = true;
  g_taken_changed.notify_all();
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

void LogStateHashFromOtherThread(int timeout_ms, const std::function<bool()>& busy) {
  g_requested = true;
  std::unique_lock guard(g_lock);
  if (!g_source || g_logged) return;
  int waits = 1;
  for (;; ++waits) {
    if (g_taken_changed.wait_for(guard, std::chrono::milliseconds(timeout_ms), [] { return g_taken || g_logged; }))
      break;
    if (!busy) break;
    // Asked without the lock: `busy` may log.
    guard.unlock();
    const bool again = busy();
    guard.lock();
    if (!again) break;
  }
  if (g_logged) return;  // a second closer waited beside this one
  g_logged = true;
  if (g_taken) {
    logging::Core()->info("State hash: {:016x}", g_hash);
  } else {
    // With a timeout of 2000 ms and `busy` true twice, the third wait ends the loop and 6000 ms is
    // reported.
    logging::Core()->warn("State hash: none taken (the title did not finish a frame within {} ms)",
                          int64_t(timeout_ms) * waits);
  }
}

void CaptureStateHashIfRequested() {
  // Frames without a request skip the lock; a request seen late only waits for a later frame.
  if (!g_requested.load(std::memory_order_relaxed)) return;
  std::lock_guard guard(g_lock);
  TakeLocked();
}

void ResetStateHashForTesting() {
  std::lock_guard guard(g_lock);
  g_requested = false;
  g_taken = false;
  g_logged = false;
  g_hash = 0;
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
