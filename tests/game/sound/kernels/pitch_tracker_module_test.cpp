// The pitch tracker's graph child: placement, per-instance set-up, inputs forwarded only on change, messages and
// value queries.
#include "sound/kernels/pitch_tracker_module.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "kernel_fixture.h"
#include "tests/game/sound/sound_hook_recorder.h"
#include "vos/memory/guest_global.h"

namespace ozu::test {

// A linked child's value query (slot 13): output k answers 0.1 x (k + 5); calls are counted.
uint32_t g_child_queries = 0;
float TestChildValue(uint32_t child, uint32_t sound_object, int32_t output) {
  ++g_child_queries;
  return 0.1f * float(output + 5);
}
VOS_GUEST_FUNCTION(TestChildValue);

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Builds by hand the guest objects the module reads: an owner with its record, name string and
// child table, and a sound object holding a state block and a kernel area. Build() must run before
// State() or Kernel() is of any use, since both look at memory that InitInstance fills.
class PitchTrackerModuleTest : public SoundKernelTest {
 protected:
  void SetUp() override {
    InstallSoundRecorders();
    g_child_queries = 0;
    auto& heap = machine.heap();
    owner_ = heap.AllocZeroed(200);
    records_ = heap.AllocZeroed(128);
    // The name starts at byte 4, past the dots, so name_offset 4 must be added to the string base
    // to reach it; the tests expect strings_ + 4.
    strings_ = machine.String("....pitch");
    // Fourteen words make slot 13 the last one. The other slots stay zero, so the value query is
    // the one call this child can answer.
    uint32_t vtable = heap.AllocZeroed(14 * 4);
    vos::GuestToHost<be<uint32_t>>(vtable)[13] = vos::GuestAddressOf<&TestChildValue>();
    child_ = heap.AllocZeroed(16);
    *vos::GuestToHost<be<uint32_t>>(child_) = vtable;
    // The table has a single entry, so source 0 resolves to the child and source 7 has nothing
    // behind it.
    uint32_t table = heap.AllocZeroed(4);
    *vos::GuestToHost<be<uint32_t>>(table) = child_;
    Word(owner_, 12) = records_;
    Word(owner_, 64) = table;
    Word(owner_, 72) = 1;
    Word(owner_, 164) = strings_;

    // The record sits 16 bytes past the base stored in the owner, so a record_offset of 16 shows
    // that the offset is taken from that base.
    record = vos::GuestToHost<PitchTrackerRecord>(records_ + 16);
    record->name_offset = 4;
    SetInput(0, -1, 0, kPitchLevelSmoothing);  // equal to the kernel's start value: never forwarded
    SetInput(1, 0, 2, 0.0f);                   // linked: child 0, output 2 -> 0.7
    SetInput(2, -1, 0, 0.02f);
    SetInput(3, -1, 0, kNaN);  // NaN: forwarded on every update
    SetInput(4, 7, 0, 3.0f);   // no child 7: reported, the constant stands in

    module = machine.New<PitchTrackerModule>();
    module->owner = owner_;
    module->state_offset = 48;
    sound_object_ = heap.AllocZeroed(64);
    state_block_ = heap.Alloc(256, 16);
    // The garbage fill makes bytes that InitInstance leaves unwritten recognisable, as the check
    // of enabled relies on.
    std::memset(vos::GuestToHost(state_block_), 0xA5, 256);
    Word(sound_object_, 44) = state_block_;
    // Raw room for the kernel: offset 32 plus 144 bytes ends at 176, well within the 512 reserved.
    Word(sound_object_, 48) = KernelAddress(NewKernel<uint8_t>(512));
  }
  static be<uint32_t>& Word(uint32_t object, uint32_t at) { return *vos::GuestToHost<be<uint32_t>>(object + at); }
  void SetInput(int i, int32_t source, int32_t argument, float constant) {
    record->inputs[i].source = source;
    record->inputs[i].argument = argument;
    record->inputs[i].constant = constant;
  }
  void Build() {
    // Both placement calls return where the next item may go: the record takes 64 bytes, the
    // kernel 144. InitInstance comes last because it needs the kernel offset and name they store.
    EXPECT_EQ(PitchTrackerModule::PlaceData(module, records_ + 16), records_ + 16 + 64);
    EXPECT_EQ(PitchTrackerModule::PlaceKernel(module, 32), 32u + 144u);
    PitchTrackerModule::InitInstance(module, sound_object_);
  }
  PitchTrackerState* State() { return vos::GuestToHost<PitchTrackerState>(state_block_ + 48); }
  PitchTrackerKernel* Kernel() { return vos::GuestToHost<PitchTrackerKernel>(Word(sound_object_, 48) + 32); }

