/*
 * Turns character codes into strokes and widths for the vector font. LookupGlyph is the one source
 * of advances: measuring, drawing and wrapping all call it, so their widths agree. It also toggles
 * bits in a style word when it meets a style code, which is why callers keep one such word for a
 * run of text and feed the characters in order. PlaceGlyph adds the position and size of the
 * strokes and leaves the actual line drawing to a callback for the screen or the world.
 */
#include "draw/vector_font.h"

#include <cmath>

#include "vos/memory/guest_ptr.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

// Non-zero turns off the pair table only; the ordinary letter spacing still applies.
VOS_GUEST_GLOBAL(uint8_t, g_font_kerning_disabled);

namespace {

constexpr int32_t kSpace = ' ';

struct PairSpacing {
  char c, next;
  float spacing;
};
// Letters are listed as capitals because LookupGlyph converts both characters before it searches.
// The order of a pair matters, so AV and VA have separate entries.
constexpr PairSpacing kPairSpacings[] = {
    {'W', 'A', kPairSpacingAV}, {'W', char(kStyleHalfHeightCode), kPairSpacingLT},
    {'A', 'W', kPairSpacingAV}, {'A', 'V', kPairSpacingAV},
    {'A', 'T', kPairSpacingAT}, {'A', 'Y', kPairSpacingAY},
    {'L', 'V', kPairSpacingAV}, {'L', 'Y', kPairSpacingAV},
    {'L', 'T', kPairSpacingLT}, {'V', 'A', kPairSpacingAV},
    {'T', 'A', kPairSpacingAT}, {'F', 'A', kPairSpacingAT},
    {'Y', 'A', kPairSpacingAY},
};

inline bool IsLowerLetter(int32_t c) { return c >= 'a' && c <= 'z'; }

// The cast maps negative codes, which come from sign-extended characters above 127, to 128 to 255
// so they can index the table.
inline const GlyphRecord& GlyphOf(int32_t c) { return (*g_font_glyphs)[(*g_glyph_index)[uint8_t(c)]]; }

// Places and strokes one glyph; `emit` draws a stroke (index i of the glyph) between two points.
template <typename Emit>
float PlaceGlyph(float x, float y, float scale_x, float scale_y, int32_t c, int32_t next, be<uint32_t>* style,
                 Emit&& emit) {
  const GlyphRecord& g = GlyphOf(c);
  float w = float(g.width) * scale_x;
  float h = scale_y;
  // This call must come before the style is read and before the early return, because it is what
  // toggles the style for a style code.
  float advance = VectorFont::LookupGlyph(c, next, style) * scale_x;
  if (c == kStyleShiftCode || c == kStyleHalfHeightCode) return advance;
  uint32_t flags = *style;
  if (flags & kStyleShift) y = y - scale_y * kSmallGlyphDrop;
  if (flags & kStyleHalfHeight) {
    // Half the height, moved by the other half: with y = 100 and scale_y = 20 the glyph starts at
    // 110 with a height of 10.
    h = scale_y * 0.5f;
    y = y + h;
  }
  if (IsLowerLetter(c) || (*g_glyph_full_size)[uint8_t(c)] == 0) {
    // Uses the height left by the style step, so a small glyph in half-height style is reduced by
    // both factors.
    y = y + h * kSmallGlyphDrop;
    w = w * kSmallGlyphScale;
    h = h * kSmallGlyphScale;
  }
  int32_t count = g.stroke_count;
  if (count > kGlyphStrokeSlots) count = kGlyphStrokeSlots;
  for (int32_t i = 0; i < count; ++i) {
    const GlyphStroke& s = g.strokes[i];
    // Stroke coordinates are fractions of the glyph's width and height, measured from its corner
    // at (x, y).
    float x0 = std::fma(float(s.x0), w, x), y0 = std::fma(float(s.y0), h, y);
    float x1 = std::fma(float(s.x1), w, x), y1 = std::fma(float(s.y1), h, y);
    emit(i, x0, y0, x1, y1);
  }
  return advance;
}

}  // namespace

// Gives the advance at scale 1, including the gap to the next character. Style codes flip their
// bit and take no width, so the same code switches a style on and off again.
float VectorFont::LookupGlyph(int32_t c, int32_t next, be<uint32_t>* style) {
  if (c == kStyleShiftCode) {
    *style = uint32_t(*style) ^ kStyleShift;
    return 0.0f;
  }
  if (c == kStyleHalfHeightCode) {
    *style = uint32_t(*style) ^ kStyleHalfHeight;
    return 0.0f;
  }
  float s = 1.0f;
  if (IsLowerLetter(c)) {
    // Lowercase letters are drawn as reduced capitals: 'a' (97) becomes 'A' (65) with the small
    // scale.
    c -= 32;
    s = kSmallGlyphScale;
  } else if ((*g_glyph_full_size)[uint8_t(c)] == 0) {
    s = kSmallGlyphScale;
  }
  if (IsLowerLetter(next)) next -= 32;
  // The last character of a text has no gap after it.
  float spacing = next == 0 ? 0.0f : kLetterSpacing;
  if (*g_font_kerning_disabled == 0) {
    for (const PairSpacing& p : kPairSpacings)
      if (c == p.c && next == p.next) {
        // The pair value replaces the letter spacing and is not added to it.
        spacing = p.spacing;
        break;
      }
  }
  // Only the glyph width is reduced for small glyphs; the spacing is added at full size.
  return std::fma(float(GlyphOf(c).width), s, spacing);
}

