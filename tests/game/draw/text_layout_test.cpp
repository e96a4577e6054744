// String drawing (alignment, fitting, cutting), wrapped paragraphs, text blocks and grouped numbers on the small
// test font.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "draw/grouped_number.h"
#include "draw/string_drawing.h"
#include "draw/text_block.h"
#include "draw/ui_palette.h"
#include "draw/wrapped_text.h"
#include "font_fixture.h"
#include "text/string_table.h"

namespace ozu::test {
namespace {

using vos::crt::ValueArgs;

class TextLayoutTest : public FontTest {
 protected:
  // The x of the first stroke's midpoint after drawing `text` (strokes of 'A' span the glyph's width).
  float FirstMidX() {
    auto m = Midpoints();
    return m.empty() ? NAN : m[0][0];
  }
  void Draw(StringPlacement placement, bool fit, float x, float sx, float max_width, const char* text) {
    EmptyOverlay();
    ValueArgs none{};
    DrawScreenString(placement, fit, x, 50.0f, sx, 8.0f, max_width, Colour(1, 1, 1, 1), text, none);
  }
};

TEST_F(TextLayoutTest, StringsStartEndOrCentreOnXAndFitOnlySqueezes) {
  const float w = MeasureString("AVA");  // in font units
  const float x = 100.0f, sx = 2.0f;
  struct Case {
    const char* name;
    StringPlacement placement;
    bool fit;
    float max_width;
    float scale;  // the horizontal scale the glyphs must be drawn with
  } cases[] = {
      {"start", StringPlacement::kStart, false, 0.0f, sx},
      {"end", StringPlacement::kEnd, false, 0.0f, sx},
      {"centre", StringPlacement::kCentre, false, 0.0f, sx},
      {"fit, narrower: kept", StringPlacement::kStart, true, 1000.0f, sx},
      {"fit, exactly as wide: kept", StringPlacement::kEnd, true, w * sx, sx},
      {"fit, wider: squeezed", StringPlacement::kEnd, true, 3.0f, 3.0f / w},
      {"fit, squeezed and centred", StringPlacement::kCentre, true, 2.0f, 2.0f / w},
      {"fit, not a number: kept", StringPlacement::kStart, true, NAN, sx},
  };
  for (const Case& c : cases) {
    Draw(c.placement, c.fit, x, sx, c.max_width, "AVA");
    float start = c.placement == StringPlacement::kStart ? x
                  : c.placement == StringPlacement::kEnd  ? x - w * c.scale
                                                          : x - 0.5f * w * c.scale;
    auto m = Midpoints();
    ASSERT_EQ(m.size(), 3u) << c.name;
    EXPECT_NEAR(m[0][0], start + 0.5f * c.scale, 1e-3f) << c.name;
    // The last glyph ends where the measured width says: at x for the end placement.
    EXPECT_NEAR(m[2][0] + 0.5f * c.scale, start + w * c.scale, 1e-3f) << c.name;
    EXPECT_NEAR(m[0][1], 50.0f + 4.0f, 1e-4f) << c.name << ": the height never changes";
  }
}

TEST_F(TextLayoutTest, StringsFormatTheirArgumentsAndCutLongTextsInsideTheBuffer) {
  EmptyOverlay();
  ValueArgs args{3};
  DrawScreenString(StringPlacement::kStart, false, 0, 0, 1, 1, 0, Colour(1, 1, 1, 1), "A%dA", args);
  EXPECT_EQ(Midpoints().size(), 2u);  // the digit has no glyph here and no strokes
  std::string text(400, 'A');
  Draw(StringPlacement::kEnd, true, 10.0f, 1.0f, 5.0f, text.c_str());
  EXPECT_EQ(Midpoints().size(), size_t(kStringBufferSize - 1));
  Draw(StringPlacement::kCentre, true, 10.0f, 1.0f, 5.0f, "");
  EXPECT_TRUE(Written(kOverlayCoreBatch).empty());
  // Style codes act until the end of one call only.
  Draw(StringPlacement::kStart, false, 0.0f, 1.0f, 0.0f, "\x04" "A");
  Draw(StringPlacement::kStart, false, 0.0f, 1.0f, 0.0f, "A");
  EXPECT_NEAR(Midpoints()[0][1], 54.0f, 1e-4f);
}

TEST_F(TextLayoutTest, VariadicMembersTakeTheirArgumentsAfterTheFormatThroughTheRegisterCall) {
  uint32_t colour = vos::HostToGuest(Colour(1, 1, 1, 1));
  uint32_t format = machine.String("%s"), text = machine.String("AAA");
  vos::CallGuest(ctx, vos::GuestAddressOf<&DrawString>(), 0.0f, 0.0f, 1.0f, 1.0f, colour, format, text);
  EXPECT_EQ(Midpoints().size(), 3u);
  EmptyOverlay();
  vos::CallGuest(ctx, vos::GuestAddressOf<&DrawStringFitCentred>(), 0.0f, 0.0f, 1.0f, 1.0f, 100.0f, colour, format,
                 text);
  EXPECT_EQ(Midpoints().size(), 3u);
  EmptyOverlay();
  // Ten fixed arguments: the value comes from the caller's stack.
  float h = vos::CallGuest<float>(ctx, vos::GuestAddressOf<&DrawWrappedText>(), 0.0f, 0.0f, 1.0f, 2.0f, 0.5f,
                                  int32_t(0), int32_t(0), 100.0f, colour, format, text);
  EXPECT_FLOAT_EQ(h, 2.0f);
  EXPECT_EQ(Midpoints().size(), 3u);
  auto* block = machine.New<TextBlock>();
  TextBlock::Reset(block);
  uint32_t line = vos::CallGuest<uint32_t>(ctx, vos::GuestAddressOf<&TextBlock::AddFormattedLine>(),
                                           vos::HostToGuest(block), colour, format, text);
  EXPECT_EQ(line, vos::HostToGuest(&block->lines[0]));
  EXPECT_STREQ(block->text_pool, "AAA");
}

TEST_F(TextLayoutTest, WrappedParagraphHeightAndVerticalAlignment) {
  const float sy = 10.0f, gap = 2.0f;
  struct Case {
    const char* text;
    float width;
    int lines;
  } cases[] = {{"", 100.0f, 0}, {"   ", 100.0f, 0}, {"A", 100.0f, 1}, {"A A A", 1.5f, 3}, {"A A", 0.0f, 32}};
  for (const Case& c : cases) {
    ValueArgs none{};
    float h = MeasureWrappedTextWith(ctx, 1.0f, sy, gap, c.width, c.text, none);
    EXPECT_FLOAT_EQ(h, float(c.lines) * sy + float(std::max(c.lines - 1, 0)) * gap) << c.text;
    for (int32_t v_align : {int32_t(0), int32_t(kWrapVAlignCentre), int32_t(kWrapVAlignEnd)}) {
      EmptyOverlay();
      ValueArgs again{};
      float drawn = DrawWrappedTextWith(ctx, 0.0f, 100.0f, 1.0f, sy, gap, 0, v_align, c.width,
                                        Colour(1, 1, 1, 1), c.text, again);
      EXPECT_FLOAT_EQ(drawn, h);
      auto m = Midpoints();
      EXPECT_EQ(m.size(), c.text[0] == 'A' ? size_t(c.text[1] ? 3 - (c.lines == 32 ? 1 : 0) : 1) : 0u)
          << c.text;
      if (m.empty()) continue;
      float top = v_align == kWrapVAlignCentre ? 100.0f - 0.5f * h : v_align == kWrapVAlignEnd ? 100.0f - h : 100.0f;
      if (c.lines == 32) top += 31.0f * (sy + gap);  // the text stands on the last line
      EXPECT_NEAR(m[0][1], top + 0.5f * sy, 1e-3f) << c.text << " " << v_align;
    }
  }
}

TEST_F(TextLayoutTest, WrappedLinesAlignOnXAndJustifyStretchesAllButTheLastLine) {
  // "A A AAA A A" breaks into "A A" / "AAA" / "A A" at a width of 4. Strokes 0 and 1 are the first line's, 5 and 6
  // the last line's: where they land on x for each alignment.
  // A line measures to the end of its last glyph, without the spacing after it.
  const float step = 1.0f + kLetterSpacing, space = 0.5f + kLetterSpacing, w = step + space + 1.0f;
  const float x = 10.0f, width = 4.0f;
  struct Case {
    const char* align;
    int32_t h_align;
    float first_left, first_right, last_left, last_right;
  } cases[] = {
      {"start", 0, x + 0.5f, x + w - 0.5f, x + 0.5f, x + w - 0.5f},
      {"end", kWrapAlignEnd, x - w + 0.5f, x - 0.5f, x - w + 0.5f, x - 0.5f},
      {"centre", kWrapAlignCentre, x - w / 2 + 0.5f, x + w / 2 - 0.5f, x - w / 2 + 0.5f, x + w / 2 - 0.5f},
      // the first line ends at x + width; the last keeps its own spacing
      {"justify", kWrapAlignJustify, x + 0.5f, x + width - 0.5f, x + 0.5f, x + w - 0.5f},
  };
  for (const Case& c : cases) {
    EmptyOverlay();
    ValueArgs none{};
    DrawWrappedTextWith(ctx, x, 0.0f, 1.0f, 1.0f, 0.0f, c.h_align, 0, width, Colour(1, 1, 1, 1), "A A AAA A A", none);
    auto m = Midpoints();
    ASSERT_EQ(m.size(), 7u) << c.align;
    ASSERT_LT(m[1][1], m[2][1]) << c.align;  // three lines
    ASSERT_LT(m[4][1], m[5][1]) << c.align;
    EXPECT_NEAR(m[0][0], c.first_left, 1e-3f) << c.align;
    EXPECT_NEAR(m[1][0], c.first_right, 1e-3f) << c.align;
    EXPECT_NEAR(m[5][0], c.last_left, 1e-3f) << c.align;
    EXPECT_NEAR(m[6][0], c.last_right, 1e-3f) << c.align;
  }
}

TEST_F(TextLayoutTest, BracketsSwitchToTheAccentColourAndTakeNoRoomWhenDrawn) {
  g_ui_style->colours[kUiAccentColour] = *Colour(0.0f, 1.0f, 0.0f, 1.0f);
  ValueArgs none{};
  DrawWrappedTextWith(ctx, 10.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0, 0, 100.0f, Colour(1, 0, 0, 1), "A[A]A[A", none);
  auto m = Midpoints();
  ASSERT_EQ(m.size(), 4u);
  const float step = 1.0f + kLetterSpacing;
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(m[size_t(i)][0], 10.0f + float(i) * step + 0.5f, 1e-3f) << i;
  const float greens[4] = {0, 1, 0, 1};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(StrokeColour(i)[1], greens[i]) << i;
  // Right-aligned, a line ends at x; a bracket after the last letter still counts as its next character.
  EmptyOverlay();
  ValueArgs again{};
  DrawWrappedTextWith(ctx, 10.0f, 0.0f, 1.0f, 1.0f, 0.0f, kWrapAlignEnd, 0, 100.0f, Colour(1, 0, 0, 1), "A[A]", again);
  EXPECT_NEAR(Midpoints()[1][0] + 0.5f + kLetterSpacing, 10.0f, 1e-3f);
}

TEST_F(TextLayoutTest, TextBlockRefusesTheTwentyFifthLineAndAFullPoolGivesEmptyTexts) {
  auto* block = machine.New<TextBlock>();
  TextBlock::Reset(block);
  for (int i = 0; i < kTextBlockLines; ++i) ASSERT_NE(TextBlock::BeginLine(block), nullptr) << i;
  EXPECT_EQ(TextBlock::BeginLine(block), nullptr);
  ValueArgs none{};
  EXPECT_EQ(TextBlock::AddFormattedLineWith(block, Colour(1, 1, 1, 1), "A", none), nullptr);
  EXPECT_EQ(TextBlock::AddTildeSplitText(block, Colour(1, 1, 1, 1), Colour(1, 1, 1, 1), "A~B"), nullptr);
  StringTable::Get(5);
  (*g_string_slots)[7].used = 0;
  EXPECT_EQ(TextBlock::AddStringLine(block, Colour(1, 1, 1, 1), 7), nullptr);
  EXPECT_EQ((*g_string_slots)[7].used, 0) << "a full block does not ask the string table";
  EXPECT_EQ(int32_t(block->line_count), kTextBlockLines);

  // The pool: a text cut to the room left fills it; then one byte is left for an empty text; then none.
  TextBlock::Reset(block);
  std::string long_text(509, 'A');
  ValueArgs text{machine.String(long_text)};
  TextLine* first = TextBlock::AddFormattedLineWith(block, Colour(1, 1, 1, 1), "%s", text);
  EXPECT_EQ(int32_t(block->bytes_used), 510);
  ValueArgs two{machine.String("AB")};
  TextLine* cut = TextBlock::AddFormattedLineWith(block, Colour(1, 1, 1, 1), "%s", two);
  EXPECT_STREQ(vos::GuestToHost<const char>(cut->text), "A");
  EXPECT_EQ(int32_t(block->bytes_used), kTextBlockPoolSize);
  TextLine* empty = TextBlock::AddFormattedLineWith(block, Colour(0, 1, 0, 1), "A", none);
  ASSERT_NE(empty, nullptr);
  EXPECT_STREQ(vos::GuestToHost<const char>(empty->text), "");
  EXPECT_EQ(float(empty->colour.green), 1.0f);
  EXPECT_EQ(std::string(vos::GuestToHost<const char>(first->text)).size(), 509u);
  TextBlock::Reset(block);
  block->bytes_used = kTextBlockPoolSize - 1;
  TextLine* last = TextBlock::AddFormattedLineWith(block, Colour(1, 1, 1, 1), "AB", none);
  EXPECT_STREQ(vos::GuestToHost<const char>(last->text), "");
  EXPECT_EQ(int32_t(block->bytes_used), kTextBlockPoolSize);
}

TEST_F(TextLayoutTest, TildesSplitATextIntoLinesOfAlternatingColours) {
  auto* block = machine.New<TextBlock>();
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  } cases[] = {{"A~B~A", {"A", "B", "A"}}, {"~A", {"", "A"}}, {"A~~B", {"A", "", "B"}}, {"", {""}}};
  for (const Case& c : cases) {
    TextBlock::Reset(block);
    TextLine* last = TextBlock::AddTildeSplitText(block, Colour(1, 0, 0, 1), Colour(0, 1, 0, 1), c.text);
    ASSERT_EQ(int32_t(block->line_count), int32_t(c.lines.size())) << c.text;
    EXPECT_EQ(last, &block->lines[c.lines.size() - 1]);
    for (size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_EQ(std::string(vos::GuestToHost<const char>(block->lines[i].text)), c.lines[i]) << c.text;
      EXPECT_EQ(float(block->lines[i].colour.green), float(i % 2)) << c.text << " " << i;
    }
  }
  // Colour changes touch only the lines in use.
  TextBlock::Reset(block);
  TextBlock::AddTildeSplitText(block, Colour(1, 1, 1, 1), Colour(1, 1, 1, 1), "A~B");
  TextBlock::ModulateColour(block, Colour(1, 1, 1, 0.5f), Colour(0, 0, 0, 0));
  EXPECT_EQ(float(block->lines[1].colour.alpha), 0.5f);
  EXPECT_EQ(float(block->lines[2].colour.alpha), 1.0f);
  TextBlock::SetColour(block, Colour(0, 0, 1, 1));
  EXPECT_EQ(float(block->lines[0].colour.blue), 1.0f);
  EXPECT_EQ(float(block->lines[2].colour.red), 1.0f);
}

TEST_F(TextLayoutTest, TextBlockRowsFitAlignAndFill) {
  auto* block = machine.New<TextBlock>();
  const float a = MeasureString("A");  // one line's text width at scale 1
  auto row = [&](bool fill, float min_width) {
    TextBlock::Reset(block);
    ValueArgs none{};
    TextBlock::AddFormattedLineWith(block, Colour(1, 1, 1, 1), "A", none);
    TextLine* gap = TextBlock::BeginLine(block);
    gap->align = fill ? kTextLineFill : kTextLineStart;
    gap->min_width = min_width;
    gap->space_before = 1.0f;
    gap->space_after = 1.0f;
    TextBlock::AddFormattedLineWith(block, Colour(1, 1, 1, 1), "A", none);
  };
  struct Case {
    const char* name;
    bool fill;
    int32_t align;
    float max_width;
    float first, second;  // the x where each text starts
  } cases[] = {
      {"gap, start", false, 0, -1.0f, 100.0f, 100.0f + a + 1.0f + 3.0f + 1.0f},
      {"gap, end", false, kTextRowEnd, -1.0f, 100.0f - (2 * a + 5.0f), 100.0f - a},
      {"fill, end at x", true, kTextRowEnd, 50.0f, 50.0f, 100.0f - a},
      {"fill, centred", true, kTextRowCentre, 50.0f, 75.0f, 125.0f - a},
      {"fill without a maximum is a gap", true, 0, -1.0f, 100.0f, 100.0f + a + 2.0f},
  };
  for (const Case& c : cases) {
    row(c.fill, c.fill ? 0.0f : 3.0f);  // a fill line of no minimum width ends the row at the maximum
    EmptyOverlay();
    TextBlock::DrawWrapper(block, 100.0f, 0.0f, 1.0f, 1.0f, c.align, c.max_width);
    auto m = Midpoints();
    ASSERT_EQ(m.size(), 2u) << c.name;
    EXPECT_NEAR(m[0][0] - 0.5f, c.first, 1e-3f) << c.name;
    EXPECT_NEAR(m[1][0] - 0.5f, c.second, 1e-3f) << c.name;
  }
  // A row wider than the maximum is squeezed horizontally: spaces and minimum widths keep their size.
  row(false, 3.0f);
  float wide = TextBlock::MeasureWrapper(block, 10.0f);
  EXPECT_FLOAT_EQ(wide, 2 * 10.0f * a + 5.0f);
  EmptyOverlay();
  TextBlock::DrawWrapper(block, 0.0f, 0.0f, 10.0f, 1.0f, 0, 15.0f);
  auto m = Midpoints();
  ASSERT_EQ(m.size(), 2u);
  float squeezed = 15.0f * (10.0f / wide);
  EXPECT_NEAR(m[0][0], 0.5f * squeezed, 1e-3f);
  EXPECT_NEAR(m[0][1], 0.5f, 1e-4f);
  EXPECT_NEAR(m[1][0], squeezed * a + 5.0f + 0.5f * squeezed, 1e-3f);
}

TEST_F(TextLayoutTest, GroupedNumbersFollowTheLanguageAndRotateThroughEightBuffers) {
  struct Case {
    int32_t language;
    int64_t value;
    std::string text;
  } cases[] = {
      {1, 0, "0"},          {1, 999, "999"},        {1, 1000, "1,000"},          {1, 123456, "123,456"},
      {3, 1234567, "1.234.567"}, {4, 1234567, "1\x01" "234\x01" "567"}, {5, 1000, "1.000"}, {6, 1000, "1.000"},
      {1, -1234, "-1,234"}, {1, -123, "-123"},      {1, 2147483647, "2,147,483,647"},
      {1, INT64_MIN, "-9,223,372,036,854,775,808"},
  };
  for (const Case& c : cases) {
    *g_language = c.language;
    const char* text = FormatGroupedNumber(c.value);
    EXPECT_EQ(std::string(text), c.text) << c.value;
    // Right-aligned in its buffer: the text begins as many bytes before the buffer's last as it is long, and the
    // terminator is that last byte.
    EXPECT_EQ((vos::HostToGuest(text) - g_grouped_number_buffers.guest()) % kGroupedNumberBufferSize,
              kGroupedNumberBufferSize - 1 - uint32_t(c.text.size()));
    EXPECT_EQ((vos::HostToGuest(text + c.text.size()) - g_grouped_number_buffers.guest()) % kGroupedNumberBufferSize,
              kGroupedNumberBufferSize - 1);
  }
  *g_language = 1;
  *g_grouped_number_index = 0;
  std::vector<const char*> results;
  for (int i = 1; i <= 9; ++i) results.push_back(FormatGroupedNumber(i * 1000));
  EXPECT_EQ(results[0], results[8]);  // the ninth call reuses the first buffer
  EXPECT_STREQ(results[0], "9,000");
  for (int i = 1; i < 9; ++i) EXPECT_EQ(std::string(results[size_t(i)]), std::to_string(i + 1) + ",000") << i;
  EXPECT_EQ(int32_t(*g_grouped_number_index), 1);
}

}  // namespace
}  // namespace ozu::test
