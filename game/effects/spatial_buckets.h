// Small circular sources (a position, a radius and a value) filed into the cells of a fixed lattice over the
// padded arena, so that a reader that knows a point visits only the sources of that point's cell. A source is
// copied into every cell its bounding square touches. Each frame: Clear, Insert every source, Rebuild (a stable
// counting sort by cell); the tables are then read-only until the next Clear.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"
#include "vos/memory/guest_ptr.h"
#include "vos/ppc/ppc_ops.h"

namespace ozu {

using vos::be;
using vos::gptr;

// Buckets per world unit along both axes; the lattice covers the padded arena when the inverse cell sizes equal it.
constexpr float kGridBucketScale = 1.0f / 32.0f;
constexpr int32_t kBucketCapacity = 4096;  // entries per instance, all cells together

struct BucketEntry {
  /* 0x00 */ be<int32_t> cell;
  /* 0x04 */ be<float> position[2];
  /* 0x0C */ be<float> radius_squared;
  /* 0x10 */ be<float> value;
};
static_assert(offsetof(BucketEntry, position) == 4);
static_assert(offsetof(BucketEntry, radius_squared) == 12);
static_assert(offsetof(BucketEntry, value) == 16);
static_assert(sizeof(BucketEntry) == 20);

struct SpatialBuckets {
  /* 0x00 */ be<uint32_t> storage;  // the one block holding the four tables; 0 until created
  /* 0x04 */ gptr<BucketEntry> sorted_entries;
  /* 0x08 */ gptr<be<int32_t>> cell_starts;
  /* 0x0C */ be<int32_t> entry_count;
  /* 0x10 */ gptr<BucketEntry> pending_entries;
  /* 0x14 */ gptr<be<int32_t>> cell_cursors;

  static bool Create(SpatialBuckets* self);
  static void Clear(SpatialBuckets* self);
  // False when the capacity is (or becomes) exhausted; the cells filed before that stay. A centre outside the
  // lattice files nothing and gives true.
  static bool Insert(SpatialBuckets* self, const be<float>* position, float radius, float value);
  static bool AddEntry(SpatialBuckets* self, int32_t cell, const be<float>* position, float radius, float value);
  static void Rebuild(SpatialBuckets* self);
  // The cell holding the point, or -1.
  static int32_t CellIndex(const be<float>* position);
  // The cells under the circle's bounding square: the lowest-left cell and the width and height in cells (a
  // count of 0 or less covers nothing; the last column and row are never covered).
  static void CellRange(const be<float>* position, float radius, be<int32_t>* first_cell, be<int32_t>* column_count,
                        be<int32_t>* row_count);
};
static_assert(offsetof(SpatialBuckets, sorted_entries) == 4);
static_assert(offsetof(SpatialBuckets, cell_starts) == 8);
static_assert(offsetof(SpatialBuckets, entry_count) == 12);
static_assert(offsetof(SpatialBuckets, pending_entries) == 16);
static_assert(offsetof(SpatialBuckets, cell_cursors) == 20);
static_assert(sizeof(SpatialBuckets) == 24);

// The lattice, fixed before main from the start-up padded arena.
extern vos::GuestGlobal<be<float>> g_grid_bucket_inverse_cell_width;
extern vos::GuestGlobal<be<float>> g_grid_bucket_inverse_cell_height;
extern vos::GuestGlobal<be<int32_t>> g_grid_bucket_columns;
extern vos::GuestGlobal<be<int32_t>> g_grid_bucket_rows;
extern vos::GuestGlobal<be<int32_t>> g_grid_bucket_table_size;  // cells + 1

// The grid's instance (its local force sources of a frame).
extern vos::GuestGlobal<SpatialBuckets> g_grid_buckets;

// A lattice index of a coordinate: (coordinate + padded half-size) x inverse cell size, truncated and saturated.
inline int32_t BucketIndexOf(float shifted, float inverse) {
  float v = shifted * inverse;
  return vos::GuestFctiwz(double(v));
}

}  // namespace ozu
