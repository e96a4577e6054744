#include "vos/kernel/title_last_saves.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "vos/base/title_close.h"
#include "vos/kernel/async_requests.h"
#include "vos/thread/park.h"

namespace vos::kernel {

namespace {
struct State {
  std::mutex lock;
  std::condition_variable changed;
  std::atomic<bool> asked{false};  // read at every frame end without the lock
  std::chrono::steady_clock::time_point deadline;
  bool making = false;
  bool made = false;
};
// Made at start-up, not at its first use: the close may be the first to look, with no memory left to make it. Never
// destroyed: the title's thread may be making them while the process ends.
State* const g_state = new State();
State& S() { return *g_state; }
}  // namespace

void AskForLastSaves(std::chrono::steady_clock::time_point deadline) {
  State& s = S();
  std::lock_guard guard(s.lock);
  s.deadline = deadline;
  s.asked = true;
  s.changed.notify_all();
}

void MakeLastSaves(std::chrono::steady_clock::time_point deadline) {
  State& s = S();
  {
    std::lock_guard guard(s.lock);
    if (s.making || s.made) return;
    s.making = true;
  }
  // The game's requests go on as over frames: each step may start requests, which complete at the next tick.
  while (StepTitleSaves() && std::chrono::steady_clock::now() < deadline) {
    const bool requests = AsyncRequests::Get().pending() > 0;
    AsyncRequests::Get().Tick();
    // Nothing to complete: a step is on a worker's own thread.
    if (!requests) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::lock_guard guard(s.lock);
  s.made = true;
  s.changed.notify_all();
}

void MakeLastSavesIfAsked() {
  State& s = S();
  if (!s.asked.load(std::memory_order_relaxed)) return;
  std::chrono::steady_clock::time_point deadline;
  {
    std::lock_guard guard(s.lock);
    deadline = s.deadline;
  }
  MakeLastSaves(deadline);
}

void MakeLastSavesThenPark() {
  State& s = S();
  {
    std::unique_lock guard(s.lock);
    s.changed.wait(guard, [&s] { return s.asked.load(); });
  }
  MakeLastSavesIfAsked();
  thread::ParkForever();
}

bool WaitForLastSaves(std::chrono::milliseconds step, const std::function<bool()>& busy) {
  State& s = S();
  std::unique_lock guard(s.lock);
  for (;;) {
    if (s.changed.wait_for(guard, step, [&s] { return s.made; })) return true;
    // Asked without the lock: `busy` may log.
    guard.unlock();
    const bool again = busy();
    guard.lock();
    if (s.made) return true;
    if (!again) return false;
  }
}

void ResetLastSavesForTesting() {
  State& s = S();
  std::lock_guard guard(s.lock);
  s.asked = false;
  s.making = false;
  s.made = false;
}

}  // namespace vos::kernel
