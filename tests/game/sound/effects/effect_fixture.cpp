/*
 * Supplies the scripted surroundings in which the effect tests run: child modules that answer from
 * a host-side list, a matrix node table that logs calls before passing them on, and a mono source
 * that fills its block with one value. SetUp makes the engine, the owner and the record area;
 * AddChild and AddEffect then collect modules, and Finish writes the child table, lays the effects
 * out and makes the instance. The calls that take an instance go through the effect's guest table
 * and need Finish first. The child list and the node log are shared by all tests in the process,
 * so SetUp empties them.
 */
#include "tests/game/sound/effects/effect_fixture.h"

#include <cstring>
#include <deque>

#include "sound/common/guest_virtual.h"
#include "sound/kernels/controllers/controller_base.h"
#include "sound/common/run_context.h"
#include "sound/core/sound_engine.h"
#include "sound/objects/sound_data.h"

namespace ozu::test {
namespace {

// A deque keeps references to its elements valid when more are pushed, so a TestChild& from
// ChildOf survives a later AddChild.
std::deque<TestChild> g_children;
std::vector<std::string> g_node_calls;

// Finds the script behind a guest object: the word at byte 20, just behind the module base, is an
// index into g_children. It holds for objects made by AddChild, and until the list is cleared.
TestChild& ChildOf(SoundModule* self) {
  return g_children[*vos::GuestToHost<be<uint32_t>>(vos::HostToGuest(self) + 20)];
}

// %g keeps six significant digits and drops trailing zeros, so 0.8660254 is logged as "0.866025"
// and 2.0 as "2". Expected log lines have to be written in that form.
std::string Number(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", double(v));
  return text;
}

}  // namespace

std::vector<std::string>& NodeCalls() { return g_node_calls; }

}  // namespace ozu::test

