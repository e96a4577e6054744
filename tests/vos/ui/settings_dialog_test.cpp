// The settings overlay as a person uses it, through ImGui's own input: fields clicked and typed into, Enter or not,
// then Save; and what the configuration file holds after.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <SDL2/SDL.h>
#include <imgui/imgui.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/guest_fixture.h"
#include "support/scratch_folder.h"
#include "tests/vos/ui/overlay_drawer_double.h"
#include "vos/cvar/cvar.h"
#include "vos/ui/imgui_dialog.h"
#include "vos/ui/imgui_drawer.h"

namespace {

namespace fs = std::filesystem;

std::string g_text = "from the file";
int32_t g_count = 1;
bool g_switch = false;
uint32_t g_limit = 0;
// A category that sorts first, so its fields are in view without scrolling.
vos::cvar::FlagRegistrar g_text_flag(
    vos::cvar::MakeStringFlag("dialog_text", &g_text, vos::cvar::kFlagString, "ATest", "a text"));
vos::cvar::FlagRegistrar g_count_flag(vos::cvar::MakeInt32Flag("dialog_count", &g_count, "ATest", "a count"));
vos::cvar::FlagRegistrar g_switch_flag(vos::cvar::MakeBoolFlag("dialog_switch", &g_switch, "ATest", "a switch"));
vos::cvar::FlagRegistrar g_limit_flag(vos::cvar::MakeUint32Flag("dialog_limit", &g_limit, "ATest", "for scripts"));
const bool g_limit_for_scripts = vos::cvar::MarkForScripts("dialog_limit");

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class SettingsDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_limit_for_scripts);
    vos::cvar::ResetSourcesForTesting();
    g_switch = false;
    dir_ = ozu::test::FreshTestFolder("settings_dialog");
    config_ = dir_ / "ozu_recompiled.toml";
    std::ofstream(config_) << kConfig;
    ASSERT_TRUE(vos::cvar::LoadConfig(config_));
    // One-offs of this run: a count and a user folder given on the command line.
    vos::cvar::Init(std::vector<std::string>{"--dialog_count=9", "--user_data_root=" + (dir_ / "once").string()});
    drawer_.SetImmediateDrawer(&renderer_);
    dialog_ = std::make_unique<vos::ui::SettingsDialog>(&drawer_, config_,
                                                        [this](std::function<void()> fn) { ui_thread_.push_back(fn); });
    Frames(2);
  }
  void TearDown() override {
    dialog_.reset();
    vos::cvar::SetFlag("user_data_root", "");
    vos::cvar::ResetSourcesForTesting();
    vos::cvar::TakeFlagWarnings();
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) drawer_.Draw(1280, 720);
  }
  ImGuiIO& IO() { return *drawer_.GetIO(); }
  void Click(const std::string& item) {
    auto rect = dialog_->ItemRectForTesting(item);
    ASSERT_TRUE(rect) << item << " is not drawn";
    IO().MousePos = ImVec2((rect->x0 + rect->x1) * 0.5f, (rect->y0 + rect->y1) * 0.5f);
    Frames(1);
    IO().MouseDown[0] = true;
    Frames(1);
    IO().MouseDown[0] = false;
    Frames(1);
  }
  void Key(ImGuiKey key, bool ctrl = false) {
    IO().KeyCtrl = ctrl;
    IO().KeysDown[IO().KeyMap[key]] = true;
    Frames(1);
    IO().KeysDown[IO().KeyMap[key]] = false;
    IO().KeyCtrl = false;
    Frames(1);
  }
  // Clicks the field, selects all of it and types `text` over it.
  void Type(const std::string& field, const std::string& text) {
    Click(field);
    Key(ImGuiKey_A, true);
    IO().AddInputCharactersUTF8(text.c_str());
    Frames(1);
  }
  // The UI thread's turn: what the dialog queued for it runs.
  void RunUIThread() {
    std::vector<std::function<void()>> queued;
    queued.swap(ui_thread_);
    for (auto& fn : queued) fn();
    Frames(1);
  }

  static constexpr const char* kConfig =
      "# Mine: read at start-up.\n\n[ATest]\ndialog_text = \"from the file\" # said here\n\n[Mine]\nkey = 1\n";
  fs::path dir_, config_;
  ozu::test::RecordingOverlayDrawer renderer_;  // the overlay's geometry is not what these tests look at
  vos::ui::ImGuiDrawer drawer_{nullptr, 64};
  std::unique_ptr<vos::ui::SettingsDialog> dialog_;
  std::vector<std::function<void()>> ui_thread_;
};

