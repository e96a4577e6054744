/*
 * Keeps a locked map from bind name to key and action, and mirrors each key as a string flag whose
 * setter and getter work on the map's entry. A key press is compared with the stored keys, and the
 * matching actions run. Entries made by a registrar outlive their action: registering fills the
 * action in and unregistering empties it, while other entries come and go whole with their flag.
 */
#include "vos/ui/binds.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "vos/cvar/cvar.h"
#include "vos/ui/window.h"

namespace vos::ui {
namespace {

struct Bind {
  std::string key;
  std::function<void()> action;
  bool lasting = false;  // its flag belongs to a BindKeyRegistrar
};

struct Binds {
  std::mutex lock;
  // The key text is the flag's storage; a shared_ptr keeps it alive while the flag exists.
  std::map<std::string, std::shared_ptr<Bind>, std::less<>> binds;
};

Binds& B() {
  // Never deleted, so registrars destroyed at process exit can still lock it.
  static Binds* binds = new Binds();
  return *binds;
}

// Adds the bind and its key flag, replacing one of the same name.
void AddBind(std::string_view name, std::string_view default_key, std::string_view description,
             std::function<void()> action, bool lasting) {
  auto bind = std::make_shared<Bind>();
  // Stored as given, without the setter's CanonicalKeyName: it must already be spelled as
  // KeyEvent::key is, since presses are matched by plain equality.
  bind->key = std::string(default_key);
  bind->action = std::move(action);
  bind->lasting = lasting;
  cvar::FlagEntry entry;
  entry.name = std::string(name);
  entry.type = cvar::kFlagString;
  entry.category = "Binds";
  entry.description = std::string(description);
  // Weak, so a flag's callbacks do not keep a removed bind alive; the setter then refuses and the
  // getter gives an empty text.
  std::weak_ptr<Bind> weak = bind;
  entry.setter = [weak](std::string_view text) {
    auto b = weak.lock();
    // A key no press can give would leave its overlay closed for good.
    std::string key = CanonicalKeyName(text);
    if (!b || key.empty()) return false;
    std::lock_guard guard(B().lock);
    b->key = std::move(key);
    return true;
  };
  entry.expected = " (expected a key: F1 to F12, Backtick, Enter or SDL's name of one, such as A, Tab or Space)";
  entry.getter = [weak] {
    auto b = weak.lock();
    std::lock_guard guard(B().lock);
    return b ? b->key : std::string();
  };
  {
    std::lock_guard guard(B().lock);
    B().binds[std::string(name)] = bind;
  }
  cvar::UnregisterFlag(name);
  cvar::RegisterFlag(std::move(entry));
}

void RemoveBind(std::string_view name) {
  {
    std::lock_guard guard(B().lock);
    auto it = B().binds.find(name);
    if (it == B().binds.end()) return;
    B().binds.erase(it);
  }
  cvar::UnregisterFlag(name);
}

}  // namespace

void RegisterBind(std::string_view name, std::string_view default_key, std::string_view description,
                  std::function<void()> action) {
  {
    std::lock_guard guard(B().lock);
    auto it = B().binds.find(name);
    if (it != B().binds.end() && it->second->lasting) {
      it->second->action = std::move(action);
      return;
    }
  }
  AddBind(name, default_key, description, std::move(action), false);
}

void UnregisterBind(std::string_view name) {
  {
    std::lock_guard guard(B().lock);
    auto it = B().binds.find(name);
    if (it == B().binds.end()) return;
    if (it->second->lasting) {
      // ProcessKeyEvent skips a bind with no action; its key stays for the next RegisterBind.
      it->second->action = nullptr;
      return;
    }
  }
  RemoveBind(name);
}

bool ProcessKeyEvent(const KeyEvent& event) {
  if (!event.down || event.repeat || event.key.empty()) return false;
  // Actions are copied out and run after the lock is released, because the mutex is not recursive
  // and an action may itself register or unregister binds. Two binds on F3 both run, in name
  // order.
  std::vector<std::function<void()>> actions;
  {
    std::lock_guard guard(B().lock);
    for (auto& [name, bind] : B().binds)
      if (bind->action && bind->key == event.key) actions.push_back(bind->action);
  }
  for (auto& action : actions) action();
  return !actions.empty();
}

bool IsBindRegistered(std::string_view name) {
  std::lock_guard guard(B().lock);
  auto it = B().binds.find(name);
  return it != B().binds.end() && it->second->action;
}

BindKeyRegistrar::BindKeyRegistrar(std::string_view name, std::string_view default_key,
                                   std::string_view description)
    : name_(name) {
  AddBind(name, default_key, description, nullptr, true);
}

BindKeyRegistrar::~BindKeyRegistrar() { RemoveBind(name_); }

}  // namespace vos::ui
