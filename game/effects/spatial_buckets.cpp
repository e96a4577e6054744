/*
 * Files circular sources into lattice cells by a counting sort. CellRange turns a circle into a
 * block of cells, Insert appends one pending entry per cell of that block, and Rebuild counts the
 * entries by cell, turns the counts into start offsets and copies the entries into cell order. The
 * entries of cell c then lie in sorted_entries from cell_starts[c] up to, but not including,
 * cell_starts[c + 1]. Create sizes its tables from the lattice that the static initializers work
 * out, so those must have run first.
 */
#include "effects/spatial_buckets.h"

#include <cmath>
#include <cstring>

#include "effects/arena_bounds.h"
#include "vos/crt/startup.h"
#include "vos/kernel/console_settings.h"
#include "vos/memory/guest_heap.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

VOS_GUEST_GLOBAL(be<float>, g_grid_bucket_inverse_cell_width);
VOS_GUEST_GLOBAL(be<float>, g_grid_bucket_inverse_cell_height);
VOS_GUEST_GLOBAL(be<int32_t>, g_grid_bucket_columns);
VOS_GUEST_GLOBAL(be<int32_t>, g_grid_bucket_rows);
VOS_GUEST_GLOBAL(be<int32_t>, g_grid_bucket_table_size);
VOS_GUEST_GLOBAL(SpatialBuckets, g_grid_buckets);

namespace {

constexpr uint32_t kEntryTableBytes = uint32_t(kBucketCapacity) * sizeof(BucketEntry);

// Adding the half width moves the origin from the arena's centre to the lattice's low edge.
// Truncation goes towards zero, so a point less than one cell below that edge still gets index 0:
// -10 / 32 = -0.31 becomes 0.
int32_t IndexX(float x) { return BucketIndexOf(x + *g_arena_padded_half_width, *g_grid_bucket_inverse_cell_width); }
int32_t IndexY(float y) {
  return BucketIndexOf(y + *g_arena_padded_half_height, *g_grid_bucket_inverse_cell_height);
}

// The last column and row are never covered: the end index stops at count - 1.
void Span(int32_t low, int32_t high, int32_t count, int32_t* first, int32_t* end) {
  *first = low < 0 ? 0 : (low > count - 1 ? count - 1 : low);
  // The end is exclusive. With 10 columns, indices 8 to 9 give first 8 and end 9, column 8 alone;
  // indices 9 to 9 give first 9 and end 9, which is nothing.
  int32_t e = high + 1;
  if (e < 0) e = 0;
  if (e > count - 1) e = count - 1;
  *end = e;
}

// Does not check the capacity itself: callers must do so before each call.
void Append(SpatialBuckets* self, int32_t cell, const be<float>* position, float radius, float value) {
  BucketEntry& e = self->pending_entries.get()[int32_t(self->entry_count)];
  e.cell = cell;
  e.position[0].raw = position[0].raw;
  e.position[1].raw = position[1].raw;
  // Stored squared so that a distance test against it needs no square root.
  e.radius_squared = radius * radius;
  e.value = value;
  self->entry_count = self->entry_count + 1;
}

// The lattice from the start-up padded arena: count = size x scale + 0.5 (fused), truncated.
int32_t LatticeCount(float padded_size) { return vos::GuestFctiwz(double(std::fmaf(padded_size, kGridBucketScale, 0.5f))); }

void InitGridBucketCellSizes() {
  *g_grid_bucket_inverse_cell_width = kGridBucketScale;
  *g_grid_bucket_inverse_cell_height = kGridBucketScale;
}
void InitGridBucketColumns() { *g_grid_bucket_columns = LatticeCount(*g_arena_padded_width); }
void InitGridBucketRows() { *g_grid_bucket_rows = LatticeCount(*g_arena_padded_height); }
// The extra element closes the last cell: after Rebuild its start equals the number of entries, so
// the end of a cell can be read without a special case.
void InitGridBucketTableSize() { *g_grid_bucket_table_size = *g_grid_bucket_rows * *g_grid_bucket_columns + 1; }

}  // namespace

bool SpatialBuckets::Create(SpatialBuckets* self) {
  uint32_t table = uint32_t(int32_t(*g_grid_bucket_table_size));
  // Two entry tables of 4096 x 20 bytes make 163840 = 20480 x 8 bytes, and two tables of one
  // 4-byte integer per element make table x 8. The offsets below must add up to this size.
  uint32_t block = vos::GuestNew((table + 20480u) * 8u);
  self->storage = block;
  if (block == 0) return false;
  // Every table is written before it is read; writing them now keeps their pages' first touch out of play.
  std::memset(vos::GuestToHost(block), 0, (table + 20480u) * 8u);
  self->sorted_entries = block;
  self->cell_starts = block + kEntryTableBytes;
  self->pending_entries = block + kEntryTableBytes + 4 * table;
  self->cell_cursors = block + 2 * kEntryTableBytes + 4 * table;
  return true;
}

// Resets the count alone; the sorted entries and cell starts of the last Rebuild stay readable
// until the next one.
void SpatialBuckets::Clear(SpatialBuckets* self) { self->entry_count = 0; }

// Files a single entry under a cell the caller has already worked out. Rebuild uses that number as
// a table index, so it must be at least 0 and below the table size.
bool SpatialBuckets::AddEntry(SpatialBuckets* self, int32_t cell, const be<float>* position, float radius,
                              float value) {
  if (self->storage == 0u || self->entry_count >= kBucketCapacity) return false;
  Append(self, cell, position, radius, value);
  return true;
}

