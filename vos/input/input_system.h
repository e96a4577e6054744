// Controller input for the title: four console pads fed by SDL game controllers (hot-plugged) and the keyboard,
// and optionally by a script of timed pad events (flag `input_script`). Events arrive on the UI thread; the title
// reads the pads from its own threads, once a frame. Keys and controller buttons keep each change for a read of its
// own, so a press shorter than a frame still reaches the title however slow the frames are.
//
// Keyboard (pad 0, by key position): W A S D left stick; arrow keys right stick; I K J L d-pad up, down, left,
// right; Enter A; Backspace B; X X; Y Y; Space Start; Escape Back; Q and E left and right shoulder; Z and C left
// and right trigger; F and G left and right stick click.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "vos/base/byte_order.h"
#include "vos/cvar/cvar.h"

VOS_DECLARE_path(input_script);

namespace vos::input {

class EventSource;

constexpr uint32_t kPadCount = 4;

// Button bits of the console gamepad.
enum Button : uint16_t {
  kDpadUp = 0x0001,
  kDpadDown = 0x0002,
  kDpadLeft = 0x0004,
  kDpadRight = 0x0008,
  kStart = 0x0010,
  kBack = 0x0020,
  kLeftThumb = 0x0040,
  kRightThumb = 0x0080,
  kLeftShoulder = 0x0100,
  kRightShoulder = 0x0200,
  kA = 0x1000,
  kB = 0x2000,
  kX = 0x4000,
  kY = 0x8000,
};

// One pad's state in host order; sticks up and right are positive.
struct GamepadState {
  uint16_t buttons = 0;
  uint8_t left_trigger = 0;
  uint8_t right_trigger = 0;
  int16_t thumb_lx = 0;
  int16_t thumb_ly = 0;
  int16_t thumb_rx = 0;
  int16_t thumb_ry = 0;
  bool operator==(const GamepadState&) const = default;
};

// The console's input state record as the title receives it.
struct XInputState {
  /* 0x00 */ be<uint32_t> packet_number;
  /* 0x04 */ be<uint16_t> buttons;
  /* 0x06 */ uint8_t left_trigger;
  /* 0x07 */ uint8_t right_trigger;
  /* 0x08 */ be<int16_t> thumb_lx;
  /* 0x0A */ be<int16_t> thumb_ly;
  /* 0x0C */ be<int16_t> thumb_rx;
  /* 0x0E */ be<int16_t> thumb_ry;
};
static_assert(offsetof(XInputState, buttons) == 4);
static_assert(offsetof(XInputState, left_trigger) == 6);
static_assert(offsetof(XInputState, thumb_lx) == 8);
static_assert(offsetof(XInputState, thumb_ry) == 14);
static_assert(sizeof(XInputState) == 16);

struct XInputVibration {
  /* 0x00 */ be<uint16_t> left_motor_speed;
  /* 0x02 */ be<uint16_t> right_motor_speed;
};
static_assert(sizeof(XInputVibration) == 4);

// A pad event of an input script: from `frame` on, `control` of `pad` has `value`.
struct ScriptEvent {
  uint64_t frame;
  uint32_t pad;
  std::string control;
  float value;
};
// Parses a script text: one event per line, "frame pad control value", '#' starts a comment. Controls: lx ly rx
// ry (-1 to 1, up and right positive), lt rt (0 to 1), a b x y start back lb rb ls rs dpad_up dpad_down
// dpad_left dpad_right (0 or 1). A script that cannot drive the run as written is refused whole: the first bad
// line or out-of-range value gives no events and an error "<source>:<line>: ..." in `error` (logged when null).
std::vector<ScriptEvent> ParseInputScript(std::string_view text, std::string_view source,
                                          std::string* error = nullptr);
// The largest script file read (64 MiB): a long replay is well under 1 MiB, and a file without end is refused.
constexpr uint64_t kMaxInputScriptBytes = 64ull << 20;
// Reads and parses a script file; false with the reason in `error` when it cannot be read or parsed.
bool ReadInputScript(const std::filesystem::path& path, std::vector<ScriptEvent>* events, std::string* error);

// A key or a button as the title's reads see it. Each change waits for a read of its own: a press and release
// between two reads reads as pressed once, then released; a release and press again reads as released once. Past
// kMaxPending waiting changes, a change merges with the last one waiting, so a held-up reader never lags far.
class DigitalControl {
 public:
  static constexpr uint8_t kMaxPending = 8;
  void Set(bool down);
  // The state this read sees; takes one waiting change.
  bool Read();
  // The state the last read saw.
  bool seen() const { return seen_; }
  // Drops what waits: the next read sees the control as it is now.
  void Settle();

