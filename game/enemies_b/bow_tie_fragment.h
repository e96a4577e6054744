// The fragment an EnemyType3 breaks into when a bullet destroys it: a small spinning enemy that flies off along
// its launch direction carrying the bullet's velocity and curls as it spins. No spawn-in phase, no list of its
// own; it dies the way the entity defaults kill any enemy. Also home of the family's plain deleting destructor.
#pragma once

#include <cstddef>
#include <cstdint>

#include "enemies_b/tunables.h"
#include "entities/enemy_kinds.h"
#include "entities/entity.h"

namespace ozu {

constexpr uint32_t kEntityKind10Bytes = 132;
constexpr uint32_t kEntityKind10OutlinePoints = 12;
// Title constants.
constexpr float kKind10LaunchOffset = 1.0f;  // x g_frame_delta x launch velocity: the start ahead of the parent
constexpr float kKind10Scale = 1.0f;
constexpr float kKind10Radius = 8.0f;
constexpr float kKind10SpinRange = 0.12f;  // spin = fraction x range + base, radians per update
constexpr float kKind10SpinBase = 0.06f;
constexpr float kKind10Thrust = 7.0f;  // per update, crosswise to the spin angle
constexpr float kKind10Damping = 0.95f;

struct EntityKind10 {
  /* 0x00 */ Entity base;
  /* 0x80 */ be<float> spin;  // added to the angle every update

  // position and source_velocity: two floats each (the source: whatever destroyed the parent).
  static void Construct(vos::PPCContext& ctx, EntityKind10* self, const be<float>* position,
                        const be<float>* source_velocity, float angle, float speed);
  static void Update(EntityKind10* self);                            // 3
  static void DrawCustom(vos::PPCContext& ctx, EntityKind10* self);  // 2
};
static_assert(offsetof(EntityKind10, spin) == 128);
static_assert(sizeof(EntityKind10) == kEntityKind10Bytes);

extern vos::GuestVTable kEntityKind10VTable;
extern vos::GuestGlobal<OutlineTable<kEntityKind10OutlinePoints>> g_entity_kind10_outline;

// Slot 0 of the family's classes with no destructor work of their own: ~Entity, then operator delete when bit
// 0x1 of options is set.
uint32_t EntityDeletingDestructor(Entity* self, uint32_t options);

}  // namespace ozu
