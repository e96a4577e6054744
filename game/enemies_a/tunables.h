// The first enemy family's registered variables (named tunables) and the class-static tables their class files
// set up at start-up. Every tunable holds its initial value (also its default) before any enemy exists; the
// classes read the current value at each use. Range tunables carry their range, colours the shared colour
// setting.
#pragma once

#include <array>

#include "foundation/registered_variable.h"

namespace ozu {

// The extra float of every enemy colour tunable of both families.
constexpr float kEnemyColourSetting = 1.0f;

// ---- EntityKind21 (the EnemyType10 children) ----
// Fraction of (parent's velocity - own velocity) a child adds to its velocity each frame.
extern vos::GuestGlobal<FloatRangeVariable> g_entity_kind21_velocity_match;
// Bounds of the child's pulsing size.
extern vos::GuestGlobal<FloatRangeVariable> g_entity_kind21_min_size;
extern vos::GuestGlobal<FloatRangeVariable> g_entity_kind21_max_size;
// ---- SplitterEnemy ----
// Seconds between two splits; also scales the random start of the split timers.
extern vos::GuestGlobal<FloatRangeVariable> g_splitter_split_interval;
// No split while this many splitters live.
extern vos::GuestGlobal<IntRangeVariable> g_splitter_max_count;
// ---- EnemyType23 ----
extern vos::GuestGlobal<Vector4Variable> g_enemy_type23_colour;
// Acceleration added each frame along the kept direction.
extern vos::GuestGlobal<FloatRangeVariable> g_enemy_type23_thrust;
// ---- EnemyType18 and its EntityKind29 tail ----
// Frames during which a struck EnemyType18 ignores further bullet strikes.
extern vos::GuestGlobal<IntRangeVariable> g_enemy_type18_hit_immunity_frames;
// Strikes on tail segments go to the owning EnemyType18.
extern vos::GuestGlobal<FlagVariable> g_tail_hits_reach_owner;
// ---- EnemyType21 ----
extern vos::GuestGlobal<Vector4Variable> g_enemy_type21_colour;
// ---- EnemyType15 (the linked pair) ----
// Sideways push across the line to the partner, signed by the pair's orbit direction.
extern vos::GuestGlobal<FloatRangeVariable> g_enemy_type15_orbit_speed;
// Factor on the pair's drift vector at each update of the primary member.
extern vos::GuestGlobal<FloatRangeVariable> g_enemy_type15_drift_decay;
// Tether colour at charge 0 and at full charge.
extern vos::GuestGlobal<Vector4Variable> g_enemy_type15_tether_colour_cold;
extern vos::GuestGlobal<Vector4Variable> g_enemy_type15_tether_colour_hot;
// ---- EnemyType4 (the vortex) ----
// Glow sprite size per unit of radius while not yet active.
extern vos::GuestGlobal<FloatRangeVariable> g_enemy_type4_glow_scale;
// The vortex outline: 48 points (x, y), all zero after start-up; the first constructor fills it once.
constexpr uint32_t kEnemyType4OutlinePoints = 48;
using EnemyType4Outline = std::array<be<float>, 2 * kEnemyType4OutlinePoints>;
extern vos::GuestGlobal<EnemyType4Outline> g_enemy_type4_outline;
// ---- EnemyType9 ----
// Factor of its reaction to a bullet, used in one play mode only.
extern vos::GuestGlobal<FloatRangeVariable> g_enemy_type9_strike_response;
// ---- ZoneEntity ----
extern vos::GuestGlobal<FloatRangeVariable> g_zone_radius;
// While set each zone pushes the live non-player entities that overlap it out to its rim.
extern vos::GuestGlobal<FlagVariable> g_zone_repels_entities;
// ---- PowerUp ----
// Holds the command SpawnRewardPowerUp; nothing in the game runs it.
extern vos::GuestGlobal<CallbackVariable> g_power_up_spawn_command;
// ---- Collectible ----
// Base and drawn colour of a drop.
extern vos::GuestGlobal<Vector4Variable> g_collectible_colour;
// Glow sprite colour of a visible drop: red, green and blue each times the fourth part, alpha 1.0.
extern vos::GuestGlobal<Vector4Variable> g_collectible_glow_colour;
// Distance beyond touching (ship radius + drop radius) at which a ship claims a drop.
extern vos::GuestGlobal<FloatRangeVariable> g_collectible_pickup_range;

}  // namespace ozu
