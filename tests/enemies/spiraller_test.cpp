// EnemyType14: the spiral around the earliest player, its radius floor, a change of player and no player.
#include "enemies_b/spiraller_enemy.h"

#include <cmath>

#include "draw/video_mode.h"
#include "enemies/second_family_fixture.h"

namespace ozu::test {
namespace {

class EnemyType14Test : public SecondFamilyTest {
 protected:
  EnemyType14* Spiral(float x, float y) { return Make<EnemyType14>(&EnemyType14::Construct, x, y); }
};

TEST_F(EnemyType14Test, ItStartsOnTheRightOfTheEarliestPlayerAndFollowsItsSpiral) {
  TestShip* later = NewTestShip(300.0f, 0.0f);
  later->ship.spawn_order = 5.0f;
  TestShip* earliest = NewTestShip(-100.0f, 50.0f);
  earliest->ship.spawn_order = 1.0f;
  EnemyType14* e = Spiral(0.0f, 0.0f);
  EnemyType14::Update(e);
  EXPECT_FLOAT_EQ(float(e->base.base.x), -100.0f + kEnemy14StartRadius);
  EXPECT_FLOAT_EQ(float(e->base.base.y), 50.0f);
  EXPECT_FLOAT_EQ(float(e->age), kTestFrameDelta);
  // The earliest player dies: the next update jumps to the same angle and radius around the other.
  earliest->ship.base.base.flags |= kFlagDead;
  const float age = e->age, sweep = kEnemy14Sweep * age;
  const float turn = sweep * std::fma(sweep, kEnemy14Acceleration, 1.0f);
  const float ring = std::fma(-age, kEnemy14ShrinkRate, 1.0f) * kEnemy14StartRadius;
  EnemyType14::Update(e);
  EXPECT_NEAR(float(e->base.base.x), 300.0f + std::cos(turn) * ring, 1e-3f);
  EXPECT_NEAR(float(e->base.base.y), std::sin(turn) * ring, 1e-3f);
}

TEST_F(EnemyType14Test, TheRingStopsShrinkingAtOne) {
  NewTestShip(0.0f, 0.0f);
  EnemyType14* e = Spiral(0.0f, 0.0f);
  e->age = 2.0f / kEnemy14ShrinkRate;  // well past the floor
  EnemyType14::Update(e);
  const float x = e->base.base.x, y = e->base.base.y;
  EXPECT_NEAR(std::sqrt(x * x + y * y), 1.0f, 1e-5f);
}

TEST_F(EnemyType14Test, WithoutAPlayerItStandsStillAndDoesNotAge) {
  EnemyType14* e = Spiral(40.0f, 30.0f);
  e->age = 1.5f;
  EnemyType14::Update(e);
  EXPECT_FLOAT_EQ(float(e->base.base.x), 40.0f);
  EXPECT_FLOAT_EQ(float(e->base.base.y), 30.0f);
  EXPECT_FLOAT_EQ(float(e->age), 1.5f);
}

}  // namespace
}  // namespace ozu::test
