// EnemyType3: a rocking chaser that drifts toward its target player and, when a bullet destroys it, bursts into
// three EntityKind10 fragments fanned out from a random angle.
#pragma once

#include <cstddef>
#include <cstdint>

#include "enemies_b/tunables.h"
#include "entities/enemy_kinds.h"
#include "entities/entity.h"

namespace ozu {

constexpr uint32_t kEnemyType3Bytes = 132;
constexpr uint32_t kEnemyType3OutlinePoints = 12;
constexpr uint32_t kEnemyType3Fragments = 3;
constexpr uint32_t kCueEnemyType3Burst = 77;
// Title constants.
constexpr float kEnemy3Pull = 9.0f;            // per update toward the target beyond the pull distance
constexpr float kEnemy3Damping = 0.94f;        // per update, with a target
constexpr float kEnemy3PhaseStep = 0.07f;      // the angle is the sine of the phase
constexpr float kEnemy3Scatter = 3.1415927f;   // the fan's random turn: a signed fraction of it
constexpr float kEnemy3FanSpread = 1.0f;       // the class data's spread value G
constexpr float kEnemy3FanScale = 2.0943952f;  // K: a third of a turn between fragments
constexpr float kEnemy3FragmentSpeed = 220.0f;

struct EnemyType3 {
  /* 0x00 */ Entity base;
  /* 0x80 */ be<float> phase;  // rocking phase

  static void Construct(vos::PPCContext& ctx, EnemyType3* self, const be<float>* position);
  static void Update(EnemyType3* self);                                                  // 3
  static void GetModelTransform(Matrix* result, EnemyType3* self);                       // 6
  static void OnStruck(vos::PPCContext& ctx, EnemyType3* self, EntityMessage* message);  // 7
};
static_assert(offsetof(EnemyType3, phase) == 128);
static_assert(sizeof(EnemyType3) == kEnemyType3Bytes);

extern vos::GuestVTable kEnemyType3VTable;
extern vos::GuestGlobal<OutlineTable<kEnemyType3OutlinePoints>> g_enemy_type3_outline;

}  // namespace ozu
