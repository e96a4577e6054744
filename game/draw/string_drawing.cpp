/*
 * Formats a text once into a local buffer, works out its horizontal scale and starting pen
 * position, then strokes it character by character. Callers differ in two ways: the guest entries
 * first wrap the caller's registers as format arguments, and the screen and world members pass a
 * different glyph routine. Everything meets in DrawFormatted, so placement, squeezing and the
 * length limit behave alike for both. The width comes from MeasureString, which uses the same
 * glyph advances as the drawing, so right-aligned and centred text ends where the measurement
 * says.
 */
#include "draw/string_drawing.h"

#include <cmath>

#include "draw/vector_font.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

namespace {

using GlyphRoutine = float (*)(float, float, float, float, int32_t, const ColourRecord*, int32_t, be<uint32_t>*);

// Positions of the variadic arguments: after x, y, the two scales, the colour and the format; the fit members
// also take max_width among the floats.
constexpr uint32_t kPlainVarArgPosition = 6, kPlainVarArgFpr = 5;
// Four floats come first in the plain members and five in the fit members, so each register number
// is one more than the floats before it. Adding a parameter ahead of the format means changing
// both values of the pair.
constexpr uint32_t kFitVarArgPosition = 7, kFitVarArgFpr = 6;

// Each glyph routine returns its advance, which moves the pen for the next character. The
// following character is passed along because spacing depends on the pair; the last character sees
// the terminating zero.
void Stroke(GlyphRoutine glyph, const char* text, float pen, float y, float scale, float scale_y,
            const ColourRecord* colour) {
  // One style word serves the whole string, because style codes in the text toggle bits that later
  // glyphs read. Starting from 0 keeps a toggle left on in one string from reaching the next.
  be<uint32_t> style(0u);
  for (const char* p = text; *p; ++p) pen = pen + glyph(pen, y, scale, scale_y, int8_t(p[0]), colour, int8_t(p[1]), &style);
}

// The text is measured only for a fit or for a placement other than kStart; a plain left-placed
// string goes straight to Stroke at x with scale_x.
void DrawFormatted(GlyphRoutine glyph, StringPlacement placement, bool fit, float x, float y, float scale_x,
                   float scale_y, float max_width, const ColourRecord* colour, const char* format,
                   vos::crt::FormatArgs& args) {
  // The formatter always ends the text inside the buffer, so a longer text is cut to 255 characters.
  char text[kStringBufferSize];
  vos::crt::FormatToBuffer(text, kStringBufferSize, format, args);
  float scale = scale_x;
  float pen = x;
  if (fit || placement != StringPlacement::kStart) {
    // This is the width at scale 1, so it has to be multiplied by the final scale before it is
    // compared or used for placement.
    float w = MeasureString(text);
    if (fit) {
      float s = w * scale_x;
      // For example, w = 10, scale_x = 2 and max_width = 15 give s = 20, q = 0.1 and scale = 1.5,
      // a drawn width of 15. Narrower text keeps scale_x, and scale_y is never touched.
      if (s > max_width) {
        float q = scale_x / s;
        scale = max_width * q;
      }
    }
    // Placement comes after the squeeze because it needs the final scale. With x = 100, w = 10 and
    // scale = 1.5 the pen starts at 85 for kEnd and at 92.5 for kCentre.
    if (placement == StringPlacement::kEnd) pen = std::fma(-w, scale, x);
    if (placement == StringPlacement::kCentre) pen = std::fma(-(w * scale), 0.5f, x);
  }
  Stroke(glyph, text, pen, y, scale, scale_y, colour);
}

}  // namespace

void DrawScreenString(StringPlacement placement, bool fit, float x, float y, float scale_x, float scale_y,
                      float max_width, const ColourRecord* colour, const char* format, vos::crt::FormatArgs& args) {
  DrawFormatted(&DrawGlyph, placement, fit, x, y, scale_x, scale_y, max_width, colour, format, args);
}

void DrawWorldString(float x, float y, float scale_x, float scale_y, const ColourRecord* colour, const char* format,
                     vos::crt::FormatArgs& args) {
  // World text has no placement or fit of its own; the 0.0f is not read because fit is false.
  DrawFormatted(&DrawGlyphInWorld, StringPlacement::kStart, false, x, y, scale_x, scale_y, 0.0f, colour, format,
                args);
}

void DrawString(vos::PPCContext& ctx, float x, float y, float scale_x, float scale_y, const ColourRecord* colour,
                const char* format) {
  vos::crt::RegisterArgs args(ctx, kPlainVarArgPosition, kPlainVarArgFpr);
  DrawScreenString(StringPlacement::kStart, false, x, y, scale_x, scale_y, 0.0f, colour, format, args);
}

void DrawStringRight(vos::PPCContext& ctx, float x, float y, float scale_x, float scale_y,
                     const ColourRecord* colour, const char* format) {
  vos::crt::RegisterArgs args(ctx, kPlainVarArgPosition, kPlainVarArgFpr);
  DrawScreenString(StringPlacement::kEnd, false, x, y, scale_x, scale_y, 0.0f, colour, format, args);
}

void DrawStringCentred(vos::PPCContext& ctx, float x, float y, float scale_x, float scale_y,
                       const ColourRecord* colour, const char* format) {
  vos::crt::RegisterArgs args(ctx, kPlainVarArgPosition, kPlainVarArgFpr);
  DrawScreenString(StringPlacement::kCentre, false, x, y, scale_x, scale_y, 0.0f, colour, format, args);
}

void DrawStringFit(vos::PPCContext& ctx, float x, float y, float scale_x, float scale_y, float max_width,
                   const ColourRecord* colour, const char* format) {
  // The fit entries need the second pair of positions, since max_width takes one more float
  // register and one more argument position than in the plain entries.
  vos::crt::RegisterArgs args(ctx, kFitVarArgPosition, kFitVarArgFpr);
  DrawScreenString(StringPlacement::kStart, true, x, y, scale_x, scale_y, max_width, colour, format, args);
}

void DrawStringFitRight(vos::PPCContext& ctx, float x, float y, float scale_x, float scale_y, float max_width,
                        const ColourRecord* colour, const char* format) {
  vos::crt::RegisterArgs args(ctx, kFitVarArgPosition, kFitVarArgFpr);
  DrawScreenString(StringPlacement::kEnd, true, x, y, scale_x, scale_y, max_width, colour, format, args);
}

void DrawStringFitCentred(vos::PPCContext& ctx, float x, float y, float scale_x, float scale_y, float max_width,
                          const ColourRecord* colour, const char* format) {
  vos::crt::RegisterArgs args(ctx, kFitVarArgPosition, kFitVarArgFpr);
  DrawScreenString(StringPlacement::kCentre, true, x, y, scale_x, scale_y, max_width, colour, format, args);
}

void DrawStringInWorld(vos::PPCContext& ctx, float x, float y, float scale_x, float scale_y,
                       const ColourRecord* colour, const char* format) {
  vos::crt::RegisterArgs args(ctx, kPlainVarArgPosition, kPlainVarArgFpr);
  DrawWorldString(x, y, scale_x, scale_y, colour, format, args);
}

VOS_GUEST_FUNCTION(DrawString);
VOS_GUEST_FUNCTION(DrawStringRight);
VOS_GUEST_FUNCTION(DrawStringCentred);
VOS_GUEST_FUNCTION(DrawStringFit);
VOS_GUEST_FUNCTION(DrawStringFitRight);
VOS_GUEST_FUNCTION(DrawStringFitCentred);
VOS_GUEST_FUNCTION(DrawStringInWorld);

}  // namespace ozu
