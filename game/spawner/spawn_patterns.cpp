/*
 * Works out the positions and headings of lines, rings, rows, corners and clusters, and asks the
 * entity factory for one entity at each. Fixed shapes go through a small helper that packs the
 * coordinates into the big-endian pair the factory takes; corner and random placements fill such a
 * pair through the placement functions. No state is kept between calls, but the arena size, the
 * ring turn and the player ships are read from shared game data.
 */
#include "spawner/spawn_patterns.h"

#include <cmath>

#include "effects/arena_bounds.h"
#include "entities/player_ship.h"
#include "entities/spawn_placement.h"
#include "entities/spawner_constants.h"
#include "spawner/entity_factory.h"
#include "spawner/spawner_tunables.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

namespace {
void Create(vos::PPCContext& ctx, int32_t type, float x, float y, uint8_t force, float heading) {
  be<float> p[2] = {x, y};
  EnemySpawner::CreateEntity(ctx, type, p, force, heading);
}

// The half-size along a side (the x extent for sides 0 and 1); read afresh before each creation.
float SideHalf(int32_t side) { return side < 2 ? float(*g_arena_extent) : float(*g_arena_bounds); }

// One side from `from` while the coordinate stays below the end (0 for a low half, else the side's half-size); the
// coordinate advances by repeated single-precision addition.
void SideRun(vos::PPCContext& ctx, int32_t type, int32_t side, uint8_t force, float from, bool to_zero) {
  // Only the starting end is sure of the margin. With a half-size of 300, a full side starts at
  // -260 and ends with its twelfth entity at 268, because 316 is past the end. The low half gives
  // six from -260 to -20, and the high half six from 40 to 280.
  for (float c = from; c < (to_zero ? 0.0f : SideHalf(side)); c = c + kWallSpacing) {
    const float w = *g_arena_extent, h = *g_arena_bounds;
    // Each heading points from its side into the arena.
    switch (side) {
      case 0: Create(ctx, type, c, -h, force, kHeadingNegY); break;
      case 1: Create(ctx, type, c, h, force, kHeadingPosY); break;
      case 2: Create(ctx, type, -w, c, force, 0.0f); break;
      case 3: Create(ctx, type, w, c, force, kHeadingPosX); break;
    }
  }
}
}  // namespace

void SpawnLine(vos::PPCContext& ctx, int32_t type, const be<float>* start, const be<float>* end, int32_t count) {
  // This also keeps the division below from seeing a zero count.
  if (count < 1) return;
  const float inv = 1.0f / float(count);
  const float sx = (float(end[0]) - float(start[0])) * inv, sy = (float(end[1]) - float(start[1])) * inv;
  for (int32_t i = 0; i < count; ++i) {
    // The half step puts each entity in the middle of its share of the line, so neither end point
    // is used: four entities from 0 to 100 stand at 12.5, 37.5, 62.5 and 87.5, and a single one
    // stands at 50.
    const float t = float(i) + 0.5f;
    Create(ctx, type, float(start[0]) + t * sx, float(start[1]) + t * sy, 0, 0.0f);
  }
}

void SpawnLineAlongSide(vos::PPCContext& ctx, int32_t type, int32_t side, uint8_t force) {
  // An index outside 0 to 3 must stop here, since the half-size lookup would take a larger one for
  // an x side.
  if (side < 0 || side > 3) return;
  SideRun(ctx, type, side, force, kWallMargin - SideHalf(side), false);
}

void SpawnRowsAlongSide(vos::PPCContext& ctx, int32_t type, int32_t index, uint8_t layout) {
  if (index < 0 || index > 3) return;
  // Both layouts of an index cover the same half-span, on opposite sides.
  static constexpr int32_t kSideOf[2][4] = {{0, 1, 2, 3}, {1, 0, 3, 2}};
  // Running all four indices with one layout puts a half row on every side. Layout 0 fills the low
  // halves of sides 0 and 2 and the high halves of sides 1 and 3; any other layout value swaps the
  // sides within each pair, so index 0 then fills the low half of side 1.
  const int32_t side = kSideOf[layout ? 1 : 0][index];
  const bool low_half = index == 0 || index == 2;
  SideRun(ctx, type, side, 0, low_half ? kWallMargin - SideHalf(side) : kWallMargin, low_half);
}

void SpawnAtCorner(vos::PPCContext& ctx, int32_t type, int32_t corner) {
  be<float> p[2];
  GetArenaCorner(p, uint32_t(corner));
  EnemySpawner::CreateEntity(ctx, type, p, 0, 0.0f);
}

void SpawnAtAllCorners(vos::PPCContext& ctx, int32_t type) {
  for (int32_t corner = 0; corner < 4; ++corner) SpawnAtCorner(ctx, type, corner);
}

void SpawnAtNearestCorner(vos::PPCContext& ctx, int32_t type) {
  be<float> p[2];
  NearestCornerToEarliestPlayer(p);
  EnemySpawner::CreateEntity(ctx, type, p, 0, 0.0f);
}

