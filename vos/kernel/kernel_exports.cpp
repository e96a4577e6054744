// The console exports of the synchronisation and thread services, and the system library's wrappers over them.
#include <string>

#include "vos/kernel/kernel_objects.h"
#include "vos/kernel/system_library.h"
#include "vos/kernel/xthread.h"
#include "vos/logging/log.h"
#include "vos/ppc/guest_call.h"

namespace vos::kernel {
namespace {

// Console time-outs: 100 ns units, negative = relative, null = none. Absolute times count as relative (there is
// no wall clock in the title's world).
uint32_t TimeoutMs(const be<int64_t>* timeout) {
  // Only a null pointer waits without end; any number given, however large, becomes a finite wait.
  if (!timeout) return kInfinite;
  int64_t units = *timeout;
  if (units < 0) units = -units;
  // Rounds up, so a wait is not cut short: 1 unit becomes 1 ms and 15000 units become 2 ms, while
  // 0 stays 0.
  int64_t ms = (units + 9999) / 10000;
  // Compared in 64 bits before narrowing, and held one below kInfinite so that a very long wait
  // does not turn into an endless one.
  return ms >= int64_t(kInfinite) ? kInfinite - 1 : uint32_t(ms);
}

// Widened before the multiplication, which would overflow 32 bits from about 215 seconds on for a
// signed value. 50 ms gives -500000, which TimeoutMs turns back into 50. Callers must sort out
// kWaitInfinite beforehand and pass null for it, since a number made here ends in a finite wait.
be<int64_t> RelativeTimeout(uint32_t ms) { return be<int64_t>(-int64_t(ms) * 10000); }

// Turns a handle into a status, with 0 meaning that the object could not be made. The 0 is stored
// too, so the caller's variable does not keep an old handle.
uint32_t Publish(uint32_t handle, be<uint32_t>* out) {
  if (out) *out = handle;
  return handle ? kStatusSuccess : kStatusInsufficientResources;
}

}  // namespace

// ---- Exports ------------------------------------------------------------------------------------------------

// Event type 0 is a notification (manual-reset) event, 1 a synchronisation (auto-reset) event.
uint32_t NtCreateEvent(be<uint32_t>* handle, uint32_t attributes, uint32_t event_type, uint32_t initial_state) {
  // Any type other than 0 makes an auto-reset event. Of the initial state only the low byte
  // counts: 0x100 is not set, 0x101 is.
  return Publish(CreateEvent(event_type == 0, (initial_state & 0xFF) != 0), handle);
}
uint32_t NtSetEvent(uint32_t handle, be<int32_t>* previous) {
  if (previous) *previous = 0;
  return SetEvent(handle) ? kStatusSuccess : kStatusInvalidHandle;
}
uint32_t NtClearEvent(uint32_t handle) { return ResetEvent(handle) ? kStatusSuccess : kStatusInvalidHandle; }
uint32_t NtCreateSemaphore(be<uint32_t>* handle, uint32_t attributes, int32_t initial, int32_t maximum) {
  uint32_t h = CreateSemaphore(initial, maximum);
  // A semaphore that cannot be made is reported as a bad parameter rather than as a lack of
  // resources, and the caller's handle is left unwritten.
  if (!h) return kStatusInvalidParameter;
  return Publish(h, handle);
}
uint32_t NtReleaseSemaphore(uint32_t handle, int32_t count, be<int32_t>* previous) {
  // The reference is held in a local for the length of the call. An unknown handle and a handle to
  // another kind of object both end as a null cast, hence one status for both.
  object_ref<XObject> object = LookupHandle(handle);
  auto* semaphore = dynamic_cast<XSemaphore*>(object.get());
  if (!semaphore) return kStatusInvalidHandle;
  int32_t before = 0;
  uint32_t status = semaphore->ReleaseCount(count, &before);
  // The earlier count is handed out only when the release went through; a refused release leaves
  // the caller's variable alone.
  if (status == kStatusSuccess && previous) *previous = before;
  return status;
}
uint32_t NtCreateMutant(be<uint32_t>* handle, uint32_t attributes, uint32_t initial_owner) {
  return Publish(CreateMutant((initial_owner & 0xFF) != 0), handle);
}
uint32_t NtReleaseMutant(uint32_t handle, be<int32_t>* previous) {
  object_ref<XObject> object = LookupHandle(handle);
  auto* mutant = dynamic_cast<XMutant*>(object.get());
  if (!mutant) return kStatusInvalidHandle;
  if (previous) *previous = 0;
  // The mutant itself decides whether the release is allowed, and its status goes back unchanged.
  return mutant->ReleaseOwnership();
}
uint32_t NtWaitForSingleObjectEx(uint32_t handle, uint32_t wait_mode, uint32_t alertable, be<int64_t>* timeout) {
  uint32_t status = WaitForSingleObject(handle, TimeoutMs(timeout));
  // A wait that could not be made is reported as a bad handle; the other results, a time-out among
  // them, pass through. The wait mode and the alertable flag have no effect here.
  return status == kStatusWaitFailed ? kStatusInvalidHandle : status;
}
uint32_t NtSignalAndWaitForSingleObjectEx(uint32_t signal, uint32_t wait, uint32_t wait_mode, uint32_t alertable,
                                          be<int64_t>* timeout) {
  // Signal and wait go down as one call with a single status, so a failure does not tell which of
  // the two handles was at fault.
  uint32_t status = SignalAndWait(signal, wait, TimeoutMs(timeout));
  return status == kStatusWaitFailed ? kStatusInvalidHandle : status;
}
uint32_t NtClose(uint32_t handle) { return CloseHandle(handle) ? kStatusSuccess : kStatusInvalidHandle; }

// Creation flag bit 0: suspended. The system library's start-up routine, when given, is not needed: the start
// routine is entered directly with its parameter.
uint32_t ExCreateThread(be<uint32_t>* handle, uint32_t stack_size, be<uint32_t>* thread_id, uint32_t xapi_startup,
                        uint32_t start, uint32_t parameter, uint32_t flags) {
  // Starts at 0, so a creation that fails without setting an id reports 0 to the caller.
  uint32_t id = 0;
  uint32_t h = CreateThread(stack_size, start, parameter, flags, &id);
  if (thread_id) *thread_id = id;
  return Publish(h, handle);
}
uint32_t NtResumeThread(uint32_t handle, be<uint32_t>* previous) {
  object_ref<XObject> object = LookupHandle(handle);
  auto* thread = dynamic_cast<XThread*>(object.get());
  if (!thread) return kStatusInvalidHandle;
  // Resume fills a plain host integer; the assignment below puts it into guest byte order.
  uint32_t before = 0;
  thread->Resume(&before);
  if (previous) *previous = before;
  return kStatusSuccess;
}
uint32_t KeDelayExecutionThread(uint32_t wait_mode, uint32_t alertable, be<int64_t>* interval) {
  // A null interval becomes kInfinite, which is how SleepWrapper asks for a sleep without end.
  Sleep(TimeoutMs(interval));
  return kStatusSuccess;
}
uint32_t KeSetAffinityThread(uint32_t thread, uint32_t affinity, be<uint32_t>* previous) {
  // The mask is not applied to the thread, and the previous mask is given as 1, processor 0,
  // whatever was asked.
  if (previous) *previous = 1;
  return kStatusSuccess;
}

// Ties each import name to its function through a GuestEntry made for that function. A new export
// needs a row here to be bound under its import name.
static const FunctionRegistrar kExports[] = {
    {"__imp__NtCreateEvent", &GuestEntry<&NtCreateEvent>, FunctionKind::kImport},
    {"__imp__NtSetEvent", &GuestEntry<&NtSetEvent>, FunctionKind::kImport},
    {"__imp__NtClearEvent", &GuestEntry<&NtClearEvent>, FunctionKind::kImport},
    {"__imp__NtCreateSemaphore", &GuestEntry<&NtCreateSemaphore>, FunctionKind::kImport},
    {"__imp__NtReleaseSemaphore", &GuestEntry<&NtReleaseSemaphore>, FunctionKind::kImport},
    {"__imp__NtCreateMutant", &GuestEntry<&NtCreateMutant>, FunctionKind::kImport},
    {"__imp__NtReleaseMutant", &GuestEntry<&NtReleaseMutant>, FunctionKind::kImport},
    {"__imp__NtWaitForSingleObjectEx", &GuestEntry<&NtWaitForSingleObjectEx>, FunctionKind::kImport},
    {"__imp__NtSignalAndWaitForSingleObjectEx", &GuestEntry<&NtSignalAndWaitForSingleObjectEx>,
     FunctionKind::kImport},
    {"__imp__NtClose", &GuestEntry<&NtClose>, FunctionKind::kImport},
    {"__imp__ExCreateThread", &GuestEntry<&ExCreateThread>, FunctionKind::kImport},
    {"__imp__NtResumeThread", &GuestEntry<&NtResumeThread>, FunctionKind::kImport},
    {"__imp__KeDelayExecutionThread", &GuestEntry<&KeDelayExecutionThread>, FunctionKind::kImport},
    {"__imp__KeSetAffinityThread", &GuestEntry<&KeSetAffinityThread>, FunctionKind::kImport},
};

// ---- The system library's wrappers --------------------------------------------------------------------------

namespace {
// The wrappers tell failure by a handle of 0, so the exact status is dropped here.
uint32_t HandleOr0(uint32_t status, const be<uint32_t>& handle) { return status == kStatusSuccess ? handle.get() : 0; }
// Wait results as the wrappers give them: the kernel's success, abandoned and time-out values, else failed.
uint32_t WaitResult(uint32_t status) {
  // These three values are the same for kernel and library and pass as they are. A bad handle,
  // which the exports give as kStatusInvalidHandle, becomes kWaitFailed.
  if (status == kStatusSuccess || status == kStatusAbandoned || status == kStatusTimeout) return status;
  return kWaitFailed;
}
}  // namespace

// The flag turns over on the way: manual reset set asks for event type 0, clear for type 1.
// Security and name are not passed on.
uint32_t CreateEventWrapper(uint32_t security, uint32_t manual_reset, uint32_t initial_state, uint32_t name) {
  be<uint32_t> handle(0u);
  return HandleOr0(NtCreateEvent(&handle, 0, (manual_reset & 0xFF) ? 0 : 1, initial_state & 0xFF), handle);
}
uint32_t SetEventWrapper(uint32_t handle) { return NtSetEvent(handle, nullptr) == kStatusSuccess; }
uint32_t ResetEventWrapper(uint32_t handle) { return NtClearEvent(handle) == kStatusSuccess; }
uint32_t CreateMutexWrapper(uint32_t security, uint32_t initial_owner, uint32_t name) {
  be<uint32_t> handle(0u);
  return HandleOr0(NtCreateMutant(&handle, 0, initial_owner & 0xFF), handle);
}
uint32_t ReleaseMutexWrapper(uint32_t handle) { return NtReleaseMutant(handle, nullptr) == kStatusSuccess; }
// Counts that the kernel refuses come back as a handle of 0, since the export then reports a
// status other than success.
uint32_t CreateSemaphoreWrapper(uint32_t security, int32_t initial, int32_t maximum, uint32_t name) {
  be<uint32_t> handle(0u);
  return HandleOr0(NtCreateSemaphore(&handle, 0, initial, maximum), handle);
}
uint32_t ReleaseSemaphoreWrapper(uint32_t handle, int32_t count, be<int32_t>* previous) {
  return NtReleaseSemaphore(handle, count, previous) == kStatusSuccess;
}
uint32_t WaitForObjectWrapper(uint32_t handle, uint32_t timeout_ms, uint32_t alertable) {
  // Null is the export's form of "no time-out". A time-out of 0 takes the other way, stays 0
  // through both conversions and so only tests the object.
  if (timeout_ms == kWaitInfinite) return WaitResult(NtWaitForSingleObjectEx(handle, 1, alertable, nullptr));
  be<int64_t> timeout = RelativeTimeout(timeout_ms);
  return WaitResult(NtWaitForSingleObjectEx(handle, 1, alertable, &timeout));
}
uint32_t SignalAndWaitWrapper(uint32_t signal, uint32_t wait, uint32_t timeout_ms, uint32_t alertable) {
  // Kept apart for the same reason as in WaitForObjectWrapper: an endless wait has no number that
  // would survive the conversion.
  if (timeout_ms == kWaitInfinite)
    return WaitResult(NtSignalAndWaitForSingleObjectEx(signal, wait, 1, alertable, nullptr));
  be<int64_t> timeout = RelativeTimeout(timeout_ms);
  return WaitResult(NtSignalAndWaitForSingleObjectEx(signal, wait, 1, alertable, &timeout));
}
uint32_t CloseHandleWrapper(uint32_t handle) { return NtClose(handle) == kStatusSuccess; }

// Only the suspended flag reaches the export; the other flag bits are dropped. The thread id
// pointer is passed straight through, so the export writes it.
uint32_t CreateThreadWrapper(uint32_t security, uint32_t stack_size, uint32_t start, uint32_t parameter,
                             uint32_t flags, be<uint32_t>* thread_id) {
  be<uint32_t> handle(0u);
  // The library's creation flag for "suspended" is 4; the export takes it in bit 0.
  uint32_t export_flags = (flags & kCreateSuspended) ? 1 : 0;
  return HandleOr0(ExCreateThread(&handle, stack_size, thread_id, 0, start, parameter, export_flags), handle);
}
uint32_t SetThreadAffinityWrapper(uint32_t thread, uint32_t processor) {
  // Processors run from 0 to 5, and the check also keeps the shift below in range. Processor 4
  // becomes mask 0x10. The value returned is the previous mask, not a processor number, and
  // 0xFFFFFFFF marks a refusal.
  if (processor > 5) return 0xFFFFFFFF;
  be<uint32_t> previous(0u);
  KeSetAffinityThread(thread, 1u << processor, &previous);
  return previous;
}
void SleepWrapper(uint32_t milliseconds) {
  // The conversion below cannot express an endless sleep, so it is passed on as a null interval.
  if (milliseconds == kWaitInfinite) {
    KeDelayExecutionThread(1, 0, nullptr);
    return;
  }
  be<int64_t> interval = RelativeTimeout(milliseconds);
  KeDelayExecutionThread(1, 0, &interval);
}
uint32_t ReadTickCount() { return GetTickCount(); }

// Replaces the bits chosen by mask and returns the new word; a mask of 0 just reads it. With 0x3
// stored, value 0x8 and mask 0xC give 0xB. Each thread has its own word, starting at 0, and it is
// only remembered: the host's floating-point mode is not changed.
uint32_t ControlFp(uint32_t new_value, uint32_t mask) {
  thread_local uint32_t word = 0;
  word = (word & ~mask) | (new_value & mask);
  return word;
}

VOS_LIBRARY_FUNCTION("CreateEventWrapper", CreateEventWrapper);
VOS_LIBRARY_FUNCTION("SetEventWrapper", SetEventWrapper);
VOS_LIBRARY_FUNCTION("ResetEventWrapper", ResetEventWrapper);
VOS_LIBRARY_FUNCTION("CreateMutexWrapper", CreateMutexWrapper);
VOS_LIBRARY_FUNCTION("ReleaseMutexWrapper", ReleaseMutexWrapper);
VOS_LIBRARY_FUNCTION("CreateSemaphoreWrapper", CreateSemaphoreWrapper);
VOS_LIBRARY_FUNCTION("ReleaseSemaphoreWrapper", ReleaseSemaphoreWrapper);
VOS_LIBRARY_FUNCTION("WaitForObjectWrapper", WaitForObjectWrapper);
VOS_LIBRARY_FUNCTION("SignalAndWaitWrapper", SignalAndWaitWrapper);
VOS_LIBRARY_FUNCTION("CloseHandleWrapper", CloseHandleWrapper);
VOS_LIBRARY_FUNCTION("CreateThreadWrapper", CreateThreadWrapper);
VOS_LIBRARY_FUNCTION("SetThreadAffinityWrapper", SetThreadAffinityWrapper);
VOS_LIBRARY_FUNCTION("SleepWrapper", SleepWrapper);
VOS_LIBRARY_FUNCTION("ReadTickCount", ReadTickCount);
VOS_LIBRARY_FUNCTION("_controlfp", ControlFp);

}  // namespace vos::kernel
