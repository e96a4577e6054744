/*
 * Builds the background grid: its points, its vertex and index buffers, and the arena's edge
 * segments with their normals. Create allocates the points and then the buffers, and ends the game
 * with a message if an allocation fails. Reset lays the points over the arena at its current
 * half-sizes and rebuilds the edges, so it has to run again when those sizes change. The index
 * buffer depends on the row and column counts alone and is filled once, in CreateBuffers.
 */
#include "effects/background_grid.h"

#include <fmt/format.h>

#include <cmath>
#include <string>

#include "effects/arena_bounds.h"
#include "effects/spatial_buckets.h"
#include "shaders/gpu_resources.h"
#include "vos/crt/startup.h"
#include "vos/gpu/graphics_device.h"
#include "vos/kernel/system_library.h"
#include "vos/memory/guest_heap.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

using vos::gpu::GraphicsIndexBuffer;

VOS_GUEST_GLOBAL(gptr<GridPoint>, g_background_grid);
VOS_GUEST_GLOBAL(be<int32_t>, g_grid_position_index);
VOS_GUEST_GLOBAL(be<int32_t>, g_grid_previous_position_index);
VOS_GUEST_GLOBAL(gptr<GridBufferTable>, g_grid_line_vertex_buffers);
VOS_GUEST_GLOBAL(gptr<GridBufferTable>, g_grid_point_vertex_buffers);
VOS_GUEST_GLOBAL(be<uint32_t>, g_grid_index_buffer);
VOS_GUEST_GLOBAL(be<int32_t>, g_grid_frame_index);
VOS_GUEST_GLOBAL(be<uint32_t>, g_grid_line_vertices);
VOS_GUEST_GLOBAL(be<uint32_t>, g_grid_point_vertices);
VOS_GUEST_GLOBAL(be<float>, g_grid_line_width);
VOS_GUEST_GLOBAL(GridEdgeSegmentTable, g_grid_edge_segments);
VOS_GUEST_GLOBAL(be<int32_t>, g_grid_edge_segment_count);
VOS_GUEST_GLOBAL(GridForceJob, g_grid_force_job);
VOS_GUEST_GLOBAL(GridLineLevels, g_grid_line_levels);
VOS_GUEST_GLOBAL(be<int32_t>, g_grid_band_counter);

// The fourteen tunables, in registration order.
OZU_FLOAT_RANGE_VARIABLE("11.effects.grid.00", g_grid_line_level0, "GridLineLevel0", 0.5f, 0.0f, 1.0f);
OZU_FLOAT_RANGE_VARIABLE("11.effects.grid.01", g_grid_line_level1, "GridLineLevel1", 0.2f, 0.0f, 1.0f);
OZU_FLOAT_RANGE_VARIABLE("11.effects.grid.02", g_grid_line_level2, "GridLineLevel2", 0.3f, 0.0f, 1.0f);
OZU_FLOAT_RANGE_VARIABLE("11.effects.grid.03", g_grid_line_level3, "GridLineLevel3", 0.2f, 0.0f, 1.0f);
OZU_FLOAT_RANGE_VARIABLE("11.effects.grid.04", g_grid_line_level4, "GridLineLevel4", 0.25f, 0.0f, 1.0f);
OZU_FLOAT_RANGE_VARIABLE("11.effects.grid.05", g_grid_line_level5, "GridLineLevel5", 0.2f, 0.0f, 1.0f);
OZU_FLOAT_RANGE_VARIABLE("11.effects.grid.06", g_grid_line_level6, "GridLineLevel6", 0.3f, 0.0f, 1.0f);
OZU_FLOAT_RANGE_VARIABLE("11.effects.grid.07", g_grid_line_level7, "GridLineLevel7", 0.2f, 0.0f, 1.0f);
OZU_FLOAT_RANGE_VARIABLE("11.effects.grid.08", g_grid_brightness, "GridBrightness", 2.0f, 0.0f, kGridAttractorCap);
OZU_FLOAT_RANGE_VARIABLE("11.effects.grid.09", g_grid_line_width_scale, "GridLineWidth", 1.0f, 0.0f,
                         kGridAttractorCap);
