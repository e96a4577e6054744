// Where the overlays stand in windows of every size: inside the window, placed again when it changes size, as laid
// out in a 1280 x 720 one, and scrolling what does not fit.
#include <gtest/gtest.h>

#include <imgui/imgui.h>

#include <memory>
#include <string>

#include "support/scratch_folder.h"
#include "tests/vos/ui/overlay_drawer_double.h"
#include "vos/logging/log_capture_sink.h"
#include "vos/profile/console_users.h"
#include "vos/ui/imgui_dialog.h"
#include "vos/ui/imgui_drawer.h"

namespace {

using vos::system::xam::ConsoleUsers;
using ozu::test::RecordingOverlayDrawer;
using Window = RecordingOverlayDrawer::Window;

class OverlayPlacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ConsoleUsers::Get().Reset();
    ConsoleUsers::Get().SignIn(0, "Ann");
    drawer_.SetImmediateDrawer(&renderer_);
    // The console full: its lines scroll in any window.
    auto sink = std::make_shared<vos::logging::LogCaptureSink>();
    for (int i = 0; i < 200; ++i)
      sink->log(spdlog::details::log_msg("core", spdlog::level::info, "a line of the log, " + std::to_string(i)));
    debug_ = std::make_unique<vos::ui::DebugOverlayDialog>(&drawer_, nullptr);
    console_ = std::make_unique<vos::ui::ConsoleDialog>(&drawer_, sink);
    settings_ = std::make_unique<vos::ui::SettingsDialog>(
        &drawer_, ozu::test::ScratchFolder() / "overlay_placement.toml", [](std::function<void()>) {});
    achievements_ = std::make_unique<vos::ui::AchievementsOverlayDialog>(&drawer_);
  }
  void TearDown() override {
    achievements_.reset();
    settings_.reset();
    console_.reset();
    debug_.reset();
    ConsoleUsers::Get().Reset();
  }

  // A few frames: an auto-sized window settles on its second.
  void Show(int width, int height) {
    for (int frame = 0; frame < 3; ++frame) drawer_.Draw(width, height);
  }
  Window At(const std::string& name) {
    auto it = renderer_.windows.find(name);
    EXPECT_NE(it, renderer_.windows.end()) << name << " is not drawn";
    return it == renderer_.windows.end() ? Window{} : it->second;
  }

  ozu::test::RecordingOverlayDrawer renderer_;
  vos::ui::ImGuiDrawer drawer_{nullptr, 64};
  std::unique_ptr<vos::ui::DebugOverlayDialog> debug_;
  std::unique_ptr<vos::ui::ConsoleDialog> console_;
  std::unique_ptr<vos::ui::SettingsDialog> settings_;
  std::unique_ptr<vos::ui::AchievementsOverlayDialog> achievements_;
};

