// A build that lost a hook's installer never starts its title: the launch stops before the title's thread is made,
// names the hook and ends with exit code 1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/image_info.h"
#include "support/scratch_folder.h"
#include "vos/base/hook.h"
#include "vos/runtime/runtime.h"

namespace {

namespace fs = std::filesystem;

[[noreturn]] void LaunchWithAHookLeftEmpty(const fs::path& dir) {
  static vos::Hook<void (*)()> lost("test collector whose installer was left out");
  vos::RegisterHook(&lost);
  vos::Runtime runtime(fs::path(OZU_BINARY_DIR) / "game", dir / "user", {}, dir / "user" / "cache", {});
  if (runtime.Setup(ozu::GetImageInfo(), vos::RuntimeConfig{}) != 0u) std::_Exit(20);
  if (runtime.LoadXexImage("game:\\default.xex") != 0u) std::_Exit(21);
  runtime.PrepareModuleLaunch();
  std::_Exit(0);  // the title would start here
}

TEST(HookCheckDeathTest, ALaunchWithARequiredHookLeftEmptyNamesItAndExitsWithOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const fs::path dir = ozu::test::FreshScratchFolder("hook_check");
  EXPECT_EXIT(LaunchWithAHookLeftEmpty(dir), ::testing::ExitedWithCode(1),
              "Hook not installed: test collector whose installer was left out");
}

}  // namespace
