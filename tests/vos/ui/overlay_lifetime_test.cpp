// The overlays open and close on the UI thread while the drawer draws frames on another: each dialog must be drawn
// whole or not at all, never while it is being made or taken apart.
#include <gtest/gtest.h>
#include <imgui/imgui.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "support/scratch_folder.h"
#include "support/wait_for.h"
#include "tests/vos/ui/overlay_drawer_double.h"
#include "vos/ui/imgui_dialog.h"
#include "vos/ui/imgui_drawer.h"

namespace {

TEST(OverlayLifetimeTest, DialogsOpenedAndClosedWhileFramesAreDrawnAreNeverDrawnHalfMade) {
  ozu::test::RecordingOverlayDrawer immediate;
  vos::ui::ImGuiDrawer drawer(nullptr, 64);
  drawer.SetImmediateDrawer(&immediate);
  const std::function<std::unique_ptr<vos::ui::ImGuiDialog>()> dialogs[] = {
      [&] {
        return std::make_unique<vos::ui::SettingsDialog>(
            &drawer, (ozu::test::ScratchFolder() / "settings_lifetime.toml").string(), [](std::function<void()>) {});
      },
      [&] { return std::make_unique<vos::ui::DebugOverlayDialog>(&drawer, [] { return vos::ui::FrameStats{}; }); },
      [&] { return std::make_unique<vos::ui::ConsoleDialog>(&drawer, nullptr); },
  };
  std::atomic<bool> stop{false};
  std::atomic<int> frames{0};
  std::thread frame_thread([&] {
    while (!stop) {
      drawer.Draw(1280, 720);
      ++frames;
    }
  });
  // Made and taken apart with frames drawn all along, each drawn in a frame or two between: one drawn half made
  // or half gone reads freed memory (a crash, or the sanitizer's report).
  testing::AssertionResult drawn = testing::AssertionSuccess();
  for (int round = 0; round < 40 && drawn; ++round) {
    for (const auto& make : dialogs) {
      std::unique_ptr<vos::ui::ImGuiDialog> dialog = make();
      const int seen = frames;
      drawn = ozu::test::WaitFor([&] { return frames >= seen + 2; }, "two frames drawn with a dialog");
      dialog.reset();
      if (!drawn) break;
    }
  }
  stop = true;
  frame_thread.join();
  EXPECT_TRUE(drawn);
}

}  // namespace
