/*
 * Defines the system error box hook and passes ShowErrorBox's text to its handler.
 */
#include "vos/kernel/error_box_hook.h"

namespace vos::kernel {

VOS_HOOK(ErrorBoxShower, g_error_box_hook, "system error box");

void ShowErrorBox(std::string_view text) { g_error_box_hook.Handler()(text); }

}  // namespace vos::kernel
