// The engine's threads, its guest-word atomics and the small helpers of the same source.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/registered_variable.h"
#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"
#include "vos/memory/guest_ptr.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;
using vos::gaddr;

// Slots of SoundThread's table; derived classes fill Begin, Run and End.
enum class SoundThreadSlot : uint32_t {
  kDeletingDestructor = 0,  // (flags) -> object; bit 0 frees
  kBegin = 1,               // first on the new thread
  kRun = 2,                 // (start argument): the thread's work
  kEnd = 3,                 // last; its result is the exit code
  kCount = 4,
};

// A console thread run by an object: created suspended, bound to a hardware thread, prioritised, resumed.
struct SoundThread {
  /* 0x00 */ gaddr table;
  /* 0x04 */ be<uint32_t> handle;  // 0 while no thread exists; never cleared
  /* 0x08 */ be<uint32_t> start_argument;
  /* 0x0C */ be<uint32_t> stack_kib;
  /* 0x10 */ be<int32_t> priority;
  /* 0x14 */ be<uint32_t> processor;  // hardware thread 0..5
  /* 0x18 */ be<uint32_t> spare;

  static void Construct(SoundThread* self);
  static void ConstructWithStack(SoundThread* self, uint32_t stack_kib);
  static void ConstructFull(SoundThread* self, uint32_t stack_kib, int32_t priority, uint32_t processor);
  // Installs the base table; neither waits for nor closes the thread.
  static void Destruct(SoundThread* self);
  static SoundThread* DeletingDestructor(vos::PPCContext& ctx, SoundThread* self, uint32_t flags);

  // 1 when the thread runs; 0 when one exists already or creation, binding or prioritising failed (a created
  // thread then stays suspended).
  static uint32_t Start(vos::PPCContext& ctx, SoundThread* self, uint32_t argument);
  // The console's start routine: slots 1, 2 (start argument) and 3; slot 3's result is the exit code.
  static uint32_t ThreadEntry(vos::PPCContext& ctx, SoundThread* self);
  static uint32_t SetPriority(SoundThread* self, int32_t priority);
  static uint32_t SetProcessor(SoundThread* self, uint32_t processor);
  // The console's previous suspend count, or 0xFFFFFFFF with no thread.
  static uint32_t Suspend(SoundThread* self);
  static uint32_t Resume(SoundThread* self);

  // The base class's slots 1 to 3: nothing to do.
  static void Begin(SoundThread* self);
  static void Run(SoundThread* self, uint32_t argument);
  static uint32_t End(SoundThread* self);
};
static_assert(offsetof(SoundThread, handle) == 4);
static_assert(offsetof(SoundThread, start_argument) == 8);
static_assert(offsetof(SoundThread, stack_kib) == 12);
static_assert(offsetof(SoundThread, priority) == 16);
static_assert(offsetof(SoundThread, processor) == 20);
static_assert(offsetof(SoundThread, spare) == 24);
static_assert(sizeof(SoundThread) == 28);

extern vos::GuestVTable kSoundThreadVTable;

// Spin word: -1 free, 0 held. The lock object holds its spin word at byte 8.
constexpr uint32_t kSpinFree = 0xFFFFFFFF;
constexpr uint32_t kSpinWordOffset = 8;
// Returns once the caller holds the spin word of `lock`; spins without sleeping or yielding.
void SpinLockAcquire(vos::PPCContext& ctx, uint32_t lock);
// The holder's release: the word goes back to -1, publishing everything written while it was held.
void SpinLockRelease(uint32_t lock);

// Atomic +1 / -1 on a guest word (wrapping); the first argument is ignored. Return the new value.
uint32_t AtomicIncrement(vos::PPCContext& ctx, uint32_t ignored, uint32_t address);
uint32_t AtomicDecrement(vos::PPCContext& ctx, uint32_t ignored, uint32_t address);
// Atomic add of `delta` to a guest word; returns the new value.
uint32_t AtomicAdd(vos::PPCContext& ctx, uint32_t address, uint32_t delta);
// Reads and writes of a guest word shared between threads without a lock.
uint32_t AtomicLoad(const be<uint32_t>& word);
void AtomicStore(be<uint32_t>& word, uint32_t value);

// Calls the object's slot 0 with flags 1 when the object is not 0.
void DeleteSoundObject(vos::PPCContext& ctx, uint32_t object);
// What `value` lacks to the next multiple of `alignment`; 0 when it is one (and for alignment 0).
uint32_t PaddingToMultiple(vos::PPCContext& ctx, uint32_t alignment, uint32_t value);

}  // namespace ozu
