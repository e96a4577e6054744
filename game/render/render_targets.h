// The off-screen targets of the frame and the spine of every frame: the main surface and its two resolved images
// (background, foreground), the trail targets, and three five-level blur chains; `RenderFrame` runs the passes and
// composites onto the target bound when the frame started (the back buffer).
#pragma once

#include <cstddef>
#include <cstdint>

#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;

// Formats of the graphics library.
constexpr uint32_t kFormatFloatTarget = 0x1A2201BF;    // 10-bit float channels, 2-bit alpha (surfaces)
constexpr uint32_t kFormatResolvedTarget = 0x182801B6;  // its resolved copy
constexpr uint32_t kFormatHalfFloat4 = 0x1A20015A;     // four 16-bit channels
// Textures read back x32 what a resolve stored /32, so colours up to 32 survive.
constexpr int32_t kTextureExponentBias = 5;
constexpr int32_t kResolveExponentBias = -5;
constexpr uint32_t kResolveFlagsBiasMinus5 = 0xEC000000;
constexpr int kBlurLevels = 5;

struct RenderSizes {
  /* 0x00 */ be<int32_t> main_width;
  /* 0x04 */ be<int32_t> main_height;
  /* 0x08 */ be<int32_t> trail_width;   // initial data only
  /* 0x0C */ be<int32_t> trail_height;  // initial data only
  /* 0x10 */ be<float> circle_step;     // initial data: scales the collision circles' angle step
};
static_assert(offsetof(RenderSizes, main_height) == 4);
static_assert(offsetof(RenderSizes, trail_width) == 8);
static_assert(offsetof(RenderSizes, trail_height) == 12);
static_assert(offsetof(RenderSizes, circle_step) == 16);
static_assert(sizeof(RenderSizes) == 20);

struct TargetPair {
  /* 0x00 */ be<int32_t> width;
  /* 0x04 */ be<int32_t> height;
  /* 0x08 */ be<uint32_t> surface;
  /* 0x0C */ be<uint32_t> texture;  // what the surface is resolved into
};
static_assert(offsetof(TargetPair, height) == 4);
static_assert(offsetof(TargetPair, surface) == 8);
static_assert(offsetof(TargetPair, texture) == 12);
static_assert(sizeof(TargetPair) == 16);

struct BlurLevel {
  /* 0x00 */ uint8_t has_pre_step;   // level 0 only
  /* 0x01 */ uint8_t has_half_step;  // level 0 of a half-step chain in high definition
  /* 0x02 */ uint8_t pad[2];
  /* 0x04 */ TargetPair pre_step;
  /* 0x14 */ TargetPair half_step;
  /* 0x24 */ TargetPair blur;
};
static_assert(offsetof(BlurLevel, has_half_step) == 1);
static_assert(offsetof(BlurLevel, pre_step) == 4);
static_assert(offsetof(BlurLevel, half_step) == 20);
static_assert(offsetof(BlurLevel, blur) == 36);
static_assert(sizeof(BlurLevel) == 52);

struct BlurChain {
  /* 0x00 */ BlurLevel levels[kBlurLevels];
};
static_assert(sizeof(BlurChain) == 260);

struct RenderTargets {
  /* 0x000 */ be<uint32_t> main_surface;
  /* 0x004 */ be<uint32_t> background_texture;
  /* 0x008 */ be<uint32_t> foreground_texture;
  /* 0x00C */ be<uint32_t> trail_surface;
  /* 0x010 */ be<uint32_t> trail_texture;
  /* 0x014 */ be<uint32_t> warp_texture;
  /* 0x018 */ BlurChain background_chain;  // chain A
  /* 0x11C */ BlurChain foreground_chain;  // chain B
  /* 0x220 */ BlurChain trail_chain;       // chain C
};
static_assert(offsetof(RenderTargets, background_texture) == 0x04);
static_assert(offsetof(RenderTargets, foreground_texture) == 0x08);
static_assert(offsetof(RenderTargets, trail_surface) == 0x0C);
static_assert(offsetof(RenderTargets, trail_texture) == 0x10);
static_assert(offsetof(RenderTargets, warp_texture) == 0x14);
static_assert(offsetof(RenderTargets, background_chain) == 0x18);
static_assert(offsetof(RenderTargets, foreground_chain) == 0x11C);
static_assert(offsetof(RenderTargets, trail_chain) == 0x220);
static_assert(sizeof(RenderTargets) == 804);

extern vos::GuestGlobal<RenderSizes> g_render_sizes;
extern vos::GuestGlobal<RenderTargets> g_render_targets;

// The image's initial trail size and collision-circle step factor.
constexpr int32_t kTrailWidth = 640;
constexpr int32_t kTrailHeight = 360;
constexpr float kCircleStepFactor = 1.0f;
// FillScaleVector's k.
constexpr float kScaleVectorFactor = 0.75f;

void InitFrameRenderer(vos::PPCContext& ctx);
void CreateRenderTargets(vos::PPCContext& ctx);
void CreateBlurChain(vos::PPCContext& ctx, BlurChain* chain, int32_t level_count, int32_t width, int32_t height,
                     uint32_t surface_format, uint32_t texture_format, int32_t exponent_bias, uint32_t half_step);
void CreateTargetPair(vos::PPCContext& ctx, TargetPair* pair, int32_t width, int32_t height, uint32_t surface_format,
                      uint32_t texture_format, int32_t exponent_bias);
void FillScaleVector(be<float>* out, float x);
void RenderFrame(vos::PPCContext& ctx);

}  // namespace ozu
