#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "support/wait_for.h"
#include "tests/vos/kernel/kernel_fixture.h"
#include "vos/kernel/critical_section.h"
#include "vos/kernel/system_library.h"
#include "vos/kernel/xthread.h"
#include "vos/memory/guest_layout.h"
#include "vos/memory/guest_heap.h"

namespace {

using namespace vos::kernel;
using ozu::test::KernelTest;
using Clock = std::chrono::steady_clock;

std::atomic<int> g_thread_runs{0};
std::atomic<uint32_t> g_thread_parameter{0};
void CountingThread(uint32_t parameter) {
  g_thread_parameter = parameter;
  ++g_thread_runs;
}

std::atomic<uint32_t> g_ticks{0};
void TickingThread(uint32_t) {
  for (;;) {
    ++g_ticks;
    SleepWrapper(1);
  }
}
void WaitingThread(uint32_t event) { WaitForObjectWrapper(event, kInfinite, 0); }
void LockingThread(uint32_t cs) {
  RtlEnterCriticalSection(vos::GuestToHost<CriticalSection>(cs));
  ++g_thread_runs;  // only if the lock was ever had
}

// Answers pings with pongs: the two handles and the number of rounds in the parameter's three words.
void PongThread(uint32_t words) {
  const auto* w = vos::GuestToHost<vos::be<uint32_t>>(words);
  for (uint32_t i = 0; i < w[2]; ++i) {
    WaitForObjectWrapper(w[0], kInfinite, 0);
    SetEventWrapper(w[1]);
  }
}

}  // namespace

// Allocates a small and a large block; the addresses go to the parameter's two words.
void AllocatingThread(uint32_t out) {
  auto* words = vos::GuestToHost<vos::be<uint32_t>>(out);
  words[0] = vos::GuestNew(64);
  words[1] = vos::GuestNew(2u << 20);
}

VOS_GUEST_FUNCTION(CountingThread);
VOS_GUEST_FUNCTION(AllocatingThread);
VOS_GUEST_FUNCTION(TickingThread);
VOS_GUEST_FUNCTION(WaitingThread);
VOS_GUEST_FUNCTION(LockingThread);
VOS_GUEST_FUNCTION(PongThread);

namespace {

TEST_F(KernelTest, EventsResetAsCreatedAndWaitsReportTimeouts) {
  uint32_t automatic = CreateEventWrapper(0, 0, 1, 0);
  uint32_t manual = CreateEventWrapper(0, 1, 0, 0);
  ASSERT_NE(automatic, 0u);
  ASSERT_NE(manual, 0u);
  EXPECT_EQ(WaitForObjectWrapper(automatic, 0, 0), kWaitObject0);  // initially signalled, taken
  EXPECT_EQ(WaitForObjectWrapper(automatic, 0, 0), kWaitTimeout);  // auto-reset
  EXPECT_EQ(WaitForObjectWrapper(manual, 10, 0), kWaitTimeout);
  EXPECT_EQ(SetEventWrapper(manual), 1u);
  EXPECT_EQ(WaitForObjectWrapper(manual, 0, 0), kWaitObject0);
  EXPECT_EQ(WaitForObjectWrapper(manual, kWaitInfinite, 0), kWaitObject0);  // stays signalled
  EXPECT_EQ(ResetEventWrapper(manual), 1u);
  EXPECT_EQ(WaitForObjectWrapper(manual, 0, 0), kWaitTimeout);

  auto start = Clock::now();
  EXPECT_EQ(WaitForObjectWrapper(manual, 50, 0), kWaitTimeout);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(45));

  EXPECT_EQ(CloseHandleWrapper(automatic), 1u);
  EXPECT_EQ(CloseHandleWrapper(automatic), 0u);  // already closed
  EXPECT_EQ(WaitForObjectWrapper(automatic, 0, 0), kWaitFailed);
  EXPECT_EQ(SetEventWrapper(automatic), 0u);
  CloseHandleWrapper(manual);
}

