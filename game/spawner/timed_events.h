// The timed power-up of games with two or more player slots: the spawn director runs the game object's
// countdown and calls SpawnDirector::UpdateTimedEvents each time it runs out (reloading it with
// kTimedEventPeriod). The power-up helps the slot that is strictly last: usually it appears beside one of that
// slot's ships, otherwise well away from every ship.
#pragma once

#include <cstdint>

#include "entities/spawner_constants.h"

namespace ozu {

// Title constants of the timed event (kTimedEventPeriod, kPowerUpNearChance, kPowerUpOffset and kHalfTurn are
// shared with the directors, in entities/spawner_constants.h).
constexpr float kPowerUpSpacing = 200.0f;  // the away point's distance from the ships
constexpr int32_t kTrailingMemberTries = 5;
constexpr int32_t kNearPointTries = 10;

}  // namespace ozu
