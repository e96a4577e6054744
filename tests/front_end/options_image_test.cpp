// The controls page of the options and a mode information page through the whole frame on Mesa's software
// renderer, with the built records, pictures and texts; the pictures go under the test output folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/game_flow.h"
#include "core/game_object.h"
#include "draw/graphics_startup.h"
#include "draw/vector_font.h"
#include "front_end/mode_info.h"
#include "front_end/options_screen.h"
#include "front_end/start_menu.h"
#include "online/online_players.h"
#include "support/scene_image.h"
#include "ui/menu_system.h"
#include "ui/string_table.h"
#include "ui/ui_palette.h"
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
    OnlineServices::Init();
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
  // Each icon lights the marker column at its row; the paragraphs light the text column.
  int icon_rows = 0;
  for (int y = 156; y < 250; y += 4) icon_rows += frame.CountLit(170, y, 192, y + 4, 0.3f) > 0;
  EXPECT_GT(icon_rows, 8);
  EXPECT_GT(frame.CountLit(200, 156, 580, 250, 0.3f), 300);
  // Nothing lands mirrored above the first heading in that column.
  EXPECT_EQ(frame.CountLit(165, 100, 195, 140, 0.3f), 0);
}

}  // namespace
}  // namespace ozu::test
