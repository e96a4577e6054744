// Screen headers on Mesa's software renderer with the authored texts and font, in German (the longest labels):
// the mode page's diagram label ("NICHT BELEGT") under the title ("ÜBERLEBEN"), and the results title
// ("BESTENLISTE") under the name banner. Between each pair a dark row must remain. The pictures go under the test
// output folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/game_flow.h"
#include "core/game_object.h"
#include "core/mode_presets.h"
#include "draw/vector_font.h"
#include "draw/video_mode.h"
#include "front_end/menu_widgets.h"
#include "front_end/mode_info.h"
#include "online/online_players.h"
#include "online/player_slots.h"
#include "online/results_layout.h"
#include "online/results_screen.h"
#include "support/scene_image.h"
#include "ui/menu_system.h"
#include "ui/string_table.h"
#include "ui/ui_palette.h"
#include "vos/cvar/cvar.h"
#include "vos/kernel/console_settings.h"
#include "vos/kernel/file_io.h"
#include "vos/profile/console_users.h"

namespace ozu::test {
namespace {

class HeaderImageTest : public SceneImageTest {
 protected:
  void SetUp() override {
    SetUpScene(1280, 720);
    g_frame_rate_and_screen->screen.high_definition = 1;
    VectorFont::BuildGlyphTables();
    vos::kernel::SetGameFolder(std::filesystem::path(OZU_BINARY_DIR) / "game");
    vos::cvar::FLAGS_console_language = 3;
    StringTable::SelectLanguage(ctx);
    vos::system::xam::ConsoleUsers::Get().Reset();
    vos::system::xam::ConsoleUsers::Get().SignIn(0, "Pilot");
    OnlineServices::Init();
    g_game_flow->state = kFlowFrontEnd;
    g_game_flow->fade_level = 1.0f;
    GameFlow::SetMenuUser(0);
    UiStyleTable::RefreshColours();
  }
  void TearDown() override {
    vos::cvar::FLAGS_console_language = 1;
    vos::system::xam::ConsoleUsers::Get().Reset();
    vos::kernel::SetGameFolder({});
    SceneImageTest::TearDown();
  }
  // The green of the darkest pixel row (by its greenest pixel) between two overlay ys, over an overlay x span (two
  // pixels a unit). The texts are yellow, green or white; the panels' grid lines behind them purple.
  float DarkestRow(float x0, float x1, float y0, float y1) const {
    float darkest = 1e9f;
    for (int y = int(2 * y0); y < int(2 * y1); ++y) {
      float green = 0.0f;
      for (int x = int(2 * x0); x < int(2 * x1); ++x) green = std::max(green, frame.At(x, y)[1]);
      darkest = std::min(darkest, green);
    }
    return darkest;
  }
};

TEST_F(HeaderImageTest, TheModePageLabelAndTheResultsTitleLeaveADarkRowUnderWhatIsAboveThem) {
  // The Survival page, whose diagram label is "Not used" over the title in the old layout.
  ModeInfoScreen::Open(ModeMapA(0), 0, 0, 0);
  ASSERT_TRUE(RenderAndCapture("front_end_mode_page_header_de.png"));
  const float title_bottom = widget_layout::kTitleY + widget_layout::kTitleScaleY;
  EXPECT_GT(frame.Brightest(2 * 260, 2 * 30, 2 * 380, 2 * 46), 0.3f);  // the title
  EXPECT_LT(DarkestRow(280, 360, title_bottom - 2, title_bottom + 6), 0.6f);  // the glow between texts stays below half

  // The results of a one-player game: the banner (y 12 to 20), then the title.
  *g_game_object = GameObject{};
  g_game_flow->game_user = 0;
  LeaderboardScreen::Open();
  ASSERT_TRUE(RenderAndCapture("front_end_results_header_de.png"));
  EXPECT_GT(frame.Brightest(2 * 260, 2 * 10, 2 * 380, 2 * 20), 0.3f);  // the banner
  EXPECT_LT(DarkestRow(290, 350, 18, results_layout::kResultsTitleY + 2), 0.6f);
}

}  // namespace
}  // namespace ozu::test
