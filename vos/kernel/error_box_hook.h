// The box the system shows over the title for an error that ends it (unreadable data, a fatal error). The window
// layer above the kernel draws it (ui/message_box.cpp) and installs it when the runtime loads; the hook is
// required (vos/base/hook.h).
#pragma once

#include <string_view>

#include "vos/base/hook.h"

namespace vos::kernel {

using ErrorBoxShower = void (*)(std::string_view text);
extern Hook<ErrorBoxShower> g_error_box_hook;
// Returns when the box is gone (or, with no display, once its text is logged).
void ShowErrorBox(std::string_view text);

}  // namespace vos::kernel