TEST_F(KernelTest, SemaphoresCountUpToTheirMaximum) {
  EXPECT_EQ(CreateSemaphoreWrapper(0, 3, 2, 0), 0u);  // initial above maximum
  uint32_t s = CreateSemaphoreWrapper(0, 1, 3, 0);
  ASSERT_NE(s, 0u);
  vos::be<int32_t> previous(-1);
  EXPECT_EQ(ReleaseSemaphoreWrapper(s, 2, &previous), 1u);
  EXPECT_EQ(int32_t(previous), 1);
  EXPECT_EQ(ReleaseSemaphoreWrapper(s, 1, nullptr), 0u);  // 3 + 1 > 3
  for (int i = 0; i < 3; ++i) EXPECT_EQ(WaitForObjectWrapper(s, 0, 0), kWaitObject0);
  EXPECT_EQ(WaitForObjectWrapper(s, 0, 0), kWaitTimeout);
  CloseHandleWrapper(s);
}

TEST_F(KernelTest, MutantsAreRecursiveAndOwnedByOneThread) {
  uint32_t m = CreateMutexWrapper(0, 0, 0);
  ASSERT_NE(m, 0u);
  EXPECT_EQ(ReleaseMutexWrapper(m), 0u);  // not owned
  EXPECT_EQ(WaitForObjectWrapper(m, kWaitInfinite, 0), kWaitObject0);
  EXPECT_EQ(WaitForObjectWrapper(m, kWaitInfinite, 0), kWaitObject0);  // recursive
  uint32_t other_wait = 0, other_release = 1;
  std::thread([&] {
    other_wait = WaitForObjectWrapper(m, 20, 0);
    other_release = ReleaseMutexWrapper(m);
  }).join();
  EXPECT_EQ(other_wait, kWaitTimeout);
  EXPECT_EQ(other_release, 0u);
  EXPECT_EQ(ReleaseMutexWrapper(m), 1u);
  EXPECT_EQ(ReleaseMutexWrapper(m), 1u);
  EXPECT_EQ(ReleaseMutexWrapper(m), 0u);
  std::thread([&] { other_wait = WaitForObjectWrapper(m, 0, 0); }).join();
  EXPECT_EQ(other_wait, kWaitObject0);  // free now (that thread still owns it)
  CloseHandleWrapper(m);
}

// Waits re-test their object only when woken while this lives: a wake-up that a signal or a taker fails to deliver
// leaves its waiter asleep for good instead of one re-check late.
struct WakeUpsOnly {
  WakeUpsOnly() { SetWaitRecheckInterval(std::chrono::hours(1)); }
  ~WakeUpsOnly() { SetWaitRecheckInterval(kStopCheckInterval); }
};

// Waits until `count()` is `target`. Only a lost wake-up keeps it from getting there, and a lost one keeps it away
// for good: after a minute without any change the test fails, and the sleepers on `handles` get the re-check back
// and a wake-up each, so the test can still end. A busy machine only slows the count down.
bool Reaches(const std::function<int()>& count, int target, std::initializer_list<uint32_t> handles) {
  int last = count();
  auto changed = Clock::now();
  while (last != target) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    if (const int now = count(); now != last) {
      last = now;
      changed = Clock::now();
    } else if (Clock::now() - changed > std::chrono::minutes(1)) {
      ADD_FAILURE() << "stuck at " << now << " of " << target << " for a minute: a wake-up was lost";
      SetWaitRecheckInterval(kStopCheckInterval);
      for (uint32_t h : handles) {
        object_ref<XObject> object = LookupHandle(h);
        if (auto* waitable = dynamic_cast<XDispatcherObject*>(object.get())) waitable->waiters().notify_all();
      }
      return false;
    }
  }
  return true;
}

