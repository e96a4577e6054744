// The background grid: its spatial buckets, its lattice and buffers, the frame's force sources and the spring
// update, each by a table of cases where the cases differ only in data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

#include "tests/game/effects/grid_fixture.h"
#include "entities/player_constants.h"

namespace {

using namespace ozu;
using ozu::test::GridTest;

// ---- Spatial buckets ----

class BucketTest : public ozu::test::EffectsTest {
 protected:
  void SetUp() override {
    EffectsTest::SetUp();
    b = g_grid_buckets.get();
    ASSERT_TRUE(SpatialBuckets::Create(b));
    SpatialBuckets::Clear(b);
  }
  bool Insert(float x, float y, float r, float v = 1.0f) {
    be<float> p[2] = {x, y};
    return SpatialBuckets::Insert(b, p, r, v);
  }
  static int32_t Cell(float x, float y) {
    be<float> p[2] = {x, y};
    return SpatialBuckets::CellIndex(p);
  }
  SpatialBuckets* b = nullptr;
};

// The grid inserts and rebuilds every frame: its tables' pages are written when they are made, not in play.
TEST_F(BucketTest, CreateWritesEveryTable) {
  const uint32_t table = uint32_t(int32_t(*g_grid_bucket_table_size));
  EXPECT_EQ(ozu::test::PagesNotInMemory(b->storage, (table + 20480u) * 8u), 0u);
}

TEST_F(BucketTest, TheLatticeCoversThePaddedArena) {
  int32_t columns = *g_grid_bucket_columns, rows = *g_grid_bucket_rows;
  EXPECT_GE(float(columns) / kGridBucketScale, 2.0f * *g_arena_padded_half_width);
  EXPECT_GE(float(rows) / kGridBucketScale, 2.0f * *g_arena_padded_half_height);
  EXPECT_EQ(*g_grid_bucket_table_size, columns * rows + 1);
}

TEST_F(BucketTest, InsertsFileTheCellsUnderTheBoundingSquare) {
  const float cell = 1.0f / kGridBucketScale;
  const float left = -float(*g_arena_padded_half_width), bottom = -float(*g_arena_padded_half_height);
  const int32_t columns = *g_grid_bucket_columns, rows = *g_grid_bucket_rows;
  struct Case {
    const char* name;
    float x, y, r;
    int32_t entries;
  };
  const Case cases[] = {
      {"radius 0 files its own cell", 0.0f, 0.0f, 0.0f, 1},
      {"radius 0 in the last column files nothing", left + (columns - 0.5f) * cell, 0.0f, 0.0f, 0},
      {"radius 0 in the last row files nothing", 0.0f, bottom + (rows - 0.5f) * cell, 0.0f, 0},
      {"less than a cell left of the lattice counts as column 0", left - 0.5f * cell, 0.0f, 0.0f, 1},
      {"farther left is outside: nothing", left - 1.5f * cell, 0.0f, 0.0f, 0},
      {"a huge radius covers all but the last column and row", 0.0f, 0.0f, 1.0e6f, (columns - 1) * (rows - 1)},
      {"a corner of four cells", left + 20 * cell, bottom + 10 * cell, 1.0f, 4},
  };
  for (const Case& c : cases) {
    SpatialBuckets::Clear(b);
    EXPECT_TRUE(Insert(c.x, c.y, c.r)) << c.name;
    EXPECT_EQ(b->entry_count, c.entries) << c.name;
  }
  EXPECT_EQ(Cell(0.0f, 0.0f), int32_t(bottom / -cell) * columns + int32_t(left / -cell));
  EXPECT_EQ(Cell(left - 1.5f * cell, 0.0f), -1);
}

TEST_F(BucketTest, AFullTableKeepsWhatFitsAndRefusesTheRest) {
  for (int i = 0; i < kBucketCapacity - 3; ++i) ASSERT_TRUE(Insert(0.0f, 0.0f, 0.0f));
  const float cell = 1.0f / kGridBucketScale;
  float x = -float(*g_arena_padded_half_width) + 20 * cell, y = -float(*g_arena_padded_half_height) + 10 * cell;
  EXPECT_FALSE(Insert(x, y, 1.0f));  // four cells, room for three
  EXPECT_EQ(b->entry_count, kBucketCapacity);
  EXPECT_FALSE(Insert(0.0f, 0.0f, 0.0f));
  EXPECT_EQ(b->entry_count, kBucketCapacity);
}

TEST_F(BucketTest, RebuildGroupsByCellInInsertionOrder) {
  SpatialBuckets::Rebuild(b);
  const int32_t cells = *g_grid_bucket_columns * *g_grid_bucket_rows;
  for (int32_t i = 0; i <= cells; ++i) ASSERT_EQ(b->cell_starts.get()[i], 0) << i;

  Insert(300.0f, 100.0f, 0.0f, 9.0f);  // a later cell first
  Insert(0.0f, 0.0f, 0.0f, 1.0f);
  Insert(1.0f, 1.0f, 2.0f, 2.0f);      // same cell, inserted after
  Insert(-300.0f, -100.0f, 0.0f, 7.0f);
  SpatialBuckets::Rebuild(b);
  int32_t cell = Cell(0.0f, 0.0f);
  const be<int32_t>* starts = b->cell_starts.get();
  ASSERT_EQ(starts[cell + 1] - starts[cell], 2);
  const BucketEntry* e = b->sorted_entries.get() + int32_t(starts[cell]);
  EXPECT_EQ(float(e[0].value), 1.0f);
  EXPECT_EQ(float(e[1].value), 2.0f);
  EXPECT_EQ(float(e[1].radius_squared), 4.0f);
  EXPECT_EQ(float(e[1].position[0]), 1.0f);
  EXPECT_EQ(starts[cells], b->entry_count);
  // Every entry sits in the range of its own cell.
  for (int32_t i = 0; i < b->entry_count; ++i) {
    int32_t c = b->sorted_entries.get()[i].cell;
    EXPECT_GE(i, starts[c]);
    EXPECT_LT(i, starts[c + 1]);
  }
}

// ---- The lattice and its buffers ----

TEST_F(GridTest, ResetLaysTheLatticeOverTheArena) {
  const float hw = kArenaResetHalfWidth, hh = kArenaResetHalfHeight;
  struct Case {
    int32_t row, column;
    float x, y, u, v;
  };
  const Case cases[] = {
      {0, 0, -hw, -hh, 0.0f, 1.0f},
      {88, 132, hw, hh, 1.0f, 0.0f},
      {0, 132, hw, -hh, 1.0f, 1.0f},
      {44, 66, 0.0f, 0.0f, 0.5f, 0.5f},
  };
  for (const Case& c : cases) {
    GridPoint* p = At(c.row, c.column);
    EXPECT_EQ(float(p->rest_position[0]), c.x) << c.row << "," << c.column;
    EXPECT_EQ(float(p->rest_position[1]), c.y) << c.row << "," << c.column;
    EXPECT_FLOAT_EQ(float(p->texcoord[0]), c.u);
    EXPECT_FLOAT_EQ(float(p->texcoord[1]), c.v);
    for (int k = 0; k < 2; ++k) {
      EXPECT_EQ(float(p->positions[k][0]), c.x);
      EXPECT_EQ(float(p->positions[k][1]), c.y);
    }
  }
  ASSERT_EQ(*g_grid_edge_segment_count, 4);
  // Clockwise edges with normals into the arena: the left edge's normal points right.
  const GridEdgeSegment& left = (*g_grid_edge_segments)[0];
  EXPECT_EQ(float(left.start[0]), -hw);
  EXPECT_EQ(float(left.end[1]), hh);
  EXPECT_EQ(float(left.normal[0]), 1.0f);
  EXPECT_EQ(float(left.normal[1]), 0.0f);
}

TEST_F(GridTest, ASecondResetFollowsTheArenaAndKeepsVelocities) {
  At(10, 10)->velocity[0] = 3.0f;
  *g_arena_extent = 100.0f;
  *g_arena_bounds = 50.0f;
  BackgroundGrid::Reset();
  EXPECT_EQ(*g_grid_edge_segment_count, 4);
  EXPECT_EQ(float(At(88, 132)->rest_position[0]), 100.0f);
  EXPECT_EQ(float(At(88, 132)->rest_position[1]), 50.0f);
  EXPECT_EQ(float(At(10, 10)->velocity[0]), 3.0f);
}

TEST_F(GridTest, TheSeventeenthEdgeSegmentIsIgnored) {
  be<float> a[2] = {1.0f, 2.0f}, b[2] = {4.0f, 6.0f};
  for (int i = 4; i < kGridEdgeSegmentCapacity; ++i) BackgroundGrid::AddEdgeSegment(a, b);
  ASSERT_EQ(*g_grid_edge_segment_count, kGridEdgeSegmentCapacity);
  const GridEdgeSegment& last = (*g_grid_edge_segments)[15];
  EXPECT_FLOAT_EQ(float(last.normal[0]), 0.8f);  // (dy, -dx) / 5
  EXPECT_FLOAT_EQ(float(last.normal[1]), -0.6f);
  GridEdgeSegmentTable before = *g_grid_edge_segments;
  be<float> c[2] = {9.0f, 9.0f}, d[2] = {10.0f, 10.0f};
  BackgroundGrid::AddEdgeSegment(c, d);
  EXPECT_EQ(*g_grid_edge_segment_count, kGridEdgeSegmentCapacity);
  EXPECT_EQ(std::memcmp(&before, g_grid_edge_segments.get(), sizeof(before)), 0);
}

TEST_F(GridTest, TheIndexBufferCoversEveryCellOnce) {
  uint32_t buffer = *g_grid_index_buffer;
  auto* header = vos::GuestToHost<vos::gpu::GraphicsIndexBuffer>(buffer);
  ASSERT_EQ(uint32_t(header->size), kGridIndexBufferBytes);
  const be<uint16_t>* index = vos::GuestToHost<be<uint16_t>>(header->base_address);
  struct Case {
    uint32_t quad;
    uint16_t a, b, c, d;
  };
  const Case cases[] = {{0, 0, 1, 134, 133}, {131, 131, 132, 265, 264}, {132, 133, 134, 267, 266},
                        {kGridIndexCount / 4 - 1, 11702, 11703, 11836, 11835}};
  for (const Case& c : cases) {
    const be<uint16_t>* q = index + 4 * c.quad;
    EXPECT_EQ(uint16_t(q[0]), c.a) << c.quad;
    EXPECT_EQ(uint16_t(q[1]), c.b) << c.quad;
    EXPECT_EQ(uint16_t(q[2]), c.c) << c.quad;
    EXPECT_EQ(uint16_t(q[3]), c.d) << c.quad;
  }
}

// ---- The frame and its force sources ----

TEST_F(GridTest, FrameIndexTurnsEveryThreeFramesAndTheSetsAlternate) {
  std::vector<int32_t> frames, written;
  for (int i = 0; i < 6; ++i) {
    RunFrame();
    frames.push_back(*g_grid_frame_index);
    written.push_back(*g_grid_position_index);
    EXPECT_EQ(*g_grid_previous_position_index, 1 - *g_grid_position_index);
  }
  EXPECT_EQ(frames, (std::vector<int32_t>{1, 2, 0, 1, 2, 0}));
  EXPECT_EQ(written, (std::vector<int32_t>{1, 0, 1, 0, 1, 0}));
}

TEST_F(GridTest, ForceSourcesComeFromTheirListsInOrder) {
  GridForceJob* job = g_grid_force_job.get();
  BackgroundGrid::CollectForceSources(job);
  EXPECT_EQ(job->attractor_count, 0);
  EXPECT_EQ(job->player_present, 0);
  EXPECT_EQ(job->blast_present, 0);
  EXPECT_EQ(g_grid_buckets->entry_count, 0);

  EnemyType4* made = Put<EnemyType4>(10, -5.0f, 0.0f);  // made by the world update: never an attractor
  made->active = 1;
  made->world_spawned = 1;
  Put<EnemyType4>(10, -6.0f, 0.0f);                     // not activated
  EnemyType4* impulse = Put<EnemyType4>(10, 1.0f, 2.0f);
  impulse->active = 1;
  impulse->repel_event = 1;
  for (int i = 1; i < 33; ++i) {
    EnemyType4* e = Put<EnemyType4>(10, float(i), 0.0f);
    e->active = 1;
    e->wobble = 0.5f;
  }
  Put(2, 7.0f, 7.0f, 0x11);  // bit 0x1 set: passed over
  Put(2, 8.0f, 9.0f, 0x10);
  Put(2, 10.0f, 10.0f, 0x10);
  Put(6, -40.0f, 30.0f, 0x1);  // the first blast, flags untested
  Put(6, 40.0f, 30.0f);
  Put(3, 0.0f, 0.0f, 0x10);  // a bullet with a skip bit
  Put<Bullet>(3, 0.0f, 0.0f)->grid_push_radius = 0.0f;
  Put(12, 100.0f, 0.0f);
  BackgroundGrid::CollectForceSources(job);

  ASSERT_EQ(job->attractor_count, 32);
  EXPECT_EQ(float(job->attractors[0].cap), kGridAttractorCapAlt);
  EXPECT_EQ(float(job->attractors[0].scale), kGridAttractorScaleAlt);
  EXPECT_EQ(float(job->attractors[1].cap), kGridAttractorCap);
  EXPECT_EQ(float(job->attractors[1].scale), 0.75f);
  EXPECT_EQ(float(job->attractors[31].position[0]), 31.0f);  // the 33rd activated one (x = 32) is left out
  EXPECT_EQ(job->player_present, 1);
  EXPECT_EQ(float(job->player_position[0]), 8.0f);
  EXPECT_EQ(job->blast_present, 1);
  EXPECT_EQ(float(job->blast_position[0]), -40.0f);
  // One bullet cell and the death object's square; then nothing survives into the next frame.
  be<float> death[2] = {100.0f, 0.0f};
  be<int32_t> first, columns, rows;
  SpatialBuckets::CellRange(death, kGridDeathRadius, &first, &columns, &rows);
  EXPECT_EQ(g_grid_buckets->entry_count, 1 + columns * rows);
}

// ---- The spring update ----

TEST_F(GridTest, OneWorkerWritesEveryRowAndEveryVertex) {
  // Mark both buffers of the next slot; a frame must overwrite every word.
  int32_t slot = (*g_grid_frame_index + 1) % 3;
  const float mark = std::numeric_limits<float>::quiet_NaN();
  auto* lines = const_cast<GridQuadVertex*>(LineVertices(slot));
  auto* points = const_cast<GridQuadVertex*>(PointVertices(slot));
  for (int32_t i = 0; i < kGridLineQuads * 4; ++i) lines[i].x = mark;
  for (int32_t i = 0; i < kGridPointCount; ++i) points[i].x = mark;
  RunFrame();
  EXPECT_EQ(*g_grid_band_counter, kGridRows - 1);  // the claim that found no row left
  int32_t unwritten = 0;
  for (int32_t i = 0; i < kGridLineQuads * 4; ++i) unwritten += std::isnan(float(lines[i].x)) ? 1 : 0;
  for (int32_t i = 0; i < kGridPointCount; ++i) unwritten += std::isnan(float(points[i].x)) ? 1 : 0;
  EXPECT_EQ(unwritten, 0);
}

TEST_F(GridTest, AGridAtRestStaysAtRestAndItsVerticesDrawTheLattice) {
  *g_grid_line_width = 1.0f;
  g_grid_line_width_scale->value = 2.0f;
  for (int i = 0; i < 3; ++i) RunFrame();
  for (int32_t r = 0; r < kGridRows; ++r)
    for (int32_t c = 0; c < kGridColumns; ++c) {
      GridPoint* p = At(r, c);
      ASSERT_EQ(float(p->positions[0][0]), float(p->rest_position[0]));
      ASSERT_EQ(float(p->positions[1][1]), float(p->rest_position[1]));
      ASSERT_EQ(float(p->velocity[0]), 0.0f);
    }
  const GridQuadVertex* v = LineVertices(*g_grid_frame_index);
  // Row 1's block starts after the 131 top quads with the horizontal quad (1,0)-(1,1), 2 either side of the line.
  const GridQuadVertex* q = v + 131 * 4;
  const float y1 = float(At(1, 0)->rest_position[1]);
  EXPECT_FLOAT_EQ(float(q[0].x), float(At(1, 0)->rest_position[0]));
  EXPECT_FLOAT_EQ(float(q[0].y), y1 + 2.0f);
  EXPECT_FLOAT_EQ(float(q[1].y), y1 - 2.0f);
  EXPECT_FLOAT_EQ(float(q[2].x), float(At(1, 1)->rest_position[0]));
  EXPECT_EQ(float(q[0].edge), kGridEdgeValueA);
  EXPECT_EQ(float(q[1].edge), kGridEdgeValueB);
  EXPECT_EQ(float(q[0].intensity), float((*g_grid_line_levels)[1]));
  // The last quad of row 87 is the vertical one from (87, 131) to (88, 131), ending the buffer.
  const GridQuadVertex* last = v + (kGridLineQuads - 1) * 4;
  EXPECT_FLOAT_EQ(float(last[0].x), float(At(87, 131)->rest_position[0]) - 2.0f);
  EXPECT_FLOAT_EQ(float(last[3].y), float(At(88, 131)->rest_position[1]));
  EXPECT_EQ(float(last[0].intensity), float((*g_grid_line_levels)[131 & 7]));
  const GridQuadVertex* points = PointVertices(*g_grid_frame_index);
  for (int32_t i = 0; i < kGridPointCount; ++i) {
    ASSERT_EQ(float(points[i].x), 0.0f);
    ASSERT_EQ(float(points[i].y), 0.0f);
  }
}

TEST_F(GridTest, ASinglePointSpringsBackAndStopsAtTheHalfWidth) {
  struct Case {
    const char* name;
    float offset_x, velocity_x;
  };
  const Case cases[] = {
      {"displaced, neighbours at rest", -5.0f, 0.0f},
      {"pushed past the half-width", 9.0f, 50.0f},
  };
  for (const Case& c : cases) {
    BackgroundGrid::Reset();
    for (int32_t i = 0; i < kGridPointCount; ++i) {
      g_background_grid->get()[i].velocity[0] = 0.0f;
      g_background_grid->get()[i].velocity[1] = 0.0f;
    }
    GridPoint* p = At(44, 131);
    float rest = p->rest_position[0], x = rest + c.offset_x;
    Place(p, x, p->rest_position[1]);
    p->velocity[0] = c.velocity_x;
    RunFrame();
    float expected_v = (std::fmaf(rest - x, kGridStiffness, c.velocity_x)) * kGridDamping;
    EXPECT_EQ(float(p->velocity[0]), expected_v) << c.name;
    float moved = float(std::fma(double(expected_v), kGridTimeStep, double(x)));
    float hw = *g_arena_extent;
    EXPECT_EQ(float(p->positions[*g_grid_position_index][0]), moved >= hw ? hw : moved) << c.name;
    EXPECT_EQ(float(p->velocity[1]), 0.0f) << c.name;
  }
  EXPECT_EQ(float(At(44, 131)->positions[*g_grid_position_index][0]), float(*g_arena_extent));
  EXPECT_GT(float(At(44, 131)->velocity[0]), 0.0f);  // the clamp leaves the velocity alone
}

// A point let go off its place with its neighbours at rest: in the first frame it heads back a fifth of the way
// (a quarter of the offset as velocity, less a fifth for damping), and each of its four neighbours starts after it
// alike, the diagonal ones not at all.
TEST_F(GridTest, ADisplacedPointSpringsBackAndTugsItsFourNeighboursAlike) {
  GridPoint* p = At(44, 66);
  Place(p, float(p->rest_position[0]) + 5.0f, float(p->rest_position[1]) + 5.0f);
  RunFrame();
  EXPECT_FLOAT_EQ(float(p->velocity[0]), -1.0f);
  EXPECT_FLOAT_EQ(float(p->velocity[1]), -1.0f);
  struct Case {
    const char* name;
    int32_t row, column;
    float velocity;  // along x and along y
  };
  const Case cases[] = {
      {"above", 45, 66, 0.22f}, {"below", 43, 66, 0.22f}, {"left", 44, 65, 0.22f},
      {"right", 44, 67, 0.22f}, {"diagonal", 45, 67, 0.0f}, {"two away", 44, 68, 0.0f},
  };
  for (const Case& c : cases) {
    const GridPoint* q = At(c.row, c.column);
    EXPECT_NEAR(float(q->velocity[0]), c.velocity, 1e-6f) << c.name;
    EXPECT_NEAR(float(q->velocity[1]), c.velocity, 1e-6f) << c.name;
  }
}

// How hard and how far each kind of source moves a point of the lattice at rest in its first frame, the source on
// the point's row at a given distance to its left: the step is a fifth of the force (damped, then a quarter step).
// Explosions, zones and shots push with the same size wherever they reach; a vortex pulls hard close by, falling
// off with distance to nothing past 250; the ship's pull and a blast's push shrink slowly with distance.
TEST_F(GridTest, EachSourceMovesAPointByItsStrengthWithinItsReach) {
  auto empty = [](int list) {
    (*g_entity_lists)[size_t(list)].next = vos::HostToGuest(&(*g_entity_lists)[size_t(list)]);
    (*g_entity_lists)[size_t(list)].prev = vos::HostToGuest(&(*g_entity_lists)[size_t(list)]);
  };
  enum Kind { kDeath, kZone, kShot, kVortex, kShip, kBlast };
  struct Case {
    const char* name;
    Kind kind;
    float distance;
    float step;  // along x: + away from the source, - toward it
  };
  const Case cases[] = {
      {"explosion, inside its 150", kDeath, 140.0f, 1.2f},
      {"explosion, past its 150", kDeath, 160.0f, 0.0f},
      {"zone of radius 50, inside", kZone, 30.0f, 1.6f},
      {"zone of radius 50, outside", kZone, 55.0f, 0.0f},
      {"player's shot, inside its push", kShot, 6.0f, 0.4f},
      {"player's shot, outside its push", kShot, 10.0f, 0.0f},
      {"vortex on the point: too close", kVortex, 2.0f, 0.0f},
      {"vortex close by: its cap", kVortex, 8.0f, -1.43108f},
      {"vortex at 100", kVortex, 100.0f, -0.199681f},
      {"vortex at 200", kVortex, 200.0f, -0.0999600f},
      {"vortex past 250", kVortex, 260.0f, 0.0f},
      {"ship at 100", kShip, 100.0f, -0.00999201f},
      {"blast at 100", kBlast, 100.0f, 0.299760f},
  };
  GridPoint* p = At(44, 80);
  for (const Case& c : cases) {
    for (int list : {2, 3, 6, 10, 12, 14}) empty(list);
    BackgroundGrid::Reset();
    for (int32_t i = 0; i < kGridPointCount; ++i) {
      g_background_grid->get()[i].velocity[0] = 0.0f;
      g_background_grid->get()[i].velocity[1] = 0.0f;
    }
    const float rest = p->rest_position[0], x = rest - c.distance, y = p->rest_position[1];
    switch (c.kind) {
      case kDeath: Put(12, x, y); break;
      case kZone: Put(14, x, y)->radius = 50.0f; break;
      case kShot: Put<Bullet>(3, x, y)->grid_push_radius = kGridPushRadius; break;
      case kVortex: {
        EnemyType4* vortex = Put<EnemyType4>(10, x, y);
        vortex->active = 1;
        vortex->wobble = 1.0f;  // at the top of its pulse: full strength
        break;
      }
      case kShip: Put(2, x, y, 0x10); break;
      case kBlast: Put(6, x, y); break;
    }
    RunFrame();
    const float step = float(p->positions[*g_grid_position_index][0]) - rest;
    EXPECT_NEAR(step, c.step, 2e-5f + 1e-3f * std::fabs(c.step)) << c.name;
  }
}

TEST_F(GridTest, SourcesPushAndPullThePoints) {
  // A death object's push reaches only the points within its radius.
  Put(12, 0.0f, 0.0f);
  RunFrame();
  GridPoint* near = At(44, 66 + 5);  // ~48 units right of it
  GridPoint* far = At(44, 66 + 30);  // ~290 units right
  EXPECT_GT(float(near->velocity[0]), 0.0f);
  EXPECT_EQ(float(far->velocity[0]), 0.0f);
  EXPECT_EQ(float(far->velocity[1]), 0.0f);

  // The blast pushes every point away from it, the player pulls them toward it.
  (*g_entity_lists)[12].next = vos::HostToGuest(&(*g_entity_lists)[12]);
  (*g_entity_lists)[12].prev = vos::HostToGuest(&(*g_entity_lists)[12]);
  BackgroundGrid::Reset();
  for (int32_t i = 0; i < kGridPointCount; ++i) g_background_grid->get()[i].velocity[0] = 0.0f;
  Put(6, 0.0f, 0.0f);
  RunFrame();
  EXPECT_GT(float(far->velocity[0]), 0.0f);
  EXPECT_LT(float(At(44, 30)->velocity[0]), 0.0f);
  EXPECT_EQ(float(At(44, 66)->velocity[0]), 0.0f);  // on the blast: too close to act
}


// The player draws the points around it toward itself and a blast drives them off, along both axes: points on the
// four diagonals around the source move toward it, or away, in x and in y.
TEST_F(GridTest, ThePlayerPullsAndABlastPushesAlongBothAxes) {
  struct Case {
    const char* name;
    int list;
    uint32_t flags;
    float toward;  // 1: toward the source, -1: away
  };
  const Case cases[] = {{"player", 2, 0x10, 1.0f}, {"blast", 6, 0, -1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int list : {2, 6}) {
      (*g_entity_lists)[size_t(list)].next = vos::HostToGuest(&(*g_entity_lists)[size_t(list)]);
      (*g_entity_lists)[size_t(list)].prev = vos::HostToGuest(&(*g_entity_lists)[size_t(list)]);
    }
    BackgroundGrid::Reset();
    for (int32_t i = 0; i < kGridPointCount; ++i) {
      g_background_grid->get()[i].velocity[0] = 0.0f;
      g_background_grid->get()[i].velocity[1] = 0.0f;
    }
    const float sx = float(At(44, 66)->rest_position[0]), sy = float(At(44, 66)->rest_position[1]);
    Put(c.list, sx, sy, c.flags);
    RunFrame();
    for (int dr : {-10, 10})
      for (int dc : {-10, 10}) {
        const GridPoint* p = At(44 + dr, 66 + dc);
        const float ox = float(p->rest_position[0]) - sx, oy = float(p->rest_position[1]) - sy;
        SCOPED_TRACE(testing::Message() << "point at " << ox << ", " << oy << " from the source");
        // Toward the source is against the point's offset from it.
        EXPECT_LT(c.toward * float(p->velocity[0]) * ox, 0.0f);
        EXPECT_LT(c.toward * float(p->velocity[1]) * oy, 0.0f);
      }
  }
}

TEST_F(GridTest, SteadySourcesBendTheGridBoundedlyAndItSettlesWhenTheyGo) {
  // How far the lattice is from rest: the largest displacement of any point, and whether any line's neighbouring
  // points have swapped order (lines crossing, folded into a knot); points held together at the border do not count.
  auto measure = [](float* largest, bool* folded) {
    *largest = 0.0f;
    *folded = false;
    for (int32_t r = 1; r < kGridRows - 1; ++r)
      for (int32_t c = 1; c < kGridColumns - 1; ++c) {
        const GridPoint* p = At(r, c);
        const int k = *g_grid_position_index;
        float dx = p->positions[k][0] - p->rest_position[0], dy = p->positions[k][1] - p->rest_position[1];
        *largest = std::max(*largest, std::sqrt(dx * dx + dy * dy));
        *folded |= float(At(r, c + 1)->positions[k][0]) < float(p->positions[k][0]) ||
                   float(At(r + 1, c)->positions[k][1]) < float(p->positions[k][1]);
      }
  };
  auto empty = [](int list) {
    (*g_entity_lists)[size_t(list)].next = vos::HostToGuest(&(*g_entity_lists)[size_t(list)]);
    (*g_entity_lists)[size_t(list)].prev = vos::HostToGuest(&(*g_entity_lists)[size_t(list)]);
  };
  const float cell = 2.0f * kArenaResetHalfWidth / float(kGridColumns - 1);
  struct Case {
    const char* name;
    int list;          // the source's entity list
    uint32_t flags;
    int frames;        // how long it stays
    float bound;       // the largest displacement allowed while it stays
  };
  const Case cases[] = {
      // A ship parked off centre for ten seconds: a gentle bend, no lines drawn into it.
      {"parked ship", 2, 0x10, 600, cell},
      // A bomb's blast lives about two thirds of a second: a big wave, but no knot where it springs back.
      {"bomb blast", 6, 0, 40, kArenaResetHalfWidth},
  };
  for (const Case& c : cases) {
    BackgroundGrid::Reset();
    for (int32_t i = 0; i < kGridPointCount; ++i) {
      g_background_grid->get()[i].velocity[0] = 0.0f;
      g_background_grid->get()[i].velocity[1] = 0.0f;
    }
    Put(c.list, 200.0f, 100.0f, c.flags);
    float largest = 0.0f;
    bool folded = false, ever_folded = false;
    for (int f = 0; f < c.frames; ++f) {
      RunFrame();
      measure(&largest, &folded);
      ever_folded |= folded;
    }
    EXPECT_GT(largest, 0.1f) << c.name;  // it does bend the grid
    EXPECT_LT(largest, c.bound) << c.name;
    EXPECT_FALSE(ever_folded) << c.name;
    // Gone, the source leaves a lattice that returns to rest within five seconds.
    empty(c.list);
    for (int f = 0; f < 300; ++f) {
      RunFrame();
      measure(&largest, &folded);
      ever_folded |= folded;
    }
    EXPECT_LT(largest, 1.0f) << c.name;
    EXPECT_FALSE(ever_folded) << c.name;
  }
}

// Volleys sweeping the arena as a player fires: their wake bends the lattice, but no line folds over its neighbour.
TEST_F(GridTest, AVolleysWakeBendsTheLatticeWithoutCrossingLines) {
  constexpr float kSpeed = 720.0f / 60.0f;  // a player shot's distance per frame
  constexpr int kVolleyFrames = 6;          // a volley every tenth of a second
  struct Case {
    const char* name;
    float x, y;       // the ship
    float aim, turn;  // radians, and radians per frame
    int bullets;      // per volley: 3, or 7 while powered up
  };
  const Case cases[] = {
      {"straight along a row", -400.0f, 3.0f, 0.0f, 0.0f, 3},
      {"straight along a column", 5.0f, -300.0f, 1.5707964f, 0.0f, 3},
      {"diagonal, powered up", -300.0f, -200.0f, 0.6f, 0.0f, 7},
      {"turning in circles", 0.0f, 0.0f, 0.0f, 0.05f, 3},
      {"turning in circles, powered up", 100.0f, 50.0f, 1.0f, -0.04f, 7},
  };
  struct Shot {
    Bullet* bullet;
    float vx, vy;
  };
  const float column_step = 2.0f * kArenaResetHalfWidth / float(kGridColumns - 1);
  const float row_step = 2.0f * kArenaResetHalfHeight / float(kGridRows - 1);
  for (const Case& c : cases) {
    BackgroundGrid::Reset();
    for (int32_t i = 0; i < kGridPointCount; ++i) {
      g_background_grid->get()[i].velocity[0] = 0.0f;
      g_background_grid->get()[i].velocity[1] = 0.0f;
    }
    std::vector<Shot> shots;
    float aim = c.aim;
    // The narrowest gap between neighbouring points of a row or column, as a share of the lattice step: at 0 or
    // below two lines have crossed. And the largest displacement, to see that the wake bends the grid at all.
    float narrowest = 1.0f, largest = 0.0f;
    int narrowest_frame = -1;
    for (int f = 0; f < 240; ++f) {
      if (f < 180 && f % kVolleyFrames == 0)
        for (int b = 0; b < c.bullets; ++b) {
          float a = aim + kSpread1 * float(b - c.bullets / 2);
          auto* bullet = Put<Bullet>(3, c.x, c.y);
          bullet->grid_push_radius = kGridPushRadius;
          shots.push_back({bullet, kSpeed * std::cos(a), kSpeed * std::sin(a)});
        }
      aim += c.turn;
      RunFrame();
      for (Shot& s : shots) {
        WorldObject* o = &s.bullet->base;
        o->x = float(o->x) + s.vx;
        o->y = float(o->y) + s.vy;
        if (std::fabs(float(o->x)) > kArenaResetHalfWidth || std::fabs(float(o->y)) > kArenaResetHalfHeight)
          o->flags = 0x1;  // gone at the arena's edge: no longer a source
      }
      const int k = *g_grid_position_index;
      for (int32_t r = 0; r < kGridRows - 1; ++r)
        for (int32_t col = 0; col < kGridColumns - 1; ++col) {
          const GridPoint* p = At(r, col);
          float across = (float(At(r, col + 1)->positions[k][0]) - float(p->positions[k][0])) / column_step;
          float up = (float(At(r + 1, col)->positions[k][1]) - float(p->positions[k][1])) / row_step;
          float gap = std::min(across, up);
          if (gap < narrowest) narrowest = gap, narrowest_frame = f;
          float dx = p->positions[k][0] - p->rest_position[0], dy = p->positions[k][1] - p->rest_position[1];
          largest = std::max(largest, std::sqrt(dx * dx + dy * dy));
        }
    }
    EXPECT_GT(narrowest, 0.0f) << c.name << ": lines cross in frame " << narrowest_frame;
    EXPECT_GT(largest, 1.0f) << c.name;  // the wake does bend the lattice
    (*g_entity_lists)[3].next = vos::HostToGuest(&(*g_entity_lists)[3]);
    (*g_entity_lists)[3].prev = vos::HostToGuest(&(*g_entity_lists)[3]);
  }
}

// ---- Drawing ----

// With every line class at its own level, a line along a row shines at its row's level and a line along a column
// at its column's, in every row band and in the top band written with row 1.
TEST_F(GridTest, RowLinesTakeTheirRowsLevelAndColumnLinesTheirColumns) {
  float level[8];
  for (int k = 0; k < 8; ++k) (*g_grid_line_level_variables[k])->value = level[k] = 0.1f * float(k + 1);
  g_grid_brightness->value = 1.0f;
  *g_grid_line_width = 1.0f;
  RunFrame();
  const GridQuadVertex* v = LineVertices(*g_grid_frame_index);
  // Where a row band's quads start: row 1's after the top band's 131.
  auto band = [](int32_t row) { return row * int32_t(kGridRowQuads) - 132; };
  for (int32_t row : {1, 2, 7, 87})
    for (int32_t column : {1, 2, 6, 131}) {
      SCOPED_TRACE(testing::Message() << "row " << row << ", column " << column);
      const GridQuadVertex* along_row = v + 4 * (band(row) + 1 + 2 * (column - 1));
      const GridQuadVertex* along_column = v + 4 * (band(row) + 2 + 2 * (column - 1));
      EXPECT_FLOAT_EQ(float(along_row[2].x), float(At(row, column + 1)->rest_position[0]));
      EXPECT_FLOAT_EQ(float(along_column[2].y), float(At(row + 1, column)->rest_position[1]));
      for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(float(along_row[i].intensity), level[row & 7]) << i;
        EXPECT_FLOAT_EQ(float(along_column[i].intensity), level[column & 7]) << i;
      }
    }
  for (int32_t column : {1, 2, 6, 131}) {
    const GridQuadVertex* top = v + 4 * (column - 1);
    EXPECT_FLOAT_EQ(float(top[0].y), float(At(0, column)->rest_position[1])) << column;
    EXPECT_FLOAT_EQ(float(top[2].y), float(At(1, column)->rest_position[1])) << column;
    EXPECT_FLOAT_EQ(float(top[0].intensity), level[column & 7]) << column;
  }
}

