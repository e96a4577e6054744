// The graphics device handle of the game (defined with the video-mode set-up, which creates the device): 0 until
// then. Every graphics call of this subsystem reads it afresh.
#pragma once

#include <cstdint>

#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"

namespace ozu {

extern vos::GuestGlobal<vos::be<uint32_t>> g_graphics_device;

inline uint32_t GraphicsDeviceHandle() { return g_graphics_device->get(); }

}  // namespace ozu