namespace {

using ozu::MatrixMixNode;
using ozu::SoundModule;

// Logs the selector, so a test can check both how often the value was asked for and with which
// selector.
float TestEffectChildGetValue(SoundModule* self, uint32_t, uint32_t selector) {
  auto& c = ozu::test::ChildOf(self);
  c.selectors.push_back(selector);
  return c.value;
}
// Counts its calls, which lets a test prove that an effect linked its target without asking for
// the type bits.
uint32_t TestEffectChildTypeFlags(SoundModule* self) {
  auto& c = ozu::test::ChildOf(self);
  ++c.flag_reads;
  return c.flags;
}
uint32_t TestEffectChildKind(SoundModule* self, uint32_t) { return ozu::test::ChildOf(self).kind; }
uint32_t TestEffectChildOffset(SoundModule* self, uint32_t) { return ozu::test::ChildOf(self).offset; }
uint32_t TestEffectChildOutKind(SoundModule* self, uint32_t, uint32_t) { return ozu::test::ChildOf(self).out_kind; }
uint32_t TestEffectChildOutOffset(SoundModule* self, uint32_t, uint32_t) {
  return ozu::test::ChildOf(self).out_offset;
}

// Logs first, because the node may be gone once the real destructor has run. Forwarding keeps the
// node count and the memory as they would be without recording.
MatrixMixNode* RecordingDestroy(vos::PPCContext& ctx, MatrixMixNode* self, uint32_t flags) {
  ozu::test::g_node_calls.push_back("destroy " + std::to_string(flags));
  return MatrixMixNode::DeletingDestructor(ctx, self, flags);
}
// The log entry is written before the real setter runs, so it records the request whatever the
// setter returns.
uint32_t RecordingSetEntry(MatrixMixNode* self, uint32_t index, uint32_t kind, uint32_t offset) {
  ozu::test::g_node_calls.push_back("entry " + std::to_string(index) + " " + std::to_string(kind) + " " +
                                    std::to_string(offset));
  return MatrixMixNode::SetEntry(self, index, kind, offset);
}
void RecordingSetSourceLink(vos::PPCContext& ctx, MatrixMixNode* self, uint32_t index, uint32_t kind,
                            uint32_t offset) {
  ozu::test::g_node_calls.push_back("link " + std::to_string(index) + " " + std::to_string(kind) + " " +
                                    std::to_string(offset));
  MatrixMixNode::SetSourceLink(ctx, self, index, kind, offset);
}
uint32_t RecordingSetGain(MatrixMixNode* self, uint32_t j, uint32_t r, uint32_t c, float v) {
  ozu::test::g_node_calls.push_back("gain " + std::to_string(j) + " " + std::to_string(r) + " " +
                                    std::to_string(c) + " " + ozu::test::Number(v));
  return MatrixMixNode::SetGain(self, j, r, c, v);
}
uint32_t RecordingSetGains(MatrixMixNode* self, uint32_t j, uint32_t values) {
  std::string text = "gains " + std::to_string(j);
  // One source's gains are a full matrix of rows times columns: a 4 by 2 node reads 8 floats from
  // the guest address.
  uint32_t n = uint32_t(self->channels_per_source) * self->output_channels;
  for (uint32_t i = 0; i < n; ++i) text += " " + ozu::test::Number(vos::GuestToHost<vos::be<float>>(values)[i]);
  ozu::test::g_node_calls.push_back(text);
  return MatrixMixNode::SetSourceGains(self, j, values);
}

uint8_t MonoSourceProcess(ozu::SoundDspObject* self, uint32_t context, uint32_t) {
  auto* c = vos::GuestToHost<ozu::BlockContext>(context);
  // buffer_index counts floats, not bytes, from the start of the block pool, hence the factor of
  // 4.
  auto* block = vos::GuestToHost<vos::be<float>>(uint32_t(c->block_pool) + 4 * uint32_t(self->buffer_index));
  // The value sits at byte 40, directly behind the DSP object base; a source object has to be laid
  // out to match.
  float value = *vos::GuestToHost<vos::be<float>>(vos::HostToGuest(self) + 40);
  for (uint32_t i = 0; i < ozu::kBlockSamples; ++i) block[i] = value;
  return 1;
}
// Fills the table entries for which the mono source has no work.
void MonoSourceNothing() {}

}  // namespace

VOS_GUEST_FUNCTION(MonoSourceProcess);
VOS_GUEST_FUNCTION(MonoSourceNothing);
// Callers pick entries by position, so the order has to match that of a real DSP object: memory
// assignment is entry 1 and processing entry 4.
VOS_GUEST_VTABLE(kEffectMonoSourceVTable, &vos::GuestEntry<&MonoSourceNothing>,
                 &vos::GuestEntry<&ozu::SoundDspObject::AssignMemory>,
                 &vos::GuestEntry<&ozu::SoundDspObject::ReserveKernelScratch>, &vos::GuestEntry<&MonoSourceNothing>,
                 &vos::GuestEntry<&MonoSourceProcess>);

VOS_GUEST_FUNCTION(TestEffectChildGetValue);
VOS_GUEST_FUNCTION(TestEffectChildTypeFlags);
VOS_GUEST_FUNCTION(TestEffectChildKind);
VOS_GUEST_FUNCTION(TestEffectChildOffset);
VOS_GUEST_FUNCTION(TestEffectChildOutKind);
VOS_GUEST_FUNCTION(TestEffectChildOutOffset);
VOS_GUEST_FUNCTION(RecordingDestroy);
VOS_GUEST_FUNCTION(RecordingSetEntry);
VOS_GUEST_FUNCTION(RecordingSetSourceLink);
VOS_GUEST_FUNCTION(RecordingSetGain);
VOS_GUEST_FUNCTION(RecordingSetGains);

