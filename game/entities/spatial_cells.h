// The coarse spatial hash of the play field: 32 x 32 cells of 32 x 32 units that repeat every 1024 units. Three
// tables share the layout and the cell formula: every entity, every bullet and the death markers. The start-up
// allocates them (it calls them its link-node pools); each cell is a ring of CellNodes with a head of owner 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "entities/world_object.h"
#include "vos/ppc/ppc_ops.h"

namespace ozu {

struct CellNode {
  /* 0x0 */ gptr<WorldObject> owner;  // 0 in a cell head
  /* 0x4 */ gptr<CellNode> next;
  /* 0x8 */ gptr<CellNode> prev;
  /* 0xC */ be<int32_t> cell;  // the cell the node is linked into; -1 when on none (heads keep -1)

  // Owner and cell kept; the node points to itself.
  static void MakeEmpty(CellNode* node);
  static void LinkAtTail(CellNode* node, CellNode* head);
  // Points to itself afterwards, cell -1.
  static void Unlink(CellNode* node);
};
static_assert(offsetof(CellNode, owner) == 0);
static_assert(offsetof(CellNode, next) == 4);
static_assert(offsetof(CellNode, prev) == 8);
static_assert(offsetof(CellNode, cell) == 12);
static_assert(sizeof(CellNode) == 16);

constexpr uint32_t kCellColumns = 32;
constexpr uint32_t kCellCount = kCellColumns * kCellColumns;
constexpr uint32_t kCellTableBytes = kCellCount * sizeof(CellNode);  // 0x4000

// The tables (0 before the start-up, and after their exit-time release).
extern vos::GuestGlobal<gptr<CellNode>> g_spatial_cells;
extern vos::GuestGlobal<gptr<CellNode>> g_bullet_cells;
extern vos::GuestGlobal<gptr<CellNode>> g_marker_cells;

// The cell formula: truncation toward zero, saturating (NaN gives the lowest integer), arithmetic shifts.
inline int32_t CellColumn(float x) { return (vos::GuestFctiwz(x) >> 5) & 31; }
inline int32_t CellRow(float y) { return (vos::GuestFctiwz(y) >> 5) & 31; }
inline int32_t CellIndex(float x, float y) { return ((vos::GuestFctiwz(x) >> 5) & 31) | (vos::GuestFctiwz(y) & 0x3E0); }

// The start-up's step: frees any previous tables and makes the three, every head empty. Without them no entity
// could be made, so a failed allocation ends the program (exit code 1) with a logged message.
void AllocateCellTables();
// Exit-time releases. Nodes still in a cell are detached first, so destructors that run later find their nodes
// on no cell instead of in freed memory.
void ReleaseEntityCells();
void ReleaseBulletCells();
// Detaches every node of the table's cells (each then points to itself with cell -1).
void DetachCellNodes(CellNode* table);

// Calls fn(owner) for every object in the cells that the square of half-size h around (x, y) touches: rows
// from row(y - h) to row(y + h), columns from column(x - h) to column(x + h), each wrapping modulo 32; within a
// cell, in ring order, the next node read after fn has run.
template <typename Fn>
void ForEachInCellRange(CellNode* table, float x, float y, float h, Fn&& fn) {
  const int32_t c0 = CellColumn(x - h), c1 = CellColumn(x + h);
  const int32_t r0 = CellRow(y - h), r1 = CellRow(y + h);
  for (int32_t r = r0;; r = (r + 1) & 31) {
    for (int32_t c = c0;; c = (c + 1) & 31) {
      CellNode* head = &table[r * int32_t(kCellColumns) + c];
      for (CellNode* node = head->next.get(); node->owner; node = node->next.get()) fn(node->owner.get());
      if (c == c1) break;
    }
    if (r == r1) break;
  }
}

// The most threatening live bullet of g_bullet_cells within radius of the point (two floats): small for bullets
// close to it and flying towards it. 0 when none qualifies. Gunner shots (0x200000) are ignored.
WorldObject* QueryNearbyCells(const be<float>* point, float radius);
// The same, skipping one bullet.
WorldObject* QueryNearbyCellsExcept(const be<float>* point, float radius, const WorldObject* excluded);

}  // namespace ozu
