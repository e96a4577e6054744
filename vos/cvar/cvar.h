// Configuration flags: one registry fed, in rising precedence, by the `.toml` configuration file, the environment
// and the command line. Each flag is one VOS_DEFINE_* declaration (with a FlagRule where its type takes too much)
// and is read through its `FLAGS_` storage.
#pragma once

#include <cstdint>
#include <climits>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vos::cvar {

// Value kinds; the kind decides how the configuration file writes the value back.
enum FlagType : int {
  kFlagBool = 1,
  kFlagInt32 = 2,
  kFlagUint32 = 3,
  kFlagDouble = 4,
  kFlagPath = 5,
  kFlagString = 6,
};

// 0: may change while running (change callbacks fire); 1: read once at start-up.
enum FlagLifecycle : int { kLifecycleLive = 0, kLifecycleStartup = 1 };

using ChangeCallback = std::function<void(std::string_view name, std::string_view value)>;

// What a flag takes beyond its type, given with its declaration: a number within bounds, a value that stands
// apart from them (off, none), or a check of its own. The words of a refusal (" (expected ...)") and the range a
// flag's help gives in place of "{range}" ("0 to 7") are made from it, so they follow the bounds.
struct FlagRule {
  std::optional<int64_t> least, most;
  std::string what = "a whole number";  // the refusal says "<what> from <least> to <most>"; empty: the bounds alone
  std::optional<int64_t> apart;         // a number outside the bounds that is taken too
  bool empty_taken = false;             // an empty value is taken too
  std::string apart_words;              // what that value means: "to start in the front end"
  std::string because;                  // said after the range: ": the game needs ..."
  std::function<bool(std::string_view)> check;  // a value that is no number: taken when it says true
  std::string check_words;                      // what the check takes

  FlagRule& Or(int64_t value, std::string words);
  FlagRule& OrEmpty(std::string words = "");
  FlagRule& Because(std::string words);
  bool Takes(int64_t value) const;
  // "0 to 7"; empty for a rule with no bounds.
  std::string RangeText() const;
  // " (expected a game mode from 0 to 7, or -1 to start in the front end)"
  std::string Expected() const;
};
FlagRule Range(int64_t least, int64_t most, std::string what = "a whole number");
// `text` with its "{range}" replaced by `range` (a flag's help: "Begin a round of this game mode ({range}) ...").
std::string WithRange(std::string text, std::string_view range);
FlagRule Check(std::function<bool(std::string_view)> check, std::string words);

struct FlagEntry {
  std::string name;
  int type = kFlagString;
  std::string category;
  std::string description;
  // Stores a value given as text; false when the text is not a valid value.
  std::function<bool(std::string_view)> setter;
  // The current value as text.
  std::function<std::string()> getter;
  ChangeCallback on_change;
  int lifecycle = kLifecycleLive;
  // What a refused value should have looked like, for the message (" (expected ...)"); empty: said by the type.
  std::string expected;
  // The values a number takes, "16 to 768" (FlagRule::RangeText); empty for any other flag.
  std::string range;
  // Only tests and scripts use it (a frame limit, an input script): the settings overlay does not offer it and no
  // save writes it, so one run's choice never becomes every later run's.
  bool for_scripts = false;
};

struct FlagInfo {
  std::string name;
  int type;
  std::string category;
  std::string description;
  std::string value;
  std::string default_value;
  std::string range;  // FlagEntry::range
  bool for_scripts = false;
  // Set through the settings overlay since start-up: what a save writes.
  bool changed_in_settings = false;
};

// Adds a flag; false when the name is taken.
bool RegisterFlag(FlagEntry entry);
void UnregisterFlag(std::string_view name);

// What Init does with an argument that is not a flag.
enum class Positional { kReturned, kRefused };
// Parses `--name=value` (and `--name` for a true boolean); anything else is positional and returned in order (an
// empty argument stays an empty string). `--` ends the flags. Unknown flags are ignored and kept for
// TakeFlagWarnings, but one a letter or two off a flag's name (or in another case, or with '-' for '_') is kept
// for TakeFlagErrors with that flag's name; so are a value its flag refuses and a bare `--name` of a flag that is
// not a switch. With Positional::kRefused, for a program that takes flags alone, each positional argument (and a
// `--` at the end, which would mean nothing) is kept for TakeFlagErrors instead (named, with the form flags take,
// and the flag it was near) and none is returned. `requests` are the names of what the program answers before it
// reads its flags (`help`): a name near one of them is kept for TakeFlagErrors as a typo of it, as for a flag.
std::vector<std::string> Init(int argc, char** argv);
std::vector<std::string> Init(const std::vector<std::string>& args);
std::vector<std::string> Init(const std::vector<std::string>& args, Positional positional,
                              const std::vector<std::string>& requests = {});
