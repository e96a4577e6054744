// The game's wrappers of the console's synchronisation and thread services, behind handle slots (a guest word
// holding a handle or 0), and `SemaphoreEventPair`, a broadcast condition used with an external mutex.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vos/base/byte_order.h"
#include "vos/kernel/critical_section.h"

namespace ozu {

using vos::be;
using HandleSlot = be<uint32_t>;
using vos::kernel::CriticalSection;

// State of a pair.
enum PairState : int32_t { kPairUninitialised = 0, kPairReady = 1, kPairBroadcasting = 2 };

struct SemaphoreEventPair {
  /* 0x00 */ CriticalSection lock;  // guards the two words that follow
  /* 0x1C */ be<int32_t> waiter_count;
  /* 0x20 */ be<int32_t> state;
  /* 0x24 */ HandleSlot event;      // auto-reset: the last woken waiter signals it
  /* 0x28 */ HandleSlot semaphore;  // releases the waiters
  /* 0x2C */ be<uint32_t> mutex_slot;  // guest address of the external mutex's slot

  static void Clear(SemaphoreEventPair* pair);
  static uint32_t Init(SemaphoreEventPair* pair, uint32_t mutex_slot);
  static void Close(SemaphoreEventPair* pair);
  static void Destroy(SemaphoreEventPair* pair);
  static void Release(SemaphoreEventPair* pair);
  static uint32_t SignalAndWait(SemaphoreEventPair* pair, uint32_t mutex_slot, uint32_t timeout_ms);
  static uint32_t WaitInfinite(SemaphoreEventPair* pair);
};
static_assert(offsetof(SemaphoreEventPair, waiter_count) == 28);
static_assert(offsetof(SemaphoreEventPair, state) == 32);
static_assert(offsetof(SemaphoreEventPair, event) == 36);
static_assert(offsetof(SemaphoreEventPair, semaphore) == 40);
static_assert(offsetof(SemaphoreEventPair, mutex_slot) == 44);
static_assert(sizeof(SemaphoreEventPair) == 48);

HandleSlot* EventCreate(HandleSlot* slot, uint32_t manual, uint32_t initial);
void EventClose(HandleSlot* slot);
uint32_t EventSet(HandleSlot* slot);
CriticalSection* CriticalSectionInit(CriticalSection* record);
void CriticalSectionEnter(CriticalSection* record);
void CriticalSectionLeave(CriticalSection* record);
uint32_t MutexCreate(HandleSlot* slot);
uint32_t MutexLock(HandleSlot* slot);
void MutexUnlock(HandleSlot* slot);
uint32_t ThreadCreateOnce(HandleSlot* slot, uint32_t start, uint32_t parameter, uint32_t stack_size);
void ThreadClose(HandleSlot* slot, uint8_t wait);
void ThreadCloseNoWait(HandleSlot* slot);
void CloseHandleSlot(HandleSlot* slot);

// Stack of a thread made by ThreadCreateOnce when its caller passes 0.
constexpr uint32_t kDefaultWorkerStackSize = 8192;

}  // namespace ozu
