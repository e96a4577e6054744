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

// The console shows its newest line whole, above its sideways scroll bar, however it comes to be opened in a window
// of any size: for the first time, again after the window changed size while it was closed, or kept open through
// the change. A few of its last lines are wider than the console, as the start-up's are: the bar shows only once
// they are in view.
TEST_F(OverlayPlacementTest, TheConsoleShowsItsNewestLineAboveItsSidewaysScrollBarInAnyWindow) {
  debug_.reset();
  settings_.reset();
  achievements_.reset();
  auto sink = std::make_shared<vos::logging::LogCaptureSink>();
  for (int i = 0; i < 40; ++i)
    sink->log(spdlog::details::log_msg("core", spdlog::level::info, "line " + std::to_string(i)));
  for (int i = 0; i < 3; ++i)
    sink->log(spdlog::details::log_msg("core", spdlog::level::info, "a wide line " + std::string(150, '=')));
  sink->log(spdlog::details::log_msg("core", spdlog::level::err, "the newest line"));
  constexpr ImU32 kNewest = IM_COL32(255, 102, 102, 255);
  const auto expect_newest_in_view = [&](const char* how) {
    SCOPED_TRACE(how);
    const Window console = At("Console");
    const RecordingOverlayDrawer::Box newest = renderer_.BoxOf(kNewest);
    ASSERT_GT(newest.count, 0) << "the newest line is not drawn";
    EXPECT_TRUE(console.scrolls_sideways);
    EXPECT_GE(newest.y0, console.view_y0);
    EXPECT_LE(newest.y1, console.view_y1) << "the newest line is under the sideways scroll bar";
  };
  const struct {
    int width, height;
  } windows[] = {{800, 600}, {900, 300}, {1920, 1080}, {320, 240}};
  for (const auto& w : windows) {
    SCOPED_TRACE(testing::Message() << w.width << "x" << w.height);
    console_ = std::make_unique<vos::ui::ConsoleDialog>(&drawer_, sink);
    Show(w.width, w.height);
    expect_newest_in_view("opened");
    console_.reset();
    Show(1280, 720);
    Show(w.width, w.height);
    console_ = std::make_unique<vos::ui::ConsoleDialog>(&drawer_, sink);
    Show(w.width, w.height);
    expect_newest_in_view("opened again after a change of size");
    Show(1280, 720);
    Show(w.width, w.height);
    expect_newest_in_view("kept open through a change of size");
    console_.reset();
  }
  // Scrolled back by the person, it stays there until a new line comes.
  console_ = std::make_unique<vos::ui::ConsoleDialog>(&drawer_, sink);
  Show(800, 600);
  ImGuiIO& io = *drawer_.GetIO();
  io.MousePos = ImVec2(At("Console").x0 + 100.0f, At("Console").view_y0 + 20.0f);
  Show(800, 600);
  io.MouseWheel = 5.0f;
  Show(800, 600);
  EXPECT_EQ(renderer_.BoxOf(kNewest).count, 0) << "the wheel did not scroll the console back";
  Show(800, 600);
  EXPECT_EQ(renderer_.BoxOf(kNewest).count, 0) << "the console went back to its newest line by itself";
  sink->log(spdlog::details::log_msg("core", spdlog::level::err, "a newer line"));
  Show(800, 600);
  expect_newest_in_view("a new line");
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
