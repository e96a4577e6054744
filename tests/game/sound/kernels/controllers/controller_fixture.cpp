/*
 * Lays out a small sound definition in guest memory by hand and drives its controllers through
 * virtual calls. Test children share one vtable whose functions find the child's log in g_logs
 * through the index held in table_offset, so a test can set the value a child answers and read
 * what it was asked. SetUp runs first, then AddTestChild, then Build, which appends the children
 * made from records to the same list and creates the instance in object_ that the later Value,
 * Message and Update calls work on.
 */
#include "tests/game/sound/kernels/controllers/controller_fixture.h"

#include <cstring>
#include <deque>

#include "sound/common/guest_virtual.h"
#include "sound/core/sound_engine.h"
#include "sound/core/sound_memory.h"
#include "sound/kernels/controllers/controller_factory.h"
#include "sound/kernels/controllers/controller_table.h"
#include "sound/objects/locked_object.h"
#include "sound/objects/inert_module.h"
#include "sound/objects/module_codes.h"
#include "sound/objects/sound_module.h"
#include "vos/memory/guest_global.h"

namespace ozu::test {
namespace {

// The test children keep their log index at +20.
std::deque<TestChildLog> g_logs;

// push_back on a deque leaves references to existing elements valid, so a log reference taken here
// survives later AddTestChild calls, until SetUp clears the list.
TestChildLog& LogOf(ParamController* self) { return g_logs[uint32_t(int32_t(self->table_offset))]; }

}  // namespace
}  // namespace ozu::test

namespace {

using ozu::ParamController;

float TestChildGetValue(ParamController* self, uint32_t, int32_t) {
  auto& log = ozu::test::LogOf(self);
  ++log.reads;
  return log.value;
}
uint32_t TestChildTypeFlags(ParamController* self) { return ozu::test::LogOf(self).flags; }
void TestChildTrigger(ParamController* self, uint32_t argument) {
  auto& log = ozu::test::LogOf(self);
  ++log.triggers;
  log.last_trigger_argument = argument;
}
void TestChildPutValue(ParamController* self, uint32_t, float value) { ozu::test::LogOf(self).puts.push_back(value); }
void TestChildMessage(ParamController* self, uint32_t, uint32_t message) {
  ozu::test::LogOf(self).messages.push_back(message);
}
// Messages 0 and 1 are within this count; the sequencer test sends 5 to provoke one report while
// the message still arrives.
uint32_t TestChildMessageCount(ParamController*) { return 2; }

}  // namespace

VOS_GUEST_FUNCTION(TestChildGetValue);
VOS_GUEST_FUNCTION(TestChildTypeFlags);
VOS_GUEST_FUNCTION(TestChildTrigger);
VOS_GUEST_FUNCTION(TestChildPutValue);
VOS_GUEST_FUNCTION(TestChildMessage);
VOS_GUEST_FUNCTION(TestChildMessageCount);

VOS_GUEST_VTABLE(kTestChildVTable,
                 OZU_CONTROLLER_SLOTS(OZU_CONTROLLER_REPORT_ZERO, OZU_ENTRY(ozu::ParamController::GetStateSize),
                                      OZU_CONTROLLER_REPORT, OZU_ENTRY(TestChildPutValue),
                                      OZU_ENTRY(TestChildMessage), OZU_ENTRY(TestChildMessageCount),
                                      OZU_CONTROLLER_REPORT, OZU_ENTRY(TestChildGetValue),
                                      OZU_ENTRY(TestChildTypeFlags), OZU_ENTRY(TestChildTrigger)));

