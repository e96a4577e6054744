#include "app/vos_app.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "vos/audio/audio_library.h"
#include "vos/audio/sdl_audio_device.h"
#include "vos/cvar/config_load.h"
#include "vos/cvar/cvar.h"
#include "vos/cvar/runtime_flags.h"
#include "vos/filesystem/filesystem.h"
#include "vos/input/input_system.h"
#include "vos/kernel/crt_startup.h"
#include "vos/kernel/kernel_state.h"
#include "vos/kernel/xthread.h"
#include "vos/logging/state_hash.h"
#include "vos/logging/category_levels.h"
#include "vos/logging/log_capture_sink.h"
#include "vos/logging/logging.h"
#include "vos/profile/achievement_manager.h"
#include "vos/filesystem/folder_lock.h"
#include "vos/profile/interrupted_saves.h"
#include "vos/profile/console_users.h"
#include "vos/base/fatal_error.h"
#include "vos/base/thread_start.h"
#include "vos/profile/leaderboard_store.h"
#include "vos/runtime/close.h"
#include "vos/system/graphics_system.h"
#include "vos/ui/binds.h"
#include "vos/ui/imgui_drawer.h"
#include "vos/ui/immediate_drawer.h"
#include "vos/ui/message_box.h"
#include "vos/ui/presenter.h"
#include "vos/ui/windowed_app_context.h"
#include "vos/video/video.h"

// The program's own flag: which GPU plug-in to load.
VOS_DEFINE_string(gpu_plugin, "", "GPU",
                  "GPU emulation plugin to load at startup (e.g. 'opengl'); empty disables GPU emulation");

namespace ozu {

namespace {

vos::logging::Logger* Core() { return vos::logging::Core(); }

// A refused start-up's box: the run has failed before the box waits for a person, however the box then ends.
void ShowError(const std::string& text) {
  vos::NoteStartRefused();
  vos::ui::ShowSimpleMessageBox(vos::ui::MessageBoxType::kError, text);
}

// The services read these flags on first use, which may be the end of a round; refuse them before anything runs.
std::string ValidateConsoleFlags() {
  std::string users = vos::cvar::ReadString(vos::cvar::FLAGS_console_users);
  if (std::string error = vos::system::xam::ConsoleUsers().Configure(users); !error.empty())
    return "--console_users=\"" + vos::logging::Printable(users) + "\" is not valid: " + error;
  std::string friends = vos::cvar::ReadString(vos::cvar::FLAGS_console_friends);
  if (std::string error = vos::system::xam::LeaderboardStore().ConfigureFriends(friends); !error.empty())
    return "--console_friends=\"" + vos::logging::Printable(friends) + "\" is not valid: " + error;
  return {};
}

// Whether anything stands where the config is looked for.
bool ConfigThere(const std::filesystem::path& config_file) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(config_file, ec));
}

// Where the game data comes from and how to give it: what a player who started the program wants to read. Only
// what is so is said of the build: a copy of the program in another folder has nothing the build laid.
std::string GameFolderHint(const std::filesystem::path& config_file) {
  const std::string lays = ConfigThere(config_file)
                               ? "The build lays the game data (game/) beside the program it builds, and the "
                                 "config it lays there (ozu_recompiled.toml) names it: a copy of the program in "
                                 "another folder needs game/ copied beside it too"
                               : "The build lays the game data (game/) and the config that names it "
                                 "(ozu_recompiled.toml) beside the program it builds: a copy of the program in "
                                 "another folder needs both copied beside it, with libozu_program.so";
  return fmt::format("{}. Or give the game data's folder with --game_data_root=<folder>, or as game_data_root = "
                     "\"<folder>\" under [Storage] in {} (a relative folder there is taken from that file's "
                     "folder).",
                     lays, config_file.string());
}
}  // namespace

std::string GpuPluginFlag() { return vos::cvar::ReadString(vos::cvar::FLAGS_gpu_plugin); }

std::string EffectiveLogLevel(const std::string& level, bool verbose) {
  return verbose && level == "info" ? "trace" : level;
}

std::string WindowTitle(const std::string& app_name) { return app_name + " [quendra-v0.10.0-Release]"; }

std::filesystem::path MapModulePath(const std::filesystem::path& game_folder, const std::string& module) {
  std::string relative;
  if (module.size() > 5 && module.compare(0, 6, "game:\\") == 0) {
    relative = module.substr(6);
  } else if (module.size() > 2 && module.compare(0, 3, "d:\\") == 0) {
    relative = module.substr(3);
  } else if (module.size() > 2) {
    relative = module;
  }
  for (char& c : relative)
    if (c == '\\') c = '/';
  return game_folder / relative;
}

VosApp::VosApp(vos::ui::WindowedAppContext& context, std::string name, const vos::PPCImageInfo& image_info)
    : WindowedApp(context, std::move(name)), image_info_(image_info) {}

