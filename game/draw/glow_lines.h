// The glow-line emitters: one call turns a segment into a core quad (first batch of a layer pair) and two end caps
// that continue the line past its ends (second batch), written straight into the open vertex buffers. Also the
// immediate lines of the foreground pass and the glow sprites. Emitters keep no state: besides their arguments
// they read the tunables below afresh on every call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/registered_variable.h"
#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"

namespace ozu {

using vos::be;

// A colour passed by address and only read.
struct ColourRecord {
  /* 0x00 */ be<float> red;
  /* 0x04 */ be<float> green;
  /* 0x08 */ be<float> blue;
  /* 0x0C */ be<float> alpha;
};
static_assert(offsetof(ColourRecord, green) == 4);
static_assert(offsetof(ColourRecord, blue) == 8);
static_assert(offsetof(ColourRecord, alpha) == 12);
static_assert(sizeof(ColourRecord) == 16);

// Across-line coordinate (vertex w) of the negative long edge; the positive edge has 1.0. The line programs take
// 1 - |w| as their fade, so the line is brightest on its centre.
constexpr float kAcrossNegative = -1.0f;
// Added under every square root of a segment length, so a zero-length segment gives zero vectors, not NaN.
constexpr double kLineLengthEpsilon = 1e-8;
// Brightness of the world and effect lines (alpha-premultiplied), and of the screen-space lines and screen items.
constexpr float kGlowColourScale = 1.0f;
constexpr float kLineColourScale = 1.0f;
// Half-width of the screen-space lines = kLineWidthFactor x the render settings' line_width_scale (draw/frame.h,
// the renderer's `g_line_width_scale`) x g_line_width_2d.
constexpr float kLineWidthFactor = 1.5f;
// How far the screen-space core quad reaches past each end point.
constexpr double kCoreExtension = 0.5;

// Screen-space line tunables (also known as the screen offset, line width and line depth settings).
extern vos::GuestGlobal<FloatRangeVariable> g_line_width_2d;
extern vos::GuestGlobal<FloatRangeVariable> g_overlay_offset_x;
extern vos::GuestGlobal<FloatRangeVariable> g_overlay_offset_y;
extern vos::GuestGlobal<FloatRangeVariable> g_overlay_depth;  // z of the one-colour screen-space line

// ---- World-space lines: points are three floats x, y, z (a fourth is not read); cap is the cap length as a
// multiple of the half-width ----
void DrawGlowLine3D(const be<float>* a, const be<float>* b, const ColourRecord* colour, float cap);         // 1, 2
void DrawGlowLine3DMenu(const be<float>* a, const be<float>* b, const ColourRecord* colour, float cap);     // 6, 7
void DrawGlowLine3DOverlay(const be<float>* a, const be<float>* b, const ColourRecord* colour, float cap);  // 3, 4
void DrawGlowLine3DLayerB(const be<float>* a, const be<float>* b, const ColourRecord* colour, float cap);   // 13, 14
// One colour per end, caps one half-width long.
void DrawGlowLine3DEffect(const be<float>* a, const be<float>* b, const ColourRecord* colour_a,
                          const ColourRecord* colour_b);  // 11, 12
void DrawGlowLine3DLayerC(const be<float>* a, const be<float>* b, const ColourRecord* colour_a,
                          const ColourRecord* colour_b);  // 9, 10

// ---- Screen-space lines into batches 3 (core) and 4 (caps), shifted by the overlay offsets ----
void DrawGlowLine2DPanel(float x1, float y1, float x2, float y2, const ColourRecord* start, const ColourRecord* end);
void DrawLine2DCore(float x1, float y1, float x2, float y2, const ColourRecord* start, const ColourRecord* end);
void DrawLine2DGlow(float x1, float y1, float x2, float y2, const ColourRecord* start, const ColourRecord* end);
// DrawLine2DCore from (x1, y) to (x2, y) in one colour for each y of `ys` in turn, the same vertices in the same
// order, with what the rows share (direction, width, colour) worked out once: a panel's grid rows.
void DrawLine2DCoreRows(float x1, float x2, const float* ys, int32_t count, const ColourRecord* colour);
// One colour, z = g_overlay_depth: the stroke of the vector font and most screens.
void DrawGlowLine2D(float x1, float y1, float x2, float y2, const ColourRecord* colour);

// ---- A flat line quad with no caps into the immediate batch 0: half-width and end extension given ----
void DrawImmediateLine(float x1, float y1, float x2, float y2, const ColourRecord* colour, float half_width,
                       float extension);

// ---- One square sprite of half-size s centred on (x, y) into the sprite batch 8 ----
void DrawGlowSprite(const be<float>* centre, uint32_t unused, const ColourRecord* colour, float half_size);

}  // namespace ozu
