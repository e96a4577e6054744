/*
 * Creates the frame's off-screen targets and runs the whole frame through them. InitFrameRenderer
 * must come first: it fixes the main size and creates the vertex pool and the targets, ending the
 * program if a target can't be made. RenderFrame then has the world recorded, runs the trail pass,
 * draws background and foreground in turn on one shared surface, and resolves each into its own
 * texture. Both images are blurred into a chain of shrinking levels, and a final full-screen draw
 * mixes images and blurs onto the target that was bound at the start. Sizes and handles live in
 * two globals shared with the other passes.
 */
#include "render/render_targets.h"

#include <algorithm>
#include <cstdlib>

#include "draw/line_batch.h"
#include "draw/video_mode.h"
#include "render/blend.h"
#include "render/blur.h"
#include "render/frame_hooks.h"
#include "render/layers.h"
#include "render/render_tunables.h"
#include "render/trail_pass.h"
#include "shaders/gpu_resources.h"
#include "shaders/graphics_device_handle.h"
#include "shaders/shader_programs.h"
#include "shaders/vertex_buffer_pool.h"
#include "vos/crt/startup.h"
#include "vos/gpu/graphics_device.h"
#include "vos/logging/log.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

using namespace vos::gpu;

VOS_GUEST_GLOBAL(RenderSizes, g_render_sizes);
VOS_GUEST_GLOBAL(RenderTargets, g_render_targets);

