/*
 * Gives a place a colour by weighting six palette colours with the inverse square distance to six
 * points on a turning circle. InitColourField has to set the phase, spacing and palette before the
 * first lookup. AdvanceColourPhase then moves the shared phase, which CycleColour reads afresh at
 * each call, so the colour at a fixed place drifts with time. RandomPaletteColour reads the
 * palette directly, and DrawColourCycledShape samples the field across the arena.
 */
#include "effects/colour_cycle.h"

#include <cmath>

#include "draw/video_mode.h"
#include "effects/arena_bounds.h"
#include "foundation/random.h"
#include "vos/crt/startup.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

VOS_GUEST_GLOBAL(be<float>, g_colour_phase);
VOS_GUEST_GLOBAL(ColourPalette, g_colour_palette);
VOS_GUEST_GLOBAL(be<float>, g_colour_field_spacing);

OZU_FLOAT_RANGE_VARIABLE("11.effects.colour.0", g_colour_field_radius, "ColourFieldRadius", 200.0f, 0.0f, 1000.0f);
OZU_FLOAT_RANGE_VARIABLE("11.effects.colour.1", g_colour_field_offset, "ColourFieldOffset", 200.0f, -1000.0f,
                         1000.0f);
OZU_FLOAT_RANGE_VARIABLE("11.effects.colour.2", g_colour_phase_rate, "ColourPhaseRate", 0.5f, 0.0f, 10.0f);
OZU_FLAG_VARIABLE("11.effects.colour.3", g_colour_grid_enabled, "ColourGrid", false);

namespace {

// Red, orange, yellow, green, blue, violet.
constexpr float kPalette[3][kPaletteColours] = {
    {1.0f, 1.0f, 1.0f, 0.2f, 0.2f, 0.8f},
    {0.2f, 0.5f, 1.0f, 1.0f, 0.4f, 0.2f},
    {0.2f, 0.1f, 0.2f, 0.3f, 1.0f, 1.0f},
};

void InitColourField() {
  *g_colour_phase = kColourPhaseStart;
  *g_colour_field_spacing = kColourFieldSpacing;
  // The table has one row per channel, so a colour is a column: k = 1 reads 1.0, 0.5 and 0.2, the
  // orange.
  for (int k = 0; k < kPaletteColours; ++k) {
    g_colour_palette->red[k] = kPalette[0][k];
    g_colour_palette->green[k] = kPalette[1][k];
    g_colour_palette->blue[k] = kPalette[2][k];
  }
}

}  // namespace

void AdvanceColourPhase() {
  *g_colour_phase = std::fmaf(g_colour_phase_rate->value, *g_frame_delta, *g_colour_phase);
}

ColourRecord* CycleColour(ColourRecord* out, const Vector4* position, float offset) {
  float step = kColourFieldStepScale * *g_colour_field_spacing;
  float radius = g_colour_field_radius->value;
  float height = g_colour_field_offset->value;
  float phase = *g_colour_phase;
  float x = position->x, y = position->y, z = position->z, w = position->w;
  float weight[kPaletteColours];
  for (int k = 0; k < kPaletteColours; ++k) {
    float theta = (phase + float(k) * step) + offset;
    float s = float(std::sin(double(theta)));
    float c = float(std::cos(double(theta)));
    float px = radius * c;
    // Only y is shifted, so the circle's centre is (0, height). With the defaults of 200 and 200
    // it spans y from 0 to 400 and passes through the origin.
    float py = radius * s + height;
    // The points lie at z = 0 and w = 1, so an ordinary position with w = 1 adds nothing through
    // dw.
    float dy = y - py, dw = w - 1.0f, dx = x - px;
    float d2 = (dy * dy + (dw * dw + z * z)) + dx * dx;
    // The negated comparison also catches a NaN distance. A place exactly on a point gets weight
    // 1,000,000 there, against 0.000025 for a point 200 away, so that point's colour wins.
    if (!(d2 >= kColourFieldMinDistanceSq)) d2 = kColourFieldMinDistanceSq;
    weight[k] = 1.0f / d2;
  }
  // Float addition depends on its order, so regrouping this sum can change the last bits of the
  // colours.
  float total = ((((weight[4] + weight[5]) + weight[3]) + weight[2]) + weight[1]) + weight[0];
  float inv = 1.0f / total;
  float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
  for (int k = 0; k < kPaletteColours; ++k) {
    float n = weight[k] * inv;
    r += n * g_colour_palette->red[k];
    g += n * g_colour_palette->green[k];
    b += n * g_colour_palette->blue[k];
    // The normalised weights add up to 1, so alpha comes out as 1 apart from rounding.
    a += n;
  }
  out->red = r;
  out->green = g;
  out->blue = b;
  out->alpha = a;
  return out;
}

ColourRecord* RandomPaletteColour(ColourRecord* out, float alpha) {
  out->alpha = alpha;
  uint32_t k = RandomGenerator::Next(g_random.get()) % kPaletteColours;
  out->red = g_colour_palette->red[k];
  out->green = g_colour_palette->green[k];
  out->blue = g_colour_palette->blue[k];
  return out;
}

void DrawColourCycledShape() {
  if (g_colour_grid_enabled->value == 0) return;
  float hx = *g_arena_extent, hy = *g_arena_bounds;
  // Only the height needs a test, since a width of zero or less leaves the inner loop empty.
  if (!(hy > 0.0f)) return;
  // The lattice starts on the lower edge and leaves out the upper one: a half-height of 100 gives
  // rows at -100, -60, -20, 20 and 60.
  for (float y = -hy; y < hy; y += kColourGridSpacing) {
    for (float x = -hx; x < hx; x += kColourGridSpacing) {
      Vector4 at;
      at.x = x;
      at.y = y;
      at.z = 0.0f;
      at.w = 1.0f;
      ColourRecord c;
      CycleColour(&c, &at, 0.0f);
      c.red = c.red * kColourGridBrightness;
      c.green = c.green * kColourGridBrightness;
      c.blue = c.blue * kColourGridBrightness;
      c.alpha = c.alpha * kColourGridBrightness;
      be<float> a[4] = {x - kColourGridArm, y, 0.0f, 1.0f}, b[4] = {x + kColourGridArm, y, 0.0f, 1.0f};
      DrawGlowLine3D(a, b, &c, kColourGridLineWidth);
      be<float> d[4] = {x, y - kColourGridArm, 0.0f, 1.0f}, e[4] = {x, y + kColourGridArm, 0.0f, 1.0f};
      DrawGlowLine3D(d, e, &c, kColourGridLineWidth);
    }
  }
}

VOS_GUEST_FUNCTION(InitColourField);
VOS_STATIC_INITIALIZER("11.effects.colour.field", InitColourField);
VOS_GUEST_FUNCTION(AdvanceColourPhase);
VOS_GUEST_FUNCTION(CycleColour);
VOS_GUEST_FUNCTION(RandomPaletteColour);
VOS_GUEST_FUNCTION(DrawColourCycledShape);

}  // namespace ozu