namespace ozu::test {

void ControllerTest::SetUp() {
  g_logs.clear();
  InstallSoundRecorders();
  engine_ = machine.heap().AllocZeroed(sizeof(SoundEngine));
  *g_sound_engine = engine_;
  // A definition record of 200 bytes: only the words the children read are filled.
  module_ = machine.heap().AllocZeroed(200);
}

// Test children must fill the front of children_, because test_children_ marks where the built
// controllers begin. A child added after Build would be missing from the child table and would
// make Update skip the first built controller.
int32_t ControllerTest::AddTestChild(float value, uint32_t flags) {
  uint32_t object = machine.heap().AllocZeroed(24);
  auto* self = vos::GuestToHost<ParamController>(object);
  ParamController::Construct(self, module_);
  self->table = kTestChildVTable.guest();
  // Taken before the push, so the size is the index the new log is about to get.
  self->table_offset = int32_t(g_logs.size());
  g_logs.push_back(TestChildLog{value, flags});
  children_.push_back(object);
  ++test_children_;
  return int32_t(children_.size() - 1);
}

TestChildLog& ControllerTest::Log(int32_t child) {
  return g_logs[uint32_t(int32_t(Controller(child)->table_offset))];
}

uint32_t ControllerTest::Build(const RecordWriter& records) {
  // Header, a string pool holding one empty name, then the records.
  const std::vector<uint32_t>& words = records.words();
  uint32_t pool_bytes = 4;
  uint32_t size = kSoundDataHeaderSize + pool_bytes + 4 * uint32_t(words.size());
  uint32_t blob = SoundAlloc(ctx, size, 1, 0);
  auto* header = vos::GuestToHost<ObjectBlobHeader>(blob);
  header->magic = kSoundDataMagic;
  header->checksum = kSoundDataUnchecked;
  // The two section fields are lengths that add up: header bytes, then pool bytes, so the records
  // begin at their sum.
  header->section_a = kSoundDataHeaderSize;  // the string pool
  header->section_b = pool_bytes;             // the records
  header->record_count = records.count();
  std::memset(vos::GuestToHost(blob + kSoundDataHeaderSize), 0, pool_bytes);
  auto* out = vos::GuestToHost<be<uint32_t>>(blob + kSoundDataHeaderSize + pool_bytes);
  for (size_t i = 0; i < words.size(); ++i) out[i] = words[i];

  view_ = vos::GuestToHost<SoundData>(SoundOperatorNew(ctx, sizeof(SoundData)));
  ClearBlobView(view_);
  // On a failed parse object_ stays 0 and no record is built, so callers check the status before
  // using the instance.
  uint32_t status = ParseObjectBlob(view_, 0, blob, size);
  if (status != 0) return status;

  // The definition: the record stream is its definition base, the first section its string pool.
  uint32_t records_base = view_->section_b;
  auto* m = vos::GuestToHost<be<uint32_t>>(module_);
  m[DspModule::kRecordsWord / 4] = records_base;
  m[DspModule::kStringPoolWord / 4] = uint32_t(view_->section_a);
  vos::GuestToHost<LockedObject>(module_)->view = vos::HostToGuest(view_);

  // The builder: type word, construction in an arena, PlaceData, next record from its answer.
  uint32_t p = records_base;
  for (uint32_t i = 0; i < view_->record_count; ++i) {
    uint32_t code = *vos::GuestToHost<be<uint32_t>>(p);
    // Controllers by the factory; the other families' children (the positional ones) by the module registry.
    const ControllerClass* c = FindControllerClass(code);
    const vos::GuestVTable* table = c ? c->table : ModuleClassFor(code);
    EXPECT_NE(table, &kInertModuleVTable) << "record code " << code;
    if (table == &kInertModuleVTable) return 1;
    uint32_t bytes = c ? c->object_bytes : ModuleCode(code).module_bytes;
    // The type word sits directly before the object, so the block is 4 bytes longer and the object
    // starts 4 bytes in; 32 object bytes take a block of 36.
    uint32_t object = machine.heap().AllocZeroed(4 + bytes) + 4;
    *vos::GuestToHost<be<uint32_t>>(object - 4) = code;
    if (c)
      EXPECT_TRUE(ConstructController(code, object, module_));
    else
      SoundModule::Construct(vos::GuestToHost<SoundModule>(object), table->guest(), module_);
    children_.push_back(object);
    // PlaceData starts after the code word, at the name offset, and answers the address of the
    // next record. A wrong answer would make the next pass read its code from the middle of a
    // record.
    p = CallVirtual<uint32_t>(ctx, object, ControllerSlot::kPlaceData, p + 4);
  }
  // The chain of answers must end exactly where the written words end: 8 words finish at
  // records_base + 32.
  EXPECT_EQ(p, records_base + 4 * uint32_t(words.size()) - 4 * 0) << "records measured short or long";

  uint32_t table = machine.heap().AllocZeroed(4 * uint32_t(children_.size()) + 4);
  for (size_t i = 0; i < children_.size(); ++i) vos::GuestToHost<be<uint32_t>>(table)[i] = children_[i];
  m[DspModule::kChildTableWord / 4] = table;
  m[DspModule::kChildCountWord / 4] = uint32_t(children_.size());

  uint32_t offset = 0;
  for (uint32_t child : children_) {
    auto* self = vos::GuestToHost<ParamController>(child);
    self->state_offset = int32_t(offset);
    uint32_t bytes = CallVirtual<uint32_t>(ctx, child, ControllerSlot::kGetStateSize);
    // Rounds the next offset up to 16: state sizes of 20 and 8 give offsets 0 and 32, and the next
    // child 48. A child reporting 0 bytes shares its offset with its successor.
    offset = (offset + bytes + 15) & ~15u;
  }

  // One instance: update period 1, its state block, every child set up in child order.
  object_ = machine.heap().AllocZeroed(112);
  uint32_t state = machine.heap().AllocZeroed(offset + 16);
  *vos::GuestToHost<be<uint32_t>>(object_ + kObjectStateBlock) = state;
  SetUpdatePeriod(1);
  // Instance setup comes last because a slice is found through the state block pointer and the
  // child's offset, both stored above.
  for (size_t i = test_children_; i < children_.size(); ++i)
    CallVirtual(ctx, children_[i], ControllerSlot::kInitInstance, object_);
  return 0;
}

uint32_t ControllerTest::Child(int32_t index) const { return children_.at(size_t(index)); }

float ControllerTest::Value(int32_t child, int32_t output) {
  return CallVirtual<float>(ctx, Child(child), ControllerSlot::kGetValue, object_, output);
}
void ControllerTest::Message(int32_t child, uint32_t message) {
  CallVirtual(ctx, Child(child), ControllerSlot::kHandleMessage, object_, message);
}
void ControllerTest::Process(int32_t child) { CallVirtual(ctx, Child(child), ControllerSlot::kProcess, object_); }
uint32_t ControllerTest::TypeFlags(int32_t child) {
  return CallVirtual<uint32_t>(ctx, Child(child), ControllerSlot::kTypeFlags);
}

void ControllerTest::Update() {
  for (size_t i = test_children_; i < children_.size(); ++i)
    if (TypeFlags(int32_t(i)) & kTypeListPeriodic) Process(int32_t(i));
  // The tick moves after the periodic work, so a value read after Update belongs to a new tick and
  // is not answered from the one before.
  NextUpdate();
}
void ControllerTest::NextUpdate() {
  auto* engine = vos::GuestToHost<SoundEngine>(engine_);
  engine->update_tick = engine->update_tick + 1u;
}
void ControllerTest::SetUpdatePeriod(uint16_t period) {
  *vos::GuestToHost<be<uint16_t>>(object_ + kObjectUpdatePeriod) = period;
}
uint32_t ControllerTest::StateBase() const { return StateBlockOf(object_); }

uint32_t ControllerTest::TakeAssertions() {
  uint32_t n = 0;
  for (const std::string& t : g_test_traces.Texts())
    if (t.empty()) ++n;
  // This also drops the reports that have text, so a test that wants to look at those reads them
  // first.
  g_test_traces.Clear();
  return n;
}
uint32_t ControllerTest::TakeWarnings() {
  uint32_t n = g_test_warnings.count;
  g_test_warnings.Clear();
  return n;
}

}  // namespace ozu::test