float MeasureString(const char* text) {
  be<uint32_t> style(0u);
  float width = 0.0f;
  for (const char* p = text; *p; ++p) width = width + VectorFont::LookupGlyph(int8_t(p[0]), int8_t(p[1]), &style);
  return width;
}

// Measures exactly count characters without needing a terminator. The last one is treated as the
// end of the text, even if more characters follow in memory.
float MeasureStringAlt(const char* text, int32_t count) {
  be<uint32_t> style(0u);
  float width = 0.0f;
  for (int32_t i = 0; i < count; ++i) {
    int32_t next = i + 1 < count ? int8_t(text[i + 1]) : 0;
    width = width + VectorFont::LookupGlyph(int8_t(text[i]), next, &style);
  }
  return width;
}

float DrawGlyph(float x, float y, float scale_x, float scale_y, int32_t c, const ColourRecord* colour, int32_t next,
                be<uint32_t>* style) {
  // The first strokes of the two icon glyphs glow and the rest are plain core lines. For other
  // characters the limit equals the most strokes PlaceGlyph emits, so all of them glow.
  int glow_strokes = c == kIconCodeA ? kIconGlowStrokesA : c == kIconCodeB ? kIconGlowStrokesB : kGlyphStrokeSlots;
  return PlaceGlyph(x, y, scale_x, scale_y, c, next, style, [&](int i, float x0, float y0, float x1, float y1) {
    if (i < glow_strokes)
      DrawGlowLine2D(x0, y0, x1, y1, colour);
    else
      DrawLine2DCore(x0, y0, x1, y1, colour, colour);
  });
}

float DrawGlyphInWorld(float x, float y, float scale_x, float scale_y, int32_t c, const ColourRecord* colour,
                       int32_t next, be<uint32_t>* style) {
  return PlaceGlyph(x, y, scale_x, scale_y, c, next, style, [&](int, float x0, float y0, float x1, float y1) {
    // World glyphs lie in the plane z = 0, with a fourth component of 1.
    be<float> a[4] = {x0, y0, 0.0f, 1.0f};
    be<float> b[4] = {x1, y1, 0.0f, 1.0f};
    DrawGlowLine3D(a, b, colour, kWorldGlyphCapLength);
  });
}

// Splits text into spans that point into the text itself, so it must outlive them, and they are
// not zero-terminated. The loop fills at most max_lines - 1 entries; whatever is left goes into
// the last one unwrapped, however wide it is.
int32_t WrapText(LineSpan* lines, int32_t max_lines, const char* text, float scale, float max_width) {
  const char* p = text;
  while (*p == kSpace) ++p;
  int32_t count = 0;
  for (int32_t n = 1; *p != 0 && n < max_lines; ++n) {
    const char* start = p;
    float width = 0.0f;
    be<uint32_t> style(0u);
    // Stops after the character that reaches max_width, so p is already past it.
    while (*p != 0 && width < max_width) {
      width = std::fma(VectorFont::LookupGlyph(int8_t(p[0]), int8_t(p[1]), &style), scale, width);
      ++p;
    }
    if (*p != 0) {
      // Goes back to the last space, or cuts the word at p if there is none. With "AB CD", an
      // advance of 10 per character and max_width 35, p stops at index 4, returns to the space at
      // 2, and the next line starts at 3.
      for (const char* k = p; k > start; --k)
        if (*k == kSpace) {
          p = k;
          break;
        }
      while (p > start && p[-1] == kSpace) --p;
    }
    lines[count].start = vos::HostToGuest(start);
    lines[count].length = int32_t(p - start);
    ++count;
    while (*p == kSpace) ++p;
  }
  // Text remains here only if the line limit ended the loop. With max_lines of 0 or less nothing
  // is written and the result is 0.
  if (*p == 0) return count;
  if (count < max_lines) {
    const char* end = p;
    while (*end) ++end;
    lines[count].start = vos::HostToGuest(p);
    lines[count].length = int32_t(end - p);
    return count + 1;
  }
  return count;
}

VOS_GUEST_FUNCTION(VectorFont::LookupGlyph);
VOS_GUEST_FUNCTION(MeasureString);
VOS_GUEST_FUNCTION(MeasureStringAlt);
VOS_GUEST_FUNCTION(DrawGlyph);
VOS_GUEST_FUNCTION(DrawGlyphInWorld);
VOS_GUEST_FUNCTION(WrapText);

}  // namespace ozu