// Entries 0 and 5 to 8 are the recorders; the others are the matrix node's own functions. The
// positions must equal those of the real node table, because the effects call by index.
VOS_GUEST_VTABLE(kRecordingNodeVTable, &vos::GuestEntry<&RecordingDestroy>,
                 &vos::GuestEntry<&MatrixMixNode::AssignMemory>, &vos::GuestEntry<&MatrixMixNode::WalkInputs>,
                 &vos::GuestEntry<&MatrixMixNode::Unsupported>, &vos::GuestEntry<&MatrixMixNode::Process>,
                 &vos::GuestEntry<&RecordingSetEntry>, &vos::GuestEntry<&RecordingSetSourceLink>,
                 &vos::GuestEntry<&RecordingSetGain>, &vos::GuestEntry<&RecordingSetGains>,
                 &vos::GuestEntry<&MatrixMixNode::ClearConstructFlag>);

namespace {
using S = ozu::SoundModuleSlot;
using vos::GuestEntry;
}  // namespace
// Each function is paired with a named slot here, while the tables above go by position.
vos::GuestVTable kTestEffectChildVTable("kTestEffectChildVTable",
                                        ozu::ModuleTable({{S::GetValue, &GuestEntry<&TestEffectChildGetValue>},
                                                          {S::TypeFlags, &GuestEntry<&TestEffectChildTypeFlags>},
                                                          {S::SourceKind, &GuestEntry<&TestEffectChildKind>},
                                                          {S::SourceOffset, &GuestEntry<&TestEffectChildOffset>},
                                                          {S::OutputOffset, &GuestEntry<&TestEffectChildOutOffset>},
                                                          {S::OutputKind, &GuestEntry<&TestEffectChildOutKind>}}));

