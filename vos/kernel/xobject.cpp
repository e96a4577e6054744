#include "vos/kernel/xobject.h"

#include <chrono>

namespace vos::kernel {

uint32_t XObject::Wait(uint32_t, uint32_t, bool, const int64_t* timeout) {
  std::unique_lock lock(wait_lock_);
  if (!timeout) {
    wait_cv_.wait(lock, [&] { return signalled_; });
    return kStatusSuccess;
  }
  // Negative: relative; positive absolute times are treated as relative too (no wall clock here).
  int64_t units = *timeout < 0 ? -*timeout : *timeout;
  auto limit = std::chrono::nanoseconds(units * 100);
  return wait_cv_.wait_for(lock, limit, [&] { return signalled_; }) ? kStatusSuccess : kStatusTimeout;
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
