/*
 * Defines the registered variables by which the first enemy family, its zones and its drops are
 * tuned, and the outline table of EnemyType4. Each definition joins an ordering key, a global, a
 * registered name, an initial value and, for numeric ranges, the two limits. The classes read the
 * values through the globals, so a changed value takes effect at the next read. One start-up
 * function sits among the variables and zeroes the outline before the first EnemyType4 fills it.
 */
#include "enemies_a/tunables.h"

#include "pickups/power_up.h"
#include "vos/crt/startup.h"

namespace ozu {

namespace {
// The title's values of the first family's settings, by role.
constexpr float kKind21VelocityMatch = 0.04f;
// A share of 1 would give the child its parent's velocity in one step, and 0 turns the matching
// off.
constexpr float kKind21VelocityMatchMax = 1.0f;
constexpr float kKind21SizeMax = 40.0f;  // upper limit of both size tunables
constexpr float kKind21MinSize = 6.0f;
constexpr float kKind21MaxSize = 12.0f;
constexpr float kSplitIntervalMax = 10.0f;
constexpr float kEnemy23RedGreen = 0.3f;
constexpr float kEnemy23Thrust = 0.6f;
constexpr float kEnemy23ThrustMax = 5.0f;
constexpr float kEnemy21Green = 0.45f;
constexpr float kEnemy21Blue = 0.1f;
constexpr float kEnemy15OrbitSpeed = 3.0f;
// Used negated as the lower limit too, so the push can be reversed as well as switched off at 0.
constexpr float kEnemy15OrbitSpeedLimit = 20.0f;  // either sign
// Applied once per update, this halves the drift in about 14 updates, as 0.95 to the 14th power is
// 0.49. The upper limit of 1.0 keeps the drift from growing.
constexpr float kEnemy15DriftDecay = 0.95f;
constexpr float kEnemy15DriftDecayMin = 0.5f;
constexpr float kTetherCold[3] = {0.2f, 0.4f, 1.0f};
constexpr float kTetherHot[3] = {1.0f, 0.9f, 0.3f};
constexpr float kEnemy4GlowScale = 2.0f;
constexpr float kEnemy4GlowScaleMax = 10.0f;
constexpr float kEnemy9StrikeResponse = 0.3f;
constexpr float kZoneRadius = 80.0f;
constexpr float kZoneRadiusMax = 400.0f;
constexpr float kCollectibleColour[4] = {0.3f, 1.0f, 0.35f, 1.0f};
// The fourth number acts as a brightness and not as the drawn alpha: the glow comes out as 0.18,
// 0.6, 0.21.
constexpr float kCollectibleGlowColour[4] = {0.3f, 1.0f, 0.35f, 0.6f};
constexpr float kPickupRange = 40.0f;
constexpr float kPickupRangeMax = 200.0f;
}  // namespace

// Construction order is the key order: the class files one after another, as the game's image runs them.
OZU_FLOAT_RANGE_VARIABLE("09.enemies_a.tunables.00", g_entity_kind21_velocity_match, "Kind21VelocityMatch",
                         kKind21VelocityMatch, 0.0f, kKind21VelocityMatchMax);
// The two sizes are limited separately, so the minimum can be set above the maximum. RadiusAt
// still works then, but phase 0 gives the smaller radius.
OZU_FLOAT_RANGE_VARIABLE("09.enemies_a.tunables.01", g_entity_kind21_min_size, "Kind21MinSize", kKind21MinSize,
                         0.0f, kKind21SizeMax);
OZU_FLOAT_RANGE_VARIABLE("09.enemies_a.tunables.02", g_entity_kind21_max_size, "Kind21MaxSize", kKind21MaxSize,
                         0.0f, kKind21SizeMax);
OZU_FLOAT_RANGE_VARIABLE("09.enemies_a.tunables.03", g_splitter_split_interval, "SplitterSplitInterval", 1.0f,
                         0.0f, kSplitIntervalMax);
// A value of 0 stops splitting altogether, since the count of living splitters is then at the
// limit from the start.
OZU_INT_RANGE_VARIABLE("09.enemies_a.tunables.04", g_splitter_max_count, "SplitterMaxCount", 100, 0, 1000);
OZU_VECTOR4_VARIABLE("09.enemies_a.tunables.05", g_enemy_type23_colour, "EnemyType23Colour", kEnemy23RedGreen,
                     kEnemy23RedGreen, 1.0f, 1.0f, kEnemyColourSetting);
OZU_FLOAT_RANGE_VARIABLE("09.enemies_a.tunables.06", g_enemy_type23_thrust, "EnemyType23Thrust", kEnemy23Thrust,
                         0.0f, kEnemy23ThrustMax);
// The default of 0 gives no immunity, so successive strikes all count.
OZU_INT_RANGE_VARIABLE("09.enemies_a.tunables.07", g_enemy_type18_hit_immunity_frames,
                       "EnemyType18HitImmunityFrames", 0, 0, 10);
OZU_FLAG_VARIABLE("09.enemies_a.tunables.08", g_tail_hits_reach_owner, "TailHitsReachOwner", false);
OZU_VECTOR4_VARIABLE("09.enemies_a.tunables.09", g_enemy_type21_colour, "EnemyType21Colour", 1.0f, kEnemy21Green,
                     kEnemy21Blue, 1.0f, kEnemyColourSetting);
OZU_FLOAT_RANGE_VARIABLE("09.enemies_a.tunables.10", g_enemy_type15_orbit_speed, "EnemyType15OrbitSpeed",
                         kEnemy15OrbitSpeed, -kEnemy15OrbitSpeedLimit, kEnemy15OrbitSpeedLimit);
OZU_FLOAT_RANGE_VARIABLE("09.enemies_a.tunables.11", g_enemy_type15_drift_decay, "EnemyType15DriftDecay",
                         kEnemy15DriftDecay, kEnemy15DriftDecayMin, 1.0f);
OZU_VECTOR4_VARIABLE("09.enemies_a.tunables.12", g_enemy_type15_tether_colour_cold, "EnemyType15TetherColdColour",
                     kTetherCold[0], kTetherCold[1], kTetherCold[2], 1.0f, kEnemyColourSetting);
OZU_VECTOR4_VARIABLE("09.enemies_a.tunables.13", g_enemy_type15_tether_colour_hot, "EnemyType15TetherHotColour",
                     kTetherHot[0], kTetherHot[1], kTetherHot[2], 1.0f, kEnemyColourSetting);
OZU_FLOAT_RANGE_VARIABLE("09.enemies_a.tunables.14", g_enemy_type4_glow_scale, "EnemyType4GlowScale",
                         kEnemy4GlowScale, 0.0f, kEnemy4GlowScaleMax);

VOS_GUEST_GLOBAL(EnemyType4Outline, g_enemy_type4_outline);
namespace {
// Zeroes all 96 floats, which are 48 points of x and y. It has to run before the first EnemyType4
// is constructed: that constructor fills the table once and sets a ready flag, so a later clearing
// would leave the outline at zero for good.
void ClearEnemyType4Outline() {
  for (be<float>& v : *g_enemy_type4_outline) v = 0.0f;
}
}  // namespace
VOS_GUEST_FUNCTION(ClearEnemyType4Outline);
// Key 15 places this between the glow scale and the strike response, which is why the variables
// after it continue at 16.
VOS_STATIC_INITIALIZER("09.enemies_a.tunables.15", ClearEnemyType4Outline);

OZU_FLOAT_RANGE_VARIABLE("09.enemies_a.tunables.16", g_enemy_type9_strike_response, "EnemyType9StrikeResponse",
                         kEnemy9StrikeResponse, 0.0f, 1.0f);
OZU_FLOAT_RANGE_VARIABLE("09.enemies_a.tunables.17", g_zone_radius, "ZoneRadius", kZoneRadius, 0.0f,
                         kZoneRadiusMax);
OZU_FLAG_VARIABLE("09.enemies_a.tunables.18", g_zone_repels_entities, "ZoneRepelsEntities", true);
OZU_CALLBACK_VARIABLE("09.enemies_a.tunables.19", g_power_up_spawn_command, "SpawnPowerUp", SpawnRewardPowerUp, 0);
OZU_VECTOR4_VARIABLE("09.enemies_a.tunables.20", g_collectible_colour, "CollectibleColour", kCollectibleColour[0],
                     kCollectibleColour[1], kCollectibleColour[2], kCollectibleColour[3], kEnemyColourSetting);
OZU_VECTOR4_VARIABLE("09.enemies_a.tunables.21", g_collectible_glow_colour, "CollectibleGlowColour",
                     kCollectibleGlowColour[0], kCollectibleGlowColour[1], kCollectibleGlowColour[2],
                     kCollectibleGlowColour[3], kEnemyColourSetting);
// Added to both radii: a ship of radius 10 and a drop of radius 5 meet the claim distance at 55
// between centres.
OZU_FLOAT_RANGE_VARIABLE("09.enemies_a.tunables.22", g_collectible_pickup_range, "CollectiblePickupRange",
                         kPickupRange, 0.0f, kPickupRangeMax);

}  // namespace ozu
