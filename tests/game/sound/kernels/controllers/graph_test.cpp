// A definition blob built into its children: a ramp reaches its limit and triggers a sequencer, whose program
// puts a value into a variable and asks a random controller for a whole number; a sum reads the variable.
#include "tests/game/sound/kernels/controllers/controller_fixture.h"
#include "sound/core/sound_engine.h"
#include "sound/kernels/controllers/controller_factory.h"
#include "sound/kernels/controllers/event_controllers.h"

namespace ozu::test {
namespace {

uint32_t Code(ModuleRecordCode c) { return uint32_t(c); }
uint32_t Op(SequencerOp op) { return uint32_t(op); }

using GraphTest = ControllerTest;

TEST_F(GraphTest, RampTriggersSequencerThatFeedsVariableAndRandom) {
  enum : int32_t { kVariable, kRandom, kSequencer, kRamp, kSum };
  RecordWriter w;
  w.Begin(Code(ModuleRecordCode::kVariableController)).F(0.5f);
  w.Begin(Code(ModuleRecordCode::kRandomValueController)).Const(2.0f).Const(5.0f);
  w.Begin(Code(ModuleRecordCode::kSequencerController)).U(0).U(7);
  w.U(Op(SequencerOp::kPushConstant)).F(7.0f).U(Op(SequencerOp::kPopIntoChild)).U(kVariable);
  w.U(Op(SequencerOp::kMessage)).U(kRandom).U(1);
  w.Begin(Code(ModuleRecordCode::kRampController)).Const(0.0f).Const(0.25f).Const(1.0f).I(kSequencer);
  w.Begin(Code(ModuleRecordCode::kAddController)).U(2).Input(kVariable).Const(1.0f);
  ASSERT_EQ(Build(w), 0u);

  // The builder's placement: 16-aligned slices in child order, the sequencer's 268 bytes included.
  EXPECT_EQ(Controller(kSequencer)->state_offset, 32);
  EXPECT_EQ(Controller(kRamp)->state_offset, 32 + 272);
  EXPECT_EQ(Controller(kSequencer)->table_offset, Controller(kSequencer)->record_offset + 12);
  EXPECT_EQ(std::string(vos::GuestToHost<const char>(Controller(kSum)->name)), "");

  SetUpdatePeriod(375);  // 2 time units per update
  Message(kRamp, 0);
  EXPECT_EQ(Value(kSum), 1.5f);
  Update();
  EXPECT_EQ(Value(kRamp), 0.5f);
  Update();  // the ramp reaches 1.0 and triggers; the sequencer, earlier in the list, runs next update
  EXPECT_EQ(SliceOf<SequencerSlice>(kSequencer)->running, 1);
  EXPECT_EQ(Value(kVariable), 0.5f);
  Update();
  EXPECT_EQ(Value(kVariable), 7.0f);
  EXPECT_EQ(Value(kSum), 8.0f);
  EXPECT_EQ(vos::GuestToHost<SoundEngine>(engine_)->random_seed, 2964338731u);
  EXPECT_EQ(Value(kRandom), 4.0f) << "the first whole-number draw of 2..5 from seed 0";
  Update();
  EXPECT_EQ(Value(kVariable), 7.0f) << "the ramp stays disarmed";
  EXPECT_EQ(TakeAssertions(), 0u);
  EXPECT_EQ(TakeWarnings(), 0u);
}

TEST_F(GraphTest, ConstructionAndDestruction) {
  RecordWriter w;
  w.Begin(Code(ModuleRecordCode::kMultiplyController)).U(2).Const(2.0f).Const(3.0f);
  ASSERT_EQ(Build(w), 0u);
  auto* c = Controller(0);
  EXPECT_EQ(c->record_offset, 4);
  EXPECT_EQ(c->table_offset, 12);
  EXPECT_EQ(TypeFlags(0), kTypeController);
  EXPECT_EQ(FindControllerClass(Code(ModuleRecordCode::kTypedNode4)), nullptr);
  uint32_t object = machine.heap().AllocZeroed(24);
  EXPECT_FALSE(ConstructController(Code(ModuleRecordCode::kTypedNode4), object, module_));
  EXPECT_EQ(vos::GuestToHost<ParamController>(object)->table, 0u);
  CallVirtual(ctx, Child(0), ControllerSlot::kDeletingDestructor, 0u);
  EXPECT_NE(c->table, 0u);
  EXPECT_EQ(CallVirtual<float>(ctx, Child(0), ControllerSlot::kGetValue, object_, 0), 0.0f)
      << "the base class answers after destruction";
}

}  // namespace
}  // namespace ozu::test
