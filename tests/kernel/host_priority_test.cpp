#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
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

}  // namespace
