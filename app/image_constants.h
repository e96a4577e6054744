// Fixed facts of the title image that both the launcher and the image builder (tools/) rely on.
#pragma once

#include <cstdint>

namespace ozu::image {

// The title's id, as the container and the kernel report it.
constexpr uint32_t kTitleId = 0x4F5A5201;
// Stack of the title's main thread.
constexpr uint32_t kMainThreadStackSize = 1u << 20;

// Read-only constant pool at the image base (big-endian values).
constexpr uint32_t kConstantPoolBase = 0x82000000;
// The float 1.0 (3F 80 00 00).
constexpr uint32_t kConstFloatOne = kConstantPoolBase + 0x0;

}  // namespace ozu::image