VosApp::~VosApp() {
  // A waiter still running would outlive the application; wait for it instead of ending the process.
  if (module_waiter_.joinable() && module_waiter_.get_id() != std::this_thread::get_id()) module_waiter_.join();
  if (module_waiter_.joinable()) module_waiter_.detach();
}

bool VosApp::ReportStartupError(const std::exception& error) {
  if (auto* fs = dynamic_cast<const std::filesystem::filesystem_error*>(&error)) {
    Core()->error("Filesystem error while starting: {} (path: {})", fs->code().message(), fs->path1().string());
  } else {
    Core()->error("Error while starting: {}", error.what());
  }
  return false;
}

bool VosApp::OnInitialize() {
  try {
    if (!SetupEnvironment()) return false;
    // A folder given that is none is a wrong value like any other: said before the display is looked for. None
    // given may yet come from the title's answer to RequestPathConfig.
    if (!path_config_.game_data.empty() && !CheckGameFolder(path_config_.game_data)) return false;
    if (!SetupPresentation()) return false;
    std::optional<PathConfig> paths = RequestPathConfig(path_config_, MakeResumeCallback());
    if (!paths) return true;  // a deferred answer continues through the resume callback
    if (!ConstructRuntime(*paths)) return false;
    LaunchModule();
    return true;
  } catch (const std::filesystem::filesystem_error& e) {
    return ReportStartupError(e);
  }
}

// ---- Environment, folders, configuration and logging ----

PathConfig VosApp::ResolvePaths() {
  namespace fs = std::filesystem;
  fs::path game = vos::cvar::ReadString(vos::cvar::FLAGS_game_data_root);
  fs::path user = vos::cvar::ReadString(vos::cvar::FLAGS_user_data_root);
  default_user_folder_ = {};
  if (user.empty()) {
    default_user_folder_ = vos::filesystem::GetUserFolder();
    if (!default_user_folder_.path.empty()) user = default_user_folder_.path / name();
  }
  fs::path update = vos::cvar::ReadString(vos::cvar::FLAGS_update_data_root);
  fs::path cache = vos::cvar::ReadString(vos::cvar::FLAGS_cache_root);
  if (cache.empty()) cache = user / "cache";
  fs::path metadata = vos::cvar::ReadString(vos::cvar::FLAGS_metadata_root);
  fs::path config = vos::filesystem::GetExecutableFolder() / (name() + ".toml");
  PathConfig paths{game, user, update, cache, metadata, config};
  OnConfigurePaths(paths);
  return paths;
}

