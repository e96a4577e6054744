// The death marker: one per common death, live for exactly one world update, in the cell of its position, and
// the marker cell table's release at exit.
#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <utility>
#include <vector>

#include "effects/background_grid.h"
#include "effects/spatial_buckets.h"
#include "enemies_a/tunables.h"
#include "entities/death_marker.h"
#include "entities/spatial_cells.h"
#include "support/world_fixture.h"
#include "vos/crt/startup.h"

namespace ozu::test {
namespace {

class DeathMarkerTest : public WorldTest {
 protected:
  DeathMarkerTest() { SpatialBuckets::Create(g_grid_buckets.get()); }
  // One world update's marker part: KillAll, then the flush and the ticks.
  void Update() {
    EntityKind25::KillAll();
    Step();
  }
  // The pushes the grid's force-source pass files for deaths: distinct positions of death-strength sources (each
  // source is copied into every bucket cell it touches).
  size_t Impulses() {
    BackgroundGrid::CollectForceSources(g_grid_force_job.get());
    const SpatialBuckets& buckets = *g_grid_buckets;
    std::set<std::pair<float, float>> sources;
    for (int32_t i = 0; i < buckets.entry_count; ++i) {
      const BucketEntry& e = buckets.sorted_entries.get()[i];
      if (float(e.value) == kGridDeathStrength) sources.insert({float(e.position[0]), float(e.position[1])});
    }
    return sources.size();
  }
  std::vector<WorldObject*> InMarkerCell(int32_t cell) {
    std::vector<WorldObject*> owners;
    CellNode* head = &g_marker_cells->get()[cell];
    for (CellNode* n = head->next.get(); n != head; n = n->next.get()) owners.push_back(n->owner.get());
    return owners;
  }
  static size_t PendingCount() {
    size_t n = 0;
    for (WorldObject* o = g_pending_deletion->get(); o; o = o->next_dead.get()) ++n;
    return n;
  }
};

EntityKind25* AsMarker(WorldObject* o) { return reinterpret_cast<EntityKind25*>(o); }

TEST_F(DeathMarkerTest, EachDeathGivesOneImpulseInItsFrameAndNoneInTheNext) {
  AddClassRecord("mortal");
  const uint32_t live = LiveBlocks();
  std::vector<TestEntity*> dying;
  for (int i = 0; i < 10; ++i) dying.push_back(NewTestEntity(ctx, float(i * 40 - 200), 50.0f, kTestKind, 10.0f, "mortal"));
  Update();
  EXPECT_EQ(Impulses(), 0u);  // a frame without deaths

  for (TestEntity* e : dying) Message(&e->base.base, &e->base.base, kMessageBulletHit);
  TestEntity* quiet = NewTestEntity(ctx, 0.0f, 0.0f, kTestKind, 10.0f, "mortal");
  Entity::Die(ctx, &quiet->base, nullptr, kDieNoEffects);  // no marker
  const std::vector<WorldObject*> markers = OnList(kListDeathMarkers);
  ASSERT_EQ(markers.size(), 10u);
  EXPECT_EQ(Impulses(), 10u);
  for (size_t i = 0; i < markers.size(); ++i) {
    const EntityKind25* m = AsMarker(markers[i]);
    EXPECT_EQ(m->base.kind, kKindDeathMarker);
    EXPECT_EQ(m->base.flags, kFlagDeathMarker);
    EXPECT_EQ(m->base.x, dying[i]->base.base.x);
    EXPECT_EQ(m->base.y, 50.0f);
    EXPECT_EQ(InMarkerCell(m->cell_node.cell), std::vector<WorldObject*>{markers[i]});
  }

  Update();  // the next frame: every marker is gone before anything else runs
  EXPECT_TRUE(OnList(kListDeathMarkers).empty());
  EXPECT_EQ(Impulses(), 0u);
  EXPECT_EQ(LiveBlocks(), live);
  for (int32_t cell = 0; cell < int32_t(kCellCount); ++cell) ASSERT_TRUE(InMarkerCell(cell).empty()) << cell;
}

TEST_F(DeathMarkerTest, AMarkerKilledElsewhereIsQueuedOnce) {
  auto* marker = vos::GuestToHost<EntityKind25>(vos::GuestNew(kDeathMarkerBytes));
  const be<float> position[2] = {5.0f, 5.0f};
  EntityKind25::Construct(marker, position);
  EntityManager::Kill(&marker->base);
  EntityKind25::KillAll();
  EXPECT_EQ(PendingCount(), 1u);
}

TEST_F(DeathMarkerTest, PositionsWrapIntoTheGridThroughTheFiveBitFields) {
  struct Case {
    float x, y;
    int32_t cell;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {0.0f, 0.0f, 0},          {31.9f, 32.0f, 32},   {-1.5f, 0.0f, 31},     {-33.0f, -1.0f, 30 | 0x3E0},
      {1029.0f, 2050.0f, 0},    {1e10f, 1e10f, 1023}, {-1e10f, -1e10f, 0},   {nan, nan, 0},
  };
  for (const Case& c : cases) {
    auto* marker = vos::GuestToHost<EntityKind25>(vos::GuestNew(kDeathMarkerBytes));
    const be<float> position[2] = {c.x, c.y};
    EntityKind25::Construct(marker, position);
    EXPECT_EQ(marker->cell_node.cell, c.cell) << c.x << ", " << c.y;
    EXPECT_EQ(InMarkerCell(c.cell), std::vector<WorldObject*>{&marker->base}) << c.x << ", " << c.y;
    EntityManager::ClearAll(ctx);
  }
}

TEST_F(DeathMarkerTest, TheMarkerTableIsReleasedOnceAndLiveMarkersStillGoSafely) {
  auto* marker = vos::GuestToHost<EntityKind25>(vos::GuestNew(kDeathMarkerBytes));
  const be<float> position[2] = {40.0f, 40.0f};
  EntityKind25::Construct(marker, position);
  const uint32_t live = LiveBlocks();
  ReleaseMarkerCells();
  EXPECT_EQ(*g_marker_cells, 0u);
  EXPECT_EQ(LiveBlocks(), live - 1);
  EXPECT_EQ(marker->cell_node.cell, -1);
  EXPECT_EQ(marker->cell_node.next.get(), &marker->cell_node);
  ReleaseMarkerCells();  // nothing left to free
  EXPECT_EQ(LiveBlocks(), live - 1);

  // A marker made without the table stays on no cell; both go with list 12's destroyer.
  auto* late = vos::GuestToHost<EntityKind25>(vos::GuestNew(kDeathMarkerBytes));
  EntityKind25::Construct(late, position);
  EXPECT_EQ(late->cell_node.cell, -1);
  LogCapture log;
  DestroyEntityList(ctx, kListDeathMarkers);
  EXPECT_EQ(LiveBlocks(), live - 2);
  EXPECT_TRUE(log.lines().empty());
}

// The exit processing as the program runs it: the lists and tables go, every enemy tunable leaves the registry.
TEST_F(DeathMarkerTest, ExitProcessingReleasesTheMarkersTheirTableAndTheTunables) {
  auto* marker = vos::GuestToHost<EntityKind25>(vos::GuestNew(kDeathMarkerBytes));
  const be<float> position[2] = {40.0f, 40.0f};
  EntityKind25::Construct(marker, position);
  LogCapture log;
  vos::crt::RunAtexit(ctx);
  EXPECT_EQ(*g_marker_cells, 0u);
  EXPECT_TRUE(OnList(kListDeathMarkers).empty());
  for (const RegisteredVariable* v :
       {&g_entity_kind21_velocity_match->base, &g_splitter_max_count->base, &g_collectible_pickup_range->base})
    EXPECT_EQ(v->next.get(), v);
  EXPECT_TRUE(log.lines().empty());
}

}  // namespace
}  // namespace ozu::test
