#include "vos/cvar/cvar.h"

#include <toml++/toml.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>

#include "vos/logging/logging.h"

namespace vos::cvar {
namespace {

enum Source : int { kSourceDefault = 0, kSourceConfig = 1, kSourceEnvironment = 2, kSourceCommandLine = 3 };

struct Flag {
  FlagEntry entry;
  std::string default_value;
  int source = kSourceDefault;
};

struct Registry {
  std::mutex lock;
  std::map<std::string, Flag, std::less<>> flags;
  std::map<int, std::pair<std::string, ChangeCallback>> callbacks;
  int next_callback = 1;
};

Registry& R() {
  static Registry* registry = new Registry();  // flags unregister during static destruction
  return *registry;
}

std::mutex& ValueLock() {
  static std::mutex* lock = new std::mutex();
  return *lock;
}

// Sets the value when `source` is at least as strong as the one that set it last; runs the change callbacks.
bool Assign(std::string_view name, std::string_view value, int source, bool* known = nullptr) {
  std::function<bool(std::string_view)> setter;
  std::vector<ChangeCallback> to_call;
  {
    Registry& r = R();
    std::lock_guard guard(r.lock);
    auto it = r.flags.find(name);
    if (known) *known = it != r.flags.end();
    if (it == r.flags.end()) return false;
    if (source < it->second.source) return true;
    setter = it->second.entry.setter;
    if (it->second.entry.on_change) to_call.push_back(it->second.entry.on_change);
    for (auto& [id, cb] : r.callbacks)
      if (cb.first == name) to_call.push_back(cb.second);
    if (!setter || !setter(value)) return false;
    it->second.source = source;
  }
  for (auto& cb : to_call) cb(name, value);
  return true;
}

std::string NodeText(const toml::node& node) {
  if (auto s = node.as_string()) return s->get();
  if (auto b = node.as_boolean()) return b->get() ? "true" : "false";
  if (auto i = node.as_integer()) return std::to_string(i->get());
  if (auto f = node.as_floating_point()) return fmt::format("{}", f->get());
  return {};
}

void LoadTable(const toml::table& table) {
  for (auto&& [key, node] : table) {
    if (auto sub = node.as_table()) {
      LoadTable(*sub);
      continue;
    }
    if (node.is_array()) continue;
    bool known = false;
    std::string text = NodeText(node);
    if (!Assign(key.str(), text, kSourceConfig, &known) && known)
      logging::Core()->warn("Config: invalid value for {}: {}", key.str(), text);
  }
}

template <typename T>
bool ParseNumber(std::string_view text, T* out) {
  T value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  *out = value;
  return true;
}

}  // namespace

bool ParseBoolText(std::string_view text) { return text == "1" || text == "yes" || text == "true"; }

bool RegisterFlag(FlagEntry entry) {
  Registry& r = R();
  std::lock_guard guard(r.lock);
  if (r.flags.count(entry.name)) return false;
  Flag flag;
  flag.default_value = entry.getter ? entry.getter() : std::string();
  std::string name = entry.name;
  flag.entry = std::move(entry);
  r.flags.emplace(std::move(name), std::move(flag));
  return true;
}

void UnregisterFlag(std::string_view name) {
  Registry& r = R();
  std::lock_guard guard(r.lock);
  auto it = r.flags.find(name);
  if (it != r.flags.end()) r.flags.erase(it);
}

std::vector<std::string> Init(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
  return Init(args);
}

std::vector<std::string> Init(const std::vector<std::string>& args) {
  std::vector<std::string> positional;
  bool flags_done = false;
  for (const std::string& arg : args) {
    if (flags_done || arg.size() < 3 || arg.compare(0, 2, "--") != 0) {
      if (!flags_done && arg == "--") {
        flags_done = true;
        continue;
      }
      positional.push_back(arg);
      continue;
    }
    std::string_view body = std::string_view(arg).substr(2);
    size_t eq = body.find('=');
    std::string_view name = body.substr(0, eq);
    std::string_view value = eq == std::string_view::npos ? std::string_view("true") : body.substr(eq + 1);
    bool known = false;
    if (!Assign(name, value, kSourceCommandLine, &known))
      std::fprintf(stderr, "%s --%.*s=%.*s\n", known ? "Invalid value for flag" : "Unknown flag",
                   int(name.size()), name.data(), int(value.size()), value.data());
  }
  return positional;
}

void ApplyEnvironment() {
  std::vector<std::string> names;
  {
    Registry& r = R();
    std::lock_guard guard(r.lock);
    for (auto& [name, flag] : r.flags) names.push_back(name);
  }
  for (const std::string& name : names) {
    if (const char* value = std::getenv(("OZU_" + name).c_str())) Assign(name, value, kSourceEnvironment);
  }
}

bool LoadConfig(const std::filesystem::path& path) {
  toml::table table;
  try {
    table = toml::parse_file(path.string());
  } catch (const toml::parse_error& e) {
    logging::Core()->error("Failed to parse config {}: {}", path.string(), e.description());
    return false;
  }
  LoadTable(table);
  return true;
}

bool SaveConfig(const std::filesystem::path& path) {
  toml::table root;
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) {
    try {
      root = toml::parse_file(path.string());
    } catch (const toml::parse_error&) {
      // A file we cannot read is replaced by the current flags.
    }
  }
  for (const FlagInfo& info : ListFlags()) {
    std::string category = info.category.empty() ? "General" : info.category;
    // A flag lives in one place: drop other top-level copies.
    root.erase(info.name);
    for (auto&& [key, node] : root)
      if (auto t = node.as_table(); t && key.str() != category) t->erase(info.name);
    if (!root.contains(category) || !root[category].is_table()) root.insert_or_assign(category, toml::table{});
    toml::table& t = *root[category].as_table();
    switch (info.type) {
      case kFlagBool:
        t.insert_or_assign(info.name, ParseBoolText(info.value));
        break;
      case kFlagInt32:
      case kFlagUint32: {
        int64_t v = 0;
        ParseNumber(info.value, &v);
        t.insert_or_assign(info.name, v);
        break;
      }
      case kFlagDouble: {
        double v = 0;
        ParseNumber(info.value, &v);
        t.insert_or_assign(info.name, v);
        break;
      }
      default:
        t.insert_or_assign(info.name, info.value);
        break;
    }
  }
  std::ofstream out(path, std::ios::trunc);
  if (!out) {
    logging::Core()->error("Failed to write config {}", path.string());
    return false;
  }
  out << root << "\n";
  return bool(out);
}

