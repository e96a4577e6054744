#pragma once

#include <cstdint>
#include <functional>

namespace vos::chrono {

class Clock {
 public:
  // Guest time base (mftb): 50 MHz ticks since start, as the console counts them.
  static uint64_t QueryGuestTickCount();
  static constexpr uint64_t kGuestTickFrequency = 50'000'000;
  // Monotonic milliseconds since start (the kernel tick count).
  static uint32_t QueryTickCountMs();
  // Tests replace the host clock source (nanoseconds since an arbitrary origin); null restores it.
  static void SetSourceForTesting(std::function<uint64_t()> nanoseconds);
};

}  // namespace vos::chrono
