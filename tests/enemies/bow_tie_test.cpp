// EnemyType3 and its EntityKind10 fragments: the fan a bullet breaks it into, deaths that make none, failed
// allocations, the chase rules, and the fragments' launch and spin.
#include "enemies_b/bow_tie_enemy.h"

#include <cmath>

#include "draw/video_mode.h"
#include "enemies/second_family_fixture.h"
#include "enemies_b/bow_tie_fragment.h"
#include "enemies_b/class_helpers.h"
#include "entities/entity_lists.h"

namespace ozu::test {
namespace {

// The tests call Construct, Update and Message themselves and then read the outcome from the
// entity list, the cue record and the object's fields. Expected random values come from a copy of
// the generator taken with Peek just before the call that draws from the real one.
class EnemyType3Test : public SecondFamilyTest {
 protected:
  EnemyType3* Rocker(float x, float y) { return Make<EnemyType3>(&EnemyType3::Construct, x, y); }
  EntityKind10* Fragment(float x, float y, float vx, float vy, float angle, float speed) {
    auto* f = vos::GuestToHost<EntityKind10>(vos::GuestNew(kEntityKind10Bytes));
    const be<float> position[2] = {x, y}, velocity[2] = {vx, vy};
    EntityKind10::Construct(ctx, f, position, velocity, angle, speed);
    return f;
  }
  // The cast is sound because the kind is checked first. Results keep list order, which the fan
  // test relies on when it matches index i to the fan's angle i.
  std::vector<EntityKind10*> Fragments() {
    std::vector<EntityKind10*> out;
    ForEachInList(kListEntities, [&](WorldObject* o) {
      if (o->kind == kKindEntityKind10) out.push_back(reinterpret_cast<EntityKind10*>(o));
    });
    return out;
  }
};

TEST_F(EnemyType3Test, ABulletBreaksItIntoAFanOfThreeFragmentsCarryingTheBulletsVelocity) {
  EnemyType3* e = Rocker(100.0f, 50.0f);
  TestBullet* bullet = NewTestBullet(90.0f, 50.0f, 300.0f, -40.0f);
  // Copied after the enemy and the bullet exist and right before the message, so the copy's first
  // draw equals the one the break uses. A draw slipped in between would shift the expected angles.
  RandomGenerator next = Peek();
  const double n = double(RandomGenerator::Next(&next));
  // The fused multiply-add rounds once, so a separate multiply and subtract could differ in the
  // last bit. A draw of 0 gives -1 times kEnemy3Scatter.
  const float base = float(std::fma(n, double(kRandomUnitScale), -1.0)) * kEnemy3Scatter;
  Message(&e->base.base, &bullet->base, kMessageBulletHit, EntitySlot::kOnHit);
  const std::vector<EntityKind10*> fragments = Fragments();
  ASSERT_EQ(fragments.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const WorldObject& f = fragments[i]->base.base;
    // The scatter is the angle of the first fragment, not the middle one: the fan adds 0, 1 and 2
    // steps to it and then wraps the sum.
    const float angle = WrapAngle(double((kEnemy3FanSpread * float(i)) * kEnemy3FanScale + base));
    EXPECT_FLOAT_EQ(float(f.angle), angle);
    EXPECT_NEAR(float(f.vx), 300.0f + std::cos(angle) * kEnemy3FragmentSpeed, 1e-3f);
    EXPECT_NEAR(float(f.vy), -40.0f + std::sin(angle) * kEnemy3FragmentSpeed, 1e-3f);
    EXPECT_FALSE(f.Has(kFlagMaterialising));
    EXPECT_TRUE(f.Has(kFlagCountedEnemy));
  }
  EXPECT_EQ(Cues(), (std::vector<int64_t>{77, 2}));
  EXPECT_TRUE(e->base.base.Has(kFlagDead));
}

TEST_F(EnemyType3Test, AnyOtherSourceKillsItWithoutFragmentsOrTheirCue) {
  EnemyType3* e = Rocker(0.0f, 0.0f);
  WorldObject* blast = NewWorldObject(10.0f, 0.0f, kKindBlast);
  // The slot is the same as for the bullet, so the source and the code alone decide that no fan is
  // made. Cue 77 is missing here, which ties it to the fragments and cue 2 to the death.
  Message(&e->base.base, blast, kMessageBlast, EntitySlot::kOnHit);
  EXPECT_TRUE(Fragments().empty());
  EXPECT_EQ(Cues(), std::vector<int64_t>{2});
  EXPECT_TRUE(e->base.base.Has(kFlagDead));
}

TEST_F(EnemyType3Test, WithNoMemoryForFragmentsTheCueAndTheDeathStillHappen) {
  EnemyType3* e = Rocker(0.0f, 0.0f);
  TestBullet* bullet = NewTestBullet(-10.0f, 0.0f, 300.0f, 0.0f);
  // Must come after the enemy and the bullet are built, since they need memory too.
  ExhaustHeap();
  Message(&e->base.base, &bullet->base, kMessageBulletHit, EntitySlot::kOnHit);
  Release();
  EXPECT_TRUE(Fragments().empty());
  EXPECT_EQ(Cues(), (std::vector<int64_t>{77, 2}));
  EXPECT_TRUE(e->base.base.Has(kFlagDead));
}

TEST_F(EnemyType3Test, ItChasesOnlyBeyondThePullDistanceAndRocksEvenWithoutAPlayer) {
  EnemyType3* e = Rocker(0.0f, 0.0f);
  WorldObject& o = e->base.base;
  o.vx = 10.0f;
  EnemyType3::Update(e);  // no player: no pull, no damping
  EXPECT_FLOAT_EQ(float(o.vx), 10.0f);
  // The phase advances before its sine is taken. In the other order a phase of 0 would leave the
  // angle at 0.
  EXPECT_FLOAT_EQ(float(o.angle), std::sin(kEnemy3PhaseStep));
  NewTestShip(kChasePullDistance, 0.0f);  // exactly at the pull distance: damping only
  EnemyType3::Update(e);
  // The ship lies on +x, so a pull would show up in vx. Getting exactly 10 times the damping
  // proves the distance test is strict.
  EXPECT_FLOAT_EQ(float(o.vx), 10.0f * kEnemy3Damping);
  EXPECT_FLOAT_EQ(float(o.vy), 0.0f);
}

TEST_F(EnemyType3Test, AFragmentAtSpeedZeroStartsOnTheParentWithTheSourceVelocity) {
  EntityKind10* f = Fragment(30.0f, -20.0f, 120.0f, 45.0f, 1.0f, 0.0f);
  EXPECT_FLOAT_EQ(float(f->base.base.x), 30.0f);
  EXPECT_FLOAT_EQ(float(f->base.base.y), -20.0f);
  EXPECT_FLOAT_EQ(float(f->base.base.vx), 120.0f);
  EXPECT_FLOAT_EQ(float(f->base.base.vy), 45.0f);
  *g_frame_delta = 0.0f;  // a zero frame step: no launch offset whatever the speed
  // The launch offset is scaled by the frame step, so even speed 200 moves the start by 200 times
  // 0.
  EntityKind10* g = Fragment(30.0f, -20.0f, 0.0f, 0.0f, 1.0f, 200.0f);
  EXPECT_FLOAT_EQ(float(g->base.base.x), 30.0f);
  EXPECT_FLOAT_EQ(float(g->base.base.y), -20.0f);
}

TEST_F(EnemyType3Test, TheSpinFlipFollowsTheSecondDrawsLowestBit) {
  int flipped = 0, kept = 0;
  for (int i = 0; i < 16; ++i) {
    // Each fragment built advances the real generator, so the copy is taken anew every round. The
    // first draw sets the size of the spin and the second its sign.
    RandomGenerator next = Peek();
    const float spin = float(RandomGenerator::Next(&next)) * kRandomFloatScale * kKind10SpinRange + kKind10SpinBase;
    const bool flip = (RandomGenerator::Next(&next) & 1) == 0;
    EntityKind10* f = Fragment(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 10.0f);
    EXPECT_FLOAT_EQ(float(f->spin), flip ? spin * kSpinFlip : spin);
    (flip ? flipped : kept) += 1;
  }
  // Without both outcomes among the 16 rounds, the comparison above could pass with one branch
  // untested.
  EXPECT_GT(flipped, 0);
  EXPECT_GT(kept, 0);
}

TEST_F(EnemyType3Test, AFragmentThrustsAcrossItsSpinAngleAndSpins) {
  EntityKind10* f = Fragment(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
  const float spin = f->spin;
  EntityKind10::Update(f);
  // Angle 0: the sine drives x (nothing), the cosine drives y.
  EXPECT_FLOAT_EQ(float(f->base.base.vx), 0.0f);
  // Thrust is added first and damped in the same update, hence the product.
  EXPECT_FLOAT_EQ(float(f->base.base.vy), kKind10Thrust * kKind10Damping);
  EXPECT_FLOAT_EQ(float(f->base.base.angle), spin);
}

}  // namespace
}  // namespace ozu::test