 private:
  bool seen_ = false;
  uint8_t pending_ = 0;  // changes after `seen_`; they alternate, so their count tells the state now
};

class InputSystem {
 public:
  InputSystem();
  ~InputSystem();
  InputSystem(const InputSystem&) = delete;
  InputSystem& operator=(const InputSystem&) = delete;

  // Hears the window's keyboard and controller events (and opens the controllers SDL knows).
  void AttachWindow(EventSource* window);
  // Asked before each read: false (an overlay takes the input) reads every pad as released.
  void SetActiveCallback(std::function<bool()> callback);

  // Whether the keyboard stands for pad 0 (AttachWindow turns it on).
  void SetKeyboardAttached(bool attached);

  // Feeding, from the UI thread. `sdl_event` is an SDL_Event.
  void HandleSdlEvent(const void* sdl_event);
  void SetKey(int scancode, bool down);
  void ReleaseAllKeys();
  // Controllers by SDL instance id: each takes the lowest free pad.
  void ControllerAdded(int32_t instance_id, void* sdl_controller = nullptr);
  void ControllerRemoved(int32_t instance_id);
  void ControllerButton(int32_t instance_id, int sdl_button, bool down);
  void ControllerAxis(int32_t instance_id, int sdl_axis, int16_t value);

  // Scripted events, applied as the frame count (video swaps) reaches them; the script's pads count as connected.
  // A script that cannot be read or parsed is logged and drives nothing (false).
  bool LoadScript(const std::filesystem::path& path);
  void SetScript(std::vector<ScriptEvent> events);

  // Reading, from any thread: false when no controller, keyboard or script drives the pad. Each call is one read of
  // the pad's keys and buttons (above). While a system panel of the user services is open the title reads the pad
  // at rest, and a new press of A, B or Back closes it.
  bool GetState(uint32_t user, GamepadState* state, uint32_t* packet_number);
  // Whether a controller, the keyboard or the script drives the pad; takes nothing from a read.
  bool IsConnected(uint32_t user);
  void SetVibration(uint32_t user, uint16_t left, uint16_t right);

 private:
  struct Pad {
    int32_t controller = -1;  // SDL instance id, -1 none
    void* sdl_controller = nullptr;
    GamepadState controller_state;  // the axes; the buttons are in `controller_buttons`
    DigitalControl controller_buttons[16];  // by bit
    bool scripted = false;
    GamepadState script_state;
    GamepadState last_reported;
    uint32_t packet = 0;
    uint16_t last_buttons = 0;  // as last read, before a system panel takes them
    uint16_t panel_held = 0;    // held while a system panel showed: hidden from the title until released
  };
  Pad* PadOfController(int32_t instance_id);
  void ApplyScriptLocked(uint64_t frame);
  GamepadState KeyboardStateLocked() const;

  std::mutex lock_;
  Pad pads_[kPadCount];
  std::vector<DigitalControl> keys_;
  bool keyboard_ = false;  // a window with a keyboard is attached
  std::vector<ScriptEvent> script_;
  size_t script_next_ = 0;
  std::function<bool()> active_callback_;
  EventSource* window_ = nullptr;
  int hook_id_ = 0;
};

std::unique_ptr<InputSystem> CreateDefaultInputSystem(bool);
// The input system the console exports read: the one set here, or one of their own made on first use (with the
// `input_script` loaded).
InputSystem* ActiveInputSystem();
void SetActiveInputSystem(InputSystem* system);

// Console exports. 0 on success; 0x48F (device not connected) for an absent pad or a user above 3.
constexpr uint32_t kErrorDeviceNotConnected = 0x48F;
uint32_t XamInputGetState(uint32_t user, uint32_t flags, XInputState* state);
uint32_t XamInputSetState(uint32_t user, uint32_t flags, XInputVibration* vibration);

}  // namespace vos::input
