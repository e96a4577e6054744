// Key binds: a named action on a key. Each bind is also a flag of category "Binds" holding its key, so the key
// can be changed in the configuration file.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "vos/ui/key_event.h"

namespace vos::ui {

// Replaces a bind of the same name. A bind whose key a BindKeyRegistrar made keeps that key (whatever set it)
// and only gains the action.
void RegisterBind(std::string_view name, std::string_view default_key, std::string_view description,
                  std::function<void()> action);
// Removes the action; the key flag goes with it unless a BindKeyRegistrar made it.
void UnregisterBind(std::string_view name);
// Runs the action of the bind on the pressed key (no repeats); true when one ran.
bool ProcessKeyEvent(const KeyEvent& event);
// True while the bind has an action.
bool IsBindRegistered(std::string_view name);

// Makes a bind's key flag exist from static initialisation on: the command line, the environment and the
// configuration file are read before any window (and its binds' actions) exists, and would not know the flag.
class BindKeyRegistrar {
 public:
  BindKeyRegistrar(std::string_view name, std::string_view default_key, std::string_view description);
  ~BindKeyRegistrar();
  BindKeyRegistrar(const BindKeyRegistrar&) = delete;
  BindKeyRegistrar& operator=(const BindKeyRegistrar&) = delete;

 private:
  std::string name_;
};

}  // namespace vos::ui
