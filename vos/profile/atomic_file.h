// The stores' files over their life on disk: replaced whole (the bytes go to a temporary file beside the old one,
// are flushed to the disk, and the temporary file is renamed over it, then the folder is flushed so the rename
// itself survives), set aside when damaged, and the temporaries of a killed save removed at the next start.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "vos/filesystem/filesystem.h"

namespace vos::system::xam {

using ::vos::filesystem::WriteFileAtomically;
// Moves a damaged file to "<name>.damaged" (or ".damagedN", never over an earlier one) and says what happened, for
// the log: "set aside as X", or why it could not be and that it stays where it was.
std::string SetAsideDamaged(const std::filesystem::path& path);
// Removes what a writer killed mid-save left in `folder` (never below it) beside the files whose names `saved`
// accepts: "<name>.<pid>.<n>.tmp" of a process that is no longer running, and "<name>.tmp", the one fixed name
// earlier versions wrote. A folder holds the user's own files too: no other name is touched. Returns how many went.
int RemoveStaleTemporaries(const std::filesystem::path& folder, const std::function<bool(std::string_view)>& saved);
// The folders directly in `folder` whose names `named` accepts, never a link (none when `folder` is a link or
// cannot be read).
std::vector<std::filesystem::path> FoldersIn(const std::filesystem::path& folder,
                                             const std::function<bool(std::string_view)>& named);
// Exactly `digits` characters of 0-9 and A-F: the names the stores give players, titles and settings.
bool IsUpperHex(std::string_view text, size_t digits);

}  // namespace vos::system::xam
