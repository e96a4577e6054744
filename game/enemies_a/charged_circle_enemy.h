// EnemyType9 (kind 19): a circular body that steers toward a point ahead of the nearest player ship. Bullets do
// not destroy it: each hit pushes it along the bullet's path, spins it when off-centre, flashes it and drains a
// unit of its charge, which regenerates every frame. Touching the arena edge with the charge below a threshold
// ends it, credited to the player who shot it last; otherwise it bounces. Its colour shows the charge.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "entities/entity.h"
#include "foundation/registered_variable.h"

namespace ozu {

constexpr uint32_t kEnemyType9Bytes = 140;
constexpr uint32_t kEnemyType9OutlinePoints = 48;

struct EnemyType9 {
  /* 0x00 */ Entity base;  // owner_player: the player ship that shot it last
  /* 0x80 */ be<float> spin;
  /* 0x84 */ be<float> flash;
  /* 0x88 */ be<float> charge;

  static void Construct(vos::PPCContext& ctx, EnemyType9* self, const be<float>* position);
  static void Destruct(EnemyType9* self);
  static uint32_t DeletingDestructor(EnemyType9* self, uint32_t options);                 // 0
  static void Update(EnemyType9* self);                                                   // 3
  static void OnArenaEdge(vos::PPCContext& ctx, EnemyType9* self, const be<float>* normal);  // 5
  static void GetModelMatrix(Matrix* result, EnemyType9* self);                           // 6
  static void OnStruck(vos::PPCContext& ctx, EnemyType9* self, EntityMessage* message);  // 7
  static void OnBulletHit(EnemyType9* self, WorldObject* bullet);                         // 11
};
static_assert(offsetof(EnemyType9, spin) == 128);
static_assert(offsetof(EnemyType9, flash) == 132);
static_assert(offsetof(EnemyType9, charge) == 136);
static_assert(sizeof(EnemyType9) == kEnemyType9Bytes);

extern vos::GuestVTable kEnemyType9VTable;

// Constructed and not yet deleted (killed ones included).
extern vos::GuestGlobal<be<int32_t>> g_enemy_type9_count;
// Built with the class and read by nothing.
extern vos::GuestGlobal<FloatRangeVariable> g_enemy9_unused_float;
using EnemyType9Outline = std::array<be<float>, 2 * kEnemyType9OutlinePoints>;
extern vos::GuestGlobal<EnemyType9Outline> g_enemy9_outline;

// The full charge, the threshold below which the edge ends it, and the push of a bullet outside mode 7.
constexpr float kEnemyType9ChargeMax = 5.0f;
constexpr float kEnemyType9BreakThreshold = 2.0f;
constexpr float kEnemyType9Push = 0.15f;
constexpr float kEnemyType9SpinKick = 0.3f;

}  // namespace ozu
