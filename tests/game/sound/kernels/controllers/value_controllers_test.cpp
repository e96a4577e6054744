// The controllers that compute values: arithmetic folds, sine, functions, delta and hold, variable and probe,
// shape and tables.
#include <cmath>
#include <limits>

#include "tests/game/sound/kernels/controllers/controller_fixture.h"
#include "sound/kernels/controllers/controller_constants.h"
#include "sound/kernels/controllers/value_controllers.h"

namespace ozu::test {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
uint32_t Code(ModuleRecordCode c) { return uint32_t(c); }

// NaN counts as equal to NaN here, and 0.0 and -0.0 count as different. Plain == would get both
// wrong for the minimum and maximum cases below, which expect a NaN and a -0.0.
bool SameFloat(float a, float b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return a == b && std::signbit(a) == std::signbit(b);
}

using ArithmeticTest = ControllerTest;

// One record is built per case, in table order, so the case index doubles as the child index when
// the values are read back. All cases share one build and one update.
TEST_F(ArithmeticTest, FoldsTheirInputsInOrder) {
  struct Case {
    ModuleRecordCode code;
    std::vector<float> inputs;
    float expected;
  };
  const Case cases[] = {
      {ModuleRecordCode::kMultiplyController, {2, 3, 4}, 24},
      {ModuleRecordCode::kAddController, {2, 3, 4}, 9},
      {ModuleRecordCode::kMinimumController, {5, kNaN}, kNaN},      // NaN replaces the running value
      {ModuleRecordCode::kMinimumController, {kNaN, 5}, 5},         // and is replaced by the next input
      {ModuleRecordCode::kMinimumController, {3, -1, 2}, -1},
      {ModuleRecordCode::kMaximumController, {-0.0f, 0.0f}, -0.0f},  // -0 - 0 is not negative: -0 stays
      {ModuleRecordCode::kMaximumController, {1, 7, 2}, 7},
  };
  RecordWriter w;
  for (const Case& c : cases) {
    // A fold record carries its input count first and then that many inputs. The count has to
    // match what the inner loop writes.
    w.Begin(Code(c.code)).U(uint32_t(c.inputs.size()));
    for (float f : c.inputs) w.Const(f);
  }
  ASSERT_EQ(Build(w), 0u);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(SameFloat(Value(int32_t(i)), cases[i].expected)) << Value(int32_t(i));
  }
  EXPECT_EQ(TakeAssertions(), 0u);
}

TEST_F(ArithmeticTest, ComputesOncePerUpdateFromLinkedInputs) {
  int32_t a = AddTestChild(2.0f), b = AddTestChild(5.0f), c = AddTestChild(10.0f);
  RecordWriter w;
  w.Begin(Code(ModuleRecordCode::kMultiplyController)).U(2).Input(a).Const(3.0f);
  w.Begin(Code(ModuleRecordCode::kAddController)).U(3).Input(a).Input(b).Input(c);
  ASSERT_EQ(Build(w), 0u);
  // The three test children take indices 0 to 2, so the two records that follow become children 3
  // and 4. Adding a test child above shifts both.
  int32_t multiply = 3, add = 4;
  EXPECT_EQ(Value(multiply), 6.0f);
  EXPECT_EQ(Value(add), 17.0f);
  Log(a).value = 4.0f;
  EXPECT_EQ(Value(multiply), 6.0f) << "the second read of an update is the cached value";
  // The multiply and the add each read a once in this update. The repeated request for the
  // multiply adds no third read, which shows that the cache is kept by the controller doing the
  // fold and not by its input.
  EXPECT_EQ(Log(a).reads, 2u);
  EXPECT_EQ(Log(c).reads, 1u) << "a record of three inputs resolves the third";
  NextUpdate();
  EXPECT_EQ(Value(multiply), 12.0f);
  // The add is not asked again after the update moved on, so the single new read comes from the
  // multiply: 4 x 3 = 12.
  EXPECT_EQ(Log(a).reads, 3u);
}

TEST_F(ArithmeticTest, FeedbackReadsTheHeldPartialValue) {
  // Child 0 adds 1 and its own value: the request that comes back reads the partial fold instead of recursing.
  RecordWriter w;
  // The constant comes first, so the partial fold is 1 when the second input asks child 0 for its
  // own value. The result is 1 + 1 = 2. It stays 2 on later updates because the fold starts afresh
  // and does not carry the previous sum along.
  w.Begin(Code(ModuleRecordCode::kAddController)).U(2).Const(1.0f).Input(0);
  ASSERT_EQ(Build(w), 0u);
  for (int update = 0; update < 3; ++update) {
    EXPECT_EQ(Value(0), 2.0f);
    NextUpdate();
  }
}

