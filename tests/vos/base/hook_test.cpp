// The one hook type: a required hook names itself when called empty, an optional one runs its fallback, and the
// runtime's start-up check ends the run with exit code 1 and the name of every required hook nothing installed.
#include "vos/base/hook.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <string>

#include "vos/runtime/runtime.h"

namespace {

using vos::Hook;

int g_calls = 0;
void Handler() { g_calls += 1; }
void Fallback() { g_calls += 100; }

TEST(HookTest, ARequiredHookGivesWhatWasInstalledAndAnOptionalOneItsFallbackUntilThen) {
  static Hook<void (*)()> required("test required hook");
  static Hook<void (*)()> optional("test optional hook", &Fallback);
  EXPECT_TRUE(required.required());
  EXPECT_FALSE(optional.required());
  EXPECT_FALSE(required.installed());
  EXPECT_EQ(optional.Handler(), &Fallback);
  EXPECT_TRUE(required.Install(&Handler));
  EXPECT_TRUE(optional.Install(&Handler));
  EXPECT_TRUE(required.installed());
  EXPECT_EQ(required.Handler(), &Handler);
  EXPECT_EQ(optional.Handler(), &Handler);
  optional.Install(nullptr);  // emptied: the fallback again
  EXPECT_FALSE(optional.installed());
  EXPECT_EQ(optional.Handler(), &Fallback);
}

// VOS_HOOK registers what it defines when the library loads: the runtime's own hooks are there, and installed.
TEST(HookTest, TheRuntimesHooksAreRegisteredWhenItLoads) {
  std::vector<std::string> names;
  for (const vos::HookBase* hook : vos::RegisteredHooks()) {
    names.push_back(hook->name());
    if (hook->required()) {
      EXPECT_TRUE(hook->installed()) << hook->name();
    }
  }
  for (const char* name : {"system error box", "title close", "quick title close"})
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  vos::RequireInstalledHooks();  // returns: nothing is missing
}

TEST(HookDeathTest, ARequiredHookCalledEmptyNamesItselfAndAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  static Hook<void (*)()> hook("test hook never installed");
  EXPECT_EXIT(hook.Handler(), ::testing::KilledBySignal(SIGABRT), "Hook not installed: test hook never installed");
}

// A build that lost an installer: the start-up check names each empty required hook and ends the run with exit
// code 1; an empty optional hook does not stop it.
TEST(HookDeathTest, TheStartUpCheckNamesEveryEmptyRequiredHookAndExitsWithOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        static Hook<void (*)()> lost("test hook whose installer was left out");
        static Hook<void (*)()> fine("test optional hook left empty", &Fallback);
        vos::RegisterHook(&lost);
        vos::RegisterHook(&fine);
        vos::RequireInstalledHooks();
        std::_Exit(0);  // not reached
      },
      ::testing::ExitedWithCode(1), "Hook not installed: test hook whose installer was left out");
  EXPECT_EXIT(
      {
        static Hook<void (*)()> fine("test optional hook left empty", &Fallback);
        vos::RegisterHook(&fine);
        vos::RequireInstalledHooks();
        std::_Exit(7);
      },
      ::testing::ExitedWithCode(7), "");
}

}  // namespace
