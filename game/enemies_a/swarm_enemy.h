// The swarm: EnemyType10 (kind 20), a wandering mother, and its EntityKind21 members (kind 21). The mother
// releases members around itself when it is made and more at intervals while fewer than a cap live; each member
// follows it on a spring, takes on part of its velocity, keeps its distance from the others and pulses in size.
// When the mother goes, its destructor clears the members' parent links and each bursts at its next update.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "entities/entity.h"
#include "foundation/registered_variable.h"

namespace ozu {

constexpr uint32_t kEnemyType10Bytes = 136;
constexpr uint32_t kEntityKind21Bytes = 132;
constexpr uint32_t kEnemyType10OutlinePoints = 32;
constexpr uint32_t kEntityKind21OutlinePoints = 16;

struct EnemyType10 {
  /* 0x00 */ Entity base;
  /* 0x80 */ be<int32_t> child_count;  // live members whose parent it is
  /* 0x84 */ be<float> release_timer;

  static void Construct(vos::PPCContext& ctx, EnemyType10* self, const be<float>* position);
  static void Destruct(EnemyType10* self);
  static uint32_t DeletingDestructor(EnemyType10* self, uint32_t options);  // 0
  static void Update(vos::PPCContext& ctx, EnemyType10* self);              // 3
};
static_assert(offsetof(EnemyType10, child_count) == 128);
static_assert(offsetof(EnemyType10, release_timer) == 132);
static_assert(sizeof(EnemyType10) == kEnemyType10Bytes);

struct EntityKind21 {
  /* 0x00 */ Entity base;  // owner_player: the parent EnemyType10, 0 once it is destroyed
  /* 0x80 */ be<float> pulse_phase;

  static void Construct(vos::PPCContext& ctx, EntityKind21* self, const be<float>* position, EnemyType10* parent);
  static void Destruct(EntityKind21* self);
  static uint32_t DeletingDestructor(EntityKind21* self, uint32_t options);  // 0
  static void Update(vos::PPCContext& ctx, EntityKind21* self);              // 3
  static void GetModelTransform(Matrix* result, EntityKind21* self);         // 6
  // The member's radius at a pulse phase: from the largest size at phase 0 to the smallest half a period later.
  static float RadiusAt(float phase);
};
static_assert(offsetof(EntityKind21, pulse_phase) == 128);
static_assert(sizeof(EntityKind21) == kEntityKind21Bytes);

extern vos::GuestVTable kEnemyType10VTable;
extern vos::GuestVTable kEntityKind21VTable;

extern vos::GuestGlobal<FloatRangeVariable> g_kind21_damping;     // velocity factor per update
extern vos::GuestGlobal<FloatRangeVariable> g_kind21_pull;        // spring toward the parent per update
extern vos::GuestGlobal<FloatRangeVariable> g_kind21_pulse_rate;  // angular rate of the size pulse
extern vos::GuestGlobal<FloatRangeVariable> g_enemy10_release_interval;
extern vos::GuestGlobal<IntRangeVariable> g_enemy10_release_count;     // members tried per release
extern vos::GuestGlobal<IntRangeVariable> g_enemy10_initial_children;  // members tried at construction
extern vos::GuestGlobal<IntRangeVariable> g_enemy10_max_children;      // no release at this many

using EnemyType10Outline = std::array<be<float>, 2 * kEnemyType10OutlinePoints>;
using EntityKind21Outline = std::array<be<float>, 2 * kEntityKind21OutlinePoints>;
extern vos::GuestGlobal<EnemyType10Outline> g_enemy10_outline;
extern vos::GuestGlobal<uint8_t> g_enemy10_outline_ready;
extern vos::GuestGlobal<EntityKind21Outline> g_kind21_outline;
extern vos::GuestGlobal<uint8_t> g_kind21_outline_ready;

constexpr float kEnemyType10Radius = 24.0f;

}  // namespace ozu
