// EnemyType0: the mirrored half, the model's mirror by the spin's sign, the launch and the speed easing.
#include "enemies_b/pinwheel_enemy.h"

#include <cmath>

#include "enemies/second_family_fixture.h"
#include "enemies_b/class_helpers.h"

namespace ozu::test {
namespace {

class EnemyType0Test : public SecondFamilyTest {
 protected:
  EnemyType0* Spinner(float x, float y) { return Make<EnemyType0>(&EnemyType0::Construct, x, y); }
};

// Mirrored objects (negative scale x) spin negatively and get the unmirrored model; the others the mirrored one.
TEST_F(EnemyType0Test, TheOutlineAndTheModelMirrorOppositeHalves) {
  int mirrored = 0, plain = 0;
  for (int i = 0; i < 16; ++i) {
    RandomGenerator next = Peek();
    RandomGenerator::Next(&next);
    const bool mirror = float(RandomGenerator::Next(&next)) * kRandomFloatScale > 0.5f;
    EnemyType0* e = Spinner(0.0f, 0.0f);
    const WorldObject& o = e->base.base;
    EXPECT_EQ(float(o.scale_x) < 0.0f, mirror);
    EXPECT_EQ(float(e->spin) < 0.0f, mirror);
    Matrix m;
    EnemyType0::GetModelTransform(&m, e);
    // Row 0 of the rotation, then the frame: its handedness shows in the determinant's sign.
    const float det = float(m.m[0]) * (float(m.m[5]) * float(m.m[10]) - float(m.m[6]) * float(m.m[9])) -
                      float(m.m[1]) * (float(m.m[4]) * float(m.m[10]) - float(m.m[6]) * float(m.m[8])) +
                      float(m.m[2]) * (float(m.m[4]) * float(m.m[9]) - float(m.m[5]) * float(m.m[8]));
    EXPECT_EQ(det < 0.0f, !mirror) << "the model mirrors when the spin is positive";
    (mirror ? mirrored : plain) += 1;
  }
  EXPECT_GT(mirrored, 0);
  EXPECT_GT(plain, 0);
}

TEST_F(EnemyType0Test, ItLaunchesTowardThePlayerPlusARandomOffset) {
  NewTestShip(500.0f, 0.0f);
  RandomGenerator next = Peek();
  RandomGenerator::Next(&next);
  RandomGenerator::Next(&next);
  const float oy = RandomUnit(&next, kEnemy0LaunchSpeed), ox = RandomUnit(&next, kEnemy0LaunchSpeed);
  EnemyType0* e = Spinner(0.0f, 0.0f);
  EXPECT_FLOAT_EQ(float(e->base.base.vx), kEnemy0LaunchSpeed + ox);
  EXPECT_FLOAT_EQ(float(e->base.base.vy), oy);
}

TEST_F(EnemyType0Test, TheSpeedEasesTowardTheCruiseSpeedAndAStandstillStaysDefined) {
  EnemyType0* e = Spinner(0.0f, 0.0f);
  WorldObject& o = e->base.base;
  o.vx = 400.0f;
  o.vy = 0.0f;
  for (int i = 0; i < 200; ++i) EnemyType0::Update(e);
  const float speed = std::sqrt(float(o.vx) * float(o.vx) + float(o.vy) * float(o.vy));
  EXPECT_NEAR(speed, kEnemy0CruiseSpeed, 2.0f * kEnemy0Jitter);  // the jitter of the last updates remains
  // A velocity of exactly zero before the easing (jitter cancelled) keeps numbers, never NaN.
  o.vx = 0.0f;
  o.vy = 0.0f;
  RandomGenerator saved = *g_random;
  be<float> jitter[2];
  jitter[1] = RandomUnit(&saved, kEnemy0Jitter);
  jitter[0] = RandomUnit(&saved, kEnemy0Jitter);
  o.vx = -float(jitter[0]);
  o.vy = -float(jitter[1]);
  EnemyType0::Update(e);
  EXPECT_FALSE(std::isnan(float(o.vx)));
  EXPECT_FALSE(std::isnan(float(o.vy)));
}

}  // namespace
}  // namespace ozu::test
