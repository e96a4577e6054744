// The overlays' key binds as flags from the start: the command line, the environment and the configuration file
// are read before the window exists, and `VosApp::SetupOverlays` then gives each bind its action.
#include "vos/ui/binds.h"

namespace ozu {
namespace {

const vos::ui::BindKeyRegistrar g_bind_debug_overlay("bind_debug_overlay", "F3", "Toggle debug overlay");
const vos::ui::BindKeyRegistrar g_bind_console("bind_console", "Backtick", "Toggle console overlay");
const vos::ui::BindKeyRegistrar g_bind_settings("bind_settings", "F4", "Toggle settings overlay");
const vos::ui::BindKeyRegistrar g_bind_achievements("bind_achievements", "F7", "Toggle achievements overlay");

}  // namespace
}  // namespace ozu
