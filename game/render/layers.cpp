/*
 * Draws the contents of the background and foreground passes, plus the screen-space lines used for
 * guides and test patterns. Drawing mostly means choosing a shader program, a blend mode and a
 * transform, then drawing numbered line batches filled beforehand. The two passes are linked: the
 * background pass lets the UI hook record its batches and draws only the panel fills, and the
 * foreground pass draws the same batches again in full. The background pass therefore has to run
 * first in a frame. Device state such as blend, transform and viewport enable carries over from
 * one step to the next, so the order of the calls matters.
 */
#include "render/layers.h"

#include <cmath>

#include "draw/frame.h"
#include "draw/glow_lines.h"
#include "draw/line_batch.h"
#include "draw/screen_queues.h"
#include "draw/video_mode.h"
#include "effects/background_grid.h"
#include "effects/particle_system.h"
#include "effects/popup_texts.h"
#include "effects/starfield.h"
#include "render/blend.h"
#include "render/camera.h"
#include "render/frame_hooks.h"
#include "render/projection.h"
#include "render/render_targets.h"
#include "render/render_tunables.h"
#include "render/test_patterns.h"
#include "shaders/graphics_device_handle.h"
#include "shaders/shader_programs.h"
#include "state/game_flow.h"
#include "vos/gpu/graphics_device.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

using namespace vos::gpu;

namespace {

constexpr uint32_t kClearAll = 15;

uint32_t Device() { return GraphicsDeviceHandle(); }
void Program(int k) { SelectShaderProgram(BuiltinProgram(k)); }
void Open(int k) { LineBatch::BeginImmediate(LineBatchNumber(k)); }
void Close(int k) { LineBatch::Close(LineBatchNumber(k)); }
void Draw(int k) { LineBatch::Draw(LineBatchNumber(k)); }
// Resets the batch's counters directly, so that a batch already drawn holds nothing for later
// users of the same number.
void Empty(int k) {
  LineBatch* batch = LineBatchNumber(k);
  batch->entry_count = 0;
  batch->write_base = 0u;
  batch->used = 0;
}
bool On(const vos::GuestGlobal<FlagVariable>& flag) { return flag->value != 0; }

void ClearTarget() { GraphicsDevice::Clear(Device(), 0, 0, kClearAll, PackClearColour(), 0.0f, 0, 0); }

// Core batch with program 19, glow batch with program 22, additive, through the arena camera.
void DrawLinePair(int core, int glow) {
  // Blend mode and transform are set once and serve both draws; only the program is selected again
  // between them.
  Program(kProgramCoreLines);
  SetBlendAdditive();
  SetCameraTransform();
  Draw(core);
  Program(kProgramGlowLines);
  Draw(glow);
}

// Draws the streak quads that the effect workers left in their own vertex buffers, one draw call
// per worker with something to show.
void DrawParticles() {
  SetCameraTransform();
  Program(kProgramParticleLines);
  SetBlendAdditive();
  // Buffers are grouped by frame slot, then by worker: slot 1, worker 2 is entry
  // kEffectWorkerCount + 2. The slot has to match the one the counts belong to.
  uint32_t slot = uint32_t(int32_t(*g_frame_buffer_index));
  for (uint32_t w = 0; w < kEffectWorkerCount; ++w) {
    int32_t n = (*g_particle_vertex_counts)[w];
    if (n <= 0) continue;
    GraphicsDevice::SetStreamSource(Device(), 0, (**g_particle_streak_buffers)[kEffectWorkerCount * slot + w], 0,
                                    32, 1);
    // The stored count is in quads here: n = 3 draws 12 vertices of 32 bytes.
    GraphicsDevice::DrawVertices(Device(), kPrimitiveQuadList, 0, uint32_t(4 * n));
  }
}

// Records the popup history into the overlay batches, draws it at once and empties them. The UI
// layer records into the same two batches afterwards, so popup lines must not stay behind in them.
void DrawPopups() {
  Open(kOverlayCoreBatch);
  g_render_settings->line_width_scale = kPopupLineWidth;
  Open(kOverlayCapBatch);
  PopupTexts::DrawHistory();
  Close(kOverlayCapBatch);
  Close(kOverlayCoreBatch);
  // The width scale is shared render state; it goes back to 1 rather than to the value found on
  // entry.
  g_render_settings->line_width_scale = 1.0f;
  SetBlendAdditive();
  SetCameraTransform();
  Program(kProgramCoreLines);
  Draw(kOverlayCoreBatch);
  Program(kProgramGlowLines);
  Draw(kOverlayCapBatch);
  Empty(kOverlayCoreBatch);
  Empty(kOverlayCapBatch);
}

// The panel fills keep the darker of themselves and what lies beneath.
void DrawPanelFillsMin() {
  // High-precision blending is on for this draw only. The panel program stays selected on return,
  // so a caller has to select its own program before drawing on.
  GraphicsDevice::SetHighPrecisionBlendEnable(Device(), 1);
  Program(kProgramPanelFill);
  SetBlendMin();
  Draw(kPanelBatch);
  GraphicsDevice::SetHighPrecisionBlendEnable(Device(), 0);
}

// Opens the five UI batches around the hook, which records into them. Only the panel fills are
// drawn here; the overlay and menu batches wait, closed, for DrawForegroundUi.
void DrawBackgroundUi(vos::PPCContext& ctx) {
  for (int k : {kOverlayCoreBatch, kOverlayCapBatch, kPanelBatch, kMenuCoreBatch, kMenuCapBatch}) Open(k);
  g_ui_layer_hook.Handler()(ctx);
  for (int k : {kMenuCapBatch, kMenuCoreBatch, kPanelBatch, kOverlayCapBatch, kOverlayCoreBatch}) Close(k);
  Program(kProgramUiCore);
  SetCameraTransformScaled();
  DrawPanelFillsMin();
  // Puts the arena camera back after the scaled view of the panels.
  SetCameraTransform();
}

// Draws the UI recorded during the background pass. Panels are drawn twice, first darkening with
// the minimum blend and then adding their colour; overlays, screen items and menu lines follow,
// with the transform switched between the groups.
void DrawForegroundUi() {
  Program(kProgramUiCore);
  SetCameraTransformScaled();
  DrawPanelFillsMin();
  Program(kProgramUiCore);
  SetBlendAdditive();
  Draw(kPanelBatch);
  Draw(kOverlayCoreBatch);
  Program(kProgramUiGlow);
  Draw(kOverlayCapBatch);
  Program(kProgramScreenItemsA);
  ScreenItemQueue::DrawPassA();
  // This turns the viewport transform off for the second item pass; SetCameraTransformAlt below
  // turns it on again, which the menu lines rely on.
  SetScaledScreenTransformB();
  Program(kProgramScreenItemsB);
  ScreenItemQueue::DrawPassB();
  SetCameraTransformAlt();
  SetBlendAdditive();
  Program(kProgramCoreLines);
  Draw(kMenuCoreBatch);
  Program(kProgramGlowLines);
  Draw(kMenuCapBatch);
}

// One white, additive line of width 1, with its ends in pixels.
void GuideLine(float x0, float y0, float x1, float y1) {
  static const be<float> kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  be<float> a[2] = {x0, y0}, b[2] = {x1, y1};
  DrawScreenLine(a, b, kWhite, 1, 1.0f);
}

}  // namespace

