// EnemyType1: a plain chaser that wobbles as it moves. It accelerates toward its target player with a pull that
// grows every update it has a target, is damped, squashes and stretches with a wobble phase, and its model faces
// the target. Strikes and messages take the entity defaults.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "entities/entity.h"

namespace ozu {

constexpr uint32_t kEnemyType1Bytes = 140;
constexpr float kEnemyType1StartPull = 6.0f;     // P0: velocity added per update toward the target
constexpr float kEnemyType1PullGrowth = 0.01f;   // P_grow, per update with a target
constexpr float kEnemyType1WobbleRate = 7.0f;    // W: phase per unit of frame time
constexpr float kEnemyType1NearDistance = 4.0f;  // R_far: no pull at or inside it
constexpr float kEnemyType1Damping = 0.92f;      // D
constexpr float kEnemyType1Squash = 0.18f;       // S
constexpr float kEnemyType1ForwardTilt = 400.0f;  // Z: the model mostly faces the camera
constexpr float kEnemyType1Radius = 14.0f;
constexpr float kEnemyType1UnitFraction = 2.3283064365386962890625e-10f;  // 2^-32
constexpr uint32_t kEnemyType1OutlinePoints = 8;
using EnemyType1Outline = std::array<be<float>, 2 * kEnemyType1OutlinePoints>;

struct EnemyType1 {
  /* 0x00 */ Entity base;
  /* 0x80 */ be<float> pull;
  /* 0x84 */ be<float> phase;
  /* 0x88 */ be<float> wobble;  // cos(phase)

  // EnemyType1::EnemyType1 (the factory allocates kEnemyType1Bytes).
  static void Construct(vos::PPCContext& ctx, EnemyType1* self, const be<float>* position);
  static void Update(vos::PPCContext& ctx, EnemyType1* self);                // 3
  static void GetModelTransform(Matrix* result, EnemyType1* self);           // 6
};
static_assert(offsetof(EnemyType1, pull) == 128);
static_assert(offsetof(EnemyType1, phase) == 132);
static_assert(offsetof(EnemyType1, wobble) == 136);
static_assert(sizeof(EnemyType1) == kEnemyType1Bytes);

extern vos::GuestVTable kEnemyType1VTable;
extern vos::GuestGlobal<EnemyType1Outline> g_enemy_type1_outline;

}  // namespace ozu
