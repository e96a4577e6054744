/*
 * Registers test module classes under borrowed type codes, loads small text definitions that use
 * them, and checks which virtual slots the engine calls, in what order and with which arguments.
 * Recording modules append to the shared g_calls log, and the fixture turns that log into
 * name:slot strings and empties it, so a test clears it just before the step it wants to observe.
 * Play, stop and pause requests need a Drain() before their effect shows; Update() then runs the
 * passes, and Service() handles stopped instances and queued definitions. A separate chain module
 * runs a real soft clip kernel, so the DSP path is checked on sample values and not through the
 * log.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sound/objects/inert_module.h"
#include "sound/api/object_manager.h"
#include "sound/common/guest_virtual.h"
#include "sound/kernels/kernel_chain.h"
#include "sound/kernels/shaping_kernels.h"
#include "sound/objects/module_codes.h"
#include "sound/objects/sound_data.h"
#include "tests/game/sound/sound_definition_fixture.h"
#include "tests/game/sound/sound_hook_recorder.h"
#include "vos/memory/guest_heap.h"

namespace ozu::test {
namespace {

// Modules that note every pass slot they are called through, one code per role (a class's flags never change):
// none, early periodic, periodic, pre-active, active, per-update. Any payload; a 4-byte slot.
// None is a controller code: the build makes those controllers whatever is registered.
constexpr uint32_t kRecordingCodes[] = {127, 128, 129, 130, 131, 176};
// Entry i belongs to kRecordingCodes[i] and is what RecordingFlags<i> returns, so the two arrays
// must keep the same order.
constexpr uint32_t kRecordingFlags[] = {0,
                                        TypeListEarlyPeriodic,
                                        TypeListPeriodic,
                                        TypeListPreActive,
                                        TypeListActive,
                                        TypeOutput | TypeEventPort};
// A module owning a DSP object whose chain holds one soft clip; its active work runs the chain twice.
constexpr uint32_t kChainCode = 115;
// Layout used by ChainSetUp: the DSP object at byte 0, its kernel table at 40 and the soft clip
// kernel at 48, which leaves 48 bytes for the kernel.
constexpr uint32_t kChainStateSize = 96;

// One logged virtual call. The module is kept as a guest address and the slot as the number baked
// into Record; only the visit test looks at extra.
struct Call {
  uint32_t module;
  uint32_t slot;
  uint32_t argument;
  uint32_t extra;
};
// Global because the guest functions receive just a context and a module, never the fixture.
// Entries of all modules and instances land here in call order.
std::vector<Call> g_calls;

// One parse function serves many codes, so it reads the code from the word just before the module
// to look up the payload size. It skips the whole payload, name word included, and returns the
// address after it.
uint32_t RecordingParse(vos::PPCContext& ctx, SoundModule* self, uint32_t payload) {
  SoundModule::ParseName(self, payload);
  uint32_t code = *vos::GuestToHost<be<uint32_t>>(vos::HostToGuest(self) - 4);
  return payload + ModuleCode(code).payload_bytes;
}
// The role is a template parameter, so every role gets a function address of its own to put in its
// table.
template <uint32_t Role>
uint32_t RecordingFlags(vos::PPCContext& ctx, SoundModule* self) {
  return kRecordingFlags[Role];
}
uint32_t RecordingSlotSize(vos::PPCContext& ctx, SoundModule* self) { return 4; }
// The slot number is fixed at compile time, so a table entry can only log the number it was
// instantiated with. RecordingTable must therefore pair each number with the matching slot name,
// such as 9 with Active.
template <uint32_t Slot>
void Record(vos::PPCContext& ctx, SoundModule* self, uint32_t argument, uint32_t extra) {
  g_calls.push_back({vos::HostToGuest(self), Slot, argument, extra});
  // Active work reports itself through this counter; the pass order test relies on it when it
  // expects an activity count of 1 for its single active module.
  if (Slot == uint32_t(SoundModuleSlot::Active)) *g_activity_counter = *g_activity_counter + 1u;
}

uint32_t ChainState(SoundModule* self) { return reinterpret_cast<StateModule*>(self)->state_offset; }
// Receives the running offset in the state area, remembers it and returns the first byte after
// this module's state: an offset of 0 is stored as 0 and gives back 96.
uint32_t ChainPlace(vos::PPCContext& ctx, SoundModule* self, uint32_t offset) {
  reinterpret_cast<StateModule*>(self)->state_offset = offset;
  return offset + kChainStateSize;
}
uint32_t ChainSlotSize(vos::PPCContext& ctx, SoundModule* self) { return 4; }
uint32_t ChainFlags(vos::PPCContext& ctx, SoundModule* self) { return TypeListActive; }
uint32_t ChainKind(vos::PPCContext& ctx, SoundModule* self) { return kModuleOwnsDspObject; }
uint32_t ChainOffset(vos::PPCContext& ctx, SoundModule* self) { return ChainState(self); }
// Builds the DSP object inside the instance's state. The table offset is written before
// KernelTable() is used, so that the one entry lands at byte 40.
void ChainSetUp(vos::PPCContext& ctx, SoundModule* self, uint32_t instance) {
  uint32_t state = SoundModule::StatePointer(self, instance);
  auto* object = vos::GuestToHost<SoundDspObject>(state);
  SoundDspObject::Construct(object, self->name, 1);
  object->kernel_table_offset = 40;
  object->kernel_count = 1;
  // The entry holds an offset, to which the module's own placement is added, while Init below
  // takes the absolute address of the same kernel. Moving the kernel means changing both 48s.
  object->KernelTable()[0] = {uint32_t(KernelKind::kSoftClip), ChainState(self) + 48};
  SoftClipKernel::Init(vos::GuestToHost<SoftClipKernel>(state + 48), vos::HostToGuest(self), 1);
}
// The block context is taken from 4 bytes into the instance. If the second run did any work, the
// block would be clipped twice and differ from the hand-run reference in the kernel chain test.
void ChainActive(vos::PPCContext& ctx, SoundModule* self, uint32_t instance) {
  auto* object = vos::GuestToHost<SoundDspObject>(SoundModule::StatePointer(self, instance));
  auto* context = vos::GuestToHost<BlockContext>(instance + 4);
  KernelChainRun(object, context, 1);
  KernelChainRun(object, context, 1);  // the same frame: nothing more
}

}  // namespace
}  // namespace ozu::test

// Every function the tables below pass to GuestEntry is listed here, one line per template
// instantiation, at global scope and under its full name.
VOS_GUEST_FUNCTION(ozu::test::RecordingParse);
VOS_GUEST_FUNCTION(ozu::test::RecordingFlags<0>);
VOS_GUEST_FUNCTION(ozu::test::RecordingFlags<1>);
VOS_GUEST_FUNCTION(ozu::test::RecordingFlags<2>);
VOS_GUEST_FUNCTION(ozu::test::RecordingFlags<3>);
VOS_GUEST_FUNCTION(ozu::test::RecordingFlags<4>);
VOS_GUEST_FUNCTION(ozu::test::RecordingFlags<5>);
VOS_GUEST_FUNCTION(ozu::test::RecordingSlotSize);
VOS_GUEST_FUNCTION(ozu::test::Record<5>);
VOS_GUEST_FUNCTION(ozu::test::Record<7>);
VOS_GUEST_FUNCTION(ozu::test::Record<8>);
VOS_GUEST_FUNCTION(ozu::test::Record<9>);
VOS_GUEST_FUNCTION(ozu::test::Record<10>);
VOS_GUEST_FUNCTION(ozu::test::Record<11>);
VOS_GUEST_FUNCTION(ozu::test::Record<12>);
VOS_GUEST_FUNCTION(ozu::test::Record<17>);
VOS_GUEST_FUNCTION(ozu::test::ChainPlace);
VOS_GUEST_FUNCTION(ozu::test::ChainSlotSize);
VOS_GUEST_FUNCTION(ozu::test::ChainFlags);
VOS_GUEST_FUNCTION(ozu::test::ChainKind);
VOS_GUEST_FUNCTION(ozu::test::ChainOffset);
VOS_GUEST_FUNCTION(ozu::test::ChainSetUp);
VOS_GUEST_FUNCTION(ozu::test::ChainActive);

namespace ozu::test {
namespace {

using vos::GuestEntry;
using S = SoundModuleSlot;
// All roles share the same recording entries and differ in TypeFlags alone. A module called in a
// pass its flags do not ask for therefore shows up in the log as an extra entry instead of going
// unnoticed.
template <uint32_t Role>
std::vector<vos::PPCFunc*> RecordingTable() {
  return ModuleTable({{S::Parse, &GuestEntry<&RecordingParse>},
                      {S::SlotSize, &GuestEntry<&RecordingSlotSize>},
                      {S::Message, &GuestEntry<&Record<5>>},
                      {S::PerUpdate, &GuestEntry<&Record<7>>},
                      {S::Periodic, &GuestEntry<&Record<8>>},
                      {S::Active, &GuestEntry<&Record<9>>},
                      {S::PreActive, &GuestEntry<&Record<10>>},
                      {S::Teardown, &GuestEntry<&Record<11>>},
                      {S::ReleaseInstance, &GuestEntry<&Record<12>>},
                      {S::Visit, &GuestEntry<&Record<17>>},
                      {S::TypeFlags, &GuestEntry<&RecordingFlags<Role>>}});
}
vos::GuestVTable kRecordingVTables[] = {
    {"kRecordingModuleVTable0", RecordingTable<0>()}, {"kRecordingModuleVTable1", RecordingTable<1>()},
    {"kRecordingModuleVTable2", RecordingTable<2>()}, {"kRecordingModuleVTable3", RecordingTable<3>()},
    {"kRecordingModuleVTable4", RecordingTable<4>()}, {"kRecordingModuleVTable5", RecordingTable<5>()}};
// Has no Record entry, so chain modules leave g_calls untouched. Parsing is shared with the
// recording modules because only the payload size matters.
vos::GuestVTable kChainVTable("kChainModuleVTable",
                              ModuleTable({{S::Parse, &GuestEntry<&RecordingParse>},
                                           {S::SlotSize, &GuestEntry<&ChainSlotSize>},
                                           {S::SetUpInstance, &GuestEntry<&ChainSetUp>},
                                           {S::Active, &GuestEntry<&ChainActive>},
                                           {S::TypeFlags, &GuestEntry<&ChainFlags>},
                                           {S::SourceKind, &GuestEntry<&ChainKind>},
                                           {S::SourceOffset, &GuestEntry<&ChainOffset>},
                                           {S::PlaceState, &GuestEntry<&ChainPlace>}}));

// These two codes are given the plain recording class during a test, so that the typed visit can
// be seen in the log.
constexpr uint32_t kTypedCodes[] = {52, 57};

// The values index kRecordingCodes, kRecordingFlags and kRecordingVTables, so a new role must take
// the same position in all of them.
enum Role : uint32_t { kPlain, kEarly, kPeriodic, kPreActive, kActive, kPerUpdate };
// One description line of a recording module of that role.
std::string Line(Role role, const std::string& name) {
  uint32_t code = kRecordingCodes[role];
  std::string line = "code:" + std::to_string(code) + " " + name;
  // Starts at 4 because the name fills the first payload word; a payload of 12 bytes gets two
  // zeros.
  for (uint32_t w = 4; w < ModuleCode(code).payload_bytes; w += 4) line += " 0";
  return line + "\n";
}

// Swaps the module classes in before each test and back out afterwards. The registry is not part
// of the fixture, so a class left behind would leak into later tests.
class RunningTest : public SoundDefinitionTest {
 protected:
  void SetUp() override {
    SoundDefinitionTest::SetUp();
    g_calls.clear();
    // The recording classes borrow codes of built families; TearDown gives those back.
    for (uint32_t code : kRecordingCodes) saved_recording_.push_back(ModuleClassFor(code));
    for (uint32_t i = 0; i < std::size(kRecordingCodes); ++i)
      RegisterModuleClass(kRecordingCodes[i], &kRecordingVTables[i]);
    RegisterModuleClass(kChainCode, &kChainVTable);
    for (uint32_t code : kTypedCodes) {
      saved_.push_back(ModuleClassFor(code));
      RegisterModuleClass(code, &kRecordingVTables[kPlain]);
    }
  }
  void TearDown() override {
    for (uint32_t i = 0; i < std::size(kRecordingCodes); ++i) {
      const vos::GuestVTable* saved = saved_recording_[i];
      // A code that had the inert class is cleared with null, rather than having the inert table
      // registered as a class of its own.
      RegisterModuleClass(kRecordingCodes[i], saved == &kInertModuleVTable ? nullptr : saved);
    }
    RegisterModuleClass(kChainCode, nullptr);
    for (uint32_t i = 0; i < std::size(kTypedCodes); ++i) RegisterModuleClass(kTypedCodes[i], saved_[i]);
    SoundDefinitionTest::TearDown();
  }
  void Update() { SoundEngine::Update(ctx, engine); }
  void Service() { SoundEngine::Service(ctx, engine); }
  // Creates an instance, plays it and drains, so the caller gets one that the next Update() will
  // process. The checks are EXPECT because gtest's ASSERT cannot be used in a function that
  // returns a value.
  uint32_t Started(LockedObject* d) {
    uint32_t instance = LockedObject::CreateInstance(ctx, d);
    EXPECT_NE(instance, 0u);
    EXPECT_EQ(SoundObjectManager::Play(ctx, manager, instance), 1u);
    Drain();
    return instance;
  }
  // After this the instance sits on the manager's stopped list; it goes back to its definition
  // only in the next Service().
  void StopNow(uint32_t instance) {
    EXPECT_EQ(SoundObjectManager::Stop(ctx, manager, instance), 1u);
    Drain();
  }
  // The calls since the last look, as "name:slot".
  std::vector<std::string> Calls() {
    // Keeps only name and slot. A test that needs the arguments must read or copy g_calls before
    // calling this, since the log is emptied here.
    std::vector<std::string> out;
    for (const Call& c : g_calls)
      out.push_back(std::string(vos::GuestToHost<const char>(vos::GuestToHost<SoundModule>(c.module)->name)) + ":" +
                    std::to_string(c.slot));
    g_calls.clear();
    return out;
  }
  static SoundObject* Obj(uint32_t instance) { return vos::GuestToHost<SoundObject>(instance); }
  // Tests take this before and after a full cycle and expect equal numbers, so a block left
  // allocated shows up as a difference.
  uint64_t HeapInUse() { return machine.heap().bytes_in_use(); }

  // Parallel to kTypedCodes, as saved_recording_ below is to kRecordingCodes; TearDown restores by
  // index.
  std::vector<const vos::GuestVTable*> saved_;
  std::vector<const vos::GuestVTable*> saved_recording_;
};

using V = std::vector<std::string>;

TEST_F(RunningTest, EveryUpdateRunsThePassesOfAStartedInstanceInListOrder) {
  // The trailing 2 is the period, so slot 8 is called on even ticks. Module f stands after e in
  // the text but must run before it, because the pre-active pass finishes before the active one
  // starts.
  LockedObject* d = Load("definition passes\n" + Line(kEarly, "a") + Line(kEarly, "b") + Line(kPeriodic, "c") +
                             Line(kPreActive, "d") + Line(kActive, "e") + Line(kPreActive, "f") +
                             Line(kPerUpdate, "g"),
                         2);
  ASSERT_NE(d, nullptr);
  uint32_t instance = Started(d);
  // Drops whatever was logged while loading and starting, so the lists below hold calls of the
  // update alone.
  g_calls.clear();
  Update();  // tick 0: a period boundary
  EXPECT_EQ(Calls(), (V{"g:7", "a:8", "b:8", "c:8", "d:10", "f:10", "e:9"}));
  EXPECT_EQ(manager->activity_count, 1u);
  Update();  // tick 1
  EXPECT_EQ(Calls(), (V{"g:7", "d:10", "f:10", "e:9"}));
  // Every call got the instance.
  Update();
  for (const Call& c : g_calls) EXPECT_EQ(c.argument, instance);
  // Three updates have run, at ticks 0, 1 and 2, and the object keeps the last one.
  EXPECT_EQ(Obj(instance)->tick, 2u);
  EXPECT_EQ(manager->current_update_object, instance);

  // Paused instances leave the tick list: neither pass visits them.
  SoundObjectManager::SetPaused(ctx, manager, instance, 1);
  Drain();
  g_calls.clear();
  Update();
  EXPECT_TRUE(Calls().empty());
  // Stopped, the list is empty and the activity count falls back to 0.
  SoundObjectManager::SetPaused(ctx, manager, instance, 0);
  Drain();
  // The instance was resumed first, so the silence checked below comes from the stop and not from
  // the pause.
  StopNow(instance);
  Update();
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(manager->activity_count, 0u);
}

TEST_F(RunningTest, TheTickCounterWrapsAtThePeriodAndThePhaseFollowsIt) {
  struct Case {
    uint32_t period;
    uint16_t counters[4];
    uint32_t periodic_calls;
  } cases[] = {{1, {0, 0, 0, 0}, 4}, {3, {1, 2, 0, 1}, 2}, {0, {0, 0, 0, 0}, 4}};
  // The counter steps before it is checked: with period 3 it reads 1, 2, 0, 1 over four updates,
  // and with period 1 it stays at 0. A period of 0 behaves like 1.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.period);
    LockedObject* d = Load("definition period\n" + Line(kPeriodic, "p") + Line(kActive, "q"), c.period);
    ASSERT_NE(d, nullptr);
    uint32_t instance = Started(d);
    // The engine's tick runs on from case to case, so the expected boundaries are worked out from
    // here and not from 0.
    uint32_t first_tick = engine->update_tick;
    g_calls.clear();
    for (uint32_t i = 0; i < 4; ++i) {
      Update();
      SoundObject* obj = Obj(instance);
      uint16_t period = c.period ? uint16_t(c.period) : 1;
      EXPECT_EQ(uint32_t(obj->period), period);
      EXPECT_EQ(uint32_t(obj->tick_counter), c.counters[i]) << i;
      EXPECT_EQ(float(obj->inverse_period), 1.0f / float(period));
      // The comparison is exact, so the expected phase multiplies by the rounded reciprocal;
      // dividing the counter by the period could differ in the last bit.
      EXPECT_EQ(float(obj->phase), float(c.counters[i]) * (1.0f / float(period)));
      EXPECT_EQ(uint32_t(obj->render_kernel_memory), uint32_t(obj->state_area));
      EXPECT_EQ(uint32_t(obj->render_sample_memory), uint32_t(*g_render_scratch));
    }
    uint32_t periodic = 0;
    for (const std::string& call : Calls()) periodic += call == "p:8";
    // Boundaries are ticks divisible by the period.
    uint32_t expected = 0;
    // With period 3, ticks 0 to 3 hold two boundaries (0 and 3) but ticks 4 to 7 only one (6).
    for (uint32_t t = first_tick; t < first_tick + 4; ++t) expected += t % (c.period ? c.period : 1) == 0;
    EXPECT_EQ(periodic, expected);
    // Stopping and servicing keeps this case's instance from adding calls to the next one.
    StopNow(instance);
    Service();
  }
}

TEST_F(RunningTest, HoldEdgesLastOneUpdateAndAHeldInstanceIsNotProcessed) {
  LockedObject* d = Load("definition hold\n" + Line(kActive, "e"));
  ASSERT_NE(d, nullptr);
  uint32_t instance = Started(d);
  SoundObject* obj = Obj(instance);
  // Setting the hold raises hold_set for one update and silences the active pass at once. Clearing
  // it raises hold_released for one update, and the active pass already runs in that same update.
  struct Step {
    uint8_t hold;
    uint8_t hold_set, hold_released;
    size_t active_calls;
  } steps[] = {{0, 0, 0, 1}, {1, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 1}, {0, 0, 0, 1}};
  for (const Step& s : steps) {
    // Called on every step, even when the value stays the same, so the third step shows that
    // repeating a hold of 1 raises no second edge.
    SoundObjectManager::SetHold(manager, instance, s.hold);
    g_calls.clear();
    Update();
    EXPECT_EQ(obj->hold_set, s.hold_set);
    EXPECT_EQ(obj->hold_released, s.hold_released);
    EXPECT_EQ(obj->resumed_edge, 0);
    EXPECT_EQ(obj->paused_edge, 0);
    EXPECT_EQ(Calls().size(), s.active_calls);
  }
}

TEST_F(RunningTest, StoppedInstancesGoBackToTheirDefinitionAndMoreThanFiftyAreReported) {
  LockedObject* d = Load("definition many\n" + Line(kPlain, "m"));
  ASSERT_NE(d, nullptr);
  // Both sides of the limit: 50 stopped instances are released silently, 51 bring one warning that
  // carries the number, and in both cases a single Service() releases them all.
  for (uint32_t n : {50u, 51u}) {
    SCOPED_TRACE(n);
    uint64_t before = HeapInUse();
    std::vector<uint32_t> instances;
    for (uint32_t i = 0; i < n; ++i) instances.push_back(Started(d));
    for (uint32_t instance : instances) EXPECT_EQ(SoundObjectManager::Stop(ctx, manager, instance), 1u);
    Drain();
    EXPECT_EQ(manager->stopped.count, int32_t(n));
    g_calls.clear();
    g_test_warnings.Clear();
    Service();
    EXPECT_EQ(g_test_warnings.count.load(), n > 50 ? 1u : 0u);
    if (n > 50) {
      EXPECT_NE(g_test_warnings.Texts()[0].find("51"), std::string::npos);
    }
    EXPECT_EQ(Calls().size(), n);  // every module gave its share back
    EXPECT_EQ(manager->stopped.count, 0);
    EXPECT_EQ(d->instance_count, 0u);
    EXPECT_EQ(manager->current_release_object, 0u);
    EXPECT_EQ(HeapInUse(), before);
  }
}

TEST_F(RunningTest, QueuedDefinitionsAreDestroyedOnceIdleAndBusyOnesWait) {
  uint32_t idle_path = WriteDefinition("idle", "definition idle\n" + Line(kPlain, "i"));
  uint32_t busy_path = WriteDefinition("busy", "definition busy\n" + Line(kPlain, "b"));
  // The loaded-data list keeps its storage: give it room for both first.
  PtrArray::PushValue(ctx, &engine->loaded_data, 1);
  PtrArray::PushValue(ctx, &engine->loaded_data, 2);
  PtrArray::Remove(ctx, &engine->loaded_data, 1);
  PtrArray::Remove(ctx, &engine->loaded_data, 2);
  // Measured after the list has grown; otherwise its kept storage would upset the comparison at
  // the end.
  uint64_t before = HeapInUse();
  auto load = [&](uint32_t path) {
    return vos::GuestToHost<LockedObject>(SoundObjectManager::LoadDefinition(ctx, manager, path, 0, 0, 1));
  };
  LockedObject* idle = load(idle_path);
  LockedObject* busy = load(busy_path);
  ASSERT_TRUE(idle && busy);
  uint32_t instance = Started(busy);
  EXPECT_EQ(SoundObjectManager::QueueRelease(ctx, manager, Guest(idle)), 0u);
  EXPECT_EQ(SoundObjectManager::QueueRelease(ctx, manager, Guest(busy)), 0u);
  EXPECT_EQ(idle->data_released, 1);
  EXPECT_EQ(engine->loaded_data.count, 0u);  // both gave their data up at once

  g_calls.clear();
  g_test_warnings.Clear();
  Service();
  ASSERT_EQ(g_test_warnings.count.load(), 1u);
  EXPECT_NE(g_test_warnings.Texts()[0].find("2 definitions waiting"), std::string::npos);
  EXPECT_EQ(Calls(), V{"i:11"});  // the idle one was torn down
  // Entries still waiting in a ring of 128 slots. The mask keeps the difference right across the
  // wrap: write 0 and read 127 give 1.
  EXPECT_EQ((manager->release_write - manager->release_read) & 127, 1u);
  EXPECT_EQ(uint32_t(manager->release_ring[manager->release_read]), Guest(busy));

  // Stopped, its instance is released first in the same pass and the definition goes.
  StopNow(instance);
  g_test_warnings.Clear();
  Service();
  // One waiting definition is enough for the warning, and it is raised even though this same pass
  // destroys it.
  EXPECT_EQ(g_test_warnings.count.load(), 1u);
  EXPECT_EQ(Calls(), (V{"b:12", "b:11"}));
  EXPECT_EQ(manager->release_read, manager->release_write);
  EXPECT_EQ(HeapInUse(), before);

  // An instance made but never freed keeps its definition queued.
  LockedObject* kept = Load("definition kept\n" + Line(kPlain, "k"));
  ASSERT_NE(kept, nullptr);
  ASSERT_NE(LockedObject::CreateInstance(ctx, kept), 0u);
  SoundObjectManager::QueueRelease(ctx, manager, Guest(kept));
  Service();
  // A second pass shows that the definition is not given up after one failed try.
  Service();
  EXPECT_EQ((manager->release_write - manager->release_read) & 127, 1u);
}

TEST_F(RunningTest, TheReleaseRingHoldsAtMost127AndRefusesNullDefinitions) {
  g_test_traces.Clear();
  SoundObjectManager::QueueRelease(ctx, manager, 0);
  // This address is turned away just as 0 is, with a trace of its own and without moving the write
  // index.
  SoundObjectManager::QueueRelease(ctx, manager, 0xCDCDCDCD);
  EXPECT_EQ(g_test_traces.count.load(), 2u);
  EXPECT_EQ(manager->release_write, manager->release_read);

  uint32_t name = machine.String("d");
  std::vector<uint32_t> definitions;
  for (uint32_t i = 0; i < 128; ++i)
    definitions.push_back(SoundObjectManager::CreateDefinition(ctx, manager, name, 1));
  // Equal indices mean empty, so one of the 128 slots must stay free and 127 entries fill the
  // ring.
  for (uint32_t i = 0; i < 127; ++i) SoundObjectManager::QueueRelease(ctx, manager, definitions[i]);
  g_test_traces.Clear();
  SoundObjectManager::QueueRelease(ctx, manager, definitions[127]);
  EXPECT_EQ(g_test_traces.count.load(), 1u);
  EXPECT_EQ((manager->release_write - manager->release_read) & 127, 127u);
  EXPECT_EQ(vos::GuestToHost<LockedObject>(definitions[127])->data_released, 0);  // left as it was
  // The slot behind the write index still holds the last accepted definition, so the refused one
  // overwrote nothing. The mask makes this work for a write index of 0 too, where the slot behind
  // is 127.
  EXPECT_EQ(uint32_t(manager->release_ring[(manager->release_write - 1u) & 127]), definitions[126]);

  Service();
  EXPECT_EQ(manager->release_write, manager->release_read);
  // The refused one can be queued now.
  SoundObjectManager::QueueRelease(ctx, manager, definitions[127]);
  Service();
  EXPECT_EQ(manager->release_write, manager->release_read);
}

TEST_F(RunningTest, TeardownWaitsForStartedInstancesAtMostOneSecond) {
  // With a count of 0 nothing is traced; with 1 the wait runs out, leaves one trace, and the
  // teardown goes ahead all the same.
  for (uint32_t started : {0u, 1u}) {
    SCOPED_TRACE(started);
    LockedObject* d = Load("definition gone\n" + Line(kPlain, "x") + Line(kPlain, "y"));
    ASSERT_NE(d, nullptr);
    // QueueRelease would give the data up, but teardown is called directly here, so it has to be
    // done by hand first.
    LockedObject::ReleaseData(ctx, d);
    d->started_count = started;  // a count the engine never brings down
    g_calls.clear();
    g_test_traces.Clear();
    EXPECT_EQ(CallVirtual<uint32_t>(ctx, Guest(d), LockedObjectSlot::Teardown), 0u);
    EXPECT_EQ(g_test_traces.count.load(), started);
    EXPECT_EQ(Calls(), (V{"x:11", "y:11"}));
    EXPECT_EQ(d->arena, 0u);
    EXPECT_EQ(d->modules.count, 0u);
    EXPECT_EQ(d->modules.data, 0u);
    EXPECT_EQ(d->modules.sorted, 1);
    EXPECT_EQ(d->view, 0u);
    // No instance was really started, so the made-up count is taken back before the destructor
    // runs.
    d->started_count = 0u;
    CallVirtual<uint32_t>(ctx, Guest(d), LockedObjectSlot::DeletingDestructor, 1u);
  }
}

TEST_F(RunningTest, VisitsReachEveryModuleOrTheTypedNodesOnly) {
  std::string zeros68;
  // 17 zero words are the 68 payload bytes that follow the name for code 52; code 57 takes two
  // words more.
  for (int i = 0; i < 17; ++i) zeros68 += " 0";
  std::string zeros76 = zeros68 + " 0 0";
  LockedObject* d = Load("definition visits\ncode:52 four" + zeros68 + "\n" + Line(kPlain, "plain") + "code:57 nine" +
                         zeros76 + "\n");
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->modules.count, 3u);
  // All three modules use the same recording class, so flags cannot tell them apart; plain is left
  // out because of its code.
  CallVirtual(ctx, Guest(d), LockedObjectSlot::VisitTypedModules, 77u);
  // Copied first because Calls() empties the log, and the arguments are checked below.
  std::vector<Call> typed = g_calls;
  EXPECT_EQ(Calls(), (V{"four:5", "nine:5"}));
  for (const Call& c : typed) {
    EXPECT_EQ(c.argument, 77u);
    EXPECT_EQ(c.extra, 1u);
  }
  CallVirtual(ctx, Guest(d), LockedObjectSlot::VisitAllModules, 5u);
  EXPECT_EQ(Calls(), (V{"four:17", "plain:17", "nine:17"}));
}

TEST_F(RunningTest, KernelChainsRunOncePerFrameInTheActiveUpdate) {
  LockedObject* d = Load("definition chain\ncode:115 clip 0 0 0 0 0 0 0 0\n");
  ASSERT_NE(d, nullptr);
  uint32_t instance = Started(d);
  auto* block = vos::GuestToHost<be<float>>(*g_render_scratch);
  // The same kernel once, by hand, on a block of its own.
  auto* reference = vos::GuestToHost<SoftClipKernel>(machine.heap().AllocZeroed(sizeof(SoftClipKernel)));
  SoftClipKernel::Init(reference, 0, 1);
  auto* once = vos::GuestToHost<be<float>>(machine.heap().AllocZeroed(1024));
  // Two frames, so the stamp has to advance: a chain that ran only in the first would leave the
  // second block at 2.0.
  for (uint32_t frame = 0; frame < 2; ++frame) {
    for (uint32_t n = 0; n < 256; ++n) block[n] = once[n] = 2.0f;
    Update();
    // Runs after Update() because it borrows the block context that the update prepared in the
    // instance.
    SoftClipKernel::Process(reference, once, vos::GuestToHost<BlockContext>(instance + 4), 1);
    auto* object = vos::GuestToHost<SoundDspObject>(Obj(instance)->state_area);
    EXPECT_EQ(uint32_t(object->frame_stamp), uint32_t(Obj(instance)->tick));
    for (uint32_t n = 0; n < 256; ++n) ASSERT_EQ(float(block[n]), float(once[n])) << n;
    // Both blocks go through the same kernel, so equality alone would also hold if it changed
    // nothing; this rules that out.
    EXPECT_NE(float(block[0]), 2.0f);
  }
}

TEST_F(RunningTest, TheEventRingReadsEmptyUntilSomethingIsWritten) {
  auto* out = machine.New<be<uint32_t>>();
  *out = 0x1234u;
  EXPECT_EQ(SoundObjectManager::PopEvent(ctx, manager, out), 0u);
  EXPECT_EQ(uint32_t(*out), 0x1234u);
  // An entry is placed by hand in the last of the 1024 slots. Popping it must wrap the read index
  // from 1023 to 0, where it meets the write index and the ring is empty again.
  manager->event_ring[1023] = 9u;
  manager->event_read = 1023u;
  manager->event_write = 0u;
  EXPECT_EQ(SoundObjectManager::PopEvent(ctx, manager, out), 1u);
  EXPECT_EQ(uint32_t(*out), 9u);
  EXPECT_EQ(manager->event_read, 0u);
  EXPECT_EQ(SoundObjectManager::PopEvent(ctx, manager, out), 0u);
  EXPECT_EQ(vos::GuestToHost<const char>(GetEmptyName())[0], '\0');
}

}  // namespace
}  // namespace ozu::test
