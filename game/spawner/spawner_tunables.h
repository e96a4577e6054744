// The spawner's registered variables: the two switches the factory and the director obey, the debug commands'
// type and count, the level-up command; and the file's small accessors.
#pragma once

#include <array>
#include <cstdint>

#include "foundation/registered_variable.h"

namespace ozu {

extern vos::GuestGlobal<FlagVariable> g_spawn_type5_forced_only;
extern vos::GuestGlobal<FlagVariable> g_spawning_suspended;
// Word +36 (`value`) is the type the debug commands make; the storage word names the spawnable type ids.
extern vos::GuestGlobal<PointerVariable> g_debug_spawn_type;
extern vos::GuestGlobal<IntRangeVariable> g_debug_spawn_count;  // 1, limits 1 and 250
extern vos::GuestGlobal<CallbackVariable> g_cmd_mode1_level_up;

using SpawnTypeChoices = std::array<be<int32_t>, 25>;
extern vos::GuestGlobal<SpawnTypeChoices> g_debug_spawn_type_choices;

// The angle a ring of the patterns spans.
extern vos::GuestGlobal<be<float>> g_ring_turn;

int32_t GetLiveEnemyCount();
// Clears the 26 first-request bytes of the pacing record.
void ResetIntroducedTypes();

}  // namespace ozu