namespace {
namespace fs = std::filesystem;

// A configuration that does not parse is a bad flag value like any other: running on defaults would quietly lose
// what it sets (the GPU plug-in among them). So is one that cannot be read, a link that leads nowhere among them:
// only nothing at all in its place means "no configuration". Empty when it is read (into `config`) or none is there.
std::string ReadConfigFile(const fs::path& file, toml::table* config) {
  std::string error;
  std::error_code ec;
  fs::file_status there = fs::symlink_status(file, ec);
  if (fs::is_symlink(there) && fs::status(file, ec).type() == fs::file_type::not_found)
    error = fmt::format("Cannot read config {}: it is a link to {}, which does not exist", file.string(),
                        fs::read_symlink(file, ec).string());
  else if (there.type() != fs::file_type::not_found)
    vos::cvar::LoadConfig(file, &error, config);
  // The way out of a config that cannot be used: the build lays the shipped one again wherever nothing is there,
  // and never through a link or over anything else that is.
  if (error.empty()) return error;
  if (fs::is_regular_file(there))
    error += "; mend it there, or delete the file: the next build lays the shipped one again";
  else if (fs::is_symlink(there))
    error += "; make the link lead to a config, or delete the link: the next build lays the shipped one in its place";
  else
    error += "; move it away: the next build lays the shipped one in its place";
  return error;
}

// The log as the flags and the config's categories ask for it: the file given, or the one in the logs folder
// beside the program.
struct LoggingStart {
  bool opened = false;
  std::string log_file;  // as given; empty for the one beside the program
  std::string failure;   // why it could not be opened
  std::vector<std::string> level_errors, category_warnings;
};
LoggingStart StartLogging(const std::string& app_name, const toml::table& config, const fs::path& config_file) {
  LoggingStart out;
  out.log_file = vos::cvar::ReadString(vos::cvar::FLAGS_log_file);
  const std::string level =
      EffectiveLogLevel(vos::cvar::ReadString(vos::cvar::FLAGS_log_level), vos::cvar::FLAGS_log_verbose);
  auto levels = vos::logging::CategoryLevels(config, config_file, &out.level_errors, &out.category_warnings);
  vos::logging::LogConfig log_config =
      vos::logging::BuildLogConfig(out.log_file.empty() ? nullptr : out.log_file.c_str(), level, levels);
  if (out.log_file.empty()) {
    log_config.app_name = app_name;
    log_config.log_dir = (vos::filesystem::GetExecutableFolder() / "logs").string();
  }
  out.opened = vos::logging::InitLogging(log_config, &out.failure);
  return out;
}

// A log file given that cannot be used; one the config gives is mended there: said with its file and line.
std::string LogFileRefusal(const LoggingStart& logging) {
  const std::string place = vos::cvar::ConfigPlaceOf("log_file");
  if (place.empty())
    return fmt::format("--log_file={} cannot be used: {}; give another file, or none for the log beside the program",
                       logging.log_file, logging.failure);
  return fmt::format("log_file in {} ({}) cannot be used: {}; mend that line, or give another with "
                     "--log_file=<file>",
                     place, logging.log_file, logging.failure);
}

// A script that cannot drive the run would leave it playing with no input at all. Empty when there is none, or it
// reads.
std::string InputScriptError() {
  const std::string script = vos::cvar::ReadString(vos::cvar::FLAGS_input_script);
  std::vector<vos::input::ScriptEvent> events;
  if (std::string error; !script.empty() && !vos::input::ReadInputScript(script, &events, &error)) return error;
  return {};
}

// Everything that makes the run another than the one asked for, the config's own fault first: values the
// configuration file gave that their flags refuse, a user folder that has no place, a log that cannot be written.
std::vector<std::string> StartRefusals(const std::string& config_error, const LoggingStart& logging,
                                       bool no_user_folder, const vos::filesystem::UserFolder& default_user_folder) {
  std::vector<std::string> errors = vos::cvar::TakeFlagErrors();
  if (!config_error.empty()) errors.insert(errors.begin(), config_error);
  if (no_user_folder && !default_user_folder.error.empty()) errors.push_back(default_user_folder.error);
  errors.insert(errors.end(), logging.level_errors.begin(), logging.level_errors.end());
  if (!logging.opened && !logging.log_file.empty()) errors.push_back(LogFileRefusal(logging));
  if (std::string error = ValidateConsoleFlags(); !error.empty()) errors.push_back(std::move(error));
  if (std::string error = InputScriptError(); !error.empty()) errors.push_back(std::move(error));
  return errors;
}

// The folders the run uses, for a debug log.
void LogFolders(const std::string& app_name, const PathConfig& paths) {
  auto* log = Core();
  if (!log->should_log(vos::logging::Level::debug)) return;
  if (vos::filesystem::PathExists(paths.config_file))
    log->debug("Loaded config: {}", paths.config_file.filename().string());
  log->debug("{} starting", app_name);
  if (!paths.game_data.empty()) log->debug("  Game directory: {}", paths.game_data.string());
  if (!paths.user_data.empty()) log->debug("  User data:      {}", paths.user_data.string());
  if (!paths.update_data.empty()) log->debug("  Update data:    {}", paths.update_data.string());
  log->debug("  Cache root:     {}", paths.cache_root.string());
  if (!paths.metadata_root.empty()) log->debug("  Metadata root:  {}", paths.metadata_root.string());
}
}  // namespace

bool VosApp::SetupEnvironment() {
  // The config file is found from the folders the command line and the environment give; the folders are then
  // worked out again with those it gives (below them in precedence), before anything is locked, made or logged
  // there. The file stays the one found first, though a folder it names might hold another.
  config_file_ = ResolvePaths().config_file;
  toml::table config;  // as read, for the log's categories; empty with no config
  const std::string config_error = ReadConfigFile(config_file_, &config);

  PathConfig paths = ResolvePaths();
  paths.config_file = config_file_;
  game_folder_ = paths.game_data;
  user_folder_ = paths.user_data;
  update_folder_ = paths.update_data;
  cache_folder_ = paths.cache_root;
  metadata_folder_ = paths.metadata_root;
  path_config_ = paths;

  const LoggingStart logging = StartLogging(name(), config, config_file_);
  if (!logging.opened && vos::FatalErrorNoted()) return false;  // said: what the log needs could not start
  vos::logging::RegisterLogLevelCallback();
  log_capture_sink_ = std::make_shared<vos::logging::LogCaptureSink>();
  log_capture_sink_->set_pattern("[%H:%M:%S.%e] [%n] [%l] %v");
  vos::logging::AddSink(log_capture_sink_);
  OnLoggingReady();

  auto* log = Core();
  for (const std::string& warning : vos::cvar::TakeFlagWarnings()) log->warn("{}", warning);
  for (const std::string& warning : logging.category_warnings) log->warn("{}", warning);
  if (!default_user_folder_.warning.empty()) log->warn("{}", default_user_folder_.warning);
  if (!default_user_folder_.info.empty()) log->info("{}", default_user_folder_.info);
  if (std::vector<std::string> errors =
          StartRefusals(config_error, logging, user_folder_.empty(), default_user_folder_);
      !errors.empty()) {
    for (const std::string& error : errors) log->critical("{}", error);
    ShowError(errors.front());
    return false;
  }
  // What a save of the settings killed half-way left beside the config; the config itself is whole.
  if (int removed = vos::cvar::RemoveInterruptedConfigSaves(config_file_))
    log->info("Removed {} temporary file(s) left by an interrupted save of {}", removed, config_file_.string());
  LogFolders(name(), path_config_);
  return true;
}

