// Entity: the world object that every player ship and enemy class derives from. It adds list 1, a spatial-cell
// node and the handle of its class record in the named record table (looked up by class name, resolved afresh at
// every use). Its virtual table (slots 0 to 11) is the interface the enemy classes fill.
#pragma once

#include <cstddef>
#include <cstdint>

#include "entities/spatial_cells.h"
#include "entities/world_object.h"
#include "foundation/matrix.h"
#include "foundation/named_value_table.h"
#include "foundation/record_pool.h"

namespace ozu {

// The class record a resolved `shape` handle points to (the named record of the data file).
using EntityClassRecord = NamedRecord;

// The record's transform mode; any value not listed is the heading mode.
enum EntityOrientation : uint32_t {
  kOrientationHeading = 0,
  kOrientationFollowVelocity = 1,
  kOrientationFaceTarget = 2,
  kOrientationCustom = 3,
};

// Cause codes of an EntityMessage.
enum EntityMessageCode : int32_t {
  kMessageScreenClear = 0,  // the world update's screen clear; an end that is nobody's kill
  kMessageBulletHit = 1,
  kMessagePlayerContact = 2,
  kMessageBlast = 3,
  kMessageBomb = 4,
  kMessagePairCrossed = 5,
};

// Built on the caller's guest stack and passed by address to slots 7, 8 and 9.
struct EntityMessage {
  /* 0x0 */ gptr<WorldObject> source;      // delivers the hit; its position and velocity place the death burst
  /* 0x4 */ gptr<WorldObject> instigator;  // a bullet's firing ship; otherwise the source
  /* 0x8 */ be<int32_t> code;
};
static_assert(offsetof(EntityMessage, instigator) == 4);
static_assert(offsetof(EntityMessage, code) == 8);
static_assert(sizeof(EntityMessage) == 12);

// Options of Entity::Die: each set bit suppresses or changes one step.
enum DeathOptions : uint32_t {
  kDieNoEffects = 0x1,   // neither the effect-pool burst nor the death marker
  kDieNoAward = 0x2,     // no score and no drops
  kDieSilent = 0x4,      // no death sound
  kDieKeepAlive = 0x8,   // not killed
  kDieOwnColour = 0x10,  // the burst in the entity's colour instead of white
};

struct Entity {
  /* 0x00 */ WorldObject base;
  /* 0x5C */ ListNode node_entities;  // list 1
  /* 0x68 */ CellNode cell_node;      // one cell of g_spatial_cells
  /* 0x78 */ RecordHandle shape;      // the class record

  // Entity::Entity: the world object, list 1, the class record by name, flags 0x900, the cell of the position.
  static void Construct(Entity* self, const be<float>* position, int32_t kind, const char* class_name);
  // ~Entity: leaves its cell; clears other objects' references to it (0x4000); uncounts it (0x10000); leaves
  // list 1, then list 0.
  static void Destruct(Entity* self);
  static uint32_t DeletingDestructor(Entity* self, uint32_t options);
  // Counts the entity once in g_live_enemy_count.
  static void AddToEnemyCount(Entity* self);
  // The ship it chases: the nearest when unclaimed, else the first live ship of list 2 other than its claimer.
  static WorldObject* GetTargetPlayer(Entity* self);

  // The resolved class record, or null.
  const EntityClassRecord* ClassRecord() const;

  // ---- Defaults of the virtual slots ----
  static void DrawGlow(Entity* self);                                                   // 1
  static void DrawDefault(vos::PPCContext& ctx, Entity* self);                          // 2 (the drawing code's)
  static void UpdateCell(Entity* self);                                                 // 4
  static void GetCustomMatrix(Matrix* result, Entity* self);                            // 6: identity
  static void SendMessage(vos::PPCContext& ctx, Entity* self, EntityMessage* message);  // 7: passes on to 9
  static void OnKilled(vos::PPCContext& ctx, Entity* self, EntityMessage* message);     // 9: Die, no options
  static void ClaimByPlayer(Entity* self, WorldObject* ship);                           // 10

  // The per-frame step of every world object: fade, Update, move, PostMove, arena test, player contact.
  static void Tick(vos::PPCContext& ctx, WorldObject* object);

