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
namespace {
// An optional folder: a name that is no folder would be taken as "none given" without a word.
FlagRule ExistingFolderOrEmpty() {
  return Check(
             [](std::string_view text) {
               std::error_code ec;
               return std::filesystem::is_directory(std::filesystem::path(text), ec);
             },
             "an existing folder")
      .OrEmpty();
}
}  // namespace
}  // namespace vos::cvar

VOS_DEFINE_path(update_data_root, "", "Storage", "Folder of title update data (optional)", ExistingFolderOrEmpty());
VOS_DEFINE_path(metadata_root, "", "Storage", "Folder of title metadata (optional)", ExistingFolderOrEmpty());
// A level the logger does not know would log at another one without a word: refused wherever it is given.
VOS_DEFINE_string(log_level, "info", "Logging", "Log level: trace, debug, info, warning, error, critical or off",
                  Check(logging::IsLevelName, logging::kLevelNames));
VOS_DEFINE_bool(log_verbose, false, "Logging", "Log everything (turns the level info into trace)");
VOS_DEFINE_bool(fullscreen, false, "Display", "Start in full screen");
VOS_DEFINE_uint32(max_frames, 0, "Testing", "Close the window after this many presented frames (0 = never)");
VOS_DEFINE_bool(headless, false, "Testing", "Run without a display: offscreen video, dummy audio, message boxes "
                "logged only");
VOS_FOR_SCRIPTS(max_frames);
VOS_FOR_SCRIPTS(headless);
