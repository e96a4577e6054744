// Reading a configuration file the way the flags and the log set-up both do.
#pragma once

#include <toml++/toml.h>

#include <filesystem>
#include <string>

namespace vos::cvar {

// Parses the file, refusing one nested deeper than kMaxConfigDepth before the parser sees it; on failure `error`
// names the file and the line.
bool ReadConfigFile(const std::filesystem::path& path, toml::table* out, std::string* error);

}  // namespace vos::cvar