  // Neighbour separation: pushes overlapping entities of the same kind apart (velocities only).
  static void PushApartFromNeighbours(Entity* self, float radius, float strength);
  // Player ships count as neighbours and are never pushed.
  static void PushApartFromNeighboursVariant2(Entity* self, float radius, float strength);
  // `extra` counts as a neighbour and is never pushed or kicked.
  static void PushApartFromNeighboursVariant3(Entity* self, float radius, float strength, WorldObject* extra);

  // The 4x4 model matrix of the entity's shape by its class record's orientation; returns result.
  static Matrix* BuildShapeTransform(vos::PPCContext& ctx, Matrix* result, Entity* self);
  // The common death: burst and marker, score and drops, cue 2 and the kill, each suppressible by options.
  static void Die(vos::PPCContext& ctx, Entity* self, EntityMessage* message, uint32_t options);
  // The drawing code's per-object draw: glow, then the custom draw, the spawn rings or the outline.
  static void Draw(vos::PPCContext& ctx, WorldObject* self);
  // The two pulsing rings of a materialising object, in place of its outline.
  static void DrawSpawnRings(WorldObject* self);
};
static_assert(offsetof(Entity, node_entities) == 0x5C);
static_assert(offsetof(Entity, cell_node) == 0x68);
static_assert(offsetof(Entity, shape) == 0x78);
static_assert(sizeof(Entity) == 128);

// Entity's own table: slots 0 to 11; a derived class repeats the slots it keeps in its own table.
extern vos::GuestVTable kEntityVTable;

// Living objects that carry 0x10000; read by the spawn directors.
extern vos::GuestGlobal<be<int32_t>> g_live_enemy_count;

inline Entity* AsEntity(WorldObject* object) { return reinterpret_cast<Entity*>(object); }

// ---- Calls of the entity interface through the table ----

inline void CallGetCustomMatrix(vos::PPCContext& ctx, Matrix* result, WorldObject* object) {
  vos::CallGuest(ctx, VirtualFunction(object, EntitySlot::kGetCustomMatrix), vos::HostToGuest(result),
                 vos::HostToGuest(object));
}
// message: the guest address of an EntityMessage (on the caller's guest stack).
inline void CallOnHit(vos::PPCContext& ctx, WorldObject* object, uint32_t message) {
  vos::CallGuest(ctx, VirtualFunction(object, EntitySlot::kOnHit), vos::HostToGuest(object), message);
}
inline void CallOnDamaged(vos::PPCContext& ctx, WorldObject* object, uint32_t message) {
  vos::CallGuest(ctx, VirtualFunction(object, EntitySlot::kOnDamaged), vos::HostToGuest(object), message);
}
inline void CallOnKilled(vos::PPCContext& ctx, WorldObject* object, uint32_t message) {
  vos::CallGuest(ctx, VirtualFunction(object, EntitySlot::kOnKilled), vos::HostToGuest(object), message);
}
inline void CallClaimByPlayer(vos::PPCContext& ctx, WorldObject* object, WorldObject* ship) {
  vos::CallGuest(ctx, VirtualFunction(object, EntitySlot::kClaimByPlayer), vos::HostToGuest(object),
                 vos::HostToGuest(ship));
}
inline void CallOnBulletContact(vos::PPCContext& ctx, WorldObject* object, WorldObject* bullet) {
  vos::CallGuest(ctx, VirtualFunction(object, EntitySlot::kOnBulletContact), vos::HostToGuest(object),
                 vos::HostToGuest(bullet));
}
// A player ship's own slot.
inline void CallOnContact(vos::PPCContext& ctx, WorldObject* ship, WorldObject* entity) {
  vos::CallGuest(ctx, VirtualFunction(ship, EntitySlot::kOnContact), vos::HostToGuest(ship), vos::HostToGuest(entity));
}

// Sends `object` a message {source, instigator, code} built on the guest stack through slot 7 or 9.
void SendEntityMessage(vos::PPCContext& ctx, EntitySlot slot, WorldObject* object, WorldObject* source,
                       WorldObject* instigator, int32_t code);

}  // namespace ozu
