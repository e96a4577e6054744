/*
 * Draws one of eight diagnostic images, picked by the value of g_screen_test_pattern. Patterns 0
 * to 6 are built from screen lines: small helpers wrap points and colours in guest byte order and
 * pass them to the two exported line functions, which share one line width. Pattern 7 instead
 * fills the overlay's core and cap batches with text and draws them itself. Pattern 3 also
 * advances the shared random generator, so showing it changes the numbers that later users of that
 * generator get.
 */
#include "render/test_patterns.h"

#include "draw/glow_lines.h"
#include "draw/line_batch.h"
#include "draw/string_drawing.h"
#include "render/blend.h"
#include "render/camera.h"
#include "render/layers.h"
#include "render/render_targets.h"
#include "render/render_tunables.h"
#include "shaders/graphics_device_handle.h"
#include "shaders/shader_programs.h"
#include "vos/gpu/graphics_device.h"
#include "vos/memory/guest_global.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

namespace {

VOS_GUEST_TEXT(g_pattern_text, kPatternText);

// Holds its coordinates in guest byte order so that the array can go straight to the line
// functions. A temporary passed to a helper lives until that call returns.
struct Point {
  be<float> v[2];
  Point(float x, float y) : v{x, y} {}
};
struct Colour {
  be<float> v[4];
  Colour(float r, float g, float b, float a) : v{r, g, b, a} {}
  // Alpha takes the intensity as well: the first hue at l = 6 gives (6, 0.6, 0.6, 6). Patterns 0
  // to 3 use alpha 0 instead.
  static Colour FromHue(const Hue& h, float l) { return Colour(l * h.r, l * h.g, l * h.b, l); }
};

void Fixed(const Point& a, const Point& b, const Colour& c, uint8_t additive = 0) {
  DrawScreenLineFixed(a.v, b.v, c.v, additive);
}
void Gradient(const Point& a, const Point& b, const Colour& ca, const Colour& cb) {
  DrawScreenLineGradient(a.v, b.v, ca.v, cb.v, 0);
}

// Both diagonals of a cell.
void Cross(float x0, float y0, float x1, float y1, const Colour& c) {
  Fixed(Point(x0, y0), Point(x1, y1), c);
  Fixed(Point(x1, y0), Point(x0, y1), c);
}

// Rewinds a batch to empty. The text pattern does this before filling, so no earlier lines are
// drawn with it, and again after drawing, so its rows don't stay behind in the shared batches.
void ResetBatch(int k) {
  LineBatch* batch = LineBatchNumber(k);
  batch->entry_count = 0;
  batch->write_base = 0u;
  batch->used = 0;
}

void DrawTextPattern(vos::PPCContext& ctx) {
  ResetBatch(kOverlayCoreBatch);
  ResetBatch(kOverlayCapBatch);
  LineBatch::BeginImmediate(LineBatchNumber(kOverlayCoreBatch));
  LineBatch::BeginImmediate(LineBatchNumber(kOverlayCapBatch));
  for (int i = 0; i < 36; ++i) {
    // Thirty-six rows make six intensity steps of six hues. Row 8 has q = 1 and r = 2, so l = 2.5
    // and the colour is (0.25, 2.5, 0.25, 2.5); the last row reaches l = 10.5.
    int q = i / 6, r = i % 6;
    float l = 2.0f * float(q) + 0.5f;
    ColourRecord colour{l * kPatternHues[r].r, l * kPatternHues[r].g, l * kPatternHues[r].b, l};
    // kPatternTextY is passed twice, as the first row's position and as the glyph height scale, so
    // changing it both moves and resizes the text. The last row lies at 8 + 35 * 9.5 = 340.5,
    // inside the 360-high space.
    DrawStringCentred(ctx, kPatternTextX, kPatternTextY + float(i) * kPatternTextStep, kPatternTextScale,
                      kPatternTextY, &colour, g_pattern_text.host());
  }
  // Both batches are closed, in the reverse of their opening order, before either is drawn.
  LineBatch::Close(LineBatchNumber(kOverlayCapBatch));
  LineBatch::Close(LineBatchNumber(kOverlayCoreBatch));
  SelectShaderProgram(BuiltinProgram(kProgramUiCore));
  vos::gpu::GraphicsDevice::SetBlendState(GraphicsDeviceHandle(), 0, kBlendAdditive);
  SetCameraTransformScaled();
  LineBatch::Draw(LineBatchNumber(kOverlayCoreBatch));
  SelectShaderProgram(BuiltinProgram(kProgramUiGlow));
  LineBatch::Draw(LineBatchNumber(kOverlayCapBatch));
  // The glow program was needed only for the cap batch; the core program is left selected for
  // whatever draws next.
  SelectShaderProgram(BuiltinProgram(kProgramUiCore));
  ResetBatch(kOverlayCoreBatch);
  ResetBatch(kOverlayCapBatch);
}

}  // namespace

