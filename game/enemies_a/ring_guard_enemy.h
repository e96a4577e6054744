// EnemyType19 (kind 31): the ring guard. It never moves of its own accord: every frame it halves its velocity
// and keeps clear of its neighbours. While the nearest player ship is within a tunable distance it shows a ring
// of twelve segments around its body, takes a larger radius and ignores strikes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "entities/entity.h"
#include "foundation/registered_variable.h"

namespace ozu {

constexpr uint32_t kEnemyType19Bytes = 132;
constexpr uint32_t kEnemyType19BodyPoints = 16;
constexpr uint32_t kEnemyType19RingPoints = 40;  // body and ring

struct EnemyType19 {
  /* 0x00 */ Entity base;
  /* 0x80 */ uint8_t ring_shown;  // guarding: strikes are ignored
  /* 0x81 */ uint8_t pad_81[3];

  static void Construct(vos::PPCContext& ctx, EnemyType19* self, const be<float>* position);
  static void Destruct(EnemyType19* self);
  static uint32_t DeletingDestructor(EnemyType19* self, uint32_t options);              // 0
  static void Update(EnemyType19* self);                                                // 3
  static void OnHit(vos::PPCContext& ctx, EnemyType19* self, EntityMessage* message);  // 7
};
static_assert(offsetof(EnemyType19, ring_shown) == 128);
static_assert(sizeof(EnemyType19) == kEnemyType19Bytes);

extern vos::GuestVTable kEnemyType19VTable;

// The distance of the nearest player ship below which the ring shows, and the colour of every ring guard.
extern vos::GuestGlobal<FloatRangeVariable> g_enemy19_ring_distance;
extern vos::GuestGlobal<Vector4Variable> g_enemy19_colour;
using EnemyType19Outline = std::array<be<float>, 2 * kEnemyType19RingPoints>;
extern vos::GuestGlobal<EnemyType19Outline> g_enemy19_outline;
extern vos::GuestGlobal<uint8_t> g_enemy19_ring_ready;

constexpr float kEnemyType19BodyRadius = 16.0f;
constexpr float kEnemyType19GuardRadius = 30.0f;
constexpr float kEnemyType19RingRadius = 28.0f;

}  // namespace ozu
