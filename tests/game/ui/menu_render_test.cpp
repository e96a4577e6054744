// A test screen through the whole frame on Mesa's software renderer: framed rows, the title band, the prompt bar,
// an option row, the side panels, the name banner and the player panel; the picture goes under the test output
// folder. Changing a colour variable recolours the next frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "draw/frame.h"
#include "draw/graphics_startup.h"
#include "draw/ui_palette.h"
#include "draw/vector_font.h"
#include "draw/video_mode.h"
#include "foundation/random.h"
#include "online/sign_in.h"
#include "render/render_targets.h"
#include "shaders/gpu_resources.h"
#include "shaders/graphics_device_handle.h"
#include "shaders/shader_programs.h"
#include "state/game_flow.h"
#include "state/online_players.h"
#include "support/gpu_fixture.h"
#include "support/png_image.h"
#include "text/string_table.h"
#include "ui/menu_layout.h"
#include "ui/menu_system.h"
#include "ui/panel_drawer.h"
#include "vos/crt/startup.h"
#include "vos/gpu/gpu_backend.h"
#include "vos/gpu/graphics_device.h"

namespace {

using namespace ozu;
using namespace vos::gpu;

struct Image {
  uint32_t width = 0, height = 0;
  std::vector<float> rgba;
  const float* at(int x, int y) const { return &rgba[(size_t(y) * width + size_t(x)) * 4]; }
};

// The screen's own pieces: an option row's label and the player panel beside the list.
void FillOptionRow(TextBlock* block) {
  MenuSystem::DrawItemValue(block, StringTable::Get(60), StringTable::Get(61), 1, 1);
}
void DrawTestScreen() { PanelDrawer::DrawPlayerPanel(110.0f, 190.0f, 160.0f, 1, 1, 0); }
void FillPrompt(TextBlock* block) {
  TextBlock::AddStringLine(block, &g_ui_style->colours[kUiTextColour], 62);
}
void TestBack(MenuInput*, MenuItemRef*) {}
VOS_GUEST_FUNCTION(FillOptionRow);
VOS_GUEST_FUNCTION(DrawTestScreen);
VOS_GUEST_FUNCTION(FillPrompt);
VOS_GUEST_FUNCTION(TestBack);

class MenuRenderTest : public ozu::test::DeviceTest {
 protected:
  void SetUp() override {
    MakeDevice(true, 1280, 720);
    *g_graphics_device = device;
    vos::crt::ClearAtexit();
    vos::crt::RunStaticInitializers(ctx);
    ScreenConstants& screen = g_frame_rate_and_screen->screen;
    screen.high_definition = 1;
    screen.width = 1280.0f;
    screen.height = 720.0f;
    std::memset(g_shader_programs.get(), 0, sizeof(ShaderProgramTable));
    BuildBuiltinShaders(ctx);
    InitFrameRenderer(ctx);
    RandomGenerator::Seed(g_random.get(), 7);
    VectorFont::BuildGlyphTables();
    g_image_textures->panelImage = PictureTexture();
    InitOnlineServices();
    for (auto [id, text] : {std::pair{50, "Play"}, std::pair{51, "Options"}, std::pair{52, "Leaderboards"},
                            std::pair{53, "Quit"}, std::pair{54, "Main menu"}, std::pair{60, "Music"},
                            std::pair{61, "Loud"}, std::pair{62, "A select   B back"}, std::pair{12, "Move"},
                            std::pair{13, "Aim"}, std::pair{14, "Bomb"}, std::pair{0, ""}})
      std::strncpy((*g_string_slots)[size_t(id)].text, text, kStringSlotTextSize - 1);

    g_game_flow->state = kFlowFrontEnd;
    g_game_flow->menu_user = 0;
    g_game_flow->fade_level = 1.0f;
    MenuSystem::GoToScreen(1, vos::GuestAddressOf<&TestBack>(), vos::GuestAddressOf<&DrawTestScreen>(), 1, 0, 54);
    for (int32_t id : {50, 51, 52})
      MenuSystem::AddItem(id, vos::GuestAddressOf<&TestBack>(), 0, 0, 0, 0, 0);
    MenuSystem::AddItem(60, vos::GuestAddressOf<&TestBack>(), vos::GuestAddressOf<&FillOptionRow>(), 1, 0, 0, 0);
    MenuSystem::AddItem(53, vos::GuestAddressOf<&TestBack>(), 0, 0, 0, 0, 0);
    MenuSystem::SetPromptFiller(vos::GuestAddressOf<&FillPrompt>());
    MenuSystem::SetMinItemWidth(120.0f);
    MenuSystem::SetDrawFlagB(1);
  }
  void TearDown() override {
    vos::crt::ClearAtexit();
    DeviceTest::TearDown();
  }

