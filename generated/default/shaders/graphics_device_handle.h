// The graphics device handle of the game: 0 until the video-mode set-up creates the device.
#pragma once

#include <cstdint>

#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"

namespace ozu {

extern vos::GuestGlobal<vos::be<uint32_t>> g_graphics_device;

// The current device handle, read afresh at every call.
inline uint32_t GraphicsDeviceHandle() { return g_graphics_device->get(); }

}  // namespace ozu
