// EnemyType24: the shadow enemy. It turns toward the nearest player ship's own heading offset to one side, is
// pulled toward the ship while far from it and thrusts along its offset heading. Shots from outside its front
// cone knock it away; a shot inside the cone that passes the facing test destroys it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "enemies_b/tunables.h"
#include "entities/enemy_kinds.h"
#include "entities/entity.h"

namespace ozu {

constexpr uint32_t kEnemyType24Bytes = 136;
constexpr uint32_t kEnemyType24ComputedSegments = 24;
// Title constants.
constexpr float kEnemy24Radius = 16.0f;
constexpr float kEnemy24Scale = 1.0f;
constexpr float kEnemy24OffsetAngle = 0.7f;    // K_off: the random start angle's range and the heading offset
constexpr float kEnemy24Reverse = -1.0f;       // V_rev
constexpr float kEnemy24ConeHalfAngle = 0.5f;  // K_cone
// The computed outline: chords of a circle, theta(i) = G ((i A) B + B0).
constexpr float kEnemy24OutlineTurn = 6.2831855f;        // G
constexpr float kEnemy24OutlineIndexStep = 1.0f;         // A
constexpr float kEnemy24OutlineFraction = 1.0f / 32.0f;  // B
constexpr float kEnemy24OutlineStart = 0.125f;           // B0: the arc behind the fixed front
constexpr float kEnemy24OutlineRadius = 16.0f;           // R

struct EnemyType24 {
  /* 0x00 */ Entity base;
  /* 0x80 */ be<float> turn_rate;       // added to the angle each update
  /* 0x84 */ be<float> spin_direction;  // side of the heading offset: 1.0 or V_rev

  static void Construct(vos::PPCContext& ctx, EnemyType24* self, const be<float>* position);
  static void Destruct(EnemyType24* self);
  static uint32_t DeletingDestructor(EnemyType24* self, uint32_t options);                // 0
  static void Update(EnemyType24* self);                                                  // 3
  static void OnStruck(vos::PPCContext& ctx, EnemyType24* self, EntityMessage* message);  // 7
};
static_assert(offsetof(EnemyType24, turn_rate) == 128);
static_assert(offsetof(EnemyType24, spin_direction) == 132);
static_assert(sizeof(EnemyType24) == kEnemyType24Bytes);

extern vos::GuestVTable kEnemyType24VTable;
extern vos::GuestGlobal<uint8_t> g_enemy_type24_outline_built;

}  // namespace ozu
