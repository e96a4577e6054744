/*
 * Builds the pad state a title reads from three sources: SDL controllers, the keyboard and a timed
 * script. Window events arrive through HandleSdlEvent and are recorded in the pads and keys under
 * lock_. GetState then applies the script up to the current swap count, takes waiting changes from
 * the digital controls, merges the sources and holds back presses that belong to a system panel.
 * The exported XamInput functions reach this through ActiveInputSystem, whose pointer has a lock
 * of its own. Digital changes are queued rather than overwritten, so a tap between two reads is
 * still seen.
 */
#include "vos/input/input_system.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <cmath>
#include <sstream>

#include "vos/cvar/cvar.h"
#include "vos/filesystem/filesystem.h"
#include "vos/input/event_source.h"
#include "vos/logging/log.h"
#include "vos/profile/console_users.h"
#include "vos/ppc/guest_call.h"
#include "vos/video/video.h"

VOS_DEFINE_path(input_script, "", "Input",
                "A file of timed pad events (frame pad control value per line) that drives the pads, for headless "
                "runs");
VOS_FOR_SCRIPTS(input_script);

namespace vos::input {
namespace {

logging::Logger* Log() { return logging::Category("input"); }

enum class Kind { kButton, kStickX, kStickY, kTrigger };
struct ControlInfo {
  const char* name;
  Kind kind;
  uint16_t bit;  // buttons
  int index;     // sticks: 0 left, 1 right; triggers: 0 left, 1 right
};
constexpr ControlInfo kControls[] = {
    {"lx", Kind::kStickX, 0, 0},        {"ly", Kind::kStickY, 0, 0},
    {"rx", Kind::kStickX, 0, 1},        {"ry", Kind::kStickY, 0, 1},
    {"lt", Kind::kTrigger, 0, 0},       {"rt", Kind::kTrigger, 0, 1},
    {"a", Kind::kButton, kA, 0},        {"b", Kind::kButton, kB, 0},
    {"x", Kind::kButton, kX, 0},        {"y", Kind::kButton, kY, 0},
    {"start", Kind::kButton, kStart, 0}, {"back", Kind::kButton, kBack, 0},
    {"lb", Kind::kButton, kLeftShoulder, 0}, {"rb", Kind::kButton, kRightShoulder, 0},
    {"ls", Kind::kButton, kLeftThumb, 0}, {"rs", Kind::kButton, kRightThumb, 0},
    {"dpad_up", Kind::kButton, kDpadUp, 0}, {"dpad_down", Kind::kButton, kDpadDown, 0},
    {"dpad_left", Kind::kButton, kDpadLeft, 0}, {"dpad_right", Kind::kButton, kDpadRight, 0},
};

const ControlInfo* FindControl(std::string_view name) {
  for (const ControlInfo& c : kControls)
    if (name == c.name) return &c;
  return nullptr;
}

// The two halves scale differently because int16_t reaches down to -32768 but up to 32767: 1 gives
// 32767, 0.5 gives 16384 and -1 gives -32768.
int16_t StickValue(float unit) {
  float v = std::clamp(unit, -1.0f, 1.0f);
  return int16_t(std::lround(v >= 0 ? v * 32767.0f : v * 32768.0f));
}

// Overwrites one control and leaves the rest of the state alone, so a script value lasts until a
// later event changes it. A trigger value of 0.5 becomes 128.
void ApplyControl(GamepadState& s, const ControlInfo& c, float value) {
  switch (c.kind) {
    case Kind::kButton:
      s.buttons = value != 0.0f ? uint16_t(s.buttons | c.bit) : uint16_t(s.buttons & ~c.bit);
      break;
    case Kind::kStickX:
      (c.index ? s.thumb_rx : s.thumb_lx) = StickValue(value);
      break;
    case Kind::kStickY:
      (c.index ? s.thumb_ry : s.thumb_ly) = StickValue(value);
      break;
    case Kind::kTrigger:
      (c.index ? s.right_trigger : s.left_trigger) = uint8_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
      break;
  }
}

// Widened to int because the magnitude of -32768 does not fit int16_t. Of -20000 and 15000 the
// first wins; on a tie a is kept.
int16_t Stronger(int16_t a, int16_t b) { return std::abs(int(b)) > std::abs(int(a)) ? b : a; }

// Sources are combined rather than summed, so a device at rest does not disturb the other and no
// axis can overflow. Stick axes are chosen separately, so x and y may come from different devices.
GamepadState Merge(const GamepadState& a, const GamepadState& b) {
  GamepadState s;
  s.buttons = a.buttons | b.buttons;
  s.left_trigger = std::max(a.left_trigger, b.left_trigger);
  s.right_trigger = std::max(a.right_trigger, b.right_trigger);
  s.thumb_lx = Stronger(a.thumb_lx, b.thumb_lx);
  s.thumb_ly = Stronger(a.thumb_ly, b.thumb_ly);
  s.thumb_rx = Stronger(a.thumb_rx, b.thumb_rx);
  s.thumb_ry = Stronger(a.thumb_ry, b.thumb_ry);
  return s;
}

// Keyboard keys that hold a button, by scancode.
struct KeyButton {
  int scancode;
  uint16_t bit;
};
constexpr KeyButton kKeyButtons[] = {
    {SDL_SCANCODE_I, kDpadUp},          {SDL_SCANCODE_K, kDpadDown},      {SDL_SCANCODE_J, kDpadLeft},
    {SDL_SCANCODE_L, kDpadRight},       {SDL_SCANCODE_RETURN, kA},         {SDL_SCANCODE_BACKSPACE, kB},
    {SDL_SCANCODE_X, kX},               {SDL_SCANCODE_Y, kY},              {SDL_SCANCODE_SPACE, kStart},
    {SDL_SCANCODE_ESCAPE, kBack},       {SDL_SCANCODE_Q, kLeftShoulder},  {SDL_SCANCODE_E, kRightShoulder},
    {SDL_SCANCODE_F, kLeftThumb},       {SDL_SCANCODE_G, kRightThumb},
};

// Guards g_active and g_own. g_active does not own its system, while g_own does.
std::mutex g_active_lock;
InputSystem* g_active = nullptr;
std::unique_ptr<InputSystem> g_own;

}  // namespace

// One event a line, such as "120 0 a 1 # jump": on frame 120 pad 0 presses a. The first bad line
// drops the whole script and returns an empty list, so a caller must look at error to tell that
// from a script without events.
std::vector<ScriptEvent> ParseInputScript(std::string_view text, std::string_view source, std::string* error) {
  std::vector<ScriptEvent> events;
  std::istringstream in{std::string(text)};
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream fields(line);
    std::string frame_text, pad_text, control, value_text, extra;
    if (!(fields >> frame_text)) continue;  // blank or comment
    fields >> pad_text >> control >> value_text;
    bool extra_field = bool(fields >> extra);
    uint64_t frame = 0;
    uint32_t pad = 0;
    float value = 0;
    // Accepts a number only when it uses up the whole field: "12x", "-1" and a value too big for
    // the type are refused.
    auto whole = [](const std::string& t, auto& out) {
      auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
      return ec == std::errc() && end == t.data() + t.size();
    };
    char* value_end = nullptr;
    if (!value_text.empty()) value = std::strtof(value_text.c_str(), &value_end);
    const ControlInfo* info = FindControl(control);
    std::string problem;
    if (extra_field || !whole(frame_text, frame) || !whole(pad_text, pad) || value_text.empty() ||
        value_end != value_text.c_str() + value_text.size() || !std::isfinite(value)) {
      problem = "not a pad event (frame pad control value)";
    } else if (!info) {
      std::string names;
      for (const ControlInfo& c : kControls) names += std::string(names.empty() ? "" : ", ") + c.name;
      problem = fmt::format("there is no control '{}' (the controls are {})", logging::Printable(control), names);
    } else if (pad >= kPadCount) {
      problem = fmt::format("pad {} does not exist (0 to {})", pad, kPadCount - 1);
    } else if (info->kind == Kind::kButton ? value != 0.0f && value != 1.0f
               : info->kind == Kind::kTrigger ? value < 0.0f || value > 1.0f
                                               : value < -1.0f || value > 1.0f) {
      // A clamped value would play a different run from the one the script describes.
      problem = fmt::format("{} is out of range for {} ({})", logging::Printable(value_text), control,
                            info->kind == Kind::kButton    ? "0 or 1"
                            : info->kind == Kind::kTrigger ? "0 to 1"
                                                           : "-1 to 1");
    }
    if (!problem.empty()) {
      std::string text = fmt::format("{}:{}: {}: {}", source, number, problem, logging::Printable(line));
      if (error)
        *error = std::move(text);
      else
        Log()->error("{}", text);
      return {};
    }
    events.push_back({frame, pad, control, value});
  }
  // Stable, so events of the same frame keep their order in the file. With "10 0 a 1" followed by
  // "10 0 a 0", a ends up released.
  std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.frame < b.frame; });
  return events;
}

