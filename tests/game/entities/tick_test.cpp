// The per-frame step: fade, Update, move, PostMove, arena test and player contact, and the world's order.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "effects/arena_bounds.h"
#include "entities/entity_tunables.h"
#include "entities/player_records.h"
#include "support/world_fixture.h"

namespace ozu::test {
namespace {

using ::testing::ElementsAre;

class TickTest : public WorldTest {};

WorldObject* O(TestEntity* e) { return &e->base.base; }
WorldObject* O(TestShip* s) { return &s->ship.base.base; }

TEST_F(TickTest, MaterialisingFadeEndsAtExactlyOneAndUpdatesInTheSameCall) {
  const float step = kTestFrameDelta * 1.25f;  // the fade gained per frame at the materialising rate
  struct Case {
    float fade;
    bool finishes;
  } cases[] = {
      {1.0f - step / 2, true},                          // just below 1.0
      {std::nextafter(1.0f - step, 0.0f), false},       // one frame short
      {std::numeric_limits<float>::quiet_NaN(), true},  // a NaN ends the fade too
  };
  for (const Case& c : cases) {
    TestEntity* e = NewTestEntity(ctx, 0.0f, 0.0f);
    O(e)->flags |= kFlagMaterialising | kFlagHostile;
    O(e)->fade = c.fade;
    O(e)->vx = 60.0f;
    NewTestShip(0.0f, 0.0f);  // overlapping, but no contact in the frame the fade ends
    WorldEvents().clear();
    Entity::Tick(ctx, O(e));
    if (c.finishes) {
      EXPECT_EQ(float(O(e)->fade), 1.0f) << c.fade;
      EXPECT_FALSE(O(e)->Has(kFlagMaterialising));
      EXPECT_EQ(e->updates, 1u);
      EXPECT_EQ(e->post_moves, 1u);
      EXPECT_FLOAT_EQ(O(e)->x, 1.0f);
    } else {
      EXPECT_LT(float(O(e)->fade), 1.0f);
      EXPECT_TRUE(O(e)->Has(kFlagMaterialising));
      EXPECT_EQ(e->updates, 0u);
      EXPECT_EQ(float(O(e)->x), 0.0f);
    }
    EXPECT_TRUE(WorldEvents().empty()) << c.fade;
    EntityManager::ClearAll(ctx);
  }
}

TEST_F(TickTest, FrozenEnemiesRunUpdateButOnlyShipsAndBulletsMove) {
  g_freeze_enemies->value = 1;
  TestEntity* enemy = NewTestEntity(ctx, 0.0f, 0.0f);
  enemy->update_dv[0] = 60.0f;  // Update still changes the velocity
  TestShip* ship = NewTestShip(100.0f, 0.0f);
  O(ship)->vx = 60.0f;
  TestEntity* shot = NewTestEntity(ctx, 200.0f, 0.0f);
  O(shot)->flags |= kFlagKeptInArena;
  O(shot)->vy = 60.0f;
  Step();
  EXPECT_EQ(enemy->updates, 1u);
  EXPECT_FLOAT_EQ(O(enemy)->vx, 60.0f);
  EXPECT_EQ(float(O(enemy)->x), 0.0f);
  EXPECT_FLOAT_EQ(O(ship)->x, 101.0f);
  EXPECT_FLOAT_EQ(O(shot)->y, 1.0f);
  g_freeze_enemies->value = 0;
  Step();
  EXPECT_FLOAT_EQ(O(enemy)->x, 2.0f);  // (60 + 60) per second for one frame
}

TEST_F(TickTest, HostileEntitiesTouchEveryLiveShipInListOrderAtExactlyTheRadiusSum) {
  TestShip* first = NewTestShip(25.0f, 0.0f, 15.0f);  // distance 25 = 10 + 15
  TestShip* dead = NewTestShip(0.0f, 0.0f, 15.0f);
  TestShip* second = NewTestShip(0.0f, -25.0f, 15.0f);
  TestShip* far = NewTestShip(std::nextafter(25.0f, 26.0f), 0.0f, 15.0f);
  EntityManager::Kill(O(dead));
  TestEntity* e = NewTestEntity(ctx, 0.0f, 0.0f, kTestKind, 10.0f);
  O(e)->flags |= kFlagHostile;
  e->kill_in_update = 1;  // killed by its own Update, it still completes the step
  Entity::Tick(ctx, O(e));
  EXPECT_THAT(WorldEvents(),
              ElementsAre("contact " + Hex(first) + " " + Hex(e), "contact " + Hex(second) + " " + Hex(e)));
  (void)far;

  struct Case {
    uint32_t flags;
    bool touches;
  } cases[] = {
      {kFlagHostile, true},
      {0, false},                                    // not hostile
      {kFlagHostile | kFlagNoPlayerContact, false},  // excluded
  };
  for (const Case& c : cases) {
    WorldObject* o = O(NewTestEntity(ctx, 0.0f, -25.0f, kTestKind, 10.0f));
    o->flags |= c.flags;
    WorldEvents().clear();
    Entity::Tick(ctx, o);
    EXPECT_EQ(!WorldEvents().empty(), c.touches) << c.flags;
  }
  // A hostile world object that is not an entity (no 0x100) never touches.
  WorldObject* plain = NewWorldObject(0.0f, -25.0f);
  plain->radius = 10.0f;
  plain->flags = kFlagHostile;
  WorldEvents().clear();
  Entity::Tick(ctx, plain);
  EXPECT_TRUE(WorldEvents().empty());
}

TEST_F(TickTest, TheArenaKeepsObjectsInsideAndReportsEachCrossingUnlessTheyAreLetOut) {
  *g_arena_extent = 100.0f;
  *g_arena_bounds = 50.0f;
  struct Case {
    const char* what;
    uint32_t flags;
    float x;
    float expected_x;
    uint32_t edges;
  } cases[] = {
      {"inside", 0, 50.0f, 50.0f, 0},
      {"touching the edge", 0, 90.0f, 90.0f, 0},
      {"beyond", 0, 150.0f, 90.0f, 1},
      {"materialising", kFlagMaterialising, 150.0f, 90.0f, 1},
      {"let out", kFlagNotKeptInArena, 150.0f, 150.0f, 0},
      {"let out but kept", kFlagNotKeptInArena | kFlagKeptInArena, 150.0f, 90.0f, 1},
  };
  for (const Case& c : cases) {
    TestEntity* e = NewTestEntity(ctx, c.x, 0.0f, kTestKind, 10.0f);
    O(e)->flags |= c.flags;
    Entity::Tick(ctx, O(e));
    EXPECT_EQ(float(O(e)->x), c.expected_x) << c.what;
    EXPECT_EQ(uint32_t(e->edges), c.edges) << c.what;
    // The edge is told which way is inward.
    EXPECT_EQ(float(e->edge_normal[0]), c.edges ? -1.0f : 0.0f) << c.what;
    EXPECT_EQ(float(e->edge_normal[1]), 0.0f) << c.what;
  }
}

TEST_F(TickTest, AConfinedShipIsHeldInTheZoneOfItsOwnPlayerRecord) {
  *g_arena_extent = 100.0f;
  *g_arena_bounds = 50.0f;
  PlayerRecord* own = PlayerRecordOf(2);
  own->confined = 1;
  own->zone_min.x = -40.0f, own->zone_min.y = -30.0f;
  own->zone_max.x = 40.0f, own->zone_max.y = 30.0f;
  PlayerRecordOf(0)->confined = 0;
  TestShip* confined = NewTestShip(60.0f, -45.0f, 15.0f);
  AsPlayerShip(O(confined))->user = 2;
  Entity::Tick(ctx, O(confined));
  EXPECT_EQ(float(O(confined)->x), 25.0f);
  EXPECT_EQ(float(O(confined)->y), -15.0f);
  // A ship of an unconfined record has only the arena.
  TestShip* free = NewTestShip(60.0f, -45.0f, 15.0f);
  Entity::Tick(ctx, O(free));
  EXPECT_EQ(float(O(free)->x), 60.0f);
  EXPECT_EQ(float(O(free)->y), -35.0f);
}

TEST_F(TickTest, TheWorldStepsShipsFirstThenEveryOtherLiveObjectIncludingNewOnes) {
  TestEntity* a = NewTestEntity(ctx, 0.0f, 0.0f);
  TestShip* ship = NewTestShip(50.0f, 0.0f);
  O(ship)->vx = 60.0f;
  TestEntity* dead = NewTestEntity(ctx, 0.0f, 0.0f);
  EntityManager::Kill(O(dead));
  Step();  // the flush runs first: the dead one is gone before the ticks
  EXPECT_THAT(OnList(kListEntities), ElementsAre(O(a), O(ship)));
  EXPECT_EQ(a->updates, 1u);
  EXPECT_FLOAT_EQ(O(ship)->x, 51.0f);  // ticked once, from list 2 only

  // Empty lists step without work.
  EntityManager::ClearAll(ctx);
  const uint32_t blocks = LiveBlocks();
  for (int i = 0; i < 10; ++i) Step();
  EXPECT_EQ(LiveBlocks(), blocks);
}

}  // namespace
}  // namespace ozu::test
