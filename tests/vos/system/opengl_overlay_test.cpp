// The OpenGL plug-in on an offscreen window: its context moves to another thread (as to the title's main
// thread), presents, and draws the overlay dialogs over each frame; on an X server, in the window's real size.
#include <gtest/gtest.h>

#include <imgui/imgui.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/guest_fixture.h"
#include "support/x_server.h"
#include "vos/cvar/runtime_flags.h"
#include "vos/logging/log_capture_sink.h"
#include "vos/system/opengl_graphics_system.h"
#include "vos/ui/imgui_dialog.h"
#include "vos/ui/imgui_drawer.h"
#include "vos/ui/window.h"
#include "vos/ui/windowed_app_context.h"

namespace {

// A name no plug-in has is said in the same words whether the caller takes the reason or leaves it to the log.
TEST(OpenGLPluginTest, AnUnknownPluginIsSaidOneWayWhoeverSaysIt) {
  std::string why;
  EXPECT_EQ(vos::system::LoadGpuPlugin("vulkan", "any", &why), nullptr);
  EXPECT_EQ(why, "Failed to load GPU plugin 'vulkan': there is no GPU plugin of that name; give --gpu_plugin=opengl, "
                 "or --gpu_plugin= for none");
  ozu::test::LogCapture log;
  EXPECT_EQ(vos::system::LoadGpuPlugin("vulkan", "any"), nullptr);
  EXPECT_TRUE(log.Contains("[error] " + why)) << testing::PrintToString(log.lines());
}

TEST(OpenGLPluginTest, PresentsWithTheOverlayFromAnotherThread) {
  vos::cvar::FLAGS_headless = true;
  vos::ui::SDLWindowedAppContext context;
  ASSERT_TRUE(context.Initialize());
  auto system = vos::system::LoadGpuPlugin("opengl", "any");
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(system->name(), "opengl");
  EXPECT_EQ(system->SetupPresentation(context), 0u);
  auto window = vos::ui::Window::Create(context, "gl test", 320, 200);
  if (!window) GTEST_SKIP() << "no OpenGL window on this machine";
  window->SetPresenter(system->presenter());
  if (!system->has_gpu()) GTEST_SKIP() << "no OpenGL context on this machine";

  auto immediate = system->CreateImmediateDrawer();
  ASSERT_NE(immediate, nullptr);
  vos::ui::ImGuiDrawer drawer(window.get(), 64);
  drawer.SetPresenter(system->presenter());
  drawer.SetImmediateDrawer(immediate.get());
  auto sink = std::make_shared<vos::logging::LogCaptureSink>();
  auto debug = std::make_unique<vos::ui::DebugOverlayDialog>(&drawer, vos::ui::FrameStatsProvider());
  auto console = std::make_unique<vos::ui::ConsoleDialog>(&drawer, sink);
  EXPECT_TRUE(drawer.HasDialogs());

  uint64_t before = vos::ui::PresentedFrameCount();
  bool current = false;
  std::thread title([&] {
    current = system->MakeContextCurrent();
    if (current)
      for (int i = 0; i < 3; ++i) system->Present();
    system->ReleaseContext();
  });
  title.join();
  ASSERT_TRUE(current);
  EXPECT_EQ(vos::ui::PresentedFrameCount(), before + 3);
  // The overlay's renderer was made on the title's thread and freed there before the context left it.
  EXPECT_EQ(drawer.GetIO()->BackendRendererUserData, nullptr);

  debug.reset();
  console.reset();
  EXPECT_FALSE(drawer.HasDialogs());
  drawer.SetPresenter(nullptr);
  window->SetPresenter(nullptr);
}

// On an X server alone, with no window manager to carry out a full-screen request, the window keeps the size it was
// made with while SDL takes the screen's for it: the picture (laid out in the plug-in's drawable size) and the
// overlays are laid out in the window's real size, not cut to its corner.
TEST(OpenGLPluginTest, ThePictureAndTheOverlaysTakeTheWindowsRealSizeWhereFullScreenIsNotCarriedOut) {
  ozu::test::XServer server("1920x1080x24");
  if (server.display().empty()) GTEST_SKIP() << "no Xvfb here";
  // The display is this process's for the test alone: the tests after it in a run of the whole binary go offscreen.
  struct Restore {
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    bool headless = vos::cvar::FLAGS_headless;
    Restore() {
      for (const char* name : {"DISPLAY", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER"}) {
        const char* value = std::getenv(name);
        saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
      }
    }
    ~Restore() {
      for (const auto& [name, value] : saved)
        value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
      vos::cvar::FLAGS_headless = headless;
    }
  } restore;
  ozu::test::OnTheDisplay(server.display());
  vos::cvar::FLAGS_headless = false;
  vos::ui::SDLWindowedAppContext context;
  ASSERT_TRUE(context.Initialize());
  auto system = vos::system::LoadGpuPlugin("opengl", "any");
  ASSERT_NE(system, nullptr);
  ASSERT_EQ(system->SetupPresentation(context), 0u);
  auto window = vos::ui::Window::Create(context, "gl test", 1280, 720);
  ASSERT_NE(window, nullptr);
  window->SetPresenter(system->presenter());
  if (!system->has_gpu()) GTEST_SKIP() << "no OpenGL context on this machine";
  window->SetFullscreen(true);
  window->Open();
  // What the window has heard by then taken in, as the program's loop takes it.
  int width = 0, height = 0, surface_width = 0, surface_height = 0;
  context.CallInUIThread([&] {
    window->GetDrawableSize(&width, &height);
    system->GetDrawableSize(&surface_width, &surface_height);
    context.QuitFromUIThread();
  });
  context.RunMainMessageLoop();
  EXPECT_EQ(width, 1280);
  EXPECT_EQ(height, 720);
  EXPECT_EQ(surface_width, 1280);
  EXPECT_EQ(surface_height, 720);

  auto immediate = system->CreateImmediateDrawer();
  vos::ui::ImGuiDrawer drawer(window.get(), 64);
  drawer.SetPresenter(system->presenter());
  drawer.SetImmediateDrawer(immediate.get());
  auto console = std::make_unique<vos::ui::ConsoleDialog>(&drawer, nullptr);
  ASSERT_TRUE(system->MakeContextCurrent());
  system->Present();
  system->ReleaseContext();
  EXPECT_EQ(drawer.GetIO()->DisplaySize.x, 1280.0f);
  EXPECT_EQ(drawer.GetIO()->DisplaySize.y, 720.0f);
  console.reset();
  drawer.SetPresenter(nullptr);
  window->SetPresenter(nullptr);
}

}  // namespace
