// Loading the configuration file at start-up, where a file that does not parse is an error of the run.
#pragma once

#include <filesystem>
#include <string>

#include <toml++/toml.h>

namespace vos::cvar {

// As LoadConfig, but the reason a file cannot be read or parsed (with the file and line) goes to `error` instead
// of the log, for the caller to report with the other refused values. `table` (when given) gets the file as it was
// read, for the settings that are not flags (the log's categories): the file is read once.
bool LoadConfig(const std::filesystem::path& path, std::string* error, toml::table* table = nullptr);

}  // namespace vos::cvar
