// The menu drawing on the recording device: the layout from the bottom up (prompt bar, rows, title), row widths,
// the selected row's pulse, disabled rows, the item drawer, spinners, the name banner; option rows and the logo.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "draw/vector_font.h"
#include "front_end/start_menu.h"
#include "menu_fixture.h"
#include "online/sign_in.h"
#include "state/online_players.h"
#include "ui/menu_layout.h"
#include "ui/panel_drawer.h"

namespace {

using namespace ozu;
using namespace ozu::test;
using Strings = std::vector<std::string>;

class MenuDrawTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    for (int i = 0; i < kUiColourCount; ++i) SetPalette(i, 0.1f, 0.1f, 0.1f);
    SetPalette(kUiTextColour, 0.0f, 1.0f, 0.0f);
    SetString(100, "A");
    SetString(101, "B");
    SetString(102, "V");
    // The side panels' many cells would fill a pooled buffer, and the readback sees only the open one.
    g_menu_side_panels->value = 0;
    EmptyBatches();
  }
  float Scale() const { return g_menu_text_scale->value; }
  // Glyph strokes of text drawn with its top at y and height `scale` (the test glyphs span the whole height).
  static std::vector<Quad> StrokesAt(float y, float scale) {
    std::vector<Quad> out;
    for (const Quad& q : Strokes())
      if (std::fabs(q.mid_y() - (y + scale * 0.5f)) < 0.25f) out.push_back(q);
    return out;
  }
};

TEST_F(MenuDrawTest, LayoutStacksTheListAndTitleAboveThePromptBar) {
  struct Case {
    bool prompt, title;
  };
  for (Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
    SCOPED_TRACE(testing::Message() << "prompt " << c.prompt << " title " << c.title);
    Screen(3, 1);
    g_menu_state->screen_draw = ScreenDraw();
    if (c.prompt) MenuSystem::SetPromptFiller(PromptFiller());
    if (c.title) MenuSystem::SetTitleId(102);
    MenuCalls().clear();
    MenuSystem::Draw(ctx);
    float bottom = c.prompt ? kPromptBarY : kMenuBottomY;
    float top = bottom - 3 * (Scale() + kRowPitch);
    float band = kTitleLineHeight + kTitlePadding;  // one line
    float expected = top - (c.title ? band + kMenuSpacing : 0.0f) - kMenuSpacing;
    EXPECT_FLOAT_EQ(float(g_menu_state->layout_y), expected);
    // The screen's own drawing runs after the layout and sees it.
    ASSERT_FALSE(MenuCalls().empty());
    EXPECT_EQ(MenuCalls().back(), fmt::format("Screen {}", expected));
    // Rows from the top of the list in index order: labels A, B, V at the label offset.
    for (int i = 0; i < 3; ++i) {
      float y = top + float(i) * (Scale() + kRowPitch) + kLabelOffsetY;
      EXPECT_EQ(StrokesAt(y, Scale()).size(), 1u) << i;
    }
    EmptyBatches();
  }
  // Without a prompt filler the bar is not drawn even when switched on; switched off, the filler is not asked.
  Screen(1, 1);
  MenuSystem::SetPromptFiller(PromptFiller());
  g_menu_prompt_bar->value = 0;
  MenuSystem::Draw(ctx);
  EXPECT_FLOAT_EQ(float(g_menu_state->layout_y), kMenuBottomY - (Scale() + kRowPitch) - kMenuSpacing);
}

