/*
 * Updates the persistent trail image once per unpaused frame. Last frame's image is warped into
 * its own texture, new glow is drawn and blurred down a chain, the blurred levels are combined,
 * and the result is mixed with the warped image. The warp, the new glow, the combine and the mix
 * all render to the same trail surface, so each must be resolved to a texture before the next
 * overwrites it. The final resolve is what the next frame's warp reads.
 */
#include "render/trail_pass.h"

#include <algorithm>
#include <cmath>

#include "draw/graphics_startup.h"
#include "draw/line_batch.h"
#include "effects/background_grid.h"
#include "effects/particle_system.h"
#include "foundation/matrix.h"
#include "render/blend.h"
#include "render/blur.h"
#include "render/camera.h"
#include "render/render_targets.h"
#include "render/render_tunables.h"
#include "shaders/graphics_device_handle.h"
#include "shaders/shader_programs.h"
#include "state/game_flow.h"
#include "vos/gpu/graphics_device.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

using namespace vos::gpu;

namespace {

constexpr uint32_t kClearAll = 15;
// Sets both how many levels DrawNewGlow fills and how many the combine reads, so the two stay in
// step.
constexpr int32_t kTrailLevels = 5;

uint32_t Device() { return GraphicsDeviceHandle(); }
void Program(int k) { SelectShaderProgram(BuiltinProgram(k)); }

void AddressModes(uint32_t sampler, uint32_t mode) {
  GraphicsDevice::SetSamplerAddressU(Device(), sampler, mode);
  GraphicsDevice::SetSamplerAddressV(Device(), sampler, mode);
}

// Last frame's trail image re-drawn through the grid mesh of this frame's buffer.
void WarpOldImage(const RenderTargets& t) {
  uint32_t device = Device();
  GraphicsDevice::SetRenderTarget(device, 0, t.trail_surface);
  // The mesh covers the whole target; the clear only keeps the result defined if it ever does not.
  GraphicsDevice::Clear(device, 0, 0, kClearAll, 0, 0.0f, 0, 0);
  // With no grid buffers the warp is skipped and the cleared surface is resolved, so the old trail
  // contributes black.
  if (*g_grid_point_vertex_buffers != 0u) {
    // Clamping makes coordinates that a bent grid pushes past the edge repeat the border, where
    // wrapping would bring in the opposite side. Wrap mode is put back after the draw.
    AddressModes(0, kAddressClamp);
    SetBlendOpaque();
    Program(kProgramGridWarp);
    SetScaledScreenTransform();
    GraphicsDevice::SetTexture(device, 0, t.trail_texture, 0);
    uint32_t mesh = (**g_grid_point_vertex_buffers)[size_t(int32_t(*g_grid_frame_index))];
    GraphicsDevice::SetStreamSource(device, 0, mesh, 0, kGridVertexBytes, 1);
    GraphicsDevice::SetIndices(device, *g_grid_index_buffer);
    GraphicsDevice::DrawIndexedVertices(device, kPrimitiveQuadList, 0, 0, kGridIndexCount);
    GraphicsDevice::SetIndices(device, 0);
    AddressModes(0, kAddressWrap);
    GraphicsDevice::SetTexture(device, 0, 0, 0);
  }
  ResolveInto(t.warp_texture, kResolveExponentBias);
}

// This frame's glow sprites and particle sprites over black, then blurred down the trail chain.
void DrawNewGlow(RenderTargets& t) {
  uint32_t device = Device();
  GraphicsDevice::SetRenderTarget(device, 0, t.trail_surface);
  // Clearing to the floor colour, not plain black, puts the arena's faint glow into the new image
  // before the additive sprites land on it.
  GraphicsDevice::Clear(device, 0, 0, kClearAll, TrailFloorColour(), 0.0f, 0, 0);
  GraphicsDevice::SetTexture(device, 0, g_image_textures->glowTexture, 0);
  SetScaledScreenTransform();
  Program(kProgramGlowSprites);
  SetBlendAdditive();
  SpriteBatch::Draw(LineBatchNumber(kGlowSpriteBatch));
  if (*g_particle_sprite_buffers != 0u) {
    uint32_t slot = uint32_t(int32_t(*g_frame_buffer_index));
    for (uint32_t w = 0; w < kEffectWorkerCount; ++w) {
      int32_t n = (*g_particle_vertex_counts)[w];
      if (n <= 0) continue;
      Program(kProgramGlowSprites);
      SetScaledScreenTransform();
      SetBlendAdditive();
      // Buffers are grouped by frame, with one per worker: slot 1, worker 0 is at index
      // kEffectWorkerCount.
      GraphicsDevice::SetStreamSource(device, 0, (**g_particle_sprite_buffers)[kEffectWorkerCount * slot + w], 0,
                                      sizeof(ParticleSpriteVertex), 1);
      // The count is in sprites and each is a quad, so 10 sprites draw 40 vertices.
      GraphicsDevice::DrawVertices(device, kPrimitiveQuadList, 0, uint32_t(4 * n));
    }
  }
  // The sprites must be in the texture before the first blur reads it. This overwrites last
  // frame's trail, which is why WarpOldImage has to run first.
  ResolveInto(t.trail_texture, kResolveExponentBias);
  float width = g_trail_blur_width->value, scale = g_trail_blur_scale->value;
  BlurPass(t.trail_texture, &t.trail_chain.levels[0], kResolveExponentBias, width, scale);
  // Each level blurs the one before it, so the spread builds up. The loop stops one short because
  // it writes level k + 1: the last step, k = 3, fills level 4.
  for (int k = 0; k < kTrailLevels - 1; ++k)
    BlurPass(t.trail_chain.levels[k].blur.texture, &t.trail_chain.levels[k + 1], kResolveExponentBias, width, scale);
}

}  // namespace

