// The walk over the cells of a 32 x 32 cell table under a square, as the blast's sweeps and EnemyType16's shove
// take it: rows from the first box row to the last, in each the columns from the first to the last, both
// wrapping modulo 32.
#pragma once

#include <cstdint>

#include "entities/spatial_cells.h"
#include "vos/ppc/ppc_ops.h"

namespace ozu {

// The first and last cell numbers (0..31, wrapping) of [lo, hi] along one axis. A range 32 cells or more long
// would wrap onto itself and skip cells under the circle, so it takes the whole axis once instead.
inline void CellSpan(float lo, float hi, int32_t* first, int32_t* last) {
  const int32_t a = vos::GuestFctiwz(lo) >> 5, b = vos::GuestFctiwz(hi) >> 5;
  *first = a & 31;
  *last = int64_t(b) - int64_t(a) >= 31 ? (a + 31) & 31 : b & 31;
}

// Calls fn(owner) for the objects in the cells of `table` under [cx - r, cx + r] x [cy - r, cy + r]. The next
// node is read after fn has run. A node without owner inside a cell (an object that moved to another cell under
// fn) or one left on no ring ends the walk.
template <typename Fn>
void WalkCells(CellNode* table, float cx, float cy, float r, Fn&& fn) {
  if (!table) return;
  int32_t col0, col1, row0, row1;
  CellSpan(cx - r, cx + r, &col0, &col1);
  CellSpan(cy - r, cy + r, &row0, &row1);
  for (int32_t row = row0;; row = (row + 1) & 31) {
    for (int32_t col = col0;; col = (col + 1) & 31) {
      CellNode* head = &table[row * int32_t(kCellColumns) + col];
      for (CellNode* node = head->next.get(); node != head;) {
        WorldObject* owner = node->owner.get();
        if (!owner) return;
        fn(owner);
        CellNode* next = node->next.get();
        if (next == node) return;
        node = next;
      }
      if (col == col1) break;
    }
    if (row == row1) break;
  }
}

}  // namespace ozu