// Every overlay lies inside the window whatever its size, and again after each change of size (the settings'
// fields and Save among them); what does not fit scrolls. In a 1280 x 720 window they stand where they were laid
// out.
TEST_F(OverlayPlacementTest, EveryOverlayFitsTheWindowItIsInAndIsPlacedAgainWhenItChanges) {
  const char* names[] = {"Debug", "Console", "Settings", "##achievements_overlay"};
  const struct {
    int width, height;
  } windows[] = {{1280, 720}, {800, 600}, {1024, 768}, {1920, 1080}, {320, 240}, {1280, 720}};
  for (const auto& w : windows) {
    SCOPED_TRACE(testing::Message() << w.width << "x" << w.height);
    Show(w.width, w.height);
    for (const char* name : names) {
      SCOPED_TRACE(name);
      const Window at = At(name);
      EXPECT_GE(at.x0, 0.0f);
      EXPECT_GE(at.y0, 0.0f);
      EXPECT_LE(at.x1, float(w.width));
      EXPECT_LE(at.y1, float(w.height));
    }
    for (const char* item : {"Save", "bind_achievements", "console_friends", "gpu_plugin"}) {
      auto rect = settings_->ItemRectForTesting(item);
      if (!rect) continue;  // scrolled out of the flags' list
      EXPECT_LE(rect->x1, At("Settings").x1) << item;
    }
    EXPECT_TRUE(settings_->ItemRectForTesting("Save")) << "Save is not in view";
    EXPECT_TRUE(At("Console").scrolls);
    EXPECT_TRUE(At("Settings").scrolls);
    if (w.height <= 600) {
      EXPECT_TRUE(At("##achievements_overlay").scrolls) << "the sheet is cut, not scrolled";
    }
    if (w.width == 1280 && w.height == 720) {
      const Window console = At("Console"), settings = At("Settings");
      EXPECT_EQ(console.x0, 20.0f);
      EXPECT_EQ(console.y0, 380.0f);
      EXPECT_EQ(console.x1, 920.0f);
      EXPECT_EQ(settings.x0, 320.0f);
      EXPECT_EQ(settings.y0, 80.0f);
      EXPECT_EQ(settings.x1, 960.0f);
      EXPECT_EQ(settings.y1, 560.0f);
    }
  }
  // In an 800 x 600 window the settings stay centred, the console at the left.
  Show(800, 600);
  EXPECT_FLOAT_EQ(At("Settings").x0 + At("Settings").x1, 800.0f);
  EXPECT_EQ(At("Console").x0, 20.0f);
}

// A window the person dragged stays where they put it while the window keeps its size, and a dialog closed and
// opened again comes back there; a change of the window's size places it again.
TEST_F(OverlayPlacementTest, AWindowDraggedByThePersonStaysUntilTheWindowChangesSize) {
  achievements_.reset();  // the sheet in the middle would take the drag
  Show(1280, 720);
  ImGuiIO& io = *drawer_.GetIO();
  const Window before = At("Settings");
  io.MousePos = ImVec2(before.x0 + 200.0f, before.y0 + 8.0f);  // its title bar
  Show(1280, 720);
  io.MouseDown[0] = true;
  Show(1280, 720);
  io.MousePos = ImVec2(before.x0 + 100.0f, before.y0 + 58.0f);
  Show(1280, 720);
  io.MouseDown[0] = false;
  Show(1280, 720);
  ASSERT_EQ(At("Settings").x0, before.x0 - 100.0f) << "the drag did not move it";
  ASSERT_EQ(At("Settings").y0, before.y0 + 50.0f);
  settings_.reset();
  Show(1280, 720);
  settings_ = std::make_unique<vos::ui::SettingsDialog>(
      &drawer_, ozu::test::ScratchFolder() / "overlay_placement.toml", [](std::function<void()>) {});
  Show(1280, 720);
  EXPECT_EQ(At("Settings").x0, before.x0 - 100.0f) << "opened again elsewhere";
  Show(800, 600);
  EXPECT_FLOAT_EQ(At("Settings").x0 + At("Settings").x1, 800.0f);
}

// The achievements sheet in a window too low for it scrolls, its header band with the rest.
TEST_F(OverlayPlacementTest, ASheetTallerThanTheWindowScrolls) {
  debug_.reset();
  console_.reset();
  settings_.reset();
  Show(800, 400);
  const Window sheet = At("##achievements_overlay");
  ASSERT_TRUE(sheet.scrolls);
  constexpr ImU32 kBand = IM_COL32(46, 104, 30, 255);
  const float band_top = renderer_.BoxOf(kBand).y0;
  EXPECT_NEAR(band_top, sheet.y0 + 1.0f, 1.0f);
  ImGuiIO& io = *drawer_.GetIO();
  io.MousePos = ImVec2(400, 200);
  io.MouseWheel = -1.0f;
  Show(800, 400);
  const RecordingOverlayDrawer::Box band = renderer_.BoxOf(kBand);
  EXPECT_TRUE(band.count == 0 || band.y0 < band_top - 10.0f) << "the sheet did not move";
}

}  // namespace
