// The console system library the game image carries: thin wrappers, each reaching one console export, with the
// plain arguments the game passes (no security records, no object names). Handles are 0 on failure, except
// files, where the failure handle is kInvalidFileHandle.
#pragma once

#include <cstdint>

#include "vos/base/byte_order.h"
#include "vos/memory/guest_ptr.h"

namespace vos::kernel {

constexpr uint32_t kInvalidFileHandle = 0xFFFFFFFF;
// The handle that names the calling thread.
constexpr uint32_t kCurrentThreadHandle = 0xFFFFFFFE;
constexpr uint32_t kWaitInfinite = 0xFFFFFFFF;
constexpr uint32_t kWaitObject0 = 0x00000000;
constexpr uint32_t kWaitAbandoned = 0x00000080;
constexpr uint32_t kWaitTimeout = 0x00000102;
constexpr uint32_t kWaitFailed = 0xFFFFFFFF;

// File access, sharing and creation values of CreateFileWrapper.
constexpr uint32_t kGenericRead = 0x80000000;
constexpr uint32_t kGenericWrite = 0x40000000;
constexpr uint32_t kFileShareRead = 1;
constexpr uint32_t kCreateAlways = 2;
constexpr uint32_t kOpenExisting = 3;

// Synchronisation (manual and initial are true when their low byte is non-zero).
uint32_t CreateEventWrapper(uint32_t security, uint32_t manual_reset, uint32_t initial_state, uint32_t name);
uint32_t SetEventWrapper(uint32_t handle);
uint32_t ResetEventWrapper(uint32_t handle);
uint32_t CreateMutexWrapper(uint32_t security, uint32_t initial_owner, uint32_t name);
uint32_t ReleaseMutexWrapper(uint32_t handle);
uint32_t CreateSemaphoreWrapper(uint32_t security, int32_t initial, int32_t maximum, uint32_t name);
uint32_t ReleaseSemaphoreWrapper(uint32_t handle, int32_t count, be<int32_t>* previous);
// Time-outs in milliseconds (kWaitInfinite: none); results kWaitObject0, kWaitAbandoned, kWaitTimeout or
// kWaitFailed.
uint32_t WaitForObjectWrapper(uint32_t handle, uint32_t timeout_ms, uint32_t alertable);
uint32_t SignalAndWaitWrapper(uint32_t signal, uint32_t wait, uint32_t timeout_ms, uint32_t alertable);
uint32_t CloseHandleWrapper(uint32_t handle);

// Threads: the start routine runs on a new guest thread with r3 = parameter; stack size 0 takes the default.
// Creation flag kCreateSuspended leaves the thread waiting for ResumeThreadWrapper (vos/kernel/thread_control.h).
constexpr uint32_t kCreateSuspended = 4;
uint32_t CreateThreadWrapper(uint32_t security, uint32_t stack_size, uint32_t start, uint32_t parameter,
                             uint32_t flags, be<uint32_t>* thread_id);
// Hardware threads 0 to 5 are accepted (the host schedules freely); returns the previous processor number.
uint32_t SetThreadAffinityWrapper(uint32_t thread, uint32_t processor);
void SleepWrapper(uint32_t milliseconds);
// Milliseconds since start, monotonic.
uint32_t ReadTickCount();

// Files on the game's devices ("game:\..." is the game data folder, "user:\..." the user data folder). Reading or
// writing only; a path that leaves its folder is refused.
uint32_t CreateFileWrapper(const char* name, uint32_t access, uint32_t share, uint32_t security,
                           uint32_t disposition, uint32_t attributes, uint32_t template_file);
// 1 on success (also a short read at the end of the file), 0 on failure; the count read goes to `read`.
uint32_t ReadFileWrapper(uint32_t handle, uint32_t buffer, uint32_t count, be<uint32_t>* read, uint32_t overlapped);
// Moves the file position by a distance (low word, and the high word through `distance_high` when given) from the
// start (method 0), the current position (1) or the end (2). Returns the new position's low word (its high word
// through `distance_high`), 0xFFFFFFFF on failure.
uint32_t SetFilePointerWrapper(uint32_t handle, int32_t distance_low, be<int32_t>* distance_high, uint32_t method);
// 1 on success (the count written goes to `written`, a short write included), 0 on failure.
uint32_t WriteFileWrapper(uint32_t handle, uint32_t data, uint32_t count, be<uint32_t>* written,
                          uint32_t overlapped);
// Creates one folder on a device; 0 when it exists already or cannot be made (callers need not look).
uint32_t CreateDirectoryWrapper(const char* name, uint32_t security);
// The file's size (low word); the high word through `high` when given. 0xFFFFFFFF for a bad handle.
uint32_t GetFileSizeWrapper(uint32_t handle, be<uint32_t>* high);

// The C runtime's floating-point control word of the calling thread: sets the bits of `mask` from `new_value`
// and returns the new word. Scalar guest arithmetic keeps its own fixed modes, so only the word changes.
uint32_t ControlFp(uint32_t new_value, uint32_t mask);

// Debug output: the text goes to the log (category "debug"), a line at a time.
void OutputDebugStringWrapper(const char* text);

// The system's unreadable-data message: logged in English, shown in the console's language. Returns 0.
uint32_t XamShowDirtyDiscErrorUI(uint32_t user);
// The system's unreadable-data message for a user; then the title ends (exit code 1). Never returns.
[[noreturn]] void ShowDiscErrorAndExit(uint32_t user);
// A fatal error of the title with its own text: logged and shown like the data-error message, then the title ends
// (exit code 1). Never returns.
[[noreturn]] void ShowFatalErrorAndExit(const char* text);

}  // namespace vos::kernel
