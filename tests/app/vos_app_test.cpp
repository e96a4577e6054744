// The application frame in this process, on an offscreen window, with a fake runtime or a fake GPU plug-in
// where the real ones are not what is under test.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <tuple>

#include "app/image_constants.h"
#include "app/ozu_recompiled_app.h"
#include "support/app_context_suite.h"
#include "support/guest_fixture.h"
#include "support/log_levels.h"
#include "support/program_run.h"
#include "support/scratch_folder.h"
#include "vos/base/fatal_error.h"
#include "vos/cvar/cvar.h"
#include "vos/cvar/runtime_flags.h"
#include "vos/filesystem/filesystem.h"
#include "vos/filesystem/unsaved_changes.h"
#include "vos/input/input_system.h"
#include "vos/kernel/kernel_state.h"
#include "vos/kernel/xthread.h"
#include "vos/logging/log_capture_sink.h"
#include "vos/logging/logging.h"
#include "vos/profile/content_manager.h"
#include "vos/profile/user_profile.h"
#include "vos/ui/binds.h"
#include "vos/ui/presenter.h"
#include "vos/ui/windowed_app_context.h"

namespace {

namespace fs = std::filesystem;
using ozu::PathConfig;
using ozu::test::LogCapture;
using ozu::test::LowestLogged;

bool g_quick_main_ran = false;
// A title main thread that ends at once.
void QuickMain() { g_quick_main_ran = true; }

// Setup and image loading answer with chosen statuses; the console path given to the loader is kept.
class FakeRuntime : public vos::Runtime {
 public:
  FakeRuntime(const PathConfig& p, uint32_t setup, uint32_t load)
      : Runtime(p.game_data, p.user_data, p.update_data, p.cache_root, p.metadata_root),
        setup_status(setup),
        load_status(load) {}
  uint32_t Setup(const vos::PPCImageInfo&, vos::RuntimeConfig&&) override { return setup_status; }
  uint32_t LoadXexImage(std::string_view path) override {
    loaded_path = std::string(path);
    return load_status;
  }
  uint32_t setup_status, load_status;
  std::string loaded_path;
};

// A plug-in with a presenter and a drawer but no device, so overlays and binds exist without a GPU.
class FakeGraphicsSystem : public vos::system::GraphicsSystem, public vos::ui::Presenter {
 public:
  class Drawer : public vos::ui::ImmediateDrawer {
    void BeginOverlayFrame() override {}
    void RenderOverlay(ImDrawData*) override {}
  };
  const std::string& name() const override { return name_; }
  bool has_gpu() const override { return false; }
  bool MakeContextCurrent() override { return false; }
  void ReleaseContext() override {}
  void Present() override {}
  void GetDrawableSize(int* w, int* h) const override { *w = *h = 0; }
  uint32_t SetupPresentation(vos::ui::WindowedAppContext&) override { return presentation_status; }
  std::string window_failure() const override { return failure; }
  vos::ui::Presenter* presenter() override { return this; }
  std::unique_ptr<vos::ui::ImmediateDrawer> CreateImmediateDrawer() override { return std::make_unique<Drawer>(); }
  void SetWindow(vos::ui::Window*) override {}
  void SetUIDrawer(vos::ui::UIDrawer*) override {}
  uint32_t presentation_status = 0;
  std::string failure;  // what the window lacks, as the OpenGL plug-in says it
  std::string name_ = "fake";
};

// The real runtime whose title main thread runs QuickMain instead of the C runtime start-up.
class QuickRuntime : public vos::Runtime {
 public:
  using Runtime::Runtime;
  vos::kernel::object_ref<vos::kernel::XThread> PrepareModuleLaunch() override {
    return vos::kernel::XThread::Create(kernel_state(), 0, vos::GuestAddressOf<&QuickMain>(), 0, true);
  }
};

class TestApp : public ozu::OzuRecompiledApp {
 public:
  using OzuRecompiledApp::OzuRecompiledApp;
  using VosApp::ConstructRuntime;
  bool use_fake_runtime = false;
  bool use_quick_runtime = false;
  uint32_t setup_status = 0, load_status = 0;
  std::string module_override;
  std::unique_ptr<FakeGraphicsSystem> graphics;
  FakeRuntime* fake = nullptr;
  int threads_made = 0;  // title threads handed over to be resumed

  void OnConfigureRuntime(vos::RuntimeConfig& config) override {
    if (graphics) config.graphics_system = std::move(graphics);
  }
  fs::path config_override;
  void OnConfigurePaths(PathConfig& paths) override {
    if (!config_override.empty()) paths.config_file = config_override;
  }
  void OnSelectEntryModule(std::string& module) override {
    if (!module_override.empty()) module = module_override;
  }
  void OnRuntimeReady() override {
    if (!use_fake_runtime) OzuRecompiledApp::OnRuntimeReady();
  }
  void OnModuleThreadCreated(vos::kernel::XThread* thread) override {
    ++threads_made;
    OzuRecompiledApp::OnModuleThreadCreated(thread);
  }