// error must not be null here, as it is written and then read to judge success. An unreadable file
// leaves events untouched; a bad line leaves it empty.
bool ReadInputScript(const std::filesystem::path& path, std::vector<ScriptEvent>* events, std::string* error) {
  filesystem::FileContents file = filesystem::ReadWholeFile(path, kMaxInputScriptBytes);
  if (!file.read()) {
    *error = fmt::format("Cannot read the input script {}: {}", path.string(),
                         file.status == filesystem::FileContents::kMissing ? std::strerror(ENOENT) : file.reason);
    return false;
  }
  error->clear();
  *events = ParseInputScript(std::string(file.bytes.begin(), file.bytes.end()), path.string(), error);
  return error->empty();
}

// seen_ is the value last read and pending_ the number of flips waiting, so the newest state is
// seen_ flipped when pending_ is odd. From up, a press and release give pending_ 2, and the next
// two reads return down, then up. Setting the newest state again does nothing.
void DigitalControl::Set(bool down) {
  if (bool(seen_ ^ (pending_ & 1)) == down) return;
  // Adding and removing a flip both change whether the count is odd, so the newest state is right
  // even when the queue is full.
  if (pending_ < kMaxPending)
    ++pending_;
  else
    --pending_;  // the last change waiting is undone instead: this one merges with the one before it
}

