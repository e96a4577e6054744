// The vector font's tables, advances, glyph placement and line breaking, on the small test font.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "font_fixture.h"

namespace ozu::test {
namespace {

// The index table turns a character code into a record number, and the full-size table says
// whether that record is drawn at full or small size. Lower-case 'a' and accented 0xE9 share the
// record of their capital with flag 0, while 0xF0 has a record of its own with flag 1.
TEST_F(FontTest, TablesGiveLowerCaseAndAccentedLettersTheirCapitalsAsSmallGlyphs) {
  const GlyphByteTable& index = *g_glyph_index;
  const GlyphByteTable& full = *g_glyph_full_size;
  struct Case {
    int code, drawn_as, full_size;
  } cases[] = {
      {'A', 'A', 1},   {'a', 'A', 0},   {'w', 'W', 0},   {0xC9, 0xC9, 1}, {0xE9, 0xC9, 0},
      {0x9C, 0x8C, 0}, {0xF0, 0xF0, 1}, {0xF7, ' ', 1},  {'Z', ' ', 1},   {'z', ' ', 1},
  };
  for (const Case& c : cases) {
    // The record's own code shows which glyph the index leads to: index['a'] must reach the record
    // whose code is 'A', and codes without a glyph must reach the space.
    EXPECT_EQ((*g_font_glyphs)[index[c.code]].code, c.drawn_as == ' ' ? ' ' : c.drawn_as) << c.code;
    EXPECT_EQ(full[c.code], c.full_size) << c.code;
  }
  EXPECT_EQ(index['Z'], 0);  // no glyph: the first record
  EXPECT_EQ((*g_font_glyphs)[index['A']].stroke_count, 1);
  EXPECT_EQ((*g_font_glyphs)[index[' ']].stroke_count, 0);
  EXPECT_EQ((*g_font_glyphs)[index[3]].stroke_count, 6);
}

// BuildGlyphTables counts strokes up to the end marker in x0. A NaN in stroke 1 must not look like
// the marker, so the count goes on to 2. With every x0 at 0 there is no marker, and the count has
// to stop at the slot limit instead of running past the array.
TEST_F(FontTest, StrokeListsEndAtTheMarkerAndANotANumberCounts) {
  GlyphRecord& g = (*g_font_glyphs)[1];
  g.strokes[1].x0 = std::numeric_limits<float>::quiet_NaN();
  g.cleared[0] = 7;
  VectorFont::BuildGlyphTables();
  EXPECT_EQ(g.stroke_count, 2);
  EXPECT_EQ(g.cleared[0], 0);
  for (GlyphStroke& s : g.strokes) s.x0 = 0.0f;  // no marker at all: every slot
  VectorFont::BuildGlyphTables();
  EXPECT_EQ(g.stroke_count, kGlyphStrokeSlots);
}

// An advance is the glyph's width, scaled down for small letters, plus the spacing to the next
// character, which is never scaled. For 'a' before 'v' that is 1.0 * kSmallGlyphScale +
// kPairSpacingAV. A next character of 0 adds no spacing, and switching kerning off replaces the
// pair value with kLetterSpacing. The int8_t cases pass negative numbers, as a signed char would,
// and must still reach the upper half of the tables.
TEST_F(FontTest, AdvancesTakeSmallGlyphsPairSpacingAndTheLastCharacter) {
  struct Case {
    int c, next;
    uint8_t kerning_off;
    float expected;
  } cases[] = {
      {'A', 0, 0, 1.0f},
      {'A', 'B', 0, 1.0f + kLetterSpacing},
      {'A', 'V', 0, 1.0f + kPairSpacingAV},
      {'a', 'v', 0, kSmallGlyphScale + kPairSpacingAV},
      {'w', 'a', 0, 2.0f * kSmallGlyphScale + kPairSpacingAV},
      {'W', 7, 0, 2.0f + kPairSpacingLT},
      {'A', 4, 0, 1.0f + kLetterSpacing},
      {'A', 'V', 1, 1.0f + kLetterSpacing},
      {int8_t(0xE9), 0, 0, 1.5f * kSmallGlyphScale},
      {int8_t(0xC9), 'A', 0, 1.5f + kLetterSpacing},
      {'Z', 0, 0, 0.5f},  // drawn and measured as glyph 0
  };
  for (const Case& c : cases) {
    *g_font_kerning_disabled = c.kerning_off;
    be<uint32_t> style(0u);
    EXPECT_FLOAT_EQ(VectorFont::LookupGlyph(c.c, c.next, &style), c.expected) << c.c << " " << c.next;
    // Ordinary characters, even before a style code, leave the style word alone; only the code
    // itself changes it when its turn comes.
    EXPECT_EQ(uint32_t(style), 0u);
  }
}

// The caller owns the style word, and it carries state from one character to the next. Code 4 sets
// kStyleShift, two 7s cancel out, and a second 4, this time through DrawGlyph, clears it again.
// Drawing a code therefore toggles just as looking it up does, but writes no strokes.
TEST_F(FontTest, StyleCodesAdvanceNothingAndToggleTheirBits) {
  be<uint32_t> style(0u);
  EXPECT_EQ(VectorFont::LookupGlyph(4, 'A', &style), 0.0f);
  EXPECT_EQ(uint32_t(style), kStyleShift);
  EXPECT_EQ(VectorFont::LookupGlyph(7, 'A', &style), 0.0f);
  EXPECT_EQ(VectorFont::LookupGlyph(7, 'A', &style), 0.0f);
  EXPECT_EQ(uint32_t(style), kStyleShift);
  EXPECT_EQ(DrawGlyph(0, 0, 1, 1, 4, Colour(1, 1, 1, 1), 'A', &style), 0.0f);
  EXPECT_EQ(uint32_t(style), 0u);
  EXPECT_TRUE(Written(kOverlayCoreBatch).empty());
}

TEST_F(FontTest, MeasuringSumsTheAdvances) {
  EXPECT_FLOAT_EQ(MeasureString(""), 0.0f);
  EXPECT_FLOAT_EQ(MeasureString("AV"), 1.0f + kPairSpacingAV + 1.0f);
  // The first 'A' sees code 7 as its neighbour and takes plain letter spacing; the code itself
  // adds 0. The literal is split because 'A' is a hex digit and would otherwise become part of the
  // escape.
  EXPECT_FLOAT_EQ(MeasureString("A\x07" "A"), 1.0f + kLetterSpacing + 1.0f);
  // The count-th character is measured as the last, although the text goes on.
  EXPECT_FLOAT_EQ(MeasureStringAlt("AVA", 2), 1.0f + kPairSpacingAV + 1.0f);
  // A zero byte inside the count is measured like any character (as glyph 0), and ends the spacing before it.
  EXPECT_FLOAT_EQ(MeasureStringAlt("A\0A", 3), 1.0f + (0.5f + kLetterSpacing) + 1.0f);
  // A count of zero or less measures nothing, whatever the text holds.
  EXPECT_FLOAT_EQ(MeasureStringAlt("AVA", 0), 0.0f);
  EXPECT_FLOAT_EQ(MeasureStringAlt("AVA", -1), 0.0f);
}

TEST_F(FontTest, GlyphsArePlacedByStyleAndSize) {
  // One stroke from (0, 0) to (1, 1): its midpoint is the glyph's position plus half its drawn width and height.
  const float x = 10.0f, y = 20.0f, sx = 2.0f, sy = 4.0f;
  // Small glyphs shrink by one constant and move by the other times sy, while kStyleShift moves a
  // glyph the opposite way by that same distance. Half height keeps the width and uses the second
  // half of the line: with y = 20 and sy = 4 the glyph runs from 22 to 24, so its midpoint is at
  // 23.
  const float drop = kSmallGlyphDrop, small = kSmallGlyphScale;
  struct Case {
    const char* name;
    int c;
    uint32_t style;
    float mx, my;
  } cases[] = {
      {"plain", 'A', 0, x + 0.5f * sx, y + 0.5f * sy},
      {"small", 'a', 0, x + 0.5f * sx * small, y + sy * drop + 0.5f * sy * small},
      {"shifted", 'A', kStyleShift, x + 0.5f * sx, y - sy * drop + 0.5f * sy},
      {"half height", 'A', kStyleHalfHeight, x + 0.5f * sx, y + 0.5f * sy + 0.25f * sy},
      {"small half height", 'a', kStyleHalfHeight,
       x + 0.5f * sx * small, y + 0.5f * sy + 0.5f * sy * drop + 0.25f * sy * small},
      {"accented small", int8_t(0xE9), 0, x + 0.5f * 1.5f * sx * small, y + sy * drop + 0.5f * sy * small},
  };
  for (const Case& c : cases) {
    // Emptying the overlay for each case makes m[0] this glyph's first stroke and not one left by
    // an earlier case.
    EmptyOverlay();
    be<uint32_t> style(c.style);
    float advance = DrawGlyph(x, y, sx, sy, c.c, Colour(1, 1, 1, 1), 0, &style);
    // LookupGlyph gets its own style word and returns font units, so its result times sx must
    // equal the pen movement that DrawGlyph reports.
    be<uint32_t> fresh(0u);
    EXPECT_FLOAT_EQ(advance, VectorFont::LookupGlyph(c.c, 0, &fresh) * sx) << c.name;  // style changes nothing
    auto m = Midpoints();
    ASSERT_FALSE(m.empty()) << c.name;
    EXPECT_NEAR(m[0][0], c.mx, 1e-4f) << c.name;
    EXPECT_NEAR(m[0][1], c.my, 1e-4f) << c.name;
  }
  // The space has no strokes but moves the pen.
  EmptyOverlay();
  be<uint32_t> style(0u);
  EXPECT_FLOAT_EQ(DrawGlyph(x, y, sx, sy, ' ', Colour(1, 1, 1, 1), 0, &style), 0.5f * sx);
  EXPECT_TRUE(Written(kOverlayCoreBatch).empty());
}

TEST_F(FontTest, IconCodesGlowOnlyTheirFirstStrokes) {
  struct Case {
    int code, strokes, glowing;
  } cases[] = {{3, 6, 4}, {5, 7, 5}, {'A', 1, 1}};
  for (const Case& c : cases) {
    EmptyOverlay();
    be<uint32_t> style(0u);
    DrawGlyph(0, 0, 1, 1, c.code, Colour(1, 1, 1, 1), 0, &style);
    // Each stroke writes four vertices to the core batch, and a glowing one also writes eight to
    // the cap batch. Code 3 gives 24 core vertices for its six strokes but 32 cap vertices for the
    // first four; a letter's single stroke glows too.
    EXPECT_EQ(Written(kOverlayCoreBatch).size(), size_t(4 * c.strokes)) << c.code;
    EXPECT_EQ(Written(kOverlayCapBatch).size(), size_t(8 * c.glowing)) << c.code;
  }
}

TEST_F(FontTest, WorldGlyphsGoToTheWorldBatchesInThePlaneZeroOne) {
  be<uint32_t> style(0u);
  float advance = DrawGlyphInWorld(1.0f, 2.0f, 3.0f, 5.0f, 'A', Colour(1, 1, 1, 1), 'B', &style);
  EXPECT_FLOAT_EQ(advance, 3.0f * (1.0f + kLetterSpacing));
  EXPECT_TRUE(Written(kOverlayCoreBatch).empty());
  auto m = Midpoints(1);
  ASSERT_EQ(m.size(), 1u);
  // The midpoint is the position plus half the size: 1 + 3 / 2 = 2.5 across and 2 + 5 / 2 = 4.5
  // along y, with z at 0 for the vertices checked below.
  EXPECT_NEAR(m[0][0], 2.5f, 1e-4f);
  EXPECT_NEAR(m[0][1], 4.5f, 1e-4f);
  for (const Vertex& v : Written(1)) EXPECT_EQ(v[2], 0.0f);
  EXPECT_FALSE(Written(2).empty());
}

// Lines of a wrapped text as strings, "" for an empty line.
std::vector<std::string> Wrap(GuestMachine& machine, const std::string& text, int32_t max_lines, float width) {
  // Spans hold guest addresses, so the text has to live in guest memory.
  uint32_t address = machine.String(text);
  // The extra last entry carries a sentinel that WrapText must leave untouched. The std::max keeps
  // a negative max_lines from turning into a huge size.
  std::vector<LineSpan> lines(size_t(std::max(max_lines, 1)) + 1);
  lines.back().start = 0xDEADBEEFu;
  int32_t n = WrapText(lines.data(), max_lines, vos::GuestToHost<const char>(address), 1.0f, width);
  EXPECT_EQ(uint32_t(lines.back().start), 0xDEADBEEFu) << "wrote past max_lines";
  std::vector<std::string> out;
  for (int32_t i = 0; i < n; ++i) {
    EXPECT_GE(uint32_t(lines[size_t(i)].start), address);
    // A span points into the original text and has no terminator of its own, so the length is
    // needed to cut the line out.
    out.emplace_back(vos::GuestToHost<const char>(lines[size_t(i)].start), size_t(int32_t(lines[size_t(i)].length)));
  }
  return out;
}

// Spaces at a break belong to neither line, and the last permitted line takes all the remaining
// text regardless of width, inner spaces included. A word too long for its line is cut after the
// letter that crosses the limit: at a width of two advances plus 0.1, "AAAA" gives "AAA" and then
// "A".
TEST_F(FontTest, WrapTextBreaksAtSpacesAndCutsWhatDoesNotFit) {
  using Lines = std::vector<std::string>;
  const float a = 1.0f + kLetterSpacing;  // 'A' followed by anything
  struct Case {
    const char* name;
    std::string text;
    int32_t max_lines;
    float width;
    Lines expected;
  } cases[] = {
      {"one line takes everything", "  A AB  A", 1, 1.0f, {"A AB  A"}},
      {"runs of spaces", "A   A", 32, 1.5f, {"A", "A"}},
      {"two words on one line", "A A  B", 32, 2.0f * a + 0.6f, {"A A", "B"}},
      {"only spaces", "     ", 32, 10.0f, {}},
      {"empty", "", 32, 10.0f, {}},
      {"a word wider than the line", "AAAA", 32, 2.0f * a + 0.1f, {"AAA", "A"}},
      {"the last line takes the rest", "A A A A", 2, 1.0f, {"A", "A A A"}},
      {"no lines asked", "A", 0, 10.0f, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Wrap(machine, c.text, c.max_lines, c.width), c.expected) << c.name;
  // With no width nothing is taken by width: empty lines, then the whole text on the last.
  for (float width : {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN()}) {
    Lines lines = Wrap(machine, " A B", 32, width);
    // Lines that take no characters still use up the allowance of 32, which is what ends the loop
    // when the width is zero, negative or NaN. The last line ignores the width and holds the text
    // without its leading space.
    ASSERT_EQ(lines.size(), 32u) << width;
    EXPECT_EQ(lines[30], "") << width;
    EXPECT_EQ(lines[31], "A B") << width;
  }
}

}  // namespace
}  // namespace ozu::test
