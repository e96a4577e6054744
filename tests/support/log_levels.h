#pragma once
// What a logger lets through, read back from what it writes.
#include <string>

#include "support/guest_fixture.h"
#include "vos/logging/logging.h"

namespace ozu::test {

// The lowest level whose line a category's logger lets through (6: none).
inline int LowestLogged(vos::logging::Logger* logger, const std::string& tag) {
  LogCapture log;
  for (int level = 0; level < 6; ++level) logger->log(vos::logging::Level(level), "{} at {}", tag, level);
  for (int level = 0; level < 6; ++level)
    if (log.Contains(tag + " at " + std::to_string(level))) return level;
  return 6;
}

}  // namespace ozu::test
