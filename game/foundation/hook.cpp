/*
 * Logs the missing hook's name, flushing so the line survives the abort.
 */
#include "foundation/hook.h"

#include <cstdlib>

#include "vos/logging/log.h"

namespace ozu {

void MissingHook(const char* name) {
  vos::logging::Core()->critical("Hook not installed: {}", name);
  vos::logging::Flush();
  std::abort();
}

}  // namespace ozu
