// EnemyType2, the dodger: which bullet it dodges and how hard, the chase edge, and life without a player.
#include "enemies_b/dodger_enemy.h"

#include <cmath>

#include "enemies/second_family_fixture.h"
#include "enemies_b/class_helpers.h"

namespace ozu::test {
namespace {

class EnemyType2Test : public SecondFamilyTest {
 protected:
  EnemyType2* Dodger(float x, float y) {
    EnemyType2* e = Make<EnemyType2>(&EnemyType2::Construct, x, y);
    e->swerve_timer = 10.0f;  // no swerve drawn in these updates
    return e;
  }
};

// Only the best-scored bullet counts: a near one flying straight at it outranks a farther one.
TEST_F(EnemyType2Test, ItDodgesOnlyTheMostThreateningBulletDirectlyAwayFromIt) {
  NewTestShip(0.0f, 300.0f);
  EnemyType2* e = Dodger(0.0f, 0.0f);
  NewTestBullet(60.0f, 0.0f, -500.0f, 0.0f);  // farther, also incoming, from the right
  NewTestBullet(0.0f, -30.0f, 0.0f, 500.0f);  // nearer, incoming from below: t = 1
  EnemyType2::Update(e);
  // t = 1 is above the knee: H = 1 - (1 - K1) K2.
  const float h = 1.0f - (1.0f - kEnemy2AlignmentKnee) * kEnemy2AlignmentSlope;
  const float chase = kEnemy2Chase;  // the player straight above
  EXPECT_NEAR(float(e->base.base.vx), 0.0f, 1e-4f);
  EXPECT_NEAR(float(e->base.base.vy), (kEnemy2DodgeKick * h + chase) * kEnemy2Damping, 1e-3f);
}

TEST_F(EnemyType2Test, ABulletFlyingAwayGivesNoKick) {
  NewTestShip(0.0f, 300.0f);
  EnemyType2* e = Dodger(0.0f, 0.0f);
  NewTestBullet(0.0f, -30.0f, 0.0f, -500.0f);  // t = 0, below the floor
  EnemyType2::Update(e);
  EXPECT_NEAR(float(e->base.base.vy), kEnemy2Chase * kEnemy2Damping, 1e-4f);
}

TEST_F(EnemyType2Test, AtTheChaseDistanceItIsOnlyDamped) {
  NewTestShip(kChasePullDistance, 0.0f);
  EnemyType2* e = Dodger(0.0f, 0.0f);
  e->base.base.vx = 20.0f;
  EnemyType2::Update(e);
  EXPECT_FLOAT_EQ(float(e->base.base.vx), 20.0f * kEnemy2Damping);
  EXPECT_FLOAT_EQ(float(e->base.base.vy), 0.0f);
}

TEST_F(EnemyType2Test, WithoutAPlayerItKeepsItsVelocityAndTimerButStillSpins) {
  EnemyType2* e = Dodger(0.0f, 0.0f);
  e->swerve_timer = 0.0f;
  NewTestBullet(0.0f, -30.0f, 0.0f, 500.0f);
  e->base.base.vx = 60.0f;
  EnemyType2::Update(e);
  EXPECT_FLOAT_EQ(float(e->base.base.vx), 60.0f);
  EXPECT_FLOAT_EQ(float(e->base.base.vy), 0.0f);
  EXPECT_FLOAT_EQ(float(e->swerve_timer), 0.0f);
  const float step = kTestFrameDelta * 60.0f;
  EXPECT_FLOAT_EQ(float(e->base.base.angle), kEnemy2Spin * (step * step));
}

TEST_F(EnemyType2Test, TheFirstUpdateWithATargetDrawsASwerveAndAPeriod) {
  NewTestShip(0.0f, 300.0f);
  EnemyType2* e = Make<EnemyType2>(&EnemyType2::Construct, 0.0f, 0.0f);
  EnemyType2::Update(e);
  EXPECT_NE(float(e->swerve), 0.0f);
  EXPECT_GE(float(e->swerve_timer), kEnemy2SwervePeriod);
  EXPECT_LT(float(e->swerve_timer), 2.0f * kEnemy2SwervePeriod);
}

}  // namespace
}  // namespace ozu::test
