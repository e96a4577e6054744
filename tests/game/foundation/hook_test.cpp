/*
 * Checks that a Hook hands back the function installed in it, and that asking an empty one for its
 * handler ends the process.
 */
#include "foundation/hook.h"

#include <gtest/gtest.h>
#include <signal.h>

namespace {

using ozu::Hook;

void Handler() {}

TEST(HookTest, AnInstalledHookGivesItsHandler) {
  static Hook<void (*)()> hook("test hook");
  EXPECT_TRUE(hook.Install(&Handler));
  EXPECT_EQ(hook.Handler(), &Handler);
}

TEST(HookDeathTest, AHookNothingInstalledNamesItselfAndAborts) {
  // The threadsafe style runs the death test in a freshly started copy of the test program, not a
  // bare fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  static Hook<void (*)()> hook("test hook never installed");
  EXPECT_EXIT(hook.Handler(), ::testing::KilledBySignal(SIGABRT), "Hook not installed: test hook never installed");
}

}  // namespace
