// Replacing a stored file so that a crash at any moment leaves either the old contents or the new, never a mix:
// the bytes go to a temporary file beside it, are flushed to the disk, and the temporary file is renamed over the
// old one (then the folder is flushed so the rename itself survives).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vos::system::xam {

// False (and the old file untouched) when any step fails; `error` then says which.
bool WriteFileAtomically(const std::filesystem::path& path, const std::vector<uint8_t>& data,
                         std::string* error = nullptr);
// Moves a damaged file to "<name>.damaged" (or ".damagedN", never over an earlier one) and says what happened, for
// the log: "set aside as X", or why it could not be and that it stays where it was.
std::string SetAsideDamaged(const std::filesystem::path& path);
// Removes the temporary files that a writer killed mid-save left in `folder` and below: "<name>.<pid>.<n>.tmp" of
// a process that is no longer running, and the old fixed "leaderboards.bin.tmp". Returns how many went.
int RemoveStaleTemporaries(const std::filesystem::path& folder);
// The whole file, or nothing when it does not exist or cannot be read.
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::filesystem::path& path);

}  // namespace vos::system::xam