TEST_F(ArithmeticTest, BadOutputsAndSourcesAreReported) {
  RecordWriter w;
  // A linked input is written as child index, output index and fallback constant. The 3.0 is what
  // the sum uses when child 40 cannot be found, giving 1 + 3 = 4.
  w.Begin(Code(ModuleRecordCode::kAddController)).U(2).Const(1.0f).I(40).I(0).F(3.0f);  // child 40 does not exist
  w.Begin(Code(ModuleRecordCode::kAddController)).U(1).Const(4.0f);                  // one input only
  ASSERT_EQ(Build(w), 0u);
  EXPECT_EQ(TakeAssertions(), 1u) << "the short record is reported when placed";
  // This must precede the first valid read of child 0. A valid read stores 4 in the slice, and the
  // check for an untouched -1 below would then fail.
  EXPECT_EQ(Value(0, 1), 0.0f);
  EXPECT_EQ(TakeAssertions(), 1u);
  EXPECT_EQ(SliceOf<ValueFirstSlice>(0)->value, -1.0f) << "a bad output leaves the slice alone";
  EXPECT_EQ(Value(0), 4.0f) << "the missing child's constant stands in";
  EXPECT_EQ(TakeAssertions(), 1u);
  EXPECT_EQ(Value(1), 4.0f);
}

using FunctionTest = ControllerTest;

// The phase has a period of 2 and is brought into -1 to 1 by subtracting an even whole number:
// 3.25 - 4 = -0.75 and -2.5 + 2 = -0.5. Both ends stay as they are, so 1 does not turn into -1.
TEST_F(FunctionTest, PhaseReduction) {
  const struct {
    float x, reduced;
  } cases[] = {{0.5f, 0.5f}, {1.0f, 1.0f}, {-1.0f, -1.0f}, {2.5f, 0.5f}, {-2.5f, -0.5f},
               {1.5f, -0.5f}, {3.25f, -0.75f}, {1.25f, -0.75f}, {-3.25f, 0.75f}};
  for (auto c : cases) EXPECT_EQ(ReducePhase(c.x), c.reduced) << c.x;
  EXPECT_TRUE(std::isnan(ReducePhase(kNaN)));
  EXPECT_TRUE(std::isfinite(ReducePhase(3.0e9f))) << "a saturated phase is not meaningful but stays finite";
}

TEST_F(FunctionTest, SineOfReducedPhases) {
  int32_t x = AddTestChild();
  RecordWriter w;
  w.Begin(Code(ModuleRecordCode::kSineController)).Link(x);
  ASSERT_EQ(Build(w), 0u);
  // The update has to advance between calls, otherwise the controller would answer with the value
  // cached for the previous phase. A phase of 1 is half a turn, so 0.5 is the peak and 1.5 the
  // trough.
  auto sine = [&](float phase) {
    Log(x).value = phase;
    NextUpdate();
    return Value(1);
  };
  EXPECT_NEAR(sine(0.5f), 1.0f, 1e-7);
  EXPECT_NEAR(sine(1.0f), 0.0f, 1e-6);
  EXPECT_NEAR(sine(1.5f), -1.0f, 1e-7);
  // Exact equality holds because 3.25 and 1.25 both reduce to -0.75 before the sine is taken. The
  // same goes for the -0.75 below, which reduces to itself.
  EXPECT_EQ(sine(3.25f), sine(1.25f));
  EXPECT_EQ(sine(-0.75f), sine(1.25f));
  EXPECT_TRUE(std::isnan(sine(kNaN)));
}

