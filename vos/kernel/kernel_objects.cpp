#include "vos/kernel/kernel_objects.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "vos/base/fatal_error.h"
#include "vos/base/title_close.h"
#include "vos/chrono/clock.h"
#include "vos/kernel/xthread.h"
#include "vos/logging/log.h"

namespace vos::kernel {
namespace {

// One lock for every dispatcher object: a signal and the wait that follows it are one step under it, and each
// wait re-tests its object after every wake-up. Never destroyed: guest threads that wait for ever (the effect
// workers between frames) must not hold up the process's exit.
std::mutex& g_dispatcher_lock = *new std::mutex;
// How long a wait spins before it sleeps. Waking a sleeper costs its waker more than the spin (on a virtual machine
// with idle cores about 20 us of CPU a wake, the interrupt to the sleeper's core included), so a thread the title
// made (a worker on its own hardware thread) spins long enough to catch the next hand-over of a frame and sleeps
// only between frames. The title's main thread, whose CPU is the frame's, spins no longer than a sleep and its
// wake-up cost it (about 5 us of CPU here): most of its waits last either a few microseconds or the workers' whole
// share of the frame, and a longer spin only burns the frame's CPU on the long ones.
constexpr int kSpinMicroseconds = 3;
constexpr int kTitleThreadSpinMicroseconds = 250;

int SpinMicroseconds() {
  const XThread* thread = XThread::Current();
  return thread && thread->created_by_title() ? kTitleThreadSpinMicroseconds : kSpinMicroseconds;
}
// A signal wakes one sleeper however many waits it grants, so the signaller (the main thread releasing the six
// effect workers) pays for one wake-up; a waiter that takes the object while grants are left wakes the rest with
// one call. A wake-up spent on a waiter that a spinning thread beat to the object is passed on the same way.
constexpr int32_t kSignalWakes = 1;
constexpr int32_t kPassOnWakes = XDispatcherObject::kWakeAll;

int32_t WakesFor(const XDispatcherObject* object, int32_t most) { return std::min(object->GrantsLocked(), most); }

std::atomic<KernelState*> g_active_kernel_state{nullptr};
std::atomic<uint32_t> g_next_host_key{0x40000000};

struct HandleTable {
  std::mutex lock;
  std::unordered_map<uint32_t, object_ref<XObject>> objects;
  uint32_t next = 0x1000;
};
// Never destroyed: guest threads still waiting on a handle while the process exits must not find it freed.
HandleTable& Handles() {
  static auto* table = new HandleTable;
  return *table;
}

template <typename T>
object_ref<T> Lookup(uint32_t handle) {
  object_ref<XObject> object = LookupHandle(handle);
  T* typed = dynamic_cast<T*>(object.get());
  if (!typed) return {};
  typed->Retain();
  return object_ref<T>(typed);
}

// Waits for a dispatcher object with the lock held; false on time-out.
bool WaitLocked(std::unique_lock<std::mutex>& lock, XDispatcherObject* object, uint32_t timeout_ms) {
  uint32_t me = CurrentThreadKey();
  auto ready = [&] { return object->IsSignalledLocked(me); };
  if (timeout_ms != 0 && !ready()) {
    // Hand-overs between threads usually complete within microseconds: a short spin saves a sleep and a wake-up.
    uint32_t seen = object->signal_count();
    lock.unlock();
    const int64_t spin = std::min<int64_t>(SpinMicroseconds(), int64_t(timeout_ms) * 1000);
    auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(spin);
    while (object->signal_count() == seen && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    lock.lock();
  }
  // In slices, so a guest thread can be stopped at process exit while it waits.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!ready()) {
    if (ShouldParkThread()) {
      lock.unlock();
      ParkStoppedThread();
    }
    auto slice = std::chrono::steady_clock::duration(WaitRecheckInterval());
    if (timeout_ms != kInfinite) {
      const auto now = std::chrono::steady_clock::now();
      if (now >= until) return false;
      slice = std::min(slice, until - now);
    }
    object->CountSleeperLocked(+1);
    object->waiters().wait_for(lock, slice, ready);
    object->CountSleeperLocked(-1);
  }
  object->AcquireLocked(me);
  if (const int32_t wakes = WakesFor(object, kPassOnWakes); wakes > 0) {
    lock.unlock();  // the woken must not find the lock held
    object->WakeWaiters(wakes);
  }
  return true;
}

uint32_t WaitObject(XObject* object, uint32_t timeout_ms) {
  if (auto* d = dynamic_cast<XDispatcherObject*>(object)) {
    std::unique_lock lock(g_dispatcher_lock);
    return WaitLocked(lock, d, timeout_ms) ? kStatusSuccess : kStatusTimeout;
  }
  // Threads and other plain objects signal once, for good.
  if (timeout_ms == kInfinite) return object->Wait(0, 0, false, nullptr);
  int64_t units = -int64_t(timeout_ms) * 10000;
  return object->Wait(0, 0, false, &units);
}

}  // namespace

// ---- Objects ------------------------------------------------------------------------------------------------

XEvent::XEvent(KernelState* kernel_state, bool manual_reset, bool initial_state)
    : XDispatcherObject(kernel_state), manual_reset_(manual_reset), signalled_(initial_state) {}

int32_t XEvent::Set() {
  int32_t previous, wakes;
  {
    std::lock_guard guard(g_dispatcher_lock);
    previous = signalled_ ? 1 : 0;
    signalled_ = true;
    wakes = WakesFor(this, kSignalWakes);
  }
  WakeWaiters(wakes);
  return previous;
}

int32_t XEvent::Reset() {
  std::lock_guard guard(g_dispatcher_lock);
  int32_t previous = signalled_ ? 1 : 0;
  signalled_ = false;
  return previous;
}

XSemaphore::XSemaphore(KernelState* kernel_state, int32_t initial, int32_t maximum)
    : XDispatcherObject(kernel_state), count_(initial), maximum_(maximum) {}

uint32_t XSemaphore::ReleaseLocked(int32_t count, int32_t* previous) {
  if (count <= 0 || int64_t(count_) + count > maximum_) return kStatusSemaphoreLimitExceeded;
  if (previous) *previous = count_;
  count_ += count;
  return kStatusSuccess;
}

uint32_t XSemaphore::ReleaseCount(int32_t count, int32_t* previous) {
  uint32_t status;
  int32_t wakes;
  {
    std::lock_guard guard(g_dispatcher_lock);
    status = ReleaseLocked(count, previous);
    wakes = WakesFor(this, kSignalWakes);
  }
  if (status == kStatusSuccess) WakeWaiters(wakes);
  return status;
}

int32_t XSemaphore::count() const {
  std::lock_guard guard(g_dispatcher_lock);
  return count_;
}

XMutant::XMutant(KernelState* kernel_state, bool initial_owner) : XDispatcherObject(kernel_state) {
  if (initial_owner) {
    owner_ = CurrentThreadKey();
    recursion_ = 1;
  }
}

uint32_t XMutant::ReleaseLocked() {
  if (owner_ != CurrentThreadKey() || recursion_ == 0) return kStatusMutantNotOwned;
  if (--recursion_ == 0) owner_ = 0;
  return kStatusSuccess;
}

uint32_t XMutant::ReleaseOwnership() {
  uint32_t status;
  int32_t wakes;
  {
    std::lock_guard guard(g_dispatcher_lock);
    status = ReleaseLocked();
    wakes = WakesFor(this, kSignalWakes);
  }
  if (status == kStatusSuccess) WakeWaiters(wakes);
  return status;
}

uint32_t CurrentThreadKey() {
  if (XThread* thread = XThread::Current()) return thread->thread_id();
  thread_local uint32_t key = g_next_host_key.fetch_add(1);
  return key;
}

KernelState* ActiveKernelState() {
  if (XThread* thread = XThread::Current()) return thread->kernel_state();
  return g_active_kernel_state.load();
}
void SetActiveKernelState(KernelState* kernel_state) { g_active_kernel_state = kernel_state; }

// ---- Handles ------------------------------------------------------------------------------------------------

uint32_t CreateHandle(XObject* object) {
  if (!object) return 0;
  HandleTable& t = Handles();
  std::lock_guard guard(t.lock);
  uint32_t handle;
  do {
    handle = t.next;
    t.next = t.next >= 0x7FFFFFF0 ? 0x1000 : t.next + 4;
  } while (t.objects.count(handle));
  object->Retain();
  t.objects.emplace(handle, object_ref<XObject>(object));
  return handle;
}

object_ref<XObject> LookupHandle(uint32_t handle) {
  HandleTable& t = Handles();
  std::lock_guard guard(t.lock);
  auto it = t.objects.find(handle);
  return it == t.objects.end() ? object_ref<XObject>() : it->second;
}

bool CloseHandle(uint32_t handle) {
  object_ref<XObject> dropped;  // released outside the table lock
  HandleTable& t = Handles();
  std::lock_guard guard(t.lock);
  auto it = t.objects.find(handle);
  if (it == t.objects.end()) return false;
  dropped = std::move(it->second);
  t.objects.erase(it);
  return true;
}

uint32_t HandleCount() {
  HandleTable& t = Handles();
  std::lock_guard guard(t.lock);
  return uint32_t(t.objects.size());
}

// ---- Services -----------------------------------------------------------------------------------------------

namespace {
template <typename T>
uint32_t Publish(T* object) {
  object_ref<XObject> ref(object);
  return CreateHandle(object);
}
}  // namespace

uint32_t CreateEvent(bool manual_reset, bool initial_state) {
  return Publish(new XEvent(ActiveKernelState(), manual_reset, initial_state));
}

bool SetEvent(uint32_t handle) {
  auto event = Lookup<XEvent>(handle);
  if (!event) return false;
  event->Set();
  return true;
}

bool ResetEvent(uint32_t handle) {
  auto event = Lookup<XEvent>(handle);
  if (!event) return false;
  event->Reset();
  return true;
}

uint32_t CreateSemaphore(int32_t initial, int32_t maximum) {
  if (maximum <= 0 || initial < 0 || initial > maximum) return 0;
  return Publish(new XSemaphore(ActiveKernelState(), initial, maximum));
}

uint32_t CreateMutant(bool initial_owner) { return Publish(new XMutant(ActiveKernelState(), initial_owner)); }

uint32_t WaitForSingleObject(uint32_t handle, uint32_t timeout_ms) {
  object_ref<XObject> object = LookupHandle(handle);
  if (!object) return kStatusWaitFailed;
  return WaitObject(object.get(), timeout_ms);
}

int32_t SleepingWaiters(uint32_t handle) {
  object_ref<XObject> object = LookupHandle(handle);
  auto* waitable = dynamic_cast<XDispatcherObject*>(object.get());
  if (!waitable) return 0;
  std::lock_guard guard(g_dispatcher_lock);
  return waitable->SleepersLocked();
}

uint32_t SignalAndWait(uint32_t signal, uint32_t wait, uint32_t timeout_ms) {
  object_ref<XObject> to_signal = LookupHandle(signal);
  object_ref<XObject> to_wait = LookupHandle(wait);
  if (!to_signal || !to_wait) return kStatusWaitFailed;
  auto* waitable = dynamic_cast<XDispatcherObject*>(to_wait.get());
  std::unique_lock lock(g_dispatcher_lock);
  uint32_t status = kStatusObjectTypeMismatch;
  if (auto* e = dynamic_cast<XEvent*>(to_signal.get())) {
    e->signalled_ = true;
    status = kStatusSuccess;
  } else if (auto* s = dynamic_cast<XSemaphore*>(to_signal.get())) {
    status = s->ReleaseLocked(1, nullptr);
  } else if (auto* m = dynamic_cast<XMutant*>(to_signal.get())) {
    status = m->ReleaseLocked();
  }
  if (status != kStatusSuccess) return kStatusWaitFailed;
  auto* signalled = static_cast<XDispatcherObject*>(to_signal.get());
  const int32_t wakes = WakesFor(signalled, kSignalWakes);
  // Woken outside the lock: a sleeper woken under it would only block on it again. The objects keep their state,
  // so nothing is lost in the gap: the wait below still finds whatever was signalled meanwhile.
  lock.unlock();
  signalled->WakeWaiters(wakes);
  if (!waitable) return WaitObject(to_wait.get(), timeout_ms);
  lock.lock();
  return WaitLocked(lock, waitable, timeout_ms) ? kStatusSuccess : kStatusTimeout;
}

uint32_t CreateThread(uint32_t stack_size, uint32_t start, uint32_t parameter, uint32_t flags, uint32_t* thread_id) {
  KernelState* kernel_state = ActiveKernelState();
  if (!kernel_state || !start) return 0;
  std::string no_host_thread;
  object_ref<XThread> thread = XThread::Create(kernel_state, stack_size, start, parameter, (flags & 1) != 0,
                                                 /*background_heap=*/true, &no_host_thread);
  if (!thread && !no_host_thread.empty()) {
    // The title waits on its workers frame by frame: without one it would freeze. It is closed with its saves.
    NoteFatalError();
    logging::Core()->critical("The title cannot go on without that thread; closing");
    XThread* current = XThread::Current();
    CloseTitle(current && !current->created_by_title());
  }
  if (!thread) return 0;
  if (thread_id) *thread_id = thread->thread_id();
  return CreateHandle(thread.get());
}

uint32_t ResumeThread(uint32_t handle) {
  auto thread = Lookup<XThread>(handle);
  if (!thread) return kStatusInvalidHandle;
  return thread->Resume();
}

void Sleep(uint32_t milliseconds) {
  if (ShouldParkThread()) ParkStoppedThread();
  if (milliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    if (milliseconds != kInfinite && now >= until) return;
    auto slice = std::chrono::steady_clock::duration(kStopCheckInterval);
    if (milliseconds != kInfinite) slice = std::min(slice, until - now);
    std::this_thread::sleep_for(slice);
    if (ShouldParkThread()) ParkStoppedThread();
  }
}

uint32_t GetTickCount() { return chrono::Clock::QueryTickCountMs(); }

}  // namespace vos::kernel
