// EnemyType22, the fuse enemy: a bullet does not destroy it but lights its fuse, and every further hit lights it
// anew. Once the fuse has burned its full length without another hit, the enemy sends itself a blast-coded
// message and dies. It draws its outline twice, the inner copy shrinking with the fuse.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "entities/entity.h"
#include "foundation/registered_variable.h"

namespace ozu {

constexpr uint32_t kEnemyType22Bytes = 136;
constexpr float kEnemyType22Scale = 1.0f;       // S22
constexpr float kEnemyType22Radius = 15.0f;     // R22
constexpr float kEnemyType22InnerScale = 0.6f;  // Q: the inner outline's size while the fuse is unlit
constexpr float kEnemyType22Green = 0.55f;      // K of the colour tunable
constexpr float kEnemyType22FuseMax = 5.0f;
constexpr float kEnemyType22Drag = 0.95f;
constexpr uint32_t kEnemyType22OutlinePoints = 8;
using EnemyType22Outline = std::array<be<float>, 2 * kEnemyType22OutlinePoints>;

struct EnemyType22 {
  /* 0x00 */ Entity base;
  /* 0x80 */ be<float> fuse_time;  // burned since the last hit
  /* 0x84 */ uint8_t fuse_lit;
  /* 0x85 */ uint8_t pad_85[3];

  // EnemyType22::EnemyType22 (the factory allocates kEnemyType22Bytes).
  static void Construct(vos::PPCContext& ctx, EnemyType22* self, const be<float>* position);
  static void Draw(EnemyType22* self);                                                  // 2
  static void Update(vos::PPCContext& ctx, EnemyType22* self);                          // 3
  static void OnHit(vos::PPCContext& ctx, EnemyType22* self, EntityMessage* message);  // 7
};
static_assert(offsetof(EnemyType22, fuse_time) == 128);
static_assert(offsetof(EnemyType22, fuse_lit) == 132);
static_assert(sizeof(EnemyType22) == kEnemyType22Bytes);

extern vos::GuestVTable kEnemyType22VTable;
extern vos::GuestGlobal<EnemyType22Outline> g_enemy22_outline;
extern vos::GuestGlobal<Vector4Variable> g_enemy22_colour;
// The fuse length F, in units of frame time.
extern vos::GuestGlobal<FloatRangeVariable> g_enemy22_fuse;

}  // namespace ozu