TEST_F(FunctionTest, StepReciprocalPowerFraction) {
  int32_t x = AddTestChild(), step = AddTestChild(), grid = AddTestChild(), exponent = AddTestChild();
  RecordWriter w;
  w.Begin(Code(ModuleRecordCode::kStepController)).Link(x).Input(step).Input(grid);
  w.Begin(Code(ModuleRecordCode::kReciprocalController)).Link(x);
  w.Begin(Code(ModuleRecordCode::kPowerController)).Link(x).Input(exponent);
  w.Begin(Code(ModuleRecordCode::kFractionController)).Link(x);
  ASSERT_EQ(Build(w), 0u);
  const int32_t kStep = 4, kReciprocal = 5, kPower = 6, kFraction = 7;

  // The expected values fit adding 0.5 to x before it is cut down to a multiple of the step,
  // whatever the step size. With a step of 2, 1.4 becomes 1.9 and gives 0, while 1.5 becomes 2.0
  // and gives 2. Rounding to the nearest multiple would already give 2 for 1.4.
  const struct {
    float x, b, g, expected;
  } grid_cases[] = {
      {2.4f, 1, 0, 2},     {2.5f, 1, 0, 3},     {2.4f, 1, 0.25f, 2},  // a step of 1 ignores the offset
      {2.5f, 1, 0.25f, 3}, {1.0f, 0.5f, 0.25f, 1.25f}, {1.4f, 2, 0, 0},
      {1.5f, 2, 0, 2},     {3.4f, 2, 0, 2},     {-1.2f, 1, 0, 0},  // rounded toward zero
  };
  for (auto c : grid_cases) {
    Log(x).value = c.x;
    Log(step).value = c.b;
    Log(grid).value = c.g;
    NextUpdate();
    EXPECT_EQ(Value(kStep), c.expected) << c.x << " on " << c.b << " from " << c.g;
  }

  // The fraction keeps the sign of x, so -2.75 gives -0.75. The last row is 2 to the 31st, one
  // past the largest int32_t, where a float has no fractional part left.
  const struct {
    float x, reciprocal, fraction;
  } cases[] = {{4.0f, 0.25f, 0.0f},
               {3.75f, 1.0f / 3.75f, 0.75f},
               {-2.75f, 1.0f / -2.75f, -0.75f},
               {-0.0f, kReciprocalOfZero, 0.0f},
               {2147483648.0f, 1.0f / 2147483648.0f, 0.0f}};
  for (auto c : cases) {
    Log(x).value = c.x;
    NextUpdate();
    EXPECT_EQ(Value(kReciprocal), c.reciprocal) << c.x;
    EXPECT_EQ(Value(kFraction), c.fraction) << c.x;
  }

  // The power skips its function (and its exponent) while x stays where it was.
  Log(x).value = kReciprocalOfZero;
  // The power has not been asked for a value in the loops above, so its slice is still as built.
  // An x equal to kReciprocalOfZero counts as unmoved against that fresh state, and the held value
  // comes back without a read of the exponent.
  NextUpdate();
  EXPECT_EQ(Value(kPower), kReciprocalOfZero);
  EXPECT_EQ(Log(exponent).reads, 0u);
  Log(x).value = 2.0f;
  Log(exponent).value = 3.0f;
  NextUpdate();
  EXPECT_EQ(Value(kPower), 8.0f);
  Log(exponent).value = 4.0f;
  NextUpdate();
  // The exponent went from 3 to 4, but x is still 2, so the old 8 stands. The new exponent takes
  // effect once x moves: 3 to the power 4 is 81.
  EXPECT_EQ(Value(kPower), 8.0f);
  Log(x).value = 3.0f;
  NextUpdate();
  EXPECT_EQ(Value(kPower), 81.0f);
  EXPECT_EQ(Log(exponent).reads, 2u);
}

using HoldTest = ControllerTest;

// The delta takes its input when the periodic list runs, so these steps use Update(). The result
// is the change since the last step times the update period: from 5 to 6 with a period of 3 gives
// 3.
TEST_F(HoldTest, DeltaMeasuresTheChangePerStep) {
  int32_t x = AddTestChild(5.0f);
  RecordWriter w;
  w.Begin(Code(ModuleRecordCode::kDeltaController)).Link(x);
  ASSERT_EQ(Build(w), 0u);
  const int32_t delta = 1;
  EXPECT_NE(TypeFlags(delta) & kTypeListPeriodic, 0u);
  Update();
  EXPECT_EQ(Value(delta), 5.0f) << "the first step measures from 0";
  Update();
  EXPECT_EQ(Value(delta), 0.0f);
  Log(x).value = 6.0f;
  SetUpdatePeriod(3);
  Update();
  EXPECT_EQ(Value(delta), 3.0f);
  // The move from 6 to 9 falls in a step whose period is 0, so it is reported as 0. The input is
  // stored all the same, and the next step measures 9 against 9.
  Log(x).value = 9.0f;
  SetUpdatePeriod(0);
  Update();
  EXPECT_EQ(Value(delta), 0.0f) << "a period of 0 gives no change";
  SetUpdatePeriod(1);
  Update();
  EXPECT_EQ(Value(delta), 0.0f) << "but the input was still taken";
}