 protected:
  std::unique_ptr<vos::Runtime> CreateRuntime(const PathConfig& paths) override {
    if (use_quick_runtime)
      return std::make_unique<QuickRuntime>(paths.game_data, paths.user_data, paths.update_data, paths.cache_root,
                                            paths.metadata_root);
    if (!use_fake_runtime) return OzuRecompiledApp::CreateRuntime(paths);
    auto runtime = std::make_unique<FakeRuntime>(paths, setup_status, load_status);
    fake = runtime.get();
    return runtime;
  }
};

class VosAppTest : public ozu::test::AppContextSuite {
 protected:
  void SetUp() override {
    dir_ = ozu::test::KeptTestFolder("vos_app");
    fs::create_directories(dir_ / "game");
    vos::cvar::SetFlag("gpu_plugin", "");
    vos::cvar::SetFlag("fullscreen", "false");
    app_ = std::make_unique<TestApp>(*context_);
  }
  void TearDown() override {
    app_->OnDestroy();
    app_.reset();
    context_->ExecutePendingFunctionsFromUIThread();
    vos::ResetFatalErrorForTesting();  // the next test is a run of its own
    ozu::test::RemoveIfPassed(dir_);
  }
  PathConfig Paths() {
    PathConfig p;
    p.game_data = dir_ / "game";
    p.user_data = dir_ / "user";
    p.cache_root = dir_ / "user" / "cache";
    p.config_file = dir_ / "ozu_recompiled.toml";
    return p;
  }

  fs::path dir_;
  std::unique_ptr<TestApp> app_;
};

TEST_F(VosAppTest, RuntimeSetupStatusBoundary) {
  app_->use_fake_runtime = true;
  std::ofstream(dir_ / "game" / "default.xex").put('x');
  {
    LogCapture log;
    app_->setup_status = 0x40000000;
    EXPECT_FALSE(app_->ConstructRuntime(Paths()));
    EXPECT_TRUE(log.Contains("Runtime setup failed: 40000000"));
    EXPECT_FALSE(log.Contains("Message box"));  // no message box for this one
  }
  {
    LogCapture log;
    app_->setup_status = 0x3FFFFFFF;
    EXPECT_TRUE(app_->ConstructRuntime(Paths()));
    EXPECT_FALSE(log.Contains("Runtime setup failed"));
    EXPECT_EQ(app_->fake->loaded_path, "game:\\default.xex");
  }
}

TEST_F(VosAppTest, LoadFailureShowsTheConsolePathAndStatus) {
  app_->use_fake_runtime = true;
  app_->load_status = 0xC000007B;
  std::ofstream(dir_ / "game" / "default.xex").put('x');
  LogCapture log;
  EXPECT_FALSE(app_->ConstructRuntime(Paths()));
  EXPECT_TRUE(log.Contains("Failed to load XEX (game:\\default.xex): C000007B"));
  EXPECT_TRUE(log.Contains("Message box (not shown): Failed to load XEX"));
}

TEST_F(VosAppTest, DriveFormModulePathLoadsTheHostFileButPassesTheConsoleForm) {
  app_->use_fake_runtime = true;
  app_->module_override = "d:\\media\\start.xex";
  fs::create_directories(dir_ / "game" / "media");
  std::ofstream(dir_ / "game" / "media" / "start.xex").put('x');
  EXPECT_TRUE(app_->ConstructRuntime(Paths()));
  EXPECT_EQ(app_->fake->loaded_path, "d:\\media\\start.xex");
}

TEST(ModulePathTest, Mapping) {
  const fs::path game = "/g";
  struct Case {
    const char* module;
    fs::path host;
  } cases[] = {
      {"game:\\default.xex", "/g/default.xex"},
      {"game:\\a\\b.xex", "/g/a/b.xex"},
      {"d:\\folder\\file", "/g/folder/file"},
      {"game:", "/g/game:"},  // five characters: not stripped
      {"d:", "/g/"},          // two characters or fewer: empty relative path
      {"other\\x", "/g/other/x"},
  };
  for (const Case& c : cases) EXPECT_EQ(ozu::MapModulePath(game, c.module), c.host) << c.module;
}

TEST_F(VosAppTest, WindowHasTheTitleAndFullscreenFollowsTheFlagText) {
  ASSERT_TRUE(app_->SetupPresentation());
  ASSERT_NE(app_->window(), nullptr);
  EXPECT_EQ(app_->window()->title(), "ozu_recompiled [quendra-v0.10.0-Release]");
  EXPECT_EQ(app_->imgui_drawer(), nullptr);  // no plug-in: no overlays
  struct {
    const char* text;
    bool fullscreen;
  } cases[] = {// texts the flag layer refuses never reach the window, which stays as it was
               {"yes", true}, {"True", true}, {"0", false}, {"on", false}, {"1", true}, {"TRUE", true},
               {"no", false}, {"yes ", false}, {"true", true}};
  for (auto& c : cases) {
    vos::cvar::SetFlag("fullscreen", c.text);  // through the change callback
    EXPECT_EQ(app_->window()->fullscreen(), c.fullscreen) << c.text;
  }
}

TEST_F(VosAppTest, PresentationSetupFailureStatus) {
  app_->graphics = std::make_unique<FakeGraphicsSystem>();
  app_->graphics->presentation_status = 0x40000000;
  LogCapture log;
  EXPECT_FALSE(app_->SetupPresentation());
  EXPECT_TRUE(log.Contains("Graphics presentation setup failed: 40000000"));
  EXPECT_EQ(app_->window(), nullptr);
}

// A window that can show no picture is said: a plug-in that cannot draw on it ends the start-up with its reason in
// the message box; no plug-in at all is a warning, once, where a person would look at the window.
TEST_F(VosAppTest, AWindowWithoutAPictureIsSaid) {
  const std::string kNoPicture = "the window shows no picture";
  const std::string kNoContext = "Failed to create an OpenGL 3.3 core context: none offered; try a newer driver";
  struct Case {
    const char* name;
    bool plugin;
    const char* failure;
    bool headless;
    bool started;
    bool warned;
  } cases[] = {
      {"no plug-in, in a window", false, "", false, true, true},
      {"no plug-in, headless", false, "", true, true, false},
      {"a plug-in that draws", true, "", false, true, false},
      {"a plug-in without a context", true, kNoContext.c_str(), false, false, false},
      {"a plug-in without a context, headless", true, kNoContext.c_str(), true, false, false},
  };
  const bool headless = vos::cvar::FLAGS_headless;
  const uint32_t max_frames = vos::cvar::FLAGS_max_frames;
  vos::cvar::FLAGS_max_frames = 1;  // the suite's offscreen video is no display, which a run for a person needs
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app_ = std::make_unique<TestApp>(*context_);
    if (c.plugin) {
      app_->graphics = std::make_unique<FakeGraphicsSystem>();
      app_->graphics->failure = c.failure;
    }
    vos::cvar::FLAGS_headless = c.headless;
    LogCapture log;
    EXPECT_EQ(app_->SetupPresentation(), c.started);
    vos::cvar::FLAGS_headless = headless;
    int warnings = 0;
    for (const std::string& line : log.lines())
      warnings += line.find("[warning]") != std::string::npos && line.find(kNoPicture) != std::string::npos;
    EXPECT_EQ(warnings, c.warned ? 1 : 0);
    EXPECT_EQ(log.Contains("Message box (not shown): " + kNoContext), !c.started);
    EXPECT_EQ(log.Contains(kNoContext), !c.started);
    app_->OnDestroy();
  }
  vos::cvar::FLAGS_max_frames = max_frames;
}