bool DigitalControl::Read() {
  if (pending_ > 0) {
    seen_ = !seen_;
    --pending_;
  }
  return seen_;
}

// Jumps to the newest state and drops the flips between: from up, 2 waiting give up and 3 give
// down.
void DigitalControl::Settle() {
  seen_ = seen_ ^ (pending_ & 1);
  pending_ = 0;
}

InputSystem::InputSystem() : keys_(SDL_NUM_SCANCODES) {}

// The hook goes first because its lambda holds this object. An attached window must therefore
// still exist here, or have been detached with AttachWindow(nullptr).
InputSystem::~InputSystem() {
  if (window_ && hook_id_) window_->RemoveEventHook(hook_id_);
  for (Pad& pad : pads_)
    if (pad.sdl_controller) SDL_GameControllerClose(static_cast<SDL_GameController*>(pad.sdl_controller));
  std::lock_guard guard(g_active_lock);
  if (g_active == this) g_active = nullptr;
}

// Replaces the earlier window, whose hook is removed first; null detaches. A failed controller
// start is just a warning, as the keyboard does not depend on it.
void InputSystem::AttachWindow(EventSource* window) {
  if (window_ && hook_id_) window_->RemoveEventHook(hook_id_);
  window_ = window;
  hook_id_ = 0;
  SetKeyboardAttached(window != nullptr);
  if (!window) return;
  hook_id_ = window->AddEventHook([this](const void* event) { HandleSdlEvent(event); });
  // Controllers present at start arrive as "added" events once the subsystem is up.
  if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER) && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
    Log()->warn("No game controller support: {}", SDL_GetError());
}