// ---- Presentation, window, overlays and key binds ----

bool VosApp::SetupPresentation() {
  runtime_config_.gpu_plugin = GpuPluginFlag();
  runtime_config_.input_factory = &vos::input::CreateDefaultInputSystem;
  runtime_config_.kernel_start = &vos::kernel::InitializeKernel;
  runtime_config_.audio_factory = &vos::audio::OpenSdlAudioDevice;
  OnConfigureRuntime(runtime_config_);

  if (!runtime_config_.graphics_system && !runtime_config_.gpu_plugin.empty()) {
    std::string message;
    runtime_config_.graphics_system = vos::system::LoadGpuPlugin(runtime_config_.gpu_plugin, "any", &message);
    if (!runtime_config_.graphics_system) {
      Core()->error("{}", message);
      ShowError(message);
      return false;
    }
  }
  // After the plug-in's name is known good: a person without a display learns of a wrong name first.
  if (!vos::ui::CheckDisplay()) return false;
  vos::system::GraphicsSystem* graphics = runtime_config_.graphics_system.get();
  if (graphics) {
    uint32_t status = graphics->SetupPresentation(app_context());
    if (status > 0x3FFFFFFF) {
      Core()->error("Graphics presentation setup failed: {:08X}", status);
      return false;
    }
  }

  window_ = vos::ui::Window::Create(app_context(), name(), kWindowWidth, kWindowHeight);
  if (!window_) {
    Core()->error("Failed to create window");
    return false;
  }
  window_->SetTitle(WindowTitle(name()));
  window_->AddListener(this);
  window_->AddInputListener(this, 0);
  if (vos::cvar::FLAGS_fullscreen) window_->SetFullscreen(true);
  if (!fullscreen_callback_)
    fullscreen_callback_ = vos::cvar::RegisterChangeCallback(
        "fullscreen", [this](std::string_view flag, std::string_view value) { FullscreenFlagChanged(flag, value); });
  window_->Open();

  if (!graphics) {
    // The game runs on, to the end, behind a window that stays black: a person would not know why.
    if (!vos::cvar::FLAGS_headless)
      Core()->warn("No GPU plug-in (--gpu_plugin is empty): the window shows no picture and has no overlays; "
                   "--gpu_plugin=opengl draws the game");
    if (auto drawer = CreateFallbackDrawer()) {
      immediate_drawer_ = std::move(drawer);
      SetupOverlays(nullptr, immediate_drawer_.get());
    }
  } else if (vos::ui::Presenter* presenter = graphics->presenter()) {
    if (auto drawer = graphics->CreateImmediateDrawer()) {
      immediate_drawer_ = std::move(drawer);
      immediate_drawer_->SetPresenter(presenter);
      SetupOverlays(presenter, immediate_drawer_.get());
    }
    window_->SetPresenter(presenter);
    if (std::string failure = graphics->window_failure(); !failure.empty()) {
      Core()->error("{}", failure);
      ShowError(failure);
      return false;
    }
  }
  return true;
}

void VosApp::SetupOverlays(vos::ui::Presenter* presenter, vos::ui::ImmediateDrawer* drawer) {
  imgui_drawer_ = std::make_unique<vos::ui::ImGuiDrawer>(
      window_.get(), 64, [this](ImFontAtlas* atlas) { OnSetupFonts(atlas); },
      [this](ImGuiStyle* style) { OnSetupStyle(style); });
  imgui_drawer_->SetPresenter(presenter);
  imgui_drawer_->SetImmediateDrawer(drawer);
  vos::ui::RegisterBind("bind_debug_overlay", "F3", "Toggle debug overlay", [this] { ToggleDebugOverlay(); });
  vos::ui::RegisterBind("bind_console", "Backtick", "Toggle console overlay", [this] { ToggleConsoleOverlay(); });
  vos::ui::RegisterBind("bind_settings", "F4", "Toggle settings overlay", [this] { ToggleSettingsOverlay(); });
  vos::ui::RegisterBind("bind_achievements", "F7", "Toggle achievements overlay",
                        [this] { ToggleAchievementsOverlay(); });
  OnOverlaysCreated(imgui_drawer_.get());
}

void VosApp::UpdateDialogsOpen() {
  dialogs_open_ = debug_overlay_ || console_ || settings_ || achievements_ || system_panel_;
}

void VosApp::ToggleDebugOverlay() {
  if (debug_overlay_)
    debug_overlay_.reset();
  else
    debug_overlay_ = std::make_unique<vos::ui::DebugOverlayDialog>(imgui_drawer_.get(), frame_stats_provider_);
  UpdateDialogsOpen();
}

void VosApp::ToggleConsoleOverlay() {
  if (console_)
    console_.reset();
  else
    console_ = std::make_unique<vos::ui::ConsoleDialog>(imgui_drawer_.get(), log_capture_sink_);
  UpdateDialogsOpen();
}