TEST_F(VosAppTest, UnknownPluginFails) {
  vos::cvar::SetFlag("gpu_plugin", "nonexistent");
  LogCapture log;
  EXPECT_FALSE(app_->SetupPresentation());
  EXPECT_TRUE(log.Contains("Failed to load GPU plugin 'nonexistent': there is no GPU plugin of that name; give "
                           "--gpu_plugin=opengl, or --gpu_plugin= for none"));
  vos::cvar::SetFlag("gpu_plugin", "");
}

// A player who started the program from a desktop sees the box alone: it holds the reason, never a pointer to a
// line on a terminal they do not have.
TEST_F(VosAppTest, ARefusedStartsBoxHoldsItsReason) {
  const fs::path notes = dir_ / "notes.txt";
  std::ofstream(notes) << "my notes\n";
  vos::cvar::ResetSourcesForTesting();
  vos::cvar::SetFlag("log_file", notes.string());
  {
    LogCapture log;
    EXPECT_FALSE(app_->SetupEnvironment());
    EXPECT_TRUE(log.Contains("Message box (not shown): --log_file=" + notes.string() +
                             " cannot be used: it holds something other than this program's log, and would be "
                             "damaged; give another file, or none for the log beside the program"))
        << testing::PrintToString(log.lines());
  }
  vos::cvar::SetFlag("log_file", "");
  vos::logging::InitLogging(vos::logging::LogConfig{});
  vos::cvar::ResetSourcesForTesting();
  vos::cvar::SetFlag("gpu_plugin", "nonexistent");
  {
    LogCapture log;
    EXPECT_FALSE(app_->SetupPresentation());
    EXPECT_TRUE(log.Contains("Message box (not shown): Failed to load GPU plugin 'nonexistent': there is no GPU "
                             "plugin of that name"))
        << testing::PrintToString(log.lines());
    EXPECT_FALSE(log.Contains("No GPU plugin named")) << "said once, in the box's line";
  }
  vos::cvar::SetFlag("gpu_plugin", "");
  EXPECT_EQ(ozu::test::ReadFile(notes), "my notes\n");
}

TEST_F(VosAppTest, BindsToggleTheOverlayDialogs) {
  app_->graphics = std::make_unique<FakeGraphicsSystem>();
  ASSERT_TRUE(app_->SetupPresentation());
  ASSERT_NE(app_->imgui_drawer(), nullptr);
  auto press = [](const char* key) {
    vos::ui::KeyEvent e;
    e.key = key;
    return vos::ui::ProcessKeyEvent(e);
  };
  EXPECT_TRUE(press("F3"));
  EXPECT_TRUE(app_->has_debug_overlay());
  EXPECT_TRUE(press("F3"));
  EXPECT_FALSE(app_->has_debug_overlay());

  EXPECT_TRUE(press("Backtick"));
  EXPECT_TRUE(app_->has_console());
  EXPECT_TRUE(press("F4"));
  EXPECT_TRUE(app_->has_settings());
  EXPECT_TRUE(press("F7"));  // before the runtime exists: nothing to show
  EXPECT_FALSE(app_->has_achievements());

  // A held key's repeats do not toggle again.
  vos::ui::KeyEvent repeat;
  repeat.key = "Backtick";
  repeat.repeat = true;
  EXPECT_FALSE(vos::ui::ProcessKeyEvent(repeat));
  EXPECT_TRUE(app_->has_console());

  app_->OnDestroy();
  EXPECT_FALSE(vos::ui::IsBindRegistered("bind_debug_overlay"));
  EXPECT_FALSE(vos::ui::IsBindRegistered("bind_achievements"));
  EXPECT_FALSE(app_->has_console());
  EXPECT_EQ(app_->window(), nullptr);
}

// The real runtime on a copy of the built game data: the title's default profile setting.
class TitleSettingTest : public VosAppTest {
 protected:
  void SetUp() override {
    VosAppTest::SetUp();
    fs::copy_file(fs::path(OZU_BINARY_DIR) / "game" / "default.xex", dir_ / "game" / "default.xex");
  }
};

