// Our own start-up switch for tests and replays: the game begins a round of the given mode at once, through the
// calls the front end makes when a player picks a mode.
#include <string>

#include "core/mode_presets.h"
#include "flow/flow_steps.h"
#include "front_end/front_end.h"
#include "vos/cvar/cvar.h"
#include "vos/logging/log.h"

// Refused where it is given, as any flag's value, before the display is looked for: a person without one would
// mend that first and only then learn the mode was wrong.
VOS_DEFINE_int32(start_mode, -1, "Testing",
                 "Begin a round of this game mode ({range}) at start-up, as the front end would for pad 0; -1 = off",
                 Range(0, ozu::kModePresetCount - 1, "a game mode").Or(-1, "to start in the front end"));
VOS_FOR_SCRIPTS(start_mode);

namespace ozu {

void ApplyStartModeFlag() {
  int32_t mode = vos::cvar::FLAGS_start_mode;
  if (mode == -1) return;  // the flag takes only -1 or a mode
  vos::logging::Core()->info("start_mode: starting a round of mode {} for pad 0", mode);
  StartGameFromFrontEnd(ModePresetAddress(mode), 0);
}

}  // namespace ozu