bool SetFlag(std::string_view name, std::string_view value) {
  return Assign(name, value, kSourceCommandLine);
}

std::optional<std::string> GetFlag(std::string_view name) {
  std::function<std::string()> getter;
  {
    Registry& r = R();
    std::lock_guard guard(r.lock);
    auto it = r.flags.find(name);
    if (it == r.flags.end() || !it->second.entry.getter) return std::nullopt;
    getter = it->second.entry.getter;
  }
  return getter();
}

std::vector<FlagInfo> ListFlags() {
  std::vector<FlagInfo> out;
  Registry& r = R();
  std::lock_guard guard(r.lock);
  for (auto& [name, flag] : r.flags) {
    const FlagEntry& e = flag.entry;
    out.push_back({name, e.type, e.category, e.description, e.getter ? e.getter() : std::string(),
                   flag.default_value});
  }
  return out;
}

int RegisterChangeCallback(std::string_view name, ChangeCallback callback) {
  Registry& r = R();
  std::lock_guard guard(r.lock);
  int id = r.next_callback++;
  r.callbacks.emplace(id, std::make_pair(std::string(name), std::move(callback)));
  return id;
}

void UnregisterChangeCallback(int id) {
  Registry& r = R();
  std::lock_guard guard(r.lock);
  r.callbacks.erase(id);
}

void ResetSourcesForTesting() {
  Registry& r = R();
  std::lock_guard guard(r.lock);
  for (auto& [name, flag] : r.flags) flag.source = kSourceDefault;
}

FlagRegistrar::FlagRegistrar(FlagEntry entry) : name_(entry.name) { RegisterFlag(std::move(entry)); }
FlagRegistrar::~FlagRegistrar() { UnregisterFlag(name_); }

FlagEntry MakeBoolFlag(const char* name, bool* storage, const char* category, const char* description) {
  FlagEntry e;
  e.name = name;
  e.type = kFlagBool;
  e.category = category;
  e.description = description;
  e.setter = [storage](std::string_view text) {
    *storage = ParseBoolText(text);
    return true;
  };
  e.getter = [storage] { return std::string(*storage ? "true" : "false"); };
  return e;
}

namespace {
// The numeric kinds differ only in their type code and how the value prints.
template <typename T>
FlagEntry MakeNumberFlag(const char* name, T* storage, int type, const char* category, const char* description) {
  FlagEntry e;
  e.name = name;
  e.type = type;
  e.category = category;
  e.description = description;
  e.setter = [storage](std::string_view text) { return ParseNumber(text, storage); };
  e.getter = [storage] { return fmt::format("{}", *storage); };
  return e;
}
}  // namespace

FlagEntry MakeInt32Flag(const char* name, int32_t* storage, const char* category, const char* description) {
  return MakeNumberFlag(name, storage, kFlagInt32, category, description);
}

FlagEntry MakeUint32Flag(const char* name, uint32_t* storage, const char* category, const char* description) {
  return MakeNumberFlag(name, storage, kFlagUint32, category, description);
}

FlagEntry MakeDoubleFlag(const char* name, double* storage, const char* category, const char* description) {
  return MakeNumberFlag(name, storage, kFlagDouble, category, description);
}

FlagEntry MakeStringFlag(const char* name, std::string* storage, int type, const char* category,
                         const char* description) {
  FlagEntry e;
  e.name = name;
  e.type = type;
  e.category = category;
  e.description = description;
  e.setter = [storage](std::string_view text) {
    WriteString(*storage, text);
    return true;
  };
  e.getter = [storage] { return ReadString(*storage); };
  return e;
}

void WriteString(std::string& storage, std::string_view text) {
  std::lock_guard guard(ValueLock());
  storage.assign(text);
}

std::string ReadString(const std::string& storage) {
  std::lock_guard guard(ValueLock());
  return storage;
}

}  // namespace vos::cvar
