/*
 * Places the timed power-up. UpdateTimedEvents first picks a point away from the players, then on
 * a random draw lets NearTrailingShip replace it with one beside a ship of the last-placed slot.
 * That helper writes the point only when it succeeds, so its result can be ignored and the away
 * point stands.
 */
#include "spawner/timed_events.h"

#include <cmath>

#include "cue/cue_playback.h"
#include "effects/arena_bounds.h"
#include "entities/spawn_placement.h"
#include "foundation/random.h"
#include "pickups/power_up.h"
#include "pickups/slot_order.h"
#include "spawner/spawn_director.h"
#include "state/game_object.h"
#include "vos/memory/guest_heap.h"

namespace ozu {

namespace {
constexpr uint32_t kCueTimedPowerUp = 96;

// A point beside one ship of the trailing slot; false when there is no such slot, ship or free point.
bool NearTrailingShip(be<float>* point) {
  SlotOrder order;
  SlotOrder::Init(&order);
  SortPlayerSlots(&order);
  const int32_t count = order.count;
  // The last slot in the order counts only if its standing is marked trailing.
  if (count < 2 || order.standings[count - 1] != kStandingTrailing) return false;
  const int32_t slot = order.slots[count - 1];
  if (slot < 0 || slot >= kMaxPlayers) return false;
  const ScoreRecord& trailing = g_game_object->scores[slot];
  const int32_t members = trailing.member_count;
  if (members <= 0) return false;
  const WorldObject* ship = nullptr;
  // Picks can repeat, so all the tries may miss even when some member has a ship.
  for (int32_t attempt = 0; attempt < kTrailingMemberTries && !ship; ++attempt) {
    const uint32_t pick = RandomGenerator::Next(g_random.get()) % uint32_t(members);
    // Only the four member entries exist; a larger count names no further player.
    if (pick >= uint32_t(kMaxPlayers)) continue;
    const int32_t user = trailing.members[pick];
    if (user < 0 || user >= kMaxPlayers) continue;
    ship = vos::GuestToHost<const WorldObject>(g_game_object->records[user].ship);
  }
  if (!ship) return false;
  const float extent = *g_arena_extent;
  for (int32_t attempt = 0; attempt < kNearPointTries; ++attempt) {
    const float s = std::fma(float(RandomGenerator::Next(g_random.get())), kRandomUnitScale, -1.0f);
    const float angle = s * kHalfTurn;
    const float x = ship->x + float(std::cos(double(angle))) * kPowerUpOffset;
    const float y = ship->y + float(std::sin(double(angle))) * kPowerUpOffset;
    // A ship near an edge or corner rejects many angles, hence the repeated draws; the point must
    // fit on both axes.
    if (std::fabs(x) <= extent && std::fabs(y) <= extent) {
      point[0] = x;
      point[1] = y;
      return true;
    }
  }
  return false;
}

}  // namespace

void SpawnDirector::UpdateTimedEvents() {
  be<float> point[2];
  PickSpawnPointAwayFromPlayers(point, kPowerUpSpacing);
  const float u = float(RandomGenerator::Next(g_random.get())) * kRandomFloatScale;
  if (!(u <= kPowerUpNearChance)) NearTrailingShip(point);
  PlaySoundCue(kCueTimedPowerUp);
  // The cue has already played by now, so a failed allocation leaves a sound without a power-up.
  if (uint32_t memory = vos::GuestNew(kPowerUpBytes))
    PowerUp::Construct(vos::GuestToHost<PowerUp>(memory), point, kPowerUpRandom);
}

VOS_GUEST_FUNCTION(SpawnDirector::UpdateTimedEvents);

}  // namespace ozu
