/*
 * Fills a table of text lines at startup, gives the lines their vertical places when the screen
 * opens, then scrolls and draws them. InitScrollTextTable must have run before Layout, which walks
 * the table up to its end marker and stores the total height. Update moves one shared offset
 * within that height, and Draw subtracts it from the places, so scrolling does not change the
 * table. StyleOf supplies the gaps to Layout and the colours and scales to Draw, which keeps the
 * two in step.
 */
#include "front_end/scroll_text.h"

#include <cmath>

#include "draw/string_drawing.h"
#include "draw/ui_palette.h"
#include "draw/video_mode.h"
#include "front_end/menu_widgets.h"
#include "front_end/options_screen.h"
#include "ui/menu_system.h"
#include "vos/crt/startup.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

using namespace scroll_layout;

VOS_GUEST_GLOBAL(ScrollTextTable, g_scroll_text_table);
VOS_GUEST_GLOBAL(ScrollTextState, g_scroll_text_state);

namespace {

VOS_GUEST_TEXT(kScroll00, "OZU");
VOS_GUEST_TEXT(kScroll01, "VECTOR ARENA");
VOS_GUEST_TEXT(kScroll02, "A game of lines and light");
VOS_GUEST_TEXT(kScroll03, "Design");
VOS_GUEST_TEXT(kScroll04, "The arena team");
VOS_GUEST_TEXT(kScroll05, "Programming");
VOS_GUEST_TEXT(kScroll06, "Game code");
VOS_GUEST_TEXT(kScroll07, "Runtime and tools");
VOS_GUEST_TEXT(kScroll08, "Sound engine");
VOS_GUEST_TEXT(kScroll09, "Art");
VOS_GUEST_TEXT(kScroll10, "Vector shapes and font");
VOS_GUEST_TEXT(kScroll11, "Pictures and banners");
VOS_GUEST_TEXT(kScroll12, "Sound");
VOS_GUEST_TEXT(kScroll13, "Music and effects");
VOS_GUEST_TEXT(kScroll14, "Testing");
VOS_GUEST_TEXT(kScroll15, "Everyone who played");
VOS_GUEST_TEXT(kScroll16, "Thank you for playing");

struct Line {
  uint32_t kind;
  const vos::GuestText* text;
};
// The order here is the order on screen; the number picks the style in StyleOf.
const Line kLines[] = {
    {4, &kScroll00}, {3, &kScroll01}, {1, &kScroll02}, {0, &kScroll03}, {2, &kScroll04},
    {0, &kScroll05}, {2, &kScroll06}, {2, &kScroll07}, {2, &kScroll08}, {0, &kScroll09},
    {2, &kScroll10}, {2, &kScroll11}, {0, &kScroll12}, {2, &kScroll13}, {0, &kScroll14},
    {2, &kScroll15}, {4, &kScroll16},
};
// Strictly less, because the end marker takes one entry after the last line.
static_assert(std::size(kLines) < kScrollTextCapacity);

// The places stay 0 until Layout runs. Entries after the marker are not written, so loops over the
// table must stop at it.
void InitScrollTextTable() {
  ScrollTextTable& table = *g_scroll_text_table;
  size_t n = 0;
  for (const Line& line : kLines) table[n++] = ScrollTextEntry{line.kind, line.text->guest(), 0.0f};
  table[n] = ScrollTextEntry{kScrollTextEnd, 0u, 0.0f};
}

struct KindStyle {
  float before, after;
  int colour;  // palette entry, -1 white
  float scale;
};
// An unknown kind gets no gaps, white and scale 1 instead of failing.
KindStyle StyleOf(uint32_t kind) {
  switch (kind) {
    case 0: return {kGapA, kGapB, 3, kScaleP};
    case 1: return {kGapC, kGapD, 3, kScaleQ};
    case 2: return {kGapE, kGapF, kUiAccentColour, kScaleQ};
    case 3: return {0.0f, kGapE, kUiTextColour, kScaleQ};
    case 4: return {kGapA, kGapB, kUiTextColour, kScaleR};
    default: return {0.0f, 0.0f, -1, 1.0f};
  }
}

float Signed(float v) { return v * std::fabs(v); }

}  // namespace
VOS_GUEST_FUNCTION(InitScrollTextTable);
VOS_STATIC_INITIALIZER("13.frontend.scroll_text", InitScrollTextTable);