// Ping-pong through signal-and-wait: a wake-up lost between the signal and the wait leaves both sides asleep.
// Against a host partner (short spin) and a thread the title made (long spin): every few rounds the pinger pauses
// past either spin, so the partner is caught both spinning and asleep.
TEST_F(KernelTest, SignalAndWaitLosesNoWakeUp) {
  WakeUpsOnly wake_ups_only;
  const uint32_t ping = CreateEventWrapper(0, 0, 0, 0);
  const uint32_t pong = CreateEventWrapper(0, 0, 0, 0);
  constexpr int kRounds = 2000;
  std::atomic<int> done{0}, ok{0};
  auto exchange = [&] {
    for (int i = 0; i < kRounds; ++i) {
      if (i % 97 == 0) std::this_thread::sleep_for(std::chrono::microseconds(400));
      ok += SignalAndWaitWrapper(ping, pong, kWaitInfinite, 0) == kWaitObject0;
      ++done;
    }
  };
  auto rounds = [&] { return done.load(); };
  {
    std::thread partner([&] {
      for (int i = 0; i < kRounds; ++i) {
        WaitForObjectWrapper(ping, kWaitInfinite, 0);
        SetEventWrapper(pong);
      }
    });
    std::thread pinger(exchange);
    EXPECT_TRUE(Reaches(rounds, kRounds, {ping, pong}));
    pinger.join();
    partner.join();
    EXPECT_EQ(ok.load(), kRounds);
  }

  const uint32_t words = vos::GuestNew(12);
  ASSERT_NE(words, 0u);
  auto* w = vos::GuestToHost<vos::be<uint32_t>>(words);
  w[0] = ping;
  w[1] = pong;
  w[2] = uint32_t(kRounds);
  done = ok = 0;
  const uint32_t guest = CreateThreadWrapper(0, 0, vos::GuestAddressOf<&PongThread>(), words, 0, nullptr);
  ASSERT_NE(guest, 0u);
  std::thread pinger(exchange);
  EXPECT_TRUE(Reaches(rounds, kRounds, {ping, pong}));
  pinger.join();
  EXPECT_EQ(ok.load(), kRounds);
  EXPECT_EQ(WaitForObjectWrapper(guest, kWaitInfinite, 0), kWaitObject0);
  CloseHandleWrapper(guest);
  vos::GuestDelete(words);

  // Releasing a mutex we do not own fails the whole call.
  uint32_t m = CreateMutexWrapper(0, 0, 0);
  EXPECT_EQ(SignalAndWaitWrapper(m, pong, 0, 0), kWaitFailed);
  for (uint32_t h : {ping, pong, m}) CloseHandleWrapper(h);
}

// Sleepers (past their spin) woken by a signal, which wakes one of them and leaves the rest to the first taker: a
// release of k lets exactly k through, an auto-reset event one, a manual one all of them; the rest sleep on, and
// each later signal wakes one more.
TEST_F(KernelTest, SignalsWakeAsManySleepersAsTheyGrant) {
  enum Kind { kSemaphore, kAutoEvent, kManualEvent };
  struct Case {
    const char* name;
    Kind kind;
    std::vector<int32_t> releases;  // a semaphore's, in turn
    int expected;
  };
  constexpr int kSleepers = 5;
  const Case cases[] = {
      {"semaphore released by 1", kSemaphore, {1}, 1},
      {"semaphore released by 2", kSemaphore, {2}, 2},  // the taker passes the one grant left on
      {"semaphore released by 3", kSemaphore, {3}, 3},
      {"semaphore released by 5", kSemaphore, {5}, 5},
      {"semaphore released 1 then 1", kSemaphore, {1, 1}, 2},
      {"auto-reset event set once", kAutoEvent, {}, 1},
      {"manual-reset event set once", kManualEvent, {}, kSleepers},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WakeUpsOnly wake_ups_only;
    const uint32_t h = c.kind == kSemaphore ? CreateSemaphoreWrapper(0, 0, 10, 0)
                                            : CreateEventWrapper(0, c.kind == kManualEvent, 0, 0);
    ASSERT_NE(h, 0u);
    std::atomic<int> woken{0};
    std::vector<std::thread> sleepers;
    for (int i = 0; i < kSleepers; ++i)
      sleepers.emplace_back([&] { woken += WaitForObjectWrapper(h, kWaitInfinite, 0) == kWaitObject0; });
    auto asleep = [&] { return SleepingWaiters(h); };
    auto through = [&] { return woken.load(); };
    EXPECT_TRUE(Reaches(asleep, kSleepers, {h}));
    if (c.kind == kSemaphore) {
      for (int32_t count : c.releases) ReleaseSemaphoreWrapper(h, count, nullptr);
    } else {
      SetEventWrapper(h);
    }
    EXPECT_TRUE(Reaches(through, c.expected, {h}));
    // The rest are back asleep, and nothing is left for them.
    EXPECT_TRUE(Reaches(asleep, kSleepers - c.expected, {h}));
    if (c.kind != kManualEvent) {
      EXPECT_EQ(WaitForObjectWrapper(h, 0, 0), kWaitTimeout);
    }
    EXPECT_EQ(woken.load(), c.expected);
    for (int n = woken.load(); n < kSleepers; ++n) {
      c.kind == kSemaphore ? ReleaseSemaphoreWrapper(h, 1, nullptr) : SetEventWrapper(h);
      EXPECT_TRUE(Reaches(through, n + 1, {h}));
    }
    for (std::thread& t : sleepers) t.join();
    CloseHandleWrapper(h);
  }
}

