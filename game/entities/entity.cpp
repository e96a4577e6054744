/*
 * Supplies the base behaviour that enemy classes and player ships inherit through the virtual
 * table. Construct puts an entity on list 1 and in a spatial cell and looks up its class record,
 * and Destruct undoes the links in an order that leaves no list, cell or owner reference pointing
 * at it. A hit enters at slot 7 and goes through the table to slot 9, whose default runs Die.
 * Derived classes change a step by replacing its slot.
 */
#include "entities/entity.h"

#include <cmath>

#include "draw/glow_lines.h"
#include "entities/entity_constants.h"
#include "entities/entity_lists.h"
#include "entities/player_ship.h"
#include "foundation/shared_routines.h"
#include "vos/memory/guest_heap.h"

namespace ozu {

using vos::GuestEntry;

// Raised by AddToEnemyCount and lowered in Destruct, both governed by kFlagCountedEnemy. A killed
// enemy therefore still counts until it is destroyed.
VOS_GUEST_GLOBAL(be<int32_t>, g_live_enemy_count);

// Slots 3, 5, 8 and 11 are class behaviour: the base does nothing there.
VOS_GUEST_VTABLE(kEntityVTable,
                 &GuestEntry<&Entity::DeletingDestructor>,  // 0
                 &GuestEntry<&Entity::DrawGlow>,            // 1
                 &GuestEntry<&Entity::DrawDefault>,         // 2
                 &GuestEntry<&EmptyFunction>,               // 3 Update
                 &GuestEntry<&Entity::UpdateCell>,          // 4 PostMove
                 &GuestEntry<&EmptyFunction>,               // 5 OnArenaEdge
                 &GuestEntry<&Entity::GetCustomMatrix>,     // 6
                 &GuestEntry<&Entity::SendMessage>,         // 7 OnHit
                 &GuestEntry<&EmptyFunction>,               // 8 OnDamaged
                 &GuestEntry<&Entity::OnKilled>,            // 9
                 &GuestEntry<&Entity::ClaimByPlayer>,       // 10
                 &GuestEntry<&EmptyFunction>);              // 11 OnBulletContact

// Null when the handle does not resolve, so callers must test the result before reading it.
const EntityClassRecord* Entity::ClassRecord() const {
  return vos::GuestToHost<const EntityClassRecord>(shape.Resolve());
}

void Entity::Construct(Entity* self, const be<float>* position, int32_t kind, const char* class_name) {
  WorldObject::Construct(&self->base, position, kind);
  self->base.vtable = kEntityVTable.guest();
  self->node_entities.owner = &self->base;
  ListNode::LinkAtTail(&self->node_entities, EntityListHead(kListEntities));
  self->cell_node.owner = &self->base;
  // The node is made empty before the table is tested, because Destruct unlinks it even when it
  // never joined a cell. A cell of -1 means that it is on none.
  CellNode::MakeEmpty(&self->cell_node);
  self->cell_node.cell = -1;
  MakeNullHandle(&self->shape);
  NamedValueTable::Find(&self->shape, class_name);
  self->base.flags |= kFlagEntity | kFlagPostMove;
  if (CellNode* table = g_spatial_cells->get()) {
    int32_t cell = CellIndex(position[0], position[1]);
    CellNode::LinkAtTail(&self->cell_node, &table[cell]);
    self->cell_node.cell = cell;
  }
  UpdateCell(self);
}

void Entity::Destruct(Entity* self) {
  WorldObject* me = &self->base;
  // The derived part is already gone here, so the table goes back to Entity's and no derived slot
  // can be reached.
  me->vtable = kEntityVTable.guest();
  CellNode::Unlink(&self->cell_node);
  // The scan covers every world object, so it runs only for entities flagged as referenced. An
  // owner without the flag would leave dangling owner_player pointers behind.
  if (me->Has(kFlagOwnerReferences)) {
    ForEachInList(kListWorldObjects, [&](WorldObject* other) {
      if (other->owner_player.get() == me) other->owner_player = 0u;
    });
  }
  if (me->Has(kFlagCountedEnemy)) --*g_live_enemy_count;
  ListNode::Unlink(&self->node_entities);
  WorldObject::Destruct(me);
}

uint32_t Entity::DeletingDestructor(Entity* self, uint32_t options) {
  Destruct(self);
  uint32_t address = vos::HostToGuest(self);
  if (options & 1) vos::GuestDelete(address);
  return address;
}

void Entity::AddToEnemyCount(Entity* self) {
  if (self->base.Has(kFlagCountedEnemy)) return;
  self->base.flags |= kFlagCountedEnemy;
  ++*g_live_enemy_count;
}

// With two ships, an enemy claimed by the first chases the second. When the claimer is the only
// live ship the result is null, which callers must expect.
WorldObject* Entity::GetTargetPlayer(Entity* self) {
  WorldObject* claimer = self->base.owner_player.get();
  if (!claimer) return FindNearestPlayer(&self->base);
  WorldObject* target = nullptr;
  ForEachInList(kListPlayerShips, [&](WorldObject* ship) {
    if (!target && !ship->Has(kFlagDead) && ship != claimer) target = ship;
  });
  return target;
}

void Entity::GetCustomMatrix(Matrix* result, Entity*) {
  for (int i = 0; i < 16; ++i) result->m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

// The call goes through the table rather than straight to Entity::OnKilled, so a class that
// replaces slot 9 alone still receives its hits.
void Entity::SendMessage(vos::PPCContext& ctx, Entity* self, EntityMessage* message) {
  CallOnKilled(ctx, &self->base, vos::HostToGuest(message));
}

void Entity::OnKilled(vos::PPCContext& ctx, Entity* self, EntityMessage* message) { Die(ctx, self, message, 0); }

void Entity::ClaimByPlayer(Entity* self, WorldObject* ship) {
  WorldObject* me = &self->base;
  // A different ship may take over an existing claim, while a repeat by the same ship changes
  // nothing. The kind test must come before the cast below, which reads a field that only
  // PlayerShip has.
  if (!me->Has(kFlagHostile) || !ship || ship->kind != kKindPlayerShip || me->owner_player.get() == ship) return;
  me->owner_player = ship;
  static constexpr float kPlayerTints[2][4] = {{1.0f, 0.5f, 0.5f, 1.0f}, {0.5f, 0.5f, 1.0f, 1.0f}};
  int32_t number = reinterpret_cast<const PlayerShip*>(ship)->player_number;
  // Player 1 takes row 0, the red tint, and player 2 takes row 1, the blue one. With any other
  // number the claim stands but the colour is kept.
  if (number == 1 || number == 2)
    for (int i = 0; i < 4; ++i) me->colour[i] = kPlayerTints[number - 1][i];
}

void Entity::DrawGlow(Entity* self) {
  const EntityClassRecord* record = self->ClassRecord();
  if (!record) return;
  const WorldObject& o = self->base;
  const float brightness = record->glow_brightness;
  float r = brightness * record->glow_colour[0];
  float g = brightness * record->glow_colour[1];
  float b = brightness * record->glow_colour[2];
  if (o.Has(kFlagMaterialising)) {
    // The remainder climbs with rate times fade and drops back to 0 at each period, giving a
    // sawtooth. A remainder of 0.6 gives 1 + 0.5 * 0.6 = 1.3 times the brightness; alpha is not
    // scaled.
    const float pulse = 1.0f + 0.5f * float(std::fmod(double(kGlowPulseRate * o.fade), kGlowPulsePeriod));
    r *= pulse;
    g *= pulse;
    b *= pulse;
  }
  ColourRecord colour;
  colour.red = r;
  colour.green = g;
  colour.blue = b;
  colour.alpha = 1.0f;
  const be<float> point[4] = {o.x, o.y, 0.0f, 1.0f};
  DrawGlowSprite(point, 0, &colour, record->glow_size);
}

void SendEntityMessage(vos::PPCContext& ctx, EntitySlot slot, WorldObject* object, WorldObject* source,
                       WorldObject* instigator, int32_t code) {
  // The message lives on the guest stack only until this function returns, so a receiver must not
  // keep its address.
  vos::GuestLocal<EntityMessage> message(ctx);
  message->source = source;
  message->instigator = instigator;
  message->code = code;
  vos::CallGuest(ctx, VirtualFunction(object, slot), vos::HostToGuest(object), message.guest());
}

VOS_GUEST_FUNCTION(Entity::Construct);
VOS_GUEST_FUNCTION(Entity::Destruct);
VOS_GUEST_FUNCTION(Entity::DeletingDestructor);
VOS_GUEST_FUNCTION(Entity::AddToEnemyCount);
VOS_GUEST_FUNCTION(Entity::GetTargetPlayer);
VOS_GUEST_FUNCTION(Entity::GetCustomMatrix);
VOS_GUEST_FUNCTION(Entity::SendMessage);
VOS_GUEST_FUNCTION(Entity::OnKilled);
VOS_GUEST_FUNCTION(Entity::ClaimByPlayer);
VOS_GUEST_FUNCTION(Entity::DrawGlow);

}  // namespace ozu
