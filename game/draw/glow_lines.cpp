/*
 * Turns line segments and sprites into quads written directly into batch memory. The 3D functions
 * choose a batch pair, a width and a colour scale, then reach EmitGlowLine3D through OneColour3D
 * or TwoColour3D; the 2D ones call Emit2D, whose template flags select core, caps or both.
 * DrawLine2DCoreRows repeats Emit2D's core arithmetic for horizontal rows, so a change to one must
 * be carried into the other. Core corners run round the quad: start minus, start plus, end plus,
 * end minus. World lines fold alpha into their colour, while screen-space cores keep it in the
 * vertex.
 */
#include "draw/glow_lines.h"

#include <bit>
#include <cmath>

#include "draw/frame.h"
#include "draw/line_batch.h"
#include "draw/video_mode.h"
#include "effects/background_grid.h"
#include "vos/base/simd_byte_order.h"
#include "vos/crt/startup.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

// A multiplier rather than a width: with line_width_scale at 1, the default 1 gives a half-width
// of 1.5 and the upper bound 8 gives 12. At 0 the two long edges coincide and the quad has no
// area.
OZU_FLOAT_RANGE_VARIABLE("04.draw.lines.0", g_line_width_2d, "LineWidth2D", 1.0f, 0.0f, 8.0f);
// The offsets are added to both end points before the direction is worked out, so apart from
// rounding they move a line without turning it. DrawImmediateLine does not apply them.
OZU_FLOAT_RANGE_VARIABLE("04.draw.lines.1", g_overlay_offset_x, "OverlayOffsetX", 0.0f, -64.0f, 64.0f);
OZU_FLOAT_RANGE_VARIABLE("04.draw.lines.2", g_overlay_offset_y, "OverlayOffsetY", 0.0f, -64.0f, 64.0f);
// InitOverlayDepthSetting.
OZU_FLOAT_RANGE_VARIABLE("04.draw.lines.3", g_overlay_depth, "OverlayDepth", 0.0f, 0.0f, 1.0f);

