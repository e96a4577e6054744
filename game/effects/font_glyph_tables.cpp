/*
 * Fills the glyph records from the authored set and builds the lookup from character code to
 * glyph. WriteFontGlyphRecords runs as a static initializer and must come before BuildGlyphTables,
 * which counts strokes and fills both byte tables; AliasGlyph then changes single entries.
 */
#include "effects/font_glyph_tables.h"

#include "draw/vector_font.h"

#include <cmath>

#include "vos/crt/startup.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

VOS_GUEST_GLOBAL(GlyphTable, g_font_glyphs);
VOS_GUEST_GLOBAL(GlyphByteTable, g_glyph_index);
VOS_GUEST_GLOBAL(GlyphByteTable, g_glyph_full_size);

namespace {

// Accented capitals (Latin-1 and the one ligature of the 0x80 row) whose lower-case forms draw them small.
struct AccentAlias {
  uint8_t first_capital, last_capital;
};
constexpr AccentAlias kAccentAliases[] = {{0xC0, 0xCF}, {0xD1, 0xD6}, {0xD8, 0xD8}, {0x8C, 0x8C}, {0xD9, 0xDC}};
// Lower-case partner of an accented capital: 0x20 above it, except the ligature (0x8C -> 0x9C).
constexpr uint8_t LowerOf(uint8_t capital) { return capital == 0x8C ? 0x9C : uint8_t(capital + 0x20); }

}  // namespace

void VectorFont::BuildGlyphTables() {
  GlyphByteTable& index = *g_glyph_index;
  GlyphByteTable& full = *g_glyph_full_size;
  // A code that no record claims keeps index 0 and so shares record 0.
  index.fill(0);
  full.fill(1);
  GlyphTable& glyphs = *g_font_glyphs;
  for (int i = 0; i < kGlyphCount; ++i) {
    GlyphRecord& g = glyphs[size_t(i)];
    int32_t count = 0;
    // A not-a-number x0 is not below the marker, so it counts as a stroke.
    while (count < kGlyphStrokeSlots && !(float(g.strokes[count].x0) < kGlyphEndMarker)) ++count;
    g.stroke_count = count;
    g.cleared[0] = g.cleared[1] = g.cleared[2] = 0;
    // If two records have the same code, the later one wins.
    index[g.code] = uint8_t(i);
    if (g.code >= 'A' && g.code <= 'Z') {
      // 'A' (65) also serves 'a' (97), marked as small.
      index[g.code + 32] = uint8_t(i);
      full[g.code + 32] = 0;
    }
  }
  // Needs the finished index from the loop above: 0xC9 hands its glyph to 0xE9. Codes between the
  // ranges, such as 0xD7, leave their partners untouched.
  for (const AccentAlias& a : kAccentAliases)
    for (uint32_t c = a.first_capital; c <= a.last_capital; ++c) {
      index[LowerOf(uint8_t(c))] = index[c];
      full[LowerOf(uint8_t(c))] = 0;
    }
}

// Copies the source's present entry, so it must follow BuildGlyphTables, which would overwrite it.
// The target is drawn small whatever the source is.
void VectorFont::AliasGlyph(int32_t target, int32_t source) {
  (*g_glyph_index)[uint8_t(target)] = (*g_glyph_index)[uint8_t(source)];
  (*g_glyph_full_size)[uint8_t(target)] = 0;
}

void WriteFontGlyphRecords() {
  GlyphTable& glyphs = *g_font_glyphs;
  for (int i = 0; i < kGlyphCount; ++i) {
    const AuthoredGlyph& a = kAuthoredGlyphs[i];
    GlyphRecord& g = glyphs[size_t(i)];
    g.code = a.code;
    g.cleared[0] = g.cleared[1] = g.cleared[2] = 0;
    g.width = a.width;
    for (int s = 0; s < kGlyphStrokeSlots; ++s) {
      GlyphStroke& stroke = g.strokes[s];
      if (s < a.stroke_count) {
        stroke.x0 = a.strokes[s][0];
        stroke.y0 = a.strokes[s][1];
        stroke.x1 = a.strokes[s][2];
        stroke.y1 = a.strokes[s][3];
      } else {
        // The end test is strictly below -1000, so the marker itself would count as a stroke;
        // -2000 ends the list.
        stroke.x0 = kGlyphEndMarker * 2.0f;
        stroke.y0 = stroke.x1 = stroke.y1 = 0.0f;
      }
    }
    g.stroke_count = 0;
  }
}

VOS_GUEST_FUNCTION(VectorFont::BuildGlyphTables);
VOS_GUEST_FUNCTION(VectorFont::AliasGlyph);
VOS_GUEST_FUNCTION(WriteFontGlyphRecords);
VOS_STATIC_INITIALIZER("11.effects.font_glyphs", WriteFontGlyphRecords);

}  // namespace ozu