void VosApp::ToggleSettingsOverlay() {
  if (settings_)
    settings_.reset();
  else
    settings_ = std::make_unique<vos::ui::SettingsDialog>(imgui_drawer_.get(), config_file_);
  UpdateDialogsOpen();
}

void VosApp::ToggleAchievementsOverlay() {
  if (achievements_)
    achievements_.reset();
  else
    achievements_ = CreateAchievementsOverlay();
  UpdateDialogsOpen();
}

std::unique_ptr<vos::ui::AchievementsOverlayDialog> VosApp::CreateAchievementsOverlay() {
  if (!runtime_ || !runtime_->kernel_state() || !imgui_drawer_ || !immediate_drawer_) return nullptr;
  // The panel reads the signed-in profiles, which the kernel's state holds.
  return std::make_unique<vos::ui::AchievementsOverlayDialog>(imgui_drawer_.get());
}

std::shared_ptr<vos::ui::AchievementToastDialog> VosApp::CreateAchievementToast() {
  if (!imgui_drawer_ || !immediate_drawer_ || !runtime_) return nullptr;
  return std::make_shared<vos::ui::AchievementToastDialog>(imgui_drawer_.get());
}

void VosApp::FullscreenFlagChanged(std::string_view, std::string_view value) {
  if (!window_) return;
  window_->SetFullscreen(value == "1" || value == "yes" || value == "true");
}

// ---- Runtime construction and image loading ----

std::unique_ptr<vos::Runtime> VosApp::CreateRuntime(const PathConfig& paths) {
  return std::make_unique<vos::Runtime>(paths.game_data, paths.user_data, paths.update_data, paths.cache_root,
                                        paths.metadata_root);
}

bool VosApp::CheckGameFolder(const std::filesystem::path& game) {
  std::string message;
  std::filesystem::file_status status = vos::filesystem::QueryStatus(game);
  if (game.empty())
    message = "--game_data_root was not provided. " +
              (ConfigThere(config_file_)
                   ? std::string()
                   : "There is no config beside the program (" + config_file_.string() + ") to give it. ") +
              GameFolderHint(config_file_);
  else if (std::filesystem::is_directory(status))
    return true;
  else if (std::filesystem::exists(status))
    message = fmt::format("--game_data_root is not a folder: {}. {}", game.string(), GameFolderHint(config_file_));
  else
    message = fmt::format("--game_data_root does not exist: {}. {}", game.string(), GameFolderHint(config_file_));
  Core()->error("{}", message);
  ShowError(message);
  return false;
}

bool VosApp::ConstructRuntime(const PathConfig& paths) {
  if (!CheckGameFolder(paths.game_data)) return false;
  game_folder_ = paths.game_data;
  user_folder_ = paths.user_data;
  update_folder_ = paths.update_data;
  cache_folder_ = paths.cache_root;
  metadata_folder_ = paths.metadata_root;

  if (!paths.user_data.empty()) {
    if (!LockUserFolder(paths.user_data)) return false;
    // What a save killed half-way left behind; the files it was replacing are whole.
    if (int removed = vos::system::xam::RemoveInterruptedSaves(paths.user_data))
      Core()->info("Removed {} temporary file(s) left by an interrupted save", removed);
  }

  if (!paths.cache_root.empty()) {
    // As for the user folder: the system would say "File exists", and the target is never made.
    std::string why = vos::filesystem::DanglingLinkOnTheWay(paths.cache_root);
    const std::filesystem::file_status cache = vos::filesystem::QueryStatus(paths.cache_root);
    if (why.empty() && std::filesystem::exists(cache) && !std::filesystem::is_directory(cache))
      why = "it is not a folder";
    if (!why.empty()) {
      std::string message = fmt::format("The cache folder {} cannot be made: {}", paths.cache_root.string(), why);
      Core()->critical("{}", message);
      ShowError(message);
      return false;
    }
  }

  runtime_.reset();
  runtime_ = CreateRuntime(paths);
  runtime_->set_app_context(&app_context());
  if (window_) runtime_->set_window(window_.get());
  if (imgui_drawer_) runtime_->set_imgui_drawer(imgui_drawer_.get());

  uint32_t setup = runtime_->Setup(image_info_, std::move(runtime_config_));
  runtime_config_ = vos::RuntimeConfig{};
  if (vos::StatusFailed(setup)) {
    Core()->error("Runtime setup failed: {:08X}", setup);
    return false;
  }
  if (window_ && runtime_->input_system()) runtime_->input_system()->AttachWindow(window_.get());
  if (image_info_.image_hook) image_info_.image_hook(runtime_->kernel_state());
  if (imgui_drawer_ && runtime_->input_system())
    runtime_->input_system()->SetActiveCallback([this] { return IsGameInputActive(); });

  std::string module = kEntryModule;
  OnSelectEntryModule(module);
  std::filesystem::path host_module = MapModulePath(game_folder_, module);
  if (!std::filesystem::is_regular_file(vos::filesystem::QueryStatus(host_module))) {
    // Only what is not there is "not found"; a folder or a device in its place is named as what it is.
    vos::filesystem::FileContents why;
    if (int fd = vos::filesystem::OpenRegularFile(host_module, &why); fd >= 0) ::close(fd);
    std::string message = why.status == vos::filesystem::FileContents::kUnreadable
                              ? fmt::format("Entrypoint XEX {} cannot be read: {}", host_module.string(), why.reason)
                              : fmt::format("Entrypoint XEX not found: {}", host_module.string());
    Core()->error("{}", message);
    ShowError(message);
    return false;
  }
  uint32_t load = runtime_->LoadXexImage(module);
  if (vos::StatusFailed(load)) {
    std::string message = fmt::format("Failed to load XEX ({}): {:08X}", module, load);
    Core()->error("{}", message);
    ShowError(message);
    return false;
  }
  OnModuleLoaded();
  if (image_info_.init_guest_heap == 1) {
    if (!vos::kernel::crt::InitHeap(vos::cvar::FLAGS_voscrt_heap_size_mb, runtime_->memory())) {
      Core()->error("Failed to initialize voscrt heap");
      return false;
    }
  }
  OnRuntimeReady();
  return true;
}

