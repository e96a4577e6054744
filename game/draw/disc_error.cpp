#include "draw/disc_error.h"

#include "draw/video_mode.h"
#include "foundation/disc_error_hook.h"
#include "vos/gpu/graphics_device.h"
#include "vos/kernel/system_library.h"
#include "vos/ppc/guest_call.h"
#include "vos/base/fatal_error.h"

namespace ozu {

using vos::gpu::GraphicsDevice;

void DiscErrorThread(uint32_t parameter) { vos::kernel::ShowDiscErrorAndExit(0); }

void DiscErrorLoop() {
  // Known failed from here on: the frames this loop presents must not let a frame-limit close pass as success.
  vos::NoteFatalError();
  uint32_t thread = vos::kernel::CreateThreadWrapper(0, 0, vos::GuestAddressOf<&DiscErrorThread>(), 0, 0, nullptr);
  vos::kernel::CloseHandleWrapper(thread);
  for (;;) {
    uint32_t device = *g_graphics_device;
    if (!device) {
      // Before graphics start-up there is nothing to show: wait a frame's time instead of spinning.
      vos::kernel::SleepWrapper(16);
      continue;
    }
    GraphicsDevice::Clear(device, 0, 0, 15, 0, 0.0f, 0, 0);
    GraphicsDevice::Present(device);
  }
}

namespace {
// Data errors found in the foundation take this way out once the game is loaded.
const bool g_disc_error_installed = g_disc_error_hook.Install(&DiscErrorLoop);
}  // namespace

VOS_GUEST_FUNCTION(DiscErrorLoop);
VOS_GUEST_FUNCTION(DiscErrorThread);

}  // namespace ozu