TEST_F(TitleSettingTest, WithoutASavedCopyTheProfileAnswersTheDefault) {
  ASSERT_TRUE(app_->ConstructRuntime(Paths()));
  auto* setting = app_->runtime()->kernel_state()->user_profile()->GetSetting(ozu::kTitleSettingId);
  ASSERT_NE(setting, nullptr);
  EXPECT_EQ(setting->type, 6);
  EXPECT_EQ(setting->size, 8u);
  EXPECT_TRUE(setting->is_set);
  std::vector<uint8_t> expected(48, 0);
  expected[3] = 2;
  expected[19] = 2;
  const uint8_t one[] = {0x3F, 0x80, 0x00, 0x00};
  std::copy(one, one + 4, expected.begin() + 4);
  std::copy(one, one + 4, expected.begin() + 8);
  EXPECT_EQ(setting->Serialize(), expected);
}

TEST_F(TitleSettingTest, ASavedCopyWinsOverTheDefault) {
  // The content folder depends on the title id, which is known once the image is loaded; write the file where
  // the content manager will look.
  fs::path folder = dir_ / "user" / "content" / "4F5A5201" / "profile";
  fs::create_directories(folder);
  std::vector<uint8_t> saved = {9, 8, 7};
  std::ofstream(folder / "63E83FFF", std::ios::binary).write(reinterpret_cast<const char*>(saved.data()), 3);
  ASSERT_TRUE(app_->ConstructRuntime(Paths()));
  EXPECT_EQ(app_->runtime()->kernel_state()->content_manager()->ResolveGameUserContentPath(), folder);
  auto* setting = app_->runtime()->kernel_state()->user_profile()->GetSetting(ozu::kTitleSettingId);
  ASSERT_NE(setting, nullptr);
  EXPECT_EQ(setting->Serialize(), saved);
}

TEST_F(TitleSettingTest, TerminateTitleSavesWrittenSettings) {
  ASSERT_TRUE(app_->ConstructRuntime(Paths()));
  auto* kernel = app_->runtime()->kernel_state();
  kernel->user_profile()->WriteSetting(ozu::kTitleSettingId, {1, 2, 3, 4});
  EXPECT_EQ(kernel->user_profile()->pending_writes(), 1u);
  kernel->TerminateTitle();
  EXPECT_EQ(kernel->user_profile()->pending_writes(), 0u);
  std::ifstream in(kernel->content_manager()->ResolveGameUserContentPath() / "63E83FFF", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, std::string("\x01\x02\x03\x04", 4));
}

// A save that an error of the moment put off (too many open files for a while) is tried once more at the end.
TEST_F(TitleSettingTest, TerminateTitleTriesOnceMoreWhatAnErrorOfTheMomentPutOff) {
  ASSERT_TRUE(app_->ConstructRuntime(Paths()));
  const fs::path file = dir_ / "user" / "leaderboards.bin";
  int tried = 0;
  vos::filesystem::KeepUnsaved(file, "put off", [&] {
    ++tried;
    vos::filesystem::ForgetUnsaved(file);
  });
  app_->runtime()->kernel_state()->TerminateTitle();
  EXPECT_EQ(tried, 1);
  EXPECT_EQ(vos::filesystem::SayUnsaved([](const std::string&) {}), 0u);
  vos::filesystem::ForgetUnsaved(file);
}

TEST_F(TitleSettingTest, TheAchievementsOverlayNeedsTheRuntime) {
  app_->graphics = std::make_unique<FakeGraphicsSystem>();
  ASSERT_TRUE(app_->SetupPresentation());
  app_->ToggleAchievementsOverlay();
  EXPECT_FALSE(app_->has_achievements());
  ASSERT_TRUE(app_->ConstructRuntime(Paths()));
  EXPECT_NE(app_->runtime()->input_system(), nullptr);  // the pads hear the window
  EXPECT_TRUE(app_->IsGameInputActive());
  app_->ToggleAchievementsOverlay();
  EXPECT_TRUE(app_->has_achievements());
  EXPECT_TRUE(app_->IsGameInputActive());  // a dialog is open, but it has not taken the keyboard
  app_->ToggleAchievementsOverlay();
  EXPECT_FALSE(app_->has_achievements());
}

TEST_F(TitleSettingTest, WhenTheTitleThreadEndsTheLoopQuits) {
  app_->use_quick_runtime = true;
  g_quick_main_ran = false;
  ASSERT_TRUE(app_->ConstructRuntime(Paths()));
  LogCapture log;
  app_->LaunchModule();
  EXPECT_EQ(context_->RunMainMessageLoop(), 0);  // the waiter posts the quit
  EXPECT_TRUE(g_quick_main_ran);
  EXPECT_TRUE(log.Contains("Execution complete"));
  EXPECT_TRUE(log.Contains("Initializing shader storage") == false);  // no GPU plug-in: no shader storage
}

// A suite of its own: the loop it runs to the title's end quits the shared context's loop for good.
class SecondLaunchTest : public TitleSettingTest {};

TEST_F(SecondLaunchTest, ASecondLaunchIsRefusedBeforeASecondTitleThreadIsMade) {
  app_->use_quick_runtime = true;
  ASSERT_TRUE(app_->ConstructRuntime(Paths()));
  LogCapture log;
  app_->LaunchModule();
  app_->LaunchModule();  // both launch steps run in the loop's first pass
  EXPECT_EQ(context_->RunMainMessageLoop(), 0);
  EXPECT_TRUE(log.Contains("The title is already running; launch refused"));
  EXPECT_EQ(app_->threads_made, 1);
  EXPECT_TRUE(log.Contains("Execution complete"));
}

// A suite of its own: the failed launch ends the shared context's loop for good.
class LaunchFailureTest : public VosAppTest {};

