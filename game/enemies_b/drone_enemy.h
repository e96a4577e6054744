// EnemyType13: a small circular drone. It starts on a straight launch velocity and harmless for a short delay;
// after that it homes in on its target player when far from it, wanders on a random drift it redraws at random
// intervals, pulses, and rolls at a rate that follows its speed. It dies in a large particle burst. The factory
// makes it (and sets it materialising); a bursting EnemyType4 releases fifteen at once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "enemies_b/class_helpers.h"
#include "enemies_b/tunables.h"
#include "entities/enemy_kinds.h"
#include "entities/entity.h"

namespace ozu {

constexpr uint32_t kEnemyType13Bytes = 156;
constexpr int32_t kEnemyType13DeathParticles = 400;
// Title constants.
constexpr float kEnemy13HarmlessTime = 0.5f;  // K_delay, seconds
constexpr float kEnemy13LaunchFactor = 1.0f;  // K_v
constexpr float kEnemy13Radius = 10.0f;       // K_r
constexpr float kEnemy13Red = 0.4f;
constexpr float kEnemy13Green = 0.7f;
constexpr float kEnemy13OutlineStep = 1.0f / 12.0f;  // K_step: twelve segments close the circle
constexpr float kEnemy13OutlineRadius = 10.0f;       // R
constexpr float kEnemy13FarDistance = 24.0f;         // K_far
constexpr float kEnemy13Acceleration = 9.0f;         // K_acc, per update
constexpr float kEnemy13Drift = 5.0f;                // K_drift
constexpr float kEnemy13Retime = 0.6f;               // K_retime: the drift timer runs K to 2K
constexpr float kEnemy13Damping = 0.95f;             // K_damp
constexpr float kEnemy13PhaseStep = 0.15f;           // K_phase, per update
constexpr float kEnemy13Roll = 0.05f;                // K_roll
constexpr float kEnemy13BurstSpeed = 1.0f;           // K_burst
constexpr float kEnemy13FactorySpeed = 160.0f;       // what the factory launches it with
constexpr MaterialiseTiming kEnemy13Materialise = {6.0f, 1.0, 2.0f, 0.05f, 1.5f, 0.5f};  // T1..T6

struct EnemyType13 {
  /* 0x00 */ Entity base;
  /* 0x80 */ be<float> harmless_time;  // player contact starts when it runs out
  /* 0x84 */ be<float> pulse_phase;
  /* 0x88 */ be<float> pulse;  // 1.0 + 0.5 cos(phase): the alpha of both drawings
  /* 0x8C */ be<float> drift_timer;
  /* 0x90 */ be<float> drift[2];
  /* 0x98 */ be<float> spin_sign;  // 1.0 or -1.0

  // position: two floats; heading and speed give the launch velocity.
  static void Construct(vos::PPCContext& ctx, EnemyType13* self, const be<float>* position, float heading, float speed);
  static void DrawOverlay(EnemyType13* self);                                              // 1
  static void DrawCustom(vos::PPCContext& ctx, EnemyType13* self);                         // 2
  static void Update(EnemyType13* self);                                                   // 3
  static void OnMessage(vos::PPCContext& ctx, EnemyType13* self, EntityMessage* message);  // 9
};
static_assert(offsetof(EnemyType13, harmless_time) == 128);
static_assert(offsetof(EnemyType13, pulse_phase) == 132);
static_assert(offsetof(EnemyType13, pulse) == 136);
static_assert(offsetof(EnemyType13, drift_timer) == 140);
static_assert(offsetof(EnemyType13, drift) == 144);
static_assert(offsetof(EnemyType13, spin_sign) == 152);
static_assert(sizeof(EnemyType13) == kEnemyType13Bytes);

extern vos::GuestVTable kEnemyType13VTable;
extern vos::GuestGlobal<uint8_t> g_enemy_type13_outline_built;

}  // namespace ozu
