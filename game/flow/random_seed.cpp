// Our own switch for replays: a fixed seed of the game's random generator in place of the tick count.
#include <charconv>
#include <string>

#include "flow/main_loop.h"
#include "vos/cvar/cvar.h"
#include "vos/kernel/system_library.h"
#include "vos/logging/log.h"

namespace vos::cvar {
std::string FLAGS_random_seed;
namespace {
// Refused where it is given, before the display is looked for, as the other flags' values are.
FlagEntry RandomSeedFlag() {
  FlagEntry entry = MakeStringFlag("random_seed", &FLAGS_random_seed, kFlagString, "Testing",
                                   "Seed of the game's random generator (0 to 4294967295); empty = from the tick "
                                   "count at start-up");
  entry.setter = [](std::string_view text) {
    uint32_t seed = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seed);
    if (!text.empty() && (ec != std::errc() || end != text.data() + text.size())) return false;
    WriteString(FLAGS_random_seed, text);
    return true;
  };
  entry.expected = " (expected a whole number from 0 to 4294967295, or empty for a seed from the clock)";
  return entry;
}
FlagRegistrar flag_registrar_random_seed(RandomSeedFlag());
}  // namespace
}  // namespace vos::cvar
VOS_FOR_SCRIPTS(random_seed);

namespace ozu {

uint32_t StartupTickOrSeedFlag() {
  const std::string text = vos::cvar::FLAGS_random_seed;
  if (text.empty()) return vos::kernel::ReadTickCount();
  uint32_t value = 0;  // the flag takes only a whole number that fits
  std::from_chars(text.data(), text.data() + text.size(), value);
  vos::logging::Core()->info("random_seed: the random generator starts from seed {}", value);
  return value;
}

}  // namespace ozu