TEST_F(LaunchFailureTest, AModuleThatCannotLaunchIsAFatalError) {
  app_->use_fake_runtime = true;  // loads nothing, so there is no thread to launch
  std::ofstream(dir_ / "game" / "default.xex").put('x');
  ASSERT_TRUE(app_->ConstructRuntime(Paths()));
  LogCapture log;
  app_->LaunchModule();
  context_->RunMainMessageLoop();
  EXPECT_TRUE(log.Contains("Failed to launch module"));
  EXPECT_TRUE(vos::FatalErrorNoted());
  EXPECT_EQ(vos::ExitCodeFor(0), 1);
}

TEST(LogLevelTest, VerboseTurnsOnlyExactInfoIntoTrace) {
  struct {
    const char* level;
    bool verbose;
    const char* effective;
  } cases[] = {{"info", true, "trace"}, {"info", false, "info"}, {"INFO", true, "INFO"}, {"info ", true, "info "},
               {"debug", true, "debug"}};
  for (auto& c : cases) EXPECT_EQ(ozu::EffectiveLogLevel(c.level, c.verbose), c.effective) << c.level;
}


// What the start-up makes of --log_verbose and of the configuration's [Logging.categories].
TEST_F(VosAppTest, VerboseAndTheConfigsCategoryLevelsReachTheLoggers) {
  const fs::path config = dir_ / "config.toml";
  std::ofstream(config) << "[Logging.categories]\nlevel_quiet = \"error\"\n";
  app_->config_override = config;
  vos::logging::Category("level_quiet");  // a category the config may name is one logged under by then
  vos::cvar::ResetSourcesForTesting();
  vos::cvar::SetFlag("log_file", (dir_ / "log.txt").string());
  vos::cvar::SetFlag("log_verbose", "true");
  const bool started = app_->SetupEnvironment();
  vos::cvar::SetFlag("log_verbose", "false");
  vos::cvar::SetFlag("log_file", "");
  EXPECT_TRUE(started);
  EXPECT_EQ(LowestLogged(vos::logging::Core(), "verbose_core"), 0);
  EXPECT_EQ(LowestLogged(vos::logging::Category("level_quiet"), "level_quiet"), 4);  // verbose does not override it
  vos::logging::InitLogging(vos::logging::LogConfig{});
  vos::cvar::ResetSourcesForTesting();
}

TEST_F(VosAppTest, DefaultFoldersComeFromTheUserFolder) {
  for (const char* flag : {"game_data_root", "user_data_root", "cache_root", "update_data_root", "metadata_root"})
    vos::cvar::SetFlag(flag, "");
  vos::cvar::SetFlag("log_level", "debug");
  vos::cvar::SetFlag("log_file", (dir_ / "log.txt").string());
  std::string old_xdg = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
  setenv("XDG_DATA_HOME", (dir_ / "xdg").c_str(), 1);
  LogCapture log;
  EXPECT_TRUE(app_->SetupEnvironment());
  if (old_xdg.empty())
    unsetenv("XDG_DATA_HOME");
  else
    setenv("XDG_DATA_HOME", old_xdg.c_str(), 1);
  vos::cvar::SetFlag("log_level", "info");
  vos::cvar::SetFlag("log_file", "");
  const PathConfig& p = app_->path_config();
  EXPECT_EQ(p.user_data, dir_ / "xdg" / "ozu_recompiled");
  EXPECT_EQ(p.cache_root, dir_ / "xdg" / "ozu_recompiled" / "cache");
  EXPECT_EQ(p.config_file, vos::filesystem::GetExecutableFolder() / "ozu_recompiled.toml");
  EXPECT_TRUE(p.game_data.empty());
  EXPECT_TRUE(log.Contains("ozu_recompiled starting"));
  EXPECT_TRUE(log.Contains("  Cache root:     " + p.cache_root.string()));
  EXPECT_FALSE(log.Contains("  Game directory:"));
  EXPECT_FALSE(log.Contains("Loaded config:"));  // no configuration file beside the test program
  ASSERT_NE(app_->log_capture_sink(), nullptr);
  EXPECT_GT(app_->log_capture_sink()->total(), 0u);
}

