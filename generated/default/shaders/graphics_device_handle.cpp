/*
 * Defines the storage behind the device handle declared in the header.
 */
#include "shaders/graphics_device_handle.h"

namespace ozu {

VOS_GUEST_GLOBAL(vos::be<uint32_t>, g_graphics_device);

}  // namespace ozu
