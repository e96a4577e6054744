// Shape trees: the authored records flattened into their caches, the cache's storage rules, bad node data, and
// the drawing of cached shapes and point lists through the glow-line emitters.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "draw/frame.h"
#include "draw/shape_models.h"
#include "draw/shape_tree.h"
#include "draw_fixture.h"
#include "foundation/named_value_table.h"
#include "foundation/request_poll.h"
#include "foundation/sync_wrappers.h"
#include "vos/crt/startup.h"
#include "vos/kernel/file_io.h"
#include "vos/memory/guest_heap.h"

namespace {

using namespace ozu;
using ozu::test::DrawTest;
using ozu::test::LogCapture;

struct Segment {
  float a[3], b[3];
};

constexpr float kTolerance = 1e-5f;

class ShapeTreeTest : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    g_render_settings->shape_arc_sweep = float(2.0 * std::numbers::pi);
  }

  // Loads the game's record file from the built game folder; the load builds every shape.
  void LoadAuthored() {
    vos::crt::RunStaticInitializers(ctx);
    *g_graphics_device = device;
    MakeNullHandle(&g_named_value_table->root);
    CriticalSectionInit(g_request_lock.get());
    vos::kernel::SetGameFolder(std::filesystem::path(OZU_BINARY_DIR) / "game");
    LoadNamedRecordFile(ctx, kNamedRecordFileName.host());
    vos::kernel::SetGameFolder({});
  }
  ShapeRecord* Model(const char* name) {
    RecordHandle h;
    NamedValueTable::Find(&h, vos::GuestToHost<const char>(machine.String(name)));
    uint32_t record = h.Resolve();
    EXPECT_NE(record, 0u) << name;
    if (!record) return nullptr;
    return vos::GuestToHost<ShapeRecord>(vos::GuestToHost<NamedRecord>(record)->model.Resolve());
  }
  static const ShapeLineList& List(const ShapeRecord* record, uint32_t i) { return record->cache->lists.get()[i]; }

  static void ExpectSegments(const ShapeLineList& list, const std::vector<Segment>& expected, const char* what) {
    ASSERT_EQ(list.count, expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i) {
      const ShapeLine& line = list.lines.get()[i];
      const float got[2][4] = {{line.p0.x, line.p0.y, line.p0.z, line.p0.w}, {line.p1.x, line.p1.y, line.p1.z, line.p1.w}};
      for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(got[0][k], expected[i].a[k], kTolerance) << what << " line " << i << " a[" << k << "]";
        EXPECT_NEAR(got[1][k], expected[i].b[k], kTolerance) << what << " line " << i << " b[" << k << "]";
      }
      EXPECT_EQ(got[0][3], 1.0f) << what;
      EXPECT_EQ(got[1][3], 1.0f) << what;
    }
  }

  // A hand-made record of one shape whose root is `root`, over `points`.
  ShapeRecord* Record(const std::vector<ShapePoint>& points, uint32_t root) {
    auto* record = machine.New<ShapeRecord>();
    record->cap_length = 2.0f;
    auto* entry = machine.New<ShapeEntry>();
    auto* roots = machine.New<gaddr>();
    *roots = root;
    entry->name = machine.String("hand made");
    entry->root_nodes = vos::HostToGuest(roots);
    entry->root_node_count = 1;
    record->shapes = vos::HostToGuest(entry);
    record->shape_count = 1;
    uint32_t table = machine.heap().AllocZeroed(uint32_t(points.size() * sizeof(ShapePoint)));
    for (size_t i = 0; i < points.size(); ++i) vos::GuestToHost<ShapePoint>(table)[i] = points[i];
    record->points = table;
    record->point_count = int32_t(points.size());
    return record;
  }
  ShapeColour* Style(float r, float g, float b, float a) {
    auto* colour = machine.New<ShapeColour>();
    colour->red = r, colour->green = g, colour->blue = b, colour->alpha = a;
    return colour;
  }
  uint32_t LineSet(ShapeColour* colour, const std::vector<IndexPair>& pairs) {
    auto* node = machine.New<LineSetNode>();
    node->kind = kLineSetNode;
    node->colour = vos::HostToGuest(colour);
    uint32_t array = machine.heap().AllocZeroed(uint32_t(pairs.size() * sizeof(IndexPair)));
    for (size_t i = 0; i < pairs.size(); ++i) vos::GuestToHost<IndexPair>(array)[i] = pairs[i];
    node->pairs = array;
    node->pair_count = int32_t(pairs.size());
    return vos::HostToGuest(node);
  }
};

