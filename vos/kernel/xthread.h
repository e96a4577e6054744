// A guest thread: a host thread with its own register record, a guest stack in the stack region and a thread
// block that r13 points at.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <string>
#include <mutex>
#include <thread>

#include "vos/base/byte_order.h"
#include "vos/kernel/xobject.h"
#include "vos/ppc/ppc_context.h"

namespace vos::kernel {

// The block r13 points at while a guest thread runs (our own layout; guest code reads it through the kernel).
struct ThreadBlock {
  /* 0x00 */ be<uint32_t> tls_address;
  /* 0x04 */ be<uint32_t> thread_id;
  /* 0x08 */ be<uint32_t> stack_base;   // highest address + 1
  /* 0x0C */ be<uint32_t> stack_limit;  // lowest address
  /* 0x10 */ be<uint32_t> processor;
  /* 0x14 */ uint8_t reserved[0xEC];
};
static_assert(sizeof(ThreadBlock) == 0x100);
static_assert(offsetof(ThreadBlock, thread_id) == 0x04);
static_assert(offsetof(ThreadBlock, stack_base) == 0x08);
static_assert(offsetof(ThreadBlock, stack_limit) == 0x0C);
static_assert(offsetof(ThreadBlock, processor) == 0x10);

class XThread : public XObject {
 public:
  static constexpr uint32_t kDefaultStackSize = 256 * 1024;
  // The largest guest stack a thread may ask for (the stack region holds every thread's stack).
  static constexpr uint32_t kMaxStackSize = 64 * 1024 * 1024;

  // A thread that runs guest code at `entry` with r3 = `parameter`; suspended until Resume when asked.
  // Null when its stack or its host thread cannot be had; the latter is said, naming the entry, and its reason
  // goes to `host_error` when given. A thread the title creates allocates from the background heap (the title's
  // main thread keeps the title heap to itself).
  static object_ref<XThread> Create(KernelState* kernel_state, uint32_t stack_size, uint32_t entry,
                                    uint32_t parameter, bool suspended, bool background_heap = false,
                                    std::string* host_error = nullptr);
  ~XThread() override;

  // Returns 0; the previous suspend count goes to `previous` when given.
  uint32_t Resume(uint32_t* previous = nullptr);
  // Raises the suspend count; returns the previous one. The host cannot stop a thread from outside, so a thread
  // that already runs keeps running; one that has not started yet waits for as many resumes.
  uint32_t Suspend();
  // The console priority last set (-15 idle .. 15 time-critical); the host thread runs at its nice value
  // (host_priority.h) from its start on.
  int32_t priority() const { return priority_.load(); }
  void set_priority(int32_t priority);
  uint32_t thread_id() const { return thread_id_; }
  PPCContext& context() { return *context_; }
  uint32_t stack_base() const { return stack_base_; }
  uint32_t stack_limit() const { return stack_limit_; }
  uint32_t thread_block() const { return thread_block_; }
  bool exited() { return signalled(); }
  // Made by the title (CreateThread), not the title's main thread.
  bool created_by_title() const { return background_heap_; }

  // The guest thread running on this host thread, or null.
  static XThread* Current();

 private:
  XThread(KernelState* kernel_state) : XObject(kernel_state) {}
  void Run();

  uint32_t thread_id_ = 0;
  uint32_t entry_ = 0;
  bool background_heap_ = false;
  uint32_t parameter_ = 0;
  uint32_t stack_limit_ = 0;
  uint32_t stack_base_ = 0;
  uint32_t thread_block_ = 0;
  std::unique_ptr<PPCContext> context_;
  std::mutex suspend_lock_;
  std::condition_variable suspend_cv_;
  uint32_t suspend_count_ = 0;
  std::atomic<int32_t> priority_{0};
  std::atomic<int32_t> host_tid_{0};  // 0 until the host thread runs
  std::atomic<bool> priority_set_{false};
};

// How often a blocked guest thread looks whether it must stop. Its waits re-test their object as often, which also
// hides a wake-up that a signal failed to deliver: tests set a long interval (the default again after) to see one.
inline constexpr std::chrono::milliseconds kStopCheckInterval{20};
std::chrono::milliseconds WaitRecheckInterval();
void SetWaitRecheckInterval(std::chrono::milliseconds interval);

// Process exit. Guest threads loop for ever (workers, pollers); left running, they would touch the process's static
// objects while those are destroyed. Once stopping, a guest thread that enters a kernel wait or sleep stays there for
// good (a parked thread touches nothing). StopGuestThreads waits, at most `timeout_ms`, until every other guest
// thread is parked or has ended; false when some did not in time. Registered to run at exit when the first guest
// thread starts.
bool StopGuestThreads(uint32_t timeout_ms = 2000);
// True on a guest thread once StopGuestThreads was called: the caller must call ParkStoppedThread, holding no lock.
bool ShouldParkThread();
[[noreturn]] void ParkStoppedThread();
// The guest threads started and not yet parked or ended.
int32_t LiveGuestThreadCount();
// Tests only: later threads run normally again (parked ones stay parked).
void AllowGuestThreadsAgain();

}  // namespace vos::kernel
