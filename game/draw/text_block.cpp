/*
 * Builds a row of text pieces and draws it from left to right. The Add methods each open a piece
 * through BeginLine and point it at text in the string table or in the block's own pool, where
 * bytes_used marks the next free byte. Drawing first measures the row, then narrows the text if
 * the row is too wide, shifts the row for its alignment, and walks a pen through the pieces. Clear
 * or Reset has to run before a new row is built. Pieces hold addresses into the pool, so they are
 * valid only while the block stays in place and the pool bytes are not reused.
 */
#include "draw/text_block.h"

#include <cmath>

#include "draw/string_drawing.h"
#include "draw/vector_font.h"
#include "foundation/empty_text.h"
#include "text/string_table.h"
#include "vos/memory/guest_global.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

namespace {

constexpr char kTildeSeparator = '~';
// Variadic arguments of AddFormattedLine follow the block, the colour and the format.
constexpr uint32_t kFormattedLineVarArgPosition = 3;

// Piece text is passed as an argument to this format, so a percent sign inside it is printed and
// not read as a conversion.
VOS_GUEST_TEXT(kPlainTextFormat, "%s");

// Leaves a white piece without text that takes up no width, so a caller only sets what differs.
void OpenDefaults(TextLine* line) {
  line->text = 0u;
  line->colour.red = 1.0f;
  line->colour.green = 1.0f;
  line->colour.blue = 1.0f;
  line->colour.alpha = 1.0f;
  line->scale = 1.0f;
  line->space_before = 0.0f;
  line->space_after = 0.0f;
  line->align = 0;
  line->min_width = 0.0f;
}

// Width of a line's text at the block's scale (0 without text) and its slot.
void LineWidths(const TextLine& line, float scale_x, float* width, float* slot) {
  float w = 0.0f;
  // Only the text width is multiplied by the scales; min_width is compared as it stands, in screen
  // units. A text 30 wide with min_width 50 gets a slot of 50, and one 60 wide gets a slot of 60.
  if (line.text != 0u) w = (MeasureString(vos::GuestToHost<const char>(line.text)) * float(line.scale)) * scale_x;
  float min_width = line.min_width;
  float difference = w - min_width;
  *width = w;
  *slot = difference >= 0.0f ? w : min_width;  // a not-a-number difference takes the minimum
}

}  // namespace

// Old pieces and pool bytes stay in memory; that is enough because BeginLine restores the defaults
// of each piece it opens.
void TextBlock::Clear(TextBlock* self) {
  self->bytes_used = 0;
  self->line_count = 0;
}

// Also restores the defaults of all 24 pieces, including those not opened yet, but leaves the pool
// bytes as they are.
void TextBlock::Reset(TextBlock* self) {
  self->bytes_used = 0;
  self->line_count = 0;
  for (TextLine& line : self->lines) OpenDefaults(&line);
}

TextLine* TextBlock::BeginLine(TextBlock* self) {
  int32_t n = self->line_count;
  // A full block gives null, which the Add methods pass on. A negative count is refused too, as it
  // would index before the array.
  if (n >= kTextBlockLines || n < 0) return nullptr;
  self->line_count = n + 1;
  TextLine* line = &self->lines[n];
  OpenDefaults(line);
  return line;
}

void TextBlock::SetColour(TextBlock* self, const ColourRecord* colour) {
  // The second bound keeps the loop inside the array even if line_count holds more than 24. Pieces
  // opened later are not affected.
  for (int32_t i = 0; i < self->line_count && i < kTextBlockLines; ++i) self->lines[i].colour = *colour;
}

void TextBlock::ModulateColour(TextBlock* self, const ColourRecord* multiplier, const ColourRecord* addend) {
  for (int32_t i = 0; i < self->line_count && i < kTextBlockLines; ++i) {
    ColourRecord& c = self->lines[i].colour;
    // Each channel becomes channel * multiplier + addend without clamping: 0.5 with multiplier 0.5
    // and addend 0.25 gives 0.5 again.
    c.red = float(c.red) * float(multiplier->red) + float(addend->red);
    c.green = float(c.green) * float(multiplier->green) + float(addend->green);
    c.blue = float(c.blue) * float(multiplier->blue) + float(addend->blue);
    c.alpha = float(c.alpha) * float(multiplier->alpha) + float(addend->alpha);
  }
}

