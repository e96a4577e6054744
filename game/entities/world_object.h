// The base of every object of the play field: its record, its flags, the slots of the virtual table every class
// fills, and the helpers that call those slots through the function table. Entities (entity.h) build on it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"
#include "vos/memory/guest_ptr.h"
#include "vos/ppc/guest_call.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;
using vos::gaddr;
using vos::gptr;

struct WorldObject;

// A node of an intrusive ring. A head has owner 0; a node on no ring points to itself both ways.
struct ListNode {
  /* 0x0 */ gptr<WorldObject> owner;
  /* 0x4 */ gptr<ListNode> next;
  /* 0x8 */ gptr<ListNode> prev;

  static void MakeEmpty(ListNode* node);
  static void LinkAtTail(ListNode* node, ListNode* head);
  // Leaves the node pointing to itself; the owner word is kept.
  static void Unlink(ListNode* node);
};
static_assert(offsetof(ListNode, owner) == 0);
static_assert(offsetof(ListNode, next) == 4);
static_assert(offsetof(ListNode, prev) == 8);
static_assert(sizeof(ListNode) == 12);

// The flags word, values as the game reads the big-endian word. Bits not named here belong to the classes that
// test them.
enum EntityFlags : uint32_t {
  kFlagDead = 0x1,            // queued for deletion; never cleared
  kFlagPlayerShip = 0x2,      // arena test through the player record; moves while enemies are frozen
  kFlagHostile = 0x4,         // can touch player ships and be claimed by a player
  kFlagKeptInArena = 0x8,     // always clamped; moves while enemies are frozen (bullets)
  kFlagMaterialising = 0x10,  // fade runs to 1.0; no update, move or player contact meanwhile
  kFlagNoPlayerContact = 0x40,
  kFlagEntity = 0x100,
  kFlagCustomDraw = 0x400,        // drawn through DrawCustom instead of the outline
  kFlagPostMove = 0x800,          // PostMove after each move
  kFlagOwnerReferences = 0x4000,  // others may name it in owner_player; its end clears those references
  kFlagCountedEnemy = 0x10000,    // counted in g_live_enemy_count
  kFlagNoSpawnRings = 0x40000,
  kFlagHostileShot = 0x200000,
  kFlagNotKeptInArena = 0x800000,  // no arena test unless 0x2 or 0x8
  kFlagGlow = 0x1000000,           // DrawGlow before the shape
};

// Slots of the virtual tables. Slots 0 to 5 are every world object's, 6 to 11 the entity interface, 12 the
// player ship's. The enemy classes' descriptions call some of them by other names: slot 1 "DrawOverlay", 4
// "AfterMove", 6 "GetModelMatrix"/"GetModelTransform", 7 "OnStruck", 8 "OnHurt", 9 "OnMessage", 11 "OnBulletHit".
// Classes derived directly from WorldObject (bullets, collectibles, power-ups) use slot 6 for an operation of
// their own.
enum class EntitySlot : uint32_t {
  kDeletingDestructor = 0,  // (this, options: bit 0x1 frees the memory) -> this
  kDrawGlow = 1,            // (this)
  kDrawCustom = 2,          // (this)
  kUpdate = 3,              // (this)
  kPostMove = 4,            // (this)
  kOnArenaEdge = 5,         // (this, correction: two floats)
  kGetCustomMatrix = 6,     // (result matrix, this)
  kOnHit = 7,               // (this, EntityMessage)
  kOnDamaged = 8,           // (this, EntityMessage)
  kOnKilled = 9,            // (this, EntityMessage)
  kClaimByPlayer = 10,      // (this, ship)
  kOnBulletContact = 11,    // (this, bullet)
  kOnContact = 12,          // (ship, touching entity)
};
constexpr uint32_t kWorldObjectSlotCount = 6;
constexpr uint32_t kEntitySlotCount = 12;
constexpr uint32_t kPlayerShipSlotCount = 13;

// The kind ids the base code itself tests.
enum EntityKindId : int32_t {
  kKindPlayerShip = 1,
  kKindDeathMarker = 25,
};

