#include "vos/kernel/xobject.h"

#include <algorithm>
#include <chrono>

#include "vos/kernel/xthread.h"

namespace vos::kernel {

uint32_t XObject::Wait(uint32_t, uint32_t, bool, const int64_t* timeout) {
  std::unique_lock lock(wait_lock_);
  // Negative: relative; positive absolute times are treated as relative too (no wall clock here).
  const int64_t units = timeout ? (*timeout < 0 ? -*timeout : *timeout) : 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::nanoseconds(units * 100);
  // In slices, so a guest thread can be stopped at process exit while it waits.
  while (!signalled_) {
    if (ShouldParkThread()) {
      lock.unlock();
      ParkStoppedThread();
    }
    auto slice = std::chrono::steady_clock::duration(WaitRecheckInterval());
    if (timeout) {
      const auto now = std::chrono::steady_clock::now();
      if (now >= until) return kStatusTimeout;
      slice = std::min(slice, until - now);
    }
    wait_cv_.wait_for(lock, slice, [&] { return signalled_; });
  }
  return kStatusSuccess;
}

bool XObject::signalled() {
  std::lock_guard guard(wait_lock_);
  return signalled_;
}

void XObject::Signal() {
  {
    std::lock_guard guard(wait_lock_);
    signalled_ = true;
  }
  wait_cv_.notify_all();
}

}  // namespace vos::kernel