namespace {

inline GlowVertex* TakeGlow(int batch, int32_t n) {
  return vos::GuestToHost<GlowVertex>(LineBatch::Alloc(LineBatchNumber(batch), n));
}

// A vertex is two 16-byte stores: its position, and its colour, which a line turns into guest order once for all
// the vertices that share it (the front end's panels write thousands of these a frame).
inline void Put(GlowVertex* v, double x, double y, double z, float w, __m128i colour) {
  auto* p = reinterpret_cast<__m128i*>(v);
  // Coordinates are rounded to float here, after the callers have summed their offsets in double.
  // The unaligned store puts no alignment demand on v.
  _mm_storeu_si128(p, vos::GuestFloats(float(x), float(y), float(z), w));
  _mm_storeu_si128(p + 1, colour);
}

struct Rgb {
  float r, g, b;
};

// Red, green and blue premultiplied by the colour's alpha, then scaled, each step in single precision.
inline Rgb Premultiplied(const ColourRecord* c, float k) {
  // Alpha is used up here and not passed on: red 0.5 with alpha 0.5 and k 1 gives 0.25, and the
  // emitter then writes its own vertex alpha of 1 or 0.
  float a = c->alpha;
  return {(a * c->red.get()) * k, k * (c->green.get() * a), k * (c->blue.get() * a)};
}

// The world-space family. The side normal n lies in the x-y plane (the segment's projection turned a quarter),
// the cap vector t follows the full 3D direction with length `cap` (in half-widths). Coordinates are fused
// multiply-adds of the half-width onto the point, in double precision, stored as floats.
inline void EmitGlowLine3D(int core_batch, int cap_batch, const be<float>* pa, const be<float>* pb, Rgb ca, Rgb cb,
                           double h, double cap) {
  GlowVertex* core = TakeGlow(core_batch, 4);
  GlowVertex* caps = TakeGlow(cap_batch, 8);
  const double ax = pa[0].get(), ay = pa[1].get(), az = pa[2].get();
  const double bx = pb[0].get(), by = pb[1].get(), bz = pb[2].get();
  // The differences are rounded to single precision before they are widened, so the direction can
  // differ slightly from one computed wholly in double.
  const float fdx = pb[0].get() - pa[0].get(), fdy = pb[1].get() - pa[1].get(), fdz = pb[2].get() - pa[2].get();
  const double dx = fdx, dy = fdy, dz = fdz;
  // A segment running straight along z has no x-y projection: its normal is zero and both long
  // edges fall on the segment. The epsilon also shortens tiny vectors, so a projected length of
  // 0.0001 gives a normal about 0.71 long.
  const float inv_xy = float(1.0 / std::sqrt(kLineLengthEpsilon + dx * dx + dy * dy));
  const double nx = dy * inv_xy, ny = -dx * inv_xy;
  const float inv_3d = float(1.0 / std::sqrt(dx * dx + dz * dz + dy * dy + kLineLengthEpsilon));
  // The vector t is measured in half-widths; the later multiplication by h turns it into a
  // distance. For (0,0,0) to (10,0,0) with h 2 and cap 1, n is (0,-1) and t is (1,0,0): the minus
  // edge lies at y 2, the plus edge at y -2, and the caps reach x -2 and x 12.
  const double s = cap * inv_3d;
  const double tx = s * dx, ty = s * dy, tz = s * dz;

  // The long edges at each end: minus side (w -1) and plus side (w +1).
  const double am_x = std::fma(-h, nx, ax), am_y = std::fma(-h, ny, ay);
  const double ap_x = std::fma(h, nx, ax), ap_y = std::fma(h, ny, ay);
  const double bm_x = std::fma(-h, nx, bx), bm_y = std::fma(-h, ny, by);
  const double bp_x = std::fma(h, nx, bx), bp_y = std::fma(h, ny, by);

  const __m128i a1 = vos::GuestFloats(ca.r, ca.g, ca.b, 1.0f), a0 = vos::GuestFloats(ca.r, ca.g, ca.b, 0.0f);
  const __m128i b1 = vos::GuestFloats(cb.r, cb.g, cb.b, 1.0f), b0 = vos::GuestFloats(cb.r, cb.g, cb.b, 0.0f);
  Put(&core[0], am_x, am_y, az, kAcrossNegative, a1);
  Put(&core[1], ap_x, ap_y, az, 1.0f, a1);
  Put(&core[2], bp_x, bp_y, bz, 1.0f, b1);
  Put(&core[3], bm_x, bm_y, bz, kAcrossNegative, b1);

  // The caps follow the line in depth too, whereas the side normal has no z part, so both long
  // edges share the end point's z.
  const double az_out = std::fma(-h, tz, az), bz_out = std::fma(h, tz, bz);
  // The inner corners reuse the core's end coordinates, so core and cap meet without a gap. Colour
  // stays constant along the cap while alpha drops from 1 to 0 at the outer corners. With cap 0
  // the outer corners fall on the inner ones.
  Put(&caps[0], am_x, am_y, az, kAcrossNegative, a1);
  Put(&caps[1], ap_x, ap_y, az, 1.0f, a1);
  Put(&caps[2], std::fma(-h, tx, ap_x), std::fma(-h, ty, ap_y), az_out, 1.0f, a0);
  Put(&caps[3], std::fma(-h, tx, am_x), std::fma(-h, ty, am_y), az_out, kAcrossNegative, a0);
  Put(&caps[4], bm_x, bm_y, bz, kAcrossNegative, b1);
  Put(&caps[5], bp_x, bp_y, bz, 1.0f, b1);
  Put(&caps[6], std::fma(h, tx, bp_x), std::fma(h, ty, bp_y), bz_out, 1.0f, b0);
  Put(&caps[7], std::fma(h, tx, bm_x), std::fma(h, ty, bm_y), bz_out, kAcrossNegative, b0);
}

inline void OneColour3D(int core_batch, int cap_batch, const be<float>* a, const be<float>* b,
                        const ColourRecord* colour, float cap, float half_width, float k) {
  Rgb c = Premultiplied(colour, k);
  EmitGlowLine3D(core_batch, cap_batch, a, b, c, c, half_width, cap);
}

inline void TwoColour3D(int core_batch, int cap_batch, const be<float>* a, const be<float>* b,
                        const ColourRecord* colour_a, const ColourRecord* colour_b) {
  EmitGlowLine3D(core_batch, cap_batch, a, b, Premultiplied(colour_a, kGlowColourScale),
                 Premultiplied(colour_b, kGlowColourScale), g_glow_line_width->value.get(), 1.0);
}

// The screen-space family: end points shifted by the overlay offsets, half-width W from the tunables, a core
// quad lengthened by kCoreExtension at both ends, and caps one half-width long starting at the end points.
template <bool kCore, bool kCaps>
inline void Emit2D(float x1, float y1, float x2, float y2, const ColourRecord* start, const ColourRecord* end,
                   double z) {
  // A part switched off by its flag takes no vertices from its batch, so no unwritten quad is left
  // there.
  GlowVertex* core = kCore ? TakeGlow(kOverlayCoreBatch, 4) : nullptr;
  GlowVertex* caps = kCaps ? TakeGlow(kOverlayCapBatch, 8) : nullptr;
  const float w = kLineWidthFactor * (g_render_settings->line_width_scale.get() * g_line_width_2d->value.get());
  const float ox = g_overlay_offset_x->value, oy = g_overlay_offset_y->value;
  const float p1x = x1 + ox, p1y = y1 + oy, p2x = x2 + ox, p2y = y2 + oy;
  const double dx = p2x - p1x, dy = p2y - p1y;  // single-precision differences
  const float inv = float(1.0 / std::sqrt(dx * dx + dy * dy + kLineLengthEpsilon));
  const double ux = dx * inv, uy = dy * inv;
  // With half-width 1.5, a line from (10,20) to (20,20) has u (1,0) and q (0,-1.5). The minus edge
  // is then at y 21.5 and the plus edge at y 18.5, and the core runs from x 9.5 to 20.5.
  const double qx = w * uy, qy = -(w * ux);  // side offset W x (u.y, -u.x)
  // The extension is a fixed distance that does not grow with the line width.
  const double ex = kCoreExtension * ux, ey = kCoreExtension * uy;
  const double wx = w * ux, wy = w * uy;  // one half-width along the line
  const float s_r = start->red * kLineColourScale, s_g = start->green * kLineColourScale,
              s_b = start->blue * kLineColourScale;
  const float e_r = end->red * kLineColourScale, e_g = end->green * kLineColourScale,
              e_b = end->blue * kLineColourScale;
  if constexpr (kCore) {
    // The core carries each colour's own alpha, without multiplying it into red, green and blue as
    // the 3D path does. The caps ignore that alpha and use 1 and 0.
    const __m128i s = vos::GuestFloats(s_r, s_g, s_b, start->alpha), e = vos::GuestFloats(e_r, e_g, e_b, end->alpha);
    Put(&core[0], p1x - qx - ex, p1y - qy - ey, z, kAcrossNegative, s);
    Put(&core[1], p1x + qx - ex, p1y + qy - ey, z, 1.0f, s);
    Put(&core[2], p2x + qx + ex, p2y + qy + ey, z, 1.0f, e);
    Put(&core[3], p2x - qx + ex, p2y - qy + ey, z, kAcrossNegative, e);
  }
  if constexpr (kCaps) {
    const __m128i s1 = vos::GuestFloats(s_r, s_g, s_b, 1.0f), s0 = vos::GuestFloats(s_r, s_g, s_b, 0.0f);
    const __m128i e1 = vos::GuestFloats(e_r, e_g, e_b, 1.0f), e0 = vos::GuestFloats(e_r, e_g, e_b, 0.0f);
    // The caps start at the end points, not at the lengthened core's ends, so they overlap the
    // core by kCoreExtension. In the example above they span x 10 to 8.5 and x 20 to 21.5.
    Put(&caps[0], p1x - qx, p1y - qy, z, kAcrossNegative, s1);
    Put(&caps[1], p1x + qx, p1y + qy, z, 1.0f, s1);
    Put(&caps[2], p1x + qx - wx, p1y + qy - wy, z, 1.0f, s0);
    Put(&caps[3], p1x - qx - wx, p1y - qy - wy, z, kAcrossNegative, s0);
    Put(&caps[4], p2x - qx, p2y - qy, z, kAcrossNegative, e1);
    Put(&caps[5], p2x + qx, p2y + qy, z, 1.0f, e1);
    Put(&caps[6], p2x + qx + wx, p2y + qy + wy, z, 1.0f, e0);
    Put(&caps[7], p2x - qx + wx, p2y - qy + wy, z, kAcrossNegative, e0);
  }
}

}  // namespace

