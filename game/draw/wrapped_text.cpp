/*
 * Formats a text into a fixed buffer, copies it into the guest stack frame, has WrapText split it
 * there, then aligns and strokes it line by line. Drawing and measuring share the formatting, the
 * wrapping and the height formula, so both give the same height for the same arguments. The
 * guest-callable forms pick up the variadic arguments and leave the work to the With forms.
 */
#include "draw/wrapped_text.h"

#include <cmath>
#include <cstring>

#include "draw/ui_palette.h"
#include "draw/vector_font.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

namespace {

constexpr char kAccentOn = '[';
constexpr char kAccentOff = ']';
// Variadic positions: DrawWrappedText has ten fixed arguments (seven of them floats: x, y, the two scales, the
// gap, max_width), MeasureWrappedText five (four floats).
constexpr uint32_t kDrawVarArgPosition = 10, kDrawVarArgFpr = 7;
// The Fpr numbers are one above the count of float arguments: four floats fill f1 to f4, so the
// variadic ones start at f5; the six floats of DrawWrappedText give 7. ctx takes no position.
constexpr uint32_t kMeasureVarArgPosition = 5, kMeasureVarArgFpr = 5;

// The paragraph and its line table in the caller's guest frame (the lines name guest addresses in it).
struct WrappedParagraph {
  char text[kWrappedTextBufferSize];
  LineSpan lines[kWrappedTextMaxLines];
};

// Formats into host memory first: the variadic arguments are read relative to the caller's stack pointer, which
// the guest frame of the paragraph moves.
void FormatParagraph(char* out, const char* format, vos::crt::FormatArgs& args) {
  // kTruncate cuts a text that does not fit the 768 bytes instead of failing.
  vos::crt::FormatToBufferS(out, kWrappedTextBufferSize, vos::crt::kTruncate, format, args);
}

// n lines have n - 1 gaps between them: 3 lines at scale 20 and gap 5 give 60 + 10 = 70. With no
// lines the result is 0.
float ParagraphHeight(int32_t n, float scale_y, float line_gap) {
  float p = float(n) * scale_y;
  return std::fma(float(n > 1 ? n - 1 : 0), line_gap, p);
}

}  // namespace

float MeasureTextLine(const char* start, int32_t length) {
  float width = 0.0f;
  be<uint32_t> style(0u);
  for (int32_t j = 0; j < length; ++j) {
    char c = start[j];
    // Brackets have no width but still count as the next character of the one before them: in
    // "A]V" the A is looked up with ']', not V. DrawWrappedTextWith passes next the same way,
    // which keeps measured and drawn widths equal.
    if (c == kAccentOn || c == kAccentOff) continue;
    int32_t next = j + 1 < length ? int8_t(start[j + 1]) : 0;
    width = width + VectorFont::LookupGlyph(int8_t(c), next, &style);
  }
  return width;
}

float DrawWrappedTextWith(vos::PPCContext& ctx, float x, float y, float scale_x, float scale_y, float line_gap,
                          int32_t h_align, int32_t v_align, float max_width, const ColourRecord* colour,
                          const char* format, vos::crt::FormatArgs& args) {
  char formatted[kWrappedTextBufferSize];
  FormatParagraph(formatted, format, args);
  vos::GuestLocal<WrappedParagraph> paragraph(ctx);
  std::memcpy(paragraph->text, formatted, kWrappedTextBufferSize);
  // When the text needs more than 32 lines, the last one takes all that is left and can be wider
  // than max_width.
  int32_t n = WrapText(paragraph->lines, kWrappedTextMaxLines, paragraph->text, scale_x, max_width);
  float height = ParagraphHeight(n, scale_y, line_gap);
  // For other values y is where the first line goes. With height 70 and y 100, centring starts at
  // 65 and end alignment at 30.
  if (v_align == kWrapVAlignCentre)
    y = std::fma(-height, 0.5f, y);
  else if (v_align == kWrapVAlignEnd)
    y = y - height;
  float pitch = scale_y + line_gap;
  const ColourRecord& accent = g_ui_style->colours[kUiAccentColour];
  for (int32_t i = 0; i < n; ++i) {
    const char* start = vos::GuestToHost<const char>(paragraph->lines[i].start);
    int32_t length = paragraph->lines[i].length;
    float w = MeasureTextLine(start, length) * scale_x;
    float pen = x;
    if (h_align == kWrapAlignEnd)
      pen = x - w;
    else if (h_align == kWrapAlignCentre)
      pen = std::fma(-w, 0.5f, x);
    float extra = 0.0f;
    // Justifying shares the slack among the spaces: a width of 280 in 300 with 4 spaces adds 5 to
    // each. The paragraph's last line is not stretched, and a line without spaces keeps extra at
    // 0, which avoids a division by zero.
    if (h_align == kWrapAlignJustify && i + 1 < n) {
      int32_t spaces = 0;
      for (int32_t j = 0; j < length; ++j) spaces += start[j] == ' ';
      if (spaces > 0) extra = (max_width - w) / float(spaces);
    }
    // Colour and style start afresh on each line, so neither an accent nor a style code carries
    // over a line break. MeasureTextLine starts from style 0 too.
    ColourRecord line_colour = *colour;
    be<uint32_t> style(0u);
    for (int32_t j = 0; j < length; ++j) {
      char c = start[j];
      if (c == kAccentOn) {
        line_colour = accent;
        continue;
      }
      if (c == kAccentOff) {
        line_colour = *colour;
        continue;
      }
      int32_t next = j + 1 < length ? int8_t(start[j + 1]) : 0;
      pen = pen + DrawGlyph(pen, y, scale_x, scale_y, int8_t(c), &line_colour, next, &style);
      if (c == ' ') pen = pen + extra;
    }
    y = y + pitch;
  }
  return height;
}

float MeasureWrappedTextWith(vos::PPCContext& ctx, float scale_x, float scale_y, float line_gap, float max_width,
                             const char* format, vos::crt::FormatArgs& args) {
  char formatted[kWrappedTextBufferSize];
  FormatParagraph(formatted, format, args);
  vos::GuestLocal<WrappedParagraph> paragraph(ctx);
  std::memcpy(paragraph->text, formatted, kWrappedTextBufferSize);
  int32_t n = WrapText(paragraph->lines, kWrappedTextMaxLines, paragraph->text, scale_x, max_width);
  return ParagraphHeight(n, scale_y, line_gap);
}

float DrawWrappedText(vos::PPCContext& ctx, float x, float y, float scale_x, float scale_y, float line_gap,
                      int32_t h_align, int32_t v_align, float max_width, const ColourRecord* colour,
                      const char* format) {
  vos::crt::RegisterArgs args(ctx, kDrawVarArgPosition, kDrawVarArgFpr);
  return DrawWrappedTextWith(ctx, x, y, scale_x, scale_y, line_gap, h_align, v_align, max_width, colour, format,
                             args);
}

float MeasureWrappedText(vos::PPCContext& ctx, float scale_x, float scale_y, float line_gap, float max_width,
                         const char* format) {
  vos::crt::RegisterArgs args(ctx, kMeasureVarArgPosition, kMeasureVarArgFpr);
  return MeasureWrappedTextWith(ctx, scale_x, scale_y, line_gap, max_width, format, args);
}

VOS_GUEST_FUNCTION(DrawWrappedText);
VOS_GUEST_FUNCTION(MeasureWrappedText);
VOS_GUEST_FUNCTION(MeasureTextLine);

}  // namespace ozu
