// EnemyType11, the shuttle: the wall ahead and the turn it starts, no probing while turning, where the turn
// ends, a wall that is not ahead, and both factory variants alike.
#include "enemies_b/shuttle_enemy.h"

#include <cmath>

#include "effects/arena_bounds.h"
#include "enemies/second_family_fixture.h"
#include "enemies_b/class_helpers.h"

namespace ozu::test {
namespace {

class EnemyType11Test : public SecondFamilyTest {
 protected:
  EnemyType11Test() {
    *g_arena_extent = 640.0f;
    *g_arena_bounds = 360.0f;
  }
  EnemyType11* Shuttle(float x, float y, float heading, uint8_t variant = 0) {
    EnemyType11* e = Make<EnemyType11>(&EnemyType11::Construct, x, y, variant, heading);
    Spawned(&e->base.base);
    return e;
  }
};

TEST_F(EnemyType11Test, AWallAheadReversesItAndTurnsItsFacingByExactlyTheTurn) {
  // Heading +x, the probe just past the right edge.
  EnemyType11* e = Shuttle(640.0f - float(g_enemy_type11_lookahead->value), 0.0f, 0.0f);
  RandomGenerator next = Peek();
  const float expected_turn = RandomFloat(&next, 1.0f) <= 0.5f ? kEnemy11TurnA : kEnemy11TurnB;
  EnemyType11::Update(e);
  EXPECT_EQ(e->turning, 1);
  EXPECT_FLOAT_EQ(float(e->travel_sign), -1.0f);
  EXPECT_FLOAT_EQ(float(e->remaining_turn), expected_turn);
  EXPECT_EQ(Cues(), std::vector<int64_t>{57});
  // While turning it does not probe: even standing right at the wall no second turn starts.
  e->base.base.x = 640.0f;
  int updates = 0;
  double wrapped = 0.0;
  float before = e->base.base.angle;
  while (e->turning && updates < 1000) {
    EnemyType11::Update(e);
    const float after = e->base.base.angle;
    wrapped += double(after - before);
    wrapped = std::remainder(wrapped, kWrapTurn);
    before = after;
    ++updates;
  }
  EXPECT_EQ(e->turning, 0);
  EXPECT_EQ(Cues(), std::vector<int64_t>{57});
  EXPECT_FLOAT_EQ(float(e->remaining_turn), 0.0f);
  // Half a turn either way: the facing ends opposite where it began.
  EXPECT_NEAR(std::fabs(std::remainder(double(float(e->base.base.angle)), kWrapTurn)), M_PI, 1e-4);
}

TEST_F(EnemyType11Test, AnEdgeThatIsNotAheadDoesNotTurnIt) {
  // Heading +x along the top edge: the probe crosses the top, whose normal is across the travel direction.
  EnemyType11* e = Shuttle(0.0f, 360.0f, 0.0f);
  EnemyType11::Update(e);
  EXPECT_EQ(e->turning, 0);
  EXPECT_GT(float(e->base.base.vx), 0.0f);
  EXPECT_TRUE(Cues().empty());
}

TEST_F(EnemyType11Test, BothVariantsBehaveAlikeAndTheRollAdvancesEveryUpdate) {
  RandomGenerator start = *g_random;
  EnemyType11* a = Shuttle(0.0f, 0.0f, 0.5f, 0);
  *g_random = start;
  EnemyType11* b = Shuttle(0.0f, 0.0f, 0.5f, 1);
  for (int i = 0; i < 30; ++i) {
    EnemyType11::Update(a);
    EnemyType11::Update(b);
  }
  EXPECT_EQ(a->variant, 0);
  EXPECT_EQ(b->variant, 1);
  EXPECT_FLOAT_EQ(float(a->base.base.vx), float(b->base.base.vx));
  EXPECT_FLOAT_EQ(float(a->roll), float(b->roll));
  const float roll = a->roll;
  EnemyType11::Update(a);
  EXPECT_FLOAT_EQ(float(a->roll), WrapAngle(double(roll + kEnemy11RollStep)));
}

TEST_F(EnemyType11Test, TheColourFollowsItsTunableFromTheNextUpdate) {
  EnemyType11* e = Shuttle(0.0f, 0.0f, 0.0f);
  const float old = g_enemy_type11_colour->value[1];
  g_enemy_type11_colour->value[1] = 0.9f;
  EXPECT_FLOAT_EQ(float(e->base.base.colour[1]), old);
  EnemyType11::Update(e);
  EXPECT_FLOAT_EQ(float(e->base.base.colour[1]), 0.9f);
}

}  // namespace
}  // namespace ozu::test
