/*
 * Drives the guest-side synchronisation wrappers and the debug print against a live kernel
 * fixture. Mutexes, events and threads sit behind handle slots in guest memory, and the
 * semaphore-event pair is given its mutex by guest address. The pair's tests follow
 * condition-variable order: take the mutex, wait or release, then give it back. Outcomes are read
 * from return values, from slots and from waits with a zero timeout, which poll an object without
 * blocking.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "support/wait_for.h"
#include "foundation/debug_print.h"
#include "foundation/sync_wrappers.h"
#include "tests/vos/kernel/kernel_fixture.h"
#include "vos/kernel/system_library.h"
#include "vos/kernel/xthread.h"

namespace {

std::atomic<int> g_worker_runs{0};
// The parameter is a sleep in milliseconds. It delays the count, so a close that did not wait for
// the thread would still read 0.
void SlotWorker(uint32_t parameter) {
  std::this_thread::sleep_for(std::chrono::milliseconds(parameter));
  ++g_worker_runs;
}

}  // namespace

VOS_GUEST_FUNCTION(SlotWorker);

namespace {

using namespace ozu;
using ozu::test::KernelTest;
namespace k = vos::kernel;

struct PairFixture {
  HandleSlot mutex;
  SemaphoreEventPair pair;
};

// Waiters change the counts from their own threads, so the field is copied to a host integer
// before the pair's lock is left.
int32_t Locked(SemaphoreEventPair* pair, vos::be<int32_t>& field) {
  CriticalSectionEnter(&pair->lock);
  int32_t v = field;
  CriticalSectionLeave(&pair->lock);
  return v;
}

TEST_F(KernelTest, SemaphoreEventPairBroadcastWakesThreeWaitersAndWaitsForThem) {
  auto* f = machine.New<PairFixture>();
  SemaphoreEventPair* pair = &f->pair;
  SemaphoreEventPair::Clear(pair);
  ASSERT_EQ(MutexCreate(&f->mutex), 1u);
  ASSERT_EQ(SemaphoreEventPair::Init(pair, vos::HostToGuest(&f->mutex)), 1u);
  EXPECT_EQ(SemaphoreEventPair::Init(pair, vos::HostToGuest(&f->mutex)), 0u);  // ready already

  // No waiter: returns at once and stays ready.
  MutexLock(&f->mutex);
  // Release waits for counted waiters to leave; with a count of 0 it has to return here, or the
  // test would hang.
  SemaphoreEventPair::Release(pair);
  EXPECT_EQ(pair->state, kPairReady);
  MutexUnlock(&f->mutex);

  std::atomic<int> go{0}, woken{0};
  // 9 is neither the 1 of a woken wait nor the 0 of a timeout, so a thread that never waited shows
  // up in the results.
  std::vector<uint32_t> results(3, 9);
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i)
    waiters.emplace_back([&, i] {
      // The flag is tested under the mutex, so no release can slip in between the test and the
      // wait. The wait gives the mutex up; otherwise the second and third threads could never
      // count in.
      MutexLock(&f->mutex);
      while (!go) results[i] = SemaphoreEventPair::WaitInfinite(pair);
      ++woken;
      MutexUnlock(&f->mutex);
    });
  const testing::AssertionResult counted =
      ozu::test::WaitFor([&] { return Locked(pair, pair->waiter_count) >= 3; }, "the three waiters to count in");
  if (!counted)
    for (auto& t : waiters) t.detach();  // they wait on; the process's end ends them
  ASSERT_TRUE(counted);

  MutexLock(&f->mutex);
  // Set before the release and under the mutex: each woken thread then finds 1 and leaves its loop
  // after a single wait.
  go = 1;
  SemaphoreEventPair::Release(pair);
  // Every waiter has counted itself out; they queue for the mutex we still hold.
  EXPECT_EQ(Locked(pair, pair->waiter_count), 0);
  EXPECT_EQ(pair->state, kPairReady);
  EXPECT_EQ(woken.load(), 0);
  EXPECT_EQ(k::WaitForObjectWrapper(pair->event, 0, 0), k::kWaitTimeout);  // consumed by Release
  // The mutex must be given up before the joins, because each waiter needs it to return from its
  // wait.
  MutexUnlock(&f->mutex);
  for (auto& t : waiters) t.join();
  EXPECT_EQ(woken.load(), 3);
  EXPECT_EQ(results, (std::vector<uint32_t>{1, 1, 1}));

  SemaphoreEventPair::Destroy(pair);
  EXPECT_EQ(pair->state, kPairUninitialised);
  EXPECT_EQ(pair->event, 0u);
  EXPECT_EQ(pair->semaphore, 0u);
  CloseHandleSlot(&f->mutex);
  EXPECT_EQ(f->mutex, 0u);
}

TEST_F(KernelTest, SemaphoreEventPairTimeoutKeepsCountsAndTheMutex) {
  auto* f = machine.New<PairFixture>();
  SemaphoreEventPair::Clear(&f->pair);
  MutexCreate(&f->mutex);
  SemaphoreEventPair::Init(&f->pair, vos::HostToGuest(&f->mutex));
  MutexLock(&f->mutex);
  // Nobody signals, so the 20 ms run out and the wait returns 0.
  EXPECT_EQ(SemaphoreEventPair::SignalAndWait(&f->pair, vos::HostToGuest(&f->mutex), 20), 0u);
  EXPECT_EQ(Locked(&f->pair, f->pair.waiter_count), 0);
  uint32_t other = 0;
  // Polled from another thread, since a wait by the owner itself would not show that the mutex is
  // held.
  std::thread([&] { other = k::WaitForObjectWrapper(f->mutex, 0, 0); }).join();
  EXPECT_EQ(other, k::kWaitTimeout);  // held again by this thread
  MutexUnlock(&f->mutex);
  SemaphoreEventPair::Destroy(&f->pair);
  CloseHandleSlot(&f->mutex);
}

TEST_F(KernelTest, HandleSlotsRefuseASecondObject) {
  auto* slots = machine.New<HandleSlot[4]>();
  HandleSlot& mutex = (*slots)[0];
  HandleSlot& thread = (*slots)[1];
  HandleSlot& event = (*slots)[2];
  EXPECT_EQ(MutexCreate(&mutex), 1u);
  uint32_t first = mutex;
  EXPECT_EQ(MutexCreate(&mutex), 0u);
  EXPECT_EQ(uint32_t(mutex), first);

  g_worker_runs = 0;
  uint32_t worker = vos::GuestAddressOf<&SlotWorker>();
  EXPECT_EQ(ThreadCreateOnce(&thread, worker, 30, 0), 1u);
  auto object = vos::kernel::LookupHandle(thread);
  auto* xthread = dynamic_cast<vos::kernel::XThread*>(object.get());
  ASSERT_NE(xthread, nullptr);
  EXPECT_EQ(xthread->stack_base() - xthread->stack_limit(), kDefaultWorkerStackSize);
  EXPECT_EQ(ThreadCreateOnce(&thread, worker, 0, 0), 0u);  // slot taken: nothing created
  ThreadClose(&thread, 1);                                 // waits for the worker
  // Exactly 1 shows two things: the close outlasted the 30 ms sleep, and the refused second create
  // started no worker, which would have made it 2.
  EXPECT_EQ(g_worker_runs.load(), 1);
  EXPECT_EQ(thread, 0u);
  ThreadClose(&thread, 1);  // empty slot: nothing
  ThreadCloseNoWait(&thread);

  EventCreate(&event, 2, 1);  // manual 2 counts as false: auto-reset
  ASSERT_NE(event, 0u);
  EXPECT_EQ(k::WaitForObjectWrapper(event, 0, 0), k::kWaitObject0);
  EXPECT_EQ(k::WaitForObjectWrapper(event, 0, 0), k::kWaitTimeout);
  EXPECT_EQ(EventSet(&event), 1u);
  EventClose(&event);
  EXPECT_NE(event, 0u);  // closing an event keeps the slot's value
  CloseHandleSlot(&mutex);
}

TEST_F(KernelTest, DebugPrintfCutsAt511Characters) {
  ozu::test::LogCapture log;
  uint32_t print = vos::GuestAddressOf<&DebugPrintf>();
  std::string exact(511, 'a');
  std::string longer(600, 'b');
  // The limit is tried on both routes: 511 characters through an argument pass whole, while 600 in
  // the format itself lose their last 89.
  vos::CallGuest(ctx, print, machine.String("%s"), machine.String(exact));
  vos::CallGuest(ctx, print, machine.String(longer));
  vos::CallGuest(ctx, print, machine.String("100%% of %d"), 7);
  std::vector<std::string> lines;
  for (std::string line : log.lines()) {  // the message part of each "[debug]" line
    if (line.find("[debug]") == std::string::npos) continue;
    line = line.substr(line.find("[info] ") + 7);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    lines.push_back(line);
  }
  // Counted from the end, as other debug lines may come before these three.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[lines.size() - 3], exact);
  EXPECT_EQ(lines[lines.size() - 2], std::string(511, 'b'));
  EXPECT_EQ(lines[lines.size() - 1], "100% of 7");
}

}  // namespace
