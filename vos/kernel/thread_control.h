// The system library's thread-control and timing wrappers that the sound engine uses: suspend, resume and
// priority of a thread, and the performance counter.
#pragma once

#include <cstdint>

#include "vos/base/byte_order.h"

namespace vos::kernel {

// Console thread priorities that stand for time-critical and idle.
constexpr int32_t kThreadPriorityTimeCritical = 15;
constexpr int32_t kThreadPriorityIdle = -15;
// The performance counter's rate (the console's timebase).
constexpr int64_t kPerformanceFrequency = 50'000'000;

// The previous suspend count, or 0xFFFFFFFF for a handle that is not a thread.
uint32_t SuspendThreadWrapper(uint32_t thread);
uint32_t ResumeThreadWrapper(uint32_t thread);
// 1 when applied (priorities -15..15; kCurrentThreadHandle names the caller), else 0.
uint32_t SetThreadPriorityWrapper(uint32_t thread, int32_t priority);
// The priority last set on the thread (0 when never set or not a thread).
int32_t GetThreadPriorityWrapper(uint32_t thread);
// Both store a 64-bit count and return 1.
uint32_t QueryPerformanceCounterWrapper(be<int64_t>* counter);
uint32_t QueryPerformanceFrequencyWrapper(be<int64_t>* frequency);

}  // namespace vos::kernel