// A value typed and never entered is saved all the same; the command line's one-offs stay out of the file; the
// status says the whole path once the file is written, and the log says the same.
TEST_F(SettingsDialogTest, SaveTakesWhatTheFieldsShowAndWritesOnlyWhatWasChangedHere) {
  Type("dialog_text", "typed");
  EXPECT_EQ(vos::cvar::ReadString(g_text), "from the file") << "applied before Enter or Save";
  ozu::test::LogCapture log;
  Click("Save");
  EXPECT_EQ(ReadFile(config_), kConfig) << "written before the UI thread's turn";
  EXPECT_EQ(dialog_->status().find("Settings saved"), std::string::npos) << dialog_->status();
  RunUIThread();
  const std::string said = "Settings saved to " + config_.string();
  EXPECT_EQ(dialog_->status(), said);
  EXPECT_TRUE(log.Contains(said));
  EXPECT_EQ(vos::cvar::ReadString(g_text), "typed");
  EXPECT_EQ(ReadFile(config_),
            "# Mine: read at start-up.\n\n[ATest]\ndialog_text = \"typed\" # said here\n\n[Mine]\nkey = 1\n");

  // A value entered with Enter applies at once, and the next save adds it under its category.
  Type("dialog_count", "12");
  Key(ImGuiKey_Enter);
  RunUIThread();
  EXPECT_EQ(g_count, 12);
  EXPECT_EQ(ReadFile(config_).find("dialog_count"), std::string::npos);
  Click("dialog_switch");
  RunUIThread();
  EXPECT_TRUE(g_switch);
  Click("Save");
  RunUIThread();
  EXPECT_EQ(dialog_->status(), said);
  EXPECT_EQ(ReadFile(config_),
            "# Mine: read at start-up.\n\n[ATest]\ndialog_text = \"typed\" # said here\ndialog_count = 12\n"
            "dialog_switch = true\n\n[Mine]\nkey = 1\n");
  // What is only for tests and scripts is not offered.
  EXPECT_FALSE(dialog_->ItemRectForTesting("dialog_limit"));
  EXPECT_TRUE(dialog_->ItemRectForTesting("dialog_count"));

  // A value longer than a field holds is shown cut, but what is saved is the value, not the cut text.
  const std::string long_text(5000, 'x');
  vos::cvar::WriteString(g_text, long_text);
  Frames(2);
  Click("Save");
  RunUIThread();
  EXPECT_EQ(vos::cvar::ReadString(g_text), long_text);
  EXPECT_NE(ReadFile(config_).find("dialog_text = \"" + long_text + "\" # said here"), std::string::npos);
}

// The program sets a flag while its field holds text typed and not yet entered (the person has gone on to another
// field): the field keeps what was typed, and Save writes that, not the program's value.
TEST_F(SettingsDialogTest, TextTypedAndNotEnteredOutlastsAChangeOfItsFlagMadeElsewhere) {
  Type("dialog_text", "typed");
  Click("dialog_count");
  vos::cvar::WriteString(g_text, "set elsewhere");
  Frames(2);
  Click("Save");
  RunUIThread();
  EXPECT_EQ(dialog_->status(), "Settings saved to " + config_.string());
  EXPECT_EQ(vos::cvar::ReadString(g_text), "typed");
  EXPECT_NE(ReadFile(config_).find("dialog_text = \"typed\" # said here\n"), std::string::npos) << ReadFile(config_);
}

// The overlay has the keyboard from its first frames, before any click (so the game's pads read as released, as
// its first line says), and a click beside it gives the keyboard back.
TEST_F(SettingsDialogTest, ItTakesTheKeyboardWhenItOpensUntilAClickBesideIt) {
  EXPECT_TRUE(drawer_.WantsInput());
  IO().MousePos = ImVec2(20, 700);  // the window stands at (320, 80), 640 by 480
  Frames(1);
  IO().MouseDown[0] = true;
  Frames(1);
  IO().MouseDown[0] = false;
  Frames(1);
  EXPECT_FALSE(drawer_.WantsInput());
}