void DrawGlowLine3D(const be<float>* a, const be<float>* b, const ColourRecord* colour, float cap) {
  OneColour3D(kWorldCoreBatch, kWorldCapBatch, a, b, colour, cap, g_glow_line_width->value, kGlowColourScale);
}

void DrawGlowLine3DMenu(const be<float>* a, const be<float>* b, const ColourRecord* colour, float cap) {
  OneColour3D(kMenuCoreBatch, kMenuCapBatch, a, b, colour, cap, g_glow_line_width->value, kGlowColourScale);
}

// These world-space lines share batches 3 and 4 with the screen-space ones, but they are still
// premultiplied and get no overlay offset.
void DrawGlowLine3DOverlay(const be<float>* a, const be<float>* b, const ColourRecord* colour, float cap) {
  OneColour3D(kOverlayCoreBatch, kOverlayCapBatch, a, b, colour, cap, g_glow_line_width->value, kLineColourScale);
}

// This is the one 3D emitter that takes its width from g_glow_line_width_layer_b.
void DrawGlowLine3DLayerB(const be<float>* a, const be<float>* b, const ColourRecord* colour, float cap) {
  OneColour3D(kLayerBCoreBatch, kLayerBCapBatch, a, b, colour, cap, g_glow_line_width_layer_b->value,
              kGlowColourScale);
}