// A value that cannot be what the person meant ends the start-up with its reason in the log, whatever its source:
// the configuration file, a flag the services would otherwise read only at their first use, an input script.
TEST_F(VosAppTest, BadFlagValuesEndTheStartUpWithTheirReason) {
  const fs::path config = dir_ / "config.toml";
  const fs::path script = dir_ / "input.txt";
  const fs::path not_a_log = dir_ / "precious.bin";
  const fs::path eio = dir_ / "eio.txt";
  fs::create_symlink("/proc/self/mem", eio);
  // Sparse: it takes no room on the disk, but a reader with no bound would hold all of it.
  const fs::path endless = dir_ / "endless.txt";
  std::ofstream(endless) << "0 0 a 1\n";
  fs::resize_file(endless, vos::input::kMaxInputScriptBytes + 1);
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> flags;
    std::string config_text, script_text;
    std::string expected;  // empty: the start-up goes on
  };
  const std::string config_name = config.string(), script_name = script.string();
  const Case cases[] = {
      {"all well", {}, "[Logging]\nlog_level = \"info\"\n[Logging.categories]\ncpu = \"warning\"\n",
       "0 0 lx -1\n5 0 a 1\n", ""},
      {"a config that does not parse", {}, "[Logging]\nlog_level = \"info\"\ngpu_plugin = opengl\n", "",
       "Failed to parse config " + config_name + ":3"},
      {"an unknown log level", {{"log_level", "loud"}}, "", "",
       "Invalid value for flag --log_level: 'loud' (expected trace, debug, info, warning, error, critical or off)"},
      {"an unknown log level from the config", {}, "[Logging]\nlog_level = \"chatty\"\n", "",
       "Invalid value for flag log_level in " + config_name + ":2: 'chatty'"},
      {"an unknown level of one category", {}, "[Logging.categories]\ncpu = \"info\"\ngpu = \"chatty\"\n", "",
       "Invalid log level for category gpu in " + config_name + ":3: 'chatty'"},
      {"a friend's gamertag of 22 characters", {{"console_friends", "Ally,ABCDEFGHIJKLMNOPQRSTUV"}}, "", "",
       "--console_friends=\"Ally,ABCDEFGHIJKLMNOPQRSTUV\" is not valid: friend 2: a gamertag has 1 to 15 characters"},
      {"one player on two controllers", {{"console_users", "Pilot,pilot:local"}}, "", "",
       "is not valid: controllers 1 and 2 name the same player 'pilot'"},
      {"a stick beyond full deflection", {}, "", "0 0 lx 0.5\n8 0 ly 20000\n",
       script_name + ":2: 20000 is out of range for ly (-1 to 1)"},
      {"a button held at 2", {}, "", "0 0 a 2\n", script_name + ":1: 2 is out of range for a (0 or 1)"},
      {"a line that is no event", {}, "", "0 0 a 1\n# fine\n7 0 a\n", script_name + ":3: not a pad event"},
      {"a control there is not", {}, "", "0 0 a 1\n# fine\n7 0 jump 1\n",
       script_name + ":3: there is no control 'jump' (the controls are lx, ly, rx, ry"},
      {"a missing script", {{"input_script", (dir_ / "nope.txt").string()}}, "", "",
       "Cannot read the input script " + (dir_ / "nope.txt").string()},
      {"a folder as the script", {{"input_script", dir_.string()}}, "", "",
       "Cannot read the input script " + dir_.string() + ": it is a folder"},
      // Reading the start of a process's own memory fails with EIO, as a failing disk would.
      {"a script whose read fails", {{"input_script", eio.string()}}, "", "",
       "Cannot read the input script " + eio.string() + ": Input/output error"},
      {"a script without end", {{"input_script", endless.string()}}, "", "",
       "Cannot read the input script " + endless.string() + ": it is larger than 67108864 bytes"},
      {"a log file that is someone's data", {{"log_file", not_a_log.string()}}, "", "",
       "Cannot use " + not_a_log.string() + " as the log file"},
  };
  const std::string kPrecious = "\x7F" "XEX2 not a log\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vos::cvar::ResetSourcesForTesting();
    std::ofstream(not_a_log, std::ios::binary | std::ios::trunc) << kPrecious;
    fs::remove(config);
    if (!c.config_text.empty()) std::ofstream(config) << c.config_text;
    app_->config_override = config;
    vos::cvar::SetFlag("log_file", (dir_ / "log.txt").string());
    vos::cvar::SetFlag("input_script", c.script_text.empty() ? "" : script_name);
    if (!c.script_text.empty()) std::ofstream(script, std::ios::trunc) << c.script_text;
    // As the command line gives them, so that a refused one is reported as the program reports it.
    for (const auto& [flag, value] : c.flags) vos::cvar::Init(std::vector<std::string>{"--" + flag + "=" + value});
    LogCapture log;
    const bool started = app_->SetupEnvironment();
    for (const char* flag : {"log_level", "console_friends", "console_users", "input_script", "log_file"})
      vos::cvar::SetFlag(flag, flag == std::string("log_level")       ? "info"
                               : flag == std::string("console_users") ? "Pilot:online"
                                                                       : "");
    EXPECT_EQ(started, c.expected.empty());
    if (!c.expected.empty()) {
      EXPECT_TRUE(log.Contains(c.expected)) << c.expected;
    }
    std::ifstream in(not_a_log, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), kPrecious);
  }
  vos::logging::InitLogging(vos::logging::LogConfig{});
  vos::cvar::ResetSourcesForTesting();
}

// What the config gives the log is said with the config's file and line: a category it names that there is not
// (a typo would keep that category's level in silence), and a log file that cannot be used (mended in the config,
// not on the command line).
TEST_F(VosAppTest, TheConfigsLogSettingsAreSaidWithTheirFileAndLine) {
  const fs::path config = dir_ / "config.toml";
  app_->config_override = config;
  vos::cvar::ResetSourcesForTesting();
  std::ofstream(config) << "[Logging.categories]\ncpu = \"warning\"\ngpuu = \"debug\"\n";
  vos::cvar::SetFlag("log_file", (dir_ / "log.txt").string());
  {
    LogCapture log;
    EXPECT_TRUE(app_->SetupEnvironment());
    EXPECT_TRUE(log.Contains("[warning] Unknown log category gpuu in " + config.string() +
                             ":3 (ignored; the categories are audio, core, cpu, debug, fs, gpu, input"))
        << testing::PrintToString(log.lines());
    EXPECT_FALSE(log.Contains("category cpu")) << testing::PrintToString(log.lines());
  }
  vos::cvar::SetFlag("log_file", "");
  vos::logging::InitLogging(vos::logging::LogConfig{});

  const fs::path not_a_log = dir_ / "precious.bin";
  std::ofstream(not_a_log, std::ios::binary) << "\x7F" "XEX2 not a log\n";
  std::ofstream(config, std::ios::trunc) << "[Logging]\n# the run's log\nlog_file = \"precious.bin\"\n";
  vos::cvar::ResetSourcesForTesting();
  {
    LogCapture log;
    EXPECT_FALSE(app_->SetupEnvironment());
    EXPECT_TRUE(log.Contains("[critical] log_file in " + config.string() + ":3 (" + not_a_log.string() +
                             ") cannot be used: it holds something other than this program's log, and would be "
                             "damaged; mend that line, or give another with --log_file=<file>"))
        << testing::PrintToString(log.lines());
    EXPECT_FALSE(log.Contains("--log_file=" + not_a_log.string())) << testing::PrintToString(log.lines());
  }
  vos::cvar::SetFlag("log_file", "");
  vos::logging::InitLogging(vos::logging::LogConfig{});

  // The command line's file over the config's is the one refused, and mended there.
  std::ofstream(config, std::ios::trunc) << "[Logging]\nlog_file = \"log.txt\"\n";
  vos::cvar::ResetSourcesForTesting();
  vos::ResetFatalErrorForTesting();  // the refusal above
  vos::cvar::Init(std::vector<std::string>{"--log_file=" + not_a_log.string()});
  {
    LogCapture log;
    EXPECT_FALSE(app_->SetupEnvironment());
    EXPECT_TRUE(log.Contains("[critical] --log_file=" + not_a_log.string() + " cannot be used: it holds something "
                             "other than this program's log, and would be damaged; give another file, or none for "
                             "the log beside the program"))
        << testing::PrintToString(log.lines());
    EXPECT_FALSE(log.Contains("log_file in ")) << testing::PrintToString(log.lines());
  }
  vos::cvar::SetFlag("log_file", "");
  vos::logging::InitLogging(vos::logging::LogConfig{});
  vos::cvar::ResetSourcesForTesting();
}

