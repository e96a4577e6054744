/*
 * Builds, updates and removes one link of a chain, keeping the parent's list and segment_count in
 * step. A segment joins both in its constructor and leaves both through Detach, whether it is
 * killed or destroyed. Hits enter through OnHit, which picks cut mode or the head according to
 * g_tail_hits_reach_owner, and deaths run through OnMessage, which reads the same switch. While
 * attached it takes its colour from the head's flash on each update.
 */
#include "enemies_a/chain_segment.h"

#include "enemies_a/chain_enemy.h"
#include "enemies_a/tunables.h"
#include "entities/enemy_kinds.h"
#include "foundation/shared_routines.h"
#include "vos/memory/guest_heap.h"

namespace ozu {

using vos::GuestEntry;

VOS_GUEST_VTABLE(kEntityKind29VTable,
                 &GuestEntry<&EntityKind29::DeletingDestructor>,  // 0
                 &GuestEntry<&Entity::DrawGlow>,                  // 1
                 &GuestEntry<&Entity::DrawDefault>,               // 2
                 &GuestEntry<&EntityKind29::Update>,              // 3
                 &GuestEntry<&Entity::UpdateCell>,                // 4
                 &GuestEntry<&EmptyFunction>,                     // 5 (never kept in the arena)
                 &GuestEntry<&Entity::GetCustomMatrix>,           // 6
                 &GuestEntry<&EntityKind29::OnHit>,               // 7
                 &GuestEntry<&EmptyFunction>,                     // 8
                 &GuestEntry<&EntityKind29::OnMessage>,           // 9
                 &GuestEntry<&Entity::ClaimByPlayer>,             // 10
                 &GuestEntry<&EmptyFunction>);                    // 11

void EntityKind29::Construct(vos::PPCContext&, EntityKind29* self, const be<float>* position, EnemyType18* parent,
                             float heading) {
  Entity::Construct(&self->base, position, kKindEntityKind29, "EntityKind29");
  WorldObject& o = self->base.base;
  o.vtable = kEntityKind29VTable.guest();
  self->chain_node.owner = &o;
  ListNode::MakeEmpty(&self->chain_node);
  // Joining at the tail makes this the newest segment, the one the head finds at prev and grows
  // from next. The parent must not be null.
  ListNode::LinkAtTail(&self->chain_node, &parent->segments);
  self->parent = parent;
  o.flags |= kChainSegmentFlags;
  o.colour[0] = 1.0f;
  o.colour[1] = kChainHeadGreen;
  o.colour[2] = kChainHeadBlue;
  o.colour[3] = 1.0f;
  o.scale_x = 0.5f;
  o.scale_y = kChainSegmentSpread;
  o.line_count = kChainSegmentOutlinePoints;
  o.line_points = g_chain_segment_outline.guest();
  o.radius = kChainSegmentSpacing;
  o.angle = heading;
  // Balanced by the decrement in Detach; the head compares this count with its maximum and uses it
  // to decide its own death.
  parent->segment_count = parent->segment_count + 1;
  Entity::AddToEnemyCount(&self->base);
}

// Clearing the parent makes a second call harmless, which matters because a killed segment comes
// through here in OnMessage and again in Destruct.
void EntityKind29::Detach(EntityKind29* self) {
  EnemyType18* parent = self->parent.get();
  if (!parent) return;
  parent->segment_count = parent->segment_count - 1;
  ListNode::Unlink(&self->chain_node);
  self->parent = 0u;
}

void EntityKind29::Update(vos::PPCContext& ctx, EntityKind29* self) {
  WorldObject& o = self->base.base;
  const EnemyType18* parent = self->parent.get();
  // Covers both a head already destructed, which has cleared the parent, and one marked dead but
  // still in memory.
  if (parent && !parent->base.base.Has(kFlagDead)) {
    o.vx = 0.0f;
    o.vy = 0.0f;
    const float e = parent->flash;
    o.colour[0] = 1.0f + e;
    o.colour[1] = kChainHeadGreen + kChainFlashGreen * e;
    o.colour[2] = kChainHeadBlue + kChainHeadBlue * e;
    o.colour[3] = 1.0f;
    return;
  }
  // The segment is source, instigator and target of its own death, so no player is named in the
  // message.
  SendEntityMessage(ctx, EntitySlot::kOnKilled, &o, &o, &o, kMessageScreenClear);
}

void EntityKind29::OnHit(vos::PPCContext& ctx, EntityKind29* self, EntityMessage* message) {
  const uint32_t address = vos::HostToGuest(message);
  if (g_tail_hits_reach_owner->value == 0) {
    CallOnKilled(ctx, &self->base.base, address);
    return;
  }
  // The head's own hit rules then apply, including its cooldown, and the newest segments die
  // rather than the one struck. A segment without a parent ignores the hit.
  if (EnemyType18* parent = self->parent.get()) CallOnHit(ctx, &parent->base.base, address);
}

void EntityKind29::OnMessage(vos::PPCContext& ctx, EntityKind29* self, EntityMessage* message) {
  WorldObject& o = self->base.base;
  if (g_tail_hits_reach_owner->value == 0) {
    // Cut mode: the newer segments go first, from the tip back to this one.
    WorldObject* newer = self->chain_node.next->owner.get();
    // Next is the newer neighbour; at the tip it is the list head, whose owner is null, and on a
    // node standing alone it is this segment itself. Each call passes the message on before dying:
    // in a chain of five, killing the third reaches the fifth first, then the fourth, then the
    // third, and the count ends at 2.
    if (newer && newer != &o) CallOnKilled(ctx, newer, vos::HostToGuest(message));
  }
  // Leaves the chain before dying, so the head's list and count are already right when the call
  // returns to its OnHit.
  Detach(self);
  Entity::Die(ctx, &self->base, message, 0);
}

void EntityKind29::Destruct(EntityKind29* self) {
  self->base.base.vtable = kEntityKind29VTable.guest();
  Detach(self);
  // Detach skips the node when there is no parent, so the unlinking is repeated here for either
  // case.
  ListNode::Unlink(&self->chain_node);
  Entity::Destruct(&self->base);
}

uint32_t EntityKind29::DeletingDestructor(EntityKind29* self, uint32_t options) {
  Destruct(self);
  const uint32_t address = vos::HostToGuest(self);
  if (options & 1) vos::GuestDelete(address);
  return address;
}

VOS_GUEST_FUNCTION(EntityKind29::Construct);
VOS_GUEST_FUNCTION(EntityKind29::Destruct);
VOS_GUEST_FUNCTION(EntityKind29::DeletingDestructor);
VOS_GUEST_FUNCTION(EntityKind29::Update);
VOS_GUEST_FUNCTION(EntityKind29::OnHit);
VOS_GUEST_FUNCTION(EntityKind29::OnMessage);
VOS_GUEST_FUNCTION(EntityKind29::Detach);

}  // namespace ozu
