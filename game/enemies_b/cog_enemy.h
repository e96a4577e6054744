// EnemyType20: a bullet-proof hunter. It chases its target player with a pull that grows with its age, wanders
// on a random kick renewed at random moments, and a weapon's strike shoves it along the striker's flight
// instead of killing it. It does not count as a live enemy. Its outline is a 32-segment cog built once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "enemies_b/tunables.h"
#include "entities/enemy_kinds.h"
#include "entities/entity.h"

namespace ozu {

constexpr uint32_t kEnemyType20Bytes = 144;
constexpr uint32_t kEnemyType20Segments = 32;
// Title constants.
constexpr float kEnemy20Radius = 18.0f;
constexpr float kEnemy20Scale = 1.0f;
constexpr float kEnemy20CogStep = 1.0f / 32.0f;  // N: vertex j at angle (N j) Y
constexpr float kEnemy20CogTurn = 6.2831855f;    // Y
constexpr float kEnemy20ToothRadius = 19.0f;     // Ra: every fourth vertex
constexpr float kEnemy20RimRadius = 14.0f;       // Rb
constexpr float kEnemy20PullGrowth = 0.4f;       // Ga: pull = age Ga + Gb
constexpr float kEnemy20BasePull = 3.0f;         // Gb, also the wander kick's extent
constexpr float kEnemy20Damping = 0.94f;         // D

struct EnemyType20 {
  /* 0x00 */ Entity base;
  /* 0x80 */ be<float> age;
  /* 0x84 */ be<float> wander_countdown;
  /* 0x88 */ be<float> wander_kick[2];

  static void Construct(vos::PPCContext& ctx, EnemyType20* self, const be<float>* position);
  static void Update(EnemyType20* self);                            // 3
  static void OnStruck(EnemyType20* self, EntityMessage* message);  // 7
};
static_assert(offsetof(EnemyType20, age) == 128);
static_assert(offsetof(EnemyType20, wander_countdown) == 132);
static_assert(offsetof(EnemyType20, wander_kick) == 136);
static_assert(sizeof(EnemyType20) == kEnemyType20Bytes);

extern vos::GuestVTable kEnemyType20VTable;
extern vos::GuestGlobal<uint8_t> g_enemy_type20_outline_built;

}  // namespace ozu
