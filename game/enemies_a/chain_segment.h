// EntityKind29: one segment of an EnemyType18's chain. It stands where its head put it, flashes with the head,
// and destroys itself on its next update once the head is gone or dead. A hit either cuts the chain there (this
// segment and every newer one die) or goes on to the head, as g_tail_hits_reach_owner selects.
#pragma once

#include <cstddef>
#include <cstdint>

#include "entities/entity.h"

namespace ozu {

struct EnemyType18;

constexpr uint32_t kEntityKind29Bytes = 144;

struct EntityKind29 {
  /* 0x00 */ Entity base;
  /* 0x80 */ ListNode chain_node;    // in the parent's segment list
  /* 0x8C */ gptr<EnemyType18> parent;  // 0 once it has left its head

  // (position, parent head, heading): joins the tail of the parent's list and its count.
  static void Construct(vos::PPCContext& ctx, EntityKind29* self, const be<float>* position, EnemyType18* parent,
                        float heading);
  static void Destruct(EntityKind29* self);
  static uint32_t DeletingDestructor(EntityKind29* self, uint32_t options);                 // 0
  static void Update(vos::PPCContext& ctx, EntityKind29* self);                              // 3
  static void OnHit(vos::PPCContext& ctx, EntityKind29* self, EntityMessage* message);      // 7
  static void OnMessage(vos::PPCContext& ctx, EntityKind29* self, EntityMessage* message);  // 9
  // Leaves the head: one fewer in its count, the node alone, no parent. Nothing without a parent.
  static void Detach(EntityKind29* self);
};
static_assert(offsetof(EntityKind29, chain_node) == 128);
static_assert(offsetof(EntityKind29, parent) == 140);
static_assert(sizeof(EntityKind29) == kEntityKind29Bytes);

extern vos::GuestVTable kEntityKind29VTable;

}  // namespace ozu
