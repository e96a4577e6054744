// Our own switch for replays: a fixed seed of the game's random generator in place of the tick count.
#include <optional>

#include "flow/main_loop.h"
#include "vos/cvar/cvar.h"
#include "vos/kernel/system_library.h"
#include "vos/logging/log.h"

// Refused where it is given, before the display is looked for, as the other flags' values are.
VOS_DEFINE_optional_uint32(random_seed, "Testing",
                           "Seed of the game's random generator ({range}); empty = from the tick count at start-up",
                           Range(0, UINT32_MAX).OrEmpty("for a seed from the clock"));
VOS_FOR_SCRIPTS(random_seed);

namespace ozu {

uint32_t StartupTickOrSeedFlag() {
  const std::optional<uint32_t> seed = vos::cvar::FLAGS_random_seed;
  if (!seed) return vos::kernel::ReadTickCount();
  vos::logging::Core()->info("random_seed: the random generator starts from seed {}", *seed);
  return *seed;
}

}  // namespace ozu
