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
// The whole file, or nothing when it does not exist or cannot be read.
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::filesystem::path& path);

}  // namespace vos::system::xam