// A config that cannot be read whole ends the start-up with the file, the reason and the way out, as one that does
// not parse does; none of them waits (a FIFO) or reads without end (a device).
TEST_F(VosAppTest, AConfigThatIsNotARegularFileEndsTheStartUpWithTheReason) {
  const fs::path config = dir_ / "config.toml";
  const std::string nowhere_reason =
      "it is a link to " + (dir_ / "unmounted" / "config.toml").string() + ", which does not exist";
  const std::string move_away = "; move it away: the next build lays the shipped one in its place";
  const std::string mend_link =
      "; make the link lead to a config, or delete the link: the next build lays the shipped one in its place";
  const std::string mend_file = "; mend it there, or delete the file: the next build lays the shipped one again";
  const std::tuple<std::string, std::function<void()>, std::string> places[] = {
      {"it is a folder", [&] { fs::create_directories(config / "inside"); }, move_away},
      {"it is not a regular file", [&] { ASSERT_EQ(::mkfifo(config.c_str(), 0600), 0); }, move_away},
      {"it is not a regular file", [&] { fs::create_symlink("/dev/zero", config); }, mend_link},
      // Reading the start of a process's own memory fails with EIO, as a failing disk would, root or not.
      {"Input/output error", [&] { fs::create_symlink("/proc/self/mem", config); }, mend_link},
      {"it is larger than 1048576 bytes",
       [&] {
         std::ofstream(config) << "[GPU]\ngpu_plugin = \"\"\n";
         fs::resize_file(config, vos::cvar::kMaxConfigBytes + 1);
       },
       mend_file},
      // A config the person meant to use, on a disk not mounted: running on defaults would lose what it sets.
      {nowhere_reason, [&] { fs::create_symlink(dir_ / "unmounted" / "config.toml", config); }, mend_link},
      {"Too many levels of symbolic links", [&] { fs::create_symlink(config, config); }, mend_link},
  };
  for (const auto& [reason, make, way_out] : places) {
    SCOPED_TRACE(reason);
    vos::cvar::ResetSourcesForTesting();
    fs::remove_all(config);
    make();
    app_->config_override = config;
    vos::cvar::SetFlag("log_file", (dir_ / "log.txt").string());
    LogCapture log;
    EXPECT_FALSE(app_->SetupEnvironment());
    vos::cvar::SetFlag("log_file", "");
    EXPECT_TRUE(log.Contains("[critical] Cannot read config " + config.string() + ": " + reason + way_out))
        << testing::PrintToString(log.lines());
  }
  fs::remove_all(config);
  vos::logging::InitLogging(vos::logging::LogConfig{});
  vos::cvar::ResetSourcesForTesting();
}

