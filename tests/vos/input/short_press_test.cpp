// Presses shorter than a frame: the title reads the pads once a frame, and at a few frames a second a key tap or a
// button tap often starts and ends between two reads. Each change of a key or a button waits for a read of its own.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <string>

#include "vos/input/input_system.h"
#include "vos/profile/console_users.h"
#include "vos/video/video.h"

namespace {

using vos::input::GamepadState;
using vos::input::InputSystem;

constexpr int32_t kController = 9;

// What a control does to the state the title reads, and how a person works it.
struct Source {
  const char* name;
  void (*set)(InputSystem&, bool down);
  bool (*shows)(const GamepadState&);
};
const Source kSources[] = {
    {"Enter (A)", [](InputSystem& in, bool down) { in.SetKey(SDL_SCANCODE_RETURN, down); },
     [](const GamepadState& s) { return (s.buttons & vos::input::kA) != 0; }},
    {"W (left stick up)", [](InputSystem& in, bool down) { in.SetKey(SDL_SCANCODE_W, down); },
     [](const GamepadState& s) { return s.thumb_ly > 0; }},
    {"Z (left trigger)", [](InputSystem& in, bool down) { in.SetKey(SDL_SCANCODE_Z, down); },
     [](const GamepadState& s) { return s.left_trigger > 0; }},
    {"controller Start",
     [](InputSystem& in, bool down) { in.ControllerButton(kController, SDL_CONTROLLER_BUTTON_START, down); },
     [](const GamepadState& s) { return (s.buttons & vos::input::kStart) != 0; }},
    {"controller d-pad down",
     [](InputSystem& in, bool down) { in.ControllerButton(kController, SDL_CONTROLLER_BUTTON_DPAD_DOWN, down); },
     [](const GamepadState& s) { return (s.buttons & vos::input::kDpadDown) != 0; }},
};

class ShortPressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vos::system::xam::ConsoleUsers::Get().Reset();
    vos::video::ResetSwapsForTesting();
    input.SetKeyboardAttached(true);
    input.ControllerAdded(kController);  // pad 0, beside the keyboard
  }
  // Plays `steps`: 'v' a press, '^' a release, '1' or '0' a read (a frame) that sees the control held or not.
  // Returns what the reads saw, in the same letters, for comparison with the expected steps.
  std::string Play(const Source& source, const std::string& steps) {
    std::string seen;
    for (char c : steps) {
      if (c == 'v' || c == '^') {
        source.set(input, c == 'v');
        seen += c;
      } else {
        GamepadState s;
        EXPECT_TRUE(input.GetState(0, &s, nullptr));
        seen += source.shows(s) ? '1' : '0';
      }
    }
    return seen;
  }
  InputSystem input;
};

TEST_F(ShortPressTest, EveryPressAndEveryReleaseBetweenTwoPressesReachesAReadOfItsOwn) {
  const char* const cases[] = {
      "v^10",         // a tap between two reads reads pressed once
      "0v^100",       // and so after reads at rest
      "v111^00",      // a key held over reads is held for each, and its release reads at once
      "v1^v01",       // let go and pressed again between two reads: released once, then held
      "v1^v^010",     // a second tap while the first was seen held
      "v^v^1010",     // two taps between two reads: both
      "v^v10111",     // a tap, then a press that stays
      "v1^v^v^01010", // three quick taps after a hold
      // Past eight waiting changes a new one merges with the last: the reads never lag more than eight behind.
      "v^v^v^v^v^v^10101010000",
      "v^v^v^v^v^v^v10101011111",
  };
  for (const Source& source : kSources) {
    for (const char* steps : cases) {
      SCOPED_TRACE(std::string(source.name) + ": " + steps);
      EXPECT_EQ(Play(source, steps), steps);
      input.ReleaseAllKeys();
      input.ControllerRemoved(kController);  // nothing waits into the next case
      input.ControllerAdded(kController);
      Play(source, "^000000000");
    }
  }
}

TEST_F(ShortPressTest, APressTheTitleDidNotTakeIsDroppedAndAFocusLossIsARelease) {
  const Source& enter = kSources[0];
  const Source& start = kSources[3];
  // An overlay takes the input: what was pressed and released under it never reaches the title, and what is still
  // held reads as held once it gives the input back.
  bool overlay = false;
  input.SetActiveCallback([&] { return !overlay; });
  for (const Source* source : {&enter, &start}) {
    SCOPED_TRACE(source->name);
    overlay = true;
    EXPECT_EQ(Play(*source, "v^v^0"), "v^v^0");
    overlay = false;
    EXPECT_EQ(Play(*source, "000"), "000");
    overlay = true;
    EXPECT_EQ(Play(*source, "v0"), "v0");
    overlay = false;
    EXPECT_EQ(Play(*source, "1^0"), "1^0");
  }
  // The window loses the focus right after a tap: the tap still reads once; a key held reads released.
  EXPECT_EQ(Play(enter, "v^"), "v^");
  input.ReleaseAllKeys();
  EXPECT_EQ(Play(enter, "10v1"), "10v1");
  input.ReleaseAllKeys();
  EXPECT_EQ(Play(enter, "00"), "00");
  // A vibration request between two reads asks whether the pad is there and takes nothing from them.
  vos::input::SetActiveInputSystem(&input);
  vos::input::XInputVibration still{};
  EXPECT_EQ(Play(enter, "v^"), "v^");
  EXPECT_EQ(vos::input::XamInputSetState(0, 0, &still), 0u);
  EXPECT_EQ(vos::input::XamInputSetState(1, 0, &still), vos::input::kErrorDeviceNotConnected);
  EXPECT_EQ(Play(enter, "10"), "10");
  vos::input::SetActiveInputSystem(nullptr);
}

}  // namespace
