// Spawn patterns, observed through the constructor records of type 12 (its class takes the heading): lines,
// side lines and half rows, corners, rings, facing rows and clusters.
#include <cmath>

#include "effects/arena_bounds.h"
#include "entities/spawner_constants.h"
#include "spawner/spawn_patterns.h"
#include "spawner_fixture.h"

namespace ozu::test {
namespace {

constexpr int32_t kType = 12;

class PatternsTest : public SpawnerTest {
 protected:
  static int64_t Micro(float heading) { return std::llround(double(heading) * 1e6); }
};

TEST_F(PatternsTest, LineCentresItsMembers) {
  const be<float> a[2] = {0.0f, 0.0f}, b[2] = {100.0f, 50.0f};
  SpawnLine(ctx, kType, a, b, 1);
  EXPECT_EQ(MadeObjects(), (std::vector<Made>{{"EnemyType11", 50, 25, 0}}));
  ClearRecordedCalls();
  SpawnLine(ctx, kType, a, b, 0);
  SpawnLine(ctx, kType, a, b, -2);
  EXPECT_TRUE(MadeObjects().empty());
  SpawnLine(ctx, kType, a, b, 4);
  const std::vector<Made> made = MadeObjects();
  ASSERT_EQ(made.size(), 4u);
  EXPECT_EQ(made[0].x, 12);
  EXPECT_EQ(made[3].x, 87);
}

TEST_F(PatternsTest, SideLines) {
  const float w = *g_arena_extent, h = *g_arena_bounds;
  SpawnLineAlongSide(ctx, kType, 7, 0);
  SpawnLineAlongSide(ctx, kType, -1, 0);
  EXPECT_TRUE(MadeObjects().empty());
  struct Case {
    int32_t side;
    float first_x, first_y, heading;
    float from, to;
  };
  const Case cases[] = {
      {0, kWallMargin - w, -h, kHeadingNegY, kWallMargin - w, w},
      {1, kWallMargin - w, h, kHeadingPosY, kWallMargin - w, w},
      {2, -w, kWallMargin - h, 0.0f, kWallMargin - h, h},
      {3, w, kWallMargin - h, kHeadingPosX, kWallMargin - h, h},
  };
  for (const Case& c : cases) {
    ClearRecordedCalls();
    SpawnLineAlongSide(ctx, kType, c.side, 0);
    const std::vector<Made> made = MadeObjects();
    int expected = 0;
    for (float v = c.from; v < c.to; v = v + kWallSpacing) ++expected;
    ASSERT_EQ(int(made.size()), expected) << c.side;
    EXPECT_EQ(made[0], (Made{"EnemyType11", int64_t(c.first_x), int64_t(c.first_y), Micro(c.heading)})) << c.side;
  }
}

TEST_F(PatternsTest, RowsOfBothLayoutsCoverOneHalfOnOppositeSides) {
  const float h = *g_arena_bounds;
  for (int32_t index = 0; index < 4; ++index) {
    ClearRecordedCalls();
    SpawnRowsAlongSide(ctx, kType, index, 1);
    const std::vector<Made> a = MadeObjects();
    ClearRecordedCalls();
    SpawnRowsAlongSide(ctx, kType, index, 0);
    const std::vector<Made> b = MadeObjects();
    ASSERT_EQ(a.size(), b.size()) << index;
    ASSERT_FALSE(a.empty());
    for (size_t i = 0; i < a.size(); ++i) {
      if (index < 2) {
        EXPECT_EQ(a[i].x, b[i].x);
        EXPECT_EQ(a[i].y, -b[i].y);
      } else {
        EXPECT_EQ(a[i].y, b[i].y);
        EXPECT_EQ(a[i].x, -b[i].x);
      }
    }
  }
  // Index 0, layout 0: the -y side's low half of x.
  ClearRecordedCalls();
  SpawnRowsAlongSide(ctx, kType, 0, 0);
  for (const Made& m : MadeObjects()) {
    EXPECT_EQ(m.y, int64_t(-h));
    EXPECT_LT(m.x, 0);
  }
  ClearRecordedCalls();
  SpawnRowsAlongSide(ctx, kType, 4, 0);
  SpawnRowsAlongSide(ctx, kType, -1, 1);
  EXPECT_TRUE(MadeObjects().empty());
}

TEST_F(PatternsTest, CornersInOrder) {
  SpawnAtAllCorners(ctx, kType);
  const std::vector<Made> made = MadeObjects();
  ASSERT_EQ(made.size(), 4u);
  for (uint32_t i = 0; i < 4; ++i) {
    be<float> c[2];
    GetArenaCorner(c, i);
    EXPECT_EQ(made[i], (Made{"EnemyType11", int64_t(float(c[0])), int64_t(float(c[1])), 0}));
  }
  ClearRecordedCalls();
  SpawnAtCorner(ctx, kType, 9);
  EXPECT_EQ(MadeObjects(), (std::vector<Made>{{"EnemyType11", 0, 0, 0}}));
}

TEST_F(PatternsTest, RingsFaceTheirCentre) {
  const be<float> centre[2] = {100.0f, -50.0f};
  SpawnRingAt(ctx, kType, 4, centre, 80.0f, 0.0f);
  const std::vector<Made> made = MadeObjects();
  ASSERT_EQ(made.size(), 4u);
  EXPECT_EQ(made[0], (Made{"EnemyType11", 180, -50, Micro(kHalfTurn)}));
  EXPECT_EQ(made[1].y, 30);

  ClearRecordedCalls();
  RandomGenerator expected = Snapshot();
  SpawnRingAroundEarliestPlayer(ctx, kType, 6, 100.0f);  // no ship: nothing, no draws
  EXPECT_TRUE(MadeObjects().empty());
  EXPECT_TRUE(SameGenerator(expected));
  NewTestShip(-200.0f, 10.0f);
  SpawnRingAroundEarliestPlayer(ctx, kType, 6, 100.0f);
  ASSERT_EQ(MadeObjects().size(), 6u);
  EXPECT_EQ(MadeObjects()[0], (Made{"EnemyType11", -100, 10, Micro(kHalfTurn)}));
}

TEST_F(PatternsTest, FacingRows) {
  const be<float> centre[2] = {10.0f, 20.0f};
  SpawnFacingRows(ctx, kType, 2, centre, 0.0f, 30.0f, 15.0f);
  EXPECT_EQ(MadeObjects(), (std::vector<Made>{{"EnemyType11", 10, 50, Micro(-kQuarterTurn)},
                                               {"EnemyType11", 10, -10, Micro(kQuarterTurn)},
                                               {"EnemyType11", 10, 65, Micro(-kQuarterTurn)},
                                               {"EnemyType11", 10, -25, Micro(kQuarterTurn)}}));
}

TEST_F(PatternsTest, ClusterOutsideTheArenaStillMakesEveryMember) {
  RandomGenerator expected = Snapshot();
  const be<float> centre[2] = {5000.0f, 5000.0f};
  SpawnClusterAt(ctx, kType, centre, 3, 10.0f);
  ASSERT_EQ(MadeObjects().size(), 3u);
  for (const Made& m : MadeObjects()) EXPECT_GT(m.x, 4980);
  // Four rejected offsets of two draws and a heading, per member, and the roll each EnemyType11 draws.
  for (int i = 0; i < 27 + 3; ++i) RandomGenerator::Next(&expected);
  EXPECT_TRUE(SameGenerator(expected));

  ClearRecordedCalls();
  const be<float> inside[2] = {0.0f, 0.0f};
  SpawnClusterAt(ctx, kType, inside, 5, 40.0f);
  SpawnClusterAt(ctx, kType, inside, 0, 40.0f);
  ASSERT_EQ(MadeObjects().size(), 5u);
  for (const Made& m : MadeObjects()) EXPECT_LE(std::abs(m.x), 40);
}

}  // namespace
}  // namespace ozu::test
