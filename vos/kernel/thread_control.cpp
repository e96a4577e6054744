/*
 * Lets the title suspend, resume and prioritise threads by handle, and read a steady performance
 * counter. Each thread call turns its handle into an XThread through ThreadObject, then forwards
 * to that thread. Suspend and resume report a bad handle as all ones, the priority calls as 0. The
 * two counter calls share one frequency constant, so a difference in counts divided by the
 * frequency gives seconds.
 */
#include "vos/kernel/thread_control.h"

#include <chrono>

#include "vos/kernel/kernel_objects.h"
#include "vos/kernel/system_library.h"
#include "vos/kernel/xthread.h"
#include "vos/ppc/guest_call.h"

namespace vos::kernel {
namespace {

constexpr uint32_t kFailed = 0xFFFFFFFF;

// The thread behind a handle (the caller for kCurrentThreadHandle) with a reference held, or empty.
object_ref<XObject> ThreadObject(uint32_t handle, XThread** thread) {
  *thread = nullptr;
  if (handle == kCurrentThreadHandle) {
    *thread = XThread::Current();
    // No reference is taken here: the caller's own thread is the one running.
    return {};
  }
  // A handle to something other than a thread leaves `*thread` null, so callers test the pointer,
  // not the returned reference.
  object_ref<XObject> object = LookupHandle(handle);
  *thread = dynamic_cast<XThread*>(object.get());
  return object;
}

}  // namespace

uint32_t SuspendThreadWrapper(uint32_t handle) {
  XThread* thread;
  // Must stay in scope until the call on `thread` is over: closing the handle elsewhere meanwhile
  // drops only the table's reference.
  object_ref<XObject> hold = ThreadObject(handle, &thread);
  return thread ? thread->Suspend() : kFailed;
}

uint32_t ResumeThreadWrapper(uint32_t handle) {
  XThread* thread;
  object_ref<XObject> hold = ThreadObject(handle, &thread);
  if (!thread) return kFailed;
  uint32_t previous = 0;
  thread->Resume(&previous);
  return previous;
}

uint32_t SetThreadPriorityWrapper(uint32_t handle, int32_t priority) {
  XThread* thread;
  object_ref<XObject> hold = ThreadObject(handle, &thread);
  if (!thread || priority < kThreadPriorityIdle || priority > kThreadPriorityTimeCritical) return 0;
  thread->set_priority(priority);
  return 1;
}

int32_t GetThreadPriorityWrapper(uint32_t handle) {
  XThread* thread;
  object_ref<XObject> hold = ThreadObject(handle, &thread);
  return thread ? thread->priority() : 0;
}

uint32_t QueryPerformanceCounterWrapper(be<int64_t>* counter) {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
  // 50 counts per microsecond, without overflowing for centuries of uptime.
  int64_t us = ns.count() / 1000;
  // Whole microseconds and the remainder are scaled apart: 1,234,567 ns gives 1234 * 50 + 567 * 50
  // / 1000 = 61,728 counts, the fraction cut off.
  int64_t rest = ns.count() % 1000;
  *counter = us * (kPerformanceFrequency / 1'000'000) + rest * (kPerformanceFrequency / 1'000'000) / 1000;
  return 1;
}

uint32_t QueryPerformanceFrequencyWrapper(be<int64_t>* frequency) {
  *frequency = kPerformanceFrequency;
  return 1;
}

VOS_LIBRARY_FUNCTION("SuspendThreadWrapper", SuspendThreadWrapper);
VOS_LIBRARY_FUNCTION("ResumeThreadWrapper", ResumeThreadWrapper);
VOS_LIBRARY_FUNCTION("SetThreadPriorityWrapper", SetThreadPriorityWrapper);
VOS_LIBRARY_FUNCTION("GetThreadPriorityWrapper", GetThreadPriorityWrapper);
VOS_LIBRARY_FUNCTION("QueryPerformanceCounterWrapper", QueryPerformanceCounterWrapper);
VOS_LIBRARY_FUNCTION("QueryPerformanceFrequencyWrapper", QueryPerformanceFrequencyWrapper);

}  // namespace vos::kernel
