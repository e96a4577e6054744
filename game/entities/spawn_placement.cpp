/*
 * Fills a caller-supplied buffer with a point and returns the same pointer. The two away-from-ship
 * searches share PickAway, which tests random candidates against one snapshot of predicted ship
 * positions and takes the distance rule as a callable. The corner and edge pickers instead compare
 * four fixed candidates around the ship that FindEarliestPlayer returns and keep the closest.
 * Distances stay squared throughout, so limits are squared before comparison and no root is taken.
 */
#include "entities/spawn_placement.h"

#include <cmath>

#include "effects/arena_bounds.h"
#include "entities/entity_lists.h"
#include "entities/player_ship.h"
#include "entities/spawner_constants.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

namespace {
// Where the first four live ships will be after kLeadTime.
int32_t PredictShips(float (&predicted)[kPredictedShips][2]) {
  for (auto& p : predicted) p[0] = p[1] = 0.0f;
  int32_t count = 0;
  ForEachInList(kListPlayerShips, [&](WorldObject* ship) {
    // The return leaves the lambda, not the walk, so dead ships take no slot and the count test
    // keeps later ships from writing past the array.
    if (ship->Has(kFlagDead) || count >= kPredictedShips) return;
    predicted[count][0] = ship->x + ship->vx * kLeadTime;
    predicted[count][1] = ship->y + ship->vy * kLeadTime;
    ++count;
  });
  return count;
}

float SquaredDistance(const float* ship, const be<float>* p) {
  float dy = ship[1] - float(p[1]);
  float dx = ship[0] - float(p[0]);
  return dy * dy + dx * dx;
}

// Each candidate is stored in result before it is tested, so the last one drawn remains when all
// tries fail. With no live ship the first candidate is accepted.
template <typename Fits>
be<float>* PickAway(be<float>* result, Fits&& fits) {
  float predicted[kPredictedShips][2];
  const int32_t count = PredictShips(predicted);
  result[0] = 0.0f;
  result[1] = 0.0f;
  for (int32_t attempt = 0; attempt < kAwayPointTries; ++attempt) {
    be<float> p[2];
    RandomArenaPoint(p);
    result[0] = float(p[0]);
    result[1] = float(p[1]);
    bool accepted = true;
    for (int32_t i = 0; i < count && accepted; ++i) accepted = fits(SquaredDistance(predicted[i], p));
    if (accepted) break;
  }
  return result;
}

float ClampX(float v) {
  // The test uses the corner but the result is the edge limit: at or past the corner v becomes
  // -580 or 580, and inside it passes unchanged.
  if (v <= kArenaCornerNegX) return float(kEdgeLimitNegX);
  if (v >= kArenaCornerPosX) return float(kEdgeLimitPosX);
  return v;
}
float ClampY(float v) {
  if (v <= kArenaCornerNegY) return float(kEdgeLimitNegY);
  if (v >= kArenaCornerPosY) return float(kEdgeLimitPosY);
  return v;
}
}  // namespace

int32_t RandomIntInRange(RandomGenerator* generator, int32_t lo, int32_t hi) {
  // An empty range would divide by zero; no caller passes one.
  if (hi <= lo) return lo;
  uint32_t n = RandomGenerator::Next(generator);
  // hi is exclusive. Unsigned arithmetic keeps a wide span from overflowing: lo -5, hi 5 and draw
  // 23 give span 10, remainder 3, result -2.
  return int32_t(uint32_t(lo) + n % (uint32_t(hi) - uint32_t(lo)));
}

float RandomQuarterTurn() {
  uint32_t q = RandomGenerator::Next(g_random.get()) & 3;
  float a = float(q) * kHalfTurn;
  a = a * 0.5f;
  // Subtracting the nearest whole turn wraps the angle: q = 3 gives t = 0.75, then -0.25, a
  // heading of about -1.571. For q = 2 the float half turn puts t just above 0.5, so it rounds up
  // and yields about -3.142.
  double t = double(a) * kInvFullTurn;
  return float((t - std::nearbyint(t)) * kFullTurn);
}

be<float>* PickSpawnPointAwayFromPlayers(be<float>* result, float distance) {
  const float limit = distance * distance;
  // A point exactly at the limit is accepted: distance 200 gives 40000, and an offset of (120,
  // 160) also gives 40000.
  return PickAway(result, [limit](float d) { return !(d < limit); });
}

be<float>* PickSpawnPointAwayFromPlayersVariant(be<float>* result, float min, float max) {
  const float lo = min * min, hi = max * max;
  return PickAway(result, [lo, hi](float d) { return !(d < lo) && !(d > hi); });
}

be<float>* NearestCornerToEarliestPlayer(be<float>* result) {
  WorldObject* ship = FindEarliestPlayer();
  if (!ship) {
    GetArenaCorner(result, RandomGenerator::Next(g_random.get()) & 3);
    return result;
  }
  float kept = 0.0f;
  for (uint32_t i = 0; i < 4; ++i) {
    be<float> c[2];
    GetArenaCorner(c, i);
    float dy = ship->y - c[1], dx = ship->x - c[0];
    float d = dy * dy + dx * dx;
    // The first corner seeds kept; the strict comparison then leaves ties with the lower index.
    if (i == 0 || d < kept) {
      kept = d;
      result[0] = float(c[0]);
      result[1] = float(c[1]);
    }
  }
  return result;
}

EdgeSpawnPoint* EdgePointNearPlayer(EdgeSpawnPoint* result, int32_t edge, const be<float>* player) {
  switch (edge) {
    case 0:
      *result = {kArenaCornerNegX, ClampY(player[1]), 0.0f};
      break;
    case 1:
      *result = {kArenaCornerPosX, ClampY(player[1]), kHeadingPosX};
      break;
    case 2:
      *result = {ClampX(player[0]), kArenaCornerNegY, kHeadingNegY};
      break;
    case 3:
      *result = {ClampX(player[0]), kArenaCornerPosY, kHeadingPosY};
      break;
    // Any other edge gives the origin and consumes one random draw; PickPointNearEarliestPlayer
    // passes 0 to 3 and so never draws here.
    default:
      *result = {0.0f, 0.0f, RandomQuarterTurn()};
      break;
  }
  return result;
}

EdgeSpawnPoint* PickPointNearEarliestPlayer(EdgeSpawnPoint* result) {
  WorldObject* ship = FindEarliestPlayer();
  if (!ship) {
    *result = {0.0f, 0.0f, RandomQuarterTurn()};
    return result;
  }
  const be<float> position[2] = {float(ship->x), float(ship->y)};
  float kept = 0.0f;
  for (int32_t edge = 0; edge < 4; ++edge) {
    EdgeSpawnPoint e;
    EdgePointNearPlayer(&e, edge, position);
    float dx = ship->x - e.x, dy = ship->y - e.y;
    float d = dx * dx + dy * dy;
    if (edge == 0 || d < kept) {
      kept = d;
      *result = e;
    }
  }
  return result;
}

VOS_GUEST_FUNCTION(RandomIntInRange);
VOS_GUEST_FUNCTION(RandomQuarterTurn);
VOS_GUEST_FUNCTION(PickSpawnPointAwayFromPlayers);
VOS_GUEST_FUNCTION(PickSpawnPointAwayFromPlayersVariant);
VOS_GUEST_FUNCTION(NearestCornerToEarliestPlayer);
VOS_GUEST_FUNCTION(EdgePointNearPlayer);
VOS_GUEST_FUNCTION(PickPointNearEarliestPlayer);

}  // namespace ozu
