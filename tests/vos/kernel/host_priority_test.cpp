#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <thread>

#include "vos/kernel/host_priority.h"

namespace {

namespace k = vos::kernel;

// The title's scale onto nice values: higher runs lower, at most ten steps, never below 0 without the right.
TEST(HostPriorityTest, TitlePrioritiesMapOntoNiceValues) {
  struct Case {
    int32_t title;
    bool raise;
    int32_t nice;
  } cases[] = {{0, true, 0},    {2, true, -2},   {-1, true, 1},    {15, true, -10},
               {-15, true, 10}, {2, false, 0},   {-4, false, 4},   {-15, false, 10}};
  for (const Case& c : cases) EXPECT_EQ(k::HostNiceFor(c.title, c.raise), c.nice) << c.title << " " << c.raise;
}

// Lowering is always allowed: a thread given a low title priority runs at the matching nice value, and only it.
TEST(HostPriorityTest, ALowPriorityLowersOnlyItsOwnThread) {
  errno = 0;
  int own = getpriority(PRIO_PROCESS, id_t(k::CurrentHostThreadId()));
  // Below the runner's own value, so the step is a lowering wherever the tests run.
  int target = std::max(own, 0) + 3;
  if (target > 10) GTEST_SKIP() << "the runner is niced to " << own;
  int seen = -100;
  std::thread([&] {
    ASSERT_TRUE(k::ApplyHostPriority(0, -target));
    seen = getpriority(PRIO_PROCESS, id_t(k::CurrentHostThreadId()));
  }).join();
  EXPECT_EQ(seen, k::LowerTitleThreads() ? target + k::kLoweredNice : target);
  EXPECT_EQ(getpriority(PRIO_PROCESS, id_t(k::CurrentHostThreadId())), own);
}

// The device's path takes round-robin real time where the system allows it; where it does not, it falls back to
// the nice edge. Either way the thread ends up in the state the answer claims.
TEST(HostPriorityTest, TheSoundPathTakesRealTimeWhereAllowed) {
  bool realtime = false;
  int policy = -1, priority = -1, nice = -100;
  std::thread([&] {
    realtime = k::GiveAudioThreadRealtime();
    // The title's own priority for the thread does not take the edge away.
    k::ApplyHostPriority(0, -3);
    policy = sched_getscheduler(0) & ~SCHED_RESET_ON_FORK;
    sched_param param{};
    sched_getparam(0, &param);
    priority = param.sched_priority;
    errno = 0;
    nice = getpriority(PRIO_PROCESS, id_t(k::CurrentHostThreadId()));
  }).join();
  if (realtime) {
    EXPECT_EQ(policy, SCHED_RR);
    EXPECT_EQ(priority, k::AudioRealtimePriority());
  } else {
    EXPECT_EQ(policy, SCHED_OTHER);
    EXPECT_TRUE(nice == k::kAudioNice || k::LowerTitleThreads()) << nice;
  }
  // The runner's own thread is untouched.
  EXPECT_EQ(sched_getscheduler(0) & ~SCHED_RESET_ON_FORK, SCHED_OTHER);
}

// The child of the test below: it gives up its rights for good and checks what each thread then gets; it ends with
// exit code 0, or 1 and the reason on stderr.
[[noreturn]] void RunWithEveryRaiseRefused() {
  auto fail = [](const char* why) {
    std::fprintf(stderr, "%s\n", why);
    std::fflush(stderr);
    _exit(1);
  };
  errno = 0;
  const int own = getpriority(PRIO_PROCESS, id_t(k::CurrentHostThreadId()));
  rlimit none{0, 0};
  if (setrlimit(RLIMIT_RTPRIO, &none) != 0 || setrlimit(RLIMIT_NICE, &none) != 0) fail("could not give up the rights");
  if (geteuid() == 0 && setresuid(65534, 65534, 65534) != 0) fail("could not become nobody");
  bool realtime = true;
  int policy = -1, nice = -100;
  std::thread([&] {
    realtime = k::GiveAudioThreadRealtime();
    k::ApplyHostPriority(0, -3);  // the sound path is not lowered with the rest
    policy = sched_getscheduler(0);
    errno = 0;
    nice = getpriority(PRIO_PROCESS, id_t(k::CurrentHostThreadId()));
  }).join();
  if (realtime || policy != SCHED_OTHER) fail("real time taken");
  if (nice != std::max(own, 0)) fail("nice not 0");  // a niced runner cannot come back up to 0
  if (!k::LowerTitleThreads()) fail("the title's threads not lowered");
  // A title thread made now runs lowered, unless the title raised it (it could never come back up).
  int lowered = -100, raised = -100;
  std::thread([&] {
    k::ApplyHostPriority(0, 0);
    lowered = getpriority(PRIO_PROCESS, id_t(k::CurrentHostThreadId()));
  }).join();
  std::thread([&] {
    k::ApplyHostPriority(0, 2);
    raised = getpriority(PRIO_PROCESS, id_t(k::CurrentHostThreadId()));
  }).join();
  if (lowered != std::max(own, k::kLoweredNice)) fail("a title thread not lowered");
  if (raised != std::max(own, 0)) fail("a raised one lowered");
  _exit(0);
}

// Refused everything (no privilege, both limits at 0): no real time, nice 0, and the title's threads go lowered
// instead, so the sound path still has the edge. Run in a process of its own, which can give up its rights for
// good: a fresh one, since the child starts threads and a fork of this (threaded) process may not.
TEST(HostPriorityTest, WhereRaisingIsRefusedTheTitleThreadsAreLowered) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunWithEveryRaiseRefused(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
