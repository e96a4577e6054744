// Ten seconds of a headless play field with one of each class and a ship at the centre, through the world
// update's own steps: every object stays finite and inside the arena, the chain grows to its maximum, the pair
// lives or dies as one, and the same seed gives the same field.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "draw/video_mode.h"
#include "effects/arena_bounds.h"
#include "enemies_a/chain_enemy.h"
#include "enemies_a/fuse_enemy.h"
#include "enemies_a/linked_pair_enemy.h"
#include "enemies_a/rattler_enemy.h"
#include "enemies_a/rolling_cube_enemy.h"
#include "enemies_a/wobbler_enemy.h"
#include "entities/death_marker.h"
#include "foundation/random.h"
#include "support/world_fixture.h"
#include "vos/memory/guest_heap.h"

namespace ozu::test {
namespace {

// Runs a populated field for 600 frames twice from the same random seed and compares the final
// positions. Populate() builds the ship and the enemies, Frame() advances everything in one fixed
// order, and Positions() takes the snapshot. During the first run each frame also checks that
// coordinates are finite, that objects keep to the arena and that the linked pair shares its fate.
// The field must be cleared between the runs, since both use the same global lists and generator.
class HeadlessWorldTest : public WorldTest {
 protected:
  template <typename T>
  T* New(float x, float y, uint32_t bytes) {
    auto* e = vos::GuestToHost<T>(vos::GuestNew(bytes));
    const be<float> position[2] = {x, y};
    T::Construct(ctx, e, position);
    return e;
  }
  struct Field {
    EnemyType15* a;
    EnemyType15* b;
    EnemyType18* head;
  };
  Field Populate() {
    NewTestShip(0.0f, 0.0f);
    Field f;
    f.a = New<EnemyType15>(400.0f, 200.0f, kEnemyType15Bytes);
    f.b = New<EnemyType15>(400.0f, 320.0f, kEnemyType15Bytes);
    // Construct receives only a position, so the pair is linked by hand: one leader, and partner
    // pointers in both directions.
    f.a->is_leader = 1;
    f.a->partner = f.b;
    f.b->partner = f.a;
    f.head = vos::GuestToHost<EnemyType18>(vos::GuestNew(kEnemyType18Bytes));
    const be<float> edge[2] = {-300.0f, -float(*g_arena_bounds)};
    EnemyType18::Construct(ctx, f.head, edge, 1.5707964f);
    New<EnemyType21>(-200.0f, 150.0f, kEnemyType21Bytes);
    New<EnemyType22>(200.0f, -150.0f, kEnemyType22Bytes);
    New<EnemyType23>(-400.0f, 100.0f, kEnemyType23Bytes);
    New<EnemyType1>(300.0f, -250.0f, kEnemyType1Bytes);
    return f;
  }
  // Pairs get their own UpdateAll pass after Step(). Both runs must use this same sequence, or
  // their results could not be compared.
  void Frame() {
    EntityKind25::KillAll();
    Step();
    EnemyType15::UpdateAll(ctx);
  }
  // Coordinates are stored in list order, so equal snapshots also require the same number of
  // objects in the same order.
  std::vector<float> Positions() const {
    std::vector<float> out;
    for (WorldObject* o : OnList(kListEntities)) {
      out.push_back(o->x);
      out.push_back(o->y);
    }
    return out;
  }
};

TEST_F(HeadlessWorldTest, TenSecondsStayFiniteInsideTheArenaAndRepeatable) {
  RandomGenerator::Seed(g_random.get(), 99);
  Field f = Populate();
  const float w = *g_arena_extent, h = *g_arena_bounds;
  for (int frame = 0; frame < 600; ++frame) {
    Frame();
    for (WorldObject* o : OnList(kListEntities)) {
      // An assertion, so the test stops at the first bad coordinate and names its kind and frame,
      // before the bounds checks use it.
      ASSERT_TRUE(std::isfinite(float(o->x)) && std::isfinite(float(o->y))) << "kind " << o->kind << " frame " << frame;
      if (!o->Has(kFlagNotKeptInArena)) {
        EXPECT_LE(std::fabs(float(o->x)), w) << "kind " << o->kind;
        EXPECT_LE(std::fabs(float(o->y)), h) << "kind " << o->kind;
      }
    }
    EXPECT_EQ(f.a->base.base.Has(kFlagDead), f.b->base.base.Has(kFlagDead)) << frame;
  }
  EXPECT_EQ(int32_t(f.head->segment_count), 12);
  const std::vector<float> first = Positions();
  EntityManager::ClearAll(ctx);

  // Seeded before Populate(), so that random draws made during construction would repeat as well.
  RandomGenerator::Seed(g_random.get(), 99);
  Populate();
  for (int frame = 0; frame < 600; ++frame) Frame();
  // The floats are compared exactly, with no tolerance: any divergence in the simulation counts as
  // a failure.
  EXPECT_EQ(Positions(), first);
  EntityManager::ClearAll(ctx);
}

}  // namespace
}  // namespace ozu::test