void InputSystem::SetKeyboardAttached(bool attached) {
  std::lock_guard guard(lock_);
  keyboard_ = attached;
}

void InputSystem::SetActiveCallback(std::function<bool()> callback) {
  std::lock_guard guard(lock_);
  active_callback_ = std::move(callback);
}

void InputSystem::HandleSdlEvent(const void* sdl_event) {
  const auto& e = *static_cast<const SDL_Event*>(sdl_event);
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (!e.key.repeat) SetKey(e.key.keysym.scancode, e.type == SDL_KEYDOWN);
      break;
    case SDL_WINDOWEVENT:
      // The key-up events go elsewhere once focus is lost, so held keys would stay down.
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) ReleaseAllKeys();
      break;
    case SDL_CONTROLLERDEVICEADDED: {
      // In this event which is a device index; in the other controller events it is the instance
      // id, so the id is looked up after opening.
      SDL_GameController* controller = SDL_GameControllerOpen(e.cdevice.which);
      if (!controller) {
        Log()->warn("Cannot open game controller {}: {}", e.cdevice.which, SDL_GetError());
        break;
      }
      ControllerAdded(SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller)), controller);
      break;
    }
    case SDL_CONTROLLERDEVICEREMOVED:
      ControllerRemoved(e.cdevice.which);
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      ControllerButton(e.cbutton.which, e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN);
      break;
    case SDL_CONTROLLERAXISMOTION:
      ControllerAxis(e.caxis.which, e.caxis.axis, e.caxis.value);
      break;
    default:
      break;
  }
}

void InputSystem::SetKey(int scancode, bool down) {
  std::lock_guard guard(lock_);
  if (scancode >= 0 && size_t(scancode) < keys_.size()) keys_[scancode].Set(down);
}

void InputSystem::ReleaseAllKeys() {
  std::lock_guard guard(lock_);
  // As key releases: a press just before the focus went still reaches the title.
  for (DigitalControl& key : keys_) key.Set(false);
}

InputSystem::Pad* InputSystem::PadOfController(int32_t instance_id) {
  for (Pad& pad : pads_)
    if (pad.controller == instance_id) return &pad;
  return nullptr;
}

// Takes over the open controller: it is kept by the first free pad or closed here. If pad 0 was
// unplugged while pad 1 stayed, the next controller becomes pad 0.
void InputSystem::ControllerAdded(int32_t instance_id, void* sdl_controller) {
  std::lock_guard guard(lock_);
  // A negative id would match a free pad, whose controller is -1, so it is refused before the
  // search.
  if (instance_id < 0 || PadOfController(instance_id)) {
    // Announced again: SDL counted this open as one more reference; the pad keeps its first one.
    if (sdl_controller) SDL_GameControllerClose(static_cast<SDL_GameController*>(sdl_controller));
    return;
  }
  for (uint32_t i = 0; i < kPadCount; ++i) {
    Pad& pad = pads_[i];
    if (pad.controller >= 0) continue;
    pad.controller = instance_id;
    pad.sdl_controller = sdl_controller;
    pad.controller_state = {};
    for (DigitalControl& button : pad.controller_buttons) button = {};
    Log()->info("Game controller {} is pad {}", instance_id, i);
    return;
  }
  Log()->info("Game controller {} ignored: all {} pads are taken", instance_id, kPadCount);
  if (sdl_controller) SDL_GameControllerClose(static_cast<SDL_GameController*>(sdl_controller));
}