TEST_F(MenuDrawTest, RowsTakeTheWidestLabelBetweenTheMinimumAndTheCap) {
  auto fill_extent = [&] {
    std::vector<Quad> fills = Quads(kPanelBatch);
    float lo = 1e9f, hi = -1e9f;
    for (const Quad& q : fills) lo = std::min(lo, q.min_x), hi = std::max(hi, q.max_x);
    return std::pair{lo, hi};
  };
  Screen(2, 1);
  MenuSystem::SetMinItemWidth(100.0f);
  MenuSystem::Draw(ctx);
  auto [lo, hi] = fill_extent();
  EXPECT_FLOAT_EQ(lo, kScreenMidX - (100.0f + kRowPadding) * 0.5f);
  EXPECT_FLOAT_EQ(hi, kScreenMidX + (100.0f + kRowPadding) * 0.5f);

  EmptyBatches();
  SetString(101, "WWWWWWWWWWWWWWWWWWWWWWWWW");  // far wider than the cap
  MenuSystem::Draw(ctx);
  std::tie(lo, hi) = fill_extent();
  EXPECT_FLOAT_EQ(lo, kScreenMidX - (kItemMaxWidth + kRowPadding) * 0.5f);
  EXPECT_FLOAT_EQ(hi, kScreenMidX + (kItemMaxWidth + kRowPadding) * 0.5f);
  // The long label is squeezed into the capped width.
  float left = 1e9f, right = -1e9f;
  for (const Quad& q : Strokes()) left = std::min(left, q.min_x), right = std::max(right, q.max_x);
  EXPECT_GE(left, kScreenMidX - kItemMaxWidth * 0.5f - 2.0f);
  EXPECT_LE(right, kScreenMidX + kItemMaxWidth * 0.5f + 2.0f);
}

TEST_F(MenuDrawTest, SelectedRowPulsesAndDisabledRowsUseTheirColours) {
  SetPalette(kUiSelectedColour, 1.0f, 0.0f, 0.0f);
  SetPalette(kUiDisabledPanelColour, 0.0f, 0.0f, 1.0f);
  SetPalette(kUiDisabledTextColour, 0.5f, 0.0f, 0.5f);
  g_game_flow->fade_level = 0.5f;
  Screen(3, 1);
  MenuEnabled()[2] = false;
  g_menu_state->saved_cursor[1] = 0;
  g_menu_state->highlight_timer = 1.0f;
  MenuSystem::Draw(ctx);
  std::vector<Quad> strokes = Strokes();
  ASSERT_EQ(strokes.size(), 3u);
  float p = (float(std::cos(1.0)) * kInset + 1.0f) * 0.5f + kPulseBase;
  EXPECT_FLOAT_EQ(strokes[0].colour[1], p * 0.5f);  // pulse, then the fade
  EXPECT_FLOAT_EQ(strokes[0].colour[3], 0.5f);
  EXPECT_FLOAT_EQ(strokes[1].colour[1], 0.5f);
  EXPECT_EQ((std::array<float, 4>{strokes[2].colour}), (std::array<float, 4>{0.25f, 0.0f, 0.25f, 0.5f}));
  // At the dark end of the pulse the selected label still reads: at least half as bright as the others.
  EmptyBatches();
  g_menu_state->highlight_timer = 3.14159265f;
  MenuSystem::Draw(ctx);
  EXPECT_GE(Strokes()[0].colour[1], 0.5f * 0.5f);

  // A selected disabled row: the selected panel and its frame, the disabled label colour and no pulse.
  EmptyBatches();
  MenuEnabled().fill(false);
  MenuSystem::Draw(ctx);
  EXPECT_EQ(Strokes()[0].colour, (std::array<float, 4>{0.25f, 0.0f, 0.25f, 0.5f}));
  size_t red = 0, blue = 0;
  for (const Quad& q : Quads())
    if (!q.diagonal()) red += q.colour[0] > 0.0f && q.colour[2] == 0.0f, blue += q.colour[2] > 0.0f;
  EXPECT_GT(red, 0u);   // row 0's panel and frame
  EXPECT_GT(blue, 0u);  // the other rows' disabled panels
}

