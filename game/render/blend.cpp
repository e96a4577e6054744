/*
 * Sets the blending of the graphics device by handing it one packed word. The fixed setters pass a
 * constant for target 0, while SetBlendStateFromParts packs its word from separate fields for a
 * target of the caller's choice. The checks at compile time tie the constants to PackBlendWord, so
 * the two cannot drift apart.
 */
#include "render/blend.h"

#include "shaders/graphics_device_handle.h"
#include "vos/gpu/graphics_device.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

using vos::gpu::GraphicsDevice;

static_assert(PackBlendWord(1, 0, 0, 1, 0, 0) == kBlendOpaque);
static_assert(PackBlendWord(6, 0, 1, 1, 0, 1) == kBlendSrcAlphaAdd);
static_assert(PackBlendWord(1, 0, 1, 1, 0, 1) == kBlendAdditive);
static_assert(PackBlendWord(6, 0, 7, 1, 0, 1) == kBlendAlpha);
static_assert(PackBlendWord(0, 0, 4, 1, 0, 0) == kBlendModulate);
// Here the operations are non-zero: 4 << 5 gives 0x80 in the colour half and 4 << 21 gives
// 0x00800000 in the alpha half, which with both factors makes 0x01800181.
static_assert(PackBlendWord(1, 4, 1, 0, 4, 1) == kBlendReverseSubtract);
static_assert(PackBlendWord(1, 2, 7, 0, 0, 1) == kBlendMin);

void SetBlendOpaque() { GraphicsDevice::SetBlendState(GraphicsDeviceHandle(), 0, kBlendOpaque); }
void SetBlendSrcAlphaAdd() { GraphicsDevice::SetBlendState(GraphicsDeviceHandle(), 0, kBlendSrcAlphaAdd); }
void SetBlendAdditive() { GraphicsDevice::SetBlendState(GraphicsDeviceHandle(), 0, kBlendAdditive); }
void SetBlendAlpha() { GraphicsDevice::SetBlendState(GraphicsDeviceHandle(), 0, kBlendAlpha); }
void SetBlendModulate() { GraphicsDevice::SetBlendState(GraphicsDeviceHandle(), 0, kBlendModulate); }
void SetBlendReverseSubtract() { GraphicsDevice::SetBlendState(GraphicsDeviceHandle(), 0, kBlendReverseSubtract); }
void SetBlendMin() { GraphicsDevice::SetBlendState(GraphicsDeviceHandle(), 0, kBlendMin); }

// Fields too large for their width are cut, not rejected: a colour_source of 33 is packed as 1.
void SetBlendStateFromParts(uint32_t target, uint32_t colour_source, uint32_t colour_op, uint32_t colour_dest,
                            uint32_t alpha_source, uint32_t alpha_op, uint32_t alpha_dest) {
  GraphicsDevice::SetBlendState(GraphicsDeviceHandle(), target,
                                PackBlendWord(colour_source, colour_op, colour_dest, alpha_source, alpha_op,
                                              alpha_dest));
}

VOS_GUEST_FUNCTION(SetBlendOpaque);
VOS_GUEST_FUNCTION(SetBlendSrcAlphaAdd);
VOS_GUEST_FUNCTION(SetBlendAdditive);
VOS_GUEST_FUNCTION(SetBlendAlpha);
VOS_GUEST_FUNCTION(SetBlendModulate);
VOS_GUEST_FUNCTION(SetBlendReverseSubtract);
VOS_GUEST_FUNCTION(SetBlendMin);
VOS_GUEST_FUNCTION(SetBlendStateFromParts);

}  // namespace ozu
