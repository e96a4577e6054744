// Overlay dialogs drawn by the ImGui drawer: the debug overlay, the console, the settings and the achievements.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vos/ui/system_panel_model.h"

namespace vos::cvar {
struct FlagInfo;
}

namespace vos::logging {
class LogCaptureSink;
}

namespace vos::ui {

class ImGuiDrawer;

// Draws a system panel in the overlay's style, centred; `modal` dims the picture behind and shows the A and B
// hints. `names` (four name fields) lets the sign-in panel sign players in. True when a hint was clicked.
bool DrawSystemPanel(const char* id, const PanelModel& model, ImGuiDrawer* drawer, bool modal,
                     char (*names)[16] = nullptr);

// The drawer draws its dialogs on the thread that presents frames while their owner opens and closes them on
// another, so a dialog is handed to it only once whole and taken back before any of it goes: each dialog class is
// final, calls `Attach` at the end of its constructor and `Detach` first in its destructor.
class ImGuiDialog {
 public:
  explicit ImGuiDialog(ImGuiDrawer* drawer) : drawer_(drawer) {}
  virtual ~ImGuiDialog();
  ImGuiDialog(const ImGuiDialog&) = delete;
  ImGuiDialog& operator=(const ImGuiDialog&) = delete;
  // Called by the drawer inside an ImGui frame.
  void Draw() { OnDraw(); }
  ImGuiDrawer* drawer() const { return drawer_; }

 protected:
  virtual void OnDraw() = 0;
  void Attach();
  // Once it returns, no frame draws this dialog. Again is harmless.
  void Detach();

 private:
  ImGuiDrawer* drawer_;
};

struct FrameStats {
  double frame_time_ms = 0;
  double frames_per_second = 0;
};
using FrameStatsProvider = std::function<FrameStats()>;

// Frame time and rate in a corner; without a provider it measures the overlay's own frames.
class DebugOverlayDialog final : public ImGuiDialog {
 public:
  DebugOverlayDialog(ImGuiDrawer* drawer, FrameStatsProvider provider);
  ~DebugOverlayDialog() override { Detach(); }

 protected:
  void OnDraw() override;

 private:
  FrameStatsProvider provider_;
  std::deque<uint64_t> frame_times_ns_;
};

// The captured log lines, newest at the bottom.
class ConsoleDialog final : public ImGuiDialog {
 public:
  ConsoleDialog(ImGuiDrawer* drawer, std::shared_ptr<logging::LogCaptureSink> sink);
  ~ConsoleDialog() override { Detach(); }

 protected:
  void OnDraw() override;

 private:
  std::shared_ptr<logging::LogCaptureSink> sink_;
  uint64_t seen_total_ = 0;
  // Whether the view shows the newest line, and the scroll it was left at in the last frame.
  bool at_newest_ = true;
  float left_at_ = -1.0f;
};

// Every flag a person may set, by category, editable: a switch applies when clicked, a text at Enter. "Save" applies
// what every field shows, typed or not yet entered, then writes the flags set here (and only those) into the
// configuration file over what it says; the status line says where once the file is written, or why it was not.
class SettingsDialog final : public ImGuiDialog {
 public:
  // Runs a function on the UI thread, where flags change (their callbacks belong there) and the file is written.
  using UIThreadRunner = std::function<void(std::function<void()>)>;
  // Without a runner, the window's context runs them.
  SettingsDialog(ImGuiDrawer* drawer, std::filesystem::path config_path, UIThreadRunner run_in_ui_thread = {});
  ~SettingsDialog() override { Detach(); }
  std::string status() const;
  // Where a field (by flag name) or the "Save" button was drawn in the last frame, for tests that click them.
  struct ItemRect {
    float x0, y0, x1, y1;
  };
  std::optional<ItemRect> ItemRectForTesting(const std::string& name) const;

 protected:
  void OnDraw() override;

 private:
  // A text field: what it shows, the flag's value when it was last in step with it, and whether it was typed in
  // since.
  struct Field {
    std::string text;
    std::string seen;
    bool typed = false;
  };
  struct Status {
    mutable std::mutex lock;
    std::string text;
  };
  void Run(std::function<void()> fn);
  // The flags by category, in a list that scrolls.
  void DrawFlags();
  // A flag's switch or text field, its description shown while the mouse is over it.
  void DrawFlag(const cvar::FlagInfo& flag);
  void DrawTextField(const cvar::FlagInfo& flag);
  // Where the item just drawn is, under `name`.
  void KeepRect(const std::string& name);
  // Sets the flag on the UI thread; a refusal is said.
  void Apply(std::string name, std::string value);
  // Applies the fields typed in and writes the flags set here, on the UI thread.
  void Save();
  static void Say(Status& status, const std::string& text, bool failed);
  std::filesystem::path config_path_;
  UIThreadRunner run_in_ui_thread_;
  std::map<std::string, Field> fields_;
  std::shared_ptr<Status> status_ = std::make_shared<Status>();
  std::map<std::string, ItemRect> rects_;
};

// The title's achievements and whether each is unlocked.
class AchievementsOverlayDialog final : public ImGuiDialog {
 public:
  explicit AchievementsOverlayDialog(ImGuiDrawer* drawer);
  ~AchievementsOverlayDialog() override { Detach(); }

 protected:
  void OnDraw() override;

 private:
  PanelModel model_;
  uint64_t model_time_ns_ = 0;
};

// The console's system panels (sign-in, achievements, gamer card) while the user services have one open: the
// person signs players in or out and closes the panel, which tells the title the system interface is hidden.
class SystemPanelDialog final : public ImGuiDialog {
 public:
  explicit SystemPanelDialog(ImGuiDrawer* drawer);
  ~SystemPanelDialog() override { Detach(); }
  // From any thread: the panel to show next (the services already hold it open).
  void Present(int controller, uint64_t player_id);

 protected:
  void OnDraw() override;

 private:
  // The profile files are read again now and then, not at every frame.
  PanelModel model_;
  int model_controller_ = -1;
  uint64_t model_player_ = 0;
  uint64_t model_time_ns_ = 0;
  std::mutex lock_;
  int controller_ = -1;
  uint64_t player_id_ = 0;
  char names_[4][16] = {};
};

// A short notice at the top of the screen when an achievement unlocks, one after the other, each in the
// console's language as it is when the notice shows.
class AchievementToastDialog final : public ImGuiDialog {
 public:
  explicit AchievementToastDialog(ImGuiDrawer* drawer);
  ~AchievementToastDialog() override { Detach(); }
  // From any thread: the achievement's id.
  void Show(uint32_t id);

 protected:
  void OnDraw() override;

 private:
  std::mutex lock_;
  std::deque<std::pair<uint32_t, uint64_t>> pending_;  // id, time shown first (0 = not yet)
};

}  // namespace vos::ui