namespace {
// Which folder it is, for a person to mend or replace: where it comes from, and (for one not given) how to give
// another.
struct FolderOrigin {
  std::string origin;
  std::string from;
};
FolderOrigin OriginOf(const vos::filesystem::UserFolder& default_user_folder) {
  const std::string given = "it is the one --user_data_root gives";
  if (default_user_folder.origin.empty()) return {given, given};
  const std::string origin = "it comes from " + default_user_folder.origin;
  return {origin, origin + "; give another with --user_data_root=<folder>"};
}

// No mode can mend a file system mounted read-only (chmod itself fails there): said as the mount it is. Empty when
// `where` lies on none (`error` the one its use gave).
std::string ReadOnlyMountWords(const fs::path& where, int error, const FolderOrigin& origin) {
  const std::string mount = vos::filesystem::ReadOnlyMountOf(where);
  if (mount.empty() && error != EROFS) return {};
  const std::string lies = mount.empty() ? std::string("it lies on a file system mounted read-only")
                                         : "the file system mounted at " + mount + " is mounted read-only";
  return fmt::format("{}, which no chmod changes; mount it writable, or give another folder with "
                     "--user_data_root=<folder>; {}",
                     lies, origin.origin);
}

// With its mode and owner: a person sees whose rights are missing.
std::string RightsWords(const fs::path& where) {
  struct stat info {};
  ::stat(where.c_str(), &info);
  return fmt::format("its mode is {:04o}, its owner uid {}; this program runs as uid {}",
                     unsigned(info.st_mode & 07777), unsigned(info.st_uid), unsigned(::geteuid()));
}

// Why the user folder could not be made, `made` the error of making it.
std::string CannotBeMadeWords(const fs::path& folder, const std::error_code& made, const FolderOrigin& origin) {
  // Said as "File exists" by the system: a link on the way that leads nowhere. Its target is never made, for it may
  // lie anywhere (a disk not mounted).
  if (std::string why = vos::filesystem::DanglingLinkOnTheWay(folder); !why.empty())
    return fmt::format("The user data folder {} cannot be made: {}; {}", folder.string(), why, origin.from);
  // The folder that refused is the deepest one there is on the way.
  fs::path parent = folder;
  std::error_code ec;
  while (parent.has_parent_path() && parent != parent.parent_path() && !fs::is_directory(parent, ec))
    parent = parent.parent_path();
  const int error = made.value();
  if (std::string mount = ReadOnlyMountWords(parent, error, origin); !mount.empty())
    return fmt::format("The user data folder {} cannot be made: {}", folder.string(), mount);
  if ((error == EACCES || error == EPERM) && parent != folder)
    return fmt::format("The user data folder {} cannot be made: {}: the folder {} it would be made in cannot be "
                       "written to ({}); if it is yours, give it back its owner's rights with chmod u+rwx {}; {}",
                       folder.string(), made.message(), parent.string(), RightsWords(parent), parent.string(),
                       origin.from);
  return fmt::format("The user data folder {} cannot be made: {}; {}", folder.string(), made.message(), origin.from);
}

// A folder its owner cannot enter (made under a umask that takes the owner's rights, or changed since) holds no
// save: said with its mode, not as a lock or cache that fails. Empty when the folder can be used.
std::string CannotBeUsedWords(const fs::path& folder, const FolderOrigin& origin) {
  if (::access(folder.c_str(), R_OK | W_OK | X_OK) == 0) return {};
  const int error = errno;
  if (std::string mount = ReadOnlyMountWords(folder, error, origin); !mount.empty())
    return fmt::format("The user data folder {} cannot be used: {}", folder.string(), mount);
  return fmt::format("The user data folder {} cannot be used: {} ({}); if it is yours, give it back its owner's "
                     "rights with chmod u+rwx {}; {}",
                     folder.string(), std::strerror(error), RightsWords(folder), folder.string(), origin.from);
}

// A start refused for a fault of the user folder: the run has failed, whatever the box does.
bool RefuseForTheUserFolder(const std::string& message) {
  vos::NoteFatalError();
  Core()->critical("{}", message);
  ShowError(message);
  return false;
}
}  // namespace

