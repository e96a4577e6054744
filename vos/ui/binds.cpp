#include "vos/ui/binds.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "vos/cvar/cvar.h"

namespace vos::ui {
namespace {

struct Bind {
  std::string key;
  std::function<void()> action;
};

struct Binds {
  std::mutex lock;
  // The key text is the flag's storage; a shared_ptr keeps it alive while the flag exists.
  std::map<std::string, std::shared_ptr<Bind>, std::less<>> binds;
};

Binds& B() {
  static Binds* binds = new Binds();
  return *binds;
}

}  // namespace

void RegisterBind(std::string_view name, std::string_view default_key, std::string_view description,
                  std::function<void()> action) {
  UnregisterBind(name);
  auto bind = std::make_shared<Bind>();
  bind->key = std::string(default_key);
  bind->action = std::move(action);
  cvar::FlagEntry entry;
  entry.name = std::string(name);
  entry.type = cvar::kFlagString;
  entry.category = "Binds";
  entry.description = std::string(description);
  std::weak_ptr<Bind> weak = bind;
  entry.setter = [weak](std::string_view text) {
    auto b = weak.lock();
    if (!b) return false;
    std::lock_guard guard(B().lock);
    b->key = std::string(text);
    return true;
  };
  entry.getter = [weak] {
    auto b = weak.lock();
    std::lock_guard guard(B().lock);
    return b ? b->key : std::string();
  };
  {
    std::lock_guard guard(B().lock);
    B().binds[std::string(name)] = bind;
  }
  cvar::RegisterFlag(std::move(entry));
}

void UnregisterBind(std::string_view name) {
  {
    std::lock_guard guard(B().lock);
    auto it = B().binds.find(name);
    if (it == B().binds.end()) return;
    B().binds.erase(it);
  }
  cvar::UnregisterFlag(name);
}

bool ProcessKeyEvent(const KeyEvent& event) {
  if (!event.down || event.repeat || event.key.empty()) return false;
  std::vector<std::function<void()>> actions;
  {
    std::lock_guard guard(B().lock);
    for (auto& [name, bind] : B().binds)
      if (bind->key == event.key) actions.push_back(bind->action);
  }
  for (auto& action : actions)
    if (action) action();
  return !actions.empty();
}

bool IsBindRegistered(std::string_view name) {
  std::lock_guard guard(B().lock);
  return B().binds.find(name) != B().binds.end();
}

}  // namespace vos::ui