// The authored records, flattened: arcs, the depth limit, premultiplied colours and composed transforms.
TEST_F(ShapeTreeTest, AuthoredShapesFlattenToTheirSegments) {
  LoadAuthored();
  const std::vector<Segment> square = {{{1, 0, 0}, {0, 1, 0}},
                                       {{0, 1, 0}, {-1, 0, 0}},
                                       {{-1, 0, 0}, {0, -1, 0}},
                                       {{0, -1, 0}, {1, 0, 0}}};
  struct Case {
    const char* record;
    uint32_t shape;
    std::vector<Segment> segments;
  } cases[] = {
      {"test.arcs", 0, square},
      {"test.arcs", 1, {square[2], square[3]}},  // from the third segment on
      {"test.arcs", 2, {}},                      // first segment = segment count
      {"test.depth", 0, {{{8, 0, 0}, {8, 1, 0}}}},  // a line at depth 8 under eight translations
      {"test.depth", 1, {}},                         // depth 9 adds nothing
      // The record's steps: translate then scale, but the scale acts first: (0,0,0) -> (1,0,0), (1,0,0) -> (3,0,0).
      {"test.placed", 0, {{{1, 0, 0}, {3, 0, 0}}}},
      // A quarter turn after a translation, inside the record's placement: both forms agree.
      {"test.placed", 1, {{{1, 2, 0}, {1, 4, 0}}}},
      {"test.placed", 2, {{{1, 2, 0}, {1, 4, 0}}}},
  };
  for (const Case& c : cases) {
    ShapeRecord* record = Model(c.record);
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(record->cache);
    ASSERT_LT(c.shape, record->cache->count);
    ExpectSegments(List(record, c.shape), c.segments, (std::string(c.record) + " " + std::to_string(c.shape)).c_str());
  }
  // The style (1, 0.5, 0, 0.5) is stored premultiplied with alpha 1.
  const ShapeLine& line = List(Model("test.arcs"), 0).lines.get()[0];
  EXPECT_EQ(line.colour[0], 0.5f);
  EXPECT_EQ(line.colour[1], 0.25f);
  EXPECT_EQ(line.colour[2], 0.0f);
  EXPECT_EQ(line.colour[3], 1.0f);
  ShapeRecord* arcs = Model("test.arcs");
  EXPECT_EQ(arcs->cache->count, 3u);
  EXPECT_EQ(arcs->cache->capacity, 3u);
  EXPECT_EQ(arcs->cache->cap_length, 0.5f);
}

