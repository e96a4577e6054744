#include "vos/ui/imgui_drawer.h"

#include <SDL2/SDL.h>
#include <imgui.h>

#include <algorithm>
#include <utility>
#include <vector>
#include <chrono>

#include "vos/ui/imgui_dialog.h"
#include "vos/ui/immediate_drawer.h"
#include "vos/ui/window.h"

namespace vos::ui {
namespace {

uint64_t NowNs() {
  return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

// Makes the drawer's ImGui context current for a scope and restores the previous one.
class ContextScope {
 public:
  explicit ContextScope(ImGuiContext* context) : previous_(ImGui::GetCurrentContext()) {
    ImGui::SetCurrentContext(context);
  }
  ~ContextScope() { ImGui::SetCurrentContext(previous_); }

 private:
  ImGuiContext* previous_;
};

}  // namespace

ImGuiDrawer::ImGuiDrawer(Window* window, int z_order, FontCallback fonts, StyleCallback style)
    : window_(window), z_order_(z_order) {
  std::lock_guard guard(lock_);
  ImGuiContext* previous = ImGui::GetCurrentContext();
  context_ = ImGui::CreateContext();
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // dialog placement is not saved
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
  static const std::pair<int, int> kKeys[] = {
      {ImGuiKey_Tab, SDL_SCANCODE_TAB},          {ImGuiKey_LeftArrow, SDL_SCANCODE_LEFT},
      {ImGuiKey_RightArrow, SDL_SCANCODE_RIGHT}, {ImGuiKey_UpArrow, SDL_SCANCODE_UP},
      {ImGuiKey_DownArrow, SDL_SCANCODE_DOWN},   {ImGuiKey_PageUp, SDL_SCANCODE_PAGEUP},
      {ImGuiKey_PageDown, SDL_SCANCODE_PAGEDOWN}, {ImGuiKey_Home, SDL_SCANCODE_HOME},
      {ImGuiKey_End, SDL_SCANCODE_END},          {ImGuiKey_Insert, SDL_SCANCODE_INSERT},
      {ImGuiKey_Delete, SDL_SCANCODE_DELETE},    {ImGuiKey_Backspace, SDL_SCANCODE_BACKSPACE},
      {ImGuiKey_Space, SDL_SCANCODE_SPACE},      {ImGuiKey_Enter, SDL_SCANCODE_RETURN},
      {ImGuiKey_Escape, SDL_SCANCODE_ESCAPE},    {ImGuiKey_KeyPadEnter, SDL_SCANCODE_KP_ENTER},
      {ImGuiKey_A, SDL_SCANCODE_A},              {ImGuiKey_C, SDL_SCANCODE_C},
      {ImGuiKey_V, SDL_SCANCODE_V},              {ImGuiKey_X, SDL_SCANCODE_X},
      {ImGuiKey_Y, SDL_SCANCODE_Y},              {ImGuiKey_Z, SDL_SCANCODE_Z}};
  for (auto [key, scancode] : kKeys) io.KeyMap[key] = scancode;
  ImGui::StyleColorsDark();
  if (style) style(&ImGui::GetStyle());
  if (fonts) fonts(io.Fonts);
  // The built-in face is drawn on a 13-pixel grid: whole multiples of it stay sharp. The debug dialogs keep the
  // first font added; the panels read from across a room.
  if (io.Fonts->Fonts.empty()) io.Fonts->AddFontDefault();
  ImFontConfig large;
  large.SizePixels = 26.0f;
  title_font_ = io.Fonts->AddFontDefault(&large);
  ImFontConfig body;
  body.SizePixels = 19.5f;
  body.OversampleH = 3;
  body_font_ = io.Fonts->AddFontDefault(&body);
  ImGui::SetCurrentContext(previous);
  if (window_) event_hook_ = window_->AddEventHook([this](const void* event) { OnEvent(event); });
}

ImGuiDrawer::~ImGuiDrawer() {
  if (window_ && event_hook_) window_->RemoveEventHook(event_hook_);
  SetPresenter(nullptr);
  std::lock_guard guard(lock_);
  if (ImGui::GetCurrentContext() == context_) ImGui::SetCurrentContext(nullptr);
  ImGui::DestroyContext(context_);
}

void ImGuiDrawer::SetPresenter(Presenter* presenter) {
  if (presenter_ == presenter) return;
  if (presenter_) presenter_->SetUIDrawer(nullptr);
  presenter_ = presenter;
  if (presenter_) presenter_->SetUIDrawer(this);
}

void ImGuiDrawer::SetImmediateDrawer(ImmediateDrawer* drawer) {
  std::lock_guard guard(lock_);
  immediate_ = drawer;
}

void ImGuiDrawer::AddDialog(ImGuiDialog* dialog) {
  std::lock_guard guard(lock_);
  LetGoOfHeldControls();
  dialogs_.push_back(dialog);
}

void ImGuiDrawer::LetGoOfHeldControls() {
  ContextScope scope(context_);
  while (!pending_input_.empty()) ApplyPendingInput();
  ImGuiIO& io = ImGui::GetIO();
  held_at_opening_.clear();
  for (int key = 0; key < int(IM_ARRAYSIZE(io.KeysDown)); ++key)
    if (std::exchange(io.KeysDown[key], false)) held_at_opening_.push_back(key);
  for (bool& button : io.MouseDown) button = false;
  opened_ = true;
}

bool ImGuiDrawer::TakePlacement(const std::string& name) {
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  const std::pair<float, float> size(display.x, display.y);
  auto [it, added] = placed_for_.try_emplace(name, size);
  if (added) return true;
  return std::exchange(it->second, size) != size;
}

void ImGuiDrawer::RemoveDialog(ImGuiDialog* dialog) {
  std::lock_guard guard(lock_);
  dialogs_.erase(std::remove(dialogs_.begin(), dialogs_.end(), dialog), dialogs_.end());
}

bool ImGuiDrawer::HasDialogs() {
  std::lock_guard guard(lock_);
  return !dialogs_.empty();
}

ImGuiIO* ImGuiDrawer::GetIO() {
  ContextScope scope(context_);
  return &ImGui::GetIO();
}

bool ImGuiDrawer::WantsInput() {
  std::lock_guard guard(lock_);
  ContextScope scope(context_);
  return ImGui::GetIO().WantCaptureKeyboard;
}

void ImGuiDrawer::OnEvent(const void* raw) {
  const SDL_Event& event = *static_cast<const SDL_Event*>(raw);
  std::lock_guard guard(lock_);
  ContextScope scope(context_);
  ImGuiIO& io = ImGui::GetIO();
  switch (event.type) {
    case SDL_MOUSEMOTION: {
      InputChange change{InputChange::kMotion};
      change.x = float(event.motion.x);
      change.y = float(event.motion.y);
      pending_input_.push_back(std::move(change));
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      int button = event.button.button == SDL_BUTTON_LEFT    ? 0
                   : event.button.button == SDL_BUTTON_RIGHT ? 1
                   : event.button.button == SDL_BUTTON_MIDDLE ? 2
                                                             : -1;
      if (button >= 0) {
        InputChange change{InputChange::kButton};
        change.index = button;
        change.down = event.type == SDL_MOUSEBUTTONDOWN;
        const SDL_Keymod mod = SDL_GetModState();
        change.shift = (mod & KMOD_SHIFT) != 0;
        change.ctrl = (mod & KMOD_CTRL) != 0;
        change.alt = (mod & KMOD_ALT) != 0;
        pending_input_.push_back(std::move(change));
      }
      break;
    }
    case SDL_MOUSEWHEEL:
      io.MouseWheel += float(event.wheel.y);
      io.MouseWheelH += float(event.wheel.x);
      break;
    case SDL_TEXTINPUT: {
      InputChange change{InputChange::kText};
      change.text = event.text.text;
      pending_input_.push_back(std::move(change));
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      int scancode = event.key.keysym.scancode;
      // The event's own modifiers: the state now may already be past them (Ctrl released before the frame).
      const uint16_t mod = event.key.keysym.mod;
      // A key held since before a dialog opened repeats: no press of it until it is let go.
      auto held = std::find(held_at_opening_.begin(), held_at_opening_.end(), scancode);
      if (held != held_at_opening_.end()) {
        if (event.type == SDL_KEYDOWN) break;
        held_at_opening_.erase(held);
      }
      if (scancode >= 0 && scancode < int(IM_ARRAYSIZE(io.KeysDown))) {
        InputChange change{InputChange::kKey};
        change.index = scancode;
        change.down = event.type == SDL_KEYDOWN;
        change.shift = (mod & KMOD_SHIFT) != 0;
        change.ctrl = (mod & KMOD_CTRL) != 0;
        change.alt = (mod & KMOD_ALT) != 0;
        pending_input_.push_back(std::move(change));
      }
      break;
    }
    default:
      break;
  }
}

void ImGuiDrawer::ApplyPendingInput() {
  ImGuiIO& io = ImGui::GetIO();
  // What this frame has taken: each button and key changes once, a button changes in the frame after the mouse
  // moved and the mouse does not move after it (the press would land elsewhere), and typed text has a frame of its
  // own (a field reads it before the keys).
  std::vector<std::pair<int, int>> changed;
  bool button_changed = false, moved = false, any = false;
  while (!pending_input_.empty()) {
    InputChange& change = pending_input_.front();
    if (change.kind == InputChange::kMotion) {
      if (button_changed) break;
      io.MousePos = ImVec2(change.x, change.y);
      moved = true;
    } else if (change.kind == InputChange::kButton && moved) {
      break;  // ImGui finds what is under the mouse before it sees the press
    } else if (change.kind == InputChange::kText) {
      if (any) break;
      io.AddInputCharactersUTF8(change.text.c_str());
      pending_input_.pop_front();
      break;
    } else {
      const std::pair<int, int> control(change.kind, change.index);
      if (std::find(changed.begin(), changed.end(), control) != changed.end()) break;
      changed.push_back(control);
      if (change.kind == InputChange::kKey) {
        io.KeysDown[change.index] = change.down;
      } else {
        io.MouseDown[change.index] = change.down;
        button_changed = true;
      }
      io.KeyShift = change.shift;
      io.KeyCtrl = change.ctrl;
      io.KeyAlt = change.alt;
    }
    any = true;
    pending_input_.pop_front();
  }
}

void ImGuiDrawer::ReleaseRenderer() {
  std::lock_guard guard(lock_);
  if (!immediate_) return;
  ContextScope scope(context_);
  immediate_->ReleaseOverlay();
}

void ImGuiDrawer::Draw(int width, int height) {
  std::lock_guard guard(lock_);
  if (dialogs_.empty() || !immediate_ || width <= 0 || height <= 0) {
    // No frame for them: only where the controls end up counts.
    ContextScope scope(context_);
    while (!pending_input_.empty()) ApplyPendingInput();
    return;
  }
  ContextScope scope(context_);
  ImGuiIO& io = ImGui::GetIO();
  uint64_t now = NowNs();
  io.DeltaTime = last_frame_ns_ && now > last_frame_ns_ ? float(double(now - last_frame_ns_) * 1e-9) : 1.0f / 60.0f;
  last_frame_ns_ = now;
  io.DisplaySize = ImVec2(float(width), float(height));
  immediate_->BeginOverlayFrame();
  if (std::exchange(opened_, false)) {
    // A frame of no windows first: what the controls let go of at the opening is seen released there, where no
    // button is drawn to take the release for a click.
    ImGui::NewFrame();
    ImGui::EndFrame();
  }
  ApplyPendingInput();
  ImGui::NewFrame();
  for (ImGuiDialog* dialog : std::vector(dialogs_)) dialog->Draw();
  ImGui::Render();
  immediate_->RenderOverlay(ImGui::GetDrawData());
}

}  // namespace vos::ui
