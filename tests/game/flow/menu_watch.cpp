// The menu screen the flow tests run under: its update callback keeps the input the menus were given.
#include "tests/game/flow/flow_fixture.h"
#include "vos/ppc/guest_call.h"

namespace ozu::test {

namespace {
MenuInput g_seen_input{};
int g_menu_updates = 0;

void WatchMenuInput(MenuInput* input) {
  g_seen_input = *input;
  ++g_menu_updates;
}
}  // namespace
VOS_GUEST_FUNCTION(WatchMenuInput);

void OpenWatchedMenu() {
  MenuSystem::GoToScreen(0, 0, 0, 0, vos::GuestAddressOf<&WatchMenuInput>(), 0);
  g_seen_input = MenuInput{};
  g_menu_updates = 0;
}
MenuInput LastMenuInput() { return g_seen_input; }
int MenuUpdates() { return g_menu_updates; }

}  // namespace ozu::test