// The ship builds into two lists (hull, shield ring) and draws every line through its matrix into the world
// batches.
TEST_F(ShapeTreeTest, TheShipDrawsThroughItsMatrixIntoTheWorldBatches) {
  LoadAuthored();
  ShapeRecord* ship = Model("ship");
  ASSERT_NE(ship, nullptr);
  ASSERT_EQ(ship->cache->count, 2u);
  const ShapeLineList& list = List(ship, 0);
  ASSERT_EQ(list.count, 12u);  // six hull lines and a six-segment engine ring
  EXPECT_NEAR(list.lines.get()[0].p0.x, 12.0f, kTolerance);

  OpenAll();
  auto* matrix = machine.New<Matrix>();
  for (int k = 0; k < 16; ++k) matrix->m[k] = (k % 5 == 0) ? 2.0f : 0.0f;  // scale 2 ...
  matrix->m[15] = 1.0f;
  matrix->m[12] = 100.0f;  // ... then move 100 along x
  auto* tint = Floats({1, 1, 1, 1});
  DrawShapeModel(matrix, ship, tint, 0);
  auto core = Written(kWorldCoreBatch);
  EXPECT_EQ(core.size(), 4u * 12);
  EXPECT_EQ(Written(kWorldCapBatch).size(), 8u * 12);
  // The nose line's core quad runs from the nose at (124, 0) to the wing tip at (84, 18).
  float min_x = 1e9f, max_x = -1e9f;
  for (int i = 0; i < 4; ++i) {
    min_x = std::min(min_x, core[i][0]);
    max_x = std::max(max_x, core[i][0]);
  }
  EXPECT_NEAR(max_x, 124.0f, 2.0f);
  EXPECT_NEAR(min_x, 84.0f, 2.0f);

  // A shape number equal to the list count, a record without a cache and a null record draw nothing.
  EmptyLineBatches();
  OpenAll();
  DrawShapeModel(matrix, ship, tint, 2);
  auto* bare = machine.New<ShapeRecord>();
  DrawShapeModel(matrix, bare, tint, 0);
  DrawShapeModel(matrix, nullptr, tint, 0);
  DrawShapeModelMenu(matrix, ship, tint, 0);
  EXPECT_TRUE(Written(kWorldCoreBatch).empty());
  EXPECT_EQ(Written(kMenuCoreBatch).size(), 4u * 12);
  DrawShapeModelLayerB(matrix, ship, tint, 0);
  EXPECT_EQ(Written(kLayerBCoreBatch).size(), 4u * 12);
  EXPECT_TRUE(Written(kWorldCoreBatch).empty());
}

TEST_F(ShapeTreeTest, TintMultipliesTheCachedColourAndTheOverlayFlipsY) {
  ShapeRecord* record = Record({{1, 1, 0}, {0, 0, 0}}, LineSet(Style(1, 0.5f, 0, 0.5f), {{0, 1}}));
  ShapeTree::Build(record);
  OpenAll();
  auto* identity = machine.New<Matrix>();
  for (int k = 0; k < 16; ++k) identity->m[k] = (k % 5 == 0) ? 1.0f : 0.0f;
  // A tint alpha of 0 hands alpha 0 on: the emitter writes black.
  DrawShapeModel(identity, record, Floats({1, 1, 1, 0}), 0);
  for (const auto& v : Written(kWorldCoreBatch)) EXPECT_EQ(v[4] + v[5] + v[6], 0.0f);
  // Overlay: x = 100 + 2 p.x, y = 50 - 2 p.y; the point (1, 1) lands on (102, 48).
  DrawTransformedLinesOverlay(100, 50, record, 2, 2, Floats({1, 1, 1, 1}), 0);
  auto overlay = Written(kOverlayCoreBatch);
  ASSERT_EQ(overlay.size(), 4u);
  bool found = false;
  for (const auto& v : overlay) found |= std::abs(v[0] - 102.0f) < 1.5f && std::abs(v[1] - 48.0f) < 1.5f;
  EXPECT_TRUE(found);
  // The same through the wrapper, with the position read from memory.
  DrawTransformedLinesOverlayWrapper(Floats({100, 50}), record, 2, 2, Floats({1, 1, 1, 1}), 0);
  auto again = Written(kOverlayCoreBatch);
  ASSERT_EQ(again.size(), 8u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(again[4 + i], overlay[i]);
}

// Pairs that name a point outside the record are skipped (and named in the log); the rest still draw.
TEST_F(ShapeTreeTest, PairsOutsideThePointsAreSkippedWithTheShapeNamed) {
  LogCapture log;
  ShapeRecord* record =
      Record({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}},
             LineSet(Style(1, 1, 1, 1), {{2, 5}, {-1, 0}, {0, 4}, {5, 5}, {0x7FFFFFFF, 0}, {1, 2}}));
  ShapeTree::Build(record);
  ExpectSegments(List(record, 0), {{{0, 0, 0}, {4, 0, 0}}, {{1, 0, 0}, {2, 0, 0}}}, "bad pairs");
  EXPECT_TRUE(log.Contains("Shape hand made: line pair 0 (2, 5) lies outside its 5 points"));
  EXPECT_TRUE(log.Contains("line pair 1 (-1, 0)"));
}

