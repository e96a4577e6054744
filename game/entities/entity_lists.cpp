#include "entities/entity_lists.h"

#include "entities/entity.h"
#include "foundation/shared_routines.h"
#include "vos/crt/startup.h"

namespace ozu {

VOS_GUEST_GLOBAL(EntityListTable, g_entity_lists);
VOS_GUEST_GLOBAL(gptr<WorldObject>, g_pending_deletion);

void EntityManager::Kill(WorldObject* object) {
  if (object->Has(kFlagDead)) return;
  object->next_dead = *g_pending_deletion;
  *g_pending_deletion = object;
  object->flags |= kFlagDead;
}

void EntityManager::FlushDead(vos::PPCContext& ctx) {
  // The head is read again after every destructor, so what they kill goes in this same pass.
  while (WorldObject* object = g_pending_deletion->get()) {
    *g_pending_deletion = object->next_dead;
    CallDeletingDestructor(ctx, object, 1);
  }
}

void EntityManager::ClearAll(vos::PPCContext& ctx) {
  // Queued objects are still on list 0 and go with it, once each.
  *g_pending_deletion = 0u;
  DestroyEntityList(ctx, kListWorldObjects);
}

void DestroyEntityList(vos::PPCContext& ctx, uint32_t list) {
  ForEachInList(list, [&](WorldObject* object) { CallDeletingDestructor(ctx, object, 1); });
}

void StepEntityLists(vos::PPCContext& ctx) {
  EntityManager::FlushDead(ctx);
  ForEachInList(kListPlayerShips, [&](WorldObject* ship) {
    if (!ship->Has(kFlagDead)) Entity::Tick(ctx, ship);
  });
  // Objects made during the walk join the tail; the walk reaches them unless the last object made them.
  ForEachInList(kListWorldObjects, [&](WorldObject* object) {
    if ((object->flags & (kFlagDead | kFlagPlayerShip)) == 0) Entity::Tick(ctx, object);
  });
}

namespace {

// The exit handler of one list: its destroyer, then the head made an empty ring again.
void ResetListAtExit(vos::PPCContext& ctx, uint32_t list) {
  DestroyEntityList(ctx, list);
  ListNode* head = EntityListHead(list);
  head->next->prev = head->prev;
  head->prev->next = head->next;
  ListNode::MakeEmpty(head);
}

}  // namespace

#define OZU_ENTITY_LIST(n)                                                       \
  void DestroyEntityList##n(vos::PPCContext& ctx) { DestroyEntityList(ctx, n); } \
  VOS_GUEST_FUNCTION(DestroyEntityList##n);                                      \
  namespace {                                                                    \
  void EntityList##n##AtExit(vos::PPCContext& ctx) { ResetListAtExit(ctx, n); }  \
  }                                                                              \
  VOS_GUEST_FUNCTION(EntityList##n##AtExit);
OZU_ENTITY_LIST(0)
OZU_ENTITY_LIST(1)
OZU_ENTITY_LIST(2)
OZU_ENTITY_LIST(3)
OZU_ENTITY_LIST(4)
OZU_ENTITY_LIST(5)
OZU_ENTITY_LIST(6)
OZU_ENTITY_LIST(7)
OZU_ENTITY_LIST(8)
OZU_ENTITY_LIST(9)
OZU_ENTITY_LIST(10)
OZU_ENTITY_LIST(11)
OZU_ENTITY_LIST(12)
OZU_ENTITY_LIST(13)
OZU_ENTITY_LIST(14)
OZU_ENTITY_LIST(15)
OZU_ENTITY_LIST(16)
#undef OZU_ENTITY_LIST

namespace {

// The heads start as empty rings (the image's data), and each list gets its exit handler; the group's last
// registration is the shared empty function. The cell tables' releases are registered earlier (lower key), so
// at exit they run after every list is gone.
void InitEntityLists() {
  for (ListNode& head : *g_entity_lists) {
    head.owner = 0u;
    ListNode::MakeEmpty(&head);
  }
  static constexpr uint32_t (*kAtExit[kEntityListCount])() = {
      vos::GuestAddressOf<&EntityList0AtExit>,  vos::GuestAddressOf<&EntityList1AtExit>,
      vos::GuestAddressOf<&EntityList2AtExit>,  vos::GuestAddressOf<&EntityList3AtExit>,
      vos::GuestAddressOf<&EntityList4AtExit>,  vos::GuestAddressOf<&EntityList5AtExit>,
      vos::GuestAddressOf<&EntityList6AtExit>,  vos::GuestAddressOf<&EntityList7AtExit>,
      vos::GuestAddressOf<&EntityList8AtExit>,  vos::GuestAddressOf<&EntityList9AtExit>,
      vos::GuestAddressOf<&EntityList10AtExit>, vos::GuestAddressOf<&EntityList11AtExit>,
      vos::GuestAddressOf<&EntityList12AtExit>, vos::GuestAddressOf<&EntityList13AtExit>,
      vos::GuestAddressOf<&EntityList14AtExit>, vos::GuestAddressOf<&EntityList15AtExit>,
      vos::GuestAddressOf<&EntityList16AtExit>};
  for (auto address : kAtExit) vos::crt::Atexit(address());
  vos::crt::Atexit(vos::GuestAddressOf<&EmptyFunction>());
}

}  // namespace

uint8_t IsInsideAnyZone(const be<float>* point, float radius) {
  const float px = point[0], py = point[1];
  for (ListNode* node = EntityListHead(kListZones)->next.get(); node->owner; node = node->next.get()) {
    const WorldObject* zone = node->owner.get();
    const float reach = zone->radius + radius;
    const float dx = px - zone->x, dy = py - zone->y;
    if (reach * reach > dx * dx + dy * dy) return 1;
  }
  return 0;
}

VOS_GUEST_FUNCTION(EntityManager::Kill);
VOS_GUEST_FUNCTION(EntityManager::FlushDead);
VOS_GUEST_FUNCTION(EntityManager::ClearAll);
VOS_GUEST_FUNCTION(InitEntityLists);
VOS_GUEST_FUNCTION(IsInsideAnyZone);
VOS_STATIC_INITIALIZER("07.entities.1.lists", InitEntityLists);

}  // namespace ozu
