// A player's change in the options, for the tests of the close that keep it: the pad script that makes it and the
// file it is saved in.
#pragma once

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include "vos/profile/console_users.h"

namespace ozu::test {

// Pad 0 on the front end: the splash skipped twice, down the start menu to Options, into "Sound and display" and
// the effects volume down twice (from 1 to 0.75); then B `backs` times (1: back on the options menu, 2: out of it).
inline std::string OptionsScript(int backs) {
  std::ostringstream script;
  int frame = 60;
  auto press = [&](const char* control, int gap) {
    script << frame << " 0 " << control << " 1\n" << frame + 6 << " 0 " << control << " 0\n";
    frame += gap;
  };
  press("a", 90);
  press("a", 90);
  frame = 360;
  for (const char* control : {"dpad_down", "dpad_down", "dpad_down", "dpad_down"}) press(control, 45);
  press("a", 90);
  for (const char* control : {"dpad_down", "dpad_down"}) press(control, 45);
  press("a", 90);
  for (const char* control : {"dpad_left", "dpad_left"}) press(control, 45);
  for (int i = 0; i < backs; ++i) press("b", 90);
  return script.str();
}

// The options slot of the default player in `user`.
inline std::filesystem::path OptionsSlot(const std::filesystem::path& user) {
  char id[17];
  std::snprintf(id, sizeof id, "%016" PRIX64, vos::system::xam::ConsoleUsers::PlayerIdFor("Pilot"));
  return user / "profiles" / id / "63E83FFF";
}

}  // namespace ozu::test
