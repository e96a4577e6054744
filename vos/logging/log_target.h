// Which file the log may be written to: the program appends to its own log and never writes into anything else.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace vos::logging {

// A log at least this long moves to "<file>.1" (replacing an older copy) before the next run appends.
constexpr uintmax_t kRotateLogBytes = 16u << 20;
// Why `path` must not be opened as the log (empty when it may): a file that exists and does not start with one of
// our log lines belongs to someone else; a link that leads nowhere, the file's or a folder's on its way, is named.
std::string CheckLogTarget(const std::filesystem::path& path);

}  // namespace vos::logging