bool SpatialBuckets::Insert(SpatialBuckets* self, const be<float>* position, float radius, float value) {
  // An instance without storage counts as full: nothing may be written through its null tables.
  if (self->storage == 0u || self->entry_count >= kBucketCapacity) return false;
  if (CellIndex(position) == -1) return true;
  be<int32_t> first, columns, rows;
  CellRange(position, radius, &first, &columns, &rows);
  int32_t stride = *g_grid_bucket_columns;
  for (int32_t k = 0; k < rows; ++k)
    for (int32_t j = 0; j < columns; ++j) {
      // One source can take many entries, so the room is checked again for each copy.
      if (self->entry_count >= kBucketCapacity) return false;
      Append(self, first + k * stride + j, position, radius, value);
    }
  return true;
}

void SpatialBuckets::Rebuild(SpatialBuckets* self) {
  if (self->storage == 0u) return;
  int32_t table = *g_grid_bucket_table_size;
  vos::kernel::VectorMemset(self->cell_cursors.guest(), 0, uint32_t(table) * 4);
  vos::kernel::VectorMemset(self->cell_starts.guest(), 0, uint32_t(table) * 4);
  be<int32_t>* cursors = self->cell_cursors.get();
  be<int32_t>* starts = self->cell_starts.get();
  const BucketEntry* pending = self->pending_entries.get();
  BucketEntry* sorted = self->sorted_entries.get();
  int32_t n = self->entry_count;
  for (int32_t i = 0; i < n; ++i) {
    // The cursors serve as counters in this pass, which is why they have to be zeroed first.
    be<int32_t>& c = cursors[int32_t(pending[i].cell)];
    c = c + 1;
  }
  int32_t sum = 0;
  // Turns counts into starts: counts 2, 0, 1, 0 give starts 0, 2, 2, 3. The count must be read
  // before the cursor is overwritten.
  for (int32_t i = 0; i < table; ++i) {
    int32_t count = cursors[i];
    starts[i] = sum;
    cursors[i] = sum;
    sum += count;
  }
  // Going through the pending entries in order keeps the insertion order within a cell. Each
  // cursor ends at the start of the next cell.
  for (int32_t i = 0; i < n; ++i) {
    be<int32_t>& c = cursors[int32_t(pending[i].cell)];
    int32_t slot = c;
    c = slot + 1;
    sorted[slot] = pending[i];
  }
}

int32_t SpatialBuckets::CellIndex(const be<float>* position) {
  int32_t cx = IndexX(position[0]);
  int32_t cy = IndexY(position[1]);
  int32_t columns = *g_grid_bucket_columns;
  if (cx < 0 || cy < 0 || cx >= columns || cy >= *g_grid_bucket_rows) return -1;
  return cy * columns + cx;
}

void SpatialBuckets::CellRange(const be<float>* position, float radius, be<int32_t>* first_cell,
                               be<int32_t>* column_count, be<int32_t>* row_count) {
  float sx = position[0] + *g_arena_padded_half_width;
  float sy = position[1] + *g_arena_padded_half_height;
  float iw = *g_grid_bucket_inverse_cell_width, ih = *g_grid_bucket_inverse_cell_height;
  int32_t columns = *g_grid_bucket_columns, rows = *g_grid_bucket_rows;
  int32_t first_column, end_column, first_row, end_row;
  // A circle with sx = 100 and radius 40 reaches from 60 to 140, so at 1/32 per unit it touches
  // columns 1 to 4, clamped to the lattice.
  Span(BucketIndexOf(sx - radius, iw), BucketIndexOf(sx + radius, iw), columns, &first_column, &end_column);
  Span(BucketIndexOf(sy - radius, ih), BucketIndexOf(sy + radius, ih), rows, &first_row, &end_row);
  *first_cell = first_row * columns + first_column;
  *column_count = end_column - first_column;
  *row_count = end_row - first_row;
}

namespace {
void ReleaseGridBuckets() {
  vos::GuestDelete(g_grid_buckets->storage);
  // With the storage at 0, a later Insert, AddEntry or Rebuild stops at its storage check instead
  // of touching freed memory.
  g_grid_buckets->storage = 0u;
}
void InitGridBuckets() { vos::crt::Atexit(vos::GuestAddressOf<&ReleaseGridBuckets>()); }
}  // namespace

VOS_GUEST_FUNCTION(SpatialBuckets::Create);
VOS_GUEST_FUNCTION(SpatialBuckets::Clear);
VOS_GUEST_FUNCTION(SpatialBuckets::Insert);
VOS_GUEST_FUNCTION(SpatialBuckets::AddEntry);
VOS_GUEST_FUNCTION(SpatialBuckets::Rebuild);
VOS_GUEST_FUNCTION(SpatialBuckets::CellIndex);
VOS_GUEST_FUNCTION(SpatialBuckets::CellRange);
VOS_GUEST_FUNCTION(ReleaseGridBuckets);
VOS_GUEST_FUNCTION(InitGridBuckets);
VOS_GUEST_FUNCTION(InitGridBucketCellSizes);
VOS_GUEST_FUNCTION(InitGridBucketColumns);
VOS_GUEST_FUNCTION(InitGridBucketRows);
VOS_GUEST_FUNCTION(InitGridBucketTableSize);
// After the padded arena sizes ("11.effects.arena.*").
VOS_STATIC_INITIALIZER("11.effects.buckets.0", InitGridBuckets);
VOS_STATIC_INITIALIZER("11.effects.buckets.1", InitGridBucketCellSizes);
VOS_STATIC_INITIALIZER("11.effects.buckets.2", InitGridBucketColumns);
VOS_STATIC_INITIALIZER("11.effects.buckets.3", InitGridBucketRows);
// Must come after the columns and rows, since it multiplies them.
VOS_STATIC_INITIALIZER("11.effects.buckets.4", InitGridBucketTableSize);

}  // namespace ozu
