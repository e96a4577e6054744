// EnemyType0: a spinning chaser that homes on its target player with a jittery drift whose speed eases toward a
// cruise speed. Half of them are built mirror-imaged and spin the other way.
#pragma once

#include <cstddef>
#include <cstdint>

#include "enemies_b/tunables.h"
#include "entities/enemy_kinds.h"
#include "entities/entity.h"

namespace ozu {

constexpr uint32_t kEnemyType0Bytes = 132;
constexpr uint32_t kEnemyType0OutlinePoints = 24;
// Title constants.
constexpr float kEnemy0Scale = 1.0f;
constexpr float kEnemy0SpinRange = 0.1f;      // W, also the easing rate E
constexpr float kEnemy0SpinBase = 0.35f;      // B, also the pull A
constexpr float kEnemy0LaunchSpeed = 90.0f;   // V
constexpr float kEnemy0Jitter = 6.0f;         // J
constexpr float kEnemy0CruiseSpeed = 110.0f;  // T

struct EnemyType0 {
  /* 0x00 */ Entity base;
  /* 0x80 */ be<float> spin;  // added to the angle every update; its sign picks the model's mirror

  static void Construct(vos::PPCContext& ctx, EnemyType0* self, const be<float>* position);
  static void Update(EnemyType0* self);                             // 3
  static void GetModelTransform(Matrix* result, EnemyType0* self);  // 6
};
static_assert(offsetof(EnemyType0, spin) == 128);
static_assert(sizeof(EnemyType0) == kEnemyType0Bytes);

extern vos::GuestVTable kEnemyType0VTable;
extern vos::GuestGlobal<OutlineTable<kEnemyType0OutlinePoints>> g_enemy_type0_outline;

}  // namespace ozu
