// EnemyType11: the shuttle of factory types 12 and 13. It travels back and forth along the direction it was made
// with; a probe ahead of it finds the arena wall, and there it reverses, plays a cue and turns its facing round
// in a damped turn. Its model rolls about its own x axis all the time. It never targets a player.
#pragma once

#include <cstddef>
#include <cstdint>

#include "enemies_b/tunables.h"
#include "entities/enemy_kinds.h"
#include "entities/entity.h"

namespace ozu {

constexpr uint32_t kEnemyType11Bytes = 152;
constexpr uint32_t kEnemyType11OutlinePoints = 8;
constexpr uint32_t kCueEnemyType11Turn = 57;
// Title constants.
constexpr float kEnemy11Radius = 16.0f;       // K_r
constexpr float kEnemy11Scale = 1.0f;         // K_scale
constexpr float kEnemy11TurnA = 3.1415927f;   // Ta: half a turn one way
constexpr float kEnemy11TurnB = -3.1415927f;  // Tb: the other way; also the roll's random range
constexpr float kEnemy11TurnDone = 0.01f;     // K_done
constexpr float kEnemy11WallCosine = -0.5f;   // K_wall: the wall must be ahead
constexpr float kEnemy11RollStep = 0.08f;     // K_roll, per update

struct EnemyType11 {
  /* 0x00 */ Entity base;
  /* 0x80 */ be<float> travel_sign;  // 1.0 or -1.0
  /* 0x84 */ be<float> travel_direction;
  /* 0x88 */ uint8_t turning;
  /* 0x89 */ uint8_t pad_89[3];
  /* 0x8C */ be<float> remaining_turn;
  /* 0x90 */ be<float> roll;
  /* 0x94 */ uint8_t variant;  // kept only
  /* 0x95 */ uint8_t pad_95[3];

  static void Construct(vos::PPCContext& ctx, EnemyType11* self, const be<float>* position, uint8_t variant,
                        float heading);
  static void Update(EnemyType11* self);                             // 3
  static void GetModelTransform(Matrix* result, EnemyType11* self);  // 6
};
static_assert(offsetof(EnemyType11, travel_sign) == 128);
static_assert(offsetof(EnemyType11, travel_direction) == 132);
static_assert(offsetof(EnemyType11, turning) == 136);
static_assert(offsetof(EnemyType11, remaining_turn) == 140);
static_assert(offsetof(EnemyType11, roll) == 144);
static_assert(offsetof(EnemyType11, variant) == 148);
static_assert(sizeof(EnemyType11) == kEnemyType11Bytes);

extern vos::GuestVTable kEnemyType11VTable;
extern vos::GuestGlobal<OutlineTable<kEnemyType11OutlinePoints>> EnemyType11OutlineTable;

}  // namespace ozu