// A mutex handed from owner to owner among sleeping and spinning waiters: every taker gets it, one at a time.
TEST_F(KernelTest, ContendedMutexHandsOverToEveryWaiter) {
  WakeUpsOnly wake_ups_only;
  const uint32_t m = CreateMutexWrapper(0, 0, 0);
  ASSERT_NE(m, 0u);
  constexpr int kThreads = 6, kRounds = 300;
  int inside = 0, most_inside = 0, total = 0;  // guarded by the mutex under test
  std::atomic<int> rounds{0}, failures{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      for (int r = 0; r < kRounds; ++r, ++rounds) {
        if (WaitForObjectWrapper(m, kWaitInfinite, 0) != kWaitObject0) {
          ++failures;
          continue;
        }
        most_inside = std::max(most_inside, ++inside);
        ++total;
        if ((r + i) % 50 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));  // the others sleep
        --inside;
        ReleaseMutexWrapper(m);
      }
    });
  EXPECT_TRUE(Reaches([&] { return rounds.load(); }, kThreads * kRounds, {m}));
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(total, kThreads * kRounds);
  EXPECT_EQ(most_inside, 1);
  CloseHandleWrapper(m);
}

TEST_F(KernelTest, CriticalSectionsExcludeAndRecurseWithoutHostObjects) {
  auto* cs = machine.New<CriticalSection>();
  uint32_t handles = HandleCount();
  RtlInitializeCriticalSection(cs);
  EXPECT_EQ(cs->lock_count, -1);
  RtlEnterCriticalSection(cs);
  RtlEnterCriticalSection(cs);
  EXPECT_EQ(cs->recursion_count, 2);
  bool other_entered = true;
  std::thread([&] { other_entered = RtlTryEnterCriticalSection(cs); }).join();
  EXPECT_FALSE(other_entered);
  RtlLeaveCriticalSection(cs);
  RtlLeaveCriticalSection(cs);
  EXPECT_EQ(cs->owning_thread, 0u);

  // Four threads add to an unguarded counter inside the section.
  int counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        RtlEnterCriticalSection(cs);
        int v = counter;
        counter = v + 1;
        RtlLeaveCriticalSection(cs);
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 80000);

  for (int i = 0; i < 1000; ++i) RtlInitializeCriticalSection(machine.New<CriticalSection>());
  EXPECT_EQ(HandleCount(), handles);
}

