// The 17 global object lists and the deferred deletion. No object of the play field is deleted where it dies:
// EntityManager::Kill marks it dead and queues it, and the world update's flush deletes the queue once a frame,
// so every walker can run over the lists without meeting freed memory.
#pragma once

#include <array>
#include <cstdint>

#include "entities/world_object.h"

namespace ozu {

// Membership of the lists, fixed by the classes' constructors. An object on list k > 1 is also on list 0, and an
// entity also on list 1.
enum EntityList : uint32_t {
  kListWorldObjects = 0,
  kListEntities = 1,
  kListPlayerShips = 2,
  kListBullets = 3,
  kListKind7 = 4,
  kListPowerUps = 5,
  kListBlasts = 6,
  kListEnemyType5 = 7,
  kListSplitters = 8,
  kListEnemyType6 = 9,
  kListEnemyType4 = 10,
  kListEnemyType7Segments = 11,
  kListDeathMarkers = 12,
  kListEnemyType15 = 13,
  kListZones = 14,
  kListEnemyType18 = 15,
  kListCollectibles = 16,
};
constexpr uint32_t kEntityListCount = 17;

using EntityListTable = std::array<ListNode, kEntityListCount>;
extern vos::GuestGlobal<EntityListTable> g_entity_lists;
// Head of the chain of killed objects through their next_dead words; 0 when empty.
extern vos::GuestGlobal<gptr<WorldObject>> g_pending_deletion;

inline ListNode* EntityListHead(uint32_t list) { return &(*g_entity_lists)[list]; }

// Calls fn(owner) for every node of the ring after `head`, up to the node whose owner is 0. The next node is read
// before fn runs, so fn may unlink or destroy the object it is given.
template <typename Fn>
void ForEachInList(const ListNode* head, Fn&& fn) {
  ListNode* node = head->next.get();
  while (node->owner) {
    ListNode* next = node->next.get();
    fn(node->owner.get());
    node = next;
  }
}
template <typename Fn>
void ForEachInList(uint32_t list, Fn&& fn) {
  ForEachInList(EntityListHead(list), static_cast<Fn&&>(fn));
}

struct EntityManager {
  // Marks the object dead and queues it; an object already dead is left as it is.
  static void Kill(WorldObject* object);
  // Deletes the queue through each object's deleting destructor, last killed first, including objects killed by
  // those destructors.
  static void FlushDead(vos::PPCContext& ctx);
  // Empties the queue, then deletes every object of list 0.
  static void ClearAll(vos::PPCContext& ctx);
};

// Deletes every object of one list through its deleting destructor, whatever its dead flag.
void DestroyEntityList(vos::PPCContext& ctx, uint32_t list);
// (One guest function per list, DestroyEntityList0 .. DestroyEntityList16, runs it for its own list; the exit
// handlers run them and reset the heads.)

// The world update's part for the lists: the flush, then Entity::Tick for every live player ship of list 2 and
// then for every object of list 0 that is neither dead nor a player ship.
void StepEntityLists(vos::PPCContext& ctx);

// 1 when the circle overlaps a zone of list 14 (dead zones included); circles that only touch do not.
uint8_t IsInsideAnyZone(const be<float>* point, float radius);

}  // namespace ozu
