// The controls page of the options and a mode information page through the whole frame on Mesa's software
// renderer, with the built records, pictures and texts; the pictures go under the test output folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "draw/graphics_startup.h"
#include "draw/ui_palette.h"
#include "draw/vector_font.h"
#include "front_end/mode_info.h"
#include "front_end/options_screen.h"
#include "front_end/start_menu.h"
#include "online/sign_in.h"
#include "state/game_flow.h"
#include "state/game_object.h"
#include "state/online_players.h"
#include "support/scene_image.h"
#include "text/string_table.h"
#include "ui/menu_system.h"
#include "vos/kernel/file_io.h"
#include "vos/ppc/guest_call.h"
#include "vos/profile/console_users.h"

namespace ozu::test {
namespace {

namespace fs = std::filesystem;

class OptionsImageTest : public SceneImageTest {
 protected:
  void SetUp() override {
    SceneImageTest::SetUp();
    VectorFont::BuildGlyphTables();
    vos::kernel::SetGameFolder(fs::path(OZU_BINARY_DIR) / "game");
    LoadTextureFile(kPanelImageFile.host(), &g_image_textures->panelImage, 800, 512);
    StringTable::SelectLanguage(ctx);
    vos::system::xam::ConsoleUsers::Get().Reset();
    vos::system::xam::ConsoleUsers::Get().SignIn(0, "Pilot");
    InitOnlineServices();
    g_game_flow->state = kFlowFrontEnd;
    g_game_flow->fade_level = 1.0f;
    g_game_flow->menu_user = 0;
    UiStyleTable::RefreshColours();
  }
  void TearDown() override {
    vos::system::xam::ConsoleUsers::Get().Reset();
    vos::kernel::SetGameFolder({});
    SceneImageTest::TearDown();
  }
};

TEST_F(OptionsImageTest, TheControlsPageShowsItsHeadingDiagramAndRows) {
  OptionsScreen::Register(nullptr, nullptr);
  ASSERT_TRUE(RenderAndCapture("options_controls_page.png"));
  const float top = g_menu_state->layout_y;
  ASSERT_GT(top, 200.0f);
  EXPECT_GT(frame.CountLit(200, 16, 440, 44, 0.2f), 50);                 // the heading in its band
  EXPECT_GT(frame.CountLit(240, 60, 400, int(top) - 10, 0.2f), 400);     // the controller diagram
  EXPECT_GT(frame.CountLit(120, int(top), 520, 330, 0.2f), 200);         // the three rows
  EXPECT_LT(frame.CountLit(0, 0, 640, 12, 0.2f), frame.CountLit(200, 16, 440, 44, 0.2f));
}

TEST_F(OptionsImageTest, AModePageDrawsItsIconsBesideTheirParagraphs) {
  // Game mode 0 (mapped 1): the ship, an enemy and the shard beside their paragraphs at the marker column.
  ModeInfoScreen::Open(1, vos::GuestAddressOf<&StartMenu::Reopen>(), 0, 0);
  ASSERT_TRUE(RenderAndCapture("mode_info_page.png"));
  EXPECT_GT(frame.CountLit(200, 16, 440, 44, 0.2f), 50);  // the title
  // Each icon lights the marker column at its row, far above the panels' grid; the ship comes first (white and
  // yellow), the green shard last, so the column is not upside down.
  auto channel_max = [&](int channel, int y0, int y1) {
    float best = 0.0f;
    for (int y = y0; y < y1; ++y)
      for (int x = 165; x < 195; ++x) best = std::max(best, frame.At(x, y)[channel]);
    return best;
  };
  const int rows[3][2] = {{150, 172}, {172, 194}, {194, 216}};
  for (const auto& row : rows) EXPECT_GT(frame.Brightest(165, row[0], 195, row[1]), 0.9f) << row[0];
  EXPECT_LT(frame.Brightest(90, 150, 130, 216), 0.8f);  // the grid alone
  EXPECT_GT(channel_max(0, rows[0][0], rows[0][1]), 0.9f);
  EXPECT_LT(channel_max(0, rows[2][0], rows[2][1]), channel_max(1, rows[2][0], rows[2][1]) - 0.2f);
  EXPECT_GT(frame.CountLit(200, 150, 580, 216, 0.9f), 300);  // the paragraphs
}

}  // namespace
}  // namespace ozu::test