namespace {

// Fills in only the sizes that don't depend on the screen; the main size stays unset until
// InitFrameRenderer.
void InitRenderSizes() {
  g_render_sizes->trail_width = kTrailWidth;
  g_render_sizes->trail_height = kTrailHeight;
  g_render_sizes->circle_step = kCircleStepFactor;
}

// Float to integer toward zero, saturating (NaN gives the lowest integer).
int32_t TruncateSaturating(float v) {
  // Only NaN differs from itself. It has to be caught first, as it would fail both range tests
  // below and reach the cast.
  if (!(v == v)) return INT32_MIN;
  // 2147483648 is 2 to the power 31, one above INT32_MAX. The largest float below it is
  // 2147483520, so what passes both tests fits the cast.
  if (v >= 2147483648.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return int32_t(v);
}

// A target the frame would draw through: without it nothing of the frame can work, so start-up ends here.
void CheckCreated(uint32_t handle, const char* what, int32_t width, int32_t height, uint32_t format) {
  if (handle != 0) return;
  vos::logging::Core()->critical("Frame renderer: {} of {} x {} (format {:08X}) cannot be created", what, width,
                                 height, format);
  // abort runs no exit handlers, so the message is flushed first or it could be lost.
  vos::logging::FlushLogging();
  std::abort();
}

uint32_t Surface(vos::PPCContext& ctx, int32_t width, int32_t height, uint32_t format) {
  uint32_t surface = CreateRenderTargetSurface(ctx, uint32_t(width), uint32_t(height), format, 0, 0);
  CheckCreated(surface, "a render target", width, height, format);
  return surface;
}

uint32_t Texture(int32_t width, int32_t height, uint32_t format, int32_t bias) {
  uint32_t texture = CreateTexture2D(uint32_t(width), uint32_t(height), format, bias);
  CheckCreated(texture, "a texture", width, height, format);
  return texture;
}

// Rounds down but never below 1, so small sizes stay valid: 45 becomes 22, and 1 stays 1.
void Halve(int32_t& w, int32_t& h) {
  w = std::max(w / 2, 1);
  h = std::max(h / 2, 1);
}

// Feeds the image into level 0 and then each level's blur into the next, so the levels have to run
// in order. The combine step needs them all finished; the composite afterwards reads the blur
// texture of level 0.
void BlurAndCombine(uint32_t image, BlurChain* chain) {
  float width = g_blur_width->value;
  float scale = g_blur_scale->value;
  BlurPass(image, &chain->levels[0], kResolveExponentBias, width, scale);
  for (int k = 1; k < kBlurLevels; ++k)
    BlurPass(chain->levels[k - 1].blur.texture, &chain->levels[k], kResolveExponentBias, g_blur_width->value,
             g_blur_scale->value);
  CombineBloomLevels(chain, kBlurLevels, kResolveExponentBias, g_blur_scale->value, g_bloom_falloff->value);
}

}  // namespace

VOS_GUEST_FUNCTION(InitRenderSizes);
VOS_STATIC_INITIALIZER("06.render.sizes", InitRenderSizes);

// Creates a surface and the texture of equal size that it resolves into. A failed creation aborts,
// so on return both handles are non-zero.
void CreateTargetPair(vos::PPCContext& ctx, TargetPair* pair, int32_t width, int32_t height, uint32_t surface_format,
                      uint32_t texture_format, int32_t exponent_bias) {
  pair->width = width;
  pair->height = height;
  pair->surface = Surface(ctx, width, height, surface_format);
  pair->texture = Texture(width, height, texture_format, exponent_bias);
}

// Each pair halves the size left by the one before. From 1280 x 720 in high definition with
// half_step set, level 0 holds 640 x 360, 320 x 180 and 160 x 90, and the later levels 80 x 45, 40
// x 22, 20 x 11 and 10 x 5. level_count must not exceed kBlurLevels, the length of the array.
void CreateBlurChain(vos::PPCContext& ctx, BlurChain* chain, int32_t level_count, int32_t width, int32_t height,
                     uint32_t surface_format, uint32_t texture_format, int32_t exponent_bias, uint32_t half_step) {
  int32_t cw = width, ch = height;
  bool high_definition = g_frame_rate_and_screen->screen.high_definition != 0;
  for (int32_t i = 0; i < level_count; ++i) {
    BlurLevel& level = chain->levels[i];
    level.has_pre_step = i == 0 ? 1 : 0;
    // The extra halving brings a high-definition image down towards the size a smaller one starts
    // from. When a flag is 0 its pair is not written, so test the flag before using the pair.
    level.has_half_step = (i == 0 && high_definition && half_step != 0) ? 1 : 0;
    if (level.has_half_step) {
      Halve(cw, ch);
      CreateTargetPair(ctx, &level.half_step, cw, ch, surface_format, kFormatResolvedTarget, exponent_bias);
    }
    if (level.has_pre_step) {
      Halve(cw, ch);
      CreateTargetPair(ctx, &level.pre_step, cw, ch, surface_format, texture_format, exponent_bias);
    }
    Halve(cw, ch);
    CreateTargetPair(ctx, &level.blur, cw, ch, surface_format, texture_format, exponent_bias);
  }
}

// Needs all four sizes in g_render_sizes set. Background and foreground share one surface but have
// a texture each, as both images must survive until the composite.
void CreateRenderTargets(vos::PPCContext& ctx) {
  RenderTargets& t = *g_render_targets;
  int32_t w = g_render_sizes->main_width, h = g_render_sizes->main_height;
  int32_t tw = g_render_sizes->trail_width, th = g_render_sizes->trail_height;
  t.main_surface = Surface(ctx, w, h, kFormatFloatTarget);
  t.background_texture = Texture(w, h, kFormatResolvedTarget, kTextureExponentBias);
  t.foreground_texture = Texture(w, h, kFormatResolvedTarget, kTextureExponentBias);
  t.trail_surface = Surface(ctx, tw, th, kFormatFloatTarget);
  t.trail_texture = Texture(tw, th, kFormatHalfFloat4, kTextureExponentBias);
  t.warp_texture = Texture(tw, th, kFormatHalfFloat4, kTextureExponentBias);
  CreateBlurChain(ctx, &t.background_chain, kBlurLevels, w, h, kFormatFloatTarget, kFormatHalfFloat4,
                  kTextureExponentBias, 1);
  CreateBlurChain(ctx, &t.foreground_chain, kBlurLevels, w, h, kFormatFloatTarget, kFormatHalfFloat4,
                  kTextureExponentBias, 1);
  // The trail image skips the half step: from 640 x 360 its level 0 blur is already 160 x 90, the
  // size a 1280 x 720 image reaches with the step.
  CreateBlurChain(ctx, &t.trail_chain, kBlurLevels, tw, th, kFormatFloatTarget, kFormatHalfFloat4,
                  kTextureExponentBias, 0);
}

void InitFrameRenderer(vos::PPCContext& ctx) {
  const ScreenConstants& screen = g_frame_rate_and_screen->screen;
  // The main size must be stored before CreateRenderTargets reads it at the end of this function.
  g_render_sizes->main_width = TruncateSaturating(screen.width);
  g_render_sizes->main_height = TruncateSaturating(screen.height);
  CreateVertexBufferPool();
  // The batches are empty already; writing their records now keeps their first touch out of the first frame.
  EmptyLineBatches();
  CreateRenderTargets(ctx);
}

// Writes four floats: x = 2 gives 1, 1.5, 2, 0.
void FillScaleVector(be<float>* out, float x) {
  out[0] = 0.5f * x;
  out[1] = kScaleVectorFactor * x;
  out[2] = x;
  out[3] = 0.0f;
}

// Runs the passes in dependency order, then composites. The global target handles must already
// exist.
void RenderFrame(vos::PPCContext& ctx) {
  uint32_t device = GraphicsDeviceHandle();
  RenderTargets& t = *g_render_targets;
  // Remembers the bound target, since the passes below replace it; the composite draws into it and
  // the handle is released at the end.
  uint32_t saved = GraphicsDevice::GetRenderTarget(device, 0);
  // Starts the passes from known sampler state, with no texture left bound from earlier work on
  // these slots.
  for (uint32_t s = 0; s <= 10; ++s) {
    GraphicsDevice::SetTexture(device, s, 0, 0);
    GraphicsDevice::SetSamplerMagFilter(device, s, kFilterLinear);
    GraphicsDevice::SetSamplerMinFilter(device, s, kFilterLinear);
    GraphicsDevice::SetSamplerAddressU(device, s, kAddressWrap);
    GraphicsDevice::SetSamplerAddressV(device, s, kAddressWrap);
  }
  // The world's line batches are recorded here, before the passes that draw them.
  g_world_pass_hook.Handler()(ctx);
  // Comes before the background because the grid there samples the trail texture and its blur
  // chain.
  RenderTrailPass();
  GraphicsDevice::SetRenderTarget(device, 0, t.main_surface);
  RenderBackgroundLayers(ctx);
  // Saves the background before the foreground pass clears the same surface. The resolve stores
  // colours divided by 32 and the texture reads them multiplied by 32, so a value of 8 is held as
  // 0.25 and comes back as 8.
  ResolveInto(t.background_texture, kResolveExponentBias);
  GraphicsDevice::SetRenderTarget(device, 0, t.main_surface);
  RenderForegroundLayers();
  ResolveInto(t.foreground_texture, kResolveExponentBias);
  BlurAndCombine(t.background_texture, &t.background_chain);
  BlurAndCombine(t.foreground_texture, &t.foreground_chain);

  GraphicsDevice::SetRenderTarget(device, 0, saved);
  SetBlendOpaque();
  SelectShaderProgram(BuiltinProgram(kProgramComposite));
  float c = g_composite_contrast->value;
  float l = *g_bloom_level;
  // The foreground contrast builds on the overall one: contrast 2 with a foreground scale of 0.5
  // gives f = 1. Each bloom weight is multiplied by its image's contrast too, so bloom keeps its
  // proportion when contrast changes.
  float f = g_fg_contrast_scale->value * c;
  // The shader gets the reciprocal, so a setting of 2 arrives as 0.5. The setting must not be
  // zero.
  float exposure = 1.0f / g_exposure_gamma->value;
  be<float> constants[16];
  const float values[16] = {c,
                            (l * g_bg_bloom_strength->value) * c,
                            0.0f,
                            0.0f,
                            f,
                            (g_fg_bloom_strength->value * l) * f,
                            0.0f,
                            0.0f,
                            exposure,
                            exposure,
                            exposure,
                            exposure,
                            g_shadow_curve->value,
                            g_shadow_floor->value,
                            g_shadow_strength->value,
                            0.0f};
  // Assigning to be<float> converts each value to the stored byte order. The sixteen floats fill
  // four registers: background weights, foreground weights, exposure and shadow settings.
  for (int i = 0; i < 16; ++i) constants[i] = values[i];
  GraphicsDevice::SetPixelShaderConstantF(device, 0, constants, 4);
  // The slots pair each image with its blur: 0 and 1 for the background, 2 and 3 for the
  // foreground.
  GraphicsDevice::SetTexture(device, 0, t.background_texture, 0);
  GraphicsDevice::SetTexture(device, 1, t.background_chain.levels[0].blur.texture, 0);
  GraphicsDevice::SetTexture(device, 2, t.foreground_texture, 0);
  GraphicsDevice::SetTexture(device, 3, t.foreground_chain.levels[0].blur.texture, 0);
  // Border addressing with colour 0 makes samples outside the image read as zero instead of
  // wrapping round to the opposite edge.
  for (uint32_t s = 1; s <= 3; ++s) {
    GraphicsDevice::SetSamplerMagFilter(device, s, kFilterLinear);
    GraphicsDevice::SetSamplerMinFilter(device, s, kFilterLinear);
    GraphicsDevice::SetSamplerAddressU(device, s, kAddressBorder);
    GraphicsDevice::SetSamplerAddressV(device, s, kAddressBorder);
    GraphicsDevice::SetSamplerBorderColor(device, s, 0);
  }
  // Overrides the linear filter the loop just set, so it must follow it. The foreground texture
  // has the same size as the rectangle drawn below, so it can be read texel for texel without
  // smoothing.
  GraphicsDevice::SetSamplerMagFilter(device, 2, kFilterPoint);
  GraphicsDevice::SetSamplerMinFilter(device, 2, kFilterPoint);
  DrawFullScreenRect(1, g_render_sizes->main_width, g_render_sizes->main_height);
  // Unbinds the textures so that none is still attached when a later frame renders and resolves
  // into them.
  for (uint32_t s = 0; s <= 11; ++s) GraphicsDevice::SetTexture(device, s, 0, 0);
  // Gives back the handle taken at the start, once the composite no longer needs it.
  GraphicsResource::Release(saved);
}

VOS_GUEST_FUNCTION(InitFrameRenderer);
VOS_GUEST_FUNCTION(CreateRenderTargets);
VOS_GUEST_FUNCTION(CreateBlurChain);
VOS_GUEST_FUNCTION(CreateTargetPair);
VOS_GUEST_FUNCTION(FillScaleVector);
VOS_GUEST_FUNCTION(RenderFrame);

}  // namespace ozu
