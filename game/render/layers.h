// The two layer passes of a frame, both drawn into the main surface: the background (starfield, grid, particles,
// effect lines behind the arena, popups, menu panels) and the foreground (the arena's own lines and everything in
// front of them, the UI and the debug guides); and the screen-space line of the debug guides.
#pragma once

#include <cstdint>

#include "foundation/matrix.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

// Shader programs of the layer passes.
constexpr int kProgramUiCore = 0;
constexpr int kProgramUiGlow = 1;
constexpr int kProgramParticleLines = 8;
constexpr int kProgramPanelFill = 17;
constexpr int kProgramCoreLines = 19;
constexpr int kProgramGlowLines = 22;
constexpr int kProgramScreenItemsA = 24;
constexpr int kProgramScreenItemsB = 25;

// Title constants of the layer passes.
constexpr float kClearColourScale = 255.0f;
constexpr float kPopupLineWidth = 0.75f;
constexpr float kCircleDeadLevel = 1.0f;   // k: red and alpha of both circle colours
constexpr float kCircleLiveGreen = 1.0f;   // m
constexpr float kCircleLineWidth = 0.5f;   // half-width of the circle segments
constexpr float kCircleAngleStep = 0.392699081698724f;  // 2 pi / 16: 16 segments close the circle
constexpr float kSafeFrameNear = 0.1f;     // p
constexpr float kSafeFrameFar = 0.9f;      // q
constexpr float kGuideGridStep = 0.25f;    // s (4s = 1: the fifth line lies on the safe frame)
constexpr float kScreenItemScaleX = 1.0f / 640.0f;
constexpr float kScreenItemScaleY = 1.0f / 360.0f;
// The fixed camera of the menu widgets.
constexpr float kMenuEyeXY = 0.0f;
constexpr float kMenuEyeZ = -500.0f;
constexpr float kMenuLook = 1.0f;
constexpr double kMenuLookNorm = 1.0;
constexpr float kMenuUp = 1.0f;
constexpr float kMenuFov = 0.8f;
constexpr float kMenuAspect = 16.0f / 9.0f;
constexpr float kMenuFar = 5000.0f;

// The clear colour tunable packed as the device wants it (component 3 in bits 24-31 ... component 0 in 0-7).
uint32_t PackClearColour();

void RenderBackgroundLayers(vos::PPCContext& ctx);
void RenderForegroundLayers();
// One line of `width` between two points in render-target pixels; `additive` non-zero blends additively, else
// the line replaces the target.
void DrawScreenLine(const be<float>* a, const be<float>* b, const be<float>* colour, uint8_t additive, float width);
void SetCameraTransformAlt();
void SetScaledScreenTransformB();

// The screen line of DrawScreenLine and the test patterns: a colour per end.
void DrawScreenLineColours(const be<float>* a, const be<float>* b, const be<float>* colour_a,
                           const be<float>* colour_b, uint8_t additive, float width);

}  // namespace ozu
