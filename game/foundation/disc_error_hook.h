// An unrecoverable data error found below the drawing layer. The drawing layer installs the way out the title
// takes (the system's message on a thread of its own, black frames on this one); until it does, the system's
// message ends the run at once: the hook is optional (vos/base/hook.h), its fallback that message.
#pragma once

#include "vos/base/hook.h"

namespace ozu {

// The handler must not return.
using DiscErrorHandler = void (*)();
extern vos::Hook<DiscErrorHandler> g_disc_error_hook;

[[noreturn]] void RaiseDiscError();

}  // namespace ozu