TEST_F(MenuDrawTest, ItemDrawerReplacesRowsAndSidePanels) {
  Screen(3, 1);
  MenuEnabled()[1] = false;
  g_menu_state->saved_cursor[1] = 2;
  MenuSystem::SetItemDrawer(ItemDrawer());
  MenuSystem::SetTitleId(102);
  MenuCalls().clear();
  MenuSystem::Draw(ctx);
  Strings drawer;
  for (const std::string& call : MenuCalls())
    if (call.rfind("Drawer", 0) == 0) drawer.push_back(call);
  EXPECT_EQ(drawer, (Strings{"Drawer 0 100 0 0", "Drawer 1 101 0 1", "Drawer 2 102 1 0"}));
  // Only the title band is drawn: its fill spans the screen, no row fills.
  for (const Quad& q : Quads(kPanelBatch)) EXPECT_LT(q.max_y, kMenuBottomY - kMenuSpacing + 0.01f);
  EXPECT_EQ(QuadCount(kPanelBatch), 65u);
  EXPECT_FLOAT_EQ(float(g_menu_state->layout_y), kMenuBottomY - (kTitleLineHeight + kTitlePadding) - 2 * kMenuSpacing);
}

TEST_F(MenuDrawTest, TallTitleIsMeasuredAgainAndSpinnersFlankIt) {
  SetString(103, "WWWWWWWWWW WWWWWWWWWW WWWWWWWWWW");
  MenuSystem::GoToScreen(0, 0, 0, 0, 0, 103);
  MenuSystem::Draw(ctx);
  // Two lines at the title scale as line height: 2 x 12 + gap + padding.
  float band = 2 * kTitleScale + kMenuSpacing + kTitlePadding;
  EXPECT_FLOAT_EQ(float(g_menu_state->layout_y), kMenuBottomY - (band + kMenuSpacing) - kMenuSpacing);

  SetPalette(kUiAccentColour, 1.0f, 0.0f, 1.0f);
  SetPalette(kUiTextColour, 0.0f, 0.8f, 0.0f);
  MenuSystem::GoToScreen(0, 0, 0, 0, 0, 102);
  MenuSystem::SetDrawFlagB(1);
  g_menu_state->screen_timer = 0.25f;
  EmptyBatches();
  MenuSystem::Draw(ctx);
  std::vector<Quad> chords;  // the band is grey and the title text stands in the middle
  for (const Quad& q : Quads())
    if ((q.mid_x() < 100.0f || q.mid_x() > 540.0f) &&
        ((q.colour[0] == 0.0f && q.colour[1] > 0.0f) || (q.colour[0] == 1.0f && q.colour[2] == 1.0f)))
      chords.push_back(q);
  ASSERT_EQ(chords.size(), 32u);  // two spinners of eight segments, an outer and an inner chord each
  for (size_t i = 0; i < chords.size(); ++i) {
    int k = int(i / 2) % kSpinnerSegments;
    std::array<float, 4> expected = k == 0 ? std::array<float, 4>{1, 0, 1, 1}
                                           : std::array<float, 4>{0, 0.8f / float(k), 0, 1.0f / float(k)};
    for (int j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(chords[i].colour[size_t(j)], expected[size_t(j)]) << i;
  }
  // The first outer chord sits on the left spinner's circle at the starting angle.
  float a = -(0.25f * kSpinnerRate);
  float band1 = kTitleLineHeight + kTitlePadding;
  float cy = kMenuBottomY - (band1 + kMenuSpacing) + band1 * 0.5f;
  EXPECT_NEAR(chords[0].mid_x(), kSpinnerLeftX + kSpinnerRadius * std::cos(a) * std::cos(kSpinnerHalfWidth), 0.05);
  EXPECT_NEAR(chords[0].mid_y(), cy + kSpinnerRadius * std::sin(a) * std::cos(kSpinnerHalfWidth), 0.05);
}

TEST_F(MenuDrawTest, NameBannerShowsOnlyForAMenuUserInTheMenus) {
  InitOnlineServices();
  std::strcpy(OnlineServices::GetPlayerRecord(2)->display_name, "AB");
  struct Case {
    int32_t user;
    int32_t state;
    uint8_t flag_a;
    bool shown;
  };
  const Case cases[] = {{2, kFlowFrontEnd, 0, true}, {2, kFlowPaused, 0, true}, {-1, kFlowFrontEnd, 0, false},
                        {2, kFlowPlaying, 0, false}, {2, kFlowFrontEnd, 1, false}, {5, kFlowFrontEnd, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.user << " " << c.state << " " << int(c.flag_a));
    MenuSystem::GoToScreen(0, 0, 0, 0, 0, 0);
    MenuSystem::SetDrawFlagA(c.flag_a);
    g_game_flow->menu_user = c.user;
    g_game_flow->state = c.state;
    EmptyBatches();
    MenuSystem::Draw(ctx);
    EXPECT_EQ(StrokesAt(kBannerY, kMenuSpacing).size(), c.shown ? 2u : 0u);
  }
  // A name that fills its whole field is read no further than the field.
  std::memset(OnlineServices::GetPlayerRecord(2)->display_name, 'A', sizeof(OnlinePlayerRecord::display_name));
  g_game_flow->menu_user = 2;
  g_game_flow->state = kFlowFrontEnd;
  MenuSystem::GoToScreen(0, 0, 0, 0, 0, 0);
  EmptyBatches();
  MenuSystem::Draw(ctx);
  EXPECT_EQ(StrokesAt(kBannerY, kMenuSpacing).size(), sizeof(OnlinePlayerRecord::display_name));
}

TEST_F(MenuDrawTest, OptionRowPutsTheNameLeftAndTheValueGroupRight) {
  auto* block = machine.New<TextBlock>();
  uint32_t name = machine.String("A"), value = machine.String("B");
  struct Case {
    uint8_t previous, next;
    std::vector<int32_t> aligns;
  };
  const Case cases[] = {{0, 0, {kTextLineStart, kTextLineFill, kTextLineStart, kTextLineStart}},
                        {1, 1, {kTextLineStart, kTextLineFill, kTextLineStart, kTextLineStart, kTextLineStart}},
                        {1, 0, {kTextLineStart, kTextLineFill, kTextLineStart, kTextLineStart, kTextLineStart}}};
  for (const Case& c : cases) {
    TextBlock::Reset(block);
    MenuSystem::DrawItemValue(block, vos::GuestToHost<const char>(name), vos::GuestToHost<const char>(value),
                              c.previous, c.next);
    ASSERT_EQ(int32_t(block->line_count), int32_t(c.aligns.size()));
    for (size_t i = 0; i < c.aligns.size(); ++i) EXPECT_EQ(int32_t(block->lines[i].align), c.aligns[i]) << i;
    auto text = [&](int i) { return std::string(vos::GuestToHost<const char>(block->lines[i].text)); };
    EXPECT_EQ(text(0), "A");
    EXPECT_EQ(block->lines[1].text.get(), 0u);
    size_t v = c.previous ? 3 : 2;
    EXPECT_EQ(text(int(v)), "B");
    EXPECT_EQ(text(int(v) + 1), c.next ? kNextMarker : kNoNextMarker);
    EXPECT_EQ(float(block->lines[v + 1].space_before), kTextInset);
    if (c.previous) {
      EXPECT_EQ(text(2), kPreviousMarker);
      EXPECT_EQ(float(block->lines[2].space_after), kTextInset);
    }
  }

  // Drawn in a wide block: the name at the left edge, the value pushed to the right.
  TextBlock::Reset(block);
  MenuSystem::DrawItemValue(block, vos::GuestToHost<const char>(name), vos::GuestToHost<const char>(value), 0, 1);
  TextBlock::DrawWrapper(block, 320.0f, 100.0f, 10.0f, 10.0f, kTextRowCentre, 400.0f);
  std::vector<Quad> strokes = Strokes();
  ASSERT_EQ(strokes.size(), 2u);
  EXPECT_NEAR(strokes[0].min_x, 120.0f, 2.0f);
  EXPECT_GT(strokes[1].max_x, 480.0f);
  EXPECT_LE(strokes[1].max_x, 521.0f);

  // A nearly full block keeps what fits.
  TextBlock::Reset(block);
  for (int i = 0; i < kTextBlockLines - 2; ++i) TextBlock::BeginLine(block);
  MenuSystem::DrawItemValue(block, vos::GuestToHost<const char>(name), vos::GuestToHost<const char>(value), 1, 1);
  EXPECT_EQ(int32_t(block->line_count), kTextBlockLines);
  EXPECT_EQ(int32_t(block->lines[kTextBlockLines - 1].align), kTextLineFill);
}

TEST_F(MenuDrawTest, LogoTextGlowsWithTheFadeAndKerningComesBack) {
  vos::crt::RunStaticInitializers(ctx);  // the game's own font
  VectorFont::BuildGlyphTables();
  g_ui_style->colours[kUiTextColour] = UiColour{1.0f, 0.5f, 0.0f, 1.0f};
  g_ui_style->colours[kUiAccentColour] = UiColour{0.0f, 0.5f, 1.0f, 1.0f};
  for (float fade : {0.0f, 1.0f}) {
    SCOPED_TRACE(fade);
    g_game_flow->fade_level = fade;
    EmptyBatches();
    StartMenu::DrawLogoText(320.0f, 120.0f);
    EXPECT_EQ(*g_font_kerning_disabled, 0);
    std::vector<Quad> quads = Quads();
    ASSERT_FALSE(quads.empty());
    float peak = 0.0f;
    for (const Quad& q : quads) peak = std::max({peak, q.colour[0], q.colour[1], q.colour[2], q.colour[3]});
    // The sharp copies carry the full colour, the glow copies a fraction of it.
    EXPECT_FLOAT_EQ(peak, fade);
  }
}

}  // namespace

