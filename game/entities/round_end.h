// The decided end of a round as the play field and the world update ask for it: the end countdown, a second
// longer when a mode award the player can still earn is due. The guest knows it as a member of the game flow's
// record ("GameFlow::StartEndCountdown", state/game_flow.h), under which name it is registered.
#pragma once

#include <cstdint>

namespace ozu {

// From play or pause only, and never restarting a running countdown.
void StartEndCountdown(int32_t reason);

}  // namespace ozu