TEST_F(HoldTest, SampleHoldVariableAndProbe) {
  int32_t x = AddTestChild(1.5f);
  RecordWriter w;
  w.Begin(Code(ModuleRecordCode::kSampleHoldController)).Link(x);
  w.Begin(Code(ModuleRecordCode::kVariableController)).F(0.5f);
  w.Begin(Code(ModuleRecordCode::kMultiplyController)).U(2).Input(x).Const(2.0f);
  w.Begin(Code(ModuleRecordCode::kProbeController)).U(0).Link(3);
  ASSERT_EQ(Build(w), 0u);
  const int32_t hold = 1, variable = 2, multiply = 3, probe = 4;

  EXPECT_EQ(Value(hold), 0.0f);
  // Message 0 is the one that samples. Message 1 raises an assertion and leaves the held value at
  // 0, with no read of x, as the count of two reads further down confirms.
  Message(hold, 1);
  EXPECT_EQ(TakeAssertions(), 1u);
  EXPECT_EQ(Value(hold), 0.0f);
  Message(hold, 0);
  Message(hold, 0);
  EXPECT_EQ(Value(hold), 1.5f);
  EXPECT_EQ(Log(x).reads, 2u) << "two messages sample twice";

  EXPECT_EQ(Value(variable), 0.5f);
  EXPECT_NE(TypeFlags(variable) & kTypePutValue, 0u);
  DspModule::ChildPutValue(ctx, module_, uint32_t(variable), StateBase(), 2.0f);
  EXPECT_EQ(Value(variable), 2.0f) << "a put value answers in the same update";

  Message(probe, 0);
  // The count is taken after the message, so it includes the probe's own request. If the probe had
  // not made the multiply compute, the read below would fetch x again and raise the count.
  uint32_t reads = Log(x).reads;
  EXPECT_EQ(Value(multiply), 3.0f);
  EXPECT_EQ(Log(x).reads, reads) << "the probe made the linked controller compute for this update";
  Message(probe, 1);
  EXPECT_EQ(TakeAssertions(), 1u);
}

using ShapeTest = ControllerTest;

TEST_F(ShapeTest, FoldsAndCurves) {
  int32_t phase = AddTestChild(), curve = AddTestChild(1.0f);
  RecordWriter w;
  w.Begin(Code(ModuleRecordCode::kShapeController)).Link(phase);
  w.Const(0.25f).Const(0.0f).Const(1.0f);  // start point, unused, start level
  w.Const(0.75f).Const(0.0f).Const(0.0f);  // end point, unused, end level
  w.Input(curve);
  ASSERT_EQ(Build(w), 0u);
  const int32_t shape = 2;
  // Between the two points the level follows the remaining share of the way to the end point,
  // raised to the curve. A phase of 1.6 folds to 0.4, and (0.75 - 0.4) / 0.5 = 0.7. At phase 0.5
  // the share is 0.5, so a curve of 2 gives 0.25.
  const struct {
    float phase, curve, expected;
  } cases[] = {
      {0.5f, 1, 0.5f},   {-0.5f, 1, 0.5f},  // negative phases mirror
      {0.1f, 1, 1.0f},   {0.25f, 1, 1.0f}, {0.9f, 1, 0.0f}, {0.75f, 1, 0.0f},
      {1.6f, 1, 0.7f},   // reduced to -0.4, folded to 0.4
      {0.5f, 2, 0.25f},  {0.5f, 0, std::sqrt(0.5f)},  // curve 0 uses the step offset as the exponent
  };
  for (auto c : cases) {
    Log(phase).value = c.phase;
    Log(curve).value = c.curve;
    NextUpdate();
    EXPECT_NEAR(Value(shape), c.expected, 1e-6) << c.phase << " curve " << c.curve;
  }
}

using TableTest = ControllerTest;