bool VosApp::LockUserFolder(const std::filesystem::path& folder) {
  using vos::filesystem::FolderLock;
  if (user_folder_lock_ && user_folder_lock_->file().parent_path() == folder) return true;
  user_folder_lock_.reset();
  // Two copies on one folder would each rewrite the saves from what they read at start, losing the other's.
  std::error_code made;
  vos::filesystem::MakeFolders(folder, made);
  const FolderOrigin origin = OriginOf(default_user_folder_);
  if (made) return RefuseForTheUserFolder(CannotBeMadeWords(folder, made, origin));
  if (std::string why = CannotBeUsedWords(folder, origin); !why.empty()) return RefuseForTheUserFolder(why);
  FolderLock::Outcome outcome = FolderLock::Outcome::kFailed;
  long holder = 0;
  std::string error;
  user_folder_lock_ = FolderLock::Take(folder / (name() + ".lock"), &outcome, &holder, &error);
  if (outcome == FolderLock::Outcome::kInUse) {
    std::string message = fmt::format(
        "The user data folder {} is in use by another copy of the program{}; close it or give this one "
        "another --user_data_root",
        folder.string(), holder > 0 ? fmt::format(" (process {})", holder) : "");
    vos::NoteStartRefused();
    Core()->critical("{}", message);
    // Started from a terminal, the person reads it there; a box would leave that terminal looking stuck.
    vos::ui::ShowMessageBoxUnlessTerminal(vos::ui::MessageBoxType::kError, message);
    return false;
  }
  if (outcome == FolderLock::Outcome::kRefused)
    return RefuseForTheUserFolder(fmt::format(
        "The lock file {} of the user data folder cannot be used: {}; move it away or give this program another "
        "--user_data_root",
        (folder / (name() + ".lock")).string(), error));
  if (outcome == FolderLock::Outcome::kFailed)
    Core()->warn("The user data folder {} cannot be locked ({}); a second copy of the program on it would go unseen",
                 folder.string(), error);
  return true;
}

bool VosApp::IsGameInputActive() {
  if (!dialogs_open_.load()) return true;
  return imgui_drawer_ ? !imgui_drawer_->WantsInput() : true;
}

// ---- Module launch, waiter thread, closing and teardown ----

void VosApp::LaunchModule() {
  app_context().CallInUIThread([this] { LaunchStep(); });
}

void VosApp::LaunchStep() {
  if (module_waiter_.joinable()) {
    // One title per run: a second launch would lose track of the first waiter. Refused before a second title
    // thread is made, so none runs unwaited.
    Core()->error("The title is already running; launch refused");
    return;
  }
  if (!achievement_toast_) achievement_toast_ = CreateAchievementToast();
  vos::kernel::KernelState* kernel = runtime_ ? runtime_->kernel_state() : nullptr;
  if (achievement_toast_ && !achievement_callback_id_ && kernel && kernel->achievement_manager()) {
    std::weak_ptr<vos::ui::AchievementToastDialog> weak = achievement_toast_;
    achievement_callback_id_ = kernel->achievement_manager()->RegisterNotificationCallback(
        [weak](const vos::system::xam::AchievementEvent& event) {
          if (auto toast = weak.lock()) toast->Show(event.id);
        });
  }
  if (!system_panel_ && imgui_drawer_ && !vos::cvar::FLAGS_headless) {
    system_panel_ = std::make_unique<vos::ui::SystemPanelDialog>(imgui_drawer_.get());
    vos::system::xam::ConsoleUsers::Get().SetPresenter(
        [panel = system_panel_.get()](vos::system::xam::Panel, int controller, uint64_t player_id) {
          panel->Present(controller, player_id);
        });
    UpdateDialogsOpen();
  }
  OnPreLaunch();
  vos::kernel::object_ref<vos::kernel::XThread> thread;
  if (runtime_) thread = runtime_->PrepareModuleLaunch();
  if (!thread) {
    vos::NoteFatalError();
    Core()->error("Failed to launch module");
    app_context().QuitFromUIThread();
    return;
  }
  if (vos::system::GraphicsSystem* graphics = runtime_->graphics_system();
      graphics && kernel && !cache_folder_.empty() && kernel->title_id() != 0) {
    const uint32_t title_id = kernel->title_id();
    // Never made through a link below the user folder (the cache folder among them when it lies there) or below
    // the cache folder: the link could lead anywhere.
    const std::filesystem::path storage = cache_folder_ / "shaders" / fmt::format("{:08X}", title_id);
    std::string link = vos::filesystem::LinkOnTheWay(user_folder_, storage);
    if (link.empty()) link = vos::filesystem::LinkOnTheWay(cache_folder_, storage);
    if (!link.empty()) {
      Core()->warn("Shader storage {} is not made: {}, and the program never writes through a link in the user "
                   "folder",
                   storage.string(), link);
    } else {
      Core()->info("Initializing shader storage for title {:08X}...", title_id);
      graphics->InitializeShaderStorage(cache_folder_, title_id, true);
    }
  }
  OnModuleThreadCreated(thread.get());
  // The waiter first: a title that could not be waited for is never started.
  vos::kernel::XThread* title = thread.get();
  try {
    module_waiter_ = std::thread(&VosApp::ModuleWaiterThread, this, std::move(thread));
  } catch (const std::system_error& e) {
    vos::NoteFatalError();
    Core()->critical("{}", vos::CannotStartMessage("the thread that waits for the title to end", e.what()));
    app_context().QuitFromUIThread();
    return;
  }
  title->Resume();
}