TEST_F(KernelTest, GuestThreadsRunTheirStartRoutineAndSignalAtExit) {
  g_thread_runs = 0;
  vos::be<uint32_t> id(0u);
  uint32_t thread = CreateThreadWrapper(0, 0, vos::GuestAddressOf<&CountingThread>(), 0x1234, 0, &id);
  ASSERT_NE(thread, 0u);
  EXPECT_NE(id, 0u);
  EXPECT_EQ(WaitForObjectWrapper(thread, kWaitInfinite, 0), kWaitObject0);
  EXPECT_EQ(g_thread_runs.load(), 1);
  EXPECT_EQ(g_thread_parameter.load(), 0x1234u);
  EXPECT_EQ(SetThreadAffinityWrapper(kCurrentThreadHandle, 3), 1u);
  CloseHandleWrapper(thread);

  // Suspended at creation: runs only when resumed.
  uint32_t suspended = CreateThread(0, vos::GuestAddressOf<&CountingThread>(), 7, 1, nullptr);
  EXPECT_EQ(WaitForObjectWrapper(suspended, 30, 0), kWaitTimeout);
  ResumeThread(suspended);
  EXPECT_EQ(WaitForObjectWrapper(suspended, kWaitInfinite, 0), kWaitObject0);
  EXPECT_EQ(g_thread_runs.load(), 2);
  CloseHandleWrapper(suspended);

  EXPECT_EQ(CreateThreadWrapper(0, 0, 0, 0, 0, nullptr), 0u);  // no start routine
}

// At process exit the workers that loop for ever stop wherever they wait: in a sleep, on an event nobody sets, on
// a critical section that another thread holds, or suspended from the start.
TEST_F(KernelTest, StoppingParksEveryGuestThreadAtItsNextWait) {
  g_thread_runs = 0;
  auto* cs = machine.New<CriticalSection>();
  RtlInitializeCriticalSection(cs);
  RtlEnterCriticalSection(cs);
  const uint32_t event = CreateEventWrapper(0, 1, 0, 0);
  std::vector<uint32_t> threads = {
      CreateThread(0, vos::GuestAddressOf<&TickingThread>(), 0, 0, nullptr),
      CreateThread(0, vos::GuestAddressOf<&WaitingThread>(), event, 0, nullptr),
      CreateThread(0, vos::GuestAddressOf<&LockingThread>(), vos::HostToGuest(cs), 0, nullptr),
      CreateThread(0, vos::GuestAddressOf<&CountingThread>(), 0, 1, nullptr),
  };
  for (uint32_t t : threads) ASSERT_NE(t, 0u);
  EXPECT_TRUE(ozu::test::WaitFor([] { return g_ticks.load() >= 3; }, "three ticks of the ticking thread",
                                 ozu::test::GuestThreadsEnded({threads[0]}, "the ticking thread has ended")));

  EXPECT_TRUE(StopGuestThreads(60000));
  EXPECT_EQ(LiveGuestThreadCount(), 0);
  const uint32_t ticks = g_ticks.load();
  SleepWrapper(20);  // not a guest thread: it still sleeps and returns
  EXPECT_EQ(g_ticks.load(), ticks) << "a parked thread runs no more";
  for (uint32_t t : threads) EXPECT_EQ(WaitForObjectWrapper(t, 0, 0), kWaitTimeout) << "parked, not ended";
  RtlLeaveCriticalSection(cs);
  EXPECT_EQ(g_thread_runs.load(), 0) << "the parked waiter never takes the lock";

  AllowGuestThreadsAgain();
  uint32_t after = CreateThread(0, vos::GuestAddressOf<&CountingThread>(), 5, 0, nullptr);
  EXPECT_EQ(WaitForObjectWrapper(after, 60000, 0), kWaitObject0);
  EXPECT_EQ(g_thread_runs.load(), 1);
  for (uint32_t t : threads) CloseHandleWrapper(t);
  CloseHandleWrapper(after);
  CloseHandleWrapper(event);
}

