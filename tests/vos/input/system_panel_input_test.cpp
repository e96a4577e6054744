// The pads while a system panel of the user services shows: the panel takes them (A, B and Back close it from any
// pad, keyboard or controller), the title reads them at rest, and no press that opened or closed the panel reaches
// the title afterwards.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "vos/input/input_system.h"
#include "vos/profile/console_users.h"
#include "vos/video/video.h"

namespace {

using vos::input::GamepadState;
using vos::input::InputSystem;
using vos::system::xam::ConsoleUsers;
using vos::system::xam::Panel;

class SystemPanelInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    users().Reset();
    // A presenter keeps the panel open until someone closes it, as the window's dialog does.
    users().SetPresenter([](Panel, int, uint64_t) {});
    vos::video::ResetSwapsForTesting();
    input.SetKeyboardAttached(true);
    input.ControllerAdded(6);  // pad 0, beside the keyboard
    input.ControllerAdded(7);  // pad 1
  }
  void TearDown() override {
    users().SetPresenter(nullptr);
    users().Reset();
  }
  static ConsoleUsers& users() { return ConsoleUsers::Get(); }
  void Key(SDL_Scancode code, bool down) { input.SetKey(code, down); }
  GamepadState Read(uint32_t pad = 0) {
    GamepadState s;
    EXPECT_TRUE(input.GetState(pad, &s, nullptr));
    return s;
  }
  InputSystem input;
};

TEST_F(SystemPanelInputTest, TheGamerCardOpenedWithAClosesWithBAndNeitherPressReachesTheTitle) {
  Key(SDL_SCANCODE_RETURN, true);  // A on a score row opens the card
  EXPECT_EQ(Read().buttons, vos::input::kA);
  users().ShowPanel(Panel::kGamerCard, 0, 42);
  Key(SDL_SCANCODE_W, true);
  GamepadState s = Read();
  EXPECT_EQ(s, GamepadState{});  // at rest: no A, no stick
  EXPECT_EQ(users().open_panel(), Panel::kGamerCard);  // the held A is not a new press
  Key(SDL_SCANCODE_RETURN, false);
  Key(SDL_SCANCODE_W, false);
  Read();
  Key(SDL_SCANCODE_BACKSPACE, true);  // B
  EXPECT_EQ(Read().buttons, 0);
  EXPECT_EQ(users().open_panel(), Panel::kNone);
  EXPECT_EQ(Read().buttons, 0);  // B still held: the title does not see it as its own press
  Key(SDL_SCANCODE_BACKSPACE, false);
  Read();
  Key(SDL_SCANCODE_BACKSPACE, true);
  EXPECT_EQ(Read().buttons, vos::input::kB);  // a fresh press is the title's again
}

TEST_F(SystemPanelInputTest, EveryPanelClosesWithAOrBOrBackFromAnyPadAndOnlyThose) {
  struct Case {
    Panel panel;
    int pad;
    SDL_Scancode key;                   // pad 0, the keyboard
    SDL_GameControllerButton button;    // pad 1, a controller
    bool closes;
  };
  const Case cases[] = {
      {Panel::kSignin, 0, SDL_SCANCODE_RETURN, SDL_CONTROLLER_BUTTON_INVALID, true},
      {Panel::kAchievements, 0, SDL_SCANCODE_ESCAPE, SDL_CONTROLLER_BUTTON_INVALID, true},
      {Panel::kGamerCard, 0, SDL_SCANCODE_X, SDL_CONTROLLER_BUTTON_INVALID, false},
      {Panel::kGamerCard, 0, SDL_SCANCODE_SPACE, SDL_CONTROLLER_BUTTON_INVALID, false},
      {Panel::kGamerCard, 1, SDL_SCANCODE_UNKNOWN, SDL_CONTROLLER_BUTTON_B, true},
      {Panel::kSignin, 1, SDL_SCANCODE_UNKNOWN, SDL_CONTROLLER_BUTTON_BACK, true},
      {Panel::kAchievements, 1, SDL_SCANCODE_UNKNOWN, SDL_CONTROLLER_BUTTON_A, true},
      {Panel::kAchievements, 1, SDL_SCANCODE_UNKNOWN, SDL_CONTROLLER_BUTTON_DPAD_DOWN, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "panel " << int(c.panel) << ", pad " << c.pad);
    users().ClosePanel();
    users().ShowPanel(c.panel, 0);
    Read(0);
    Read(1);
    if (c.pad == 0)
      Key(c.key, true);
    else
      input.ControllerButton(7, c.button, true);
    EXPECT_EQ(Read(c.pad), GamepadState{});
    EXPECT_EQ(users().open_panel() == Panel::kNone, c.closes);
    if (c.pad == 0)
      Key(c.key, false);
    else
      input.ControllerButton(7, c.button, false);
    Read(c.pad);
  }
}

}  // namespace