// A config edited by hand and left broken is said in a player's words with its line, and the way out, in the box
// too; a fault with no plainer words keeps the parser's.
TEST_F(VosAppTest, AConfigThatDoesNotParseIsSaidInPlainWordsWithTheWayOut) {
  const fs::path config = dir_ / "config.toml";
  const std::string kWayOut = "; mend it there, or delete the file: the next build lays the shipped one again";
  const std::pair<const char*, const char*> cases[] = {
      {"[GPU]\ngpu_plugin = \"opengl\n[Display]\nfullscreen = false\n",
       ":2: the text in quotes is not closed: end it with the quote it starts with (the line reads: gpu_plugin = "
       "\"opengl)"},
      {"[GPU]\ngpu_plugin = 'opengl",
       ":2: the text in quotes is not closed: end it with the quote it starts with (the line reads: gpu_plugin = "
       "'opengl)"},
      {"[GPU]\r\ngpu_plugin \"opengl\"\r\n",
       ":2: a setting is written name = value, and this line has no '=' after its name (the line reads: gpu_plugin "
       "\"opengl\")"},
      {"# mine\n[GPU\ngpu_plugin = \"\"\n",
       ":2: a table header is a name in brackets alone on its line, as in [GPU] (the line reads: [GPU)"},
      {"[GPU]\ngpu_plugin = opengl\n", ":2: the value is not one a config can hold: text is written in quotes"},
      // A table or a key given twice, as a player adds a table from the README at the end of the file.
      {"[Storage]\ngame_data_root = \"game\"\n[GPU]\ngpu_plugin = \"\"\n\n[Storage]\ncache_root = \"c\"\n",
       ":6: the table [Storage] is written twice, on line 1 and here: write its keys under one [Storage] and delete "
       "the other (the line reads: [Storage])"},
      {"[GPU]\ngpu_plugin = \"\"\n[Storage]\ngame_data_root = \"a\"\n  game_data_root = \"b\"\n",
       ":5: game_data_root is set twice in its table, on line 4 and here: keep the one you mean and delete the other "
       "(the line reads:   game_data_root = \"b\")"},
      {"[[GPU]]\ngpu_plugin = \"\"\n[GPU]\n",
       ":3: the name of [GPU] is given twice, on line 1 and here: rename one of them (the line reads: [GPU])"},
      {"[[GPU]]\n[[GPU]]\ngpu_plugin = \"\"\ngpu_plugin = \"\"\n",
       ":4: gpu_plugin is set twice in its table, on line 3 and here"},
  };
  for (const auto& [text, said] : cases) {
    SCOPED_TRACE(text);
    vos::cvar::ResetSourcesForTesting();
    std::ofstream(config, std::ios::binary | std::ios::trunc) << text;
    app_->config_override = config;
    vos::cvar::SetFlag("log_file", (dir_ / "log.txt").string());
    LogCapture log;
    EXPECT_FALSE(app_->SetupEnvironment());
    vos::cvar::SetFlag("log_file", "");
    const std::string line = "Failed to parse config " + config.string() + said;
    EXPECT_TRUE(log.Contains("[critical] " + line)) << testing::PrintToString(log.lines());
    EXPECT_TRUE(log.Contains(kWayOut)) << testing::PrintToString(log.lines());
    EXPECT_TRUE(log.Contains("Message box (not shown): " + line)) << testing::PrintToString(log.lines());
  }
  vos::logging::InitLogging(vos::logging::LogConfig{});
  vos::cvar::ResetSourcesForTesting();
}

// A typo in the config file is said as one on the command line is, with the file and line; the start-up goes on.
TEST_F(VosAppTest, AnUnknownKeyOrAValueOfTheWrongKindInTheConfigIsAWarningWithItsLine) {
  const fs::path config = dir_ / "config.toml";
  std::ofstream(config) << "[GPU]\ngpu_plgin = \"opengl\"\ngpu_plugin = [\"opengl\"]\n[Testing]\n"
                           "max_frames = 1979-05-27\n[Logging]\nlog_level = \"info\"\n[Logging.categories]\n"
                           "cpu = \"warning\"\n[Mine]\nheadless = {}\n[Display.fullscreen]\nvalue = true\n";
  app_->config_override = config;
  vos::cvar::ResetSourcesForTesting();
  vos::cvar::TakeFlagWarnings();
  vos::cvar::SetFlag("log_file", (dir_ / "log.txt").string());
  LogCapture log;
  EXPECT_TRUE(app_->SetupEnvironment());
  vos::cvar::SetFlag("log_file", "");
  const std::string file = config.string();
  for (const std::string& line :
       {"[warning] Unknown flag gpu_plgin in " + file + ":2 (ignored)",
        "[warning] Flag gpu_plugin in " + file + ":3 is given an array, not a value (ignored)",
        "[warning] Flag max_frames in " + file + ":5 is given a date, not a value (ignored)",
        "[warning] Flag headless in " + file + ":11 is given a table, not a value (ignored)",
        "[warning] Flag fullscreen in " + file + ":12 is given a table, not a value (ignored)"})
    EXPECT_TRUE(log.Contains(line)) << line << "\n" << testing::PrintToString(log.lines());
  EXPECT_FALSE(log.Contains("flag cpu")) << "a category's level is no flag";
  EXPECT_FALSE(log.Contains("flag value")) << "a key inside a flag's table is no flag of its own";
  EXPECT_EQ(vos::cvar::GetFlag("gpu_plugin"), "");
  vos::logging::InitLogging(vos::logging::LogConfig{});
  vos::cvar::ResetSourcesForTesting();
}

TEST(BinarySettingTest, SerialisesIntoAReply) {
  using vos::system::xam::ByteStream;
  using vos::system::xam::UserProfile;
  std::vector<uint8_t> buffer(64, 0xEE);
  uint8_t header[16];
  {
    std::fill(std::begin(header), std::end(header), 0xAA);
    ByteStream stream(0x40001000, buffer.data(), buffer.size());
    UserProfile::BinarySetting empty(ozu::kTitleSettingId, {});
    empty.Append(header, &stream);
    EXPECT_EQ(header[0], 6);
    for (int i = 8; i < 16; ++i) EXPECT_EQ(header[i], 0) << i;
    EXPECT_EQ(stream.offset(), 0u);
  }
  {
    ByteStream stream(0x40001000, buffer.data(), buffer.size());
    uint8_t skip[4] = {};
    stream.Write(skip, 4);
    UserProfile::BinarySetting setting(ozu::kTitleSettingId, std::vector<uint8_t>(48, 0x11));
    setting.Append(header, &stream);
    EXPECT_EQ(header[0], 6);
    EXPECT_EQ((std::vector<uint8_t>(header + 8, header + 16)),
              (std::vector<uint8_t>{0, 0, 0, 48, 0x40, 0x00, 0x10, 0x04}));
    EXPECT_EQ(stream.offset(), 52u);
    EXPECT_EQ(buffer[4], 0x11);
  }
  {
    UserProfile::BinarySetting setting(1, std::vector<uint8_t>(48, 0));
    setting.is_set = false;
    setting.Deserialize({5, 6});
    EXPECT_TRUE(setting.is_set);
    EXPECT_EQ(setting.Serialize(), (std::vector<uint8_t>{5, 6}));
  }
}

}  // namespace

VOS_GUEST_FUNCTION(QuickMain);
