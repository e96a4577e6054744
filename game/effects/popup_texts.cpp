/*
 * Formats short arena messages into two guest tables and draws them with a size and colour that
 * follow their age. A timed text takes the first expired slot of its table and lives until its age
 * reaches its duration. Flash texts go through a ring: AddNumberWith writes at one end,
 * AdvanceRing closes the frame's count and gives the oldest records back, and DrawHistory walks
 * from the read index. A flash record carries no age; it follows from the per-slot counts, so
 * adding, advancing and drawing must keep ring order and counts in step.
 */
#include "effects/popup_texts.h"

#include "draw/string_drawing.h"
#include "draw/video_mode.h"
#include "vos/crt/startup.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

VOS_GUEST_GLOBAL(PopupTextTable, g_popup_texts);
VOS_GUEST_GLOBAL(PopupHistoryTable, g_popup_history);
VOS_GUEST_GLOBAL(PopupFrameCounts, g_popup_frame_counts);
VOS_GUEST_GLOBAL(be<int32_t>, g_popup_frame_slot);
VOS_GUEST_GLOBAL(be<int32_t>, g_popup_frame_items);
VOS_GUEST_GLOBAL(be<int32_t>, g_popup_history_write);
VOS_GUEST_GLOBAL(be<int32_t>, g_popup_history_read);
VOS_GUEST_GLOBAL(be<int32_t>, g_popup_history_free);

namespace {

// Stored texts are drawn as they stand: a '%' in a score or a name is never read as a conversion.
VOS_GUEST_TEXT(kPopupLiteralFormat, "%s");

// Positions of the variadic arguments: after the position, the float, the colour index and the format.
constexpr uint32_t kVarArgPosition = 4, kVarArgFpr = 2;

// AddNumberWith refuses texts while the free count is 0 or less, so the start value of 64 is what
// opens the ring.
void InitPopupTexts() {
  for (PopupText& t : *g_popup_texts) {
    t.position[0] = 0.0f;
    t.position[1] = 0.0f;
  }
  for (PopupHistoryItem& e : *g_popup_history) {
    e.position[0] = 0.0f;
    e.position[1] = 0.0f;
  }
  *g_popup_history_free = kPopupHistoryFreeStart;
}

void Set(ColourRecord* out, float r, float g, float b, float a) {
  out->red = r;
  out->green = g;
  out->blue = b;
  out->alpha = a;
}

// Rules 0 to 3, shared by both kinds.
bool CommonColour(ColourRecord* out, int32_t index, float w) {
  // The squared channels fall faster than the linear one, so the hue drifts as a text fades: index
  // 0 gives (1, 0.8, 0) at w = 1 and (0.5, 0.2, 0) at w = 0.5.
  float w2 = w * w;
  switch (index) {
    case 0:
      Set(out, kPopupFadeLinear * w, kPopupFadeSquareA * w2, 0.0f, kPopupAlphaFirst);
      return true;
    case 1:
      Set(out, kPopupFadeLinear * w, 0.5f * w2, kPopupFadeSquareB * w2, 1.0f);
      return true;
    case 2:
      Set(out, kPopupFadeSquareB * w2, kPopupFadeSquareA * w2, kPopupFadeLinear * w, 1.0f);
      return true;
    case 3:
      Set(out, kPopupFadeLinear * w, kPopupFadeSquareA * w2, kPopupFadeSquareB * w2, 1.0f);
      return true;
    default:
      // The record is still unwritten here, so the caller has to fill it.
      return false;
  }
}

// Centred on (x, y) in the arena. The font's y runs down from the top of a capital while the arena's runs up, so
// the text starts half its size above the centre and is drawn with its vertical scale turned over; drawn as it
// comes it would stand upside down.
void DrawLiteral(float x, float y, float scale, float size, const ColourRecord* colour, const char* text) {
  // The text is handed on as a guest address, so it must lie in guest memory, as the table records
  // do.
  vos::crt::ValueArgs args{vos::HostToGuest(text)};
  DrawScreenString(StringPlacement::kCentre, false, x, y + 0.5f * size, scale * size, -(scale * size), 0.0f, colour,
                   kPopupLiteralFormat.host(), args);
}

}  // namespace

VOS_GUEST_FUNCTION(InitPopupTexts);
VOS_STATIC_INITIALIZER("11.effects.popup_texts", InitPopupTexts);

void PopupFlashColour(ColourRecord* out, int32_t colour_index, float w) {
  if (CommonColour(out, colour_index, w)) return;
  // An index outside 0 to 4 gets a white that ignores w: such a text shrinks without darkening.
  if (colour_index == 4)
    Set(out, kPopupHistoryRedFifth * (w * w), kPopupFadeLinear * w, 0.5f * (w * w), 1.0f);
  else
    Set(out, 1.0f, 1.0f, 1.0f, 1.0f);
}

void PopupTimedColour(ColourRecord* out, int32_t colour_index, float w) {
  if (CommonColour(out, colour_index, w)) return;
  if (colour_index == 4)
    Set(out, kPopupTextRedFifth * (w * w), kPopupFadeLinear * w, kPopupTextBlueFifth * (w * w), 1.0f);
  else
    Set(out, 1.0f, 1.0f, 1.0f, 1.0f);
}

void PopupTexts::Add(vos::PPCContext& ctx, const be<float>* position, float duration, int32_t colour_index,
                     const char* format) {
  vos::crt::RegisterArgs args(ctx, kVarArgPosition, kVarArgFpr);
  AddWith(position, duration, colour_index, format, args);
}

void PopupTexts::AddNumber(vos::PPCContext& ctx, const be<float>* position, float scale, int32_t colour_index,
                           const char* format) {
  vos::crt::RegisterArgs args(ctx, kVarArgPosition, kVarArgFpr);
  AddNumberWith(position, scale, colour_index, format, args);
}

