#include "foundation/disc_error_hook.h"

#include <atomic>

#include "vos/kernel/system_library.h"

namespace ozu {

namespace {
std::atomic<DiscErrorHandler> g_handler{nullptr};
}  // namespace

void RaiseDiscError() {
  if (DiscErrorHandler handler = g_handler.load()) handler();
  vos::kernel::ShowDiscErrorAndExit(0);
}

void SetDiscErrorHandler(DiscErrorHandler handler) { g_handler.store(handler); }

}  // namespace ozu