TEST_F(TableTest, BreakpointCurve) {
  int32_t x = AddTestChild(), curve = AddTestChild(1.0f);
  RecordWriter w;
  w.Begin(Code(ModuleRecordCode::kBreakpointCurveController)).Link(x).Input(curve).U(3);
  // Each row starts with a position and a level, so the curve rises from 0 at x = 0 to 10 at x = 1
  // and falls back to 0 at x = 2. Rows are in ascending x.
  w.F(0.0f).F(0.0f).I(-1).I(0);
  w.F(1.0f).F(10.0f).I(-1).I(0);
  w.F(2.0f).F(0.0f).I(-1).I(0);
  ASSERT_EQ(Build(w), 0u);
  const int32_t table = 2;
  // The curve value is an exponent on the position within a segment: at x = 0.25 an exponent of 2
  // gives 0.0625 x 10 = 0.625. Outside the points the end level holds. Both end levels are 0, so
  // the NaN row does not tell which end it takes.
  const struct {
    float x, p, expected;
  } cases[] = {{0.25f, 1, 2.5f}, {0.25f, 2, 0.625f}, {-1.0f, 1, 0.0f}, {kNaN, 1, 0.0f},
               {1.0f, 1, 10.0f}, {1.5f, 1, 5.0f},    {2.0f, 1, 0.0f},  {5.0f, 1, 0.0f}};
  for (auto c : cases) {
    Log(x).value = c.x;
    Log(curve).value = c.p;
    NextUpdate();
    uint32_t curve_reads = Log(curve).reads;
    EXPECT_NEAR(Value(table), c.expected, 1e-6) << c.x << " p " << c.p;
    EXPECT_EQ(Log(curve).reads, curve_reads + 1) << "the curve is resolved at the ends too";
  }
}

TEST_F(TableTest, LookupInterpolatesAndCaches) {
  int32_t x = AddTestChild(), offset = AddTestChild(), last = AddTestChild(30.0f);
  RecordWriter w;
  w.Begin(Code(ModuleRecordCode::kTableLookupController)).Link(x).Input(offset).U(3);
  w.Const(10.0f).Const(20.0f).Input(last);
  w.Begin(Code(ModuleRecordCode::kTableLookupController)).Link(x).Const(0.0f).U(2);
  w.Const(1.0f).Const(3.0f);
  ASSERT_EQ(Build(w), 0u);
  const int32_t table = 3, constant_table = 4;
  // The lookup position is x minus the offset, counted in entries: 2.0 - 1.5 = 0.5 lies halfway
  // between 10 and 20 and gives 15. Positions past either end hold the end entry, and NaN goes to
  // the last one. The linked last entry is read just where the result depends on it, so position
  // 1.0 leaves it alone.
  const struct {
    float x, offset, expected;
    bool reads_last;
  } cases[] = {{0.5f, 0, 15, false}, {1.0f, 0, 20, false}, {2.0f, 0, 30, true}, {7.0f, 0, 30, true},
               {-0.1f, 0, 10, false}, {kNaN, 0, 30, true},  {2.0f, 1.5f, 15, false}, {1.0f, kNaN, 30, true}};
  for (auto c : cases) {
    Log(x).value = c.x;
    Log(offset).value = c.offset;
    NextUpdate();
    uint32_t reads = Log(last).reads;
    EXPECT_EQ(Value(table), c.expected) << c.x << " - " << c.offset;
    EXPECT_EQ(Log(last).reads, reads + (c.reads_last ? 1 : 0)) << c.x;
  }
  Log(x).value = 0.5f;
  Log(offset).value = 0.0f;
  NextUpdate();
  // This read also makes 0.5 the x that the constant table remembers. The final check depends on
  // it, because the constant table is not asked again while x is 2.
  EXPECT_EQ(Value(constant_table), 2.0f);
  Log(last).value = 99.0f;
  EXPECT_EQ(Value(table), 15.0f);
  Log(x).value = 2.0f;
  EXPECT_EQ(Value(table), 15.0f) << "a second request in one update is the cached value";

  // An unmoved x recomputes when anything is linked and answers from the slice when nothing is.
  uint32_t offset_reads = Log(offset).reads;
  // Neither x nor the offset moves between these two updates, yet the offset is read in both. A
  // linked entry can change while x stands still, so the table cannot rely on x alone.
  NextUpdate();
  EXPECT_EQ(Value(table), 99.0f);
  NextUpdate();
  EXPECT_EQ(Value(table), 99.0f);
  EXPECT_EQ(Log(offset).reads, offset_reads + 2);
  // The planted 42 tells a stored answer from a computed one. With x back at 0.5 a fresh
  // computation would give 1 + 0.5 x 2 = 2.
  SliceOf<TableSlice>(constant_table)->value = 42.0f;
  Log(x).value = 0.5f;
  NextUpdate();
  EXPECT_EQ(Value(constant_table), 42.0f);
}

}  // namespace
}  // namespace ozu::test
