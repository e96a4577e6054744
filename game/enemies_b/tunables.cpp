/*
 * Defines the settings and shared outline tables that the enemy classes read, and registers the
 * start-up work that gives them their first contents. Each setting is built from an initial value
 * and, for most numbers, a lower and an upper limit; colours take four components and no limits.
 * Each table is cleared by a small function of its own. Settings and clears share one numbered key
 * sequence, so adding or moving an entry means choosing its key with care, because the key and not
 * the position in the source decides when it runs.
 */
#include "enemies_b/tunables.h"

#include "vos/crt/startup.h"

namespace ozu {

namespace {
// The title's values of the second family's settings, by role.
constexpr float kEnemy5Thrust = 14.0f;
constexpr float kEnemy5ThrustMax = 50.0f;
constexpr float kEnemy5Knockback = 0.6f;
constexpr float kEnemy5RecoilTurn = 0.4f;
constexpr float kEnemy5RecoilFalloffMax = 10.0f;
constexpr float kEnemy5SteerLockTime = 0.3f;
constexpr float kEnemy11Accel = 8.0f;
constexpr float kEnemy11AccelMax = 50.0f;
constexpr float kEnemy11Damping = 0.96f;  // both damping tunables
constexpr float kEnemy11Lookahead = 60.0f;
constexpr float kEnemy11LookaheadMax = 400.0f;
constexpr float kEnemy11TurnGain = 0.2f;
constexpr float kEnemy11MaxTurnStep = 0.15f;
constexpr float kEnemy11Colour[2] = {0.5f, 0.0f};  // green, blue
constexpr float kGunnerColour[3] = {0.9f, 0.9f, 0.2f};
constexpr float kGunnerShotSpeed = 240.0f;
constexpr float kGunnerShotSpeedMax = 2000.0f;
constexpr float kGunnerFireIntervalMax = 10.0f;
constexpr float kEnemy7SegmentColour[3] = {0.25f, 0.25f, 1.0f};  // green, blue, alpha
// One constant feeds both the red and the green component, so changing it shifts the two together.
constexpr float kEnemy7RedGreen = 0.9f;
constexpr float kEnemy7Blue = 0.3f;
constexpr float kEnemy24Red = 0.4f;
constexpr float kEnemy24Damping = 0.94f;
constexpr float kEnemy24AccelMax = 50.0f;  // upper limit of the chase and thrust tunables
constexpr float kEnemy24ChaseAccel = 5.0f;
constexpr float kEnemy24Thrust = 6.0f;
constexpr float kEnemy24TurnDamping = 0.9f;
constexpr float kEnemy24TurnGain = 0.05f;
constexpr float kEnemy24HeadingOffsetMin = -1.0f;
constexpr float kEnemy24ShotPush = 0.5f;
constexpr float kEnemy3Green = 0.3f;
constexpr float kEnemy20Push = 0.4f;
constexpr float kKind10Colour[2] = {0.3f, 0.6f};  // red, green
constexpr float kEnemy0Green = 0.2f;
constexpr float kEnemy2Colour[2] = {0.2f, 0.6f};  // red, blue

// Zeroes a table from the given point to its end and leaves earlier points untouched. A first
// point at or past the end clears nothing.
template <size_t kFloats>
void ClearOutline(std::array<be<float>, kFloats>& table, uint32_t first_point) {
  // A point takes two floats, x then y, so point n starts at float 2n.
  for (size_t i = 2 * size_t(first_point); i < kFloats; ++i) table[i] = 0.0f;
}
}  // namespace

// These tables are shared by all objects of a class. Their sizes come from the point counts in the
// header, which the code that fills them must match.
VOS_GUEST_GLOBAL(OutlineTable<kBulletOutlinePoints>, BulletOutlineTable);
VOS_GUEST_GLOBAL(OutlineTable<kEnemyType13OutlinePoints>, EnemyType13OutlineTable);
VOS_GUEST_GLOBAL(OutlineTable<kEnemyType5OutlinePoints>, EnemyType5OutlineTable);
VOS_GUEST_GLOBAL(OutlineTable<kEnemyType24OutlinePoints>, EnemyType24OutlineTable);
VOS_GUEST_GLOBAL(OutlineTable<kEnemyType20OutlinePoints>, EnemyType20OutlineTable);

namespace {
// The initialiser macro is given a function without arguments, so each table gets a wrapper that
// fixes the table and the starting point.
void ClearBulletOutline() { ClearOutline(*BulletOutlineTable, 0); }
void ClearEnemyType13Outline() { ClearOutline(*EnemyType13OutlineTable, 0); }
void ClearEnemyType5Outline() { ClearOutline(*EnemyType5OutlineTable, 0); }
// Starts at float 32 of 128, because the first 16 points already hold class data that a full clear
// would wipe out. The remaining 48 points become zero.
void ClearEnemyType24Outline() { ClearOutline(*EnemyType24OutlineTable, kEnemyType24FixedPoints); }
void ClearEnemyType20Outline() { ClearOutline(*EnemyType20OutlineTable, 0); }
}  // namespace
VOS_GUEST_FUNCTION(ClearBulletOutline);
VOS_GUEST_FUNCTION(ClearEnemyType13Outline);
VOS_GUEST_FUNCTION(ClearEnemyType5Outline);
VOS_GUEST_FUNCTION(ClearEnemyType24Outline);
VOS_GUEST_FUNCTION(ClearEnemyType20Outline);

// Construction order is the key order: the class files one after another, outline tables among them.
VOS_STATIC_INITIALIZER("10.enemies_b.tunables.00", ClearBulletOutline);
// The two digits at the end of a key make text order and number order agree; a bare 3 would sort
// after 29 as text.
VOS_STATIC_INITIALIZER("10.enemies_b.tunables.01", ClearEnemyType13Outline);
// The numbers are the initial value, the lower limit and the upper limit, in that order: here 14
// within 0 to 50. The other range variables below follow the same pattern.
OZU_FLOAT_RANGE_VARIABLE("10.enemies_b.tunables.02", g_enemy_type5_thrust, "EnemyType5Thrust", kEnemy5Thrust, 0.0f,
                         kEnemy5ThrustMax);
OZU_FLOAT_RANGE_VARIABLE("10.enemies_b.tunables.03", g_enemy_type5_knockback, "EnemyType5Knockback",
                         kEnemy5Knockback, 0.0f, 1.0f);
// At 0 a deflected strike causes no recoil turn, whatever the falloff setting below says.
OZU_FLOAT_RANGE_VARIABLE("10.enemies_b.tunables.04", g_enemy_type5_recoil_turn, "EnemyType5RecoilTurn",
                         kEnemy5RecoilTurn, 0.0f, 1.0f);
OZU_FLOAT_RANGE_VARIABLE("10.enemies_b.tunables.05", g_enemy_type5_recoil_falloff, "EnemyType5RecoilFalloff", 1.0f,
                         0.0f, kEnemy5RecoilFalloffMax);
OZU_FLOAT_RANGE_VARIABLE("10.enemies_b.tunables.06", g_enemy_type5_steer_lock_time, "EnemyType5SteerLockTime",
                         kEnemy5SteerLockTime, 0.0f, 1.0f);
// Must run before the owner's first constructor fills the table; a later clear would erase the
// outline for every object sharing it.
VOS_STATIC_INITIALIZER("10.enemies_b.tunables.07", ClearEnemyType5Outline);
OZU_FLOAT_RANGE_VARIABLE("10.enemies_b.tunables.08", g_enemy_type11_accel, "EnemyType11Accel", kEnemy11Accel, 0.0f,
                         kEnemy11AccelMax);
// This factor multiplies the velocity at each update while travelling, so 1.0 means no loss and a
// higher limit would let the speed grow by itself. At 0.96 about 8.6 percent of a speed is left
// after 60 updates without thrust.
OZU_FLOAT_RANGE_VARIABLE("10.enemies_b.tunables.09", g_enemy_type11_damping, "EnemyType11Damping", kEnemy11Damping,
                         0.5f, 1.0f);
// Starts from the same constant as the travelling factor but is a separate variable, so the two
// can be tuned apart afterwards.
OZU_FLOAT_RANGE_VARIABLE("10.enemies_b.tunables.10", g_enemy_type11_turn_damping, "EnemyType11TurnDamping",
                         kEnemy11Damping, 0.5f, 1.0f);
OZU_FLOAT_RANGE_VARIABLE("10.enemies_b.tunables.11", g_enemy_type11_lookahead, "EnemyType11Lookahead",
                         kEnemy11Lookahead, 0.0f, kEnemy11LookaheadMax);
// As a fraction of the remaining turn, 1 would finish it in one update and anything above would
// overshoot; 0 would never turn.
OZU_FLOAT_RANGE_VARIABLE("10.enemies_b.tunables.12", g_enemy_type11_turn_gain, "EnemyType11TurnGain",
                         kEnemy11TurnGain, 0.0f, 1.0f);
// With the initial gain of 0.2, a remaining turn of 0.75 gives a step of 0.15, exactly this value.
OZU_FLOAT_RANGE_VARIABLE("10.enemies_b.tunables.13", g_enemy_type11_max_turn_step, "EnemyType11MaxTurnStep",
                         kEnemy11MaxTurnStep, 0.0f, 1.0f);
// Components go in as red, green, blue, alpha. The constant array holds only green and blue, so
// its index 0 is the second component here.
OZU_VECTOR4_VARIABLE("10.enemies_b.tunables.14", g_enemy_type11_colour, "EnemyType11Colour", 1.0f,
                     kEnemy11Colour[0], kEnemy11Colour[1], 1.0f, kEnemyColourSetting);
OZU_VECTOR4_VARIABLE("10.enemies_b.tunables.15", g_gunner_colour, "GunnerColour", kGunnerColour[0],
                     kGunnerColour[1], kGunnerColour[2], 1.0f, kEnemyColourSetting);
OZU_FLOAT_RANGE_VARIABLE("10.enemies_b.tunables.16", g_gunner_shot_speed, "GunnerShotSpeed", kGunnerShotSpeed, 0.0f,
                         kGunnerShotSpeedMax);
// Since this value also scales the random first delay, setting it to 0 removes that delay as well
// as the wait between shots.
OZU_FLOAT_RANGE_VARIABLE("10.enemies_b.tunables.17", g_gunner_fire_interval, "GunnerFireInterval", 1.0f, 0.0f,
                         kGunnerFireIntervalMax);
// Uses the macro without limits, so a user of this value cannot rely on it being positive or
// bounded.
OZU_FLOAT_VARIABLE("10.enemies_b.tunables.18", g_enemy_type16_growth, "EnemyType16Growth", 1.0f);
OZU_VECTOR4_VARIABLE("10.enemies_b.tunables.21", g_enemy_type7_segment_colour, "EnemyType7SegmentColour", 1.0f,
                     kEnemy7SegmentColour[0], kEnemy7SegmentColour[1], kEnemy7SegmentColour[2],
                     kEnemyColourSetting);
OZU_VECTOR4_VARIABLE("10.enemies_b.tunables.22", g_enemy_type7_colour, "EnemyType7Colour", kEnemy7RedGreen,
                     kEnemy7RedGreen, kEnemy7Blue, 1.0f, kEnemyColourSetting);
OZU_VECTOR4_VARIABLE("10.enemies_b.tunables.23", g_enemy_type24_colour, "EnemyType24Colour", kEnemy24Red, 0.5f,
                     1.0f, 1.0f, kEnemyColourSetting);
OZU_FLOAT_RANGE_VARIABLE("10.enemies_b.tunables.24", g_enemy_type24_damping, "EnemyType24Damping", kEnemy24Damping,
                         0.0f, 1.0f);
OZU_FLOAT_RANGE_VARIABLE("10.enemies_b.tunables.25", g_enemy_type24_chase_accel, "EnemyType24ChaseAccel",
                         kEnemy24ChaseAccel, 0.0f, kEnemy24AccelMax);
OZU_FLOAT_RANGE_VARIABLE("10.enemies_b.tunables.26", g_enemy_type24_thrust, "EnemyType24Thrust", kEnemy24Thrust,
                         0.0f, kEnemy24AccelMax);
OZU_FLOAT_RANGE_VARIABLE("10.enemies_b.tunables.27", g_enemy_type24_turn_damping, "EnemyType24TurnDamping",
                         kEnemy24TurnDamping, 0.0f, 1.0f);
OZU_FLOAT_RANGE_VARIABLE("10.enemies_b.tunables.28", g_enemy_type24_turn_gain, "EnemyType24TurnGain",
                         kEnemy24TurnGain, 0.0f, 1.0f);
// The only range here that goes below zero: a negative value moves the heading offset to the other
// side, and 0 removes it.
OZU_FLOAT_RANGE_VARIABLE("10.enemies_b.tunables.29", g_enemy_type24_heading_offset, "EnemyType24HeadingOffset",
                         1.0f, kEnemy24HeadingOffsetMin, 1.0f);
VOS_STATIC_INITIALIZER("10.enemies_b.tunables.30", ClearEnemyType24Outline);
// At the initial 0.5 the push is half of what the upper limit gives, and 0 leaves the object
// unmoved by a shot it survives.
OZU_FLOAT_RANGE_VARIABLE("10.enemies_b.tunables.31", g_enemy_type24_shot_push, "EnemyType24ShotPush",
                         kEnemy24ShotPush, 0.0f, 1.0f);
OZU_VECTOR4_VARIABLE("10.enemies_b.tunables.32", g_enemy_type3_colour, "EnemyType3Colour", 1.0f, kEnemy3Green, 1.0f,
                     1.0f, kEnemyColourSetting);
OZU_VECTOR4_VARIABLE("10.enemies_b.tunables.33", g_enemy_type20_colour, "EnemyType20Colour", 1.0f, 0.0f, 0.0f, 1.0f,
                     kEnemyColourSetting);
OZU_FLOAT_RANGE_VARIABLE("10.enemies_b.tunables.34", g_enemy_type20_push, "EnemyType20Push", kEnemy20Push, 0.0f,
                         1.0f);
VOS_STATIC_INITIALIZER("10.enemies_b.tunables.35", ClearEnemyType20Outline);
// Here the array holds red and green, while in the EnemyType2 colour below it holds red and blue,
// so index 1 lands in a different component.
OZU_VECTOR4_VARIABLE("10.enemies_b.tunables.36", g_kind10_colour, "Kind10Colour", kKind10Colour[0],
                     kKind10Colour[1], 1.0f, 1.0f, kEnemyColourSetting);
OZU_VECTOR4_VARIABLE("10.enemies_b.tunables.37", g_enemy_type0_colour, "EnemyType0Colour", 0.5f, kEnemy0Green, 1.0f,
                     1.0f, kEnemyColourSetting);
OZU_VECTOR4_VARIABLE("10.enemies_b.tunables.38", g_enemy_type2_colour, "EnemyType2Colour", kEnemy2Colour[0], 1.0f,
                     kEnemy2Colour[1], 1.0f, kEnemyColourSetting);

}  // namespace ozu