TextLine* TextBlock::AddStringLine(TextBlock* self, const ColourRecord* colour, int32_t string_id) {
  TextLine* line = BeginLine(self);
  if (!line) return nullptr;
  // The piece refers to the string table's own text, so no pool bytes are spent.
  line->text = vos::HostToGuest(StringTable::Get(string_id));
  line->colour = *colour;
  return line;
}

// The piece is opened before the pool is looked at, so a full pool still yields a piece, and null
// means only that no piece could be opened.
TextLine* TextBlock::AddFormattedLineWith(TextBlock* self, const ColourRecord* colour, const char* format,
                                          vos::crt::FormatArgs& args) {
  TextLine* line = BeginLine(self);
  if (!line) return nullptr;
  int32_t used = self->bytes_used;
  if (used < 0) used = kTextBlockPoolSize;  // a damaged count is taken as a full pool
  int32_t room = kTextBlockPoolSize - used;
  line->colour = *colour;
  if (room > 0) {
    char* at = self->text_pool + used;
    int32_t n = vos::crt::FormatToBufferS(at, uint32_t(room), vos::crt::kTruncate, format, args);
    line->text = vos::HostToGuest(at);
    // The extra byte is the terminator: with used = 100 and a text of 5 characters, the next text
    // starts at 106. A negative result marks the pool as full, so later formatted pieces get
    // kEmptyText.
    self->bytes_used = n < 0 ? kTextBlockPoolSize : used + n + 1;
  } else {
    line->text = kEmptyText.guest();
  }
  return line;
}

TextLine* TextBlock::AddFormattedLine(vos::PPCContext& ctx, TextBlock* self, const ColourRecord* colour,
                                      const char* format) {
  vos::crt::RegisterArgs args(ctx, kFormattedLineVarArgPosition);
  return AddFormattedLineWith(self, colour, format, args);
}

// Copies the text into the pool and makes one piece per tilde-separated segment, alternating the
// two colours. "A~B~C" gives three pieces in first, second and first colour and uses 6 pool bytes.
// Two tildes in a row give an empty piece that still swaps the colour. The result is the last
// piece, or null if the pieces or the pool run out; pieces finished before that stay in the block.
TextLine* TextBlock::AddTildeSplitText(TextBlock* self, const ColourRecord* first, const ColourRecord* second,
                                       const char* text) {
  int32_t write = self->bytes_used;
  if (write < 0 || write >= kTextBlockPoolSize) return nullptr;
  int32_t segment = write;
  bool toggle = false;
  TextLine* result = nullptr;
  for (const char* p = text;; ++p) {
    char c = *p;
    if (c == kTildeSeparator || c == 0) {
      TextLine* line = BeginLine(self);
      if (!line) break;
      // There is room for this terminator because write is below the pool size at the start of
      // each pass, by the entry check and the check at the end of the loop.
      self->text_pool[write++] = 0;
      line->text = vos::HostToGuest(self->text_pool + segment);
      line->colour = toggle ? *second : *first;
      toggle = !toggle;
      segment = write;
      if (c == 0) {
        result = line;
        break;
      }
    } else {
      self->text_pool[write++] = c;
    }
    if (write >= kTextBlockPoolSize) break;
  }
  // Also reached after an early stop, so characters copied for an unfinished segment count as used
  // although no piece points to them.
  self->bytes_used = write;
  return result;
}

float TextBlock::MeasureLine(TextBlock* self, const TextLine* lines, int32_t count, float scale_x) {
  float total = 0.0f;
  for (int32_t i = 0; i < count; ++i) {
    float w, slot;
    LineWidths(lines[i], scale_x, &w, &slot);
    // Spaces are added unscaled. A piece with text width 30, min_width 50, 5 before and 10 after
    // adds 65; a piece without text adds its min_width and spaces.
    total = total + ((slot + float(lines[i].space_before)) + float(lines[i].space_after));
  }
  return total;
}

