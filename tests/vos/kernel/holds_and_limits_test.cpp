// What keeps a hold or a count within its bounds: a critical section is held until its owner has left it as often
// as it entered, and only the owner can leave it (a leave from another thread, or one leave of a nested hold, must
// not let a third thread in); a signal-and-wait whose signal would overfill a semaphore fails and waits for nothing.
#include <gtest/gtest.h>

#include <thread>

#include "tests/vos/kernel/kernel_fixture.h"
#include "vos/kernel/critical_section.h"

namespace {

using namespace vos::kernel;
using ozu::test::KernelTest;

// Whether another host thread gets in (and, if it does, leaves again at once).
bool AnotherThreadGetsIn(CriticalSection* cs) {
  bool entered = false;
  std::thread([&] {
    entered = RtlTryEnterCriticalSection(cs);
    if (entered) RtlLeaveCriticalSection(cs);
  }).join();
  return entered;
}

TEST_F(KernelTest, ASectionStaysHeldUntilItsOwnerLeavesAsOftenAsItEntered) {
  auto* cs = machine.New<CriticalSection>();
  RtlInitializeCriticalSection(cs);
  RtlEnterCriticalSection(cs);
  RtlEnterCriticalSection(cs);
  RtlEnterCriticalSection(cs);
  const uint32_t owner = cs->owning_thread;

  // A thread that does not own it leaves: nothing changes.
  std::thread([&] { RtlLeaveCriticalSection(cs); }).join();
  EXPECT_EQ(uint32_t(cs->owning_thread), owner);
  EXPECT_EQ(int32_t(cs->recursion_count), 3);
  EXPECT_FALSE(AnotherThreadGetsIn(cs));

  // Each leave of the owner takes one level off; the last one lets others in.
  for (int32_t left = 2; left >= 1; --left) {
    RtlLeaveCriticalSection(cs);
    EXPECT_EQ(int32_t(cs->recursion_count), left);
    EXPECT_FALSE(AnotherThreadGetsIn(cs)) << left << " levels still held";
  }
  RtlLeaveCriticalSection(cs);
  EXPECT_EQ(uint32_t(cs->owning_thread), 0u);
  EXPECT_EQ(int32_t(cs->lock_count), -1);
  EXPECT_TRUE(AnotherThreadGetsIn(cs));
}

// The semaphore is at its maximum: the release is refused, the count stays, and the wait is not made.
TEST_F(KernelTest, ASignalAndWaitThatWouldOverfillASemaphoreFailsWithoutWaiting) {
  const uint32_t full = CreateSemaphore(1, 1);
  const uint32_t gate = CreateEvent(false, true);  // auto-reset, signalled: a wait would take it
  ASSERT_NE(full, 0u);
  ASSERT_NE(gate, 0u);
  EXPECT_EQ(SignalAndWait(full, gate, 0), kStatusWaitFailed);
  EXPECT_EQ(WaitForSingleObject(full, 0), kStatusSuccess);   // the one unit it had
  EXPECT_EQ(WaitForSingleObject(full, 0), kStatusTimeout);   // and no second one
  EXPECT_EQ(WaitForSingleObject(gate, 0), kStatusSuccess) << "the event was taken by a wait that failed";
  CloseHandle(full);
  CloseHandle(gate);
}

}  // namespace