void MenuWidgets::OpenScrollingTextScreen(MenuInput*, MenuItemRef*) {
  LogScreen("scrolling text");
  using vos::GuestAddressOf;
  MenuSystem::GoToScreen(0, GuestAddressOf<&OptionsScreen::ReturnFromPage>(),
                         GuestAddressOf<&ScrollingTextScreen::Draw>(), 0,
                         GuestAddressOf<&ScrollingTextScreen::Update>(), 0);
  MenuSystem::SetAltHandler(GuestAddressOf<&OptionsScreen::ReturnFromPage>());
  MenuSystem::SetDrawFlagA(1);
  // Resets the offset, so the text starts from the beginning at each opening.
  ScrollingTextScreen::Layout();
}

void ScrollingTextScreen::Layout() {
  *g_scroll_text_state = ScrollTextState{0.0f, 0.0f, 0.0f, 1.0f};
  float y = kStartY;
  int32_t n = 0;
  for (ScrollTextEntry& entry : *g_scroll_text_table) {
    if (entry.kind == kScrollTextEnd) break;
    const KindStyle style = StyleOf(entry.kind);
    entry.y = y + style.before;
    y = entry.y + style.after;
    // Without this the first line would start its own gap too low. Kind 4 gives 380 + 32 = 412 and
    // a next y of 432; taking 32 off leaves 380 and 400.
    if (n == 0) {
      // The first line sits exactly at the start.
      entry.y = entry.y - style.before;
      y = y - style.before;
    }
    ++n;
  }
  // The last line is of kind 4, so its place is height - 20. It reaches kVisibleTop, -20, just as
  // the offset reaches the height and wraps, and so does not vanish in view.
  g_scroll_text_state->height = y;
}

void ScrollingTextScreen::Update(vos::PPCContext& ctx, MenuInput* input) {
  ScrollTextState& s = *g_scroll_text_state;
  float c = Signed(input->left_y) + Signed(input->right_y) - Signed(input->left_trigger) + Signed(input->right_trigger);
  const float combined = c;
  // Both tests use the unclamped sum. The speed then runs from 30 - 90 = -60 to 30 + 90 = 120,
  // with 30 at rest.
  if (combined <= kLowerLimit) c = kLowerReplacement;
  if (combined >= 1.0f) c = kUpperReplacement;
  const float speed = std::fmaf(c, kStickGain, kBaseSpeed);
  float offset = std::fmaf(speed, *g_frame_delta, s.offset);
  const float height = s.height;
  // fmod keeps the sign of its first operand, so one pass is not enough for a large step back.
  // With a height of 1000, -1200 becomes -200 in the first pass and 800 in the second.
  offset = std::fmod(offset + height, height);
  offset = std::fmod(height + offset, height);
  s.offset = offset;
  MenuSystem::Run(ctx, input);
}

void ScrollingTextScreen::Draw() {
  const ScrollTextState& s = *g_scroll_text_state;
  const float offset = s.offset, fade = s.fade;
  for (const ScrollTextEntry& entry : *g_scroll_text_table) {
    if (entry.kind == kScrollTextEnd) break;
    const float y = entry.y - offset;
    // Both ends count as visible, and the negated form also skips a y that is not a number.
    if (!(kVisibleTop <= y && y <= kVisibleBottom)) continue;
    const KindStyle style = StyleOf(entry.kind);
    const ColourRecord base =
        style.colour < 0 ? ColourRecord{1.0f, 1.0f, 1.0f, 1.0f} : ColourRecord(g_ui_style->colours[style.colour]);
    // Alpha is left out of the fade, so a fade of 0 gives black at the entry's own alpha.
    const ColourRecord colour{fade * base.red, fade * base.green, fade * base.blue, base.alpha};
    vos::crt::ValueArgs args{uint32_t(entry.text)};
    DrawScreenString(StringPlacement::kCentre, false, widget_layout::kCentreX, y, style.scale, style.scale, 0.0f,
                     &colour, kWidgetTextFormat.host(), args);
  }
}

VOS_GUEST_FUNCTION(MenuWidgets::OpenScrollingTextScreen);
VOS_GUEST_FUNCTION(ScrollingTextScreen::Layout);
VOS_GUEST_FUNCTION(ScrollingTextScreen::Update);
VOS_GUEST_FUNCTION(ScrollingTextScreen::Draw);

}  // namespace ozu
