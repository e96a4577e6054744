// EnemyType13, the drone: the harmless delay and when homing starts, life without a player, the spin sign's
// draw, the shared outline, and its death burst.
#include "enemies_b/drone_enemy.h"
#include "entities/entity_lists.h"

#include <cmath>

#include "draw/video_mode.h"
#include "enemies/second_family_fixture.h"

namespace ozu::test {
namespace {

class EnemyType13Test : public SecondFamilyTest {
 protected:
  EnemyType13* Drone(float x, float y, float heading = 0.0f, float speed = 100.0f) {
    return Make<EnemyType13>(&EnemyType13::Construct, x, y, heading, speed);
  }
};

TEST_F(EnemyType13Test, ConstructionLaunchesItHarmlessAlongItsHeading) {
  EnemyType13* d = Drone(10.0f, 20.0f, float(M_PI / 2), 100.0f);
  const WorldObject& o = d->base.base;
  EXPECT_EQ(int32_t(o.kind), 4);
  EXPECT_EQ(uint32_t(o.flags) & 0x54u, 0x44u);  // contact and no-contact-yet; the factory adds materialising
  EXPECT_NEAR(float(o.vx), 0.0f, 1e-4f);
  EXPECT_FLOAT_EQ(float(o.vy), kEnemy13LaunchFactor * 100.0f);
  EXPECT_FLOAT_EQ(float(d->harmless_time), kEnemy13HarmlessTime);
  EXPECT_EQ(uint32_t(o.line_count), 24u);
  EXPECT_EQ(*g_live_enemy_count, 1);
}

// The update that ends the harmless time (at exactly 0.0 too) clears the flag but leaves the velocity alone;
// homing and drift start with the next update.
TEST_F(EnemyType13Test, ContactStartsAtZeroButHomingOnlyOnTheNextUpdate) {
  NewTestShip(400.0f, 0.0f);
  for (float left : {kTestFrameDelta, kTestFrameDelta / 2, 2 * kTestFrameDelta}) {
    SCOPED_TRACE(left);
    EnemyType13* d = Drone(0.0f, 0.0f, 0.0f, 100.0f);
    d->harmless_time = left;
    EnemyType13::Update(d);
    const bool over = left <= kTestFrameDelta;
    EXPECT_EQ(d->base.base.Has(kFlagNoPlayerContact), !over);
    EXPECT_FLOAT_EQ(float(d->base.base.vx), 100.0f);
    EXPECT_FLOAT_EQ(float(d->drift_timer), 0.0f);
    if (!over) continue;
    EnemyType13::Update(d);
    EXPECT_NE(float(d->base.base.vx), 100.0f);
    EXPECT_GT(float(d->drift_timer), 0.0f) << "the first drift is drawn in the first homing update";
  }
}

TEST_F(EnemyType13Test, WithoutAPlayerItOnlyPulsesAndRolls) {
  EnemyType13* d = Drone(0.0f, 0.0f, 0.3f, 100.0f);
  d->harmless_time = 0.0f;
  const float vx = d->base.base.vx, vy = d->base.base.vy, angle = d->base.base.angle;
  const float phase = d->pulse_phase;
  for (int i = 0; i < 3; ++i) EnemyType13::Update(d);
  EXPECT_FLOAT_EQ(float(d->base.base.vx), vx);
  EXPECT_FLOAT_EQ(float(d->base.base.vy), vy);
  EXPECT_FLOAT_EQ(float(d->pulse_phase), phase + 3 * kEnemy13PhaseStep);
  EXPECT_NEAR(float(d->pulse), 0.5f * std::cos(float(d->pulse_phase)) + 1.0f, 1e-6f);
  EXPECT_NE(float(d->base.base.angle), angle);
}

TEST_F(EnemyType13Test, ATargetOnTheCentreAddsNoAcceleration) {
  NewTestShip(0.0f, 0.0f);
  EnemyType13* d = Drone(0.0f, 0.0f, 0.0f, 0.0f);
  d->harmless_time = 0.0f;
  d->drift_timer = 1.0f;  // no new drift this update
  EnemyType13::Update(d);
  EXPECT_FLOAT_EQ(float(d->base.base.vx), 0.0f);
  EXPECT_FLOAT_EQ(float(d->base.base.vy), 0.0f);
}

// The second draw's parity picks the roll's sign; equal speeds roll equally fast in opposite senses.
TEST_F(EnemyType13Test, AnOddSecondDrawRollsTheOtherWay) {
  int seen[2] = {0, 0};
  for (int i = 0; i < 12; ++i) {
    RandomGenerator next = Peek();
    RandomGenerator::Next(&next);
    const bool odd = RandomGenerator::Next(&next) & 1;
    EnemyType13* d = Drone(0.0f, 0.0f, 0.0f, 100.0f);
    EXPECT_FLOAT_EQ(float(d->spin_sign), odd ? -1.0f : 1.0f);
    ++seen[odd];
    const float before = d->base.base.angle;
    EnemyType13::Update(d);
    const float turned = float(d->base.base.angle) - before;
    EXPECT_NEAR(turned, float(d->spin_sign) * kTestFrameDelta * 100.0f * kEnemy13Roll, 1e-5f);
  }
  EXPECT_GT(seen[0], 0);
  EXPECT_GT(seen[1], 0);
}

TEST_F(EnemyType13Test, TheFirstConstructionBuildsTheSharedOutline) {
  EnemyType13* first = Drone(0.0f, 0.0f);
  EXPECT_FLOAT_EQ(float((*EnemyType13OutlineTable)[0]), kEnemy13OutlineRadius);
  (*EnemyType13OutlineTable)[0] = 99.0f;
  EnemyType13* second = Drone(5.0f, 5.0f);
  EXPECT_FLOAT_EQ(float((*EnemyType13OutlineTable)[0]), 99.0f) << "not built again";
  EXPECT_EQ(uint32_t(first->base.base.line_points), uint32_t(second->base.base.line_points));
}

TEST_F(EnemyType13Test, ItsDeathIsALargeBurstAndTheCommonDeath) {
  EnemyType13* d = Drone(0.0f, 0.0f);
  Message(&d->base.base, &d->base.base, kMessageBlast);
  EXPECT_GT(CollectedParticles(), 0);
  EXPECT_TRUE(d->base.base.Has(kFlagDead));
  EXPECT_EQ(Cues(), std::vector<int64_t>{2});
  EXPECT_EQ(OnList(kListCollectibles).size(), 1u) << "a scoring death pays its drop";
}

}  // namespace
}  // namespace ozu::test
