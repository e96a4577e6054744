// EnemyType16: a shielded enemy that shoves everything around it. It is vulnerable only in an arc around its
// fixed facing: a bullet whose path enters its circle within that arc destroys it; every other bullet makes it
// flash and grow. Each update it pushes the overlapping entities, player ships included, away from itself.
#pragma once

#include <cstddef>
#include <cstdint>

#include "enemies_b/tunables.h"
#include "entities/enemy_kinds.h"
#include "entities/entity.h"

namespace ozu {

constexpr uint32_t kEnemyType16Bytes = 132;
constexpr uint32_t kEnemyType16OutlinePoints = 20;
// Title constants.
constexpr float kEnemy16Radius = 16.0f;
constexpr float kEnemy16Scale = 1.0f;
constexpr float kEnemy16ScalePerRadius = 1.0f / 16.0f;  // the outline is drawn for radius 16 at scale 1
constexpr float kEnemy16ColourBase = 0.3f;              // c: colour (c + f, 1 + f, c + f, 1)
constexpr float kEnemy16FlashDecay = 0.9f;
constexpr float kEnemy16Damping = 0.9f;
constexpr float kEnemy16ShoveStrength = 0.5f;
constexpr float kEnemy16Coincident = 1.0e-4f;  // squared distance of centres that count as one point
constexpr float kEnemy16VulnerableHalfArc = 0.6f;
constexpr float kEnemy16AngleSpread = 3.1415927f;

struct EnemyType16 {
  /* 0x00 */ Entity base;
  /* 0x80 */ be<float> flash;

  static void Construct(vos::PPCContext& ctx, EnemyType16* self, const be<float>* position);
  static void Update(EnemyType16* self);                                                  // 3
  static void OnStruck(vos::PPCContext& ctx, EnemyType16* self, EntityMessage* message);  // 7
  static void ShoveNeighbours(EnemyType16* self, float radius, float strength);
};
static_assert(offsetof(EnemyType16, flash) == 128);
static_assert(sizeof(EnemyType16) == kEnemyType16Bytes);

// Where the segment start..end first meets the circle (centre, radius): the entry point, the exit point for a
// segment that starts inside, the midpoint for one lying wholly inside. False, with result untouched, when the
// segment does not meet it. Points are two floats.
bool SegmentCircleEntryPoint(const be<float>* centre, const be<float>* start, const be<float>* end, float radius,
                             be<float>* result);

extern vos::GuestVTable kEnemyType16VTable;
extern vos::GuestGlobal<OutlineTable<kEnemyType16OutlinePoints>> g_enemy_type16_outline;

}  // namespace ozu
