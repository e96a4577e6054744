// EnemyType14: circles the earliest player ship on a spiral that turns ever faster and shrinks with its age to a
// floor of 1.0. It sets its position outright every update and never steers by velocity.
#pragma once

#include <cstddef>
#include <cstdint>

#include "enemies_b/tunables.h"
#include "entities/enemy_kinds.h"
#include "entities/entity.h"

namespace ozu {

constexpr uint32_t kEnemyType14Bytes = 132;
constexpr uint32_t kEnemyType14OutlinePoints = 16;
// Title constants.
constexpr float kEnemy14Scale = 1.0f;
constexpr float kEnemy14Sweep = 1.2f;          // S
constexpr float kEnemy14Acceleration = 0.15f;  // G: turn = S age (S age G + 1)
constexpr float kEnemy14ShrinkRate = 0.04f;    // Q: ring = (1 - age Q) P
constexpr float kEnemy14StartRadius = 320.0f;  // P

struct EnemyType14 {
  /* 0x00 */ Entity base;
  /* 0x80 */ be<float> age;  // time of the updates that found a player

  static void Construct(vos::PPCContext& ctx, EnemyType14* self, const be<float>* position);
  static void Update(EnemyType14* self);  // 3
};
static_assert(offsetof(EnemyType14, age) == 128);
static_assert(sizeof(EnemyType14) == kEnemyType14Bytes);

extern vos::GuestVTable kEnemyType14VTable;
extern vos::GuestGlobal<OutlineTable<kEnemyType14OutlinePoints>> g_enemy_type14_outline;

}  // namespace ozu
