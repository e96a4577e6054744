#include "vos/cvar/runtime_flags.h"

#include <filesystem>
#include <system_error>

#include "vos/logging/logging.h"

VOS_DEFINE_path(game_data_root, "", "Storage", "Folder holding the game's image default.xex and its data files");
VOS_DEFINE_path(user_data_root, "", "Storage", "Folder for saved settings, profiles and the cache (default: the "
                "user data folder's ozu_recompiled)");
VOS_DEFINE_path(cache_root, "", "Storage", "Folder for caches (default: the user data folder's cache)");
VOS_DEFINE_path(log_file, "", "Logging", "Log file; empty writes logs/ozu_recompiled.log beside the executable");

namespace vos::cvar {
std::string FLAGS_update_data_root;
std::string FLAGS_metadata_root;
std::string FLAGS_log_level = "info";
namespace {
// An optional folder: a name that is no folder would be taken as "none given" without a word.
FlagEntry OptionalFolderFlag(const char* name, std::string* storage, const char* description) {
  FlagEntry entry = MakeStringFlag(name, storage, kFlagPath, "Storage", description);
  entry.setter = [storage](std::string_view text) {
    std::error_code ec;
    if (!text.empty() && !std::filesystem::is_directory(std::filesystem::path(text), ec)) return false;
    WriteString(*storage, text);
    return true;
  };
  entry.expected = " (expected an existing folder, or empty)";
  return entry;
}
FlagRegistrar flag_registrar_update_data_root(
    OptionalFolderFlag("update_data_root", &FLAGS_update_data_root, "Folder of title update data (optional)"));
FlagRegistrar flag_registrar_metadata_root(
    OptionalFolderFlag("metadata_root", &FLAGS_metadata_root, "Folder of title metadata (optional)"));

// A level the logger does not know would log at another one without a word: refused wherever it is given.
FlagEntry LogLevelFlag() {
  FlagEntry entry = MakeStringFlag("log_level", &FLAGS_log_level, kFlagString, "Logging",
                                   "Log level: trace, debug, info, warning, error, critical or off");
  entry.setter = [](std::string_view text) {
    if (!logging::IsLevelName(text)) return false;
    WriteString(FLAGS_log_level, text);
    return true;
  };
  entry.expected = std::string(" (expected ") + logging::kLevelNames + ")";
  return entry;
}
FlagRegistrar flag_registrar_log_level(LogLevelFlag());
}  // namespace
}  // namespace vos::cvar

VOS_DEFINE_bool(log_verbose, false, "Logging", "Log everything (turns the level info into trace)");
VOS_DEFINE_bool(fullscreen, false, "Display", "Start in full screen");
VOS_DEFINE_uint32(max_frames, 0, "Testing", "Close the window after this many presented frames (0 = never)");
VOS_DEFINE_bool(headless, false, "Testing", "Run without a display: offscreen video, dummy audio, message boxes "
                "logged only");
VOS_FOR_SCRIPTS(max_frames);
VOS_FOR_SCRIPTS(headless);
