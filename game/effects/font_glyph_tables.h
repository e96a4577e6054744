// The vector font's glyph records and the two character tables built over them once at start-up: which glyph
// draws a character code and whether the character is drawn at full size. Lower-case letters, plain and
// accented, borrow their capital's glyph as a small glyph.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"

namespace ozu {

using vos::be;

constexpr int kGlyphCount = 123;
constexpr int kGlyphStrokeSlots = 22;
// A stroke slot whose x0 is below this ends a glyph's stroke list.
constexpr float kGlyphEndMarker = -1000.0f;

struct GlyphStroke {
  /* 0x00 */ be<float> x0;
  /* 0x04 */ be<float> y0;
  /* 0x08 */ be<float> x1;
  /* 0x0C */ be<float> y1;
};
static_assert(sizeof(GlyphStroke) == 16);

// One glyph: strokes in glyph units (x times the drawn width, y times the drawn height; y grows downwards, the
// capitals span 0 to 1).
struct GlyphRecord {
  /* 0x000 */ uint8_t code;
  /* 0x001 */ uint8_t cleared[3];
  /* 0x004 */ be<float> width;  // advance before spacing, also the horizontal stroke scale
  /* 0x008 */ GlyphStroke strokes[kGlyphStrokeSlots];
  /* 0x168 */ be<int32_t> stroke_count;  // written by the table builder
};
static_assert(offsetof(GlyphRecord, width) == 4);
static_assert(offsetof(GlyphRecord, strokes) == 8);
static_assert(offsetof(GlyphRecord, stroke_count) == 360);
static_assert(sizeof(GlyphRecord) == 364);

using GlyphTable = std::array<GlyphRecord, kGlyphCount>;
using GlyphByteTable = std::array<uint8_t, 256>;

extern vos::GuestGlobal<GlyphTable> g_font_glyphs;
extern vos::GuestGlobal<GlyphByteTable> g_glyph_index;
extern vos::GuestGlobal<GlyphByteTable> g_glyph_full_size;

// The authored glyph set in host form, compiled from the font source by the font builder.
struct AuthoredGlyph {
  uint8_t code;
  float width;
  int stroke_count;
  float strokes[kGlyphStrokeSlots - 1][4];
};
extern const AuthoredGlyph kAuthoredGlyphs[kGlyphCount];

// Writes the authored glyph set into g_font_glyphs (the image's initial glyph data).
void WriteFontGlyphRecords();

}  // namespace ozu