struct WorldObject {
  /* 0x00 */ gaddr vtable;
  /* 0x04 */ be<float> x;
  /* 0x08 */ be<float> y;
  /* 0x0C */ be<float> vx;  // units per unit of g_frame_delta
  /* 0x10 */ be<float> vy;
  /* 0x14 */ be<float> angle;  // radians
  /* 0x18 */ be<float> scale_x;
  /* 0x1C */ be<float> scale_y;
  /* 0x20 */ be<float> radius;
  /* 0x24 */ be<uint32_t> flags;
  /* 0x28 */ be<float> colour[4];
  /* 0x38 */ be<float> fade;  // materialising progress 0..1
  /* 0x3C */ be<uint32_t> line_count;
  /* 0x40 */ gaddr line_points;  // pairs of floats
  /* 0x44 */ be<int32_t> kind;
  /* 0x48 */ gptr<WorldObject> owner_player;
  /* 0x4C */ ListNode node_all;            // list 0
  /* 0x58 */ gptr<WorldObject> next_dead;  // the pending-deletion chain

  // WorldObject::WorldObject: initial fields, the kind, linked at the tail of list 0.
  static void Construct(WorldObject* self, const be<float>* position, int32_t kind);
  // ~WorldObject: the base table again, unlinked from list 0.
  static void Destruct(WorldObject* self);
  // Slot 0 of the base table: the destructor, then operator delete when bit 0x1 of options is set.
  static uint32_t DeletingDestructor(WorldObject* self, uint32_t options);

  bool Has(uint32_t flag) const { return (flags & flag) != 0; }
};
static_assert(offsetof(WorldObject, vtable) == 0x00);
static_assert(offsetof(WorldObject, x) == 0x04);
static_assert(offsetof(WorldObject, y) == 0x08);
static_assert(offsetof(WorldObject, vx) == 0x0C);
static_assert(offsetof(WorldObject, vy) == 0x10);
static_assert(offsetof(WorldObject, angle) == 0x14);
static_assert(offsetof(WorldObject, scale_x) == 0x18);
static_assert(offsetof(WorldObject, scale_y) == 0x1C);
static_assert(offsetof(WorldObject, radius) == 0x20);
static_assert(offsetof(WorldObject, flags) == 0x24);
static_assert(offsetof(WorldObject, colour) == 0x28);
static_assert(offsetof(WorldObject, fade) == 0x38);
static_assert(offsetof(WorldObject, line_count) == 0x3C);
static_assert(offsetof(WorldObject, line_points) == 0x40);
static_assert(offsetof(WorldObject, kind) == 0x44);
static_assert(offsetof(WorldObject, owner_player) == 0x48);
static_assert(offsetof(WorldObject, node_all) == 0x4C);
static_assert(offsetof(WorldObject, next_dead) == 0x58);
static_assert(sizeof(WorldObject) == 92);

// WorldObject's own table: slots 0 to 5.
extern vos::GuestVTable kWorldObjectVTable;

// ---- Calls through an object's virtual table (the function table resolves the slot's address) ----

// The guest code address in `slot` of the object's table.
inline uint32_t VirtualFunction(const WorldObject* object, EntitySlot slot) {
  return vos::LoadBE<uint32_t>(vos::GuestToHost(uint32_t(object->vtable) + 4 * uint32_t(slot)));
}
inline uint32_t CallDeletingDestructor(vos::PPCContext& ctx, WorldObject* object, uint32_t options) {
  return vos::CallGuest<uint32_t>(ctx, VirtualFunction(object, EntitySlot::kDeletingDestructor),
                                  vos::HostToGuest(object), options);
}
inline void CallDrawGlow(vos::PPCContext& ctx, WorldObject* object) {
  vos::CallGuest(ctx, VirtualFunction(object, EntitySlot::kDrawGlow), vos::HostToGuest(object));
}
inline void CallDrawCustom(vos::PPCContext& ctx, WorldObject* object) {
  vos::CallGuest(ctx, VirtualFunction(object, EntitySlot::kDrawCustom), vos::HostToGuest(object));
}
inline void CallUpdate(vos::PPCContext& ctx, WorldObject* object) {
  vos::CallGuest(ctx, VirtualFunction(object, EntitySlot::kUpdate), vos::HostToGuest(object));
}
inline void CallPostMove(vos::PPCContext& ctx, WorldObject* object) {
  vos::CallGuest(ctx, VirtualFunction(object, EntitySlot::kPostMove), vos::HostToGuest(object));
}
// correction: guest address of two floats.
inline void CallOnArenaEdge(vos::PPCContext& ctx, WorldObject* object, uint32_t correction) {
  vos::CallGuest(ctx, VirtualFunction(object, EntitySlot::kOnArenaEdge), vos::HostToGuest(object), correction);
}

}  // namespace ozu
