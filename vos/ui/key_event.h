#pragma once

#include <string>

namespace vos::ui {

// A key press or release. `key` is the key's name as binds write it ("F3", "Backtick", "A", "Enter", ...).
struct KeyEvent {
  std::string key;
  bool down = true;
  bool repeat = false;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

}  // namespace vos::ui
