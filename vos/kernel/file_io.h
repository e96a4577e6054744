// Files of the title's devices: "game:\" (and the drive form "d:\") name the game data folder, "user:\" the
// user data folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace vos::kernel {

// The game data folder the devices map to; empty (the default) uses the game_data_root flag.
void SetGameFolder(std::filesystem::path folder);
std::filesystem::path GameFolder();

// The user data folder that "user:\" maps to; empty (the default) maps nothing.
void SetUserFolder(std::filesystem::path folder);
std::filesystem::path UserFolder();

// Host path of a console path, or none when the device is unknown, the folder is not set, or the path would leave
// the folder (through "..", an absolute part or a link).
std::optional<std::filesystem::path> MapConsolePath(std::string_view console_path);

}  // namespace vos::kernel
