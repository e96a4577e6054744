// The game library installs every hook its lower floors call up through when it loads, so the runtime's start-up
// check passes for the program and every test that loads it. A hook whose installer a build left out is named here.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "vos/base/hook.h"

namespace {

TEST(GameHooksTest, EveryRequiredHookIsInstalledOnceTheGameLibraryLoads) {
  std::vector<std::string> names;
  for (const vos::HookBase* hook : vos::RegisteredHooks()) {
    names.push_back(hook->name());
    if (hook->required()) {
      EXPECT_TRUE(hook->installed()) << "Hook not installed: " << hook->name();
    }
  }
  // The installers in files nothing else names are the ones a static link would drop.
  for (const char* name : {"render world pass", "render UI layer", "render collision circles", "grid force collector",
                           "particle force collector", "game event: kill scored", "game event: award",
                           "game event: kill drops", "game event: bomb pacing", "game event: player lost",
                           "game event: collected", "disc error handler", "system error box"})
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name << " is not registered";
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << "two hooks share a name";
}

}  // namespace
