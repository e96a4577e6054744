/*
 * Guest threads enter and leave a section by changing its guest record under the mutex of a host
 * bucket picked from the record's address. Enter waits on the bucket's condition variable until
 * the owner field is 0, and the last matching leave clears that field and wakes the bucket.
 * Unrelated sections can share a bucket, so its mutex is held only while fields are examined or
 * changed, never for as long as a section is owned.
 */
#include "vos/kernel/critical_section.h"

#include <array>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "vos/kernel/kernel_objects.h"
#include "vos/kernel/xthread.h"
#include "vos/memory/guest_memory.h"
#include "vos/ppc/guest_call.h"

namespace vos::kernel {
namespace {

struct Bucket {
  std::mutex lock;
  std::condition_variable cv;
};
// Never destroyed: guest threads may still leave a critical section while exit handlers run.
std::array<Bucket, 64>& Buckets() {
  static auto* buckets = new std::array<Bucket, 64>();
  return *buckets;
}

Bucket& BucketOf(const CriticalSection* cs) {
  uintptr_t a = reinterpret_cast<uintptr_t>(cs);
  auto& buckets = Buckets();
  // Mixes two ranges of address bits: 0x1000 gives 0x100 ^ 0x4 = 0x104, which modulo 64 is bucket
  // 4.
  return buckets[(a >> 4 ^ a >> 10) % buckets.size()];
}

}  // namespace

void RtlInitializeCriticalSection(CriticalSection* cs) {
  Bucket& b = BucketOf(cs);
  std::lock_guard guard(b.lock);
  std::memset(cs, 0, sizeof(*cs));
  cs->type = 1;
  cs->size = sizeof(CriticalSection) / 4;
  // The count runs one below the threads' entries: -1 free, 0 entered once, 1 with one waiter or
  // one nested entry.
  cs->lock_count = -1;
}

// Every field is read and written under the record's bucket lock: guest memory is plain bytes.
void RtlEnterCriticalSection(CriticalSection* cs) {
  uint32_t me = CurrentThreadKey();
  Bucket& b = BucketOf(cs);
  std::unique_lock lock(b.lock);
  // Counted before waiting, so taking ownership below adds nothing more.
  cs->lock_count = cs->lock_count + 1;
  if (cs->owning_thread == me) {
    cs->recursion_count = cs->recursion_count + 1;
    return;
  }
  // In slices, so a guest thread can be stopped at process exit while it waits.
  while (!b.cv.wait_for(lock, WaitRecheckInterval(), [&] { return cs->owning_thread == 0u; })) {
    if (ShouldParkThread()) {
      // A thread that parks will never enter, so it withdraws its count, and it frees the bucket
      // mutex because other sections need it.
      cs->lock_count = cs->lock_count - 1;
      lock.unlock();
      ParkStoppedThread();
    }
  }
  cs->owning_thread = me;
  cs->recursion_count = 1;
}

bool RtlTryEnterCriticalSection(CriticalSection* cs) {
  uint32_t me = CurrentThreadKey();
  Bucket& b = BucketOf(cs);
  std::lock_guard guard(b.lock);
  if (cs->owning_thread != 0u && cs->owning_thread != me) return false;
  cs->lock_count = cs->lock_count + 1;
  cs->owning_thread = me;
  // A free section has recursion 0, so a first entry gives 1 and a nested one adds to it.
  cs->recursion_count = cs->recursion_count + 1;
  return true;
}

void RtlLeaveCriticalSection(CriticalSection* cs) {
  uint32_t me = CurrentThreadKey();
  Bucket& b = BucketOf(cs);
  {
    std::lock_guard guard(b.lock);
    if (cs->owning_thread != me) return;  // not ours: leaving it would break the owner's exclusion
    cs->lock_count = cs->lock_count - 1;
    // Only the outermost leave frees the section: from 2 it drops to 1 and the caller still owns
    // it.
    if (cs->recursion_count - 1 > 0) {
      cs->recursion_count = cs->recursion_count - 1;
      return;
    }
    cs->recursion_count = 0;
    cs->owning_thread = 0;
  }
  // Waking one thread could pick a waiter of another section in this bucket, so all wake and
  // recheck their own owner field.
  b.cv.notify_all();
}

static const FunctionRegistrar kInitExport("__imp__RtlInitializeCriticalSection",
                                           &GuestEntry<&RtlInitializeCriticalSection>, FunctionKind::kImport);
static const FunctionRegistrar kEnterExport("__imp__RtlEnterCriticalSection", &GuestEntry<&RtlEnterCriticalSection>,
                                            FunctionKind::kImport);
static const FunctionRegistrar kLeaveExport("__imp__RtlLeaveCriticalSection", &GuestEntry<&RtlLeaveCriticalSection>,
                                            FunctionKind::kImport);
static const FunctionRegistrar kTryExport("__imp__RtlTryEnterCriticalSection",
                                          &GuestEntry<&RtlTryEnterCriticalSection>, FunctionKind::kImport);

}  // namespace vos::kernel
