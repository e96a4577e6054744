// Reading a configuration file the way the flags and the log set-up both do.
#pragma once

#include <toml++/toml.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace vos::cvar {

// Parses the file, refusing one nested deeper than kMaxConfigDepth before the parser sees it; on failure `error`
// names the file and the line. `text`, if given, gets the file's text.
bool ReadConfigFile(const std::filesystem::path& path, toml::table* out, std::string* error,
                    std::string* text = nullptr);
// The same for the text of the file at `path`, already read.
bool ParseConfigText(const std::string& text, const std::filesystem::path& path, toml::table* out,
                     std::string* error);
// The key that sets no flag however it is written: the log set-up's levels per category.
constexpr std::string_view kCategoryLevelsTable = "Logging.categories";

}  // namespace vos::cvar
