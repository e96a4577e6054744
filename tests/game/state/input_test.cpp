/*
 * Checks the path from raw input to pad readings: SDL events, controller plugging or a parsed
 * input script change an input system, PadInput::Poll takes its state into the four pads, and
 * PadState::GetControl turns that into readings. Nothing shows in a reading until the next Poll,
 * so the pad tests act, poll and then compare. Scripts add a clock: VdSwap ends a frame, so a test
 * that plays one over several frames must poll and swap in turn. The later tests leave the pads
 * out and call the script parser, the script file reader and the XamInput exports directly.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "state/pad_input.h"
#include "support/guest_fixture.h"
#include "support/scratch_folder.h"
#include "vos/input/input_system.h"
#include "vos/video/video.h"

namespace {

using namespace ozu;
using vos::input::InputSystem;
using ozu::test::GuestTest;

// A pad layer over an input system of the test's own.
class PadTest : public GuestTest {
 protected:
  // The input system is reached through a global pointer, so it is aimed at this fixture's member
  // before anything polls. Swaps are counted outside the fixture too, and are reset so that one
  // test's frames do not carry into the next.
  PadTest() {
    vos::input::SetActiveInputSystem(&input);
    vos::video::ResetSwapsForTesting();
    PadInput::Init(g_pad_input.get());
  }
  // The body runs before the members are destroyed, so the global pointer is cleared while `input`
  // still exists and never dangles.
  ~PadTest() override { vos::input::SetActiveInputSystem(nullptr); }

  // Gives null for an index outside 0 to 3. Control hands the result straight on, so it is called
  // with pads 0 to 3 only.
  PadState* Pad(int i) { return PadInput::GetPad(g_pad_input.get(), i); }
  float Control(int pad, uint32_t control) { return PadState::GetControl(Pad(pad), control); }
  void Poll() { PadInput::Poll(g_pad_input.get()); }
  // The event starts zeroed, so its repeat field is 0 and it counts as a real press or release. It
  // goes straight to the handler, not through SDL's queue.
  void Key(SDL_Scancode code, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = code;
    input.HandleSdlEvent(&e);
  }
  // `controller` is the id given to ControllerAdded, not a pad index: in the hot-plug test, id 42
  // drives pad 1.
  void Button(int32_t controller, SDL_GameControllerButton button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.which = controller;
    e.cbutton.button = uint8_t(button);
    input.HandleSdlEvent(&e);
  }
  // Takes SDL's raw 16-bit range, -32768 to 32767, where a stick's negative Y is up. Triggers use
  // only 0 to 32767.
  void Axis(int32_t controller, SDL_GameControllerAxis axis, int16_t value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = controller;
    e.caxis.axis = uint8_t(axis);
    e.caxis.value = value;
    input.HandleSdlEvent(&e);
  }

  // A new fixture is built for each test, so held keys, controllers and scripts never leak from
  // one test to another.
  InputSystem input;
};

TEST_F(PadTest, InitMakesFourPadsForControllersZeroToThree) {
  EXPECT_EQ(g_pad_input->count, 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Pad(i)->user, i);
    EXPECT_EQ(PadState::IsConnected(Pad(i)), 0);
  }
  EXPECT_EQ(Pad(-1), nullptr);
  EXPECT_EQ(Pad(4), nullptr);
  // Construct alone leaves the user at -1, so the numbers 0 to 3 seen above come from Init.
  auto* fresh = machine.New<PadState>();
  PadState::Construct(fresh);
  EXPECT_EQ(fresh->user, -1);
}

TEST_F(PadTest, ControllersHotPlugAndDriveTheirPad) {
  // Pads are given out in the order of plugging: 41 takes pad 0 and 42 takes pad 1.
  input.ControllerAdded(41);
  input.ControllerAdded(42);
  Button(42, SDL_CONTROLLER_BUTTON_A, true);
  Axis(42, SDL_CONTROLLER_AXIS_LEFTY, -32768);  // pushed up
  Axis(42, SDL_CONTROLLER_AXIS_RIGHTX, 32767);
  Axis(42, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
  Poll();
  EXPECT_EQ(PadState::IsConnected(Pad(0)), 1);
  EXPECT_EQ(PadState::IsConnected(Pad(1)), 1);
  EXPECT_EQ(PadState::IsConnected(Pad(2)), 0);
  EXPECT_EQ(Control(1, kPadA), 1.0f);
  EXPECT_EQ(Control(0, kPadA), 0.0f);
  // Stick readings have a bias taken off before scaling, so full deflection is compared with a
  // limit; buttons and triggers give exactly 1.
  EXPECT_LT(Control(1, kPadLeftStickY), -0.999f);  // up reads negative
  EXPECT_GT(Control(1, kPadRightStickX), 0.999f);
  EXPECT_EQ(Control(1, kPadRightTrigger), 1.0f);

  // Unplugged with A held: released at the next poll, and every control reads its rest value.
  SDL_Event removed{};
  removed.type = SDL_CONTROLLERDEVICEREMOVED;
  removed.cdevice.which = 42;
  input.HandleSdlEvent(&removed);
  Poll();
  EXPECT_EQ(PadState::IsConnected(Pad(1)), 0);
  for (uint32_t c = 0; c < kPadControlCount; ++c) {
    // Controls 0 to 3 are the stick axes, even for X and odd for Y, and at rest they still carry
    // the bias. Control 3 expects -kStickBias * kStickScaleY, while control 4 expects plain 0.
    float expected = c <= 3 ? (0.0f - kStickBias) * (c % 2 ? kStickScaleY : kStickScaleX) : 0.0f;
    EXPECT_EQ(Control(1, c), expected) << c;
  }
  // Plugged in again: takes the lowest free pad.
  input.ControllerAdded(43);
  // Controller 41 still holds pad 0, so the lowest free one is pad 1, which 42 gave up.
  Poll();
  EXPECT_EQ(PadState::IsConnected(Pad(1)), 1);
}

TEST_F(PadTest, KeyboardDrivesPadZeroWithTheDefaultMapping) {
  vos::input::GamepadState state;
  EXPECT_FALSE(input.GetState(0, &state, nullptr));  // no keyboard yet
  input.SetKeyboardAttached(true);
  Key(SDL_SCANCODE_RETURN, true);  // A
  Key(SDL_SCANCODE_W, true);       // left stick up
  Key(SDL_SCANCODE_LEFT, true);    // right stick left
  Key(SDL_SCANCODE_J, true);       // d-pad left and right together
  Key(SDL_SCANCODE_L, true);
  Key(SDL_SCANCODE_I, true);       // d-pad up
  Key(SDL_SCANCODE_C, true);       // right trigger
  Key(SDL_SCANCODE_SPACE, true);   // Start
  Poll();
  EXPECT_EQ(PadState::IsConnected(Pad(0)), 1);
  EXPECT_EQ(PadState::IsConnected(Pad(1)), 0);
  EXPECT_EQ(Control(0, kPadA), 1.0f);
  EXPECT_EQ(Control(0, kPadStart), 1.0f);
  EXPECT_LT(Control(0, kPadLeftStickY), -0.99f);
  EXPECT_LT(Control(0, kPadRightStickX), -0.99f);
  EXPECT_EQ(Control(0, kPadDpadX), 0.0f);  // left and right cancel
  EXPECT_EQ(Control(0, kPadDpadY), -1.0f);
  EXPECT_EQ(Control(0, kPadRightTrigger), 1.0f);
  Key(SDL_SCANCODE_RETURN, false);
  // Built by hand because Key always sends repeat 0. Were this key-up obeyed, W would be released
  // and the left stick would return to rest.
  SDL_Event repeat{};
  repeat.type = SDL_KEYUP;
  repeat.key.repeat = 1;  // repeats change nothing
  repeat.key.keysym.scancode = SDL_SCANCODE_W;
  input.HandleSdlEvent(&repeat);
  Poll();
  EXPECT_EQ(Control(0, kPadA), 0.0f);
  EXPECT_LT(Control(0, kPadLeftStickY), -0.99f);

  // A controller on pad 0 and the keyboard add up; an overlay that takes the input hides both.
  input.ControllerAdded(5);
  Button(5, SDL_CONTROLLER_BUTTON_B, true);
  Poll();
  EXPECT_EQ(Control(0, kPadB), 1.0f);
  EXPECT_EQ(Control(0, kPadStart), 1.0f);
  // A callback that returns false blanks the controls but leaves the pad connected, so losing the
  // input does not look like unplugging.
  input.SetActiveCallback([] { return false; });
  Poll();
  EXPECT_EQ(PadState::IsConnected(Pad(0)), 1);
  EXPECT_EQ(Control(0, kPadB), 0.0f);
  EXPECT_EQ(Control(0, kPadStart), 0.0f);
}

TEST_F(PadTest, ControlsOutsideTheTableReadZero) {
  input.SetKeyboardAttached(true);
  for (SDL_Scancode code : {SDL_SCANCODE_RETURN, SDL_SCANCODE_BACKSPACE, SDL_SCANCODE_X, SDL_SCANCODE_Y,
                            SDL_SCANCODE_ESCAPE, SDL_SCANCODE_Q, SDL_SCANCODE_E, SDL_SCANCODE_F, SDL_SCANCODE_G,
                            SDL_SCANCODE_Z, SDL_SCANCODE_C, SDL_SCANCODE_D, SDL_SCANCODE_UP})
    Key(code, true);
  Poll();
  for (uint32_t c : {6u, 7u, 10u, 11u, 12u, 13u, 14u, 15u, 17u}) EXPECT_EQ(Control(0, c), 1.0f) << c;
  EXPECT_EQ(Control(0, kPadLeftTrigger), 1.0f);
  EXPECT_GT(Control(0, kPadLeftStickX), 0.99f);
  EXPECT_LT(Control(0, kPadRightStickY), -0.99f);
  // The last two values are negative when taken as signed numbers, so a signed upper-bound check
  // alone would let them through to the table.
  for (uint32_t c : {18u, 19u, 1000u, 0x80000000u, 0xFFFFFFFFu}) EXPECT_EQ(Control(0, c), 0.0f) << c;
  // Triggers at rest read exactly 0 (no bias); sticks at rest read the bias term only.
  input.ReleaseAllKeys();
  Poll();
  EXPECT_EQ(Control(0, kPadLeftTrigger), 0.0f);
  EXPECT_EQ(Control(0, kPadLeftStickX), -kStickBias * kStickScaleX);
  // The bias and the Y scale have opposite signs, so a resting Y axis reads slightly above zero.
  // Code that compares a resting stick with exactly 0 would fail.
  EXPECT_GT(Control(0, kPadLeftStickY), 0.0f);
  // Through the register entry too.
  uint32_t get = vos::GuestAddressOf<&PadState::GetControl>();
  EXPECT_EQ(vos::CallGuest<float>(ctx, get, Pad(0), 0xFFFFFFFFu), 0.0f);
}

TEST_F(PadTest, ScriptedPressReachesGetControlOnItsFrame) {
  input.SetScript(vos::input::ParseInputScript(
      "# frame pad control value\n"
      "3 1 a 1\n"
      "3 1 ly 1.0   # pushed up\n"
      "5 1 a 0\n"
      "6 2 rt 0.5\n"
      "6 2 lx 1\n"
      "6 2 lx -1   # the later line of a frame wins\n",
      "script"));
  // Here -1 means not seen yet. The release is looked for only after the press, since A also reads
  // 0 on frames 0 to 2.
  int first_press = -1, release = -1;
  for (int frame = 0; frame < 8; ++frame) {
    Poll();
    EXPECT_EQ(PadState::IsConnected(Pad(1)), 1);  // a scripted pad is connected from the start
    if (first_press < 0 && Control(1, kPadA) == 1.0f) first_press = frame;
    if (first_press >= 0 && release < 0 && Control(1, kPadA) == 0.0f) release = frame;
    // Frame 4 has no line of its own, so this shows that the stick value set on frame 3 is held
    // until another line changes it.
    if (frame == 4) {
      EXPECT_LT(Control(1, kPadLeftStickY), -0.99f);
    }
    // Moves the script on one frame. Three swaps come before the poll at `frame` 3, which is where
    // the press has to appear.
    vos::video::VdSwap(0x80000000u);  // the frame's present
  }
  EXPECT_EQ(first_press, 3);
  EXPECT_EQ(release, 5);
  // A trigger is held in eight bits: 0.5 of 255 is 127.5, which becomes 128 and reads as about
  // 0.502.
  EXPECT_NEAR(Control(2, kPadRightTrigger), 128.0f / 255.0f, 1e-6);
  EXPECT_LT(Control(2, kPadLeftStickX), -0.99f);
  EXPECT_EQ(PadState::IsConnected(Pad(0)), 0);
}

// Each control a script names moves its own reading and no other.
TEST_F(PadTest, EveryScriptedControlDrivesItsOwnReading) {
  // `reading` is what GetControl returns, not the scripted value. Y flips sign, so "ly 1" (up)
  // reads -1, and the four d-pad names share two signed readings, with up and left negative.
  struct Case {
    const char* line;
    uint32_t control;
    float reading;
  } cases[] = {
      {"0 3 lx 1", kPadLeftStickX, 1.0f},       {"0 3 lx -1", kPadLeftStickX, -1.0f},
      {"0 3 ly 1", kPadLeftStickY, -1.0f},      {"0 3 rx 1", kPadRightStickX, 1.0f},
      {"0 3 ry -1", kPadRightStickY, 1.0f},     {"0 3 lt 1", kPadLeftTrigger, 1.0f},
      {"0 3 rt 1", kPadRightTrigger, 1.0f},     {"0 3 a 1", kPadA, 1.0f},
      {"0 3 b 1", kPadB, 1.0f},                 {"0 3 x 1", kPadX, 1.0f},
      {"0 3 y 1", kPadY, 1.0f},                 {"0 3 start 1", kPadStart, 1.0f},
      {"0 3 back 1", kPadBack, 1.0f},           {"0 3 lb 1", kPadLeftShoulder, 1.0f},
      {"0 3 rb 1", kPadRightShoulder, 1.0f},    {"0 3 ls 1", kPadLeftStickClick, 1.0f},
      {"0 3 rs 1", kPadRightStickClick, 1.0f},  {"0 3 dpad_up 1", kPadDpadY, -1.0f},
      {"0 3 dpad_down 1", kPadDpadY, 1.0f},     {"0 3 dpad_left 1", kPadDpadX, -1.0f},
      {"0 3 dpad_right 1", kPadDpadX, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string error;
    // The same input system serves every case, so the exact rest checks below also prove that the
    // previous case's control was let go. Each line is for frame 0, so one poll without a swap
    // plays it.
    input.SetScript(vos::input::ParseInputScript(c.line, "script", &error));
    ASSERT_TRUE(error.empty()) << error;
    Poll();
    for (uint32_t control = 0; control < kPadControlCount; ++control) {
      const float rest = control <= 3 ? -kStickBias * (control % 2 ? kStickScaleY : kStickScaleX) : 0.0f;
      if (control == c.control)
        EXPECT_NEAR(Control(3, control), c.reading, 1e-3) << control;
      else
        EXPECT_EQ(Control(3, control), rest) << control;
    }
  }
}

// A new script drives the pads alone: what the old one held, the pads it connected and how far it had played are
// gone, and it plays from its own first line.
TEST_F(PadTest, ANewScriptReplacesTheOldOne) {
  // Three rounds play frames 0 to 2, so the line for frame 1 has taken effect as well before the
  // script is replaced.
  input.SetScript(vos::input::ParseInputScript("0 2 a 1\n0 1 lt 1\n1 1 rx 1\n", "old"));
  for (int frame = 0; frame < 3; ++frame) {
    Poll();
    vos::video::VdSwap(0x80000000u);
  }
  EXPECT_EQ(PadState::IsConnected(Pad(2)), 1);
  EXPECT_EQ(Control(2, kPadA), 1.0f);
  // Three swaps have already passed, yet the line for frame 0 plays at the next poll: frames are
  // counted afresh for the new script.
  input.SetScript(vos::input::ParseInputScript("0 1 b 1\n", "new"));
  Poll();
  EXPECT_EQ(PadState::IsConnected(Pad(2)), 0);
  EXPECT_EQ(Control(2, kPadA), 0.0f);
  EXPECT_EQ(PadState::IsConnected(Pad(1)), 1);
  EXPECT_EQ(Control(1, kPadB), 1.0f);
  // Pad 1 is connected under both scripts, so its old trigger and stick values must really be
  // cleared; a disconnected pad could not show this.
  EXPECT_EQ(Control(1, kPadLeftTrigger), 0.0f);
  EXPECT_EQ(Control(1, kPadRightStickX), -kStickBias * kStickScaleX);
  input.SetScript({});
  Poll();
  EXPECT_EQ(PadState::IsConnected(Pad(1)), 0);
}

// A script that cannot drive the run as written is refused whole, with the first bad line named: a clamped or
// skipped event would play another run than the one the script describes.
TEST(InputScriptTest, TheFirstBadLineOrValueRefusesTheScript) {
  std::string error;
  auto events = vos::input::ParseInputScript(
      "10 0 start 1\n"
      "\n"
      "   # only a comment\n"
      "2 3 lx -0.5\n"
      "4 1 rt 1\n",
      "demo.txt", &error);
  EXPECT_TRUE(error.empty()) << error;
  // The blank line and the comment line make no events. The others, written for frames 10, 2 and
  // 4, come back as 2, 4 and 10, so "start" is last.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].frame, 2u);  // ordered by frame
  EXPECT_EQ(events[0].pad, 3u);
  EXPECT_EQ(events[0].value, -0.5f);
  EXPECT_EQ(events[2].control, "start");

  struct Case {
    const char* line;
    const char* error;
  } cases[] = {
      {"x 0 a 1", "demo.txt:2: not a pad event"},
      {"1 4 a 1", "demo.txt:2: pad 4 does not exist (0 to 3)"},
      {"1 0 jump 1", "demo.txt:2: there is no control 'jump' (the controls are lx, ly, rx, ry, lt, rt, a, b, x, y, "
                     "start, back, lb, rb, ls, rs, dpad_up, dpad_down, dpad_left, dpad_right)"},
      {"1 0 A 1", "demo.txt:2: there is no control 'A' (the controls are lx, "},
      {"1 0 jump", "demo.txt:2: not a pad event"},
      {"1 0 a", "demo.txt:2: not a pad event"},
      {"1 0 a 1 2", "demo.txt:2: not a pad event"},
      {"1 0 a nan", "demo.txt:2: not a pad event"},
      {"1 0 lx 0.5x", "demo.txt:2: not a pad event"},
      {"5x 0 a 1", "demo.txt:2: not a pad event"},
      {"1 0x a 1", "demo.txt:2: not a pad event"},
      {"1 0 lx 20000", "demo.txt:2: 20000 is out of range for lx (-1 to 1)"},
      {"1 0 ry -1.001", "demo.txt:2: -1.001 is out of range for ry (-1 to 1)"},
      {"1 0 lt -0.1", "demo.txt:2: -0.1 is out of range for lt (0 to 1)"},
      {"1 0 rt 1.5", "demo.txt:2: 1.5 is out of range for rt (0 to 1)"},
      {"1 0 b 0.5", "demo.txt:2: 0.5 is out of range for b (0 or 1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    error.clear();
    events = vos::input::ParseInputScript(std::string("0 0 a 1\n") + c.line + "\n3 0 a 0\n", "demo.txt", &error);
    EXPECT_TRUE(events.empty());
    // Finding the text at position 0 is a prefix test, which lets the 'A' case give only the start
    // of the long list of controls.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    EXPECT_TRUE(error.ends_with(std::string(": ") + c.line)) << error;  // the line itself, to find it by
  }
  // Without a place for the error it is logged.
  ozu::test::LogCapture log;
  EXPECT_TRUE(vos::input::ParseInputScript("0 0 lx 2\n", "demo.txt").empty());
  EXPECT_TRUE(log.Contains("demo.txt:1: 2 is out of range for lx"));
}

// Only a regular file is read as a script; what cannot be read says why, and a bad line is named by the file's path.
TEST(InputScriptTest, ReadingAScriptFile) {
  const std::filesystem::path dir = ozu::test::FreshTestFolder("input_script");
  const std::filesystem::path good = dir / "good.txt", bad = dir / "bad.txt", missing = dir / "missing.txt";
  // The temporary stream closes at the end of the statement, so the file is complete on disk
  // before it is read.
  std::ofstream(good) << "4 0 a 1\n1 0 lx -1\n";
  std::ofstream(bad) << "0 0 a 1\n0 9 a 1\n";
  std::vector<vos::input::ScriptEvent> events;
  // Starts with old text to show that a successful read clears it.
  std::string error = "stale";
  ASSERT_TRUE(vos::input::ReadInputScript(good, &events, &error)) << error;
  EXPECT_TRUE(error.empty());
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].control, "lx");

  struct Case {
    std::filesystem::path path;
    std::string error;
  } cases[] = {
      {dir, "Cannot read the input script " + dir.string() + ": it is a folder"},
      {"/dev/null", "Cannot read the input script /dev/null: it is not a regular file"},
      {missing, "Cannot read the input script " + missing.string() + ": No such file or directory"},
      {bad, bad.string() + ":2: pad 9 does not exist (0 to 3): 0 9 a 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    error.clear();
    EXPECT_FALSE(vos::input::ReadInputScript(c.path, &events, &error));
    // Compares the whole message, unlike the parser test. For the bad file it ends with the
    // offending line itself.
    EXPECT_EQ(error, c.error);
  }
}

TEST(InputSystemTest, ExportsReportMissingPadsAndUsersAboveThree) {
  InputSystem input;
  vos::input::SetActiveInputSystem(&input);
  vos::input::XInputState state;
  // Filled with a non-zero pattern, so the zero buttons checked below must have been written by
  // the call.
  std::memset(&state, 0xAA, sizeof(state));
  EXPECT_EQ(vos::input::XamInputGetState(0, 1, &state), vos::input::kErrorDeviceNotConnected);
  EXPECT_EQ(vos::input::XamInputGetState(4, 1, &state), vos::input::kErrorDeviceNotConnected);
  input.ControllerAdded(3);
  EXPECT_EQ(vos::input::XamInputGetState(0, 1, &state), 0u);
  EXPECT_EQ(state.buttons, 0u);
  // Copied out now, because the next call overwrites `state`.
  uint32_t packet = state.packet_number;
  input.ControllerButton(3, SDL_CONTROLLER_BUTTON_START, true);
  EXPECT_EQ(vos::input::XamInputGetState(0, 1, &state), 0u);
  EXPECT_EQ(state.buttons, uint16_t(vos::input::kStart));
  EXPECT_NE(state.packet_number, packet);  // changes with the state
  vos::input::XInputVibration vibration{};
  EXPECT_EQ(vos::input::XamInputSetState(0, 0, &vibration), 0u);
  EXPECT_EQ(vos::input::XamInputSetState(1, 0, &vibration), vos::input::kErrorDeviceNotConnected);
  // Must come before `input` goes out of scope. The checks above are all EXPECTs, which do not
  // return early, so a failed one still reaches this line.
  vos::input::SetActiveInputSystem(nullptr);
}

}  // namespace
