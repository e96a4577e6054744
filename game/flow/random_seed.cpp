// Our own switch for replays: a fixed seed of the game's random generator in place of the tick count.
#include <string>

#include "flow/main_loop.h"
#include "vos/cvar/cvar.h"
#include "vos/kernel/system_library.h"
#include "vos/logging/log.h"

VOS_DEFINE_string(random_seed, "", "Testing",
                  "Seed of the game's random generator (0 to 4294967295); empty = from the tick count at start-up");
VOS_FOR_SCRIPTS(random_seed);

namespace ozu {

uint32_t StartupTickOrSeedFlag() {
  std::string text = vos::cvar::FLAGS_random_seed;
  if (text.empty()) return vos::kernel::ReadTickCount();
  size_t used = 0;
  unsigned long long value = 0;
  bool ok = text.find_first_not_of("0123456789") == std::string::npos;
  if (ok) {
    try {
      value = std::stoull(text, &used);
    } catch (...) {
      ok = false;
    }
  }
  if (!ok || used != text.size() || value > 0xFFFFFFFFull) {
    std::string message = "--random_seed=" + text + " is not a seed: give a whole number from 0 to 4294967295.";
    vos::kernel::ShowFatalErrorAndExit(message.c_str());
  }
  vos::logging::Core()->info("random_seed: the random generator starts from seed {}", value);
  return uint32_t(value);
}

}  // namespace ozu
