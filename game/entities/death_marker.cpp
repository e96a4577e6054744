#include "entities/death_marker.h"

#include "entities/entity.h"
#include "entities/entity_lists.h"
#include "foundation/shared_routines.h"
#include "vos/crt/startup.h"
#include "vos/memory/guest_heap.h"

namespace ozu {

using vos::GuestEntry;

// Not drawn and no behaviour of its own: only the destructor differs from the root's table.
VOS_GUEST_VTABLE(kEntityKind25VTable,
                 &GuestEntry<&EntityKind25::DeletingDestructor>,  // 0
                 &GuestEntry<&Entity::DrawGlow>,                  // 1
                 &GuestEntry<&Entity::DrawDefault>,               // 2
                 &GuestEntry<&EmptyFunction>,                     // 3 Update
                 &GuestEntry<&EmptyFunction>,                     // 4 PostMove
                 &GuestEntry<&EmptyFunction>);                    // 5 OnArenaEdge

void EntityKind25::Construct(EntityKind25* self, const be<float>* position) {
  WorldObject::Construct(&self->base, position, kKindDeathMarker);
  self->base.vtable = kEntityKind25VTable.guest();
  self->list_node.owner = &self->base;
  ListNode::LinkAtTail(&self->list_node, EntityListHead(kListDeathMarkers));
  self->cell_node.owner = &self->base;
  CellNode::MakeEmpty(&self->cell_node);
  self->cell_node.cell = -1;
  self->base.flags |= kFlagDeathMarker;
  // Without the table (before the start-up or after the exit release) the marker stays on no cell.
  if (CellNode* table = g_marker_cells->get()) {
    const int32_t cell = CellIndex(self->base.x, self->base.y);
    CellNode::LinkAtTail(&self->cell_node, &table[cell]);
    self->cell_node.cell = cell;
  }
}

void EntityKind25::Destruct(EntityKind25* self) {
  self->base.vtable = kEntityKind25VTable.guest();
  CellNode::Unlink(&self->cell_node);
  ListNode::Unlink(&self->list_node);
  WorldObject::Destruct(&self->base);
}

uint32_t EntityKind25::DeletingDestructor(EntityKind25* self, uint32_t options) {
  Destruct(self);
  const uint32_t address = vos::HostToGuest(self);
  if (options & 1) vos::GuestDelete(address);
  return address;
}

void EntityKind25::KillAll() {
  ForEachInList(kListDeathMarkers, [](WorldObject* marker) { EntityManager::Kill(marker); });
}

void ReleaseMarkerCells() {
  gptr<CellNode>& table = *g_marker_cells;
  if (!table) return;
  // Markers still alive at exit are destroyed later by list 12's exit handler; their nodes must not point here.
  DetachCellNodes(table.get());
  vos::GuestDelete(table.guest());
  table = 0u;
}

VOS_GUEST_FUNCTION(EntityKind25::Construct);
VOS_GUEST_FUNCTION(EntityKind25::Destruct);
VOS_GUEST_FUNCTION(EntityKind25::DeletingDestructor);
VOS_GUEST_FUNCTION(EntityKind25::KillAll);
VOS_GUEST_FUNCTION(ReleaseMarkerCells);

namespace {
void RegisterMarkerCellsRelease() { vos::crt::Atexit(vos::GuestAddressOf<&ReleaseMarkerCells>()); }
}  // namespace
VOS_GUEST_FUNCTION(RegisterMarkerCellsRelease);
VOS_STATIC_INITIALIZER("09.enemies_a.0.marker_cells", RegisterMarkerCellsRelease);

}  // namespace ozu