// The pad's controller state goes back to rest and its waiting button changes are dropped. packet
// and last_reported are kept, so the packet number continues when another controller takes the
// pad.
void InputSystem::ControllerRemoved(int32_t instance_id) {
  std::lock_guard guard(lock_);
  Pad* pad = PadOfController(instance_id);
  if (!pad) return;
  if (pad->sdl_controller) SDL_GameControllerClose(static_cast<SDL_GameController*>(pad->sdl_controller));
  pad->controller = -1;
  pad->sdl_controller = nullptr;
  pad->controller_state = {};
  for (DigitalControl& button : pad->controller_buttons) button = {};
  Log()->info("Game controller {} removed", instance_id);
}

void InputSystem::ControllerButton(int32_t instance_id, int sdl_button, bool down) {
  // Indexed by SDL's button number, so the order must follow SDL_GameControllerButton.
  static constexpr uint16_t kBits[] = {
      kA, kB, kX, kY, kBack, 0 /* guide */, kStart, kLeftThumb, kRightThumb, kLeftShoulder, kRightShoulder,
      kDpadUp, kDpadDown, kDpadLeft, kDpadRight};
  if (sdl_button < 0 || size_t(sdl_button) >= std::size(kBits)) return;
  std::lock_guard guard(lock_);
  Pad* pad = PadOfController(instance_id);
  if (!pad) return;
  // The control's index is the bit position, 0x0010 giving 4, and GetState turns it back with 1u
  // << bit. The guide button has an empty mask and stops here.
  if (const uint16_t bit = kBits[sdl_button]) pad->controller_buttons[std::countr_zero(bit)].Set(down);
}

void InputSystem::ControllerAxis(int32_t instance_id, int sdl_axis, int16_t value) {
  std::lock_guard guard(lock_);
  Pad* pad = PadOfController(instance_id);
  if (!pad) return;
  GamepadState& s = pad->controller_state;
  // SDL's sticks grow downwards; the console's upwards.
  int16_t up = int16_t(std::clamp(-int(value), -32768, 32767));
  // Scales 0 to 32767 down to 0 to 255, rounding down: 16384 gives 127. Analogue values are not
  // queued, so a read sees the latest one.
  uint8_t trigger = uint8_t(std::clamp(int(value), 0, 32767) * 255 / 32767);
  switch (sdl_axis) {
    case SDL_CONTROLLER_AXIS_LEFTX: s.thumb_lx = value; break;
    case SDL_CONTROLLER_AXIS_LEFTY: s.thumb_ly = up; break;
    case SDL_CONTROLLER_AXIS_RIGHTX: s.thumb_rx = value; break;
    case SDL_CONTROLLER_AXIS_RIGHTY: s.thumb_ry = up; break;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT: s.left_trigger = trigger; break;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: s.right_trigger = trigger; break;
    default: break;
  }
}

bool InputSystem::LoadScript(const std::filesystem::path& path) {
  std::vector<ScriptEvent> events;
  std::string error;
  if (!ReadInputScript(path, &events, &error)) {
    Log()->error("{}", error);
    return false;
  }
  const size_t count = events.size();
  SetScript(std::move(events));
  Log()->info("Input script {}: {} events", path.string(), count);
  return true;
}

// Expects what ParseInputScript returns: events sorted by frame, with known controls and pads
// below kPadCount, since these are used unchecked. Playback restarts at the first event.
void InputSystem::SetScript(std::vector<ScriptEvent> events) {
  std::lock_guard guard(lock_);
  script_ = std::move(events);
  script_next_ = 0;
  for (Pad& pad : pads_) {
    pad.scripted = false;
    pad.script_state = {};
  }
  // A pad named in the script counts as connected from the start, before its first event is due.
  for (const ScriptEvent& e : script_) pads_[e.pad].scripted = true;
}

// Called with lock_ held. script_next_ moves forward, so an event is applied once. With events at
// frames 10, 12 and 30, a first call for frame 20 applies two and leaves the third.
void InputSystem::ApplyScriptLocked(uint64_t frame) {
  for (; script_next_ < script_.size() && script_[script_next_].frame <= frame; ++script_next_) {
    const ScriptEvent& e = script_[script_next_];
    ApplyControl(pads_[e.pad].script_state, *FindControl(e.control), e.value);
  }
}

