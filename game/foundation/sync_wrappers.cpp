/*
 * Forwards event, mutex, thread and critical-section calls to the kernel wrappers, and builds a
 * broadcast wait from a semaphore and an event. Handles live in caller-owned slots where 0 means
 * empty, which is what the create-once and close routines test. A pair goes through Clear, then
 * Init, before anything waits on it. Waiters enter SignalAndWait holding the external mutex and
 * hold it again on return, while Release wakes the counted waiters and blocks until the last one
 * reports back.
 */
#include "foundation/sync_wrappers.h"

#include "vos/kernel/system_library.h"
#include "vos/memory/guest_memory.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

namespace k = vos::kernel;

// Both flags are compared with 1 exactly, so a value such as 2 gives an auto-reset or unsignalled
// event.
HandleSlot* EventCreate(HandleSlot* slot, uint32_t manual, uint32_t initial) {
  *slot = k::CreateEventWrapper(0, manual == 1, initial == 1, 0);
  return slot;
}

void EventClose(HandleSlot* slot) {
  if (*slot != 0u) k::CloseHandleWrapper(*slot);  // the slot keeps its value
}

uint32_t EventSet(HandleSlot* slot) { return k::SetEventWrapper(*slot); }

CriticalSection* CriticalSectionInit(CriticalSection* record) {
  k::RtlInitializeCriticalSection(record);
  return record;
}
void CriticalSectionEnter(CriticalSection* record) { k::RtlEnterCriticalSection(record); }
void CriticalSectionLeave(CriticalSection* record) { k::RtlLeaveCriticalSection(record); }

// Returns 1 just when this call made the mutex; 0 means either that the slot was already filled,
// and is left alone, or that creation failed.
uint32_t MutexCreate(HandleSlot* slot) {
  if (*slot != 0u) return 0;
  *slot = k::CreateMutexWrapper(0, 0, 0);
  return *slot != 0u ? 1 : 0;
}

uint32_t MutexLock(HandleSlot* slot) { return k::WaitForObjectWrapper(*slot, k::kWaitInfinite, 0); }

void MutexUnlock(HandleSlot* slot) { k::ReleaseMutexWrapper(*slot); }

uint32_t ThreadCreateOnce(HandleSlot* slot, uint32_t start, uint32_t parameter, uint32_t stack_size) {
  if (*slot != 0u) return 0;
  *slot = k::CreateThreadWrapper(0, stack_size ? stack_size : kDefaultWorkerStackSize, start, parameter, 0, nullptr);
  return *slot != 0u ? 1 : 0;
}

// A nonzero wait blocks until the thread ends. Zeroing the slot makes a second close harmless and
// lets ThreadCreateOnce use the slot again.
void ThreadClose(HandleSlot* slot, uint8_t wait) {
  if (*slot == 0u) return;
  if (wait) k::WaitForObjectWrapper(*slot, k::kWaitInfinite, 0);
  k::CloseHandleWrapper(*slot);
  *slot = 0u;
}

void ThreadCloseNoWait(HandleSlot* slot) { ThreadClose(slot, 0); }

void CloseHandleSlot(HandleSlot* slot) {
  if (*slot == 0u) return;
  k::CloseHandleWrapper(*slot);
  *slot = 0u;
}

// Overwrites the handles without closing them, so it suits fresh storage, not a pair that Init has
// set up. Init depends on the state written here.
void SemaphoreEventPair::Clear(SemaphoreEventPair* pair) {
  pair->waiter_count = 0;
  pair->state = kPairUninitialised;
  pair->event = 0u;
  pair->semaphore = 0u;
}

uint32_t SemaphoreEventPair::Init(SemaphoreEventPair* pair, uint32_t mutex_slot) {
  if (pair->state != kPairUninitialised) return 0;
  pair->event = k::CreateEventWrapper(0, 0, 0, 0);
  if (pair->event == 0u) {
    // The state is still uninitialised here, so Close just drops whichever handles were made.
    Close(pair);
    return 0;
  }
  // The count starts at 0 so that waiters block, and its maximum is the largest int32_t, so any
  // positive waiter_count fits in one release.
  pair->semaphore = k::CreateSemaphoreWrapper(0, 0, 0x7FFFFFFF, 0);
  if (pair->semaphore == 0u) {
    Close(pair);
    return 0;
  }
  pair->mutex_slot = mutex_slot;
  pair->waiter_count = 0;
  pair->state = kPairReady;
  k::RtlInitializeCriticalSection(&pair->lock);
  return 1;
}

