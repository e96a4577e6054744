/*
 * Maintains the intrusive rings that hold world objects and the base part of an object's lifetime.
 * Construct fills the record and links it into list 0, Destruct takes it out again, and
 * DeletingDestructor adds the optional release of memory. The list head is itself a node of the
 * ring, so linking and unlinking need no special case for an empty list.
 */
#include "entities/world_object.h"

#include "entities/entity.h"
#include "entities/entity_lists.h"
#include "foundation/shared_routines.h"
#include "vos/memory/guest_heap.h"

namespace ozu {

using vos::GuestEntry;

// Slots 3 to 5 are class behaviour: the base does nothing there.
VOS_GUEST_VTABLE(kWorldObjectVTable,
                 &GuestEntry<&WorldObject::DeletingDestructor>,  // 0
                 &GuestEntry<&Entity::DrawGlow>,                 // 1
                 &GuestEntry<&Entity::DrawDefault>,              // 2
                 &GuestEntry<&EmptyFunction>,                    // 3 Update
                 &GuestEntry<&EmptyFunction>,                    // 4 PostMove
                 &GuestEntry<&EmptyFunction>);                   // 5 OnArenaEdge

void ListNode::MakeEmpty(ListNode* node) {
  node->next = node;
  node->prev = node;
}

// The node must be on no ring, since its old links are overwritten. In an empty ring tail is head
// itself, so both of the head's links end up at node.
void ListNode::LinkAtTail(ListNode* node, ListNode* head) {
  ListNode* tail = head->prev.get();
  node->next = head;
  node->prev = tail;
  tail->next = node;
  head->prev = node;
}

// Because the node is left self-linked, a second Unlink changes nothing.
void ListNode::Unlink(ListNode* node) {
  node->next->prev = node->prev;
  node->prev->next = node->next;
  MakeEmpty(node);
}

void WorldObject::Construct(WorldObject* self, const be<float>* position, int32_t kind) {
  self->vtable = kWorldObjectVTable.guest();
  self->x = position[0];
  self->y = position[1];
  self->vx = 0.0f;
  self->vy = 0.0f;
  self->angle = 0.0f;
  self->scale_x = 1.0f;
  self->scale_y = 1.0f;
  self->radius = 0.0f;
  self->flags = 0u;
  for (be<float>& c : self->colour) c = 1.0f;
  self->fade = 0.0f;
  self->line_count = 0u;
  self->line_points = 0u;
  self->kind = kind;
  self->owner_player = 0u;
  self->next_dead = 0u;
  self->node_all.owner = self;
  ListNode::LinkAtTail(&self->node_all, EntityListHead(kListWorldObjects));
}

void WorldObject::Destruct(WorldObject* self) {
  // A derived class may have installed its own table; from here virtual calls reach the base
  // slots.
  self->vtable = kWorldObjectVTable.guest();
  ListNode::Unlink(&self->node_all);
}

uint32_t WorldObject::DeletingDestructor(WorldObject* self, uint32_t options) {
  Destruct(self);
  // The address is taken before the release and is returned even when the memory is gone, so the
  // caller must not dereference it after passing bit 0x1.
  uint32_t address = vos::HostToGuest(self);
  if (options & 1) vos::GuestDelete(address);
  return address;
}

VOS_GUEST_FUNCTION(WorldObject::Construct);
VOS_GUEST_FUNCTION(WorldObject::Destruct);
VOS_GUEST_FUNCTION(WorldObject::DeletingDestructor);

}  // namespace ozu
