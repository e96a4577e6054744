// The controllers that move with time or on events: follower, ramp, sequencer, random value, weighted pick,
// spring, smoother and threshold trigger.
#include <cmath>
#include <limits>
#include <set>

#include "tests/game/sound/kernels/controllers/controller_fixture.h"
#include "sound/core/sound_engine.h"
#include "sound/kernels/controllers/controller_constants.h"
#include "sound/kernels/controllers/event_controllers.h"

namespace ozu::test {
namespace {

uint32_t Code(ModuleRecordCode c) { return uint32_t(c); }
uint32_t Op(SequencerOp op) { return uint32_t(op); }
// Program words are plain integers, so a float operand travels as its bit pattern.
uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }
// An update period whose time step is exactly 2 time units (375 x 256 samples at 48 kHz).
constexpr uint16_t kTwoUnitPeriod = 375;

using FollowerTest = ControllerTest;

// The four test children take indices 0 to 3, which puts the follower at 4. Flags 0xC0 mark a
// child that accepts triggers; low has 0x40 and does not.
TEST_F(FollowerTest, RisesHoldsAndFallsWithOneTriggerPerEvent) {
  int32_t goal = AddTestChild(1.0f), high = AddTestChild(0, 0xC0), hold_end = AddTestChild(0, 0xC0),
          low = AddTestChild(0, 0x40);
  RecordWriter w;
  w.Begin(Code(ModuleRecordCode::kFollowerController)).Link(goal).Const(8.0f).Const(4.0f).Const(8.0f);
  w.I(high).I(hold_end).I(low);
  ASSERT_EQ(Build(w), 0u);
  const int32_t follower = 4;
  SetUpdatePeriod(kTwoUnitPeriod);
  // A rise time of 8 units with steps of 2 moves the value by 2 / 8 = 0.25 per update, so it
  // arrives at the goal in the fourth.
  const float rise[] = {0.25f, 0.5f, 0.75f, 1.0f};
  for (float expected : rise) {
    Update();
    EXPECT_EQ(Value(follower), expected);
  }
  EXPECT_EQ(Log(high).triggers, 1u);
  Update();
  EXPECT_EQ(Log(high).triggers, 1u) << "a steady target fires nothing";

  Log(goal).value = 0.0f;
  Update();
  // The hold of 4 units loses 2 in the first update after the goal drops; the second brings it to
  // 0 and fires hold_end.
  EXPECT_EQ(SliceOf<FollowerSlice>(follower)->hold_timer, 2.0f);
  EXPECT_EQ(Log(hold_end).triggers, 0u);
  Update();
  EXPECT_EQ(Log(hold_end).triggers, 1u);
  EXPECT_EQ(Value(follower), 1.0f) << "the fall starts in the update after the hold";
  const float fall[] = {0.75f, 0.5f, 0.25f, 0.0f};
  for (float expected : fall) {
    Update();
    EXPECT_EQ(Value(follower), expected);
  }
  // Reaching 0.0 does address the low child, but its flags lack 0x80, so the result is one warning
  // and no trigger.
  EXPECT_EQ(Log(low).triggers, 0u) << "the low target takes no triggers";
  EXPECT_EQ(TakeWarnings(), 1u);
  // An output the follower does not have answers 0.0 and leaves one report without text.
  EXPECT_EQ(Value(follower, 1), 0.0f);
  EXPECT_EQ(TakeAssertions(), 1u);
}

using RampTest = ControllerTest;

// The first ramp starts at 0.25 and gains 0.25 per unit, so 0.5 per update of 2 units: 0.25, 0.75,
// 1.25, 1.75. Its limit of 1.0 is passed in the second running update.
TEST_F(RampTest, TriggersOnceAtItsLimitUntilRearmed) {
  int32_t target = AddTestChild(0, 0xC0), limit = AddTestChild(1.0f);
  RecordWriter w;
  w.Begin(Code(ModuleRecordCode::kRampController)).Const(0.25f).Const(0.25f).Input(limit).I(target);
  w.Begin(Code(ModuleRecordCode::kRampController)).Const(0.0f).Const(1.0f).Input(limit).I(-1);
  ASSERT_EQ(Build(w), 0u);
  const int32_t ramp = 2, untargeted = 3;
  SetUpdatePeriod(kTwoUnitPeriod);

  Update();
  EXPECT_EQ(Value(ramp), 0.25f) << "a stopped ramp keeps its start value";
  // Output 1 tells whether the ramp is running; message 0 turns it from 0.0 to 1.0.
  EXPECT_EQ(Value(ramp, 1), 0.0f);
  Message(ramp, 0);
  Message(untargeted, 0);
  Update();
  EXPECT_EQ(Value(ramp), 0.75f);
  EXPECT_EQ(Value(ramp, 1), 1.0f);
  EXPECT_EQ(Log(target).triggers, 0u);
  Update();
  EXPECT_EQ(Value(ramp), 1.25f);
  EXPECT_EQ(Log(target).triggers, 1u);
  EXPECT_EQ(Log(target).last_trigger_argument, StateBase());
  Update();
  EXPECT_EQ(Value(ramp), 1.75f) << "the value is not held at the limit";
  EXPECT_EQ(Log(target).triggers, 1u);
  // Three running updates at 1.0 per unit and 2 units each make 6.0.
  EXPECT_EQ(Value(untargeted), 6.0f);
  // The limit is read only while the ramp runs and is armed: in the updates that reach 0.75 and
  // 1.25, but not while stopped and not after the trigger.
  EXPECT_EQ(Log(limit).reads, 2u) << "a ramp without a target never resolves its limit";

  // Message 1 stops the ramp where it stands, 3 sets the value to 0.0, 2 returns it to the start
  // value, and 4 is unknown and reported.
  Message(ramp, 1);
  Update();
  EXPECT_EQ(Value(ramp), 1.75f);
  Message(ramp, 3);
  EXPECT_EQ(Value(ramp), 0.0f);
  Message(ramp, 2);
  EXPECT_EQ(Value(ramp), 0.25f);
  Message(ramp, 4);
  EXPECT_EQ(TakeAssertions(), 1u);
  // Re-armed at or above the limit: a period of 0 moves nothing but still tests the limit.
  Log(limit).value = 0.0f;
  Message(ramp, 0);
  SetUpdatePeriod(0);
  Update();
  EXPECT_EQ(Value(ramp), 0.25f);
  // The value of 0.25 is at or above the limit, now 0.0, so the trigger count goes from 1 to 2
  // without any movement.
  EXPECT_EQ(Log(target).triggers, 2u);
}

// The first ramp begins at 5.0, already above its limit of 1.0, so the first update tries the
// target and the second must stay silent. The other ramp falls from 0.0 and never gets there.
TEST_F(RampTest, TargetWithoutTriggersIsWarnedAndDisarmed) {
  int32_t target = AddTestChild(0, 0x40);
  RecordWriter w;
  w.Begin(Code(ModuleRecordCode::kRampController)).Const(5.0f).Const(1.0f).Const(1.0f).I(target);
  w.Begin(Code(ModuleRecordCode::kRampController)).Const(0.0f).Const(-1.0f).Const(1.0f).I(target);
  ASSERT_EQ(Build(w), 0u);
  Message(1, 0);
  Message(2, 0);
  Update();
  Update();
  EXPECT_EQ(TakeWarnings(), 1u) << "once, then disarmed; the falling ramp never reaches its limit";
  EXPECT_EQ(SliceOf<RampSlice>(1)->armed, 0);
  EXPECT_EQ(Log(target).triggers, 0u);
}

// Runs one sequencer program per test in a fixed set of children, so program words can name
// children by index. The slice is inspected after the run has ended.
class SequencerTest : public ControllerTest {
 protected:
  // Child 0 a test value (0.0), child 1 a test child taking triggers, values and messages, child 2 the program.
  void Run(std::vector<uint32_t> program) {
    source_ = AddTestChild(0.0f);
    // The added bits let the sink take triggers, values and messages, where a default test child
    // has only 0x40.
    sink_ = AddTestChild(0.0f, 0x2C0);
    RecordWriter w;
    w.Begin(Code(ModuleRecordCode::kSequencerController)).U(0).U(uint32_t(program.size()));
    for (uint32_t word : program) w.U(word);
    ASSERT_EQ(Build(w), 0u);
    EXPECT_NE(TypeFlags(kProgram) & kTypeCarriesEvent, 0u);
    // Message 0 starts the program and a single update carries it to its end.
    Message(kProgram, 0);
    Update();
  }
  SequencerSlice* S() { return SliceOf<SequencerSlice>(kProgram); }
  static constexpr int32_t kProgram = 2;
  int32_t source_ = 0, sink_ = 0;
};

TEST_F(SequencerTest, EmptyProgramStopsRewound) {
  Run({});
  EXPECT_EQ(S()->running, 0);
  EXPECT_EQ(S()->pc, 0u);
  EXPECT_EQ(TakeAssertions(), 0u);
}

// Jump operands are word positions in the program, given in the margin, so inserting a word means
// renumbering the targets after it. None of the three conditional jumps may be taken here, which
// puts 10, 20 and 30 in turn.
TEST_F(SequencerTest, ArithmeticCompareAndJumps) {
  // 1.00005 vs 1.0: equal within the tolerance, greater, not less. Each flag chooses whether a marker is put.
  Run({/* 0 */ Op(SequencerOp::kPushConstant), Bits(1.00005f), Op(SequencerOp::kPushConstant), Bits(1.0f),
       /* 4 */ Op(SequencerOp::kCompare),
       /* 5 */ Op(SequencerOp::kJumpIfNotEqual), 11, Op(SequencerOp::kPushConstant), Bits(10.0f),
       Op(SequencerOp::kPopIntoChild), 1,
       /* 11 */ Op(SequencerOp::kJumpIfNotGreater), 17, Op(SequencerOp::kPushConstant), Bits(20.0f),
       Op(SequencerOp::kPopIntoChild), 1,
       /* 17 */ Op(SequencerOp::kJumpIfLess), 23, Op(SequencerOp::kPushConstant), Bits(30.0f),
       Op(SequencerOp::kPopIntoChild), 1,
       /* 23 */ Op(SequencerOp::kPop), Op(SequencerOp::kMultiplyConstant), Bits(3.0f), Op(SequencerOp::kAddConstant),
       Bits(4.0f), Op(SequencerOp::kSubtractConstant), Bits(1.0f), Op(SequencerOp::kDivideConstant), 7, Bits(2.0f),
       Op(SequencerOp::kPopIntoChild), 1, Op(SequencerOp::kJump), 1000});
  ASSERT_EQ(Log(sink_).puts.size(), 4u);
  EXPECT_EQ(Log(sink_).puts[0], 10.0f);
  EXPECT_EQ(Log(sink_).puts[1], 20.0f);
  EXPECT_EQ(Log(sink_).puts[2], 30.0f);
  // The pop removes 1.0 and leaves 1.00005, which becomes 3.00015, 7.00015, 6.00015 and finally
  // 3.000075. The divide has two operand words, and only the second, 2.0, affects the result.
  EXPECT_NEAR(Log(sink_).puts[3], (1.00005f * 3 + 4 - 1) / 2, 1e-6) << "the compare left both values";
  EXPECT_EQ(S()->running, 0) << "a jump past the end ends the run";
  EXPECT_EQ(S()->pc, 0u);
  EXPECT_EQ(S()->depth, 0u);
  EXPECT_EQ(TakeAssertions(), 0u);
}

TEST_F(SequencerTest, ChildOperationsAndDivisionByZero) {
  Run({Op(SequencerOp::kPushConstant), Bits(1.0f), Op(SequencerOp::kDivideChild), 0,  // source is 0.0
       Op(SequencerOp::kPushChild), 0, Op(SequencerOp::kAddChild), 0, Op(SequencerOp::kMessage), 1, 1,
       Op(SequencerOp::kMessage), 1, 5, Op(SequencerOp::kTrigger), 1, Op(SequencerOp::kTrigger), 2,
       Op(SequencerOp::kStop), Op(SequencerOp::kPushConstant), Bits(5.0f)});
  // Ending a run sets the depth to 0 but leaves the stack words in place, so the quotient 1.0 /
  // 0.0 can still be read from the first one.
  EXPECT_TRUE(std::isinf(float(S()->stack[0]))) << "a zero divisor is not reported";
  EXPECT_EQ(Log(sink_).messages, (std::vector<uint32_t>{1, 5})) << "a message beyond the count is still sent";
  EXPECT_EQ(Log(sink_).triggers, 1u);
  EXPECT_EQ(TakeAssertions(), 1u) << "only the message beyond the child's count";
  EXPECT_EQ(S()->running, 0) << "the self-trigger changed nothing and the stop ended the run";
  EXPECT_EQ(S()->depth, 0u);
  // Three operations name the source, yet four reads are expected, so one of them asks the child
  // twice.
  EXPECT_EQ(Log(source_).reads, 4u);
}

// Of 70 pushes, 64 are stored and 6 dropped; 66 pops then empty the stack and miss twice. The add
// and the compare find too few values, 0x1201 is skipped, and opcode 0 ends the run before 3.0 is
// pushed.
TEST_F(SequencerTest, StackBoundsAndBadWords) {
  std::vector<uint32_t> program;
  for (int i = 0; i < 70; ++i) program.insert(program.end(), {Op(SequencerOp::kPushConstant), Bits(float(i))});
  for (int i = 0; i < 66; ++i) program.push_back(Op(SequencerOp::kPop));
  program.insert(program.end(), {Op(SequencerOp::kAddConstant), Bits(1.0f), Op(SequencerOp::kCompare), 0x1201,
                                 Op(SequencerOp::kPushConstant), Bits(2.0f), 0, Op(SequencerOp::kPushConstant),
                                 Bits(3.0f)});
  Run(program);
  EXPECT_EQ(float(S()->stack[63]), 63.0f) << "pushes stop at the stack's room";
  EXPECT_EQ(float(S()->stack[0]), 2.0f) << "the push after the unknown word ran";
  EXPECT_EQ(S()->running, 0) << "opcode 0 ends the run";
  EXPECT_EQ(S()->depth, 0u);
  // 54 pushes at or above 16, 2 pops of an empty stack, the add and the compare, 0x1201 and opcode 0.
  EXPECT_EQ(TakeAssertions(), 54u + 2 + 1 + 1 + 1 + 1);
}

// The last word needs an operand that lies beyond the program, so the run stops there and rewinds
// instead of reading on.
TEST_F(SequencerTest, OperandPastTheEndEndsTheRun) {
  Run({Op(SequencerOp::kPushConstant), Bits(1.0f), Op(SequencerOp::kPushConstant)});
  EXPECT_EQ(S()->running, 0);
  EXPECT_EQ(S()->depth, 0u);
}

using RandomTest = ControllerTest;

uint32_t Seed(uint32_t engine) { return vos::GuestToHost<SoundEngine>(engine)->random_seed; }

// Both controllers draw from the one seed in the engine, so their messages walk a single sequence.
// The exact seeds hold only in this message order and from the zeroed engine made in SetUp.
TEST_F(RandomTest, SharedGeneratorFromSeedZero) {
  RecordWriter w;
  w.Begin(Code(ModuleRecordCode::kRandomValueController)).Const(3.0f).Const(3.0f);
  w.Begin(Code(ModuleRecordCode::kRandomValueController)).Const(2.0f).Const(5.0f);
  ASSERT_EQ(Build(w), 0u);
  EXPECT_EQ(Seed(engine_), 0u);
  Message(0, 0);
  EXPECT_EQ(Seed(engine_), 2964338731u);
  EXPECT_EQ(Value(0), 3.0f) << "a range of one point";
  Message(1, 1);
  EXPECT_EQ(Seed(engine_), 958651118u);
  Message(0, 2);
  EXPECT_EQ(Seed(engine_), 819738377u);
  Message(1, 3);
  EXPECT_EQ(Seed(engine_), 819738377u) << "message 3 draws nothing";
  EXPECT_EQ(Value(1, 1), 0.0f);
  // Two reports are expected: one for message 3, then one for the missing output 1, which is
  // therefore the last.
  auto traces = g_test_traces.Texts();
  EXPECT_EQ(traces.size(), 2u);
  EXPECT_EQ(traces.back(), "Sound random value: no such output");
}

// Message 1 draws whole numbers with both ends included, and a low end of 2.3 is rounded up to 3.
// The seed starts at 0, so the 400 rounds give the same values on each run and the full sets can
// be compared.
TEST_F(RandomTest, IntegerAndStepDraws) {
  RecordWriter w;
  w.Begin(Code(ModuleRecordCode::kRandomValueController)).Const(2.0f).Const(5.0f);
  w.Begin(Code(ModuleRecordCode::kRandomValueController)).Const(2.3f).Const(5.0f);
  w.Begin(Code(ModuleRecordCode::kRandomValueController)).Const(0.0f).Const(3.0f);
  ASSERT_EQ(Build(w), 0u);
  std::set<float> whole, above, steps;
  float previous = 1.0f;
  // The current value is the first float of the slice. It is set to match previous, so that the
  // first step can be compared as well.
  SliceOf<be<float>>(2)[0] = previous;
  for (int i = 0; i < 400; ++i) {
    Message(0, 1);
    whole.insert(Value(0));
    Message(1, 1);
    above.insert(Value(1));
    Message(2, 2);
    float now = Value(2);
    EXPECT_NE(now, previous) << "a step always moves";
    previous = now;
    steps.insert(now);
  }
  EXPECT_EQ(whole, (std::set<float>{2, 3, 4, 5}));
  EXPECT_EQ(above, (std::set<float>{3, 4, 5}));
  EXPECT_EQ(steps, (std::set<float>{0, 1, 2, 3}));
}

TEST_F(RandomTest, StepBelowTheRangeAndEmptyRange) {
  RecordWriter w;
  w.Begin(Code(ModuleRecordCode::kRandomValueController)).Const(4.0f).Const(3.0f);
  ASSERT_EQ(Build(w), 0u);
  // The capture must exist before the message is sent, or the trap line logged by the draw would
  // be missed.
  LogCapture log;
  Message(0, 2);
  // Raised to the low end first; the empty range then divides by zero, which traps and keeps the dividend.
  EXPECT_EQ(Value(0), 5.0f);
  EXPECT_TRUE(log.Contains("tw/td trap hit (type 0)"));
}

using WeightedPickTest = ControllerTest;

// Writes one entry as four constant inputs; the weight is multiplied by the factor when the entry
// is picked, and grows by the recovery when another one is.
RecordWriter& Entry(RecordWriter& w, float value, float weight, float factor, float recovery) {
  return w.Const(value).Const(weight).Const(factor).Const(recovery);
}

// A factor of 0 takes a picked entry out and a recovery of 0 never brings it back, so two picks
// must give both values whatever the seed.
TEST_F(WeightedPickTest, ExhaustsAndRefills) {
  RecordWriter w;
  w.Begin(Code(ModuleRecordCode::kWeightedPickController)).U(2).Const(-1.0f);
  Entry(w, 10.0f, 1.0f, 0.0f, 0.0f);
  Entry(w, 20.0f, 1.0f, 0.0f, 0.0f);
  ASSERT_EQ(Build(w), 0u);
  auto* s = SliceOf<WeightedPickSlice>(0);
  EXPECT_EQ(float(s->weight[0]), 1.0f);
  std::set<float> picked;
  Message(0, 0);
  picked.insert(Value(0));
  Message(0, 0);
  picked.insert(Value(0));
  EXPECT_EQ(picked, (std::set<float>{10.0f, 20.0f}));
  EXPECT_EQ(float(s->weight[0]) + float(s->weight[1]), 0.0f);
  Message(0, 0);
  // The refill makes both weights 1.0 and the pick takes one back to 0.0, leaving a sum of 1.0.
  EXPECT_EQ(float(s->weight[0]) + float(s->weight[1]), 1.0f) << "the third pick refilled first";
  float value = Value(0);
  Message(0, 1);
  EXPECT_EQ(float(s->weight[0]) + float(s->weight[1]), 2.0f);
  EXPECT_EQ(Value(0), value) << "a refill alone keeps the value";
  Message(0, 2);
  EXPECT_EQ(TakeAssertions(), 1u);
}

// Only the middle entry has weight, so the pick is certain. Its weight becomes 1.0 x 0.5, while
// the other two go from 0.0 to 0.5 by their recoveries, which are added after the choice.
TEST_F(WeightedPickTest, RecoveriesCycleFromThePickedEntry) {
  int32_t r0 = AddTestChild(0.5f), r1 = AddTestChild(0.5f), r2 = AddTestChild(0.5f);
  RecordWriter w;
  w.Begin(Code(ModuleRecordCode::kWeightedPickController)).U(3).Const(0.0f);
  w.Const(1.0f).Const(0.0f).Const(1.0f).Input(r0);  // weight 0: never picked
  w.Const(2.0f).Const(1.0f).Const(0.5f).Input(r1);
  w.Const(3.0f).Const(0.0f).Const(1.0f).Input(r2);
  ASSERT_EQ(Build(w), 0u);
  const int32_t pick = 3;
  Message(pick, 0);
  EXPECT_EQ(Value(pick), 2.0f);
  EXPECT_EQ(Log(r0).reads, 1u);
  // The picked entry does not recover in the same pick, so its recovery input is not even read.
  EXPECT_EQ(Log(r1).reads, 0u);
  EXPECT_EQ(Log(r2).reads, 1u);
  auto* s = SliceOf<WeightedPickSlice>(pick);
  EXPECT_EQ(float(s->weight[0]), 0.5f);
  EXPECT_EQ(float(s->weight[1]), 0.5f);
  EXPECT_EQ(float(s->weight[2]), 0.5f);
}

// Entries beyond 24 are dropped with one report at setup. Values equal entry numbers, so a pick of
// the 25th would show as 24.0.
TEST_F(WeightedPickTest, MoreThanTwentyFourEntriesStayInsideTheSlice) {
  RecordWriter w;
  w.Begin(Code(ModuleRecordCode::kWeightedPickController)).U(25).Const(0.0f);
  for (int i = 0; i < 25; ++i) Entry(w, float(i), 1.0f, 1.0f, 0.0f);
  ASSERT_EQ(Build(w), 0u);
  EXPECT_EQ(TakeAssertions(), 1u);
  auto* bytes = SliceOf<uint8_t>(0);
  // The gap from byte 100 to the next multiple of 16 is where a 25th weight would show up.
  for (int i = 100; i < 112; ++i) EXPECT_EQ(bytes[i], 0) << i;
  for (int i = 0; i < 50; ++i) {
    Message(0, 0);
    EXPECT_LT(Value(0), 24.0f);
  }
}

using SmoothingTest = ControllerTest;

TEST_F(SmoothingTest, SpringStepsAndClamps) {
  int32_t goal = AddTestChild(1.0f), stiffness = AddTestChild(), damping = AddTestChild(1e30f);
  RecordWriter w;
  w.Begin(Code(ModuleRecordCode::kSpringFollowerController)).Link(goal).Input(stiffness).Input(damping);
  ASSERT_EQ(Build(w), 0u);
  const int32_t spring = 3;
  SetUpdatePeriod(kTwoUnitPeriod);
  // The pull a is stiffness times the step of 2 units, limited to 0 through 2. From rest with the
  // goal at 1.0, the velocity becomes a and is added whole to the position: 0.25 x 2 gives 0.5 for
  // both.
  const struct {
    float stiffness, damping, velocity, position;
  } cases[] = {
      {0.25f, 1e30f, 0.5f, 0.5f},  // a = 0.5
      {1.5f, 1e30f, 2.0f, 2.0f},   // a = 3 is used as 2
      {-0.5f, 1e30f, 0.0f, 0.0f},  // a negative step gives no pull
      {0.25f, 0.0f, 0.0f, 0.0f},   // no damping time freezes it
      {0.25f, std::numeric_limits<float>::infinity(), 0.5f, 0.5f},
  };
  for (auto c : cases) {
    auto* s = SliceOf<SpringFollowerSlice>(spring);
    // The slice lives on between cases, so each case has to start again from rest.
    s->position = 0.0f;
    s->velocity = 0.0f;
    Log(stiffness).value = c.stiffness;
    Log(damping).value = c.damping;
    Update();
    EXPECT_EQ(Value(spring, 1), c.velocity) << c.stiffness << " " << c.damping;
    EXPECT_EQ(Value(spring, 0), c.position);
  }
  EXPECT_EQ(Value(spring, 2), 0.0f);
  EXPECT_EQ(TakeAssertions(), 1u);
  // Overshoot, then decay.
  Log(stiffness).value = 0.25f;
  Log(damping).value = 4.0f;
  auto* s = SliceOf<SpringFollowerSlice>(spring);
  s->position = 0.0f;
  s->velocity = 0.0f;
  float peak = 0.0f;
  // With a = 0.5 and a damping time of 4 units the spring passes the goal first, and 200 updates
  // leave it time to settle.
  for (int i = 0; i < 200; ++i) {
    Update();
    peak = std::max(peak, Value(spring));
  }
  EXPECT_GT(peak, 1.0f);
  EXPECT_NEAR(Value(spring), 1.0f, 1e-3);
}

TEST_F(SmoothingTest, SmootherConvergesAndKeepsGainsUntilTheCutoffMoves) {
  int32_t input = AddTestChild(1.0f), cutoff = AddTestChild(50.0f);
  RecordWriter w;
  w.Begin(Code(ModuleRecordCode::kLowpassSmootherController)).Link(input).Input(cutoff);
  ASSERT_EQ(Build(w), 0u);
  const int32_t smoother = 2;
  auto* s = SliceOf<LowpassSmootherSlice>(smoother);
  float previous = 0.0f;
  for (int i = 0; i < 400; ++i) {
    Update();
    // The approach to a steady input is one-sided, so the output may never step back.
    EXPECT_GE(Value(smoother), previous);
    previous = Value(smoother);
  }
  EXPECT_NEAR(Value(smoother), 1.0f, 1e-5);
  // With this sum at 1 a steady input passes at its own level; another sum would settle on a
  // scaled one.
  EXPECT_NEAR(2.0f * float(s->feed_gain) + float(s->feedback_gain), 1.0f, 1e-6);
  float feed = s->feed_gain;
  SetUpdatePeriod(4);
  Update();
  EXPECT_EQ(float(s->feed_gain), feed) << "the period alone does not recompute";
  Log(cutoff).value = 0.0f;
  Log(input).value = 5.0f;
  // Read before the update, so the comparison below shows that the input's jump to 5.0 had no
  // effect.
  float held = Value(smoother);
  Update();
  EXPECT_EQ(float(s->feed_gain), 0.0f);
  EXPECT_EQ(Value(smoother), held) << "a cutoff of 0 holds";
}

using ThresholdTest = ControllerTest;

TEST_F(ThresholdTest, SwitchesWithHysteresis) {
  int32_t level = AddTestChild(), hysteresis = AddTestChild(), rise = AddTestChild(0, 0xC0),
          fall = AddTestChild(0, 0xC0);
  RecordWriter w;
  w.Begin(Code(ModuleRecordCode::kThresholdTriggerController)).Link(level).Const(0.0f).Input(hysteresis);
  w.Const(-1.0f).Const(1.0f).I(rise).I(fall);
  ASSERT_EQ(Build(w), 0u);
  const int32_t threshold = 4;
  for (float h : {0.1f, -0.1f}) {
    Log(hysteresis).value = h;
    const struct {
      float level;
      bool on;
      uint32_t rises, falls;
    } steps[] = {{0.05f, false, 0, 0}, {0.2f, true, 1, 0},  {0.05f, true, 1, 0},
                 {-0.05f, true, 1, 0}, {-0.2f, false, 1, 1}, {-0.5f, false, 1, 1}};
    // Only the counts restart; the switch state carries over, which works because the last step
    // leaves it off.
    Log(rise).triggers = Log(fall).triggers = 0;
    for (auto step : steps) {
      Log(level).value = step.level;
      Update();
      EXPECT_EQ(Value(threshold), step.on ? 1.0f : -1.0f) << h << " at " << step.level;
      EXPECT_EQ(Value(threshold), step.on ? 1.0f : -1.0f) << "a second read answers the same";
      // The counts are checked after both reads, so a trigger fired again by reading would be
      // caught here.
      EXPECT_EQ(Log(rise).triggers, step.rises);
      EXPECT_EQ(Log(fall).triggers, step.falls);
    }
  }
  // No band: a level exactly at the threshold never switches.
  Log(hysteresis).value = 0.0f;
  for (float x : {0.0f, 0.0f, 1e-6f, 0.0f, -1e-6f}) {
    Log(level).value = x;
    Update();
  }
  // The counts stand at 1 from the second pass; 1e-6 adds a rise and -1e-6 a fall. No value is
  // read in this loop, so the switching is done by the update itself.
  EXPECT_EQ(Log(rise).triggers, 2u);
  EXPECT_EQ(Log(fall).triggers, 2u);
  EXPECT_EQ(TakeWarnings(), 0u);
}

}  // namespace
}  // namespace ozu::test