void SemaphoreEventPair::Close(SemaphoreEventPair* pair) {
  if (pair->state != kPairUninitialised) {
    pair->waiter_count = 0;
    pair->state = kPairUninitialised;
  }
  if (pair->event != 0u) {
    k::CloseHandleWrapper(pair->event);
    pair->event = 0u;
  }
  if (pair->semaphore != 0u) {
    k::CloseHandleWrapper(pair->semaphore);
    pair->semaphore = 0u;
  }
}

void SemaphoreEventPair::Destroy(SemaphoreEventPair* pair) { Close(pair); }

void SemaphoreEventPair::Release(SemaphoreEventPair* pair) {
  k::RtlEnterCriticalSection(&pair->lock);
  int32_t waiters = pair->waiter_count;
  // With nobody waiting no thread would signal the event, and the wait below would never end.
  if (waiters <= 0) {
    k::RtlLeaveCriticalSection(&pair->lock);
    return;
  }
  pair->state = kPairBroadcasting;
  k::ReleaseSemaphoreWrapper(pair->semaphore, waiters, nullptr);
  // The lock must be free before the wait, since woken waiters take it to count themselves out.
  k::RtlLeaveCriticalSection(&pair->lock);
  k::WaitForObjectWrapper(pair->event, k::kWaitInfinite, 0);
  pair->state = kPairReady;
}

uint32_t SemaphoreEventPair::SignalAndWait(SemaphoreEventPair* pair, uint32_t mutex_slot, uint32_t timeout_ms) {
  uint32_t mutex = *vos::GuestToHost<HandleSlot>(mutex_slot);
  k::RtlEnterCriticalSection(&pair->lock);
  // Counted while the caller still holds the mutex, so a Release made under that mutex cannot miss
  // this waiter.
  pair->waiter_count = pair->waiter_count + 1;
  k::RtlLeaveCriticalSection(&pair->lock);

  uint32_t status = k::SignalAndWaitWrapper(mutex, pair->semaphore, timeout_ms, 0);
  // A timeout gives 0, yet the mutex is still taken again below.
  uint32_t result = (status == k::kWaitObject0 || status == k::kWaitAbandoned) ? 1 : 0;

  k::RtlEnterCriticalSection(&pair->lock);
  int32_t left = pair->waiter_count - 1;
  pair->waiter_count = left;
  // With three waiters released, the count falls 3, 2, 1, 0, and the one that reaches 0 signals
  // the event Release is waiting for.
  bool last = pair->state == kPairBroadcasting && left <= 0;
  k::RtlLeaveCriticalSection(&pair->lock);

  if (last)
    k::SignalAndWaitWrapper(pair->event, mutex, k::kWaitInfinite, 0);
  else
    k::WaitForObjectWrapper(mutex, k::kWaitInfinite, 0);
  return result;
}

uint32_t SemaphoreEventPair::WaitInfinite(SemaphoreEventPair* pair) {
  return SignalAndWait(pair, pair->mutex_slot, k::kWaitInfinite);
}

VOS_GUEST_FUNCTION(EventCreate);
VOS_GUEST_FUNCTION(EventClose);
VOS_GUEST_FUNCTION(EventSet);
VOS_GUEST_FUNCTION(CriticalSectionInit);
VOS_GUEST_FUNCTION(CriticalSectionEnter);
VOS_GUEST_FUNCTION(CriticalSectionLeave);
VOS_GUEST_FUNCTION(MutexCreate);
VOS_GUEST_FUNCTION(MutexLock);
VOS_GUEST_FUNCTION(MutexUnlock);
VOS_GUEST_FUNCTION(ThreadCreateOnce);
VOS_GUEST_FUNCTION(ThreadClose);
VOS_GUEST_FUNCTION(ThreadCloseNoWait);
VOS_GUEST_FUNCTION(CloseHandleSlot);
VOS_GUEST_FUNCTION(SemaphoreEventPair::Clear);
VOS_GUEST_FUNCTION(SemaphoreEventPair::Init);
VOS_GUEST_FUNCTION(SemaphoreEventPair::Close);
VOS_GUEST_FUNCTION(SemaphoreEventPair::Destroy);
VOS_GUEST_FUNCTION(SemaphoreEventPair::Release);
VOS_GUEST_FUNCTION(SemaphoreEventPair::SignalAndWait);
VOS_GUEST_FUNCTION(SemaphoreEventPair::WaitInfinite);

}  // namespace ozu