OZU_FLOAT_RANGE_VARIABLE("11.effects.grid.10", g_grid_depth, "GridDepth", 0.0f, -100.0f, 100.0f);
OZU_FLOAT_RANGE_VARIABLE("11.effects.grid.11", g_grid_edge_tunable, "GridEdgeScale", 1.02f, 1.0f, 1.5f);
OZU_FLOAT_RANGE_VARIABLE("11.effects.grid.12", g_glow_line_width, "GlowLineWidth", 1.0f, 0.0f, kGridAttractorCap);
OZU_FLOAT_RANGE_VARIABLE("11.effects.grid.13", g_glow_line_width_layer_b, "GlowLineWidthB", 1.0f, 0.0f,
                         kGridAttractorCap);

// Entry i has to stay GridLineLevel i, so that a level can be picked by its number.
vos::GuestGlobal<FloatRangeVariable>* const g_grid_line_level_variables[8] = {
    &g_grid_line_level0, &g_grid_line_level1, &g_grid_line_level2, &g_grid_line_level3,
    &g_grid_line_level4, &g_grid_line_level5, &g_grid_line_level6, &g_grid_line_level7};

namespace {

// Without its points or buffers every frame of the grid would write through null addresses.
[[noreturn]] void StartupFailed(const char* what) {
  // This must not return: the callers go on to use the address or buffer they have just found to
  // be zero.
  std::string text = fmt::format("Background grid: {}; the game cannot run without it", what);
  vos::kernel::ShowFatalErrorAndExit(text.c_str());
}

uint32_t NewBufferTable(uint32_t bytes, const char* what) {
  uint32_t table = vos::GuestNew(sizeof(GridBufferTable));
  if (table == 0) StartupFailed("no memory for the vertex-buffer tables");
  // All buffers of one table have the same size. The table's address is returned after the last
  // entry has been filled, so the global never points to a partly filled table.
  for (be<uint32_t>& entry : *vos::GuestToHost<GridBufferTable>(table)) {
    entry = CreateVertexBuffer(bytes);
    if (entry == 0u) StartupFailed(what);
  }
  return table;
}

void InitGridEdgeSegments() {
  for (GridEdgeSegment& s : *g_grid_edge_segments)
    for (int i = 0; i < 2; ++i) {
      s.start[i] = 0.0f;
      s.end[i] = 0.0f;
      s.normal[i] = 0.0f;
    }
}
void InitGridLineWidth() { *g_grid_line_width = kGridLineWidthStart; }

}  // namespace

void BackgroundGrid::Create() {
  uint32_t address = vos::GuestNew(uint32_t(kGridPointCount) * sizeof(GridPoint));
  if (address == 0) StartupFailed("no memory for the grid points");
  auto* points = vos::GuestToHost<GridPoint>(address);
  // The texture coordinates are not set here; Reset writes them together with the real positions.
  for (int32_t i = 0; i < kGridPointCount; ++i)
    for (int k = 0; k < 2; ++k) {
      points[i].velocity[k] = 0.0f;
      points[i].positions[0][k] = 0.0f;
      points[i].positions[1][k] = 0.0f;
      points[i].rest_position[k] = 0.0f;
    }
  *g_background_grid = address;
  CreateBuffers();
}

void BackgroundGrid::CreateBuffers() {
  if (!SpatialBuckets::Create(g_grid_buckets.get())) StartupFailed("no memory for the force-source buckets");
  *g_grid_line_vertex_buffers = NewBufferTable(kGridLineBufferBytes, "a line vertex buffer cannot be created");
  *g_grid_point_vertex_buffers = NewBufferTable(kGridPointBufferBytes, "a point vertex buffer cannot be created");
  uint32_t indices = CreateIndexBuffer16(kGridIndexBufferBytes, vos::gpu::kIndexFormat16);
  if (indices == 0) StartupFailed("the index buffer cannot be created");
  *g_grid_index_buffer = indices;
  auto* out = vos::GuestToHost<be<uint16_t>>(GraphicsIndexBuffer::Lock(indices, 0, 0, 0));
  // A cell needs a row below and a column to its right, so there are (kGridRows - 1) x
  // (kGridColumns - 1) cells. Each takes four 16-bit indices, 8 bytes, and kGridIndexBufferBytes
  // has to hold them all.
  for (int32_t r = 1; r < kGridRows; ++r)
    for (int32_t c = 0; c < kGridColumns - 1; ++c) {
      // The four corners are written in order around the cell: r = 1, c = 0 gives 0, 1,
      // kGridColumns + 1, kGridColumns. The indices are cut to 16 bits, so kGridPointCount must
      // not exceed 65536.
      int32_t below = (r - 1) * kGridColumns + c, at = r * kGridColumns + c;
      *out++ = uint16_t(below);
      *out++ = uint16_t(below + 1);
      *out++ = uint16_t(at + 1);
      *out++ = uint16_t(at);
    }
  GraphicsIndexBuffer::Unlock(indices);
}

