// How the system panel is laid out on the overlay, from the geometry it hands to the renderer: a sheet centred on
// the screen in the overlay's own colours, none of the debug window's title bar or resize grip.
#include <gtest/gtest.h>

#include <imgui/imgui.h>

#include "tests/vos/ui/overlay_drawer_double.h"
#include "vos/profile/console_users.h"
#include "vos/ui/imgui_dialog.h"
#include "vos/ui/imgui_drawer.h"

namespace {

using vos::system::xam::ConsoleUsers;
using vos::system::xam::Panel;

using ozu::test::RecordingOverlayDrawer;

class SystemPanelOverlayTest : public ::testing::TestWithParam<Panel> {
 protected:
  void SetUp() override {
    ConsoleUsers::Get().Reset();
    ConsoleUsers::Get().SignIn(0, "Ann");
  }
  void TearDown() override {
    ConsoleUsers::Get().SetPresenter(nullptr);
    ConsoleUsers::Get().Reset();
  }
};

TEST_P(SystemPanelOverlayTest, TheSheetIsCentredInTheOverlaysColoursWithoutDebugDecoration) {
  RecordingOverlayDrawer recorder;
  vos::ui::ImGuiDrawer drawer(nullptr, 64);
  drawer.SetImmediateDrawer(&recorder);
  vos::ui::SystemPanelDialog panel(&drawer);
  ConsoleUsers::Get().SetPresenter([&](Panel, int controller, uint64_t id) { panel.Present(controller, id); });
  ConsoleUsers::Get().ShowPanel(GetParam(), 0, ConsoleUsers::PlayerIdFor("Ann"));

  const struct {
    int width, height;
  } screens[] = {{1280, 720}, {1920, 1080}};
  for (const auto& screen : screens) {
    SCOPED_TRACE(screen.width);
    // An auto-sized window settles on its second frame.
    for (int frame = 0; frame < 3; ++frame) drawer.Draw(screen.width, screen.height);
    ASSERT_FALSE(recorder.vertices.empty());
    // The header band, in the console's green, spans the sheet and sits in the middle of the screen.
    const RecordingOverlayDrawer::Box band = recorder.BoxOf(IM_COL32(46, 104, 30, 255));
    ASSERT_GT(band.count, 0) << "no header band";
    EXPECT_NEAR((band.x0 + band.x1) * 0.5f, screen.width * 0.5f, 2.0f);
    EXPECT_GT(band.x1 - band.x0, 400.0f);
    // The sheet (its border) is centred both ways and fits the screen.
    const RecordingOverlayDrawer::Box border = recorder.BoxOf(IM_COL32(92, 186, 56, 255));
    ASSERT_GT(border.count, 0);
    EXPECT_NEAR((border.x0 + border.x1) * 0.5f, screen.width * 0.5f, 2.0f);
    EXPECT_NEAR((border.y0 + border.y1) * 0.5f, screen.height * 0.5f, 2.0f);
    EXPECT_GE(border.y0, 0.0f);
    EXPECT_LE(border.y1, float(screen.height));
    // The debug look's title bar and resize grip are not drawn.
    const ImGuiStyle& style = ImGuiStyle();  // the debug dialogs' colours
    for (ImGuiCol c : {ImGuiCol_TitleBg, ImGuiCol_TitleBgActive, ImGuiCol_ResizeGrip})
      EXPECT_EQ(recorder.BoxOf(ImGui::ColorConvertFloat4ToU32(style.Colors[c])).count, 0) << c;
  }
  ConsoleUsers::Get().ClosePanel();
  drawer.Draw(1280, 720);
  EXPECT_EQ(recorder.BoxOf(IM_COL32(46, 104, 30, 255)).count, 0) << "a closed panel is still drawn";
}

INSTANTIATE_TEST_SUITE_P(EveryPanel, SystemPanelOverlayTest,
                         ::testing::Values(Panel::kSignin, Panel::kAchievements, Panel::kGamerCard));

}  // namespace
