// Where the spawner puts an entity and which way it faces: random points away from the ships (or within a band of
// distances), the corner and edge point nearest the earliest ship, and random quarter-turn headings. Stateless;
// every random number comes from g_random in a fixed order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/random.h"
#include "foundation/random_spawn_position.h"

namespace ozu {

// A point on an arena edge and the heading that faces into the arena.
struct EdgeSpawnPoint {
  /* 0x0 */ be<float> x;
  /* 0x4 */ be<float> y;
  /* 0x8 */ be<float> heading;
};
static_assert(offsetof(EdgeSpawnPoint, heading) == 8);
static_assert(sizeof(EdgeSpawnPoint) == 12);

// lo + (draw mod (hi - lo)); an empty range gives lo without a draw.
int32_t RandomIntInRange(RandomGenerator* generator, int32_t lo, int32_t hi);
// One of the four quarter-turn headings, reduced into the turn centred on 0 (one draw).
float RandomQuarterTurn();
// A random arena point at least `distance` from where each live ship (the first four) will be after kLeadTime;
// the 32nd point drawn when none fits. Returns result (two floats).
be<float>* PickSpawnPointAwayFromPlayers(be<float>* result, float distance);
// The same with every predicted ship between min and max away.
be<float>* PickSpawnPointAwayFromPlayersVariant(be<float>* result, float min, float max);
// The arena corner nearest the earliest live ship; a random corner without one.
be<float>* NearestCornerToEarliestPlayer(be<float>* result);
// Edge 0 -x, 1 +x, 2 -y, 3 +y: the edge point level with the player, kept within the corner span.
EdgeSpawnPoint* EdgePointNearPlayer(EdgeSpawnPoint* result, int32_t edge, const be<float>* player);
// The nearest edge point to the earliest live ship; the origin with a random heading without one.
EdgeSpawnPoint* PickPointNearEarliestPlayer(EdgeSpawnPoint* result);

}  // namespace ozu
