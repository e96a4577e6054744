// EnemyType6 (kind 12, list 9): a spinning hopper. At random intervals it lunges at its target with a random
// jitter and reverses its spin, which starts fast after each lunge and slows as the next nears. Whatever strikes
// one destroys every EnemyType6 within a fixed distance of it, each scored and dropping collectibles, with one
// explosion sound. It draws the two parts of its model, and while it appears only two growing echoes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "entities/entity.h"

namespace ozu {

constexpr uint32_t kEnemyType6Bytes = 148;
constexpr uint32_t kEnemyType6OutlinePoints = 6;

struct EnemyType6 {
  /* 0x00 */ Entity base;
  /* 0x80 */ ListNode enemy6_node;  // list 9
  /* 0x8C */ be<float> hop_timer;   // seconds to the next lunge; also the spin rate
  /* 0x90 */ be<float> spin;        // +-: flips at every lunge

  static void Construct(vos::PPCContext& ctx, EnemyType6* self, const be<float>* position);
  static void Destruct(EnemyType6* self);
  static uint32_t DeletingDestructor(EnemyType6* self, uint32_t options);                 // 0
  static void Draw(vos::PPCContext& ctx, EnemyType6* self);                                // 2
  static void Update(EnemyType6* self);                                                   // 3
  static void OnStruck(vos::PPCContext& ctx, EnemyType6* self, EntityMessage* message);  // 7 and 9
};
static_assert(offsetof(EnemyType6, enemy6_node) == 128);
static_assert(offsetof(EnemyType6, hop_timer) == 140);
static_assert(offsetof(EnemyType6, spin) == 144);
static_assert(sizeof(EnemyType6) == kEnemyType6Bytes);

extern vos::GuestVTable kEnemyType6VTable;

// Objects in existence (killed ones until they are deleted); the sound update reads it.
extern vos::GuestGlobal<be<int32_t>> g_enemy_type6_count;
using EnemyType6Outline = std::array<be<float>, 2 * kEnemyType6OutlinePoints>;
extern vos::GuestGlobal<EnemyType6Outline> g_enemy_type6_outline;

constexpr float kEnemyType6GroupRadius2 = 3600.0f;  // squared: everything this close to the struck one dies
constexpr float kEnemyType6LungeSpeed = 220.0f;
constexpr float kEnemyType6LungeInterval = 0.6f;  // a new interval lies between this and twice it
constexpr float kEnemyType6Jitter = 30.0f;
constexpr float kEnemyType6ReverseSpin = -1.0f;

}  // namespace ozu
