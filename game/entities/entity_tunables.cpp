/*
 * Defines the play field's tunables and debug commands with their defaults and ranges, and the
 * ship outline's storage. The numbered keys order the start-up initialisers, with the outline's
 * clearing keyed after the variables of its group.
 */
#include "entities/entity_tunables.h"

#include "entities/player_ship.h"
#include "vos/crt/startup.h"

namespace ozu {

namespace {
constexpr float kExhaustSpeedMax = 4.0f;
constexpr float kSpareFloatDefault = 1.0f;
constexpr float kSpareFloatMax = 10.0f;
// At this default a bullet of radius 2 gets a sprite of size 6.
constexpr float kBulletSpriteScale = 3.0f;
constexpr float kBulletSpriteScaleMax = 16.0f;
}  // namespace

VOS_GUEST_GLOBAL(be<uint32_t>, g_spare_word);

OZU_FLAG_VARIABLE("07.entities.tunables.00", g_draw_entity_models, "DrawEntityModels", true);
OZU_FLAG_VARIABLE("07.entities.tunables.01", g_player_invulnerable, "PlayerInvulnerable", false);
OZU_FLAG_VARIABLE("07.entities.tunables.02", g_steer_in_free_view, "SteerInFreeView", false);
OZU_CALLBACK_VARIABLE("07.entities.tunables.03", g_cmd_extra_life, "ExtraLife", GiveExtraLife, 0);
OZU_CALLBACK_VARIABLE("07.entities.tunables.04", g_cmd_extra_bomb, "ExtraBomb", GiveExtraBomb, 0);
OZU_CALLBACK_VARIABLE("07.entities.tunables.05", g_cmd_end_game, "EndGame", ForceGameEnd, 0);
OZU_CALLBACK_VARIABLE("07.entities.tunables.06", g_cmd_shield, "ShieldPlayer", DebugShieldEarliestPlayer, 0);
OZU_FLOAT_RANGE_VARIABLE("07.entities.tunables.07", g_exhaust_speed, "ExhaustSpeed", 0.5f, 0.0f, kExhaustSpeedMax);
OZU_FLOAT_RANGE_VARIABLE("07.entities.tunables.08", g_spare_float_2, "SpareFloat2", kSpareFloatDefault, 0.0f,
                         kSpareFloatMax);
// Points at g_spare_word, which is why that word is defined above.
OZU_POINTER_VARIABLE("07.entities.tunables.09", g_spare_pointer, "SparePointer", g_spare_word.guest(), 0);
OZU_FLOAT_RANGE_VARIABLE("07.entities.tunables.10", g_bullet_sprite_scale, "BulletSpriteScale", kBulletSpriteScale,
                         0.0f, kBulletSpriteScaleMax);
OZU_FLAG_VARIABLE("09.enemies_a.tunables.23", g_freeze_enemies, "FreezeEnemies", false);

VOS_GUEST_GLOBAL(ShipOutline, g_ship_outline);

// Leaves all 192 floats at zero until the first ship builds the outline.
void ClearShipOutlineTable() {
  for (be<float>& v : *g_ship_outline) v = 0.0f;
}

// Returns the default copy, which can differ from the variable's current value.
int32_t IntVariableGetDefault(const IntRangeVariable* variable) { return variable->default_value; }
int32_t IntVariableGetMinimum(const IntRangeVariable* variable) { return variable->min; }

void IntVariableSetDefault(IntRangeVariable* variable, int32_t value) {
  // Storing the same default again must not mark the variable modified or raise the registry's
  // changed byte.
  if (variable->default_value == value) return;
  // Only the default copy changes; the current value is left alone.
  variable->default_value = value;
  variable->base.flags |= RegisteredVariable::kModifiedFlag;
  *g_variable_values_changed = 1;
}

VOS_GUEST_FUNCTION(ClearShipOutlineTable);
VOS_GUEST_FUNCTION(IntVariableGetDefault);
VOS_GUEST_FUNCTION(IntVariableGetMinimum);
VOS_GUEST_FUNCTION(IntVariableSetDefault);
VOS_STATIC_INITIALIZER("07.entities.tunables.11", ClearShipOutlineTable);

}  // namespace ozu