void BackgroundGrid::Reset() {
  float hw = *g_arena_extent, hh = *g_arena_bounds;
  *g_grid_edge_segment_count = 0;
  // The order of the corners decides which way the normals point. Going up the left side first,
  // then right along the top, makes them face inward; the reverse order would turn them all
  // outward.
  be<float> corners[4][2] = {{-hw, -hh}, {-hw, hh}, {hw, hh}, {hw, -hh}};
  // The remainder joins the last corner back to the first, closing the rectangle with a fourth
  // segment.
  for (int i = 0; i < 4; ++i) AddEdgeSegment(corners[i], corners[(i + 1) % 4]);
  GridPoint* points = g_background_grid->get();
  // The edges above are already rebuilt at this point, so they are valid even while there are no
  // points.
  if (points == nullptr) return;  // a world reset before start-up made the grid
  for (int32_t r = 0; r < kGridRows; ++r)
    for (int32_t c = 0; c < kGridColumns; ++c) {
      GridPoint& p = points[r * kGridColumns + c];
      p.texcoord[0] = float(c) * kGridColumnStep;
      // The second texture coordinate runs against y: row 0, at the lowest y, gets 1, and it falls
      // as the rows go up.
      p.texcoord[1] = 1.0f - float(r) * kGridRowStep;
      // Maps the column's fraction of the width, c x kGridColumnStep, from 0..1 to -hw..hw: with
      // hw = 640, fractions 0, 0.5 and 1 give -640, 0 and 640. The rows do the same with hh.
      float x = hw * (float(c) * kGridLatticeScale * kGridColumnStep - 1.0f);
      float y = hh * (float(r) * kGridLatticeScale * kGridRowStep - 1.0f);
      p.rest_position[0] = x;
      p.rest_position[1] = y;
      // Both position copies get the rest point, so no displacement is left in either. The
      // velocity is not written here.
      for (int k = 0; k < 2; ++k) {
        p.positions[k][0] = x;
        p.positions[k][1] = y;
      }
    }
}

void BackgroundGrid::AddEdgeSegment(const be<float>* start, const be<float>* end) {
  int32_t n = *g_grid_edge_segment_count;
  // A full table drops the segment without telling the caller, and the count stays at the
  // capacity.
  if (n >= kGridEdgeSegmentCapacity) return;
  *g_grid_edge_segment_count = n + 1;
  GridEdgeSegment& s = (*g_grid_edge_segments)[size_t(n)];
  float dx = end[0] - start[0], dy = end[1] - start[1];
  float length = std::sqrt(dx * dx + dy * dy);
  // start and end must differ: a length of 0 would make the inverse infinite and the normal not a
  // number.
  float inverse = 1.0f / length;
  // Copies the stored bits as they are, with no conversion to a host float and back.
  s.start[0].raw = start[0].raw;
  s.start[1].raw = start[1].raw;
  s.end[0].raw = end[0].raw;
  s.end[1].raw = end[1].raw;
  // The direction turned a quarter to the right and scaled to length 1. The left edge, from (-640,
  // -360) to (-640, 360), has dx = 0 and dy = 720, which gives (1, 0), pointing into the arena.
  s.normal[0] = dy * inverse;
  s.normal[1] = -dx * inverse;
}

VOS_GUEST_FUNCTION(BackgroundGrid::Create);
VOS_GUEST_FUNCTION(BackgroundGrid::CreateBuffers);
VOS_GUEST_FUNCTION(BackgroundGrid::Reset);
VOS_GUEST_FUNCTION(BackgroundGrid::AddEdgeSegment);
VOS_GUEST_FUNCTION(InitGridEdgeSegments);
VOS_GUEST_FUNCTION(InitGridLineWidth);
VOS_STATIC_INITIALIZER("11.effects.grid.edges", InitGridEdgeSegments);
VOS_STATIC_INITIALIZER("11.effects.grid.line_width", InitGridLineWidth);

}  // namespace ozu