TEST_F(ShapeTreeTest, BuildIsOnceAndNullOrOddNodesAddNothing) {
  ShapeTree::Build(nullptr);
  // Kinds outside 1..4, a null node inside a group and a null style add nothing.
  auto* odd = machine.New<ShapeNode>();
  odd->kind = 7u;
  auto* group = machine.New<GroupNode>();
  group->kind = kGroupNode;
  uint32_t children = machine.heap().AllocZeroed(12);
  vos::GuestToHost<gaddr>(children)[0] = vos::HostToGuest(odd);
  vos::GuestToHost<gaddr>(children)[1] = 0u;
  vos::GuestToHost<gaddr>(children)[2] = LineSet(nullptr, {{0, 1}});
  group->children = children;
  group->child_count = 3;
  ShapeRecord* record = Record({{0, 0, 0}, {1, 0, 0}}, vos::HostToGuest(group));
  ShapeTree::Build(record);
  ASSERT_TRUE(record->cache);
  const uint32_t cache = record->cache.guest();
  EXPECT_EQ(List(record, 0).count, 0u);
  ShapeTree::Build(record);
  EXPECT_EQ(record->cache.guest(), cache);

  // A record of no shapes gets an empty cache with no list array.
  auto* empty = machine.New<ShapeRecord>();
  ShapeTree::Build(empty);
  ASSERT_TRUE(empty->cache);
  EXPECT_EQ(empty->cache->lists.guest(), 0u);
  EXPECT_EQ(empty->cache->count, 0u);
  EXPECT_EQ(empty->cache->capacity, 0u);

  // Release frees the line arrays, the list array and the cache; releasing 0 does nothing.
  uint64_t before = machine.heap().bytes_in_use();
  ShapeTree::Release(nullptr);
  ShapeTree::Release(empty->cache.get());
  EXPECT_LT(machine.heap().bytes_in_use(), before);
}

// Lists grow by half their capacity (at least 4) in multiples of 4, keeping the lines in use.
TEST_F(ShapeTreeTest, ListsGrowFourEightTwelveTwentyAndKeepTheirLines) {
  auto* list = machine.New<ShapeLineList>();
  Vector4 a{1.0f, 2.0f, 3.0f, 1.0f}, b{4.0f, 5.0f, 6.0f, 1.0f};
  const be<float> colour[4] = {1.0f, 0.5f, 0.0f, 0.5f};
  std::vector<uint32_t> capacities;
  std::vector<int> moved_at;
  uint32_t lines = 0;
  for (int i = 1; i <= 13; ++i) {
    a.x = float(i);
    ShapeLineList::AddLine(list, &a, &b, colour);
    if (list->lines.guest() != lines) moved_at.push_back(i);
    lines = list->lines.guest();
    if (capacities.empty() || capacities.back() != list->capacity) capacities.push_back(list->capacity);
  }
  EXPECT_EQ(capacities, (std::vector<uint32_t>{4, 8, 12, 20}));
  EXPECT_EQ(moved_at, (std::vector<int>{1, 5, 9, 13}));
  ASSERT_EQ(list->count, 13u);
  for (uint32_t i = 0; i < 13; ++i) EXPECT_EQ(list->lines.get()[i].p0.x, float(i + 1));
  EXPECT_EQ(list->lines.get()[12].colour[1], 0.25f);

  // Taking more than is free refuses; a fresh take is default-filled.
  EXPECT_EQ(ShapeLineList::Take(list, 8), 0u);
  auto* taken = vos::GuestToHost<ShapeLine>(ShapeLineList::Take(list, 7));
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(taken->p1.w, 0.0f);
  EXPECT_EQ(taken->colour[2], 1.0f);
}

