// Files of the title's devices: "game:\" (and the drive form "d:\") name the game data folder, "user:\" the
// user data folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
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

// The system's error of the latest CreateFileWrapper, whichever thread made it: 0 when it opened, or when it failed
// for a cause of its own (a refused path); what a data error that follows it is said as.
int LastFileOpenError();
// For the title's other readers of game files (textures): the outcome of their open, as CreateFileWrapper keeps it.
void NoteFileOpenError(int error);
// For an open that the limit of open files refused (EMFILE, ENFILE): that cause, with the limit in force, for a
// message after the file's name; empty for any other error. The data is not at fault there.
std::string OpenFilesLimitReason(int error);

}  // namespace vos::kernel
