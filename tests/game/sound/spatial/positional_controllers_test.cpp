// The vector, distance gain, Doppler and closest-point children.
#include <gtest/gtest.h>

#include <cmath>

#include "sound/kernels/controllers/controller_constants.h"
#include "sound/spatial/positional_controllers.h"
#include "tests/game/sound/spatial/spatial_fixture.h"

namespace ozu::test {
namespace {

constexpr uint32_t Code(ModuleRecordCode c) { return uint32_t(c); }

class PositionalTest : public SpatialTest {};

// ---- Vector ----

TEST_F(PositionalTest, VectorTakesItsConstantsAtSetUpAndAnswersLengthAndComponents) {
  // A link of -1 means no source, so the three constants are used. Index 0 answers the length,
  // here 5 from 3 and 4, and indices 1 to 3 the components.
  RecordWriter w;
  w.Begin(Code(ModuleRecordCode::kVectorController)).Const(3).Const(4).Const(0).I(-1);
  ASSERT_EQ(Build(w), 0u);
  EXPECT_EQ(CallVirtual<uint32_t>(ctx, Child(0), ControllerSlot::kGetStateSize), 16u);
  // No update has run yet, so these values come from the set-up alone.
  EXPECT_EQ(Value(0, 0), 5.0f);
  EXPECT_EQ(Value(0, 1), 3.0f);
  EXPECT_EQ(Value(0, 2), 4.0f);
  EXPECT_EQ(Value(0, 3), 0.0f);
  EXPECT_TRUE(Near4(ReadVector(0), {3, 4, 0, 0}, 0.0f));
  EXPECT_EQ(TakeAssertions(), 0u);
  // Indices outside 0 to 3 answer 0 and are reported once each. TakeAssertions also clears the
  // count, so every check starts from zero.
  EXPECT_EQ(Value(0, 4), 0.0f);
  EXPECT_EQ(Value(0, -1), 0.0f);
  EXPECT_EQ(TakeAssertions(), 2u);
  CallVirtual(ctx, Child(0), ControllerSlot::kGetVector, StateBase(), 0u);
  EXPECT_EQ(TakeAssertions(), 1u);
}

TEST_F(PositionalTest, VectorLengthCases) {
  EXPECT_EQ(VectorController::Length(0, 0, 0), 0.0f);
  EXPECT_EQ(std::bit_cast<uint32_t>(VectorController::Length(0, 0, 0)), 0u);
  EXPECT_EQ(VectorController::Length(3, 4, 0), 5.0f);
  EXPECT_NEAR(VectorController::Length(1, 2, 2), 3.0f, 1e-6f);
  EXPECT_NEAR(VectorController::Length(-1e-3f, 0, 0), 1e-3f, 1e-9f);
  // Floats near 1.4e10 are 1024 apart, so the tolerance allows about ten steps.
  EXPECT_NEAR(VectorController::Length(1e10f, 1e10f, 0), 1.41421356e10f, 1e4f);
}

// The children are numbered in the order they are added: source 0, component 1, the linked vector
// 2 and the unlinked one 3.
TEST_F(PositionalTest, VectorFollowsItsLinkedSourceOrItsInputsEveryUpdate) {
  int32_t source = AddVectorChild({1, 2, 2, 8});
  int32_t component = AddTestChild(6.0f);
  RecordWriter w;
  w.Begin(Code(ModuleRecordCode::kVectorController)).Input(component).Const(0).Const(0).I(source);
  w.Begin(Code(ModuleRecordCode::kVectorController)).Input(component).Const(8).Const(0).I(-1);
  ASSERT_EQ(Build(w), 0u);
  EXPECT_EQ(TypeFlags(2) & kTypeListPeriodic, kTypeListPeriodic);
  Update();
  // The linked vector overrides the three inputs, which are never resolved for it.
  EXPECT_NEAR(Value(2, 0), 3.0f, 1e-6f);
  EXPECT_TRUE(Near4(ReadVector(2), {1, 2, 2, 0}, 0.0f));
  // Both vectors name the component as an input, so a single read shows that only the unlinked one
  // fetched it.
  EXPECT_EQ(Log(component).reads, 1u);
  // The length of (6, 8, 0).
  EXPECT_EQ(Value(3, 0), 10.0f);
  SetVector(source, {0, 0, -2, 0});
  Log(component).value = 0.0f;
  Update();
  EXPECT_EQ(Value(2, 0), 2.0f);
  EXPECT_EQ(Value(3, 0), 8.0f);
  // Two updates, two reads: asking for values in between answers from the stored vector and
  // doesn't fetch the source again.
  EXPECT_EQ(Vector(source).reads, 2u);
}

// ---- Distance gain ----

class DistanceGainTest : public PositionalTest {
 protected:
  // Distance from a test child; the other inputs constant.
  void Make(float rolloff, float max_gain, float scale, float reference, float max_distance) {
    distance_ = AddTestChild(0.0f);
    RecordWriter w;
    // The chained calls follow the record's input order, so they can't be rearranged. The distance
    // is child 0 and the gain child 1.
    w.Begin(Code(ModuleRecordCode::kDistanceGainController))
        .Link(distance_)
        .Const(rolloff)
        .Const(max_gain)
        .Const(scale)
        .Const(reference)
        .Const(max_distance);
    ASSERT_EQ(Build(w), 0u);
  }
  float GainAt(float d) {
    Log(distance_).value = d;
    // The gain is computed once per update, so without this step Value would answer with the gain
    // of the previous distance.
    NextUpdate();
    return Value(1);
  }
  int32_t distance_ = 0;
};

TEST_F(DistanceGainTest, InverseDistanceCurveCappedAtTheMaximumGain) {
  // With rolloff, scale and reference all 1 the curve is 1/d, and this maximum distance leaves it
  // without a visible pull-down.
  Make(1, 10, 1, 1, kReciprocalOfZero);
  EXPECT_EQ(float(SliceOf<DistanceGainSlice>(1)->value), 1.0f);
  // The stamp marks the slice as not computed, so the first read works out a gain instead of
  // returning the initial 1.
  EXPECT_EQ(uint32_t(SliceOf<DistanceGainSlice>(1)->stamp), kNeverComputed);
  EXPECT_EQ(GainAt(1), 1.0f);
  EXPECT_EQ(GainAt(2), 0.5f);
  EXPECT_EQ(GainAt(0.5f), 2.0f);
  EXPECT_EQ(GainAt(0), 10.0f) << "the zero denominator answers the division-by-zero value, capped";
  // The curve gives 100 here and the cap brings it to 10.
  EXPECT_EQ(GainAt(0.01f), 10.0f);
  EXPECT_EQ(TakeAssertions(), 0u);
  EXPECT_EQ(Value(1, 1), 0.0f);
  EXPECT_EQ(TakeAssertions(), 1u);
}

TEST_F(DistanceGainTest, AMaximumDistancePullsTheGainDownToZero) {
  Make(1, 10, 1, 1, 5);
  EXPECT_NEAR(GainAt(3), 1.0f / 3 - 0.5f * 0.2f, 1e-6f);
  // 1/4.9 - (3.9/4) x (1/5): the pull-down reaches 0 only at the maximum distance itself.
  EXPECT_NEAR(GainAt(4.9f), 0.0090816f, 1e-5f);
  EXPECT_EQ(GainAt(5), 0.0f);
  // Past the maximum the formula goes negative, 1/6 - (5/4) x (1/5) = -0.083, and is held at 0.
  EXPECT_EQ(GainAt(6), 0.0f);
  // Applying the pull-down here too would raise the gain to 2.025.
  EXPECT_EQ(GainAt(0.5f), 2.0f) << "inside the reference distance the curve stays";
}

TEST_F(DistanceGainTest, ComputesOncePerUpdate) {
  Make(1, 0.25f, 1, 1, kReciprocalOfZero);
  EXPECT_EQ(GainAt(1), 0.25f) << "the maximum gain below the curve";
  Log(distance_).value = 4.0f;
  EXPECT_EQ(Value(1), 0.25f);
  EXPECT_EQ(Log(distance_).reads, 1u);
  NextUpdate();
  // At distance 4 the curve itself gives 0.25, the same as the cap, so the value can't show that a
  // new gain was computed. The read count does.
  EXPECT_EQ(Value(1), 0.25f);
  EXPECT_EQ(Log(distance_).reads, 2u);
}

// ---- Doppler ----

class DopplerTest : public PositionalTest {
 protected:
  void SetUp() override {
    PositionalTest::SetUp();
    // The four sources take indices 0 to 3, which makes the Doppler controller child 4.
    a_ = AddVectorChild();
    b_ = AddVectorChild();
    c_ = AddVectorChild();
    d_ = AddVectorChild();
    RecordWriter w;
    w.Begin(Code(ModuleRecordCode::kDopplerController)).Const(340).I(a_).I(b_).I(c_).I(d_);
    ASSERT_EQ(Build(w), 0u);
  }
  void Run(F4 velocity_difference, F4 position_difference) {
    SetVector(a_, velocity_difference);
    // With b and d at zero, the differences a - b and c - d are just the arguments.
    SetVector(b_, {});
    SetVector(c_, position_difference);
    SetVector(d_, {});
    Update();
  }
  DopplerSlice* Slice() { return SliceOf<DopplerSlice>(4); }
  int32_t a_ = 0, b_ = 0, c_ = 0, d_ = 0;
};

TEST_F(DopplerTest, RadialSpeedBecomesARatioAndAShift) {
  EXPECT_EQ(float(Slice()->ratio), 1.0f);
  // The velocity points back along the line between the positions, so the radial speed is -34 and
  // the ratio 340 / (340 - 34). The shift is the scaled natural logarithm of that ratio, ln 1.1111
  // = 0.10536.
  Run({-34, 0, 0, 0}, {10, 0, 0, 0});
  EXPECT_NEAR(float(Slice()->ratio), 340.0f / 306.0f, 1e-6f);
  EXPECT_NEAR(float(Slice()->shift), kDopplerShiftScale * 0.1053605f, 1e-5f);
  EXPECT_NEAR(Value(4, 1), 1.1111111f, 1e-6f);
  for (int32_t r : {a_, b_, c_, d_}) EXPECT_EQ(Vector(r).reads, 1u);

  Run({0, 34, 0, 0}, {10, 0, 0, 0});  // perpendicular
  EXPECT_EQ(Value(4, 1), 1.0f);
  EXPECT_EQ(Value(4, 0), 0.0f);
  // Two equal positions give no direction to project the velocity on, and the result is the ratio
  // for no radial speed.
  Run({-34, 0, 0, 0}, {0, 0, 0, 0});  // coincident positions
  EXPECT_EQ(Value(4, 1), 1.0f);
}

TEST_F(DopplerTest, TheRadialSpeedIsLimitedToTheSpeedOfSoundAndEachReadToItsRange) {
  Run({-400, 0, 0, 0}, {10, 0, 0, 0});
  // The speed is limited to -340, which leaves 340 / 0. This has to be checked before Value,
  // because reading the ratio writes the limited figure back into the slice.
  EXPECT_TRUE(std::isinf(float(Slice()->ratio)));
  EXPECT_EQ(Value(4, 1), kDopplerRatioMax);
  EXPECT_EQ(Value(4, 0), 2.0f);
  EXPECT_EQ(float(Slice()->ratio), kDopplerRatioMax) << "the limit is stored";

  // Limited to 340, the ratio is 340 / 680 = 0.5; unlimited it would be 340 / 740, about 0.46.
  Run({400, 0, 0, 0}, {10, 0, 0, 0});
  EXPECT_EQ(Value(4, 1), 0.5f);
  EXPECT_NEAR(Value(4, 0), -1.0f, 1e-6f) << "ln 0.5 in octaves";

  EXPECT_EQ(TakeAssertions(), 0u);
  EXPECT_EQ(Value(4, 2), 0.0f);
  EXPECT_TRUE(Near4(ReadVector(4), {0, 0, 0, 0}, 0.0f));
  EXPECT_EQ(TakeAssertions(), 1u);
}

// ---- Closest point on a segment ----

class SegmentTest : public PositionalTest {
 protected:
  void SetUp() override {
    PositionalTest::SetUp();
    // Start, end and query point are children 0 to 2, and the closest point is child 3.
    s_ = AddVectorChild();
    e_ = AddVectorChild();
    q_ = AddVectorChild();
    RecordWriter w;
    w.Begin(Code(ModuleRecordCode::kSegmentClosestPoint)).I(s_).I(e_).I(q_);
    ASSERT_EQ(Build(w), 0u);
  }
  F4 Closest(F4 s, F4 e, F4 q) {
    SetVector(s_, s);
    SetVector(e_, e);
    SetVector(q_, q);
    Update();
    return ReadVector(3);
  }
  int32_t s_ = 0, e_ = 0, q_ = 0;
};

TEST_F(SegmentTest, ClosestPointIsClampedToTheSegment) {
  EXPECT_TRUE(Near4(ReadVector(3), {0, 0, 0, 0}, 0.0f));
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(Value(3, i), 0.0f);
  struct Case {
    F4 s, e, q, want;
  };
  // The position along the segment is t = (q - s).(e - s) / |e - s|^2, held to 0..1: the first
  // three rows give 0.3, 1.5 held to 1 and -0.4 held to 0. In the last row t is 0.5 and w follows
  // it from 1 to 2, but w stays out of the dot products, which would otherwise make t 0.
  const Case cases[] = {
      {{0, 0, 0, 0}, {10, 0, 0, 0}, {3, 5, 0, 0}, {3, 0, 0, 0}},
      {{0, 0, 0, 0}, {10, 0, 0, 0}, {15, 2, 0, 0}, {10, 0, 0, 0}},
      {{0, 0, 0, 0}, {10, 0, 0, 0}, {-4, 1, 0, 0}, {0, 0, 0, 0}},
      {{1, 2, 3, 0}, {1, 2, 3, 0}, {7, -1, 2, 0}, {1, 2, 3, 0}},  // a segment of no length
      {{1, 2, 3, 0}, {5, 2, 3, 0}, {1, 2, 3, 0}, {1, 2, 3, 0}},   // the point on the start
      {{0, 0, 0, 1}, {2, 0, 0, 3}, {1, 1, 0, 0}, {1, 0, 0, 2}},   // w interpolated too
  };
  for (const Case& c : cases) EXPECT_TRUE(Near4(Closest(c.s, c.e, c.q), c.want, 1e-5f));
  // The point (3, 0, 0) has a length and an x of 3, so indices 0 and 1 answer alike.
  Closest({0, 0, 0, 0}, {10, 0, 0, 0}, {3, 5, 0, 0});
  EXPECT_NEAR(Value(3, 0), 3.0f, 1e-5f);
  EXPECT_NEAR(Value(3, 1), 3.0f, 1e-5f);
  EXPECT_EQ(Value(3, 2), 0.0f);
  EXPECT_EQ(TakeAssertions(), 0u);
  EXPECT_EQ(Value(3, 4), 0.0f);
  EXPECT_EQ(Value(3, -1), 0.0f);
  EXPECT_EQ(TakeAssertions(), 2u);
}

TEST_F(PositionalTest, ASegmentLinkPastTheChildrenIsReportedAndReadsNothing) {
  int32_t end = AddVectorChild({4, 0, 0, 0});
  RecordWriter w;
  // Only two children exist, so link 30 has no target. End and query share child 0, so the closest
  // point is the end whatever start is held.
  w.Begin(Code(ModuleRecordCode::kSegmentClosestPoint)).I(30).I(end).I(end);
  ASSERT_EQ(Build(w), 0u);
  Update();
  EXPECT_EQ(TakeAssertions(), 1u);
  EXPECT_TRUE(Near4(ReadVector(1), {4, 0, 0, 0}, 1e-6f));
}

}  // namespace
}  // namespace ozu::test