// Environment variables that set flags: `OZU_<flag name>`.
constexpr std::string_view kEnvironmentPrefix = "OZU_";
// Applies environment variables named `OZU_<flag name>` to flags the command line did not set. A variable of that
// prefix that names no flag is kept for TakeFlagWarnings, unless its name is in capitals alone and no flag's in
// another case (such a name is another tool's: flags are named in lower case).
void ApplyEnvironment();
// A path flag refuses a longer value (the system's limit, PATH_MAX less its ending zero).
constexpr size_t kMaxPathBytes = 4095;
// Tables deeper than this in a configuration file make it unreadable (the parser would follow them by recursion).
constexpr size_t kMaxConfigDepth = 16;
// A larger configuration file is refused unread (hand-written ones are a few kilobytes).
constexpr uint64_t kMaxConfigBytes = 1 << 20;
// Loads a TOML file: every key (at any table depth but the log set-up's `[Logging.categories]`) that names a flag
// sets it, unless the environment or the command line already did; a relative path given to a path flag is taken
// from the file's folder. False when the file cannot be read (not a
// regular file, larger than kMaxConfigBytes, a read error) or parsed (the reason, with the file and line, is
// logged); a value its flag refuses is kept for TakeFlagErrors, an unknown key and a value no flag takes (an
// array, a date) for TakeFlagWarnings, each with the file and line.
bool LoadConfig(const std::filesystem::path& path);
// Writes the current values of the named flags into the TOML file and changes nothing else in it: a value the file
// gives (every copy of the key, at any depth) is replaced where it stands, a flag it lacks is added under the table
// of its category; comments, order, other keys and tables stay as they were. A path is written whole (a relative one
// is taken from the working folder), so it means what it meant here. A file that does not exist is made; one that
// cannot be read or does not parse is never overwritten, nor is one the user may not write, nor one that the next
// start would refuse (larger than kMaxConfigBytes, a path longer than kMaxPathBytes once made whole). A config
// that is a link stays one: the file it names is saved. The new file replaces the old one by a rename, keeping its
// mode, so an interrupted save leaves the old file whole. False with the reason (naming the file) in `error`.
bool SaveConfig(const std::filesystem::path& path, const std::vector<std::string>& names, std::string* error);
// Removes the temporary files that a save of the config at `path` killed half-way left beside the file it saves;
// returns how many went.
int RemoveInterruptedConfigSaves(const std::filesystem::path& path);
// The values refused while reading the command line, the environment and configuration files since the last call,
// one message each naming the flag, where the value came from and what was expected.
std::vector<std::string> TakeFlagErrors();
// The unknown flags of the command line ("Unknown flag --name=value (ignored)") and what configuration files gave
// that no flag takes, since the last call, for the log.
std::vector<std::string> TakeFlagWarnings();

// Sets a flag from text and runs its change callbacks; false for an unknown flag or an invalid value.
bool SetFlag(std::string_view name, std::string_view value);
// SetFlag for the settings overlay: the flag is then one a save writes. False, with the message in `error`, for a
// value the flag refuses, an unknown flag or one for scripts.
bool SetFlagFromSettings(std::string_view name, std::string_view value, std::string* error);
// The flags set through the settings overlay since start-up, by name.
std::vector<std::string> FlagsChangedInSettings();
// Marks a registered flag as one for tests and scripts (FlagEntry::for_scripts); false when there is none.
bool MarkForScripts(std::string_view name);
std::optional<std::string> GetFlag(std::string_view name);
std::vector<FlagInfo> ListFlags();

// Registers a callback run after the flag changes; returns an id for UnregisterChangeCallback.
int RegisterChangeCallback(std::string_view name, ChangeCallback callback);
void UnregisterChangeCallback(int id);

// Where in a configuration file the flag's current value was given, as "<file>:<line>"; empty when it came from
// elsewhere (the command line, the environment, its default).
std::string ConfigPlaceOf(std::string_view name);

// Forgets where values came from and which the settings overlay set (tests run several start-ups in one process).
void ResetSourcesForTesting();

// Boolean text rule shared by the flags and their callbacks: exactly "1", "yes" or "true" is true.
bool ParseBoolText(std::string_view text);
// A boolean flag's value: "1", "yes" or "true"; "0", "no" or "false"; anything else is no value.
std::optional<bool> ParseStrictBool(std::string_view text);

// Keeps a flag registered from static initialisation until process exit.
class FlagRegistrar {
 public:
  explicit FlagRegistrar(FlagEntry entry);
  ~FlagRegistrar();
  FlagRegistrar(const FlagRegistrar&) = delete;
  FlagRegistrar& operator=(const FlagRegistrar&) = delete;

 private:
  std::string name_;
};