// A value its flag refuses is said in the status line and the log, the file is left as it was, and the field keeps
// what was typed for the person to mend.
TEST_F(SettingsDialogTest, ARefusedValueIsSaidAndNothingIsSaved) {
  Type("dialog_text", "typed");
  Type("dialog_count", "many");
  ozu::test::LogCapture log;
  Click("Save");
  RunUIThread();
  const std::string said = "Invalid value for flag dialog_count: 'many' (expected a whole number from -2147483648 to "
                           "2147483647); the settings were not saved";
  EXPECT_EQ(dialog_->status(), said);
  EXPECT_TRUE(log.Contains(said));
  EXPECT_EQ(ReadFile(config_), kConfig);
  EXPECT_EQ(g_count, 9);
  Type("dialog_count", "10");
  Click("Save");
  RunUIThread();
  EXPECT_EQ(dialog_->status(), "Settings saved to " + config_.string());
  EXPECT_EQ(g_count, 10);
  EXPECT_NE(ReadFile(config_).find("dialog_count = 10\n"), std::string::npos) << ReadFile(config_);

  // Nothing changed here since start-up: nothing to write, and the file is not touched.
  vos::cvar::ResetSourcesForTesting();
  std::ofstream(config_, std::ios::trunc) << kConfig;
  Click("Save");
  RunUIThread();
  EXPECT_EQ(dialog_->status(), "No setting was changed here: nothing was saved to " + config_.string());
  EXPECT_EQ(ReadFile(config_), kConfig);
}