uint32_t PackClearColour() {
  uint32_t word = 0;
  for (int i = 0; i < 4; ++i) {
    float v = g_clear_colour->value[i] * kClearColourScale;
    uint32_t c = 0;
    // The upper limit is tested before the cast, so only values from 1 up to 255 are converted, by
    // truncation. Components 1, 0.5, 0, 1 become 255, 127, 0, 255 and pack to 0xFF007FFF.
    if (v >= 255.0f) c = 255;
    else if (v >= 1.0f) c = uint32_t(int32_t(v));  // negative and NaN stay 0
    word |= c << (8 * i);
  }
  return word;
}

void RenderBackgroundLayers(vos::PPCContext& ctx) {
  ClearTarget();
  // Any value but -1 selects a test pattern, which then replaces the whole background.
  if (g_screen_test_pattern->value != -1) {
    DrawScreenTestPattern(ctx);
    return;
  }
  if (On(g_draw_starfield)) Starfield::Draw();
  // Both grid passes sample results of the trail pass, so that pass must already have run in this
  // frame.
  if (On(g_draw_grid)) BackgroundGrid::DrawPass(GameFlow::IsInGame() ? 1 : 0, g_render_targets->trail_texture);
  if (On(g_draw_grid_blur)) BackgroundGrid::DrawSecondPass(g_render_targets->trail_chain.levels[1].blur.texture);
  if (On(g_draw_particles)) DrawParticles();
  if (On(g_draw_effect_layers)) {
    Program(kProgramCoreLines);
    SetBlendAdditive();
    SetCameraTransform();
    Draw(kLayerCCoreBatch);
    Program(kProgramGlowLines);
    Draw(kLayerCCapBatch);
  }
  if (On(g_draw_popups)) DrawPopups();
  if (On(g_draw_ui)) DrawBackgroundUi(ctx);
}

void RenderForegroundLayers() {
  // Both passes share one surface. The background has to be resolved into its texture before this
  // clear wipes it.
  ClearTarget();
  // With a test pattern on, the foreground stays at the clear colour and adds no layers or guides
  // of its own.
  if (g_screen_test_pattern->value != -1) return;
  if (On(g_draw_effect_layers)) DrawLinePair(kEffectCoreBatch, kEffectCapBatch);
  if (On(g_draw_collectible_layer)) DrawLinePair(kLayerBCoreBatch, kLayerBCapBatch);
  if (On(g_draw_world_layer)) DrawLinePair(kWorldCoreBatch, kWorldCapBatch);
  if (On(g_draw_collision_circles)) g_collision_circles_hook.Handler()();
  if (On(g_draw_ui)) DrawForegroundUi();
  const ScreenConstants& screen = g_frame_rate_and_screen->screen;
  float w = screen.width, h = screen.height;
  float p = kSafeFrameNear, q = kSafeFrameFar;
  // Four edges of a rectangle inset by a tenth: at 1280 x 720 it runs from (128, 72) to (1152,
  // 648).
  if (On(g_draw_safe_frame)) {
    GuideLine(p * w, p * h, q * w, p * h);
    GuideLine(q * w, p * h, q * w, q * h);
    GuideLine(q * w, q * h, p * w, q * h);
    GuideLine(p * w, q * h, p * w, p * h);
  }
  if (On(g_draw_guide_grid)) {
    // Five lines each way divide the safe frame into 4 x 4 cells. At 1280 x 720 the rows lie at y
    // = 72, 216, 360, 504 and 648; the first and last coincide with the frame's edges.
    for (int i = 0; i < 5; ++i) {
      float y = p * h + (q - p) * h * float(i) * kGuideGridStep;
      GuideLine(p * w, y, q * w, y);
      float x = p * w + (q - p) * w * float(i) * kGuideGridStep;
      GuideLine(x, p * h, x, q * h);
    }
  }
}

