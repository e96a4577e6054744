// The play field's registered variables (named tunables) kept by the entity, player ship and bullet code, and
// the other statics their initialisers set up. Values are read in place at each use; nothing here changes them.
#pragma once

#include <array>

#include "foundation/registered_variable.h"

namespace ozu {

// Non-zero: an entity whose class record names a model is drawn through DrawCustom (from its next cell update).
extern vos::GuestGlobal<FlagVariable> g_draw_entity_models;
// Non-zero: player ships ignore every hit.
extern vos::GuestGlobal<FlagVariable> g_player_invulnerable;
// Non-zero: the stick steers the ship through the free view's transform; zero leaves it without stick input.
extern vos::GuestGlobal<FlagVariable> g_steer_in_free_view;
// Debug commands (nothing in the game runs them): a life, a bomb, the forced end, a shield.
extern vos::GuestGlobal<CallbackVariable> g_cmd_extra_life;
extern vos::GuestGlobal<CallbackVariable> g_cmd_extra_bomb;
extern vos::GuestGlobal<CallbackVariable> g_cmd_end_game;
extern vos::GuestGlobal<CallbackVariable> g_cmd_shield;
// Speed factor of the ship's exhaust particles.
extern vos::GuestGlobal<FloatRangeVariable> g_exhaust_speed;
extern vos::GuestGlobal<FloatRangeVariable> g_spare_float_2;
extern vos::GuestGlobal<PointerVariable> g_spare_pointer;
extern vos::GuestGlobal<be<uint32_t>> g_spare_word;  // the pointer variable's storage; read by nothing
// While set only player ships and bullets (flags 0x2 and 0x8) move by their velocity; the others still update.
// Keyed with the enemies' tunables, whose order it keeps.
extern vos::GuestGlobal<FlagVariable> g_freeze_enemies;
// A bullet's glow sprite size is this times its radius.
extern vos::GuestGlobal<FloatRangeVariable> g_bullet_sprite_scale;

// The player ship's outline: 16 points of the hull and 80 of the shield ring (x, y each), zeroed at start-up and
// built by the first ship.
constexpr uint32_t kShipOutlinePoints = 96;
using ShipOutline = std::array<be<float>, 2 * kShipOutlinePoints>;
extern vos::GuestGlobal<ShipOutline> g_ship_outline;
void ClearShipOutlineTable();

// Accessors of an integer variable's fields (value, default copy, minimum); no code of the game calls them.
int32_t IntVariableGetDefault(const IntRangeVariable* variable);
int32_t IntVariableGetMinimum(const IntRangeVariable* variable);
// Stores a new default copy; a change marks the variable modified and sets the registry's value-changed byte.
void IntVariableSetDefault(IntRangeVariable* variable, int32_t value);

}  // namespace ozu
