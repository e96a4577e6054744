#pragma once

#include <cstdint>
#include <functional>

namespace vos::chrono {

class Clock {
 public:
  // Monotonic milliseconds since start (the kernel tick count).
  static uint32_t QueryTickCountMs();
  // Tests replace the host clock source (nanoseconds since an arbitrary origin); null restores it.
  static void SetSourceForTesting(std::function<uint64_t()> nanoseconds);
};

}  // namespace vos::chrono
