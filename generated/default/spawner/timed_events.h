// The timed power-up of games with two or more player slots: the spawn director runs the game object's
// countdown and calls SpawnDirector::UpdateTimedEvents each time it runs out (reloading it with
// kTimedEventPeriod). The power-up helps the slot that is strictly last: usually it appears beside one of that
// slot's ships, otherwise well away from every ship.
#pragma once

#include <cstdint>

namespace ozu {

// Title constants of the timed event.
constexpr float kTimedEventPeriod = 20.0f;        // seconds between two timed power-ups
constexpr float kPowerUpSpacing = 200.0f;         // the away point's distance from the ships
constexpr float kPowerUpNearChance = 0.25f;       // draws at or below it take the away point
constexpr float kPowerUpOffset = 100.0f;          // distance of a near point from the trailing ship
constexpr float kHalfTurn = 3.14159274f;
constexpr int32_t kTrailingMemberTries = 5;
constexpr int32_t kNearPointTries = 10;

}  // namespace ozu