void DrawScreenLineColours(const be<float>* a, const be<float>* b, const be<float>* colour_a,
                           const be<float>* colour_b, uint8_t additive, float width) {
  uint32_t device = Device();
  GraphicsDevice::SetFloatRenderState(device, width);
  GraphicsDevice::SetBlendState(device, 0, additive ? kBlendAdditive : kBlendOpaque);
  Program(kProgramCoreLines);
  SetScreenTransform();
  uint32_t at = GraphicsDevice::BeginVertices(device, kPrimitiveLineList, 2, 32);
  // A zero address means no vertex space was given: the line is skipped, EndVertices is not
  // called, and the width is still reset below.
  if (at != 0) {
    auto* v = vos::GuestToHost<be<float>>(at);
    const be<float>* ends[2] = {a, b};
    const be<float>* colours[2] = {colour_a, colour_b};
    // Each vertex is eight floats (32 bytes): x, y, two zeros, then four colour components. Raw
    // copies keep the stored byte order and avoid a conversion.
    for (int k = 0; k < 2; ++k, v += 8) {
      v[0].raw = ends[k][0].raw;
      v[1].raw = ends[k][1].raw;
      v[2] = 0.0f;
      v[3] = 0.0f;
      for (int c = 0; c < 4; ++c) v[4 + c].raw = colours[k][c].raw;
    }
    GraphicsDevice::EndVertices(device);
  }
  GraphicsDevice::SetFloatRenderState(device, 1.0f);
}

void DrawScreenLine(const be<float>* a, const be<float>* b, const be<float>* colour, uint8_t additive, float width) {
  DrawScreenLineColours(a, b, colour, colour, additive, width);
}

// Maps a 640 x 360 layout onto the real screen size: at 1280 x 720 both factors are 2. The
// viewport transform stays off until another transform call enables it.
void SetScaledScreenTransformB() {
  GraphicsDevice::SetViewportEnable(Device(), 0);
  const ScreenConstants& screen = g_frame_rate_and_screen->screen;
  float sx = screen.width * kScreenItemScaleX;
  float sy = screen.height * kScreenItemScaleY;
  Matrix identity;
  // Indices 0, 5, 10 and 15 are the diagonal of a 4 x 4 matrix.
  for (int i = 0; i < 16; ++i) identity.m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
  Vector4 scale;
  scale.x = sx;
  scale.y = sy;
  scale.z = 0.0f;
  scale.w = 0.0f;
  Matrix m;
  Matrix::ScaleByVector(&m, &identity, &scale);
  UploadTransform(m);
}

// Builds the fixed menu camera at z = -500, looking along +z. With a field of view of 0.8, the
// plane z = 0 shows about 500 x tan(0.4) = 211 units above and below the centre.
void SetCameraTransformAlt() {
  Vector4 eye, forward, up;
  eye.x = kMenuEyeXY;
  eye.y = kMenuEyeXY;
  eye.z = kMenuEyeZ;
  eye.w = 1.0f;
  forward.x = 0.0f;
  forward.y = 0.0f;
  forward.z = kMenuLook / float(std::sqrt(kMenuLookNorm));
  forward.w = 0.0f;
  up.x = 0.0f;
  up.y = kMenuUp;
  up.z = 0.0f;
  up.w = 0.0f;
  Matrix frame, view, projection, m;
  Matrix::Orthonormalize(&frame, &eye, &forward, &up);
  // The frame places the camera in the world; its inverse takes world points into camera space.
  // The view comes first in the product because vectors are rows here, and the upload transposes
  // the result.
  InvertMatrix(&view, &frame);
  BuildPerspective(&projection, kMenuFov, kMenuAspect, 1.0f, kMenuFar);
  MultiplyMatrix4(&m, &view, &projection);
  UploadTransform(m);
  GraphicsDevice::SetViewportEnable(Device(), 1);
}

VOS_GUEST_FUNCTION(RenderBackgroundLayers);
VOS_GUEST_FUNCTION(RenderForegroundLayers);
VOS_GUEST_FUNCTION(DrawScreenLine);
VOS_GUEST_FUNCTION(SetCameraTransformAlt);
VOS_GUEST_FUNCTION(SetScaledScreenTransformB);

}  // namespace ozu