namespace ozu::test {

uint32_t RecordingNodeTable() { return kRecordingNodeVTable.guest(); }
uint32_t MonoSourceTable() { return kEffectMonoSourceVTable.guest(); }

// Covers classes 1 to 13 and gives nullptr for others. AddEffect uses the result without a check,
// so it must be called with a class in that range.
const vos::GuestVTable* VTableOf(uint32_t k) {
  switch (k) {
    case 1: return &kSizedEffect01VTable;
    case 2: return &kSizedEffect02VTable;
    case 3: return &kSizedEffect03VTable;
    case 4: return &kSizedEffect04VTable;
    case 5: return &kSizedEffect05VTable;
    case 6: return &kSizedEffect06VTable;
    case 7: return &kSizedEffect07VTable;
    case 8: return &kSizedEffect08VTable;
    case 9: return &kSizedEffect09VTable;
    case 10: return &kSizedEffect10VTable;
    case 11: return &kSizedEffect11VTable;
    case 12: return &kSizedEffect12VTable;
    case 13: return &kSizedEffect13VTable;
    default: return nullptr;
  }
}

void EffectTest::SetUp() {
  g_children.clear();
  g_node_calls.clear();
  InstallSoundRecorders();
  *g_matrix_node_count = 0u;
  // The listener's layout: five speakers around the front, fully focused from distance 2 on.
  engine_ = machine.heap().AllocZeroed(sizeof(SoundEngine));
  *g_sound_engine = engine_;
  auto* engine = vos::GuestToHost<SoundEngine>(engine_);
  engine->speaker_count = 5;
  engine->layout_value = 2.0f;
  const float angles[5] = {-0.6f, -0.2f, 0.0f, 0.2f, 0.6f};
  for (int k = 0; k < 5; ++k) {
    engine->speaker_positions[k] = angles[k];
    // The weights run from 0.1 to 0.5, all different, so a mixed-up speaker shows in a fully
    // diffuse matrix. Matrix columns are not in speaker order: the quad panner test expects 0.2,
    // 0.4, 0.3, 0.1, 0.5.
    engine->speaker_weights[k] = 0.1f * float(k + 1);
  }
  engine->layout_gain = 1.0f;
  engine->layout_mode = 1;
  // With the flag at 0 a panner keeps its gains even if a test moves a speaker; the test sets it
  // to 1 to have them computed again.
  engine->layout_changed = 0;
  owner_ = machine.heap().AllocZeroed(sizeof(LockedObject));
  // The parameter blocks are packed one after another from the start of this area, so those of one
  // test must fit in its 16384 bytes together.
  records_ = machine.heap().AllocZeroed(0x4000);
  // One zero word of names: identifier 0 names an empty text.
  uint32_t pool = machine.heap().AllocZeroed(16);
  auto* view = machine.New<SoundData>();
  view->section_a = pool;
  view->section_b = pool + 4;
  auto* owner = vos::GuestToHost<LockedObject>(owner_);
  owner->records = records_;
  owner->view = vos::HostToGuest(view);
}

// Also called in mid-test by LinkUpVariants, which needs the child indices to start at 0 again for
// each case.
void EffectTest::TearDown() { g_children.clear(); }

// Returns the child's position in the link table, which is the number a block uses to name it as
// an operand source, an input or a target.
int32_t EffectTest::AddChild(const TestChild& child) {
  uint32_t object = machine.heap().AllocZeroed(24);
  SoundModule::Construct(vos::GuestToHost<SoundModule>(object), kTestEffectChildVTable.guest(), owner_);
  *vos::GuestToHost<be<uint32_t>>(object + 20) = uint32_t(g_children.size());
  // The index written above is the list size before this push, so it names the entry added here.
  g_children.push_back(child);
  children_.push_back(object);
  return int32_t(children_.size() - 1);
}

TestChild& EffectTest::Child(int32_t index) { return ChildOf(vos::GuestToHost<SoundModule>(children_.at(index))); }

// Appends the block to the record area, builds the effect object and lets the class parse the
// block. Parse returns the address behind the block, which must agree with the number of words
// written; a wrong operand count in a test shows up there.
SizedEffect* EffectTest::AddEffect(uint32_t k, const BlockWriter& body) {
  uint32_t block = records_ + cursor_;
  auto* w = vos::GuestToHost<be<uint32_t>>(block);
  w[0] = 0u;
  for (size_t i = 0; i < body.words.size(); ++i) w[i + 1] = body.words[i];
  // Moved on before Parse, so that the check below can compare the returned end with it.
  cursor_ += 4 * uint32_t(body.words.size() + 1);
  uint32_t object = machine.heap().AllocZeroed(sizeof(SizedEffect));
  auto* e = vos::GuestToHost<SizedEffect>(object);
  SoundModule::Construct(&e->base, VTableOf(k)->guest(), owner_);
  uint32_t end = CallVirtual<uint32_t>(ctx, object, SoundModuleSlot::Parse, block);
  next_block_.push_back(end);
  EXPECT_EQ(end, records_ + cursor_) << "class " << k << " measured its block differently";
  effects_.push_back(e);
  return e;
}

// Places every effect added so far and makes a new instance. It may be called again after more
// effects are added: all of them are then placed afresh, and the former instance with its state is
// left behind.
void EffectTest::Finish(bool with_state, uint32_t extra_state) {
  // The extra word keeps the size above zero when a test has no children.
  uint32_t table = machine.heap().AllocZeroed(4 * uint32_t(children_.size()) + 4);
  for (size_t i = 0; i < children_.size(); ++i) vos::GuestToHost<be<uint32_t>>(table)[i] = children_[i];
  auto* m = vos::GuestToHost<be<uint32_t>>(owner_);
  m[DspModule::kChildTableWord / 4] = table;
  m[DspModule::kChildCountWord / 4] = uint32_t(children_.size());
  uint32_t slots = 0, state = 0;
  for (SizedEffect* e : effects_) {
    e->base.slot_offset = slots;
    // Slot areas start at multiples of 16: a 12-byte slot at 0 puts the next effect at 16, a
    // 104-byte slot at 112.
    slots = (slots + Call(e, SoundModuleSlot::SlotSize) + 15) & ~15u;
    // Each placement returns the next free offset, which is passed on to the next effect. An
    // effect that refuses placement returns the offset it was given.
    state = CallVirtual<uint32_t>(ctx, vos::HostToGuest(e), SoundModuleSlot::PlaceState, state);
  }
  instance_ = machine.heap().AllocZeroed(sizeof(SoundObject));
  auto* obj = vos::GuestToHost<SoundObject>(instance_);
  obj->slot_area = machine.heap().AllocZeroed(slots + 16);
  // The extra bytes lie behind the effects' nodes, where a test can put DSP objects of its own.
  obj->state_area = with_state ? machine.heap().AllocZeroed(state + extra_state + 16) : 0u;
}

uint32_t EffectTest::Call(SizedEffect* e, SoundModuleSlot slot) {
  return CallVirtual<uint32_t>(ctx, vos::HostToGuest(e), slot);
}
// Has to come before Connect and Process, which work on the node and the slot state set up here.
void EffectTest::Init(SizedEffect* e) {
  CallVirtual(ctx, vos::HostToGuest(e), SoundModuleSlot::SetUpInstance, instance_);
}
void EffectTest::Connect(SizedEffect* e) { CallVirtual(ctx, vos::HostToGuest(e), SoundModuleSlot::Connect, instance_); }
void EffectTest::Process(SizedEffect* e) {
  CallVirtual(ctx, vos::HostToGuest(e), SoundModuleSlot::Periodic, instance_);
}
void EffectTest::Release(SizedEffect* e) {
  CallVirtual(ctx, vos::HostToGuest(e), SoundModuleSlot::ReleaseInstance, instance_);
}

// Meaningful after Finish and with a state area. It does not apply to class 4, which keeps its
// object's address in its slot.
uint32_t EffectTest::NodeAddress(SizedEffect* e) {
  return vos::GuestToHost<SoundObject>(instance_)->state_area + uint32_t(e->object_offset);
}
// Gains are stored output by output, then row by row. In a 5 by 6 matrix, output 1, row 2, column
// 3 is at (1 x 5 + 2) x 6 + 3 = 45. The indices are not range-checked.
float EffectTest::Gain(SizedEffect* e, uint32_t output, uint32_t row, uint32_t column) {
  MatrixMixNode* n = Node(e);
  return n->TargetGains()[(output * uint32_t(n->channels_per_source) + row) * uint32_t(n->output_channels) + column];
}
// Gives the raw bits, for slot words that hold an address or where a float comparison would be too
// loose.
uint32_t EffectTest::SlotWordBits(SizedEffect* e, uint32_t index) {
  return vos::GuestToHost<be<uint32_t>>(SoundModule::SlotPointer(&e->base, instance_))[index];
}
float EffectTest::SlotWord(SizedEffect* e, uint32_t index) { return std::bit_cast<float>(SlotWordBits(e, index)); }
void EffectTest::SetSlotWord(SizedEffect* e, uint32_t index, uint32_t word) {
  vos::GuestToHost<be<uint32_t>>(SoundModule::SlotPointer(&e->base, instance_))[index] = word;
}

// Needs a node that Init has already laid out, as it overwrites the table word inside it. Clearing
// the log leaves out whatever was recorded earlier.
void EffectTest::RecordNodeCalls(SizedEffect* e) {
  Node(e)->base.table = kRecordingNodeVTable.guest();
  g_node_calls.clear();
}

// A trace without text counts as an assertion; TakeTraces collects the ones with text. Either call
// empties the whole recorder, so traces of the other kind are dropped with it.
uint32_t EffectTest::TakeAssertions() {
  uint32_t n = 0;
  for (const std::string& t : g_test_traces.Texts())
    if (t.empty()) ++n;
  g_test_traces.Clear();
  return n;
}
std::vector<std::string> EffectTest::TakeTraces() {
  std::vector<std::string> texts;
  for (const std::string& t : g_test_traces.Texts())
    if (!t.empty()) texts.push_back(t);
  g_test_traces.Clear();
  return texts;
}

}  // namespace ozu::test
