// EnemyType24, the shadow enemy: the front cone's edge and the facing test, the push of a shot it survives,
// the chase edge, life without a player, and its outline.
#include "enemies_b/shadow_enemy.h"

#include <cmath>

#include "enemies/second_family_fixture.h"
#include "enemies_b/class_helpers.h"

namespace ozu::test {
namespace {

// Tests how the enemy answers bullets and blasts, how it steers with and without a player, and how
// its shared outline table is filled. Shadow builds an arrived enemy at a chosen angle, and each
// test then sends it a message or runs one Update. The angle is set after construction, since the
// constructor is given only a position. Expected velocities are worked out from the same tunables
// that the enemy reads.
class EnemyType24Test : public SecondFamilyTest {
 protected:
  EnemyType24* Shadow(float x, float y, float angle) {
    EnemyType24* e = Make<EnemyType24>(&EnemyType24::Construct, x, y);
    e->base.base.angle = angle;
    Spawned(&e->base.base);
    return e;
  }
};

// The shot sits on +x (bearing 0), flying back at the enemy.
TEST_F(EnemyType24Test, OnlyAShotInsideTheFrontConeAndIntoItsFaceDestroysIt) {
  struct Case {
    const char* name;
    float angle, vx;
    bool dies;
  };
  const float cone = kEnemy24ConeHalfAngle;
  // With the shot at bearing 0, the enemy's angle is itself the offset from the cone's axis. The
  // cone excludes its edge: the next float below the half angle is fatal, the half angle itself is
  // not.
  const Case cases[] = {
      {"dead ahead", 0.0f, -600.0f, true},
      {"just inside the cone", std::nextafter(cone, 0.0f), -600.0f, true},
      {"exactly at the cone's edge", cone, -600.0f, false},
      {"outside the cone", 2.0f, -600.0f, false},
      {"inside the cone but flying the same way", 0.0f, 600.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EnemyType24* e = Shadow(0.0f, 0.0f, c.angle);
    TestBullet* b = NewTestBullet(30.0f, 0.0f, c.vx, 0.0f);
    Message(&e->base.base, &b->base, kMessageBulletHit, EntitySlot::kOnHit);
    EXPECT_EQ(e->base.base.Has(kFlagDead), c.dies);
    if (!c.dies) {
      // These shots fly straight along the line to the centre, so a survivor gains the shot's
      // velocity times the push, with no sideways part.
      EXPECT_FLOAT_EQ(float(e->base.base.vx), c.vx * float(g_enemy_type24_shot_push->value));
    }
  }
}

TEST_F(EnemyType24Test, AGlancingShotAddsAtMostHalfItsTurnedVelocity) {
  EnemyType24* e = Shadow(0.0f, 0.0f, float(M_PI));           // facing away
  TestBullet* b = NewTestBullet(0.0f, -20.0f, 600.0f, 0.0f);  // passes below the centre
  Message(&e->base.base, &b->base, kMessageBulletHit, EntitySlot::kOnHit);
  const float push = g_enemy_type24_shot_push->value;
  // Half the turned velocity, (-300, 300), is added to the shot's own (600, 0), which gives (300,
  // 300) before the push is applied.
  EXPECT_FLOAT_EQ(float(e->base.base.vx), push * (600.0f + 0.5f * -600.0f));
  EXPECT_FLOAT_EQ(float(e->base.base.vy), push * (0.5f * 600.0f));
  // A shot at rest on the centre has no direction and pushes nothing.
  TestBullet* still = NewTestBullet(0.0f, 0.0f, 0.0f, 0.0f);
  const float vx = e->base.base.vx;
  // An angle of 2.0 was outside the cone for bearing 0 above, so this shot is meant to be
  // survived. Dividing by its zero distance would give NaN and fail the comparison below.
  e->base.base.angle = 2.0f;
  Message(&e->base.base, &still->base, kMessageBulletHit, EntitySlot::kOnHit);
  EXPECT_FLOAT_EQ(float(e->base.base.vx), vx);
}

TEST_F(EnemyType24Test, ABlastDestroysItWhateverItsFacing) {
  // The enemy faces away from the blast, a position in which it would survive a bullet.
  EnemyType24* e = Shadow(0.0f, 0.0f, float(M_PI));
  WorldObject* blast = NewWorldObject(30.0f, 0.0f, kKindBlast);
  Message(&e->base.base, blast, kMessageBlast);
  EXPECT_TRUE(e->base.base.Has(kFlagDead));
}

TEST_F(EnemyType24Test, WithoutAPlayerItOnlyCoastsAndKeepsItsAngle) {
  EnemyType24* e = Shadow(0.0f, 0.0f, 0.4f);
  e->turn_rate = 0.1f;
  e->base.base.vx = 50.0f;
  EnemyType24::Update(e);
  EXPECT_FLOAT_EQ(float(e->base.base.angle), 0.4f);
  // The turn rate is left as it was, whereas with a player present it is damped on every update.
  EXPECT_FLOAT_EQ(float(e->turn_rate), 0.1f);
  EXPECT_FLOAT_EQ(float(e->base.base.vx), 50.0f * float(g_enemy_type24_damping->value));
}

TEST_F(EnemyType24Test, AtThePullDistanceOnlyTheThrustActsAndTheTurnRateKeepsDecaying) {
  // The ship stands exactly at the pull distance, where the pull must not act yet, so thrust is
  // the only force in the expected velocity.
  TestShip* ship = NewTestShip(kChasePullDistance, 0.0f);
  EnemyType24* e = Shadow(0.0f, 0.0f, 0.0f);
  ship->ship.base.base.angle = 0.0f;
  const float offset = float(g_enemy_type24_heading_offset->value) * float(e->spin_direction);
  EnemyType24::Update(e);
  // The ship lies at bearing 0 and the enemy faces 0, so the turn error is the heading offset
  // alone. The 0.0f added is the turn rate before the update, and damping applies after the gain.
  const float rate =
      std::fma(WrapAngle(double(offset * kEnemy24OffsetAngle)), float(g_enemy_type24_turn_gain->value), 0.0f) *
      float(g_enemy_type24_turn_damping->value);
  EXPECT_FLOAT_EQ(float(e->turn_rate), rate);
  // The thrust direction uses the angle as Update left it, with the offset added on top.
  const float heading = std::fma(offset, kEnemy24OffsetAngle, float(e->base.base.angle));
  const float thrust = g_enemy_type24_thrust->value, damping = g_enemy_type24_damping->value;
  EXPECT_NEAR(float(e->base.base.vx), thrust * std::cos(heading) * damping, 1e-4f);
  EXPECT_NEAR(float(e->base.base.vy), thrust * std::sin(heading) * damping, 1e-4f);
}

TEST_F(EnemyType24Test, TheComputedArcIsBuiltOnceBehindTheFixedFront) {
  EnemyType24* e = Shadow(0.0f, 0.0f, 0.0f);
  const auto& t = *EnemyType24OutlineTable;
  EXPECT_EQ(uint32_t(e->base.base.line_count), 64u);
  // Each point takes two floats, so the first computed point starts at twice the number of fixed
  // points.
  const float x = t[2 * kEnemyType24FixedPoints], y = t[2 * kEnemyType24FixedPoints + 1];
  EXPECT_NEAR(std::hypot(x, y), kEnemy24OutlineRadius, 1e-4f);
  (*EnemyType24OutlineTable)[2 * kEnemyType24FixedPoints] = 0.0f;
  // The entry was just zeroed, and a second construction that rebuilt the arc would overwrite it.
  Shadow(0.0f, 0.0f, 0.0f);
  EXPECT_FLOAT_EQ(float(t[2 * kEnemyType24FixedPoints]), 0.0f);
}

}  // namespace
}  // namespace ozu::test
