// The console kernel's synchronisation objects and guest threads behind handles: events, semaphores, mutants,
// waits with and without time-out, signal-and-wait, sleep and the tick count. Every wait goes through one
// dispatcher lock, so a signal-and-wait cannot lose a wake-up between its two halves.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>

#include "vos/kernel/xobject.h"

namespace vos::kernel {

class KernelState;

// Further wait results and failures of the console kernel.
constexpr uint32_t kStatusAbandoned = 0x00000080;
constexpr uint32_t kStatusWaitFailed = 0xFFFFFFFF;
constexpr uint32_t kStatusInvalidHandle = 0xC0000008;
constexpr uint32_t kStatusInvalidParameter = 0xC000000D;
constexpr uint32_t kStatusMutantNotOwned = 0xC0000046;
constexpr uint32_t kStatusSemaphoreLimitExceeded = 0xC0000047;
constexpr uint32_t kStatusObjectTypeMismatch = 0xC0000024;
constexpr uint32_t kStatusInsufficientResources = 0xC000009A;

// A time-out in milliseconds that never ends.
constexpr uint32_t kInfinite = 0xFFFFFFFF;

// An object that threads wait on under the dispatcher lock.
class XDispatcherObject : public XObject {
 public:
  using XObject::XObject;
  // Under the dispatcher lock: whether a wait by `thread` would be satisfied now, and taking it (auto-reset,
  // count, ownership).
  virtual bool IsSignalledLocked(uint32_t thread) const = 0;
  virtual void AcquireLocked(uint32_t thread) = 0;
  // Waits use the dispatcher lock; each object wakes only its own waiters.
  std::condition_variable& waiters() { return waiters_; }
  // Under the dispatcher lock: how many more waits could be satisfied now (any thread but the owner's).
  virtual int32_t GrantsLocked() const = 0;
  // Wakes `wakes` sleepers, all of them from kWakeAll up. A briefly spinning waiter sees every call without
  // sleeping.
  static constexpr int32_t kWakeAll = 2;
  void WakeWaiters(int32_t wakes) {
    signals_.fetch_add(1, std::memory_order_release);
    if (wakes >= kWakeAll)
      waiters_.notify_all();
    else if (wakes == 1)
      waiters_.notify_one();
  }
  uint32_t signal_count() const { return signals_.load(std::memory_order_acquire); }
  // Under the dispatcher lock: the waiters past their spin, asleep on `waiters()`.
  int32_t SleepersLocked() const { return sleepers_; }
  void CountSleeperLocked(int32_t change) { sleepers_ += change; }

 private:
  std::condition_variable waiters_;
  std::atomic<uint32_t> signals_{0};
  int32_t sleepers_ = 0;
};

class XEvent final : public XDispatcherObject {
 public:
  XEvent(KernelState* kernel_state, bool manual_reset, bool initial_state);
  // Previous state (0 or 1).
  int32_t Set();
  int32_t Reset();
  bool IsSignalledLocked(uint32_t) const override { return signalled_; }
  void AcquireLocked(uint32_t) override {
    if (!manual_reset_) signalled_ = false;
  }
  int32_t GrantsLocked() const override { return !signalled_ ? 0 : manual_reset_ ? INT32_MAX : 1; }
  bool manual_reset() const { return manual_reset_; }

 private:
  bool manual_reset_;
  bool signalled_;
  friend uint32_t SignalAndWait(uint32_t, uint32_t, uint32_t);
};

class XSemaphore final : public XDispatcherObject {
 public:
  XSemaphore(KernelState* kernel_state, int32_t initial, int32_t maximum);
  // Adds `count`; refused (kStatusSemaphoreLimitExceeded) when the maximum would be passed.
  uint32_t ReleaseCount(int32_t count, int32_t* previous);
  bool IsSignalledLocked(uint32_t) const override { return count_ > 0; }
  void AcquireLocked(uint32_t) override { --count_; }
  int32_t GrantsLocked() const override { return count_; }
  int32_t count() const;

 private:
  uint32_t ReleaseLocked(int32_t count, int32_t* previous);
  int32_t count_;
  int32_t maximum_;
  friend uint32_t SignalAndWait(uint32_t, uint32_t, uint32_t);
};

class XMutant final : public XDispatcherObject {
 public:
  XMutant(KernelState* kernel_state, bool initial_owner);
  // kStatusMutantNotOwned when the caller does not own it.
  uint32_t ReleaseOwnership();
  bool IsSignalledLocked(uint32_t thread) const override { return owner_ == 0 || owner_ == thread; }
  void AcquireLocked(uint32_t thread) override {
    owner_ = thread;
    ++recursion_;
  }
  int32_t GrantsLocked() const override { return owner_ == 0 ? 1 : 0; }

 private:
  uint32_t ReleaseLocked();
  uint32_t owner_ = 0;
  uint32_t recursion_ = 0;
  friend uint32_t SignalAndWait(uint32_t, uint32_t, uint32_t);
};

// An id of the calling host thread for ownership: the guest thread's id, or one of a separate range for host
// threads (never 0).
uint32_t CurrentThreadKey();

// The kernel state new threads belong to: the calling guest thread's, else the one set here (tests and the
// runtime before the title runs).
KernelState* ActiveKernelState();
void SetActiveKernelState(KernelState* kernel_state);

// ---- Handles ------------------------------------------------------------------------------------------------

// Adds a reference to the table; returns the new handle (never 0 or 0xFFFFFFFF).
uint32_t CreateHandle(XObject* object);
// A new reference to the object behind a handle, or an empty one.
object_ref<XObject> LookupHandle(uint32_t handle);
// Drops the table's reference; false for an unknown handle.
bool CloseHandle(uint32_t handle);
uint32_t HandleCount();

// ---- Services (handles in, results as the console kernel gives them) ----------------------------------------

uint32_t CreateEvent(bool manual_reset, bool initial_state);  // handle or 0
bool SetEvent(uint32_t handle);
bool ResetEvent(uint32_t handle);
uint32_t CreateSemaphore(int32_t initial, int32_t maximum);  // handle or 0
uint32_t CreateMutant(bool initial_owner);  // handle or 0
// Waits for one object: kStatusSuccess, kStatusTimeout, or kStatusWaitFailed for a bad handle.
uint32_t WaitForSingleObject(uint32_t handle, uint32_t timeout_ms);
// Tests: how many threads sleep on the object now, past their spin (0 for a bad handle).
int32_t SleepingWaiters(uint32_t handle);
// Signals `signal` (event set, semaphore +1 or mutant release) and waits for `wait` as one step.
uint32_t SignalAndWait(uint32_t signal, uint32_t wait, uint32_t timeout_ms);
// A guest thread running `start` with r3 = `parameter`; stack_size 0 takes the default. Suspended when bit 0 of
// `flags` is set. Returns the handle (0 on failure) and the thread id through `thread_id`.
uint32_t CreateThread(uint32_t stack_size, uint32_t start, uint32_t parameter, uint32_t flags, uint32_t* thread_id);
uint32_t ResumeThread(uint32_t handle);
void Sleep(uint32_t milliseconds);
uint32_t GetTickCount();

}  // namespace vos::kernel