// The border: each edge of the arena gets a band 12 units wide centred on it, and a second one further out by
// the same margin on all four sides (the edge scale grows the width, and the height by the same distance).
TEST_F(GridTest, TheBorderStraddlesEachEdgeAndItsOuterBandKeepsOneMarginAllRound) {
  const float e = *g_arena_extent, b = *g_arena_bounds;
  for (float scale : {1.02f, 1.2f}) {
    SCOPED_TRACE(testing::Message() << "edge scale " << scale);
    g_grid_edge_tunable->value = scale;
    recorder->Clear();
    BackgroundGrid::DrawSecondPass(0);
    auto blocks = recorder->CallsNamed("GraphicsDevice::EndVertices");
    ASSERT_EQ(blocks.size(), 1u);
    const std::vector<float>& v = blocks[0].vertices;
    ASSERT_EQ(v.size(), 4u * 8u * 7u);
    // Vertex i of quad q: x and y.
    auto x = [&](int q, int i) { return v[size_t(q * 28 + i * 7)]; };
    auto y = [&](int q, int i) { return v[size_t(q * 28 + i * 7 + 1)]; };
    struct Edge {
      const char* name;
      bool vertical;  // a left or right edge: its band spans x
      float line;     // where the edge lies across
    };
    const Edge edges[4] = {{"left", true, -e}, {"top", false, b}, {"right", true, e}, {"bottom", false, -b}};
    const float margin = e * (scale - 1.0f);
    for (int k = 0; k < 4; ++k) {
      const Edge& edge = edges[k];
      SCOPED_TRACE(edge.name);
      for (int q : {2 * k, 2 * k + 1}) {
        const float a0 = edge.vertical ? x(q, 0) : y(q, 0), a1 = edge.vertical ? x(q, 1) : y(q, 1);
        EXPECT_NEAR(std::fabs(a0 - a1), 12.0f, 1e-3f) << "quad " << q;
        const float middle = 0.5f * (a0 + a1);
        const float outward = std::fabs(middle) - std::fabs(edge.line);
        EXPECT_NEAR(outward, q == 2 * k ? 0.0f : margin, 1e-2f) << "quad " << q;
      }
    }
  }
}