namespace {
float RingAngle(int32_t i, int32_t count, float start) {
  // Dividing by the count, not by count - 1, keeps the last entity off the first when the turn is
  // a whole one: with four, the steps are 0, 1/4, 1/2 and 3/4 of it. A count of zero never gets
  // here, because the callers' loops do not run.
  return std::fma(float(i) / float(count), float(*g_ring_turn), start);
}
}  // namespace

void SpawnRingAt(vos::PPCContext& ctx, int32_t type, int32_t count, const be<float>* centre, float radius,
                 float start) {
  for (int32_t i = 0; i < count; ++i) {
    const float theta = RingAngle(i, count, start);
    const float x = float(centre[0]) + float(std::cos(double(theta))) * radius;
    const float y = float(centre[1]) + float(std::sin(double(theta))) * radius;
    // Half a turn on from the outward angle faces the entity towards the centre.
    Create(ctx, type, x, y, 0, theta + kHalfTurn);
  }
}

void SpawnRingAroundEarliestPlayer(vos::PPCContext& ctx, int32_t type, int32_t count, float radius) {
  WorldObject* ship = FindEarliestPlayer();
  // With no ship to surround, nothing is created.
  if (!ship) return;
  for (int32_t i = 0; i < count; ++i) {
    const float theta = RingAngle(i, count, 0.0f);
    // The ship's position is read again for each entity, so the ring follows it if a creation
    // moves it.
    const float x = ship->x + float(std::cos(double(theta))) * radius;
    const float y = ship->y + float(std::sin(double(theta))) * radius;
    Create(ctx, type, x, y, 0, theta + kHalfTurn);
  }
}

void SpawnFacingRows(vos::PPCContext& ctx, int32_t type, int32_t count, const be<float>* centre, float heading,
                     float start, float spacing) {
  // This is the unit vector a quarter turn from the heading. For heading 0 it is (0, 1), so start
  // 60 and spacing 30 put pairs at 60 and 90 above and below the centre, each facing its partner
  // across the middle line.
  const float lx = -float(std::sin(double(heading))), ly = float(std::cos(double(heading)));
  for (int32_t i = 0; i < count; ++i) {
    const float d = std::fma(float(i), spacing, start);
    Create(ctx, type, float(centre[0]) + d * lx, float(centre[1]) + d * ly, 0, heading - kQuarterTurn);
    Create(ctx, type, float(centre[0]) - d * lx, float(centre[1]) - d * ly, 0, heading + kQuarterTurn);
  }
}

void SpawnAwayFromPlayers(vos::PPCContext& ctx, int32_t type, float distance) {
  // The heading is taken before the point, whereas a cluster member takes its point first. Where
  // both draw from one random sequence, swapping them changes the results.
  const float heading = RandomQuarterTurn();
  be<float> p[2];
  PickSpawnPointAwayFromPlayers(p, distance);
  EnemySpawner::CreateEntity(ctx, type, p, 0, heading);
}

void SpawnAwayFromPlayersBetween(vos::PPCContext& ctx, int32_t type, float min, float max) {
  const float heading = RandomQuarterTurn();
  be<float> p[2];
  PickSpawnPointAwayFromPlayersVariant(p, min, max);
  EnemySpawner::CreateEntity(ctx, type, p, 0, heading);
}

void SpawnClusterAt(vos::PPCContext& ctx, int32_t type, const be<float>* centre, int32_t count, float spread) {
  for (int32_t n = 0; n < count; ++n) {
    be<float> p[2];
    // The first point inside the arena, edges included, ends the search. If every try misses, the
    // last point is used as it is, so the factory may be asked for a place outside the arena.
    for (int32_t attempt = 0; attempt < kClusterTries; ++attempt) {
      be<float> offset[2];
      RandomSpawnPosition(offset, g_random.get(), spread);
      p[0] = float(centre[0]) + float(offset[0]);
      p[1] = float(centre[1]) + float(offset[1]);
      const float w = *g_arena_extent, h = *g_arena_bounds;
      if (-w <= p[0] && p[0] <= w && -h <= p[1] && p[1] <= h) break;
    }
    const float heading = RandomQuarterTurn();
    EnemySpawner::CreateEntity(ctx, type, p, 0, heading);
  }
}

VOS_GUEST_FUNCTION(SpawnLine);
VOS_GUEST_FUNCTION(SpawnLineAlongSide);
VOS_GUEST_FUNCTION(SpawnRowsAlongSide);
VOS_GUEST_FUNCTION(SpawnAtCorner);
VOS_GUEST_FUNCTION(SpawnAtAllCorners);
VOS_GUEST_FUNCTION(SpawnAtNearestCorner);
VOS_GUEST_FUNCTION(SpawnRingAt);
VOS_GUEST_FUNCTION(SpawnRingAroundEarliestPlayer);
VOS_GUEST_FUNCTION(SpawnFacingRows);
VOS_GUEST_FUNCTION(SpawnAwayFromPlayers);
VOS_GUEST_FUNCTION(SpawnAwayFromPlayersBetween);
VOS_GUEST_FUNCTION(SpawnClusterAt);

}  // namespace ozu
