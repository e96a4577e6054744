// The death marker: a bare world object that every common death leaves where the entity died. It lives for one
// world update: the background grid's force-source pass turns each live marker on list 12 into one push, and the
// next update's KillAll queues every marker for the flush that follows it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "entities/spatial_cells.h"
#include "entities/world_object.h"

namespace ozu {

// Set by the marker's constructor besides the root defaults.
constexpr uint32_t kFlagDeathMarker = 0x80000;
constexpr uint32_t kDeathMarkerBytes = 120;

struct EntityKind25 {
  /* 0x00 */ WorldObject base;
  /* 0x5C */ ListNode list_node;  // list 12, where an Entity keeps its list-1 node
  /* 0x68 */ CellNode cell_node;  // one cell of g_marker_cells, where an Entity keeps its g_spatial_cells node

  // Root fields at the position (two floats), list 12, flag 0x80000, the cell of the position.
  static void Construct(EntityKind25* self, const be<float>* position);
  // Leaves its cell, then list 12, then list 0.
  static void Destruct(EntityKind25* self);
  static uint32_t DeletingDestructor(EntityKind25* self, uint32_t options);
  // Queues every marker of list 12 for deletion (those already dead stay queued once).
  static void KillAll();
};
static_assert(offsetof(EntityKind25, list_node) == 92);
static_assert(offsetof(EntityKind25, cell_node) == 104);
static_assert(offsetof(EntityKind25, cell_node) + offsetof(CellNode, cell) == 116);
static_assert(sizeof(EntityKind25) == kDeathMarkerBytes);

extern vos::GuestVTable kEntityKind25VTable;

// The exit-time release of the marker cell table: detaches the nodes still in it, frees the block once and
// clears the pointer; nothing when the pointer is already 0.
void ReleaseMarkerCells();

}  // namespace ozu