float TextBlock::MeasureWrapper(TextBlock* self, float scale_x) {
  int32_t count = self->line_count;
  if (count > kTextBlockLines) count = kTextBlockLines;
  return MeasureLine(self, self->lines, count, scale_x);
}

void TextBlock::Draw(TextBlock* self, float x, float y, float scale_x, int32_t align, float scale_y,
                     const TextLine* lines, int32_t count, float max_width) {
  float total = MeasureLine(self, lines, count, scale_x);
  // A negative max_width means no limit. With total = 200, scale_x = 2 and max_width = 150,
  // scale_x becomes 1.5; scale_y stays as given.
  if (!(max_width < 0.0f) && total > max_width) {
    float q = scale_x / total;
    total = max_width;
    scale_x = max_width * q;
  }
  bool has_fill = false;
  for (int32_t i = 0; i < count; ++i) has_fill |= lines[i].align == kTextLineFill;
  float factor = align == kTextRowEnd ? 1.0f : align == kTextRowCentre ? 0.5f : 0.0f;
  if (factor != 0.0f) {
    // A row with a fill is stretched to max_width, so that width, and not the sum of the pieces,
    // decides how far the row moves left.
    float aligned = has_fill && max_width > 0.0f ? max_width : total;
    x = std::fma(-factor, aligned, x);
  }
  // The pen is relative to the row's start; x is added only when a piece is drawn.
  float pen = 0.0f;
  for (int32_t i = 0; i < count; ++i) {
    const TextLine& line = lines[i];
    float start = pen + float(line.space_before);
    float end;
    if (line.text == 0u) {
      // total - start is what remains of the row from here, and the fill ends so that this
      // remainder reaches max_width. With max_width 300, total 200, start 80 and no min_width, the
      // fill ends at 180 and the other 120 units end at 300.
      if (line.align == kTextLineFill && !(max_width < 0.0f))
        end = max_width - (total - start);
      else
        end = start + float(line.min_width);
    } else {
      float w, slot;
      // Measured again because scale_x may have been reduced since the total was taken.
      LineWidths(line, scale_x, &w, &slot);
      float offset = 0.0f;
      // The spare slot width goes before the text: with w = 30 and slot = 50 the offset is 20 at
      // the end and 10 in the centre.
      if (line.align == kTextLineEnd) offset = slot - w;
      if (line.align == kTextLineCentre) offset = (slot - w) * 0.5f;
      vos::crt::ValueArgs args{uint32_t(line.text)};
      // The position is already settled here, so the string is drawn from its start without a fit
      // of its own.
      DrawScreenString(StringPlacement::kStart, false, x + (offset + start), y, float(line.scale) * scale_x,
                       scale_y, 0.0f, &line.colour, kPlainTextFormat.host(), args);
      end = start + slot;
    }
    pen = end + float(line.space_after);
  }
}

void TextBlock::DrawWrapper(TextBlock* self, float x, float y, float scale_x, float scale_y, int32_t align,
                            float max_width) {
  int32_t count = self->line_count;
  if (count > kTextBlockLines) count = kTextBlockLines;
  // Draw takes align before scale_y, the reverse of this method's own order.
  Draw(self, x, y, scale_x, align, scale_y, self->lines, count, max_width);
}

VOS_GUEST_FUNCTION(TextBlock::Clear);
VOS_GUEST_FUNCTION(TextBlock::Reset);
VOS_GUEST_FUNCTION(TextBlock::BeginLine);
VOS_GUEST_FUNCTION(TextBlock::SetColour);
VOS_GUEST_FUNCTION(TextBlock::ModulateColour);
VOS_GUEST_FUNCTION(TextBlock::AddStringLine);
VOS_GUEST_FUNCTION(TextBlock::AddFormattedLine);
VOS_GUEST_FUNCTION(TextBlock::AddTildeSplitText);
VOS_GUEST_FUNCTION(TextBlock::MeasureLine);
VOS_GUEST_FUNCTION(TextBlock::MeasureWrapper);
VOS_GUEST_FUNCTION(TextBlock::Draw);
VOS_GUEST_FUNCTION(TextBlock::DrawWrapper);

}  // namespace ozu
