// Screen headers: what is drawn near a title stays off it. The mode information pages' controls diagram puts its
// top label below the page title; the results and mode select titles sit below the menu user's name banner.
#include "front_end_fixture.h"
#include "draw/ui_palette.h"
#include "front_end/menu_widgets.h"
#include "front_end/mode_info.h"
#include "front_end/mode_select.h"
#include "front_end/results_screen.h"

namespace {

using namespace ozu;
using namespace ozu::test;

class HeaderLayoutTest : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    // 'B' marks the top and the bottom of its glyph box, so its strokes give the extent of a text.
    FontTest::Glyph(42, 'B', 1.0f, {{0, 0, 1, 0}, {0, 1, 1, 1}});
    VectorFont::BuildGlyphTables();
    for (int k = 0; k < kUiColourCount; ++k) g_ui_style->colours[k] = {float(k + 1) / 32.0f, 1.0f, 0.5f, 1.0f};
    flow().fade_level = 1.0f;
    flow().menu_user = 0;
  }

  // The banner is drawn in the fade level (white); the title in `title_colour`.
  void ExpectTitleBelowBanner(int32_t title_colour) {
    float banner_low = -1.0f, title_top = 1e9f;
    for (const Stroke& s : Strokes()) {
      if (s.y > 40.0f) continue;
      if (s.entry == 31) banner_low = std::max(banner_low, s.y);
      if (s.entry == title_colour) title_top = std::min(title_top, s.y);
    }
    ASSERT_GT(banner_low, 0.0f);
    ASSERT_LT(title_top, 40.0f);
    EXPECT_GE(title_top, banner_low + 2.0f);
  }
};

TEST_F(HeaderLayoutTest, TheDiagramsTopLabelStaysClearOfThePageTitle) {
  for (int32_t id : {12, 13}) SetString(id, "");  // the stick rows below the diagram
  for (int32_t id : {kPanelThirdFunctionText, kPanelHighlightText}) SetString(id, "BBBB");
  for (int32_t id : {28, 29, 30, 31, 32, 33}) SetString(id, "BBBBBBBB");  // the page titles
  // A text's y is the top of its box.
  const float title_top = widget_layout::kTitleY, title_bottom = title_top + widget_layout::kTitleScaleY;
  for (int32_t mode = 0; mode < 6; ++mode) {
    SCOPED_TRACE(::testing::Message() << "mode " << mode);
    ModeInfoScreen::Open(ModeMapA(mode), 0, 0, 0);
    DrawFrame();
    float title_low = 0.0f, label_top = 1e9f;
    for (const Stroke& s : Strokes()) {
      if (s.entry != kUiTextColour && s.entry != kUiHighlightColour) continue;
      if (s.y < title_top || s.y > 80.0f) continue;
      const bool title_edge = std::fabs(s.y - title_top) < 0.01f || std::fabs(s.y - title_bottom) < 0.01f;
      if (s.entry == kUiTextColour && title_edge)
        title_low = std::max(title_low, s.y);
      else
        label_top = std::min(label_top, s.y);
    }
    EXPECT_NEAR(title_low, title_bottom, 0.5f);  // the title is there, its box where the layout puts it
    EXPECT_GE(label_top, title_bottom + 4.0f);   // and the label starts a gap below it
  }
}

TEST_F(HeaderLayoutTest, TheResultsTitleSitsBelowTheNameBanner) {
  std::strcpy(OnlineServices::GetPlayerRecord(0)->display_name, "BBBBB");
  SetString(100, "BBBBBBBB");
  *g_game_object = GameObject{};
  flow().game_user = 0;
  LeaderboardScreen::Open();
  DrawFrame();
  ExpectTitleBelowBanner(kUiAccentColour);
}

TEST_F(HeaderLayoutTest, TheModeSelectTitleSitsBelowTheNameBanner) {
  std::strcpy(OnlineServices::GetPlayerRecord(0)->display_name, "BBBBB");
  SetString(kModeSelectTitle, "BBBBBBBB");
  MainMenu::Build(ctx, 0);
  DrawFrame();
  ExpectTitleBelowBanner(kUiTextColour);
}

}  // namespace
