// The log's levels per category, as the configuration file the flags were read from sets them.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <toml++/toml.h>

namespace vos::logging {

// The [Logging.categories] table of `config` (category name to level text), read from the file at `path`; empty when
// it has no such table. A category whose level is not one is left out and named in `errors`, with its line; a key
// that names no category (neither one of kLogCategories nor one registered by then) is left out and named in
// `warnings`, with its line and the categories there are.
std::map<std::string, std::string> CategoryLevels(const toml::table& config, const std::filesystem::path& path,
                                                  std::vector<std::string>* errors = nullptr,
                                                  std::vector<std::string>* warnings = nullptr);

}  // namespace vos::logging
