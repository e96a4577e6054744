// The application frame: folders, configuration and logging, the window with its overlays and key binds, the
// runtime with the title image, the title's main thread, and the way out.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "vos/filesystem/filesystem.h"
#include "vos/filesystem/folder_lock.h"
#include "vos/kernel/xobject.h"
#include "vos/runtime/image_info.h"
#include "vos/runtime/runtime.h"
#include "vos/ui/imgui_dialog.h"
#include "vos/ui/window.h"
#include "vos/ui/windowed_app.h"

struct ImFontAtlas;
struct ImGuiStyle;

namespace vos::logging {
class LogCaptureSink;
}
namespace vos::kernel {
class XThread;
}
namespace vos::ui {
class ImGuiDrawer;
class ImmediateDrawer;
class Presenter;
}  // namespace vos::ui

namespace ozu {

// The six paths of a run.
struct PathConfig {
  std::filesystem::path game_data;
  std::filesystem::path user_data;
  std::filesystem::path update_data;
  std::filesystem::path cache_root;
  std::filesystem::path metadata_root;
  std::filesystem::path config_file;
};

// The window's title: the application name, a space and the build tag.
std::string WindowTitle(const std::string& app_name);
// Host file of the entry module's console path under the game folder ("game:\x" and "d:\x" lose their prefix,
// backslashes become slashes).
std::filesystem::path MapModulePath(const std::filesystem::path& game_folder, const std::string& module);
// The log level in effect: verbose logging turns exactly "info" into "trace".
std::string EffectiveLogLevel(const std::string& level, bool verbose);
// The `gpu_plugin` flag's current text.
std::string GpuPluginFlag();

class VosApp : public vos::ui::WindowedApp, public vos::ui::WindowListener, public vos::ui::WindowInputListener {
 public:
  static constexpr const char* kEntryModule = "game:\\default.xex";
  static constexpr int kWindowWidth = 1280;
  static constexpr int kWindowHeight = 720;

  VosApp(vos::ui::WindowedAppContext& context, std::string name, const vos::PPCImageInfo& image_info);
  ~VosApp() override;

  bool OnInitialize() override;
  void OnDestroy() override;

  // Hooks for a title (all empty unless said otherwise).
  virtual void OnConfigureRuntime(vos::RuntimeConfig& config) {}
  virtual void OnSelectEntryModule(std::string& module_path) {}
  virtual void OnRuntimeReady() {}
  virtual void OnOverlaysCreated(vos::ui::ImGuiDrawer* drawer) {}
  virtual void OnShutdown() {}
  // Called before the config file is loaded, to find it, and again after, with the folders it gave; the config
  // file of the first call is the one read.
  virtual void OnConfigurePaths(PathConfig& paths) {}
  // Returns a copy of `paths` at once; a title may instead keep `resume` and answer later.
  virtual std::optional<PathConfig> RequestPathConfig(const PathConfig& paths,
                                                      std::function<void(PathConfig)> resume) {
    return paths;
  }
  virtual void OnSetupFonts(ImFontAtlas* atlas) {}
  virtual void OnSetupStyle(ImGuiStyle* style) {}
  virtual void OnLoggingReady() {}
  virtual void OnModuleLoaded() {}
  virtual void OnPreLaunch() {}
  virtual void OnModuleThreadCreated(vos::kernel::XThread* thread) {}
  virtual void OnModuleExited(vos::kernel::XThread* thread) {}
  virtual std::unique_ptr<vos::ui::ImmediateDrawer> CreateFallbackDrawer() { return nullptr; }
  virtual void OnSurfaceResized(int width, int height) {}
  virtual void OnWindowResized(int width, int height) {}
  void OnFocusChanged(bool focused) override {}
  virtual void OnDpiScaleChanged(float scale) {}
  virtual std::unique_ptr<vos::ui::AchievementsOverlayDialog> CreateAchievementsOverlay();
  virtual std::shared_ptr<vos::ui::AchievementToastDialog> CreateAchievementToast();

  virtual bool SetupEnvironment();
  virtual bool ConstructRuntime(const PathConfig& paths);
  virtual bool SetupPresentation();
  virtual void LaunchModule();

  // Window listener and input listener.
  void OnClosing() override;
  void OnResize(int width, int height) override;
  void OnDpiChanged(float scale) override;
  bool OnKeyEvent(const vos::ui::KeyEvent& event) override;

  // Whether the title should see pad and keyboard input now: always unless an overlay dialog is open and the
  // overlay takes the input.
  bool IsGameInputActive();
  // The fullscreen flag's change callback.
  void FullscreenFlagChanged(std::string_view name, std::string_view value);