void VosApp::ModuleWaiterThread(VosApp* app, vos::kernel::object_ref<vos::kernel::XThread> thread) {
  thread->Wait(0, 0, false, nullptr);
  app->OnModuleExited(thread.get());
  Core()->info("Execution complete");
  if (!app->shutting_down_.load()) {
    vos::ui::WindowedAppContext* context = &app->app_context();
    context->CallInUIThread([context] { context->QuitFromUIThread(); });
  }
  thread.reset();
}

std::function<void(PathConfig)> VosApp::MakeResumeCallback() {
  return [this](PathConfig paths) {
    if (shutting_down_.load()) return;
    bool ok = false;
    try {
      ok = ConstructRuntime(paths);
    } catch (const std::filesystem::filesystem_error& e) {
      ok = ReportStartupError(e);
    }
    if (ok)
      LaunchModule();
    else
      app_context().QuitFromUIThread();
  };
}

void VosApp::OnClosing() {
  Core()->info("Window closing, shutting down...");
  shutting_down_ = true;
  // The UI thread: the title's thread takes the hash at the end of its frame.
  vos::CloseTitleAndExit(false);
}

void VosApp::OnResize(int, int) {
  if (!window_) return;
  int width = 0, height = 0;
  window_->GetDrawableSize(&width, &height);
  OnWindowResized(width, height);
  // Logical units: pixels times the default DPI over the window's, rounded up.
  float scale = window_->GetDpiScale();
  OnSurfaceResized(int(std::ceil(float(width) / scale)), int(std::ceil(float(height) / scale)));
}

void VosApp::OnDpiChanged(float scale) { OnDpiScaleChanged(scale == 0 ? 1.0f : scale); }

bool VosApp::OnKeyEvent(const vos::ui::KeyEvent& event) { return vos::ui::ProcessKeyEvent(event); }

void VosApp::OnDestroy() {
  OnShutdown();
  vos::ui::UnregisterBind("bind_debug_overlay");
  vos::ui::UnregisterBind("bind_console");
  vos::ui::UnregisterBind("bind_settings");
  vos::ui::UnregisterBind("bind_achievements");
  if (achievement_callback_id_) {
    if (runtime_ && runtime_->kernel_state() && runtime_->kernel_state()->achievement_manager())
      runtime_->kernel_state()->achievement_manager()->UnregisterCallback(achievement_callback_id_);
    achievement_callback_id_ = 0;
  }
  achievement_toast_.reset();
  if (system_panel_) {
    vos::system::xam::ConsoleUsers::Get().SetPresenter(nullptr);
    vos::system::xam::ConsoleUsers::Get().ClosePanel();
    system_panel_.reset();
  }
  achievements_.reset();
  settings_.reset();
  console_.reset();
  debug_overlay_.reset();
  UpdateDialogsOpen();
  if (imgui_drawer_) {
    imgui_drawer_->SetPresenter(nullptr);
    imgui_drawer_->SetImmediateDrawer(nullptr);
    imgui_drawer_.reset();
  }
  if (immediate_drawer_) {
    immediate_drawer_->SetPresenter(nullptr);
    immediate_drawer_.reset();
  }
  if (runtime_) {
    if (runtime_->input_system()) {
      runtime_->input_system()->SetActiveCallback(nullptr);
      runtime_->input_system()->AttachWindow(nullptr);
    }
    runtime_->set_window(nullptr);
    runtime_->set_imgui_drawer(nullptr);
  }
  if (window_) window_->SetPresenter(nullptr);
  if (module_waiter_.joinable()) {
    if (module_waiter_.get_id() == std::this_thread::get_id())
      Core()->error("Teardown from the module waiter thread; not joining itself");
    else
      module_waiter_.join();
  }
  if (fullscreen_callback_) {
    vos::cvar::UnregisterChangeCallback(fullscreen_callback_);
    fullscreen_callback_ = 0;
  }
  if (window_) {
    window_->RemoveInputListener(this);
    window_->RemoveListener(this);
    window_.reset();
  }
  runtime_.reset();
}

}  // namespace ozu