// The declaration of each kind of flag, as the definition macros make it; `rule` narrows what the type takes, and
// "{range}" in the description stands for its range.
FlagEntry MakeBoolFlag(const char* name, bool* storage, const char* category, const char* description);
FlagEntry MakeInt32Flag(const char* name, int32_t* storage, const char* category, const char* description,
                        FlagRule rule = Range(INT32_MIN, INT32_MAX));
FlagEntry MakeUint32Flag(const char* name, uint32_t* storage, const char* category, const char* description,
                         FlagRule rule = Range(0, UINT32_MAX));
// A whole number or nothing (an empty value), written as text.
FlagEntry MakeOptionalUint32Flag(const char* name, std::optional<uint32_t>* storage, const char* category,
                                 const char* description, FlagRule rule = Range(0, UINT32_MAX).OrEmpty());
FlagEntry MakeDoubleFlag(const char* name, double* storage, const char* category, const char* description);
FlagEntry MakeStringFlag(const char* name, std::string* storage, int type, const char* category,
                         const char* description, FlagRule rule = {});
inline FlagEntry MakeTextFlag(const char* name, std::string* storage, const char* category, const char* description,
                              FlagRule rule = {}) {
  return MakeStringFlag(name, storage, kFlagString, category, description, std::move(rule));
}
inline FlagEntry MakePathFlag(const char* name, std::string* storage, const char* category, const char* description,
                              FlagRule rule = {}) {
  return MakeStringFlag(name, storage, kFlagPath, category, description, std::move(rule));
}

// String flags may be written by the settings overlay while another thread reads them; read them through this.
std::string ReadString(const std::string& storage);
void WriteString(std::string& storage, std::string_view text);

}  // namespace vos::cvar

// A flag in one declaration: its name, default, category and help, and, after them, a FlagRule where the type
// alone takes too much: VOS_DEFINE_int32(start_mode, -1, "Testing", "... ({range}) ...", Range(0, 7).Or(-1, ...)).
#define VOS_DEFINE_FLAG_(type, maker, name, value, category, description, ...)        \
  namespace vos::cvar {                                                              \
  type FLAGS_##name = value;                                                         \
  static FlagRegistrar flag_registrar_##name(                                        \
      maker(#name, &FLAGS_##name, category, description __VA_OPT__(, ) __VA_ARGS__)); \
  }
#define VOS_DEFINE_bool(name, value, category, description) \
  VOS_DEFINE_FLAG_(bool, MakeBoolFlag, name, value, category, description)
#define VOS_DEFINE_int32(name, value, category, description, ...) \
  VOS_DEFINE_FLAG_(int32_t, MakeInt32Flag, name, value, category, description __VA_OPT__(, ) __VA_ARGS__)
#define VOS_DEFINE_uint32(name, value, category, description, ...) \
  VOS_DEFINE_FLAG_(uint32_t, MakeUint32Flag, name, value, category, description __VA_OPT__(, ) __VA_ARGS__)
// Empty by default.
#define VOS_DEFINE_optional_uint32(name, category, description, ...)                             \
  VOS_DEFINE_FLAG_(std::optional<uint32_t>, MakeOptionalUint32Flag, name, std::nullopt, category, \
                   description __VA_OPT__(, ) __VA_ARGS__)
#define VOS_DEFINE_string(name, value, category, description, ...) \
  VOS_DEFINE_FLAG_(std::string, MakeTextFlag, name, value, category, description __VA_OPT__(, ) __VA_ARGS__)
#define VOS_DEFINE_path(name, value, category, description, ...) \
  VOS_DEFINE_FLAG_(std::string, MakePathFlag, name, value, category, description __VA_OPT__(, ) __VA_ARGS__)

// After a VOS_DEFINE_* in the same file: the flag is for tests and scripts (FlagEntry::for_scripts).
#define VOS_FOR_SCRIPTS(name) \
  namespace vos::cvar {       \
  [[maybe_unused]] static const bool flag_for_scripts_##name = MarkForScripts(#name); \
  }

#define VOS_DECLARE_bool(name) \
  namespace vos::cvar {        \
  extern bool FLAGS_##name;    \
  }
#define VOS_DECLARE_int32(name) \
  namespace vos::cvar {         \
  extern int32_t FLAGS_##name;  \
  }
#define VOS_DECLARE_uint32(name) \
  namespace vos::cvar {          \
  extern uint32_t FLAGS_##name;  \
  }
#define VOS_DECLARE_string(name)    \
  namespace vos::cvar {             \
  extern std::string FLAGS_##name;  \
  }
#define VOS_DECLARE_path(name) VOS_DECLARE_string(name)
#define VOS_DECLARE_optional_uint32(name)          \
  namespace vos::cvar {                           \
  extern std::optional<uint32_t> FLAGS_##name;    \
  }
