// The background grid: 89 rows by 133 columns of points under the arena, each held by a spring to its lattice
// place and to the displacement of its four neighbours. Entities push and pull the points (force sources gathered
// once a frame), the six effect workers integrate the interior rows and write this frame's line quads and point
// vertices, and two draw passes put the lines and the arena border on the screen.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "foundation/registered_variable.h"
#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"
#include "vos/memory/guest_ptr.h"

namespace ozu {

using vos::be;
using vos::gptr;

constexpr int32_t kGridRows = 89;
constexpr int32_t kGridColumns = 133;
constexpr int32_t kGridPointCount = kGridRows * kGridColumns;  // 11,837
constexpr int32_t kGridLineQuads = 23012;
constexpr uint32_t kGridVertexBytes = 28;
constexpr uint32_t kGridLineBufferBytes = uint32_t(kGridLineQuads) * 4 * kGridVertexBytes;   // 2,577,344
constexpr uint32_t kGridPointBufferBytes = uint32_t(kGridPointCount) * kGridVertexBytes;     // 331,436
constexpr uint32_t kGridIndexCount = 46464;
constexpr uint32_t kGridIndexBufferBytes = kGridIndexCount * 2;  // 92,928
constexpr uint32_t kGridRowQuads = 263;                           // quads of one row band
constexpr uint32_t kGridRowBlockBytes = kGridRowQuads * 4 * kGridVertexBytes;  // 29,456
constexpr int32_t kGridEdgeSegmentCapacity = 16;
constexpr int32_t kGridAttractorCapacity = 32;
constexpr uint32_t kGridBufferSlots = 3;

// The lattice: u runs 0..1 over the columns and v 1..0 over the rows; kGridLatticeScale (arena_bounds.h) times
// a step spans the arena's full width or height.
constexpr float kGridColumnStep = 1.0f / 132.0f;
constexpr float kGridRowStep = 1.0f / 88.0f;

// Title constants of the spring update.
constexpr float kGridSoftening = 16.0f;
constexpr double kGridNearLimit = 0.2;  // below 1 / sqrt(kGridSoftening): a source on a point does not act
constexpr double kGridAttractorRange = 1.0 / 250.0;
constexpr double kGridAttractorFalloff = 100.0;
constexpr double kGridSnapValue = 0.0;
constexpr double kGridBucketBlend = 0.75;
// The player's pull and the blast's push have the same size at any distance, so they stay small: the ship bends
// the grid by less than a cell, and a bomb's wave springs back without folding lines into a knot.
constexpr double kGridPlayerPull = 0.05;
constexpr double kGridBlastPush = 1.5;
// Below a quarter, so every point keeps a hold on its own lattice place: at a quarter a steady force that is
// even across the grid meets no spring but the border's and draws the whole lattice into its source. The hold is
// firm enough that a bomb's wave is gone within a few seconds.
constexpr float kGridNeighbourWeight = 0.22f;
constexpr float kGridStiffness = 0.25f;
// A bullet's push is a full kGridBulletStrength wherever it reaches, so the lattice must answer a push gently: a
// point advances a quarter of its velocity a frame and loses a fifth of it. At a whole step and light damping a
// volley's wake swung points further than a cell and lines crossed before they settled.
constexpr float kGridDamping = 0.8f;
constexpr double kGridVelocityDeadZone = 1.0e-4;
constexpr double kGridTimeStep = 0.25;
constexpr double kGridLengthEpsilon = 1.0e-6;
constexpr float kGridEdgeValueA = -1.0f;  // the line programs fade to 0 at -1 and 1 across a quad
constexpr float kGridEdgeValueB = 1.0f;

// Title constants of the force sources. The attractor cap is also the upper limit of several tunables and the
// strength of zones; the bullets' strength equals the lattice scale.
constexpr float kGridAttractorCap = 8.0f;
constexpr float kGridAttractorCapAlt = 12.0f;
constexpr float kGridAttractorScaleAlt = -1.0f;
constexpr float kGridBulletStrength = 2.0f;
constexpr float kGridDeathRadius = 150.0f;
constexpr float kGridDeathStrength = 6.0f;

// Title constants of the draw passes.
constexpr float kGridLineEaseRate = 0.05f;
constexpr float kGridLineDrawThreshold = 0.01f;
constexpr float kGridLineWidthStart = 0.0f;
constexpr float kBorderHalfWidth = 6.0f;
constexpr float kBorderTextureInset = 24.0f;
constexpr float kBorderEdgeFactor = -1.0f;
constexpr double kSegmentEpsilon = 1.0e-6;
constexpr int kProgramGridLines = 2;
constexpr int kProgramGridBorder = 18;

struct GridPoint {
  /* 0x00 */ be<float> velocity[2];
  /* 0x08 */ be<float> positions[2][2];  // two sets: one read, the other written each frame
  /* 0x18 */ be<float> rest_position[2];
  /* 0x20 */ be<float> texcoord[2];
};
static_assert(offsetof(GridPoint, positions) == 8);
static_assert(offsetof(GridPoint, rest_position) == 24);
static_assert(offsetof(GridPoint, texcoord) == 32);
static_assert(sizeof(GridPoint) == 40);

// Seven floats: line vertices (x, y, z, u, v, level, edge), point vertices (displacement x, y, z, u, v, 0, 0)
// and the border quads (x, y, z, u, v, intensity, edge).
struct GridQuadVertex {
  /* 0x00 */ be<float> x, y, z;
  /* 0x0C */ be<float> u, v;
  /* 0x14 */ be<float> intensity;
  /* 0x18 */ be<float> edge;
};
static_assert(sizeof(GridQuadVertex) == kGridVertexBytes);

struct GridEdgeSegment {
  /* 0x00 */ be<float> start[2];
  /* 0x08 */ be<float> end[2];
  /* 0x10 */ be<float> normal[2];  // (dy, -dx) / length: into the arena for its clockwise edges
};
static_assert(offsetof(GridEdgeSegment, normal) == 16);
static_assert(sizeof(GridEdgeSegment) == 24);

struct GridAttractor {
  /* 0x00 */ be<float> position[2];
  /* 0x08 */ be<float> cap;    // upper limit of the falloff factor
  /* 0x0C */ be<float> scale;  // strength factor
};
static_assert(sizeof(GridAttractor) == 16);

struct GridForceJob {
  /* 0x000 */ be<int32_t> attractor_count;
  /* 0x004 */ uint8_t player_present;
  /* 0x005 */ uint8_t blast_present;
  /* 0x006 */ uint8_t pad_06[2];
  /* 0x008 */ be<float> player_position[2];
  /* 0x010 */ be<float> blast_position[2];
  /* 0x018 */ GridAttractor attractors[kGridAttractorCapacity];
};
static_assert(offsetof(GridForceJob, player_present) == 4);
static_assert(offsetof(GridForceJob, blast_present) == 5);
static_assert(offsetof(GridForceJob, player_position) == 8);
static_assert(offsetof(GridForceJob, blast_position) == 16);
static_assert(offsetof(GridForceJob, attractors) == 24);
static_assert(sizeof(GridForceJob) == 536);

using GridBufferTable = std::array<be<uint32_t>, kGridBufferSlots>;
using GridEdgeSegmentTable = std::array<GridEdgeSegment, kGridEdgeSegmentCapacity>;
using GridLineLevels = std::array<be<float>, 8>;

extern vos::GuestGlobal<gptr<GridPoint>> g_background_grid;  // the 11,837 points, row-major
extern vos::GuestGlobal<be<int32_t>> g_grid_position_index;           // the set written this frame
extern vos::GuestGlobal<be<int32_t>> g_grid_previous_position_index;  // the set read this frame
extern vos::GuestGlobal<gptr<GridBufferTable>> g_grid_line_vertex_buffers;
extern vos::GuestGlobal<gptr<GridBufferTable>> g_grid_point_vertex_buffers;
extern vos::GuestGlobal<be<uint32_t>> g_grid_index_buffer;
extern vos::GuestGlobal<be<int32_t>> g_grid_frame_index;  // 0..2: the pair of buffers written and drawn
extern vos::GuestGlobal<be<uint32_t>> g_grid_line_vertices;   // CPU address of this frame's locked buffers
extern vos::GuestGlobal<be<uint32_t>> g_grid_point_vertices;
extern vos::GuestGlobal<be<float>> g_grid_line_width;  // eased by the line pass, read by the workers
extern vos::GuestGlobal<GridEdgeSegmentTable> g_grid_edge_segments;
extern vos::GuestGlobal<be<int32_t>> g_grid_edge_segment_count;
extern vos::GuestGlobal<GridForceJob> g_grid_force_job;
extern vos::GuestGlobal<GridLineLevels> g_grid_line_levels;
extern vos::GuestGlobal<be<int32_t>> g_grid_band_counter;

// Tunables.
extern vos::GuestGlobal<FloatRangeVariable>* const g_grid_line_level_variables[8];
extern vos::GuestGlobal<FloatRangeVariable> g_grid_brightness;
extern vos::GuestGlobal<FloatRangeVariable> g_grid_line_width_scale;
extern vos::GuestGlobal<FloatRangeVariable> g_grid_depth;
extern vos::GuestGlobal<FloatRangeVariable> g_grid_edge_tunable;
// The half-widths of the world-space glow lines.
extern vos::GuestGlobal<FloatRangeVariable> g_glow_line_width;
extern vos::GuestGlobal<FloatRangeVariable> g_glow_line_width_layer_b;

struct BackgroundGrid {
  // ---- Data (background_grid.cpp) ----
  // Start-up: the points, then the buffers; failure ends the program (every later step relies on them).
  static void Create();
  static void CreateBuffers();
  // Start-up and every world reset: the arena edges and every point's lattice place (velocities kept).
  static void Reset();
  static void AddEdgeSegment(const be<float>* start, const be<float>* end);

  // ---- The frame on the main thread (grid_forces.cpp) ----
  static void BeginFrame();
  static void CollectForceSources(GridForceJob* job);
  static void EndFrame();

  // ---- The workers' share (grid_update.cpp) ----
  static void WorkerUpdate();
  static void UpdateBands(GridForceJob* job);
  // One row band: its points' springs, then its line quads and point vertices.
  static void UpdateRow(const GridForceJob* job, int32_t row);

  // ---- Drawing (grid_drawing.cpp) ----
  static void DrawPass(uint8_t in_play, uint32_t texture);
  static void DrawSecondPass(uint32_t texture);
  static void WriteSegmentQuad(GridQuadVertex* vertices, const be<float>* start, const be<float>* end, float across,
                               float along, float texture_across, float texture_along);
};

// Point (row, column) of the grid.
inline GridPoint* GridPointAt(int32_t row, int32_t column) {
  return g_background_grid->get() + row * kGridColumns + column;
}

}  // namespace ozu
