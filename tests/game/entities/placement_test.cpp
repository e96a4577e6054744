// Spawn placement: random offsets and ranges, the away-from-players search with its fallback and its four
// predicted ships, the nearest corner and edge point, the quarter turns.
#include <cmath>
#include <set>

#include "effects/arena_bounds.h"
#include "entities/spawn_placement.h"
#include "entities/spawner_constants.h"
#include "tests/game/spawner/spawner_fixture.h"

namespace ozu::test {
namespace {

using PlacementTest = SpawnerTest;

TEST_F(PlacementTest, RandomOffsetsAndRanges) {
  RandomGenerator expected = Snapshot();
  be<float> p[2] = {5.0f, 5.0f};
  RandomSpawnPosition(p, g_random.get(), 0.0f);
  EXPECT_EQ(float(p[0]), 0.0f);
  EXPECT_EQ(float(p[1]), 0.0f);
  RandomGenerator::Next(&expected);
  RandomGenerator::Next(&expected);
  EXPECT_TRUE(SameGenerator(expected));  // extent 0 still draws twice

  for (int i = 0; i < 2000; ++i) {
    const int32_t v = RandomIntInRange(g_random.get(), 1000, 1500);
    ASSERT_GE(v, 1000);
    ASSERT_LT(v, 1500);
  }
  // An empty range gives lo and draws nothing (it would divide by zero).
  expected = Snapshot();
  EXPECT_EQ(RandomIntInRange(g_random.get(), 7, 7), 7);
  EXPECT_EQ(RandomIntInRange(g_random.get(), 7, 3), 7);
  EXPECT_TRUE(SameGenerator(expected));
}

TEST_F(PlacementTest, QuarterTurnsCentredOnZero) {
  std::set<long> seen;
  for (int i = 0; i < 200; ++i) {
    const float h = RandomQuarterTurn();
    ASSERT_LE(std::fabs(h), kHalfTurn + 1e-6f);
    seen.insert(std::lround(double(h) / (double(kHalfTurn) * 0.5)));
  }
  // The stored half turn is a hair above pi, so half a turn reduces to -pi.
  EXPECT_EQ(seen, (std::set<long>{-2, -1, 0, 1}));
}

TEST_F(PlacementTest, AwaySearchFallsBackToTheThirtySecondPoint) {
  NewTestShip(0.0f, 0.0f);
  RandomGenerator expected = Snapshot();
  be<float> last[2];
  for (int i = 0; i < 32; ++i) {
    // RandomArenaPoint draws y first.
    const float y = (float(RandomGenerator::Next(&expected)) * kRandomUnitScale - 1.0f) * *g_arena_bounds;
    const float x = (float(RandomGenerator::Next(&expected)) * kRandomUnitScale - 1.0f) * *g_arena_extent;
    last[0] = x;
    last[1] = y;
  }
  be<float> p[2];
  PickSpawnPointAwayFromPlayers(p, 5000.0f);
  EXPECT_TRUE(SameGenerator(expected));
  EXPECT_EQ(float(p[0]), float(last[0]));
  EXPECT_EQ(float(p[1]), float(last[1]));
}

TEST_F(PlacementTest, AwaySearchKeepsClearOfPredictedShips) {
  // A ship racing toward +x is avoided where it will be, not where it is.
  TestShip* ship = NewTestShip(-300.0f, 0.0f);
  ship->ship.base.base.vx = 1000.0f;  // at +200 after the lead time
  for (int i = 0; i < 100; ++i) {
    be<float> p[2];
    PickSpawnPointAwayFromPlayers(p, 150.0f);
    const float dx = p[0] - (-300.0f + 1000.0f * kLeadTime), dy = p[1];
    EXPECT_GE(dx * dx + dy * dy, 150.0f * 150.0f);
  }
}

TEST_F(PlacementTest, DeadAndFifthShipsAreIgnored) {
  // Four live ships in the left half; a dead one and a fifth live one on the right are not avoided.
  for (int i = 0; i < 4; ++i) NewTestShip(-400.0f, -200.0f + 100.0f * float(i));
  NewTestShip(400.0f, 0.0f)->ship.base.base.flags |= kFlagDead;
  NewTestShip(300.0f, 0.0f);
  bool near_right = false;
  for (int i = 0; i < 300; ++i) {
    be<float> p[2];
    PickSpawnPointAwayFromPlayers(p, 200.0f);
    if (std::hypot(p[0] - 350.0f, float(p[1])) < 60.0f) near_right = true;
    for (int s = 0; s < 4; ++s) {
      const float dx = p[0] + 400.0f, dy = p[1] - (-200.0f + 100.0f * float(s));
      EXPECT_GE(dx * dx + dy * dy, 200.0f * 200.0f);
    }
  }
  EXPECT_TRUE(near_right);
}

TEST_F(PlacementTest, BandSearch) {
  // Most searches find a point in the band; one that does not keeps its 32nd point.
  NewTestShip(0.0f, 0.0f);
  int in_band = 0;
  for (int i = 0; i < 100; ++i) {
    be<float> p[2];
    PickSpawnPointAwayFromPlayersVariant(p, 150.0f, 450.0f);
    const float d = std::hypot(float(p[0]), float(p[1]));
    in_band += d >= 149.99f && d <= 450.01f;
  }
  EXPECT_GE(in_band, 95);
}

TEST_F(PlacementTest, NearestCornerAndEdge) {
  // Exactly between corners 0 and 1: the lower index.
  NewTestShip(0.0f, kArenaCornerNegY);
  be<float> c[2];
  NearestCornerToEarliestPlayer(c);
  EXPECT_EQ(float(c[0]), kArenaCornerNegX);
  EXPECT_EQ(float(c[1]), kArenaCornerNegY);

  struct Case {
    float x, y;
    EdgeSpawnPoint expected;
  };
  const Case cases[] = {
      {590.0f, 12.0f, {kArenaCornerPosX, 12.0f, kHeadingPosX}},
      {-590.0f, 100.0f, {kArenaCornerNegX, 100.0f, 0.0f}},
      {15.0f, -310.0f, {15.0f, kArenaCornerNegY, kHeadingNegY}},
      {-15.0f, 310.0f, {-15.0f, kArenaCornerPosY, kHeadingPosY}},
  };
  TestShip* previous = nullptr;
  for (const Case& k : cases) {
    for (WorldObject* ship : OnList(kListPlayerShips)) ship->flags = ship->flags | kFlagDead;
    previous = NewTestShip(k.x, k.y);
    EdgeSpawnPoint best;
    PickPointNearEarliestPlayer(&best);
    EXPECT_EQ(float(best.x), float(k.expected.x)) << k.x;
    EXPECT_EQ(float(best.y), float(k.expected.y)) << k.x;
    EXPECT_EQ(float(best.heading), float(k.expected.heading)) << k.x;
  }
  EXPECT_NE(previous, nullptr);
}

TEST_F(PlacementTest, PointNearEarliestPlayer) {
  EdgeSpawnPoint p;
  PickPointNearEarliestPlayer(&p);  // no ship: the origin
  EXPECT_EQ(float(p.x), 0.0f);
  EXPECT_EQ(float(p.y), 0.0f);
  NewTestShip(590.0f, -40.0f);
  PickPointNearEarliestPlayer(&p);
  EXPECT_EQ(float(p.x), kArenaCornerPosX);
  EXPECT_EQ(float(p.y), -40.0f);
  EXPECT_EQ(float(p.heading), kHeadingPosX);
  // Beyond the corner span the edge point takes the edge limit.
  const be<float> outside[2] = {-700.0f, 400.0f};
  EdgePointNearPlayer(&p, 3, outside);
  EXPECT_EQ(float(p.x), float(kEdgeLimitNegX));
  EXPECT_EQ(float(p.y), kArenaCornerPosY);
  EdgePointNearPlayer(&p, 0, outside);
  EXPECT_EQ(float(p.y), float(kEdgeLimitPosY));
  // An edge index outside 0..3: the origin.
  const be<float> at[2] = {1.0f, 1.0f};
  EdgePointNearPlayer(&p, 9, at);
  EXPECT_EQ(float(p.x), 0.0f);
}

}  // namespace
}  // namespace ozu::test