// A config that cannot be written is said with its path and why, in the status line and in the log alike, and
// never as saved; the file is left as it was.
TEST_F(SettingsDialogTest, AConfigThatCannotBeWrittenIsSaidWithItsPathAndNeverAsSaved) {
  const fs::path in_a_file = dir_ / "a file" / "ozu_recompiled.toml";
  std::ofstream(in_a_file.parent_path()) << "not a folder\n";
  // The user took the write permission off it to keep it as it is.
  ASSERT_EQ(::chmod(config_.c_str(), 0444), 0);
  const std::pair<fs::path, std::string> cases[] = {
      {config_, "it is read-only (mode 0444), so it is left as it is"},
      {in_a_file, "cannot create " + in_a_file.string() + "." + std::to_string(::getpid()) +
                      ".0.tmp: Not a directory"},  // the config's folder is a file
  };
  for (const auto& [file, reason] : cases) {
    SCOPED_TRACE(file.string());
    dialog_ = std::make_unique<vos::ui::SettingsDialog>(&drawer_, file,
                                                        [this](std::function<void()> fn) { ui_thread_.push_back(fn); });
    Frames(2);
    Type("dialog_text", "typed");
    ozu::test::LogCapture log;
    Click("Save");
    RunUIThread();
    const std::string said = "Failed to save config " + file.string() + ": " + reason;
    EXPECT_EQ(dialog_->status(), said);
    EXPECT_TRUE(log.Contains("[error] " + said)) << testing::PrintToString(log.lines());
    EXPECT_FALSE(log.Contains("Settings saved to")) << testing::PrintToString(log.lines());
  }
  EXPECT_EQ(ReadFile(config_), kConfig);
  EXPECT_EQ(fs::status(config_).permissions(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

// At a few frames a second a click, or a key's press and release, comes whole between two frames: each still
// reaches the fields, a frame apart.
TEST_F(SettingsDialogTest, ClicksAndKeysBetweenTwoFramesAreNotLost) {
  auto send = [this](SDL_Event event) { drawer_.OnEvent(&event); };
  auto click = [&](const std::string& item) {
    auto rect = dialog_->ItemRectForTesting(item);
    ASSERT_TRUE(rect) << item;
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = int((rect->x0 + rect->x1) * 0.5f);
    event.motion.y = int((rect->y0 + rect->y1) * 0.5f);
    send(event);
    event = {};
    event.button.button = SDL_BUTTON_LEFT;
    for (uint32_t type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
      event.type = type;
      send(event);
    }
  };
  auto key = [&](SDL_Scancode code, uint32_t type, uint16_t mod) {
    SDL_Event event{};
    event.type = type;
    event.key.keysym.scancode = code;
    event.key.keysym.mod = mod;
    send(event);
  };
  click("dialog_count");
  key(SDL_SCANCODE_LCTRL, SDL_KEYDOWN, KMOD_LCTRL);
  key(SDL_SCANCODE_A, SDL_KEYDOWN, KMOD_LCTRL);
  key(SDL_SCANCODE_A, SDL_KEYUP, KMOD_LCTRL);
  key(SDL_SCANCODE_LCTRL, SDL_KEYUP, 0);
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  std::snprintf(text.text.text, sizeof(text.text.text), "%s", "21");
  send(text);
  key(SDL_SCANCODE_RETURN, SDL_KEYDOWN, 0);
  key(SDL_SCANCODE_RETURN, SDL_KEYUP, 0);
  Frames(10);
  RunUIThread();
  EXPECT_EQ(g_count, 21);
  click("dialog_switch");
  Frames(4);
  RunUIThread();
  EXPECT_TRUE(g_switch);
}

// The settings opened again with the pointer still over Save, where it clicked last: a click made just before they
// opened (the person clicking the game's window, then pressing the key), or a button held from before and let go
// after, never works Save, nor does a key held from before and repeating; a click made after they opened does.
TEST_F(SettingsDialogTest, AClickOrKeyFromBeforeTheOverlayOpenedNeverWorksItsButtons) {
  auto send = [this](uint32_t type, int code = 0, bool repeat = false) {
    SDL_Event event{};
    event.type = type;
    event.button.button = SDL_BUTTON_LEFT;
    if (type == SDL_KEYDOWN || type == SDL_KEYUP) {
      event.key.keysym.scancode = SDL_Scancode(code);
      event.key.repeat = repeat ? 1 : 0;
    }
    drawer_.OnEvent(&event);
  };
  auto reopen = [this] {
    dialog_ = std::make_unique<vos::ui::SettingsDialog>(&drawer_, config_,
                                                        [this](std::function<void()> fn) { ui_thread_.push_back(fn); });
  };
  auto close = [this] {
    dialog_.reset();
    Frames(2);
  };
  Click("Save");
  ASSERT_EQ(ui_thread_.size(), 1u);
  ui_thread_.clear();
  close();

  // Pressed and let go between two frames, just before the overlay opened.
  send(SDL_MOUSEBUTTONDOWN);
  send(SDL_MOUSEBUTTONUP);
  reopen();
  Frames(4);
  EXPECT_TRUE(ui_thread_.empty()) << "a click from before the opening worked Save";
  close();

  // Held from before, let go after the opening.
  send(SDL_MOUSEBUTTONDOWN);
  Frames(1);
  reopen();
  Frames(2);
  send(SDL_MOUSEBUTTONUP);
  Frames(2);
  EXPECT_TRUE(ui_thread_.empty()) << "a button held from before the opening worked Save";

  // Pressed on Save while the overlay was open, held as it closed and opened again, let go after.
  send(SDL_MOUSEBUTTONDOWN);
  Frames(2);
  dialog_.reset();
  reopen();
  Frames(1);
  send(SDL_MOUSEBUTTONUP);
  Frames(2);
  EXPECT_TRUE(ui_thread_.empty()) << "a press on Save from before the opening worked it";

  // A key held from before: its repeats are no presses for the overlay.
  close();
  send(SDL_KEYDOWN, SDL_SCANCODE_SPACE);
  Frames(1);
  reopen();
  for (int repeat = 0; repeat < 3; ++repeat) {
    send(SDL_KEYDOWN, SDL_SCANCODE_SPACE, true);
    Frames(1);
    EXPECT_FALSE(IO().KeysDown[SDL_SCANCODE_SPACE]) << "a key held from before reached the overlay";
  }
  send(SDL_KEYUP, SDL_SCANCODE_SPACE);
  send(SDL_KEYDOWN, SDL_SCANCODE_SPACE);
  Frames(2);  // the release, then the press, a frame apart
  EXPECT_TRUE(IO().KeysDown[SDL_SCANCODE_SPACE]) << "a press after the opening did not reach the overlay";
  send(SDL_KEYUP, SDL_SCANCODE_SPACE);

  // A click of its own works it.
  send(SDL_MOUSEBUTTONDOWN);
  send(SDL_MOUSEBUTTONUP);
  Frames(3);
  EXPECT_EQ(ui_thread_.size(), 1u) << "a click after the opening did not work Save";
}

}  // namespace
