// The overlay layer: Dear ImGui over the presented frames. Dialogs add themselves; the presenter calls Draw on
// its thread; the window's events reach ImGui on the UI thread. One lock serialises all of it.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "vos/ui/presenter.h"

struct ImFont;
struct ImFontAtlas;
struct ImGuiContext;
struct ImGuiIO;
struct ImGuiStyle;

namespace vos::ui {

class ImGuiDialog;
class ImmediateDrawer;
class Window;

class ImGuiDrawer : public UIDrawer {
 public:
  using FontCallback = std::function<void(ImFontAtlas*)>;
  using StyleCallback = std::function<void(ImGuiStyle*)>;

  // `z_order` places the layer among a window's drawers (higher is on top).
  ImGuiDrawer(Window* window, int z_order, FontCallback fonts = {}, StyleCallback style = {});
  ~ImGuiDrawer() override;

  void SetPresenter(Presenter* presenter);
  void SetImmediateDrawer(ImmediateDrawer* drawer);
  Window* window() const { return window_; }
  int z_order() const { return z_order_; }

  // A key or button pressed before the dialog opened, or still held then, never works its controls: only presses
  // made after it count.
  void AddDialog(ImGuiDialog* dialog);
  void RemoveDialog(ImGuiDialog* dialog);
  bool HasDialogs();
  // ImGui's IO record (take lock() while using it).
  ImGuiIO* GetIO();
  // True when the overlay takes keyboard input (a dialog has focus).
  bool WantsInput();
  // The system panels' fonts: larger than the debug dialogs' (none before the drawer exists).
  ImFont* title_font() const { return title_font_; }
  ImFont* body_font() const { return body_font_; }
  std::recursive_mutex& lock() { return lock_; }

  // Inside a frame: true when the overlay window `name` has not been placed for the window's present size (it is
  // shown for the first time, or the window changed size since): its dialog places it again.
  bool TakePlacement(const std::string& name);

  void Draw(int width, int height) override;
  void ReleaseRenderer() override;
  // An SDL event of the window (its event hook passes them all here).
  void OnEvent(const void* event);

 private:
  // Applies the button and key changes that came since the last frame, each control at most once a frame: a press
  // and its release between two frames (a quick click on a slow frame) still reach ImGui, a frame apart.
  void ApplyPendingInput();
  // At a dialog's opening: what came before is taken as the state of things, and what is held then is let go for
  // ImGui until it is released and pressed again.
  void LetGoOfHeldControls();

  // In the order they came: the mouse moving, a mouse button (0 to 2) or a key (its scan code) going down or up,
  // with the modifiers of its time, and typed text.
  struct InputChange {
    enum Kind { kMotion, kButton, kKey, kText } kind;
    int index = 0;  // the button or key
    bool down = false;
    bool shift = false, ctrl = false, alt = false;
    float x = 0, y = 0;  // kMotion
    std::string text;    // kText
  };

  Window* window_;
  int z_order_;
  std::recursive_mutex lock_;
  ImGuiContext* context_ = nullptr;
  Presenter* presenter_ = nullptr;
  ImmediateDrawer* immediate_ = nullptr;
  std::vector<ImGuiDialog*> dialogs_;
  std::deque<InputChange> pending_input_;
  std::vector<int> held_at_opening_;  // keys held when a dialog opened, whose repeats are not presses
  bool opened_ = false;  // a dialog opened since the last frame
  std::map<std::string, std::pair<float, float>> placed_for_;  // overlay window -> the window size it was placed for
  int event_hook_ = 0;
  uint64_t last_frame_ns_ = 0;
  ImFont* title_font_ = nullptr;
  ImFont* body_font_ = nullptr;
};

}  // namespace vos::ui