// A created thread's blocks come from the background heap, so they never move the addresses the main thread gets;
// a block too big for it comes from the title heap, and every block is freed into the heap that holds it.
TEST_F(KernelTest, CreatedThreadsAllocateFromTheBackgroundHeap) {
  vos::GuestHeap background;
  constexpr uint32_t kBackgroundBase = vos::layout::kHeapBase + ozu::test::GuestMachine::kHeapSize;
  ASSERT_TRUE(background.Initialize(machine.memory(), kBackgroundBase, 1u << 20));
  vos::SetBackgroundGuestHeap(&background);
  struct Unset {
    ~Unset() { vos::SetBackgroundGuestHeap(nullptr); }
  } unset;
  const uint32_t out = machine.heap().AllocZeroed(8);
  const uint32_t title_blocks = machine.heap().live_blocks();

  uint32_t thread = CreateThread(0, vos::GuestAddressOf<&AllocatingThread>(), out, 0, nullptr);
  ASSERT_EQ(WaitForObjectWrapper(thread, 60000, 0), kWaitObject0);
  CloseHandleWrapper(thread);
  auto* words = vos::GuestToHost<vos::be<uint32_t>>(out);
  const uint32_t small = words[0], large = words[1];
  EXPECT_TRUE(background.Contains(small));
  EXPECT_NE(large, 0u);
  EXPECT_TRUE(machine.heap().Contains(large)) << "too big for the background heap";
  EXPECT_EQ(background.live_blocks(), 1u);
  EXPECT_EQ(machine.heap().live_blocks(), title_blocks + 1);

  const uint32_t mine = vos::GuestNew(64);
  EXPECT_TRUE(machine.heap().Contains(mine)) << "the main thread keeps the title heap";
  vos::GuestDelete(small);
  vos::GuestDelete(large);
  vos::GuestDelete(mine);
  EXPECT_EQ(background.live_blocks(), 0u);
  EXPECT_EQ(machine.heap().live_blocks(), title_blocks);
}

TEST_F(KernelTest, SleepAndTickCountAgree) {
  uint32_t before = ReadTickCount();
  SleepWrapper(30);
  EXPECT_GE(ReadTickCount() - before, 29u);
}

}  // namespace

namespace {

// The console exports through the register entry: out words are guest addresses, time-outs 100 ns units.
TEST_F(KernelTest, ExportsTakeGuestOutWordsAndConsoleTimeouts) {
  auto& registry = vos::FunctionRegistry::Get();
  auto* words = machine.New<vos::be<uint32_t>[4]>();
  uint32_t out = vos::HostToGuest(&(*words)[0]);
  EXPECT_EQ(vos::CallGuest<uint32_t>(ctx, registry.Require("__imp__NtCreateEvent"), out, 0u, 1u, 0u), 0u);
  uint32_t event = (*words)[0];
  ASSERT_NE(event, 0u);
  auto* timeout = machine.New<vos::be<int64_t>>();
  *timeout = -200000;  // 20 ms, relative
  uint32_t wait = registry.Require("__imp__NtWaitForSingleObjectEx");
  EXPECT_EQ(vos::CallGuest<uint32_t>(ctx, wait, event, 1u, 0u, vos::HostToGuest(timeout)), kStatusTimeout);
  EXPECT_EQ(vos::CallGuest<uint32_t>(ctx, registry.Require("__imp__NtSetEvent"), event, 0u), 0u);
  EXPECT_EQ(vos::CallGuest<uint32_t>(ctx, wait, event, 1u, 0u, vos::HostToGuest(timeout)), 0u);
  EXPECT_EQ(vos::CallGuest<uint32_t>(ctx, registry.Require("__imp__NtClose"), event), 0u);
  EXPECT_EQ(vos::CallGuest<uint32_t>(ctx, registry.Require("__imp__NtClose"), event), kStatusInvalidHandle);
  EXPECT_EQ(vos::CallGuest<uint32_t>(ctx, registry.Require("_controlfp"), 0x1000000u, 0x3000000u), 0x1000000u);
}

}  // namespace