TEST_F(ShapeTreeTest, CacheResetKeepsAnArrayOfTheSameCapacity) {
  auto* cache = machine.New<ShapeCache>();
  ASSERT_EQ(ShapeCache::Reset(cache, 3, 3), 1u);
  Vector4 p{0.0f, 0.0f, 0.0f, 1.0f};
  const be<float> colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  ShapeLineList::AddLine(&cache->lists.get()[0], &p, &p, colour);
  const uint32_t lists = cache->lists.guest();
  ASSERT_EQ(ShapeCache::Reset(cache, 2, 3), 1u);
  EXPECT_EQ(cache->lists.guest(), lists);
  EXPECT_EQ(cache->count, 2u);
  EXPECT_EQ(cache->lists.get()[0].count, 0u);
  EXPECT_EQ(cache->lists.get()[0].lines.guest(), 0u);
  EXPECT_EQ(ShapeCache::TakeLists(cache, 2), 0u);  // only one is free
  EXPECT_NE(ShapeCache::TakeLists(cache, 1), 0u);
}

// Point lists: scale first, then the turn, then the position; complete pairs only.
TEST_F(ShapeTreeTest, PointListsAreScaledTurnedAndMoved) {
  OpenAll();
  const ColourRecord* colour = Colour(1, 1, 1, 1);
  auto* points = Floats({1, 0, 0, 1});
  DrawTransformedLines(Floats({10, 0}), float(std::numbers::pi / 2), Floats({2, 1}), colour, points, 2);
  auto core = Written(kWorldCoreBatch);
  ASSERT_EQ(core.size(), 4u);
  // (1, 0) -> (10, 2) and (0, 1) -> (9, 0): the core quad's corners lie around those ends.
  float cx = 0, cy = 0;
  for (const auto& v : core) cx += v[0] / 4, cy += v[1] / 4;
  EXPECT_NEAR(cx, 9.5f, 1e-4f);
  EXPECT_NEAR(cy, 1.0f, 1e-4f);

  struct {
    int32_t count;
    size_t quads;
  } counts[] = {{0, 0}, {-2, 0}, {2, 1}, {3, 1}, {4, 2}};
  auto* many = Floats({0, 0, 1, 0});
  for (auto c : counts) {
    EmptyLineBatches();
    OpenAll();
    DrawTransformedLinesLayerB(Floats({0, 0}), 0.0f, Floats({1, 1}), colour, many, c.count);
    EXPECT_EQ(Written(kLayerBCoreBatch).size(), 4 * c.quads) << c.count;
  }
}

}  // namespace

namespace {

// The debug dump: a header with the caller's text, the scale, then one line per segment in the unit square
// (y flipped); nothing for a number past the lists.
TEST_F(ShapeTreeTest, DumpListPrintsEachSegment) {
  ShapeRecord* record = Record({{0, 0, 0}, {10, 20, 0}}, LineSet(Style(1, 1, 1, 1), {{0, 1}}));
  ShapeTree::Build(record);
  LogCapture log;
  ShapeTree::DumpList(ctx, vos::GuestToHost<const char>(machine.String("ship")), record, 0);
  ShapeTree::DumpList(ctx, vos::GuestToHost<const char>(machine.String("none")), record, 1);
  EXPECT_TRUE(log.Contains("shape list ship"));
  EXPECT_TRUE(log.Contains("0.500000 0.500000 0.600000 0.300000"));
  EXPECT_FALSE(log.Contains("shape list none"));
}

}  // namespace