// Looks at seen() without taking changes, so GetState must have read the keys first. Opposite keys
// cancel: A alone gives -32767, A and D together 0.
GamepadState InputSystem::KeyboardStateLocked() const {
  auto key = [&](int scancode) { return keys_[scancode].seen(); };
  GamepadState s;
  for (const KeyButton& k : kKeyButtons)
    if (key(k.scancode)) s.buttons |= k.bit;
  auto axis = [&](int negative, int positive) -> int16_t {
    return int16_t((key(positive) ? 32767 : 0) + (key(negative) ? -32767 : 0));
  };
  s.thumb_lx = axis(SDL_SCANCODE_A, SDL_SCANCODE_D);
  s.thumb_ly = axis(SDL_SCANCODE_S, SDL_SCANCODE_W);
  s.thumb_rx = axis(SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT);
  s.thumb_ry = axis(SDL_SCANCODE_DOWN, SDL_SCANCODE_UP);
  s.left_trigger = key(SDL_SCANCODE_Z) ? 255 : 0;
  s.right_trigger = key(SDL_SCANCODE_C) ? 255 : 0;
  return s;
}

// Returns false for a pad without a source. Otherwise a call consumes waiting changes, so two
// calls in one frame can give different states. lock_ is not held during the callback or
// ClosePanel.
bool InputSystem::GetState(uint32_t user, GamepadState* state, uint32_t* packet_number) {
  if (user >= kPadCount) return false;
  std::function<bool()> active;
  {
    std::lock_guard guard(lock_);
    active = active_callback_;
  }
  bool taking_input = !active || active();  // asked outside our lock: it reads the overlay's state
  system::xam::ConsoleUsers& users = system::xam::ConsoleUsers::Get();
  const bool panel_open = users.open_panel() != system::xam::Panel::kNone;
  bool close_panel = false;
  {
    std::lock_guard guard(lock_);
    // Advances the script for all pads, whichever user is asked for; the swap count serves as the
    // frame number.
    ApplyScriptLocked(video::SwapCount());
    Pad& pad = pads_[user];
    bool keyboard = keyboard_ && user == 0;
    if (pad.controller < 0 && !keyboard && !pad.scripted) return false;
    // This read takes one waiting change of each key and button; with the input taken elsewhere, what waits is
    // not the title's.
    auto read = [&](DigitalControl& control) {
      if (taking_input) return control.Read();
      control.Settle();
      return false;
    };
    GamepadState s;
    if (pad.controller >= 0) {
      GamepadState controller = pad.controller_state;
      for (int bit = 0; bit < 16; ++bit)
        if (read(pad.controller_buttons[bit])) controller.buttons |= uint16_t(1u << bit);
      s = Merge(s, controller);
    }
    if (keyboard) {
      for (DigitalControl& key : keys_) read(key);
      s = Merge(s, KeyboardStateLocked());
    }
    if (pad.scripted) s = Merge(s, pad.script_state);
    if (!taking_input) s = {};
    // A system panel owns the pads, as on the console: A (OK), B and Back close it, and the title sees pads at
    // rest. What is held while it shows stays with it until released, so the title never takes the closing press
    // (or the press that opened it) for a press of its own.
    const uint16_t pressed = uint16_t(s.buttons & ~pad.last_buttons);
    // last_buttons keeps the state before panel filtering, so a button already down at the
    // previous read is not in pressed and does not close the panel.
    pad.last_buttons = s.buttons;
    if (panel_open) {
      close_panel = (pressed & (kA | kB | kBack)) != 0;
      pad.panel_held = s.buttons;
      s = {};
    } else {
      // Say A closed the panel and is still down: panel_held keeps A and it is masked out. The
      // read after its release clears the bit, and the next press gets through.
      pad.panel_held &= s.buttons;
      s.buttons &= uint16_t(~pad.panel_held);
    }
    // The packet number grows when the reported state differs, so a title can skip unchanged
    // input. The filtered state is compared, so hidden presses do not count.
    if (!(s == pad.last_reported)) {
      pad.last_reported = s;
      ++pad.packet;
    }
    if (state) *state = s;
    if (packet_number) *packet_number = pad.packet;
  }
  if (close_panel) users.ClosePanel();  // outside our lock: closing notifies the title's listeners
  return true;
}

