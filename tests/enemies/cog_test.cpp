// EnemyType20: bullets push it and never kill it, it is not counted as a live enemy, it ages without a player,
// its first chase draws a kick, and its cog outline is built once.
#include "enemies_b/cog_enemy.h"

#include <cmath>

#include "enemies/second_family_fixture.h"
#include "enemies_b/class_helpers.h"

namespace ozu::test {
namespace {

class EnemyType20Test : public SecondFamilyTest {
 protected:
  EnemyType20* Hunter(float x, float y) { return Make<EnemyType20>(&EnemyType20::Construct, x, y); }
};

TEST_F(EnemyType20Test, BulletsPushItAlongTheirFlightAndNeverKillIt) {
  EnemyType20* e = Hunter(0.0f, 0.0f);
  EXPECT_EQ(*g_live_enemy_count, 0);
  TestBullet* centre = NewTestBullet(-30.0f, 0.0f, 600.0f, 0.0f);
  Message(&e->base.base, &centre->base, kMessageBulletHit, EntitySlot::kOnHit);
  EXPECT_FALSE(e->base.base.Has(kFlagDead));
  EXPECT_FLOAT_EQ(float(e->base.base.vx), 600.0f * g_enemy_type20_push->value);
  EXPECT_FLOAT_EQ(float(e->base.base.vy), 0.0f);
  // A grazing shot passing above the centre adds a sideways share (s = -0.5 at the extreme).
  e->base.base.vx = 0.0f;
  TestBullet* graze = NewTestBullet(0.0f, 30.0f, 600.0f, 0.0f);
  Message(&e->base.base, &graze->base, kMessageBulletHit, EntitySlot::kOnHit);
  EXPECT_FLOAT_EQ(float(e->base.base.vx), 1.5f * 600.0f * g_enemy_type20_push->value);
  EXPECT_FLOAT_EQ(float(e->base.base.vy), -0.5f * 600.0f * g_enemy_type20_push->value);
  // A striker at rest on the centre has no direction and pushes nothing.
  TestBullet* still = NewTestBullet(float(e->base.base.x), float(e->base.base.y), 0.0f, 0.0f);
  const float vx = e->base.base.vx;
  Message(&e->base.base, &still->base, kMessageBulletHit, EntitySlot::kOnHit);
  EXPECT_FLOAT_EQ(float(e->base.base.vx), vx);
  EXPECT_TRUE(Cues().empty());
}

TEST_F(EnemyType20Test, WithoutAPlayerItOnlyAges) {
  EnemyType20* e = Hunter(0.0f, 0.0f);
  e->base.base.vx = 30.0f;
  EnemyType20::Update(e);
  EnemyType20::Update(e);
  EXPECT_FLOAT_EQ(float(e->age), 2 * kTestFrameDelta);
  EXPECT_FLOAT_EQ(float(e->base.base.vx), 30.0f);
  EXPECT_FLOAT_EQ(float(e->wander_countdown), 0.0f);
}

TEST_F(EnemyType20Test, TheFirstChaseDrawsAKickAndTheChaseDistanceOnlyDamps) {
  NewTestShip(kChasePullDistance, 0.0f);
  EnemyType20* e = Hunter(0.0f, 0.0f);
  RandomGenerator next = Peek();
  const float ky = RandomUnit(&next, kEnemy20BasePull), kx = RandomUnit(&next, kEnemy20BasePull);
  EnemyType20::Update(e);
  EXPECT_FLOAT_EQ(float(e->wander_kick[0]), kx);
  EXPECT_FLOAT_EQ(float(e->wander_kick[1]), ky);
  EXPECT_GE(float(e->wander_countdown), 0.5f);
  EXPECT_FLOAT_EQ(float(e->base.base.vx), kx * kEnemy20Damping) << "no pull at exactly the chase distance";
}

TEST_F(EnemyType20Test, TheCogIsBuiltOnceWithEveryFourthVertexOnTheTeeth) {
  EnemyType20* e = Hunter(0.0f, 0.0f);
  const auto& t = *EnemyType20OutlineTable;
  EXPECT_FLOAT_EQ(float(t[0]), kEnemy20ToothRadius);
  EXPECT_NEAR(std::hypot(float(t[2]), float(t[3])), kEnemy20RimRadius, 1e-4f);
  EXPECT_NEAR(std::hypot(float(t[4 * 3 + 2]), float(t[4 * 3 + 3])), kEnemy20ToothRadius, 1e-4f);
  EXPECT_EQ(uint32_t(e->base.base.line_count), 64u);
  (*EnemyType20OutlineTable)[0] = 5.0f;
  Hunter(10.0f, 0.0f);
  EXPECT_FLOAT_EQ(float((*EnemyType20OutlineTable)[0]), 5.0f);
}

}  // namespace
}  // namespace ozu::test
