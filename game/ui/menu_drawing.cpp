/*
 * Draws one frame of the current menu from the shared menu state, stacking it from the bottom of
 * the screen upwards. The state's layout_y is the running top edge: the prompt bar sets it, then
 * the item list and the title each move it up by their own height, so the order of drawing fixes
 * where each part lands. Guest callbacks can fill the texts, draw the items in place of the
 * built-in list, and add the screen's own drawing before the name banner. A separate helper
 * composes an option row's name and value into a caller's text block.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "draw/string_drawing.h"
#include "draw/ui_palette.h"
#include "draw/vector_font.h"
#include "draw/wrapped_text.h"
#include "state/game_flow.h"
#include "state/online_players.h"
#include "text/string_table.h"
#include "ui/menu_layout.h"
#include "ui/menu_system.h"
#include "ui/panel_drawer.h"
#include "vos/memory/guest_memory.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

OZU_FLAG_VARIABLE("12.ui.menu_prompt_bar", g_menu_prompt_bar, "MenuPromptBar", true);
// Matters to the built-in list alone; a screen with its own item drawer never reaches the side
// panels.
OZU_FLAG_VARIABLE("12.ui.menu_side_panels", g_menu_side_panels, "MenuSidePanels", true);
// Also sets the row height, which is this plus 14: the default of 10 gives rows 24 high, one every
// 30 units.
OZU_FLOAT_RANGE_VARIABLE("12.ui.menu_text_scale", g_menu_text_scale, "MenuTextScale", 10.0f, 0.0f, 32.0f);
OZU_FLOAT_RANGE_VARIABLE("12.ui.menu_side_level", g_menu_side_level, "MenuSideLevel", 0.35f, 0.0f, 1.0f);
OZU_FLOAT_RANGE_VARIABLE("12.ui.menu_spare_scale", g_menu_spare_scale, "MenuSpareScale", 1.0f, 0.0f, 4.0f);

namespace {

// The work buffer is one byte longer, because a name may fill its whole field without an ending
// zero.
constexpr uint32_t kBannerNameBytes = sizeof(OnlinePlayerRecord::display_name);

// The two text blocks of one drawing and the banner's name, in the caller's guest frame so that fillers can be
// handed their block.
struct MenuDrawWork {
  TextBlock a;  // prompt bar, label measuring, description
  TextBlock b;  // row labels
  char name[kBannerNameBytes + 1];
};

UiColour Times(const UiColour& c, const UiColour& k) {
  return {c.red * k.red, c.green * k.green, c.blue * k.blue, c.alpha * k.alpha};
}
UiColour Times(const UiColour& c, float k) { return {c.red * k, c.green * k, c.blue * k, c.alpha * k}; }

// Uses the item's guest filler, or its label id when the filler address is 0. The list calls this
// twice per item in a frame, once to measure and once to draw, so a filler must give the same text
// both times or the panel width will not match it.
void FillLabel(vos::PPCContext& ctx, TextBlock* block, const MenuItem& item) {
  TextBlock::Reset(block);
  if (uint32_t filler = item.label_filler)
    vos::CallGuest<void>(ctx, filler, block);
  else
    TextBlock::AddStringLine(block, &g_ui_style->colours[kUiTextColour], item.label_id);
}

void DrawCentredText(float x, float y, float scale_x, float scale_y, const UiColour* colour, const char* format,
                     const char* text) {
  // The argument is a guest address, so the text has to lie in guest memory; the banner's name is
  // copied into the guest frame for this reason.
  vos::crt::ValueArgs args{vos::HostToGuest(text)};
  DrawScreenString(StringPlacement::kCentre, false, x, y, scale_x, scale_y, 0.0f, colour, format, args);
}

void DrawItemList(vos::PPCContext& ctx, MenuState* s, MenuDrawWork* work, const UiColour& fade,
                  const UiColour& zero) {
  const UiColour* palette = g_ui_style->colours;
  int32_t n = std::min(int32_t(s->item_count), kMenuMaxItems);
  float scale = g_menu_text_scale->value;
  int32_t c = MenuSystem::GetCursor();
  bool described = s->draw_flag_c != 0;
  // The height is needed before any row is drawn, since the list grows upwards from layout_y.
  // Three rows at scale 10 take 3 * 30 = 90, so from 340 the top is 250; with descriptions on, 12
  // more are kept for the one taller row. This must stay in step with the row heights in the loop
  // below.
  float height = std::fma(float(n), scale + kRowPitch, described ? kTitleScale : 0.0f);
  float top = s->layout_y - height;
  s->layout_y = top;

  // All rows share one width: the widest label, at least the screen's minimum and at most 400. The
  // cap comes last, so it also limits the minimum. Padding then makes the panels up to 440 wide.
  float w = s->min_item_width;
  for (int32_t i = 0; i < n; ++i) {
    FillLabel(ctx, &work->a, s->items[i]);
    w = std::max(w, TextBlock::MeasureWrapper(&work->a, scale));
  }
  w = std::min(w, kItemMaxWidth);
  float x_left = kScreenMidX - (w + kRowPadding) * 0.5f;
  float x_right = kScreenMidX + (w + kRowPadding) * 0.5f;

  float y = top;
  for (int32_t i = 0; i < n; ++i) {
    FillLabel(ctx, &work->b, s->items[i]);
    bool disabled = !MenuSystem::IsItemEnabled(ctx, i);
    bool selected = i == c;
    if (selected && !disabled) {
      // Works out as cos(timer) + 1.5, so a timer of 0 gives 2.5, the brightest point. A cursor
      // move sets the timer to 0, so a newly selected row starts bright.
      float p = (float(std::cos(double(float(s->highlight_timer)))) * kInset + 1.0f) * 0.5f + kPulseBase;
      const UiColour pulse{p, p, p, 1.0f};
      TextBlock::ModulateColour(&work->b, &pulse, &zero);
    } else if (disabled) {
      TextBlock::SetColour(&work->b, &palette[kUiDisabledTextColour]);
    }
    float h = scale + (described && selected ? kTallRowHeight : kRowHeight);
    const UiColour* panel = selected   ? &palette[kUiSelectedColour]
                            : disabled ? &palette[kUiDisabledPanelColour]
                                       : &palette[kUiPanelColour];
    PanelDrawer::DrawPanel(x_left, y, x_right, y + h, panel, 0);
    // A second panel without fill, 2 units inside the first, gives the selected row a double
    // frame.
    if (selected)
      PanelDrawer::DrawPanel(x_left + kInset, y + kInset, x_right - kInset, y + h - kInset,
                             &palette[kUiSelectedColour], kPanelNoFill);
    // The fade is applied after the pulse or the disabled colour has been chosen, so it dims
    // either one.
    TextBlock::ModulateColour(&work->b, &fade, &zero);
    TextBlock::DrawWrapper(&work->b, kScreenMidX, y + kLabelOffsetY, scale, scale, kTextRowCentre, w);
    if (selected && described) {
      const MenuItem& item = s->items[i];
      // Block a is free again here, as the measuring loop has finished with it.
      TextBlock::Reset(&work->a);
      if (uint32_t filler = item.description_filler)
        vos::CallGuest<void>(ctx, filler, &work->a);
      else
        TextBlock::AddStringLine(&work->a, &palette[kUiTextColour], item.description_id);
      TextBlock::SetColour(&work->a, &palette[kUiAccentColour]);
      TextBlock::DrawWrapper(&work->a, kScreenMidX, y + kDescriptionOffsetY, kMenuSpacing, kMenuSpacing,
                             kTextRowCentre, w);
    }
    y = y + h + kMenuSpacing;
  }

  if (g_menu_side_panels->value) {
    // y has already stepped past the gap under the last row, so one gap is taken off to end level
    // with that row.
    float bottom = y - kMenuSpacing;
    const UiColour side = Times(palette[kUiPanelColour], float(g_menu_side_level->value));
    PanelDrawer::DrawPanel(0.0f, top, x_left - kMenuSpacing, bottom, &side, kPanelNoLeft);
    PanelDrawer::DrawPanel(x_right + kMenuSpacing, top, kScreenWidth, bottom, &side, kPanelNoRight);
  }
}

// Measures the title first, because the band's height decides how far layout_y moves up, and only
// then draws the panel and the text on it.
void DrawTitle(vos::PPCContext& ctx, MenuState* s) {
  const UiColour* palette = g_ui_style->colours;
  const char* text = StringTable::Get(s->title_id);
  uint32_t text_address = vos::HostToGuest(text);
  // The narrower wrap leaves room for the two spinners drawn at the sides when this flag is set.
  float wrap = s->draw_flag_b ? kTitleWrapNarrow : kTitleWrap;
  float line_height = kTitleLineHeight;
  vos::crt::ValueArgs measure{text_address};
  float band = MeasureWrappedTextWith(ctx, kTitleScale, line_height, kMenuSpacing, wrap, kStringFormat, measure) +
               kTitlePadding;
  if (band > kTallRowHeight) {
    line_height = kTitleScale;
    vos::crt::ValueArgs again{text_address};
    band = MeasureWrappedTextWith(ctx, kTitleScale, line_height, kMenuSpacing, wrap, kStringFormat, again) +
           kTitlePadding;
  }
  // A band of 24 over a list whose top is 250 puts the title's top at 220 and its bottom at 244,
  // which leaves the usual gap of 6.
  s->layout_y = s->layout_y - (band + kMenuSpacing);
  float top = s->layout_y;
  PanelDrawer::DrawPanel(0.0f, top, kScreenWidth, top + band, &palette[kUiPanelColour], kPanelNoLeft | kPanelNoRight);
  vos::crt::ValueArgs draw{text_address};
  DrawWrappedTextWith(ctx, kScreenMidX, top + kMenuSpacing, kTitleScale, line_height, kMenuSpacing, kWrapAlignCentre,
                      0, wrap, &palette[kUiTextColour], kStringFormat, draw);
  if (!s->draw_flag_b) return;

  float cy = top + band * 0.5f;
  // The angle is in radians and falls as the screen timer grows, by 4 per unit of time.
  float a = -(s->screen_timer * kSpinnerRate);
  const float e = kSpinnerHalfWidth;
  auto cosf = [](float v) { return float(std::cos(double(v))); };
  auto sinf = [](float v) { return float(std::sin(double(v))); };
  // The direction d only mirrors x, so the right spinner turns against the left one.
  for (auto [cx, d] : {std::pair{kSpinnerLeftX, 1.0f}, std::pair{kSpinnerRightX, kSpinnerRightDirection}}) {
    for (int32_t k = 0; k < kSpinnerSegments; ++k) {
      // The first segment has the accent colour and the others fade as a trail: k = 1 at full text
      // colour, k = 2 at half, k = 7 at a seventh. Testing k == 0 first also avoids the division
      // by zero.
      const UiColour colour = k == 0 ? palette[kUiAccentColour] : Times(palette[kUiTextColour], 1.0f / float(k));
      DrawGlowLine2D(cx + d * kSpinnerRadius * cosf(a - e), cy + kSpinnerRadius * sinf(a - e),
                     cx + d * kSpinnerRadius * cosf(a + e), cy + kSpinnerRadius * sinf(a + e), &colour);
      DrawGlowLine2D(cx - d * kInset * cosf(a - e), cy + kInset * sinf(a - e), cx - d * kInset * cosf(a + e),
                     cy + kInset * sinf(a + e), &colour);
      // Eight steps of an eighth turn make a full circle, so the second spinner starts from the
      // same angle as the first.
      a = a + kSpinnerStep;
    }
  }
}

void DrawNameBanner(MenuState* s, MenuDrawWork* work, const UiColour& fade) {
  int32_t user = GameFlow::GetMenuUser();
  // The user must be 0 to 3 before it is used to fetch a record and to pick one of the four
  // indicators.
  if (user < 0 || !GameFlow::IsMenuActive() || s->draw_flag_a || user > 3) return;
  // The profile name comes from outside: never read past its field.
  std::memcpy(work->name, OnlineServices::GetPlayerRecord(user)->display_name, kBannerNameBytes);
  work->name[kBannerNameBytes] = 0;
  float width = MeasureString(work->name);
  DrawCentredText(kScreenMidX, kBannerY, kMenuSpacing, kMenuSpacing, &fade, kStringFormat, work->name);
  // The measured width is multiplied by the drawing scale of 6. A name 60 wide starts 30 left of
  // the middle and the indicator ends 39 left of it, so the gap is 9 whatever the name's length.
  float x = kScreenMidX - (width * kMenuSpacing + kBannerPadding) * 0.5f - kBannerPadding;
  for (int32_t i = 0; i < 4; ++i) {
    // The menu user's glyph has its green raised from 0.3 to 1; all four glyphs are drawn at the
    // same x.
    const UiColour base = i == user ? UiColour{kIndicatorLevel, kPulseBase, kIndicatorLevel, 1.0f}
                                    : UiColour{kIndicatorLevel, kIndicatorLevel, kIndicatorLevel, 1.0f};
    const UiColour colour = Times(base, fade);
    vos::crt::ValueArgs args{kIndicatorFirstGlyph + i};
    DrawScreenString(StringPlacement::kEnd, false, x, kBannerY, kMenuSpacing, kMenuSpacing, 0.0f, &colour,
                     kIndicatorFormat, args);
  }
}

}  // namespace

void MenuSystem::Draw(vos::PPCContext& ctx) {
  MenuState* s = g_menu_state.get();
  const UiColour* palette = g_ui_style->colours;
  float level = g_game_flow->fade_level;
  const UiColour fade{level, level, level, level};
  const UiColour zero{0.0f, 0.0f, 0.0f, 0.0f};
  vos::GuestLocal<MenuDrawWork> work(ctx);
  // Set anew each frame, since the parts below change it as they are drawn.
  s->layout_y = kMenuBottomY;
  float band_bottom = kMenuBottomY;

  if (uint32_t filler = s->prompt_filler; filler && g_menu_prompt_bar->value) {
    s->layout_y = kPromptBarY;
    TextBlock::Reset(&work->a);
    vos::CallGuest<void>(ctx, filler, &work->a);
    // Read back after the filler has run, so a filler that stores another layout_y moves the bar
    // and everything stacked above it.
    float top = s->layout_y;
    band_bottom = std::max(band_bottom, top + kRowHeight);
    PanelDrawer::DrawPanel(0.0f, top, kScreenWidth, top + kRowHeight, &palette[kUiPanelColour],
                           kPanelNoLeft | kPanelNoRight);
    TextBlock::ModulateColour(&work->a, &fade, &zero);
    TextBlock::DrawWrapper(&work->a, kScreenMidX, top + kTextInset, kMenuSpacing, kMenuSpacing, kTextRowCentre,
                           kPromptTextWidth);
  }

  // With an item drawer set, the built-in list is skipped and takes no height, so the title sits
  // directly above the prompt bar or the bottom line.
  const bool listed = s->item_count > 0 && !s->item_drawer;
  if (listed) DrawItemList(ctx, s, work.get(), fade, zero);
  if (s->title_id > 0) DrawTitle(ctx, s);
  // Over play the whole band of the menu holds the arena dark, the gaps between its panels too: there the panels'
  // own fills would leave the arena's border, the brightest line on the screen, running between the rows.
  if ((listed || s->title_id > 0) && GameFlow::IsInGame() && s->layout_y < band_bottom)
    PanelDrawer::DrawPanel(0.0f, s->layout_y, kScreenWidth, band_bottom, &palette[kUiPanelColour],
                           kPanelNoLeft | kPanelNoRight | kPanelNoTop | kPanelNoBottom | kPanelNoGrid);
  // Leaves layout_y one gap above the topmost part for the guest drawing callbacks that follow.
  s->layout_y = s->layout_y - kMenuSpacing;

  if (uint32_t drawer = s->item_drawer) {
    for (int32_t i = 0; i < std::min(int32_t(s->item_count), kMenuMaxItems); ++i) {
      bool disabled = !IsItemEnabled(ctx, i);
      vos::GuestLocal<MenuItemRef> ref(ctx);
      ref->index = i;
      ref->label_id = s->items[i].label_id;
      vos::CallGuest<void>(ctx, drawer, ref.get(), i == GetCursor(), disabled);
    }
  }
  if (uint32_t draw = s->screen_draw) vos::CallGuest<void>(ctx, draw);
  DrawNameBanner(s, work.get(), fade);
}

// Only adds lines to the block; drawing it is left to the block's owner. The order is name,
// stretch, previous marker, value, next marker, and both strings must lie in guest memory.
void MenuSystem::DrawItemValue(TextBlock* block, const char* name, const char* value, uint8_t has_previous,
                               uint8_t has_next) {
  const UiColour* palette = g_ui_style->colours;
  vos::crt::ValueArgs name_args{vos::HostToGuest(name)};
  TextBlock::AddFormattedLineWith(block, &palette[kUiTextColour], kNameFormat, name_args);
  // Adding a line can yield null, so the alignment and the spacings below are set only on a line
  // that was really added.
  if (TextLine* stretch = TextBlock::BeginLine(block)) stretch->align = kTextLineFill;
  if (has_previous) {
    vos::crt::ValueArgs none{};
    if (TextLine* line = TextBlock::AddFormattedLineWith(block, &palette[kUiAccentColour], kPreviousMarker, none))
      line->space_after = kTextInset;
  }
  vos::crt::ValueArgs value_args{vos::HostToGuest(value)};
  TextBlock::AddFormattedLineWith(block, &palette[kUiTextColour], kStringFormat, value_args);
  vos::crt::ValueArgs none{};
  // Without a next value a blank is added in the marker's place, so the value is still followed by
  // a piece with the same spacing.
  if (TextLine* line = TextBlock::AddFormattedLineWith(block, &palette[kUiAccentColour],
                                                       has_next ? kNextMarker : kNoNextMarker, none))
    line->space_before = kTextInset;
}

VOS_GUEST_FUNCTION(MenuSystem::Draw);
VOS_GUEST_FUNCTION(MenuSystem::DrawItemValue);

}  // namespace ozu