bool InputSystem::IsConnected(uint32_t user) {
  if (user >= kPadCount) return false;
  std::lock_guard guard(lock_);
  const Pad& pad = pads_[user];
  return pad.controller >= 0 || (keyboard_ && user == 0) || pad.scripted;
}

void InputSystem::SetVibration(uint32_t user, uint16_t left, uint16_t right) {
  if (user >= kPadCount) return;
  std::lock_guard guard(lock_);
  // Pads driven by keyboard or script alone have no SDL controller and do nothing. SDL takes the
  // duration in milliseconds, and a new call replaces the running rumble.
  if (auto* controller = static_cast<SDL_GameController*>(pads_[user].sdl_controller))
    SDL_GameControllerRumble(controller, left, right, 1000);
}

// A script that fails to load is logged and the system is still returned. The new system becomes
// active if there is none yet; the caller owns it, and its destructor clears the pointer.
std::unique_ptr<InputSystem> CreateDefaultInputSystem(bool) {
  auto system = std::make_unique<InputSystem>();
  std::string script = cvar::ReadString(cvar::FLAGS_input_script);
  if (!script.empty()) system->LoadScript(script);
  std::lock_guard guard(g_active_lock);
  if (!g_active) g_active = system.get();
  return system;
}

InputSystem* ActiveInputSystem() {
  {
    // This lock ends before CreateDefaultInputSystem, which takes the same mutex; one thread
    // cannot lock a std::mutex twice.
    std::lock_guard guard(g_active_lock);
    if (g_active) return g_active;
  }
  auto own = CreateDefaultInputSystem(false);
  std::lock_guard guard(g_active_lock);
  if (!g_own) g_own = std::move(own);
  return g_active;
}

void SetActiveInputSystem(InputSystem* system) {
  std::lock_guard guard(g_active_lock);
  g_active = system;
}

// A null state still polls the pad in full, so it takes waiting changes like a normal read.
uint32_t XamInputGetState(uint32_t user, uint32_t flags, XInputState* state) {
  GamepadState s;
  uint32_t packet = 0;
  if (!ActiveInputSystem()->GetState(user, &s, &packet)) return kErrorDeviceNotConnected;
  if (state) {
    state->packet_number = packet;
    state->buttons = s.buttons;
    state->left_trigger = s.left_trigger;
    state->right_trigger = s.right_trigger;
    state->thumb_lx = s.thumb_lx;
    state->thumb_ly = s.thumb_ly;
    state->thumb_rx = s.thumb_rx;
    state->thumb_ry = s.thumb_ry;
  }
  return 0;
}

// A pad without a controller, such as the keyboard's, reports success and does not rumble. The
// connection test comes first, so a null vibration on a missing pad is still an error.
uint32_t XamInputSetState(uint32_t user, uint32_t flags, XInputVibration* vibration) {
  InputSystem* system = ActiveInputSystem();
  if (!system->IsConnected(user)) return kErrorDeviceNotConnected;
  if (vibration) system->SetVibration(user, vibration->left_motor_speed, vibration->right_motor_speed);
  return 0;
}

static const FunctionRegistrar kGetStateExport("__imp__XamInputGetState", &GuestEntry<&XamInputGetState>,
                                               FunctionKind::kImport);
static const FunctionRegistrar kSetStateExport("__imp__XamInputSetState", &GuestEntry<&XamInputSetState>,
                                               FunctionKind::kImport);

}  // namespace vos::input
