// The engine's bulk sample movers on 256-float channel blocks (1024 bytes, big-endian, 16-byte aligned): clear a
// block set, copy, add and scale-and-add one block. They run as the vector unit does: a denormal input counts as
// zero and a denormal result is flushed.
#pragma once

#include <cstdint>

#include "vos/ppc/ppc_context.h"

namespace ozu {

constexpr uint32_t kChannelBlockFloats = 256;
constexpr uint32_t kChannelBlockSize = 1024;

// Zeroes `count` blocks from `base` on (whole 128-byte lines). A set that does not start on a 128-byte line
// ends the program with a critical log line.
void ClearChannelBuffers(uint32_t base, uint32_t count);
// dst = src; a copy onto itself is reported and leaves the block as it was.
void CopyBlock256(vos::PPCContext& ctx, uint32_t dst, uint32_t src);
// dst = a + b; exact in place (dst may be a or b).
void AddBlock256(uint32_t dst, uint32_t a, uint32_t b);
// dst = a + b x gain (product rounded, then the sum); the gain word is read once, before anything is written.
void ScaleAddBlock256(uint32_t dst, uint32_t a, uint32_t b, uint32_t gain_address);

// Adds one bus block set, scaled by `gain`, into a device frame by the fixed channel map of (device channels, bus
// channels); mode 2 is the only mode, and a pair without a map leaves the frame unchanged.
void MixToOutputLayout(uint32_t output, uint32_t device_channels, uint32_t bus, uint32_t bus_channels,
                       uint32_t mode, float gain);
constexpr uint32_t kMixModeScaleAdd = 2;

}  // namespace ozu
