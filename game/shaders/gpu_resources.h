// GPU resources the game makes itself (header from the game heap, memory from physical memory) and the two
// forwarders that let the device make them.
#pragma once

#include <cstdint>

#include "vos/ppc/ppc_context.h"

namespace ozu {

// Attribute word of resource memory: read-write, write-combined, large pages.
constexpr uint32_t kResourceMemoryAttributes = 0x20000404;

// A one-level texture; `fourth` (the exponent bias) goes to the header unchanged. 0 when out of memory.
uint32_t CreateTexture2D(uint32_t width, uint32_t height, uint32_t format, int32_t fourth);
// A vertex buffer of exactly `size` bytes; 0 when out of memory.
uint32_t CreateVertexBuffer(uint32_t size);
uint32_t CreateIndexBuffer16(uint32_t size, uint32_t format);
uint32_t CreateRenderTargetSurface(vos::PPCContext& ctx, uint32_t width, uint32_t height, uint32_t format,
                                   uint32_t multisample, uint32_t first_tile);

}  // namespace ozu
