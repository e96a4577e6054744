// The walker's rate-limited rolls, direction choices and model matrix; the fuse enemy's fuse; the heading
// enemy's headings, terminal speed, mirrored bounce and outline; EnemyType1's pull and wobble.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "draw/video_mode.h"
#include "enemies_a/fuse_enemy.h"
#include "enemies_a/rattler_enemy.h"
#include "enemies_a/rolling_cube_enemy.h"
#include "enemies_a/tunables.h"
#include "enemies_a/wobbler_enemy.h"
#include "foundation/random.h"
#include "support/world_fixture.h"
#include "vos/memory/guest_heap.h"

namespace ozu::test {
namespace {

// The tests build the walker, the fuse enemy, the heading enemy and EnemyType1 in guest memory,
// step them by calling Update directly and compare the result with the formula each should follow.
// Time comes from g_frame_delta and the tunables, which a test sets before the updates that read
// them. Randomness comes from the shared g_random, so a test either peeks at the coming draw or
// reseeds just before the call that takes it. Where a timer must match exactly, the steps are
// binary fractions such as 0.125, which add up without rounding.
class EnemyClassTest : public WorldTest {
 protected:
  // The caller gives the size in bytes, and the cast relies on T beginning with its world object.
  // Clearing the materialising flag lets a test treat the enemy as fully arrived from its first
  // update.
  template <typename T>
  T* New(float x, float y, uint32_t bytes) {
    auto* e = vos::GuestToHost<T>(vos::GuestNew(bytes));
    const be<float> position[2] = {x, y};
    T::Construct(ctx, e, position);
    reinterpret_cast<WorldObject*>(e)->flags &= ~uint32_t(kFlagMaterialising);
    return e;
  }
  static int CueCount(int64_t cue) {
    int n = 0;
    for (int64_t c : CueDouble::Cues()) n += c == cue;
    return n;
  }
  // The next draw of g_random, without taking it.
  static uint32_t PeekDraw(int ahead = 0) {
    // Drawing from a copy leaves the real sequence where it was. With ahead = 0 this yields the
    // next draw, with 1 the one after it.
    RandomGenerator copy = *g_random;
    uint32_t n = 0;
    for (int i = 0; i <= ahead; ++i) n = RandomGenerator::Next(&copy);
    return n;
  }
};

// ---- EnemyType21 ----

TEST_F(EnemyClassTest, TrackedFloatStepsAtMostItsRateEachWay) {
  *g_frame_delta = 1.0f / kEnemyType21QuarterTurn;  // a rate of one unit per frame each way
  struct Case {
    float target, value, step;
  };
  for (const Case& k : {Case{10.0f, 1.0f, 1.0f}, Case{-10.0f, -1.0f, -1.0f}, Case{0.5f, 0.5f, 0.5f},
                        Case{0.0f, 0.0f, 0.0f}}) {
    // The 9 is a stale step that Step must overwrite, even with 0 when the value is already on
    // target. A target of 10 is approached by 1, while one of 0.5 is reached without overshooting.
    TrackedFloat t{0.0f, k.target, 9.0f};
    TrackedFloat::Step(&t);
    EXPECT_NEAR(float(t.value), k.value, 1e-6f) << k.target;
    EXPECT_NEAR(float(t.step), k.step, 1e-6f) << k.target;
  }
}

TEST_F(EnemyClassTest, WalkersTakeTheirStartingPhasesFromSuccessiveDraws) {
  // Must come before the walkers are made, because each construction takes one draw.
  const uint32_t r1 = PeekDraw(0), r2 = PeekDraw(1);
  auto* a = New<EnemyType21>(0.0f, 0.0f, kEnemyType21Bytes);
  auto* b = New<EnemyType21>(100.0f, 0.0f, kEnemyType21Bytes);
  const float period = g_enemy21_action_period->value;
  // The draw is scaled to a fraction of the action period, so walkers made together do not all
  // step together.
  EXPECT_EQ(float(a->action_timer), float(r1) * kEnemyType21RandomToUnit * period);
  EXPECT_EQ(float(b->action_timer), float(r2) * kEnemyType21RandomToUnit * period);
  EXPECT_EQ(int32_t(a->forbidden), kRollNone);
}

TEST_F(EnemyClassTest, AWalkerChoosesOnTheExactIntervalNeverReversesAndCuesEveryStep) {
  *g_frame_delta = 0.125f;
  g_enemy21_action_period->value = 1.0f;
  auto* w = New<EnemyType21>(0.0f, 0.0f, kEnemyType21Bytes);
  // 0.875 + 0.125 is exactly 1 in binary floating point, so this update lands on the interval
  // itself and tells "reached" from "passed".
  w->action_timer = 0.875f;
  EnemyType21::Update(w);
  EXPECT_NE(int32_t(w->forbidden), kRollNone) << "a timer reaching the interval exactly chooses";
  EXPECT_EQ(float(w->action_timer), 0.0f);
  // A choice every update from here on.
  g_enemy21_action_period->value = 0.125f;
  NewTestShip(300.0f, 200.0f);
  int32_t previous_forbidden = w->forbidden;
  int vertical = 0;
  for (int i = 0; i < 200; ++i) {
    const uint8_t sign = w->roll_sign;
    // Taken before the update, since the targets accumulate and only their change shows which roll
    // moved.
    const float a_target = w->roll_a.target, b_target = w->roll_b.target;
    EnemyType21::Update(w);
    const float dx = w->direction[0], dy = w->direction[1];
    // The direction it now takes is never the one that was forbidden (the reverse of the last).
    const int32_t taken = dx < 0.0f ? kRollLeft : dx > 0.0f ? kRollRight : dy < 0.0f ? kRollDown : kRollUp;
    EXPECT_NE(taken, previous_forbidden) << i;
    // Updated only after the check, which needs the direction forbidden before this step and not
    // the one it sets.
    previous_forbidden = w->forbidden;
    // Exactly one roll target moves by a quarter turn; vertical steps toggle the sign.
    const float da = float(w->roll_a.target) - a_target, db = float(w->roll_b.target) - b_target;
    EXPECT_NEAR(std::fabs(da) + std::fabs(db), kEnemyType21QuarterTurn, 1e-4f);
    // The comparison relies on the two horizontal directions being numbered below the two vertical
    // ones.
    if (taken >= kRollDown) {
      ++vertical;
      EXPECT_NE(w->roll_sign, sign);
    } else {
      EXPECT_EQ(w->roll_sign, sign);
    }
  }
  // Makes sure the sign-toggling branch above was really exercised.
  EXPECT_GT(vertical, 0);
  // The 200 steps of the loop and the one before it.
  EXPECT_EQ(CueCount(kEnemyType21StepCue), 201);
}

TEST_F(EnemyClassTest, AnAimedStepWithEqualDistancesGoesAlongY) {
  // Find a seed whose first draw asks for the aimed choice (4 or 5 of 6).
  uint32_t seed = 1;
  for (;; ++seed) {
    RandomGenerator::Seed(g_random.get(), seed);
    if (PeekDraw() % 6u >= 4u) break;
  }
  auto* w = New<EnemyType21>(0.0f, 0.0f, kEnemyType21Bytes);
  // Seeded again after construction, which takes a draw for the starting phase. Otherwise the
  // update would get the second draw of this seed and might not aim.
  RandomGenerator::Seed(g_random.get(), seed);
  NewTestShip(50.0f, 50.0f);
  // Puts the timer on the interval so that the next update chooses.
  w->action_timer = g_enemy21_action_period->value;
  EnemyType21::Update(w);
  EXPECT_EQ(float(w->direction[0]), 0.0f);
  // The ship at (50, 50) is equally far on both axes, and the tie goes to y. Having stepped up,
  // the walker may not go down next.
  EXPECT_EQ(float(w->direction[1]), 1.0f);
  EXPECT_EQ(int32_t(w->forbidden), kRollDown);
}

TEST_F(EnemyClassTest, TheWalkersModelIsTiltedAndLiftedByItsRolls) {
  auto* w = New<EnemyType21>(30.0f, -20.0f, kEnemyType21Bytes);
  Matrix m;
  EnemyType21::GetModelMatrix(&m, w);
  // Indices 0, 5 and 10 are the diagonal, so without any roll the first three groups of four are
  // those of the identity; the position sits in elements 12 to 14.
  for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(float(m.m[i]), i % 5 == 0 ? 1.0f : 0.0f) << i;
  EXPECT_EQ(float(m.m[12]), 30.0f);
  EXPECT_EQ(float(m.m[13]), -20.0f);
  EXPECT_EQ(float(m.m[14]), 0.0f);
  w->roll_a.value = kEnemyType21QuarterTurn;
  EnemyType21::GetModelMatrix(&m, w);
  // A quarter turn raises the model by the full lift, where an unrolled one stays at height 0.
  EXPECT_FLOAT_EQ(float(m.m[14]), kEnemyType21Lift);
  EXPECT_NEAR(float(m.m[0]), 0.0f, 1e-6f);  // x turned onto z
}

TEST_F(EnemyClassTest, AClassTransformReachesAHostMatrixThroughTheShapeTransform) {
  // The record marks the class as supplying its own matrix, which the shape transform needs in
  // order to reach GetModelMatrix.
  AddClassRecord("EnemyType21")->orientation = kOrientationCustom;
  auto* w = New<EnemyType21>(30.0f, -20.0f, kEnemyType21Bytes);
  // Two different rolls, neither zero, so that a plain placement matrix or swapped rolls could not
  // pass.
  w->roll_a.value = 0.5f;
  w->roll_b.value = -0.25f;
  Matrix direct, through;
  EnemyType21::GetModelMatrix(&direct, w);
  Entity::BuildShapeTransform(ctx, &through, &w->base);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(float(through.m[i]), float(direct.m[i])) << i;
}

// ---- EnemyType22 ----

TEST_F(EnemyClassTest, TheFuseBurnsFromTheLastHitAndFiresWhenExactlyEqual) {
  *g_frame_delta = 0.125f;
  g_enemy22_fuse->value = 0.5f;
  auto* e = New<EnemyType22>(0.0f, 0.0f, kEnemyType22Bytes);
  // Ten updates make 1.25, well past the fuse of 0.5, so a fuse that burned unlit would show.
  for (int i = 0; i < 10; ++i) EnemyType22::Update(ctx, e);
  EXPECT_EQ(float(e->fuse_time), 0.0f) << "an unlit fuse does not burn";
  Message(&e->base.base, &e->base.base, kMessageBulletHit, EntitySlot::kOnHit);
  EXPECT_FALSE(e->base.base.Has(kFlagDead));
  EXPECT_EQ(e->fuse_lit, 1);
  for (int i = 0; i < 3; ++i) EnemyType22::Update(ctx, e);
  // The fuse stands at 0.375, one update short of firing. The second hit puts it back to 0, and
  // the three updates that follow bring it to 0.375 again with the enemy alive.
  Message(&e->base.base, &e->base.base, kMessageBulletHit, EntitySlot::kOnHit);  // lit again
  EXPECT_EQ(float(e->fuse_time), 0.0f);
  for (int i = 0; i < 3; ++i) EnemyType22::Update(ctx, e);
  EXPECT_FALSE(e->base.base.Has(kFlagDead));
  e->base.base.vx = 10.0f;
  ClearRecordedCalls();
  // The fourth update since the last hit brings the time to exactly 0.5, which is enough to fire.
  EnemyType22::Update(ctx, e);
  EXPECT_TRUE(e->base.base.Has(kFlagDead));
  EXPECT_EQ(CueCount(2), 1);
  EXPECT_FLOAT_EQ(float(e->base.base.vx), 10.0f * kEnemyType22Drag) << "still damped in the frame it dies";
}

TEST_F(EnemyClassTest, AnyOtherCodeOnTheFuseEnemyKillsItLitOrNot) {
  for (int32_t code : {int32_t(kMessageBlast), int32_t(kMessageBomb), int32_t(kMessagePlayerContact)}) {
    for (bool lit : {false, true}) {
      auto* e = New<EnemyType22>(0.0f, 0.0f, kEnemyType22Bytes);
      e->fuse_lit = lit;
      Message(&e->base.base, &e->base.base, code, EntitySlot::kOnHit);
      EXPECT_TRUE(e->base.base.Has(kFlagDead)) << code << " " << lit;
    }
  }
}

// ---- EnemyType23 ----

TEST_F(EnemyClassTest, TheTwoLowBitsOfOneDrawPickTheHeading) {
  for (int i = 0; i < 8; ++i) {
    // Peeked before construction, which takes this draw. The low two bits give k from 0 to 3, and
    // each k adds one heading step to the first heading.
    const uint32_t k = PeekDraw() & 3u;
    auto* e = New<EnemyType23>(0.0f, 0.0f, kEnemyType23Bytes);
    const float theta = kEnemyType23FirstHeading + float(k) * kEnemyType23HeadingStep;
    EXPECT_FLOAT_EQ(float(e->heading[0]), std::cos(theta)) << k;
    EXPECT_FLOAT_EQ(float(e->heading[1]), std::sin(theta)) << k;
  }
}

TEST_F(EnemyClassTest, TheHeadingEnemyApproachesItsTerminalSpeed) {
  auto* e = New<EnemyType23>(0.0f, 0.0f, kEnemyType23Bytes);
  for (int i = 0; i < 3000; ++i) EnemyType23::Update(e);
  const float t = g_enemy_type23_thrust->value, d = kEnemyType23Drag;
  const float speed = std::hypot(float(e->base.base.vx), float(e->base.base.vy));
  // Each update adds the thrust and then applies the drag, v = (v + t) * d, which stands still at
  // v = t * d / (1 - d). With t = 10 and d = 0.9 that would be 90, as (90 + 10) * 0.9 = 90.
  EXPECT_NEAR(speed, t * d / (1.0f - d), 1e-2f);
}

TEST_F(EnemyClassTest, AtAnEdgeTheHeadingIsMirroredLikeTheVelocity) {
  auto* e = New<EnemyType23>(0.0f, 0.0f, kEnemyType23Bytes);
  e->heading[0] = 0.6f;
  e->heading[1] = -0.8f;
  e->base.base.vx = 30.0f;
  e->base.base.vy = -40.0f;
  const be<float> normal[2] = {0.0f, 1.0f};
  // Reflection takes away twice the part along the normal: -0.8 becomes 0.8 and -40 becomes 40,
  // while x is untouched. If only the velocity turned, the thrust would drive the enemy back into
  // the edge.
  EnemyType23::OnArenaEdge(e, normal);
  EXPECT_FLOAT_EQ(float(e->heading[0]), 0.6f);
  EXPECT_FLOAT_EQ(float(e->heading[1]), 0.8f);
  EXPECT_FLOAT_EQ(float(e->base.base.vx), 30.0f);
  EXPECT_FLOAT_EQ(float(e->base.base.vy), 40.0f);
}

TEST_F(EnemyClassTest, EveryFourthCornerOfTheRingLiesOnTheOuterRadius) {
  // Constructing one enemy is what fills the shared outline read below.
  New<EnemyType23>(0.0f, 0.0f, kEnemyType23Bytes);
  EXPECT_EQ(*g_enemy23_outline_ready, 1);
  const EnemyType23Outline& t = *g_enemy23_outline;
  for (uint32_t i = 0; i < 32; ++i) {
    // Each segment holds four floats, its start x and y and then its end x and y, so corner i
    // begins at 4 * i. Corners 0, 4, 8 and so on to 28 are the eight outer ones.
    const float r = std::hypot(float(t[4 * i]), float(t[4 * i + 1]));
    EXPECT_NEAR(r, i % 4 == 0 ? kEnemyType23OuterRadius : kEnemyType23Radius, 1e-4f) << i;
    // Segments join: each ends where the next begins, the last at corner 0.
    const uint32_t next = (i + 1) % 32;
    EXPECT_NEAR(float(t[4 * i + 2]), float(t[4 * next]), 1e-4f) << i;
    EXPECT_NEAR(float(t[4 * i + 3]), float(t[4 * next + 1]), 1e-4f) << i;
  }
}

// ---- EnemyType1 ----

TEST_F(EnemyClassTest, EnemyType1sPullGrowsOnlyWithATargetAndItsScalesSumToTwo) {
  auto* e = New<EnemyType1>(0.0f, 0.0f, kEnemyType1Bytes);
  e->base.base.vx = 5.0f;
  for (int i = 0; i < 30; ++i) {
    EnemyType1::Update(ctx, e);
    // What one axis gains the other loses, so the wobble keeps the sum at 2.
    EXPECT_FLOAT_EQ(float(e->base.base.scale_x) + float(e->base.base.scale_y), 2.0f) << i;
  }
  EXPECT_EQ(float(e->pull), kEnemyType1StartPull);
  EXPECT_EQ(float(e->base.base.vx), 5.0f) << "no damping without a target";
  NewTestShip(100.0f, 0.0f);
  EnemyType1::Update(ctx, e);
  // The pull is added first and the damping covers the sum. The pull used is the one from before
  // this update's growth, which the next line sees.
  EXPECT_FLOAT_EQ(float(e->base.base.vx), (5.0f + kEnemyType1StartPull) * kEnemyType1Damping);
  EXPECT_FLOAT_EQ(float(e->pull), kEnemyType1StartPull + kEnemyType1PullGrowth);
}

TEST_F(EnemyClassTest, AtExactlyTheNearDistanceEnemyType1IsDampedButNotPulled) {
  auto* e = New<EnemyType1>(0.0f, 0.0f, kEnemyType1Bytes);
  e->base.base.vx = 8.0f;
  // The ship stands exactly on the limit, which counts as near: no pull is added, but the damping
  // and the growth of the pull still happen.
  NewTestShip(kEnemyType1NearDistance, 0.0f, 1.0f);
  EnemyType1::Update(ctx, e);
  EXPECT_FLOAT_EQ(float(e->base.base.vx), 8.0f * kEnemyType1Damping);
  EXPECT_FLOAT_EQ(float(e->pull), kEnemyType1StartPull + kEnemyType1PullGrowth);
}

}  // namespace
}  // namespace ozu::test