// Before any play the eased line level is nothing: the first front-end frame draws no grid lines.
TEST_F(GridTest, TheFrontEndDrawsNoGridLinesFromTheStart) {
  recorder->Clear();
  BackgroundGrid::DrawPass(0, 0);
  EXPECT_TRUE(recorder->CallsNamed("GraphicsDevice::DrawVertices").empty());
  EXPECT_EQ(float(*g_grid_line_width), 0.0f);
}

// The fourteen tunables of the grid and the glow lines, each found in the variable ring under its name as a float
// range: its default (its value before anyone sets it) and its limits. Levels 1 to 3 are also levels 5 to 7, level
// 4 is the grid's stiffness, and the limit of four of them is the attractor cap; the two glow widths are alike.
TEST_F(GridTest, TheGridsFourteenTunablesHaveTheirNamesDefaultsAndRanges) {
  struct Case {
    const char* name;
    float value, lower, upper;
  };
  const Case cases[] = {
      {"GridLineLevel0", 0.5f, 0.0f, 1.0f},   {"GridLineLevel1", 0.2f, 0.0f, 1.0f},
      {"GridLineLevel2", 0.3f, 0.0f, 1.0f},   {"GridLineLevel3", 0.2f, 0.0f, 1.0f},
      {"GridLineLevel4", 0.25f, 0.0f, 1.0f},  {"GridLineLevel5", 0.2f, 0.0f, 1.0f},
      {"GridLineLevel6", 0.3f, 0.0f, 1.0f},   {"GridLineLevel7", 0.2f, 0.0f, 1.0f},
      {"GridBrightness", 2.0f, 0.0f, 8.0f},   {"GridLineWidth", 1.0f, 0.0f, 8.0f},
      {"GridDepth", 0.0f, -100.0f, 100.0f},   {"GridEdgeScale", 1.02f, 1.0f, 1.5f},
      {"GlowLineWidth", 1.0f, 0.0f, 8.0f},    {"GlowLineWidthB", 1.0f, 0.0f, 8.0f},
  };
  auto find = [](const char* name) -> const FloatRangeVariable* {
    for (const RegisteredVariable* v = g_variable_registry->next.get(); v && v != g_variable_registry.get();
         v = v->next.get()) {
      const char* text = vos::GuestToHost<const char>(v->name);
      if (text && std::string_view(text) == name) return reinterpret_cast<const FloatRangeVariable*>(v);
    }
    return nullptr;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FloatRangeVariable* v = find(c.name);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(int32_t(v->base.type), kFloatRangeVariable);
    EXPECT_EQ(float(v->value), c.value);
    EXPECT_EQ(float(v->default_value), c.value);
    EXPECT_EQ(float(v->min), c.lower);
    EXPECT_EQ(float(v->max), c.upper);
  }
  // The variables the readers take are the ones of those names.
  EXPECT_EQ(find("GridLineLevel3"), g_grid_line_level_variables[3]->get());
  EXPECT_EQ(find("GridBrightness"), g_grid_brightness.get());
  EXPECT_EQ(find("GridLineWidth"), g_grid_line_width_scale.get());
  EXPECT_EQ(find("GridDepth"), g_grid_depth.get());
  EXPECT_EQ(find("GridEdgeScale"), g_grid_edge_tunable.get());
  EXPECT_EQ(find("GlowLineWidth"), g_glow_line_width.get());
  EXPECT_EQ(find("GlowLineWidthB"), g_glow_line_width_layer_b.get());
}

}  // namespace