void DrawGlowLine3DEffect(const be<float>* a, const be<float>* b, const ColourRecord* colour_a,
                          const ColourRecord* colour_b) {
  TwoColour3D(kEffectCoreBatch, kEffectCapBatch, a, b, colour_a, colour_b);
}

void DrawGlowLine3DLayerC(const be<float>* a, const be<float>* b, const ColourRecord* colour_a,
                          const ColourRecord* colour_b) {
  TwoColour3D(kLayerCCoreBatch, kLayerCCapBatch, a, b, colour_a, colour_b);
}

void DrawGlowLine2DPanel(float x1, float y1, float x2, float y2, const ColourRecord* start, const ColourRecord* end) {
  Emit2D<true, true>(x1, y1, x2, y2, start, end, 0.0);
}

void DrawLine2DCore(float x1, float y1, float x2, float y2, const ColourRecord* start, const ColourRecord* end) {
  Emit2D<true, false>(x1, y1, x2, y2, start, end, 0.0);
}

// The values in ys are floats in host byte order, unlike the be<float> points of the 3D calls. A
// count of zero or less returns before ys is read.
void DrawLine2DCoreRows(float x1, float x2, const float* ys, int32_t count, const ColourRecord* colour) {
  if (count <= 0) return;
  // Emit2D's arithmetic with p2y - p1y = 0, which holds for every finite row; other rows take the general path.
  const float w = kLineWidthFactor * (g_render_settings->line_width_scale.get() * g_line_width_2d->value.get());
  const float ox = g_overlay_offset_x->value, oy = g_overlay_offset_y->value;
  const float p1x = x1 + ox, p2x = x2 + ox;
  const double dx = p2x - p1x, dy = 0.0f;
  const float inv = float(1.0 / std::sqrt(dx * dx + dy * dy + kLineLengthEpsilon));
  const double ux = dx * inv, uy = dy * inv;
  const double qx = w * uy, qy = -(w * ux);
  const double ex = kCoreExtension * ux, ey = kCoreExtension * uy;
  const __m128i c = vos::GuestFloats(colour->red * kLineColourScale, colour->green * kLineColourScale,
                                     colour->blue * kLineColourScale, colour->alpha);
  // Only y changes from row to row: each corner's x, z and w stay in guest order with a zero y, which is then
  // or-ed in.
  const __m128i corner[4] = {vos::GuestFloats(float(p1x - qx - ex), 0.0f, 0.0f, kAcrossNegative),
                             vos::GuestFloats(float(p1x + qx - ex), 0.0f, 0.0f, 1.0f),
                             vos::GuestFloats(float(p2x + qx + ex), 0.0f, 0.0f, 1.0f),
                             vos::GuestFloats(float(p2x - qx + ex), 0.0f, 0.0f, kAcrossNegative)};
  for (int32_t i = 0; i < count; ++i) {
    const float p1y = ys[i] + oy;
    // An infinite or NaN y makes p2y - p1y NaN rather than 0, so the shared direction would not
    // match Emit2D. The test uses the shifted y, but the call passes the plain ys[i] because
    // Emit2D adds the offsets itself.
    if (!std::isfinite(p1y)) [[unlikely]] {
      Emit2D<true, false>(x1, ys[i], x2, ys[i], colour, colour, 0.0);
      continue;
    }
    // For a row at y 10 with half-width 1.5 and x1 < x2, this gives 11.5, 8.5, 8.5, 11.5; the
    // signs swap when x2 < x1.
    const float y[4] = {float(p1y - qy - ey), float(p1y + qy - ey), float(p1y + qy + ey), float(p1y - qy + ey)};
    auto* core = reinterpret_cast<__m128i*>(TakeGlow(kOverlayCoreBatch, 4));
    for (int k = 0; k < 4; ++k) {
      const int32_t word = int32_t(vos::ByteSwap(std::bit_cast<uint32_t>(y[k])));
      // The shift by four bytes moves the swapped word from the x lane to the y lane. The or works
      // as an insertion because 0.0f left that lane with no bits set.
      const __m128i guest_y = _mm_slli_si128(_mm_cvtsi32_si128(word), 4);
      _mm_storeu_si128(core + 2 * k, _mm_or_si128(corner[k], guest_y));
      _mm_storeu_si128(core + 2 * k + 1, c);
    }
  }
}

