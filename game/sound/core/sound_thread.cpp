/*
 * Runs an object as a console thread and supplies lock and counter primitives that work on
 * big-endian guest words. Start creates the thread suspended, sets its processor and priority
 * through the stored handle, then resumes it; the new thread enters ThreadEntry, which drives the
 * object's table slots in order. The base slots do nothing, so a derived table provides the work.
 * The read-modify-write helpers retry a load-reserved and store-conditional pair until the store
 * succeeds, while AtomicLoad, AtomicStore and the spin release access the word directly.
 */
#include "sound/core/sound_thread.h"

#include <atomic>
#include <mutex>

#include "sound/common/guest_virtual.h"
#include "sound/common/sound_numeric.h"
#include "vos/kernel/system_library.h"
#include "vos/kernel/thread_control.h"
#include "vos/memory/guest_heap.h"
#include "vos/ppc/guest_call.h"
#include "vos/ppc/ppc_ops.h"
#include "vos/thread/global_critical_region.h"

namespace ozu {

using vos::GuestEntry;

// The order must match SoundThreadSlot, since CallVirtual picks a function by its slot number.
VOS_GUEST_VTABLE(kSoundThreadVTable,
                 &GuestEntry<&SoundThread::DeletingDestructor>,  // kDeletingDestructor
                 &GuestEntry<&SoundThread::Begin>,               // kBegin
                 &GuestEntry<&SoundThread::Run>,                 // kRun
                 &GuestEntry<&SoundThread::End>);                // kEnd

namespace {

constexpr uint32_t kNoBinding = 0xFFFFFFFF;

// Shared by the three constructors. No thread is created here: the zero handle is what lets Start
// go ahead, and it makes the priority, processor, suspend and resume calls refuse until then.
void Fill(SoundThread* self, uint32_t stack_kib, int32_t priority, uint32_t processor) {
  self->table = kSoundThreadVTable.guest();
  self->handle = 0u;
  self->start_argument = 0u;
  self->stack_kib = stack_kib;
  self->priority = priority;
  self->processor = processor;
  self->spare = 0u;
}

}  // namespace

void SoundThread::Construct(SoundThread* self) { Fill(self, 0, 0, 0); }
void SoundThread::ConstructWithStack(SoundThread* self, uint32_t stack_kib) { Fill(self, stack_kib, 0, 0); }
void SoundThread::ConstructFull(SoundThread* self, uint32_t stack_kib, int32_t priority, uint32_t processor) {
  Fill(self, stack_kib, priority, processor);
}

// With the base table back in place, a virtual call made after a derived destructor reaches the
// empty base slots.
void SoundThread::Destruct(SoundThread* self) { self->table = kSoundThreadVTable.guest(); }

SoundThread* SoundThread::DeletingDestructor(vos::PPCContext& ctx, SoundThread* self, uint32_t flags) {
  Destruct(self);
  // With bit 0 clear the storage stays with the caller; with it set, the returned pointer is only
  // an address and must not be read through.
  if (flags & 1) vos::GuestDelete(vos::HostToGuest(self));
  return self;
}

uint32_t SoundThread::Start(vos::PPCContext& ctx, SoundThread* self, uint32_t argument) {
  if (self->handle) return 0;
  self->start_argument = argument;
  // Suspended creation keeps ThreadEntry from running before the processor and priority are set.
  // The stack size is turned into bytes, so 64 gives 65536.
  uint32_t handle = vos::kernel::CreateThreadWrapper(0, self->stack_kib * 1024, vos::GuestAddressOf<&ThreadEntry>(),
                                                     vos::HostToGuest(self), vos::kernel::kCreateSuspended, nullptr);
  // Stored before the steps below because SetPriority works through self->handle.
  self->handle = handle;
  if (!handle) return 0;
  if (vos::kernel::SetThreadAffinityWrapper(handle, self->processor) == kNoBinding) return 0;
  if (!SetPriority(self, self->priority)) return 0;
  vos::kernel::ResumeThreadWrapper(handle);
  return 1;
}

// The object must outlive the thread: all three slots are called through its address, and
// start_argument is read from it after Begin returns.
uint32_t SoundThread::ThreadEntry(vos::PPCContext& ctx, SoundThread* self) {
  uint32_t object = vos::HostToGuest(self);
  CallVirtual(ctx, object, SoundThreadSlot::kBegin);
  CallVirtual(ctx, object, SoundThreadSlot::kRun, uint32_t(self->start_argument));
  return CallVirtual<uint32_t>(ctx, object, SoundThreadSlot::kEnd);
}

uint32_t SoundThread::SetPriority(SoundThread* self, int32_t priority) {
  if (!self->handle) return 0;
  uint32_t ok = vos::kernel::SetThreadPriorityWrapper(self->handle, priority);
  // Updated only on success, so the field keeps the last priority the kernel accepted.
  if (ok) self->priority = priority;
  return ok ? 1 : 0;
}

uint32_t SoundThread::SetProcessor(SoundThread* self, uint32_t processor) {
  if (!self->handle) return 0;
  // A refused binding returns before the store, leaving the processor field as it was.
  if (vos::kernel::SetThreadAffinityWrapper(self->handle, processor) == kNoBinding) return 0;
  self->processor = processor;
  return 1;
}

uint32_t SoundThread::Suspend(SoundThread* self) {
  return self->handle ? vos::kernel::SuspendThreadWrapper(self->handle) : 0xFFFFFFFF;
}
uint32_t SoundThread::Resume(SoundThread* self) {
  return self->handle ? vos::kernel::ResumeThreadWrapper(self->handle) : 0xFFFFFFFF;
}

void SoundThread::Begin(SoundThread* self) {}
void SoundThread::Run(SoundThread* self, uint32_t argument) {}
uint32_t SoundThread::End(SoundThread* self) { return 0; }

// The reservation pairs run with guest interrupts off, which is the runtime's process-wide lock; it is dropped
// between attempts.
void SpinLockAcquire(vos::PPCContext& ctx, uint32_t lock) {
  // The lock is not recursive: a holder that calls again finds 0 in the word and spins for good.
  uint32_t word = lock + kSpinWordOffset;
  for (;;) {
    std::lock_guard guard(vos::thread::global_critical_region::mutex());
    // A held word skips the store, so only a caller that has read -1 can write the 0 that claims
    // the lock.
    if (vos::LoadReserved32(ctx, vos::g_guest_base, word) != kSpinFree) continue;
    if (vos::StoreConditional32(ctx, vos::g_guest_base, word, 0)) return;
  }
}

// A plain release store is enough here, because waiting threads do not write the word until they
// read -1 from it.
void SpinLockRelease(uint32_t lock) { AtomicStore(*vos::GuestToHost<be<uint32_t>>(lock + kSpinWordOffset), kSpinFree); }

uint32_t AtomicAdd(vos::PPCContext& ctx, uint32_t address, uint32_t delta) {
  for (;;) {
    std::lock_guard guard(vos::thread::global_critical_region::mutex());
    uint32_t value = vos::LoadReserved32(ctx, vos::g_guest_base, address) + delta;
    // A failed store discards the sum and the next pass adds to a freshly loaded value, so another
    // thread's update in between is not lost.
    if (vos::StoreConditional32(ctx, vos::g_guest_base, address, value)) return value;
  }
}

uint32_t AtomicIncrement(vos::PPCContext& ctx, uint32_t ignored, uint32_t address) {
  return AtomicAdd(ctx, address, 1);
}
uint32_t AtomicDecrement(vos::PPCContext& ctx, uint32_t ignored, uint32_t address) {
  // Adding 0xFFFFFFFF subtracts 1 modulo 2^32: 5 becomes 4, and 0 wraps to 0xFFFFFFFF.
  return AtomicAdd(ctx, address, 0xFFFFFFFF);
}

// The atomic access covers the raw big-endian word; the swap works on a private copy. Acquire
// pairs with the release in AtomicStore, so a reader that sees the new value also sees what the
// writer stored before it.
uint32_t AtomicLoad(const be<uint32_t>& word) { return vos::ByteSwap(__atomic_load_n(&word.raw, __ATOMIC_ACQUIRE)); }
void AtomicStore(be<uint32_t>& word, uint32_t value) {
  __atomic_store_n(&word.raw, vos::ByteSwap(value), __ATOMIC_RELEASE);
}

void DeleteSoundObject(vos::PPCContext& ctx, uint32_t object) {
  if (object) CallVirtual(ctx, object, 0u, 1u);
}

// For alignment 128 and value 300 the remainder is 44 and the padding 84; for value 256 the
// remainder is 0, and the test keeps the result at 0 rather than a full 128.
uint32_t PaddingToMultiple(vos::PPCContext& ctx, uint32_t alignment, uint32_t value) {
  uint32_t r = GuardedRemU32(ctx, value, alignment);
  return r ? alignment - r : 0;
}

VOS_GUEST_FUNCTION(SoundThread::Construct);
VOS_GUEST_FUNCTION(SoundThread::ConstructWithStack);
VOS_GUEST_FUNCTION(SoundThread::ConstructFull);
VOS_GUEST_FUNCTION(SoundThread::Destruct);
VOS_GUEST_FUNCTION(SoundThread::DeletingDestructor);
VOS_GUEST_FUNCTION(SoundThread::Start);
VOS_GUEST_FUNCTION(SoundThread::ThreadEntry);
VOS_GUEST_FUNCTION(SoundThread::SetPriority);
VOS_GUEST_FUNCTION(SoundThread::SetProcessor);
VOS_GUEST_FUNCTION(SoundThread::Suspend);
VOS_GUEST_FUNCTION(SoundThread::Resume);
VOS_GUEST_FUNCTION(SoundThread::Begin);
VOS_GUEST_FUNCTION(SoundThread::Run);
VOS_GUEST_FUNCTION(SoundThread::End);
VOS_GUEST_FUNCTION(SpinLockAcquire);
VOS_GUEST_FUNCTION(AtomicIncrement);
VOS_GUEST_FUNCTION(AtomicDecrement);
VOS_GUEST_FUNCTION(DeleteSoundObject);
VOS_GUEST_FUNCTION(PaddingToMultiple);

}  // namespace ozu