void PopupTexts::AddWith(const be<float>* position, float duration, int32_t colour_index, const char* format,
                         vos::crt::FormatArgs& args) {
  for (PopupText& t : *g_popup_texts) {
    // A slot is free once its age has reached its duration. With all 40 live the loop runs out and
    // the new text is dropped. A duration of 0 or less leaves the slot free at once, so that text
    // is not drawn.
    if (float(t.duration) > float(t.age)) continue;
    // The formatter cuts a longer text and always ends it inside the record.
    vos::crt::FormatToBuffer(t.text, kPopupTextBytes, format, args);
    t.position[0] = position[0];
    t.position[1] = position[1];
    t.duration = duration;
    t.age = 0.0f;
    t.colour_index = colour_index;
    return;
  }
}

void PopupTexts::AddNumberWith(const be<float>* position, float scale, int32_t colour_index, const char* format,
                               vos::crt::FormatArgs& args) {
  // A full ring drops the new text rather than overwrite a record that has not been retired.
  // AdvanceRing also changes the free count by a plain read and write, so the two must not run at
  // the same time.
  if (*g_popup_history_free <= 0) return;
  // A damaged index never leaves the ring.
  int32_t write = int32_t(uint32_t(int32_t(*g_popup_history_write)) % uint32_t(kPopupHistorySize));
  PopupHistoryItem& e = (*g_popup_history)[size_t(write)];
  vos::crt::FormatToBuffer(e.text, kPopupHistoryTextBytes, format, args);
  e.position[0] = position[0];
  e.position[1] = position[1];
  e.scale = scale;
  e.colour_index = colour_index;
  *g_popup_frame_items = *g_popup_frame_items + 1;
  *g_popup_history_free = *g_popup_history_free - 1;
  *g_popup_history_write = (write + 1) % kPopupHistorySize;
}

void PopupTexts::AdvanceRing() {
  PopupFrameCounts& counts = *g_popup_frame_counts;
  int32_t slot = int32_t(uint32_t(int32_t(*g_popup_frame_slot)) % uint32_t(kPopupFrameSlots));
  counts[size_t(slot)] = *g_popup_frame_items;
  slot = (slot + 1) % kPopupFrameSlots;
  *g_popup_frame_slot = slot;
  *g_popup_frame_items = 0;
  // The slot just entered still holds the count it was given 31 advances ago, which covers the
  // oldest records. The read index and the free count must move by this same number: read 62 with
  // 3 retired gives 65 % 64 = 1.
  int32_t retired = counts[size_t(slot)];
  int32_t read = int32_t(*g_popup_history_read) + retired;
  *g_popup_history_read = int32_t(uint32_t(read) % uint32_t(kPopupHistorySize));
  *g_popup_history_free = *g_popup_history_free + retired;
  const float dt = *g_frame_delta;
  for (PopupText& t : *g_popup_texts)
    if (float(t.duration) > float(t.age)) t.age = t.age + dt;
}

void PopupTexts::DrawHistory() {
  const PopupFrameCounts& counts = *g_popup_frame_counts;
  int32_t i = int32_t(uint32_t(int32_t(*g_popup_history_read)) % uint32_t(kPopupHistorySize));
  int32_t current = int32_t(uint32_t(int32_t(*g_popup_frame_slot)) % uint32_t(kPopupFrameSlots));
  // k is the age in advances. k = 31 is the slot after the current one, the oldest, and i already
  // points at its first record; k = 1 is the slot closed last. k = 0 is left out because the
  // current slot still holds its retired count, so texts added since the last advance wait for the
  // next one.
  for (int32_t k = kPopupFrameSlots - 1; k >= 1; --k) {
    int32_t slot = (current + kPopupFrameSlots - k) % kPopupFrameSlots;
    int32_t n = counts[size_t(slot)];
    if (n <= 0) continue;
    // At k = 16, t = 0.5, w = 0.75 and the size is 9; at k = 31, w is down to about 0.06.
    float t = float(k) * kPopupAgeStep;
    float w = 1.0f - t * t;
    float size = kPopupTextSize * w;
    for (int32_t j = 0; j < n; ++j) {
      const PopupHistoryItem& e = (*g_popup_history)[size_t(i)];
      ColourRecord colour;
      PopupFlashColour(&colour, e.colour_index, w);
      DrawLiteral(e.position[0], e.position[1], e.scale, size, &colour, e.text);
      i = (i + 1) % kPopupHistorySize;
    }
  }
  for (const PopupText& p : *g_popup_texts) {
    float duration = p.duration, age = p.age;
    if (!(duration > age)) continue;
    // The fade covers the last time unit: duration 3 at age 2.5 gives t = 0.5 and w = 0.75. With
    // more than one unit left t clamps to 0, full size; a duration under 1 starts partly faded.
    float t = 1.0f - (duration - age);
    if (t < 0.0f) t = 0.0f;
    float w = 1.0f - t * t;
    float size = kPopupTextSize * w;
    ColourRecord colour;
    PopupTimedColour(&colour, p.colour_index, w);
    DrawLiteral(p.position[0], p.position[1], 1.0f, size, &colour, p.text);
  }
}

VOS_GUEST_FUNCTION(PopupTexts::Add);
VOS_GUEST_FUNCTION(PopupTexts::AddNumber);
VOS_GUEST_FUNCTION(PopupTexts::AdvanceRing);
VOS_GUEST_FUNCTION(PopupTexts::DrawHistory);
VOS_GUEST_FUNCTION(PopupFlashColour);
VOS_GUEST_FUNCTION(PopupTimedColour);

}  // namespace ozu
