// Text blocks: one row of screen text built from up to 24 pieces ("lines"), each with its own text, colour,
// width scale, spacing and placement in a slot of its own, measured, squeezed to a maximum width, aligned as a
// whole and drawn left to right with the string family. A line without text is a fixed gap, or with align 3 the
// elastic fill that pushes the rest of the row to the maximum width.
#pragma once

#include <cstddef>
#include <cstdint>

#include "draw/glow_lines.h"
#include "vos/base/byte_order.h"
#include "vos/crt/printf.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;

constexpr int32_t kTextBlockLines = 24;
constexpr int32_t kTextBlockPoolSize = 512;

// Placement of a line's text in its slot; kTextLineFill also makes a line without text the row's fill.
enum : int32_t { kTextLineStart = 0, kTextLineEnd = 1, kTextLineCentre = 2, kTextLineFill = 3 };
// Alignment of the whole row at x.
enum : int32_t { kTextRowEnd = 1, kTextRowCentre = 2 };

struct TextLine {
  /* 0x00 */ be<uint32_t> text;  // zero-terminated text, or 0 for a line without text
  /* 0x04 */ ColourRecord colour;
  /* 0x14 */ be<float> scale;          // horizontal factor of this line only
  /* 0x18 */ be<float> space_before;   // screen units before the slot
  /* 0x1C */ be<float> space_after;    // screen units after the slot
  /* 0x20 */ be<int32_t> align;
  /* 0x24 */ be<float> min_width;      // smallest slot width (the layout value that goes with align)
};
static_assert(offsetof(TextLine, colour) == 4);
static_assert(offsetof(TextLine, scale) == 20);
static_assert(offsetof(TextLine, space_before) == 24);
static_assert(offsetof(TextLine, space_after) == 28);
static_assert(offsetof(TextLine, align) == 32);
static_assert(offsetof(TextLine, min_width) == 36);
static_assert(sizeof(TextLine) == 40);

struct TextBlock {
  /* 0x000 */ char text_pool[kTextBlockPoolSize];
  /* 0x200 */ TextLine lines[kTextBlockLines];
  /* 0x5C0 */ be<int32_t> bytes_used;
  /* 0x5C4 */ be<int32_t> line_count;

  static void Clear(TextBlock* self);
  static void Reset(TextBlock* self);
  static TextLine* BeginLine(TextBlock* self);
  static void SetColour(TextBlock* self, const ColourRecord* colour);
  static void ModulateColour(TextBlock* self, const ColourRecord* multiplier, const ColourRecord* addend);
  static TextLine* AddStringLine(TextBlock* self, const ColourRecord* colour, int32_t string_id);
  // Variadic arguments follow the format.
  static TextLine* AddFormattedLine(vos::PPCContext& ctx, TextBlock* self, const ColourRecord* colour,
                                    const char* format);
  static TextLine* AddFormattedLineWith(TextBlock* self, const ColourRecord* colour, const char* format,
                                        vos::crt::FormatArgs& args);
  static TextLine* AddTildeSplitText(TextBlock* self, const ColourRecord* first, const ColourRecord* second,
                                     const char* text);
  static float MeasureLine(TextBlock* self, const TextLine* lines, int32_t count, float scale_x);
  static float MeasureWrapper(TextBlock* self, float scale_x);
  static void Draw(TextBlock* self, float x, float y, float scale_x, int32_t align, float scale_y,
                   const TextLine* lines, int32_t count, float max_width);
  static void DrawWrapper(TextBlock* self, float x, float y, float scale_x, float scale_y, int32_t align,
                          float max_width);
};
static_assert(offsetof(TextBlock, lines) == 512);
static_assert(offsetof(TextBlock, bytes_used) == 1472);
static_assert(offsetof(TextBlock, line_count) == 1476);
static_assert(sizeof(TextBlock) == 1480);

}  // namespace ozu
