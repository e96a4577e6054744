// EnemyType2: the dodger. Each update it kicks itself away from the most threatening player bullet near it,
// chases its target player with a sideways swerve renewed on a random timer, and spins faster the faster it
// moves.
#pragma once

#include <cstddef>
#include <cstdint>

#include "enemies_b/tunables.h"
#include "entities/enemy_kinds.h"
#include "entities/entity.h"

namespace ozu {

constexpr uint32_t kEnemyType2Bytes = 136;
constexpr uint32_t kEnemyType2OutlinePoints = 16;
// Title constants.
constexpr float kEnemy2Radius = 14.0f;
constexpr float kEnemy2DodgeRadius = 90.0f;
constexpr float kEnemy2AlignmentKnee = 0.9f;   // K1: above it the kick weakens linearly
constexpr float kEnemy2AlignmentSlope = 5.0f;  // K2
constexpr float kEnemy2AlignmentFloor = 0.3f;  // K3: at or below it no kick
constexpr float kEnemy2DodgeKick = 45.0f;      // J
constexpr float kEnemy2SwerveRange = 6.0f;
constexpr float kEnemy2SwervePeriod = 0.8f;  // W: the timer runs W to 2W
constexpr float kEnemy2Chase = 10.0f;        // C
constexpr float kEnemy2Damping = 0.93f;      // D
constexpr float kEnemy2Spin = 0.02f;         // K: angle += K x (delta x speed)^2

struct EnemyType2 {
  /* 0x00 */ Entity base;
  /* 0x80 */ be<float> swerve_timer;
  /* 0x84 */ be<float> swerve;  // signed sideways drift

  static void Construct(vos::PPCContext& ctx, EnemyType2* self, const be<float>* position);
  static void Update(EnemyType2* self);  // 3
};
static_assert(offsetof(EnemyType2, swerve_timer) == 128);
static_assert(offsetof(EnemyType2, swerve) == 132);
static_assert(sizeof(EnemyType2) == kEnemyType2Bytes);

extern vos::GuestVTable kEnemyType2VTable;
extern vos::GuestGlobal<OutlineTable<kEnemyType2OutlinePoints>> g_enemy_type2_outline;

}  // namespace ozu
