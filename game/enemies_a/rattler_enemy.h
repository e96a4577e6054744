// EnemyType23, the heading enemy: it keeps thrusting along one of four headings chosen at random when it is
// made. Drag limits its speed; at an arena edge both its velocity and its heading are mirrored, so it goes on
// thrusting the reflected way and rattles around the arena. Drawn as a ring of 32 segments whose every fourth
// corner stands out on a second radius.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "entities/entity.h"

namespace ozu {

constexpr uint32_t kEnemyType23Bytes = 136;
constexpr float kEnemyType23Scale = 1.0f;          // S23
constexpr float kEnemyType23Radius = 16.0f;        // R1: the ring and the radius
constexpr float kEnemyType23OuterRadius = 22.0f;   // R2: every fourth corner
constexpr float kEnemyType23FirstHeading = 0.7853982f;  // H0: the diagonals
constexpr float kEnemyType23HeadingStep = 1.5707964f;   // H1
constexpr float kEnemyType23Drag = 0.99f;               // D
constexpr float kEnemyType23FullTurn = 6.2831855f;      // the two factors of the outline's angle step
constexpr float kEnemyType23SegmentFraction = 0.03125f;
constexpr uint32_t kEnemyType23OutlinePoints = 64;
using EnemyType23Outline = std::array<be<float>, 2 * kEnemyType23OutlinePoints>;

struct EnemyType23 {
  /* 0x00 */ Entity base;
  /* 0x80 */ be<float> heading[2];  // unit direction of the thrust

  // EnemyType23::EnemyType23 (the factory allocates kEnemyType23Bytes).
  static void Construct(vos::PPCContext& ctx, EnemyType23* self, const be<float>* position);
  static void Update(EnemyType23* self);                                 // 3
  static void OnArenaEdge(EnemyType23* self, const be<float>* normal);  // 5
};
static_assert(offsetof(EnemyType23, heading) == 128);
static_assert(sizeof(EnemyType23) == kEnemyType23Bytes);

extern vos::GuestVTable kEnemyType23VTable;
// Zero at start-up; the first constructor fills it (guard g_enemy23_outline_ready).
extern vos::GuestGlobal<EnemyType23Outline> g_enemy23_outline;
extern vos::GuestGlobal<uint8_t> g_enemy23_outline_ready;

}  // namespace ozu
