/*
 * Runs each guest thread on a detached host thread of its own. Create lays out the stack, thread
 * block and registers and starts the host thread; Run waits there until the suspend count is zero,
 * calls the guest entry and signals the object. All threads share a stopping flag and a live
 * count, which StopGuestThreads polls. Each started thread leaves that count once, by ending or by
 * parking, so a new blocking wait must also check ShouldParkThread and release its lock before it
 * parks.
 */
#include "vos/kernel/xthread.h"
#include "vos/memory/guest_heap.h"

#include <xmmintrin.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "vos/base/thread_start.h"
#include "vos/kernel/host_priority.h"
#include "vos/kernel/kernel_state.h"
#include "vos/logging/log.h"
#include "vos/memory/guest_memory.h"
#include "vos/ppc/function_registry.h"
#include "vos/ppc/guest_call.h"
#include "vos/ppc/thread_context.h"

namespace vos::kernel {
namespace {
// Set only while Run is at work, so it is null on host threads that are not guest threads.
thread_local XThread* t_current = nullptr;
std::atomic<uint32_t> g_next_thread_id{1};
std::atomic<int32_t> g_live_threads{0};
std::atomic<bool> g_stopping{false};
std::once_flag g_exit_hook;
std::atomic<int64_t> g_recheck_ms{kStopCheckInterval.count()};

// atexit takes a function without arguments. The result is dropped: the process goes on exiting
// even if a thread did not park within the default time.
void StopAtExit() { StopGuestThreads(); }

// The registered name of a thread's entry, with its address.
std::string EntryName(uint32_t entry) {
  for (const FunctionRecord& function : FunctionRegistry::Get().functions())
    if (function.guest_address == entry) return fmt::format("{} (0x{:08X})", function.name, entry);
  return fmt::format("at 0x{:08X}", entry);
}
}  // namespace

std::chrono::milliseconds WaitRecheckInterval() {
  return std::chrono::milliseconds(g_recheck_ms.load(std::memory_order_relaxed));
}
void SetWaitRecheckInterval(std::chrono::milliseconds interval) {
  g_recheck_ms.store(interval.count(), std::memory_order_relaxed);
}

// Host threads without a guest thread never park, even while stopping.
bool ShouldParkThread() { return t_current && g_stopping.load(std::memory_order_acquire); }

void ParkStoppedThread() {
  // Counted out before blocking, since StopGuestThreads waits for this. The thread never returns
  // from here, so the decrement after Run cannot count it twice.
  g_live_threads.fetch_sub(1);
  // Never destroyed and never notified: the thread stays here until the process ends.
  static std::mutex& lock = *new std::mutex;
  static std::condition_variable& never = *new std::condition_variable;
  std::unique_lock guard(lock);
  for (;;) never.wait(guard);
}

bool StopGuestThreads(uint32_t timeout_ms) {
  g_stopping.store(true, std::memory_order_release);
  // A guest thread that ends the process itself is still counted but cannot park while it waits
  // here, so one live thread is allowed for.
  const int32_t self = t_current ? 1 : 0;
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (g_live_threads.load() > self) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

int32_t LiveGuestThreadCount() { return g_live_threads.load(); }

void AllowGuestThreadsAgain() { g_stopping.store(false, std::memory_order_release); }

XThread* XThread::Current() { return t_current; }

object_ref<XThread> XThread::Create(KernelState* kernel_state, uint32_t stack_size, uint32_t entry,
                                    uint32_t parameter, bool suspended, bool background_heap,
                                    std::string* host_error) {
  if (stack_size == 0) stack_size = kDefaultStackSize;
  // Rounded in 64 bits: a size near 4 GiB must be refused, not wrap round to a tiny stack.
  uint64_t rounded = (uint64_t(stack_size) + 0xFFF) & ~uint64_t(0xFFF);
  // One guard page below the stack, the thread block above it.
  uint32_t region = rounded <= kMaxStackSize ? kernel_state->AllocateStackRegion(uint32_t(rounded) + 0x2000) : 0;
  // Matters to the log line when the size was refused: 0xFFFFF001 rounds up to 0x100000000, which
  // would be cut to 0 without the limit.
  stack_size = uint32_t(std::min<uint64_t>(rounded, 0xFFFFFFFFu));
  if (!region) {
    logging::Core()->error("No guest stack of {} bytes for a new thread", stack_size);
    return {};
  }
  object_ref<XThread> thread(new XThread(kernel_state));
  XThread* t = thread.get();
  t->thread_id_ = g_next_thread_id.fetch_add(1);
  t->entry_ = entry;
  t->background_heap_ = background_heap;
  t->parameter_ = parameter;
  // From the region up: guard page, stack, thread block. A 0x40000 stack takes 0x42000 bytes, with
  // its limit at region + 0x1000 and its base, also the block's address, at region + 0x41000.
  t->stack_limit_ = region + 0x1000;
  t->stack_base_ = t->stack_limit_ + stack_size;
  t->thread_block_ = t->stack_base_;
  t->suspend_count_ = suspended ? 1 : 0;

  auto* block = GuestToHost<ThreadBlock>(t->thread_block_);
  std::memset(block, 0, sizeof(ThreadBlock));
  block->thread_id = t->thread_id_;
  block->stack_base = t->stack_base_;
  block->stack_limit = t->stack_limit_;

  t->context_ = std::make_unique<PPCContext>();
  PPCContext& ctx = *t->context_;
  std::memset(&ctx, 0, sizeof(ctx));
  ctx.r1.u64 = t->stack_base_ - 0x100;  // leaves the caller's linkage area above the first frame
  ctx.r13.u64 = t->thread_block_;
  ctx.r3.u64 = parameter;
  ctx.fpscr = _mm_getcsr();

  // Handlers run in reverse order with static destructors, so static objects complete before this
  // point are destroyed only after the threads were told to stop.
  std::call_once(g_exit_hook, [] { std::atexit(StopAtExit); });
  // The lambda holds a bare pointer. Without this reference the object could be deleted under the
  // running thread once the caller drops the returned one.
  t->Retain();  // the running thread's own reference
  // Counted before the start, so that StopGuestThreads cannot miss a thread that has not reached
  // Run yet.
  g_live_threads.fetch_add(1);
  std::string error;
  if (!StartDetachedThread(
          [t] {
            t->Run();
            g_live_threads.fetch_sub(1);
            t->Release();
          },
          &error)) {
    // No lambda will run, so its count and reference are given back here; the local `thread` then
    // drops the last reference.
    g_live_threads.fetch_sub(1);
    t->Release();
    logging::Core()->error("{}", CannotStartMessage(fmt::format("the title's thread {}", EntryName(entry)), error));
    if (host_error) *host_error = error;
    return {};
  }
  return thread;
}

XThread::~XThread() = default;

uint32_t XThread::Resume(uint32_t* previous) {
  std::lock_guard guard(suspend_lock_);
  if (previous) *previous = suspend_count_;
  // A count of zero stays zero instead of wrapping. Only the step from 1 to 0 wakes Run, so a
  // count of 2 needs two calls.
  if (suspend_count_ > 0 && --suspend_count_ == 0) suspend_cv_.notify_all();
  return 0;
}

uint32_t XThread::Suspend() {
  std::lock_guard guard(suspend_lock_);
  return suspend_count_++;
}

void XThread::set_priority(int32_t priority) {
  // Stored before host_tid_ is read, while Run stores host_tid_ before it reads priority_set_.
  // Whichever comes second sees the other's store, so the priority is not lost; applying it twice
  // does no harm.
  priority_.store(priority);
  priority_set_.store(true);
  // A thread not yet running takes it at its start.
  if (int32_t tid = host_tid_.load()) ApplyHostPriority(tid, priority);
}

void XThread::Run() {
  t_current = this;
  host_tid_.store(CurrentHostThreadId());
  // The title's own threads run at their priority; while the sound path cannot be raised, they run lowered.
  if (priority_set_.load() || (background_heap_ && LowerTitleThreads())) ApplyHostPriority(0, priority_.load());
  {
    std::unique_lock lock(suspend_lock_);
    while (!suspend_cv_.wait_for(lock, WaitRecheckInterval(), [&] { return suspend_count_ == 0; })) {
      if (ShouldParkThread()) {
        // A parked thread never returns, so keeping the lock would block later Resume and Suspend
        // calls for good.
        lock.unlock();
        ParkStoppedThread();
      }
    }
  }
  PPCContext& ctx = *context_;
  SetCurrentContext(&ctx);
  // Acts on the calling thread, so it must run here, before any guest code can allocate, and not
  // in Create.
  if (background_heap_) AllocateFromBackgroundHeapOnThisThread();
  CallIndirect(ctx, g_guest_base, entry_);
  SetCurrentContext(nullptr);
  t_current = nullptr;
  // Comes last, so whoever waits on the thread finds its guest code finished. The thread's own
  // reference keeps the object alive until Run has returned.
  Signal();
}

}  // namespace vos::kernel