void DrawScreenLineFixed(const be<float>* a, const be<float>* b, const be<float>* colour, uint8_t additive) {
  DrawScreenLineColours(a, b, colour, colour, additive, kPatternLineWidth);
}

void DrawScreenLineGradient(const be<float>* a, const be<float>* b, const be<float>* colour_a,
                            const be<float>* colour_b, uint8_t additive) {
  DrawScreenLineColours(a, b, colour_a, colour_b, additive, kPatternLineWidth);
}

void RandomPoint2D(be<float>* out, RandomGenerator* generator, float scale) {
  // Two separate statements fix the order in which the generator is consumed. Swapping them would
  // exchange the coordinates for the same seed.
  out[1] = (float(RandomGenerator::Next(generator)) * kRandomFloatScale) * scale;
  out[0] = (float(RandomGenerator::Next(generator)) * kRandomFloatScale) * scale;
}

void DrawScreenTestPattern(vos::PPCContext& ctx) {
  const float ga = kPatternGa, gb = kPatternGb, px = kPatternPx;
  switch (g_screen_test_pattern->value) {
    case 0:
      for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 8; ++j) {
          // The intensity rises by 1 per cell, from 0.5 to 39.5. Row 1, column 2 has m = 10.5,
          // giving the colour (5.25, 1.05, 10.5, 0) and a cross from (390, 250) to (420, 280).
          float m = float(8 * i + j) + 0.5f;
          Cross(float(j) * px + ga, float(i) * gb + ga, float(j) * px + gb, float(i + 1) * gb,
                Colour(0.5f * m, kPatternLow * m, m, 0.0f));
        }
      break;
    case 1:
      Gradient(Point(kPatternRampStart[0], kPatternRampStart[1]), Point(kPatternRampEnd[0], kPatternRampEnd[1]),
               Colour(0.0f, 0.0f, 0.0f, 0.0f), Colour(0.5f, kPatternLow, 1.0f, 0.0f));
      break;
    case 2:
      Fixed(Point(0.0f, 0.0f), Point(kPatternLineEnd[0], kPatternLineEnd[1]),
            Colour(kPatternLineColour[0], kPatternLineColour[1], kPatternLineColour[2], 0.0f));
      break;
    case 3: {
      // This pattern follows the real size of the main surface, while the others use fixed
      // coordinates.
      float w = float(int32_t(g_render_sizes->main_width)), h = float(int32_t(g_render_sizes->main_height));
      Colour colour(kPatternRandomColour[0], kPatternRandomColour[1], kPatternRandomColour[2], 0.0f);
      for (int n = 0; n < kPatternRandomLines; ++n) {
        Point b(0.0f, 0.0f), a(0.0f, 0.0f);
        // The end point is drawn before the start point. Each line takes four random numbers, so
        // 500 lines consume 2000 per call.
        RandomPoint2D(b.v, g_random.get(), 1.0f);
        b.v[0] = b.v[0] * w;
        b.v[1] = b.v[1] * h;
        RandomPoint2D(a.v, g_random.get(), 1.0f);
        a.v[0] = a.v[0] * w;
        a.v[1] = a.v[1] * h;
        // Additive, so crossings add up and grow brighter than a single line.
        Fixed(a, b, colour, 1);
      }
      break;
    }
    case 4:
      for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 8; ++c) {
          float l = float(5 * c + 1);
          // Rows are 110 apart and each cross is 30 high: row 2 runs from y = 330 to 360.
          // Intensities across the columns are 1, 6, 11 and so on up to 36.
          Cross(float(c) * px + ga, float(r + 1) * ga, float(c) * px + gb, float(r) * ga + gb,
                Colour::FromHue(kPatternHues[r], l));
        }
      break;
    case 5:
      for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 8; ++c) {
          float l = float(5 * c + 1);
          float x = float(c) * px + ga;
          // Each ramp is 50 long and runs from one hue to the next. The last row reads entry 6 of
          // the table, which repeats the first hue and so closes the circle without an index past
          // the end.
          Gradient(Point(x, float(r + 1) * ga), Point(x, kPatternGc + float(r) * ga),
                   Colour::FromHue(kPatternHues[r], l), Colour::FromHue(kPatternHues[r + 1], l));
        }
      break;
    case 6:
      for (int c = 0; c < 8; ++c) {
        float l = float(5 * c + 1);
        float x = float(c) * px + ga;
        // Starts at black with alpha 1, not 0, and climbs to an equal value in all four
        // components; column 3 ends at 16.
        Gradient(Point(x, ga), Point(x, kPatternGreyEnd), Colour(0.0f, 0.0f, 0.0f, 1.0f), Colour(l, l, l, l));
      }
      break;
    case 7:
      DrawTextPattern(ctx);
      break;
    default:
      break;
  }
}

VOS_GUEST_FUNCTION(DrawScreenTestPattern);
VOS_GUEST_FUNCTION(DrawScreenLineFixed);
VOS_GUEST_FUNCTION(DrawScreenLineGradient);
VOS_GUEST_FUNCTION(RandomPoint2D);

}  // namespace ozu
