/*
 * Creates GPU resources and returns their guest addresses. Textures and vertex buffers are
 * assembled here from two allocations, a header on the guest heap and a block of physical memory,
 * and either failure gives 0. Index buffers and render target surfaces are left to the device's
 * own creation calls.
 */
#include "shaders/gpu_resources.h"

#include "shaders/graphics_device_handle.h"
#include "vos/gpu/graphics_device.h"
#include "vos/memory/physical_memory.h"
#include "vos/memory/guest_heap.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

using namespace vos::gpu;

uint32_t CreateTexture2D(uint32_t width, uint32_t height, uint32_t format, int32_t fourth) {
  uint32_t header = vos::GuestNew(sizeof(GraphicsTexture));
  if (!header) return 0;
  // Fills in the header and also yields the byte count that the physical allocation needs, so it
  // must come first.
  uint32_t bytes = SetTextureHeader(width, height, 1, 0, format, fourth, 1, 0, 0, 0,
                                    vos::GuestToHost<GraphicsTexture>(header), 0, 0);
  uint32_t memory = AllocatePhysicalWrapper(bytes, 0xFFFFFFFF, 0, kResourceMemoryAttributes);
  if (!memory) {
    // The header is already allocated at this point and would leak if it were not freed.
    vos::GuestDelete(header);
    return 0;
  }
  // The header was laid out with a base address of 0; this moves it to the real memory.
  OffsetResourceAddress(header, memory);
  return header;
}

uint32_t CreateVertexBuffer(uint32_t size) {
  uint32_t header = vos::GuestNew(sizeof(GraphicsVertexBuffer));
  if (!header) return 0;
  // The size is known up front here, so the header call's result isn't needed.
  SetBufferHeader(size, 0, 0, 0, vos::GuestToHost<GraphicsVertexBuffer>(header));
  uint32_t memory = AllocatePhysicalWrapper(size, 0xFFFFFFFF, 0, kResourceMemoryAttributes);
  if (!memory) {
    vos::GuestDelete(header);
    return 0;
  }
  OffsetResourceAddress(header, memory);
  return header;
}

uint32_t CreateIndexBuffer16(uint32_t size, uint32_t format) {
  return GraphicsDevice::CreateIndexBuffer(GraphicsDeviceHandle(), size, 0, format, 0);
}

uint32_t CreateRenderTargetSurface(vos::PPCContext& ctx, uint32_t width, uint32_t height, uint32_t format,
                                   uint32_t multisample, uint32_t first_tile) {
  vos::GuestLocal<SurfaceParameters> parameters(ctx);
  // The caller chooses where the surface starts; the other two parameters are set to zero
  // explicitly.
  parameters->first_tile = first_tile;
  parameters->hierarchical_z_base = 0u;
  parameters->color_exp_bias = 0u;
  return GraphicsDevice::CreateRenderTarget(GraphicsDeviceHandle(), width, height, format, multisample,
                                            parameters.get());
}

VOS_GUEST_FUNCTION(CreateTexture2D);
VOS_GUEST_FUNCTION(CreateVertexBuffer);
VOS_GUEST_FUNCTION(CreateIndexBuffer16);
VOS_GUEST_FUNCTION(CreateRenderTargetSurface);

}  // namespace ozu