uint32_t TrailFloorColour() {
  float level = *g_grid_line_width;
  if (!(level > 0.0f)) return 0;  // NaN too
  level = std::min(level, 1.0f);
  // Scales a component, clamps it to 0 to 1 and rounds to a byte. At full level the floor becomes
  // 11, 20 and 70, packed as 0x0B1446; at half level it is 6, 10 and 35. The top byte stays 0.
  auto byte = [level](float c) { return uint32_t(std::lround(std::clamp(c * level, 0.0f, 1.0f) * 255.0f)); };
  return byte(kTrailFloorRed) << 16 | byte(kTrailFloorGreen) << 8 | byte(kTrailFloorBlue);
}

void SetScaledScreenTransform() {
  GraphicsDevice::SetViewportEnable(Device(), 1);
  Matrix identity;
  // Indices 0, 5, 10 and 15 are the diagonal of a 4 x 4 matrix.
  for (int i = 0; i < 16; ++i) identity.m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
  Vector4 s;
  // With these scales (640, 360) lands at (1, 1) and (-320, 0) at (-0.5, 0). The zero z scale
  // flattens all depth.
  s.x = kTrailScaleX;
  s.y = kTrailScaleY;
  s.z = 0.0f;
  s.w = 0.0f;
  Matrix m;
  Matrix::ScaleByVector(&m, &identity, &s);
  UploadTransform(m);
}

void RenderTrailPass() {
  // Returning before any target is touched leaves the last image as it was, so trails freeze
  // during a pause instead of fading.
  if (GameFlow::IsPaused()) return;
  RenderTargets& t = *g_render_targets;
  uint32_t device = Device();
  WarpOldImage(t);
  DrawNewGlow(t);

  // Set again after the blur chain, so the combine does not depend on which target the blurs left
  // bound.
  GraphicsDevice::SetRenderTarget(device, 0, t.trail_surface);
  int32_t tw = g_render_sizes->trail_width, th = g_render_sizes->trail_height;
  CombineBloomLevels6(tw, th, t.trail_texture, &t.trail_chain, kTrailLevels, g_trail_combine_base->value,
                      g_trail_combine_levels->value, g_trail_blur_scale->value, 1.0f);
  // Replaces the unblurred glow with the combined bloom; the warped old image sits in its own
  // texture and is unaffected.
  ResolveInto(t.trail_texture, kResolveExponentBias);

  GraphicsDevice::SetRenderTarget(device, 0, t.trail_surface);
  Program(kProgramTrailMix);
  SetBlendOpaque();
  // One shader register of four floats, in guest byte order; only x and y carry values.
  be<float> mix[4] = {g_trail_mix_x->value, g_trail_mix_y->value, 0.0f, 0.0f};
  GraphicsDevice::SetPixelShaderConstantF(device, 0, mix, 1);
  GraphicsDevice::SetTexture(device, 0, t.trail_texture, 0);
  // Sampler 0 holds the new bloom and sampler 1 the warped old image. Only sampler 1 is switched
  // to point filtering, and it goes back to linear after the draw.
  GraphicsDevice::SetTexture(device, 1, t.warp_texture, 0);
  GraphicsDevice::SetSamplerMagFilter(device, 1, kFilterPoint);
  GraphicsDevice::SetSamplerMinFilter(device, 1, kFilterPoint);
  DrawFullScreenRect(1, tw, th);
  GraphicsDevice::SetSamplerMagFilter(device, 1, kFilterLinear);
  GraphicsDevice::SetSamplerMinFilter(device, 1, kFilterLinear);
  GraphicsDevice::SetTexture(device, 1, 0, 0);
  ResolveInto(t.trail_texture, kResolveExponentBias);
}

VOS_GUEST_FUNCTION(RenderTrailPass);
VOS_GUEST_FUNCTION(SetScaledScreenTransform);

}  // namespace ozu