  PitchTrackerRecord* record = nullptr;
  PitchTrackerModule* module = nullptr;
  uint32_t owner_ = 0, records_ = 0, strings_ = 0, child_ = 0, sound_object_ = 0, state_block_ = 0;
};

TEST_F(PitchTrackerModuleTest, PlacesAndSetsUpItsKernel) {
  Build();
  EXPECT_EQ(int32_t(module->record_offset), 16);
  EXPECT_EQ(uint32_t(module->name), strings_ + 4);
  EXPECT_EQ(int32_t(module->kernel_offset), 32);
  EXPECT_GE(PitchTrackerModule::GetStateSize(module), 33u);
  PitchTrackerKernel* k = Kernel();
  EXPECT_EQ(KernelKind(k->header.kind), KernelKind::kPitchTracker);
  EXPECT_EQ(uint32_t(k->header.owner), strings_ + 4);
  EXPECT_EQ(uint32_t(k->header.channel_count), 1u);
  // Set-up copies the kernel's start values into the state, which is why a constant equal to one
  // is not forwarded even on the first update.
  EXPECT_EQ(float(State()->inputs[0]), float(k->level_smoothing));
  EXPECT_EQ(float(State()->inputs[4]), float(k->excess_gain));
  EXPECT_EQ(State()->enabled, 0xA5);  // left as the instance memory held it

  // Release runs the kernel's destructor through its class table (here a copy), which restores the shared one.
  uint32_t copy = machine.heap().AllocZeroed(4);
  *vos::GuestToHost<be<uint32_t>>(copy) = vos::GuestAddressOf<&DspKernel::Destroy>();
  k->header.class_word = copy;
  PitchTrackerModule::ReleaseInstance(ctx, module, sound_object_);
  EXPECT_EQ(uint32_t(k->header.class_word), DspKernelClassWord());
}

TEST_F(PitchTrackerModuleTest, ForwardsOnlyChangedInputsWhileEnabled) {
  Build();
  PitchTrackerKernel* k = Kernel();
  // The enabled byte still holds garbage after set-up, so the module has to be switched off
  // explicitly first.
  PitchTrackerModule::HandleMessage(ctx, module, sound_object_, 1);
  PitchTrackerModule::Process(ctx, module, sound_object_);
  EXPECT_EQ(k->enabled, 0);
  EXPECT_EQ(g_child_queries, 0u);  // disabled: no input is read
  EXPECT_EQ(float(k->level_floor), kPitchLevelFloor);

  PitchTrackerModule::HandleMessage(ctx, module, sound_object_, 0);
  k->level_smoothing = 42.0f;  // would be overwritten if the unchanged constant were forwarded
  g_test_traces.Clear();
  PitchTrackerModule::Process(ctx, module, sound_object_);
  EXPECT_EQ(k->enabled, 1);
  EXPECT_EQ(float(k->level_smoothing), 42.0f);
  EXPECT_FLOAT_EQ(float(k->pitch_smoothing), 0.7f);
  EXPECT_EQ(float(k->level_floor), 0.02f);
  EXPECT_TRUE(std::isnan(float(k->pitch_rest)));
  EXPECT_EQ(float(k->excess_gain), 3.0f);
  EXPECT_EQ(g_test_traces.count, 1u);  // the missing child 7
  EXPECT_EQ(g_child_queries, 1u);

  // Changes are judged against the state's copy, not the kernel's field: 0.02 still matches the
  // copy, so the 5.0 survives, while NaN never compares equal and overwrites the 1.0.
  k->level_floor = 5.0f;
  k->pitch_rest = 1.0f;
  PitchTrackerModule::Process(ctx, module, sound_object_);
  EXPECT_EQ(float(k->level_floor), 5.0f);
  EXPECT_TRUE(std::isnan(float(k->pitch_rest)));
}

TEST_F(PitchTrackerModuleTest, MessagesAndValueQueries) {
  Build();
  PitchTrackerKernel* k = Kernel();
  // No audio is processed here; the outputs are written by hand to show that queries 0 to 2 read
  // these fields directly.
  k->out_level = 0.25f;
  k->out_pitch = 0.5f;
  k->out_excess = -0.125f;
  EXPECT_EQ(PitchTrackerModule::GetValue(ctx, module, sound_object_, 0), 0.25f);
  EXPECT_EQ(PitchTrackerModule::GetValue(ctx, module, sound_object_, 1), 0.5f);
  EXPECT_EQ(PitchTrackerModule::GetValue(ctx, module, sound_object_, 2), -0.125f);
  g_test_traces.Clear();
  EXPECT_EQ(PitchTrackerModule::GetValue(ctx, module, sound_object_, 3), 0.0f);
  EXPECT_EQ(g_test_traces.count, 1u);

  PitchTrackerModule::HandleMessage(ctx, module, sound_object_, 0);
  PitchTrackerModule::HandleMessage(ctx, module, sound_object_, 2);
  EXPECT_EQ(State()->enabled, 1);
  // One trace came from the query for output 3 and one from message 2, which leaves the enabled
  // state as message 0 set it.
  EXPECT_EQ(g_test_traces.count, 2u);
  PitchTrackerModule::HandleMessage(ctx, module, sound_object_, 1);
  EXPECT_EQ(State()->enabled, 0);
}

}  // namespace
}  // namespace ozu::test