namespace {

TEST_F(MenuDrawTest, SidePanelsFillTheWidthBesideTheRows) {
  g_menu_side_panels->value = 1;
  g_menu_side_level->value = 0.5f;
  SetPalette(kUiPanelColour, 0.8f, 0.0f, 0.0f);
  Screen(1, 1);
  MenuSystem::SetMinItemWidth(100.0f);
  MenuSystem::Draw(ctx);
  float x_left = kScreenMidX - (100.0f + kRowPadding) * 0.5f, x_right = kScreenMidX + (100.0f + kRowPadding) * 0.5f;
  float top = kMenuBottomY - (Scale() + kRowPitch), bottom = top + Scale() + kRowHeight;
  float lo = 1e9f, hi = -1e9f;
  for (const Quad& q : Quads(kPanelBatch)) {
    lo = std::min(lo, q.min_x), hi = std::max(hi, q.max_x);
    EXPECT_FLOAT_EQ(q.min_y, top);
    EXPECT_FLOAT_EQ(q.max_y, bottom);
    // Nothing is filled in the gaps beside the row.
    EXPECT_FALSE(q.max_x > x_left - kMenuSpacing + 0.01f && q.min_x < x_left - 0.01f) << q.min_x;
    EXPECT_FALSE(q.min_x < x_right + kMenuSpacing - 0.01f && q.max_x > x_right + 0.01f) << q.min_x;
  }
  EXPECT_FLOAT_EQ(lo, 0.0f);
  EXPECT_FLOAT_EQ(hi, kScreenWidth);
  // The side panels' edges are entry 0 times the level, with the centre fall-off: at x = 0 that is 0.8 x 0.5 x b(0).
  bool found = false;
  for (const Quad& q : Quads())
    if (!q.diagonal() && q.max_y - q.min_y < 4.0f && q.min_x < 1.0f && std::fabs(q.mid_y() - top) < 0.01f) {
      found = true;
      EXPECT_FLOAT_EQ(q.colour[0], 0.8f * 0.5f * (kPanelFadePeak - kPanelFadeSlope * kScreenMidX));
    }
  EXPECT_TRUE(found);
}

}  // namespace
