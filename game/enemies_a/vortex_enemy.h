// The vortex (class EnemyType4, which the entity factory makes as its type 5; kind 3, list 10): a glowing circle that
// pulls nothing until it is first struck. Each strike throws the objects around it outward and costs it one hit point;
// an active vortex pulls entities in (enemies on a spiral, player ships straight), bends passing bullets, and swallows
// the harmful enemies inside its circle, a hit point for each. At the hit-point limit it sounds a warning; past it, it
// bursts into fifteen EnemyType13 and goes. Destroyed with hit points left by a shot or a scored blast, it leaves a
// blast of its own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "enemies_b/drone_enemy.h"
#include "entities/entity.h"
#include "foundation/registered_variable.h"

namespace ozu {

constexpr uint32_t kEnemyType4Bytes = 172;
// Set by the constructor: harmful, materialising, pulled by the flagged rule, never swallowed, glow first.
constexpr uint32_t kFlagVortexPulled = 0x20;
constexpr uint32_t kFlagNotSwallowed = 0x2000;
constexpr uint32_t kFlagIgnoredByVortex = 0x1000;
constexpr uint32_t kVortexConstructorFlags = 0x1002034;

struct EnemyType4 {
  /* 0x00 */ Entity base;
  /* 0x80 */ be<int32_t> hit_points;  // the start tunable at construction; -1 a strike, +1 a swallowed enemy
  /* 0x84 */ uint8_t active;          // pulls, spins and pulses once set
  /* 0x85 */ uint8_t world_spawned;   // made by the world update: silent, releases nothing
  /* 0x86 */ uint8_t pad_86[2];
  /* 0x88 */ be<int32_t> pulse_counter;  // updates spent at the hit-point limit
  /* 0x8C */ be<float> phase;
  /* 0x90 */ uint8_t repel_event;   // a strike pushed the neighbours away this update
  /* 0x91 */ uint8_t absorb_event;  // it swallowed or overloaded this update
  /* 0x92 */ uint8_t pad_92[2];
  /* 0x94 */ be<float> wobble;  // the pulse from the phase, -1..1
  /* 0x98 */ uint8_t overloaded;  // past the limit: the next update removes it
  /* 0x99 */ uint8_t pad_99[3];
  /* 0x9C */ be<int32_t> absorbed_count;  // the kill scoring pays by it
  /* 0xA0 */ ListNode vortex_node;         // list 10

  static void Construct(vos::PPCContext& ctx, EnemyType4* self, const be<float>* position);
  // The world update's vortex: active at once, flagged, no outline.
  static void InitWorldSpawned(EnemyType4* self);
  static void Destruct(EnemyType4* self);
  static uint32_t DeletingDestructor(EnemyType4* self, uint32_t options);  // 0

  static void DrawGlow(EnemyType4* self);                                                // 1
  static void DrawCustom(vos::PPCContext& ctx, EnemyType4* self);                       // 2
  static void Update(vos::PPCContext& ctx, EnemyType4* self);                           // 3
  static void GetModelTransform(Matrix* result, EnemyType4* self);                      // 6
  static void OnHit(vos::PPCContext& ctx, EnemyType4* self, EntityMessage* message);    // 7
  static void OnHurt(EnemyType4* self, EntityMessage* message);                         // 8
  static void OnMessage(vos::PPCContext& ctx, EnemyType4* self, EntityMessage* message);  // 9

  // Pushes every other live world object within the reach away; sets repel_event.
  static void Repel(EnemyType4* self);
  // One frame of an active vortex: swallows, pulls and bends bullets within the reach.
  static void Pull(vos::PPCContext& ctx, EnemyType4* self);
};
static_assert(offsetof(EnemyType4, hit_points) == 128);
static_assert(offsetof(EnemyType4, active) == 132);
static_assert(offsetof(EnemyType4, world_spawned) == 133);
static_assert(offsetof(EnemyType4, pulse_counter) == 136);
static_assert(offsetof(EnemyType4, phase) == 140);
static_assert(offsetof(EnemyType4, repel_event) == 144);
static_assert(offsetof(EnemyType4, absorb_event) == 145);
static_assert(offsetof(EnemyType4, wobble) == 148);
static_assert(offsetof(EnemyType4, overloaded) == 152);
static_assert(offsetof(EnemyType4, absorbed_count) == 156);
static_assert(offsetof(EnemyType4, vortex_node) == 160);
static_assert(sizeof(EnemyType4) == kEnemyType4Bytes);

extern vos::GuestVTable kEnemyType4VTable;

// hit_points at construction.
extern vos::GuestGlobal<IntRangeVariable> g_vortex_start_hit_points;
// The limit L: swallowing needs hit_points <= L, at L it warns, above L it overloads.
extern vos::GuestGlobal<IntRangeVariable> g_vortex_hit_point_limit;
// Glow size per unit of radius once active (g_enemy_type4_glow_scale before).
extern vos::GuestGlobal<FloatRangeVariable> g_vortex_active_glow_scale;
// Built with the class and read by nothing.
extern vos::GuestGlobal<FloatRangeVariable> g_vortex_unused_float;
extern vos::GuestGlobal<Vector4Variable> g_vortex_unused_vector_a;
extern vos::GuestGlobal<Vector4Variable> g_vortex_unused_vector_b;
extern vos::GuestGlobal<uint8_t> g_vortex_outline_ready;

// The title's values the tests reason with.
constexpr float kVortexReach = 150.0f;       // pull and repel
constexpr float kVortexSizeBase = 10.0f;     // radius = this + hit points (+ the pulse once active)
constexpr int32_t kVortexHurtParticles = 400;
// The burst's three rings of EnemyType13: counts, angle steps (times a full turn) and speeds.
constexpr int32_t kVortexRingCounts[3] = {7, 5, 3};
constexpr float kVortexRingSteps[3] = {1.0f / 7.0f, 1.0f / 5.0f, 1.0f / 3.0f};
constexpr float kVortexRingSpeeds[3] = {150.0f, 200.0f, 260.0f};
constexpr float kVortexBlastRadius = 150.0f;
constexpr float kVortexBlastGrowth = 0.1f;  // of the radius per frame

}  // namespace ozu
