// The second enemy family's registered variables (named tunables) and the class-static outline tables of its
// class files, zeroed at start-up and filled by each owner's first constructor. Every tunable holds its initial
// value (also its default) before any enemy exists; the classes read the current value at each use.
#pragma once

#include <array>

#include "enemies_a/tunables.h"
#include "foundation/registered_variable.h"

namespace ozu {

// ---- EnemyType5 (the charger) ----
// Velocity gain per update along its facing while charging.
extern vos::GuestGlobal<FloatRangeVariable> g_enemy_type5_thrust;
// A deflected strike: knockback strength, recoil turn away from the intercept direction, how fast that turn falls
// off with the angle to it, and seconds without steering for a charging object.
extern vos::GuestGlobal<FloatRangeVariable> g_enemy_type5_knockback;
extern vos::GuestGlobal<FloatRangeVariable> g_enemy_type5_recoil_turn;
extern vos::GuestGlobal<FloatRangeVariable> g_enemy_type5_recoil_falloff;
extern vos::GuestGlobal<FloatRangeVariable> g_enemy_type5_steer_lock_time;
// ---- EnemyType11 (the shuttle) ----
extern vos::GuestGlobal<FloatRangeVariable> g_enemy_type11_accel;         // per update along the travel direction
extern vos::GuestGlobal<FloatRangeVariable> g_enemy_type11_damping;       // velocity factor while travelling
extern vos::GuestGlobal<FloatRangeVariable> g_enemy_type11_turn_damping;  // velocity factor while turning
extern vos::GuestGlobal<FloatRangeVariable> g_enemy_type11_lookahead;     // arena probe distance ahead
extern vos::GuestGlobal<FloatRangeVariable> g_enemy_type11_turn_gain;     // fraction of the remaining turn
extern vos::GuestGlobal<FloatRangeVariable> g_enemy_type11_max_turn_step;
extern vos::GuestGlobal<Vector4Variable> g_enemy_type11_colour;
// ---- GunnerEnemy ----
extern vos::GuestGlobal<Vector4Variable> g_gunner_colour;
extern vos::GuestGlobal<FloatRangeVariable> g_gunner_shot_speed;
// Time between shots; also scales the random first delay.
extern vos::GuestGlobal<FloatRangeVariable> g_gunner_fire_interval;
// ---- EnemyType16 ----
// Radius added per absorbed hit; built without a range.
extern vos::GuestGlobal<FloatRangeVariable> g_enemy_type16_growth;
// ---- EnemyType7 and its segments ----
extern vos::GuestGlobal<Vector4Variable> g_enemy_type7_segment_colour;
extern vos::GuestGlobal<Vector4Variable> g_enemy_type7_colour;
// ---- EnemyType24 ----
extern vos::GuestGlobal<Vector4Variable> g_enemy_type24_colour;
extern vos::GuestGlobal<FloatRangeVariable> g_enemy_type24_damping;        // velocity factor every update
extern vos::GuestGlobal<FloatRangeVariable> g_enemy_type24_chase_accel;    // toward the nearest ship when far
extern vos::GuestGlobal<FloatRangeVariable> g_enemy_type24_thrust;         // along the offset heading
extern vos::GuestGlobal<FloatRangeVariable> g_enemy_type24_turn_damping;   // on the turn rate every update
extern vos::GuestGlobal<FloatRangeVariable> g_enemy_type24_turn_gain;      // turn rate toward the wanted heading
extern vos::GuestGlobal<FloatRangeVariable> g_enemy_type24_heading_offset; // times spin direction and a constant
extern vos::GuestGlobal<FloatRangeVariable> g_enemy_type24_shot_push;      // push from a shot it survives
// ---- EnemyType3, EnemyType20, EntityKind10, EnemyType0, EnemyType2 ----
extern vos::GuestGlobal<Vector4Variable> g_enemy_type3_colour;
extern vos::GuestGlobal<Vector4Variable> g_enemy_type20_colour;
extern vos::GuestGlobal<FloatRangeVariable> g_enemy_type20_push;  // push from a striking object's velocity
extern vos::GuestGlobal<Vector4Variable> g_kind10_colour;
extern vos::GuestGlobal<Vector4Variable> g_enemy_type0_colour;
extern vos::GuestGlobal<Vector4Variable> g_enemy_type2_colour;

// ---- Class-static outline tables: points (x, y), zero after start-up until the owner's first construction ----
template <uint32_t kPoints>
using OutlineTable = std::array<be<float>, 2 * kPoints>;
constexpr uint32_t kBulletOutlinePoints = 10;
constexpr uint32_t kEnemyType13OutlinePoints = 24;
constexpr uint32_t kEnemyType5OutlinePoints = 40;
constexpr uint32_t kEnemyType24OutlinePoints = 64;
constexpr uint32_t kEnemyType24FixedPoints = 16;  // class data; start-up zeroes only the points after them
constexpr uint32_t kEnemyType20OutlinePoints = 64;
extern vos::GuestGlobal<OutlineTable<kBulletOutlinePoints>> BulletOutlineTable;
extern vos::GuestGlobal<OutlineTable<kEnemyType13OutlinePoints>> EnemyType13OutlineTable;
extern vos::GuestGlobal<OutlineTable<kEnemyType5OutlinePoints>> EnemyType5OutlineTable;
extern vos::GuestGlobal<OutlineTable<kEnemyType24OutlinePoints>> EnemyType24OutlineTable;
extern vos::GuestGlobal<OutlineTable<kEnemyType20OutlinePoints>> EnemyType20OutlineTable;

}  // namespace ozu