void DrawLine2DGlow(float x1, float y1, float x2, float y2, const ColourRecord* start, const ColourRecord* end) {
  Emit2D<false, true>(x1, y1, x2, y2, start, end, 0.0);
}

// Unlike the other 2D emitters, which write z 0, this one takes its depth from the tunable.
void DrawGlowLine2D(float x1, float y1, float x2, float y2, const ColourRecord* colour) {
  Emit2D<true, true>(x1, y1, x2, y2, colour, colour, g_overlay_depth->value.get());
}

// Width and extension come wholly from the arguments: neither the line tunables nor the colour
// scales apply, and the colour is written with its alpha unchanged.
void DrawImmediateLine(float x1, float y1, float x2, float y2, const ColourRecord* colour, float half_width,
                       float extension) {
  auto* v = vos::GuestToHost<GlowVertex>(LineBatch::AllocImmediate(LineBatchNumber(kImmediateBatch), 4));
  const double dx = double(x2) - x1, dy = double(y2) - y1;
  const double inv = 1.0 / std::sqrt(kLineLengthEpsilon + dx * dx + dy * dy);
  const double ux = dx * inv, uy = dy * inv;
  const double nx = uy, ny = -ux;
  const double a = half_width, e = extension;
  const __m128i c = vos::GuestFloats(colour->red, colour->green, colour->blue, colour->alpha);
  // Each corner moves sideways first, then along the line. From (0,0) to (10,0) with half_width 1
  // and extension 2, the corners are (-2,1), (-2,-1), (12,-1) and (12,1).
  Put(&v[0], std::fma(-e, ux, std::fma(-a, nx, x1)), std::fma(-e, uy, std::fma(-a, ny, y1)), 0.0, kAcrossNegative, c);
  Put(&v[1], std::fma(-e, ux, std::fma(a, nx, x1)), std::fma(-e, uy, std::fma(a, ny, y1)), 0.0, 1.0f, c);
  Put(&v[2], std::fma(e, ux, std::fma(a, nx, x2)), std::fma(e, uy, std::fma(a, ny, y2)), 0.0, 1.0f, c);
  Put(&v[3], std::fma(e, ux, std::fma(-a, nx, x2)), std::fma(e, uy, std::fma(-a, ny, y2)), 0.0, kAcrossNegative, c);
}

// Only the centre's x and y are read, and the colour's alpha has no effect.
void DrawGlowSprite(const be<float>* centre, uint32_t, const ColourRecord* colour, float half_size) {
  auto* v = vos::GuestToHost<SpriteVertex>(SpriteBatch::Alloc(LineBatchNumber(kGlowSpriteBatch), 4));
  const float cx = centre[0], cy = centre[1], s = half_size;
  const float r = colour->red * kHighDefinitionScale, g = colour->green * kHighDefinitionScale,
              b = colour->blue * kHighDefinitionScale;
  // The four arrays walk the square in the same order. Centre (10,20) with half-size 4 gives
  // (6,16), (14,16), (14,24), (6,24), with texture coordinates from (0,0) at the first corner to
  // (1,1) at the third.
  const float x[4] = {cx - s, cx + s, cx + s, cx - s};
  const float y[4] = {cy - s, cy - s, cy + s, cy + s};
  const float u[4] = {0.0f, 1.0f, 1.0f, 0.0f};
  const float t[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  for (int i = 0; i < 4; ++i) {
    v[i].x = x[i];
    v[i].y = y[i];
    v[i].u = u[i];
    v[i].v = t[i];
    v[i].r = r;
    v[i].g = g;
    v[i].b = b;
  }
}

VOS_GUEST_FUNCTION(DrawGlowLine3D);
VOS_GUEST_FUNCTION(DrawGlowLine3DMenu);
VOS_GUEST_FUNCTION(DrawGlowLine3DOverlay);
VOS_GUEST_FUNCTION(DrawGlowLine3DLayerB);
VOS_GUEST_FUNCTION(DrawGlowLine3DEffect);
VOS_GUEST_FUNCTION(DrawGlowLine3DLayerC);
VOS_GUEST_FUNCTION(DrawGlowLine2DPanel);
VOS_GUEST_FUNCTION(DrawLine2DCore);
VOS_GUEST_FUNCTION(DrawLine2DGlow);
VOS_GUEST_FUNCTION(DrawGlowLine2D);
VOS_GUEST_FUNCTION(DrawImmediateLine);
VOS_GUEST_FUNCTION(DrawGlowSprite);

}  // namespace ozu
