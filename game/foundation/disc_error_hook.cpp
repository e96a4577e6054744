/*
 * Ends the run through the hook's handler, with the system's message as backstop should that
 * handler ever return.
 */
#include "foundation/disc_error_hook.h"

#include "vos/kernel/system_library.h"

namespace ozu {

namespace {
void ShowSystemDiscError() { vos::kernel::ShowDiscErrorAndExit(0); }
}  // namespace

VOS_HOOK(DiscErrorHandler, g_disc_error_hook, "disc error handler", &ShowSystemDiscError);

void RaiseDiscError() {
  g_disc_error_hook.Handler()();
  vos::kernel::ShowDiscErrorAndExit(0);
}

}  // namespace ozu
