/*
 * Defines the spawner's registered variables and the guest-memory words behind two of them, which
 * a static initializer fills at start-up. The accessors keep no state here: they work on the
 * shared live enemy count, pacing record and mode 1 state. The level-up command and the exported
 * function run the same method.
 */
#include "spawner/spawner_tunables.h"

#include "entities/entity.h"
#include "entities/spawner_constants.h"
#include "spawner/spawn_director.h"
#include "spawner/spawn_pacing.h"

namespace ozu {

VOS_GUEST_GLOBAL(SpawnTypeChoices, g_debug_spawn_type_choices);
VOS_GUEST_GLOBAL(be<float>, g_ring_turn);

namespace {
void InitSpawnerTables() {
  // Choice i holds id i + 1, so the table runs from 1 to 25 and never offers 0.
  for (int32_t i = 0; i < 25; ++i) (*g_debug_spawn_type_choices)[i] = i + 1;
  *g_ring_turn = kRingTurnDefault;
}
}  // namespace
VOS_GUEST_FUNCTION(InitSpawnerTables);
VOS_STATIC_INITIALIZER("08.spawner.tables", InitSpawnerTables);

OZU_FLAG_VARIABLE("08.spawner.type5_forced_only", g_spawn_type5_forced_only, "SpawnType5ForcedOnly", false);
OZU_FLAG_VARIABLE("08.spawner.suspended", g_spawning_suspended, "SpawningSuspended", false);
OZU_POINTER_VARIABLE("08.spawner.debug_type", g_debug_spawn_type, "DebugSpawnType",
                     g_debug_spawn_type_choices.guest(), kDebugSpawnTypeDefault);
OZU_INT_RANGE_VARIABLE("08.spawner.debug_count", g_debug_spawn_count, "DebugSpawnCount", 1, 1, 250);
OZU_CALLBACK_VARIABLE("08.spawner.mode1_level_up", g_cmd_mode1_level_up, "Mode1LevelUp",
                      SpawnDirector::Mode1LevelUp, 0);

int32_t GetLiveEnemyCount() { return *g_live_enemy_count; }

void ResetIntroducedTypes() {
  for (uint8_t& b : g_spawner_pacing->introduced) b = 0;
}

// Adds to the current level with no upper limit, so repeated commands accumulate.
void SpawnDirector::Mode1LevelUp() { g_mode1_state->level = float(g_mode1_state->level) + kLevelUpStep; }

float SpawnDirector::GetMode1Level() { return g_mode1_state->level; }

VOS_GUEST_FUNCTION(GetLiveEnemyCount);
VOS_GUEST_FUNCTION(ResetIntroducedTypes);
VOS_GUEST_FUNCTION(SpawnDirector::Mode1LevelUp);
VOS_GUEST_FUNCTION(SpawnDirector::GetMode1Level);

}  // namespace ozu