  uint32_t PictureTexture() {
    constexpr uint32_t kW = 40, kH = 26;
    uint32_t t = CreateTexture2D(kW, kH, kImageTextureFormat, 1);
    auto* rect = machine.New<LockedRect>();
    EXPECT_EQ(GraphicsTexture::LockRect(t, 0, rect, 0, 0), 0);
    for (uint32_t y = 0; y < kH; ++y)
      for (uint32_t x = 0; x < kW; ++x) {
        uint8_t* p = vos::GuestToHost(rect->bits.get() + uint32_t(rect->pitch.get()) * y + 4 * x);
        p[0] = 255, p[1] = uint8_t(40 + 4 * y), p[2] = uint8_t(60 + 3 * x), p[3] = 60;  // A, R, G, B
      }
    GraphicsTexture::UnlockRect(t, 0);
    return t;
  }

  Image Frame(const std::string& name) {
    UiStyleTable::RefreshColours();  // the frame's colour pass
    BeginFrame();
    RenderFrame(ctx);
    Image image;
    uint32_t back = vos::GuestToHost<GraphicsDevice>(device)->back_buffer;
    uint32_t id = vos::GuestToHost<GraphicsSurface>(back)->head.host_id;
    EXPECT_TRUE(ActiveBackend()->ReadSurface(id, &image.rgba, &image.width, &image.height));
    std::vector<float> opaque = image.rgba;
    for (size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 1.0f;
    EXPECT_TRUE(ozu::test::WritePng(ozu::test::TestOutputPath(name), opaque, image.width, image.height));
    return image;
  }

  // The brightest pixel of a box given in the overlay's units (2 pixels per unit).
  static std::array<float, 3> Brightest(const Image& image, float x0, float y0, float x1, float y1) {
    std::array<float, 3> best{};
    for (int y = int(2 * y0); y <= int(2 * y1); ++y)
      for (int x = int(2 * x0); x <= int(2 * x1); ++x) {
        const float* p = image.at(x, y);
        if (p[0] + p[1] + p[2] > best[0] + best[1] + best[2]) best = {p[0], p[1], p[2]};
      }
    return best;
  }
};

TEST_F(MenuRenderTest, TestScreenShowsLitPanelsAndTextAndFollowsTheColourVariables) {
  Image image = Frame("menu_test_screen.png");
  ASSERT_EQ(image.width, 1280u);
  ASSERT_EQ(image.height, 720u);
  float scale = g_menu_text_scale->value;
  float list_top = kPromptBarY - 5 * (scale + kRowPitch);
  float band_top = float(g_menu_state->layout_y) + kMenuSpacing;

  // The title band's top edge, the prompt bar's top edge, the first row's top edge: lit in the panel colour
  // (entry 0 is blue-violet) or the selected colour (entry 1, orange).
  auto panel = Brightest(image, 300, band_top - 1.5f, 340, band_top + 1.5f);
  EXPECT_GT(panel[2], 0.3f);
  EXPECT_GT(panel[2], panel[1]);
  auto prompt = Brightest(image, 300, kPromptBarY - 1.5f, 340, kPromptBarY + 1.5f);
  EXPECT_GT(prompt[2], 0.3f);
  auto selected = Brightest(image, 300, list_top - 1.5f, 340, list_top + 1.5f);
  EXPECT_GT(selected[0], 0.5f);
  EXPECT_GT(selected[0], selected[2]);

  // Text inside the rows: the label colour (entry 2, yellow) well inside the second row, away from its edges.
  float row2 = list_top + scale + kRowPitch;
  auto label = Brightest(image, 290, row2 + kLabelOffsetY + 1, 350, row2 + kLabelOffsetY + scale - 1);
  EXPECT_GT(label[0], 0.5f);
  EXPECT_GT(label[1], 0.5f);
  EXPECT_LT(label[2], 0.75f * label[1]);  // yellow over the faint blue grid
  // The option row's value stands at the right end of its row; the banner's name at the top.
  auto value = Brightest(image, 330, list_top + 3 * (scale + kRowPitch) + kLabelOffsetY + 1, 378,
                         list_top + 3 * (scale + kRowPitch) + kLabelOffsetY + scale - 1);
  EXPECT_GT(value[1], 0.5f);
  auto banner = Brightest(image, 290, kBannerY, 350, kBannerY + kMenuSpacing);
  EXPECT_GT(banner[0] + banner[1] + banner[2], 0.5f);
  // The player panel's picture (its texture is orange-brown, tinted by entry 4) around its centre.
  auto picture = Brightest(image, 100, 185, 120, 195);
  EXPECT_GT(picture[0], 0.05f);

  // A changed colour variable reaches the next frame: the panels turn green.
  Vector4Variable& style = (*g_ui_colour_variables)[kUiPanelColour];
  for (int k = 0; k < 4; ++k) style.value[k] = k == 1 || k == 3 ? 1.0f : 0.0f;
  Image green = Frame("menu_test_screen_green.png");
  panel = Brightest(green, 300, band_top - 1.5f, 340, band_top + 1.5f);
  EXPECT_GT(panel[1], 0.3f);
  EXPECT_GT(panel[1], 2.0f * panel[2]);
}

}  // namespace