  // State, for the title's hooks and for tests.
  const PathConfig& path_config() const { return path_config_; }
  vos::Runtime* runtime() const { return runtime_.get(); }
  vos::ui::Window* window() const { return window_.get(); }
  vos::ui::ImGuiDrawer* imgui_drawer() const { return imgui_drawer_.get(); }
  vos::ui::ImmediateDrawer* immediate_drawer() const { return immediate_drawer_.get(); }
  const std::shared_ptr<vos::logging::LogCaptureSink>& log_capture_sink() const { return log_capture_sink_; }
  bool has_debug_overlay() const { return debug_overlay_ != nullptr; }
  bool has_console() const { return console_ != nullptr; }
  bool has_settings() const { return settings_ != nullptr; }
  bool has_achievements() const { return achievements_ != nullptr; }
  bool shutting_down() const { return shutting_down_.load(); }

  void ToggleDebugOverlay();
  void ToggleConsoleOverlay();
  void ToggleSettingsOverlay();
  void ToggleAchievementsOverlay();

 protected:
  // Makes the runtime for a run (a test gives a fake).
  virtual std::unique_ptr<vos::Runtime> CreateRuntime(const PathConfig& paths);
  void SetupOverlays(vos::ui::Presenter* presenter, vos::ui::ImmediateDrawer* drawer);
  std::function<void(PathConfig)> MakeResumeCallback();
  vos::RuntimeConfig& runtime_config() { return runtime_config_; }

 private:
  void LaunchStep();
  static void ModuleWaiterThread(VosApp* app, vos::kernel::object_ref<vos::kernel::XThread> thread);
  void UpdateDialogsOpen();
  bool ReportStartupError(const std::exception& error);
  // The six paths from the flags as they stand, through OnConfigurePaths.
  PathConfig ResolvePaths();
  // False (the reason logged and shown) when another copy of the program holds the folder.
  bool LockUserFolder(const std::filesystem::path& folder);
  // False, said and shown, for no game folder or one that is not a folder.
  bool CheckGameFolder(const std::filesystem::path& game);

  vos::PPCImageInfo image_info_;
  PathConfig path_config_;
  vos::RuntimeConfig runtime_config_;
  std::filesystem::path game_folder_, user_folder_, update_folder_, cache_folder_, metadata_folder_;
  // The default user folder as the last ResolvePaths found it, when no flag named one; said once logging is up.
  vos::filesystem::UserFolder default_user_folder_;
  std::unique_ptr<vos::Runtime> runtime_;
  std::unique_ptr<vos::filesystem::FolderLock> user_folder_lock_;  // held for the program's life
  std::unique_ptr<vos::ui::Window> window_;
  std::thread module_waiter_;
  std::atomic<bool> shutting_down_{false};
  std::unique_ptr<vos::ui::ImmediateDrawer> immediate_drawer_;
  std::unique_ptr<vos::ui::ImGuiDrawer> imgui_drawer_;
  std::shared_ptr<vos::logging::LogCaptureSink> log_capture_sink_;
  std::unique_ptr<vos::ui::DebugOverlayDialog> debug_overlay_;
  std::unique_ptr<vos::ui::ConsoleDialog> console_;
  std::unique_ptr<vos::ui::SettingsDialog> settings_;
  std::unique_ptr<vos::ui::AchievementsOverlayDialog> achievements_;
  std::shared_ptr<vos::ui::AchievementToastDialog> achievement_toast_;
  // The console's system panels, shown by the person at the window (headless runs close them themselves).
  std::unique_ptr<vos::ui::SystemPanelDialog> system_panel_;
  uint64_t achievement_callback_id_ = 0;
  vos::ui::FrameStatsProvider frame_stats_provider_;
  std::filesystem::path config_file_;
  // Read by the input thread: whether any overlay dialog exists.
  std::atomic<bool> dialogs_open_{false};
  int fullscreen_callback_ = 0;
};

using ApplicationFactory = std::unique_ptr<VosApp> (*)(vos::ui::WindowedAppContext& context);
ApplicationFactory GetApplicationFactory();

// The program entry after the platform has produced UTF-8 arguments (without the program name). `com_init`
// stands for the platform's apartment set-up: false ends with exit code 1.
struct PlatformHooks {
  std::function<bool()> com_init = [] { return true; };
  std::function<void()> com_uninit = [] {};
};
int RunEntry(const std::vector<std::string>& args, const PlatformHooks& hooks);

}  // namespace ozu
