// Key binds: a named action on a key. Each bind is also a flag of category "Binds" holding its key, so the key
// can be changed in the configuration file.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "vos/ui/key_event.h"

namespace vos::ui {

// Replaces a bind of the same name.
void RegisterBind(std::string_view name, std::string_view default_key, std::string_view description,
                  std::function<void()> action);
void UnregisterBind(std::string_view name);
// Runs the action of the bind on the pressed key (no repeats); true when one ran.
bool ProcessKeyEvent(const KeyEvent& event);
bool IsBindRegistered(std::string_view name);

}  // namespace vos::ui
