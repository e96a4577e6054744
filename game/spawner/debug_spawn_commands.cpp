/*
 * Spawns enemies of the tunable debug type in a few fixed layouts. Type and count are read from
 * the tunables while a command runs, so a change applies from the next call. One command picks its
 * own points and calls EnemySpawner::CreateEntity directly; the wall, ring and row commands hand
 * the type and layout to the spawn patterns. No state is kept between calls, and what was made is
 * not reported.
 */
#include "spawner/debug_spawn_commands.h"

#include "entities/player_ship.h"
#include "entities/spawn_placement.h"
#include "entities/spawner_constants.h"
#include "spawner/entity_factory.h"
#include "spawner/spawn_patterns.h"
#include "spawner/spawner_tunables.h"

namespace ozu {

namespace {
int32_t DebugType() { return g_debug_spawn_type->value; }
int32_t DebugCount() { return g_debug_spawn_count->value; }
}  // namespace

void DebugSpawnAwayFromPlayers(vos::PPCContext& ctx) {
  // The count is read again on each pass; zero or less spawns nothing.
  for (int32_t i = 0; i < DebugCount(); ++i) {
    const float heading = RandomQuarterTurn();
    be<float> p[2];
    PickSpawnPointAwayFromPlayers(p, kDebugAwayDistance);
    // Force is 1, so type 5 is made even while its forced-only tunable is set.
    EnemySpawner::CreateEntity(ctx, DebugType(), p, 1, heading);
  }
}

// The four wall commands differ only in the side index, 0 to 3, and ignore the debug count.
void DebugSpawnWallNegY(vos::PPCContext& ctx) { SpawnLineAlongSide(ctx, DebugType(), 0, 1); }
void DebugSpawnWallPosY(vos::PPCContext& ctx) { SpawnLineAlongSide(ctx, DebugType(), 1, 1); }
void DebugSpawnWallNegX(vos::PPCContext& ctx) { SpawnLineAlongSide(ctx, DebugType(), 2, 1); }
void DebugSpawnWallPosX(vos::PPCContext& ctx) { SpawnLineAlongSide(ctx, DebugType(), 3, 1); }

void DebugSpawnRings(vos::PPCContext& ctx) {
  int32_t n = DebugCount();
  // A count of 1 becomes 8, giving rings of 8 and 16; other counts pass unchanged, so 3 gives 3
  // and 6.
  if (n == 1) n = 8;
  SpawnRingAroundEarliestPlayer(ctx, DebugType(), n, kDebugInnerRing);
  SpawnRingAroundEarliestPlayer(ctx, DebugType(), 2 * n, kDebugOuterRing);
}

void DebugSpawnNothing() {}

void DebugSpawnFacingRows(vos::PPCContext& ctx) {
  WorldObject* ship = FindEarliestPlayer();
  // The rows are placed by the ship's position and angle, so without a ship nothing is spawned.
  if (!ship) return;
  const be<float> centre[2] = {float(ship->x), float(ship->y)};
  SpawnFacingRows(ctx, DebugType(), DebugCount(), centre, ship->angle, kDebugRowStart, kDebugRowSpacing);
}

VOS_GUEST_FUNCTION(DebugSpawnAwayFromPlayers);
VOS_GUEST_FUNCTION(DebugSpawnWallNegY);
VOS_GUEST_FUNCTION(DebugSpawnWallPosY);
VOS_GUEST_FUNCTION(DebugSpawnWallNegX);
VOS_GUEST_FUNCTION(DebugSpawnWallPosX);
VOS_GUEST_FUNCTION(DebugSpawnRings);
VOS_GUEST_FUNCTION(DebugSpawnNothing);
VOS_GUEST_FUNCTION(DebugSpawnFacingRows);

OZU_CALLBACK_VARIABLE("08.spawner.cmd_away", g_cmd_debug_spawn_away, "DebugSpawnAway", DebugSpawnAwayFromPlayers, 0);
OZU_CALLBACK_VARIABLE("08.spawner.cmd_wall_neg_y", g_cmd_debug_wall_neg_y, "DebugWallNegY", DebugSpawnWallNegY, 0);
OZU_CALLBACK_VARIABLE("08.spawner.cmd_wall_pos_y", g_cmd_debug_wall_pos_y, "DebugWallPosY", DebugSpawnWallPosY, 0);
OZU_CALLBACK_VARIABLE("08.spawner.cmd_wall_neg_x", g_cmd_debug_wall_neg_x, "DebugWallNegX", DebugSpawnWallNegX, 0);
OZU_CALLBACK_VARIABLE("08.spawner.cmd_wall_pos_x", g_cmd_debug_wall_pos_x, "DebugWallPosX", DebugSpawnWallPosX, 0);
OZU_CALLBACK_VARIABLE("08.spawner.cmd_rings", g_cmd_debug_rings, "DebugRings", DebugSpawnRings, 0);
OZU_CALLBACK_VARIABLE("08.spawner.cmd_nothing", g_cmd_debug_nothing, "DebugNothing", DebugSpawnNothing, 0);
OZU_CALLBACK_VARIABLE("08.spawner.cmd_facing_rows", g_cmd_debug_facing_rows, "DebugFacingRows",
                      DebugSpawnFacingRows, 0);

}  // namespace ozu
