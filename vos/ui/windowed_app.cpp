/*
 * Turns a list of option names and a list of argument values into one lookup map.
 */
#include "vos/ui/windowed_app.h"

#include <algorithm>

namespace vos::ui {

std::map<std::string, std::string> PairPositionalOptions(const std::vector<std::string>& names,
                                                         const std::vector<std::string>& values) {
  std::map<std::string, std::string> options;
  // Three names and two values give n = 2, so the third name gets no key.
  size_t n = std::min(names.size(), values.size());
  for (size_t i = 0; i < n; ++i) options[names[i]] = values[i];
  return options;
}

}  // namespace vos::ui
