// The vector font: the advance rule (glyph width, small glyphs for lower case, letter and pair spacing, the two
// in-text style codes), measuring, glyph stroking on the screen and in the world plane, and line breaking.
// The glyph records and the character tables are built by effects/font_glyph_tables.
#pragma once

#include <cstddef>
#include <cstdint>

#include "draw/glow_lines.h"
#include "effects/font_glyph_tables.h"
#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"

namespace ozu {

using vos::be;

// Font constants (font units: a capital is 1 high; widths are in the same unit).
constexpr float kLetterSpacing = 0.18f;
constexpr float kPairSpacingAV = -0.04f;
constexpr float kPairSpacingLT = -0.02f;
constexpr float kPairSpacingAT = 0.0f;
constexpr float kPairSpacingAY = 0.0f;
constexpr float kSmallGlyphScale = 0.75f;
// Vertical offset of a small glyph (times its height) so that its foot stays on the line; also the lift of the
// shifted style (times the height).
constexpr float kSmallGlyphDrop = 1.0f - kSmallGlyphScale;
constexpr float kWorldGlyphCapLength = 1.0f;
constexpr float kStrokeEndThreshold = kGlyphEndMarker;

// Style codes inside a text: 4 toggles the shifted style (bit 0), 7 the half-height style (bit 1).
constexpr uint8_t kStyleShiftCode = 4;
constexpr uint8_t kStyleHalfHeightCode = 7;
constexpr uint32_t kStyleShift = 1;
constexpr uint32_t kStyleHalfHeight = 2;
// Icon codes whose first strokes glow and whose remaining strokes are drawn as core lines only.
constexpr uint8_t kIconCodeA = 3;
constexpr int kIconGlowStrokesA = 4;
constexpr uint8_t kIconCodeB = 5;
constexpr int kIconGlowStrokesB = 5;

// Non-zero switches pair spacing off.
extern vos::GuestGlobal<uint8_t> g_font_kerning_disabled;

// One line made by WrapText: the guest address of its first byte in the text and its length in bytes.
struct LineSpan {
  /* 0x0 */ be<uint32_t> start;
  /* 0x4 */ be<int32_t> length;
};
static_assert(offsetof(LineSpan, length) == 4);
static_assert(sizeof(LineSpan) == 8);

struct VectorFont {
  // The advance of character c followed by next, in font units; codes 4 and 7 toggle a style bit and give 0.
  static float LookupGlyph(int32_t c, int32_t next, be<uint32_t>* style);
  // Counts every glyph's strokes and fills the index and full-size tables; run once at start-up before any
  // text is drawn (effects/font_glyph_tables.cpp).
  static void BuildGlyphTables();
  // Makes `target` draw the glyph of `source` as a small glyph (low bytes are the codes).
  static void AliasGlyph(int32_t target, int32_t source);
};

// Width of a zero-terminated text in font units.
float MeasureString(const char* text);
// Width of its first `count` characters, the last taken as followed by nothing.
float MeasureStringAlt(const char* text, int32_t count);

// Strokes glyph c at (x, y) on the screen (batches 3 and 4) and returns its advance times scale_x.
float DrawGlyph(float x, float y, float scale_x, float scale_y, int32_t c, const ColourRecord* colour, int32_t next,
                be<uint32_t>* style);
// The same in the world plane z = 0 (batches 1 and 2).
float DrawGlyphInWorld(float x, float y, float scale_x, float scale_y, int32_t c, const ColourRecord* colour,
                       int32_t next, be<uint32_t>* style);

// Breaks a zero-terminated text (in guest memory) into at most max_lines lines no wider than max_width; returns
// the number of lines written. Only spaces separate words; the last line takes whatever text is left.
int32_t WrapText(LineSpan* lines, int32_t max_lines, const char* text, float scale, float max_width);

}  // namespace ozu
