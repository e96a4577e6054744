// Host folders and existence tests where "not found" is an answer and every other error is raised.
#pragma once

#include <filesystem>

namespace vos::filesystem {

// Folder of the running executable.
std::filesystem::path GetExecutableFolder();
// The user's data folder ($XDG_DATA_HOME, else ~/.local/share).
std::filesystem::path GetUserFolder();

// False for the not-found results (no such file, a path component that is not a folder, a name too long);
// raises std::filesystem::filesystem_error for the operation "exists" on any other error.
bool PathExists(const std::filesystem::path& path);
// The status, with not-found as file_type::not_found; raises filesystem_error for the operation "status" on any
// other error.
std::filesystem::file_status QueryStatus(const std::filesystem::path& path);

}  // namespace vos::filesystem
