// The description of the title image handed to the runtime.
#pragma once

#include "vos/runtime/image_info.h"

namespace ozu {

// Code 0x82030000 (0x14A1A4 bytes) in the image 0x82000000 (0x220000 bytes), with the mapping table built from
// every registered function.
const vos::PPCImageInfo& GetImageInfo();

}  // namespace ozu
