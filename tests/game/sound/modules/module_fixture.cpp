/*
 * Builds a small sound definition in guest memory from record words, makes one instance of it and
 * drives its modules through their virtual slots. Sources have to be added before Build, which
 * appends the record modules to the same child list and then writes the table that linked inputs
 * index. Build parses, places and sets up in that order; Update and Release afterwards walk the
 * modules in record order. The source values sit in a file-level vector because the guest callback
 * receives no fixture pointer.
 */
#include "tests/game/sound/modules/module_fixture.h"

#include <cstring>

#include "sound/core/sound_memory.h"
#include "sound/objects/locked_object.h"
#include "sound/objects/module_codes.h"
#include "sound/objects/sound_data.h"
#include "sound/objects/sound_object.h"
#include "tests/game/sound/sound_hook_recorder.h"

namespace ozu::test {
namespace {

// The sources keep their index in their name word.
struct SourceLog {
  float value = 0.0f;
  uint32_t reads = 0;
};
std::vector<SourceLog> g_sources;

}  // namespace
}  // namespace ozu::test

namespace {

float ModuleTestSourceValue(vos::PPCContext&, ozu::SoundModule* self, uint32_t, uint32_t) {
  auto& log = ozu::test::g_sources.at(uint32_t(self->name));
  ++log.reads;
  return log.value;
}

}  // namespace

VOS_GUEST_FUNCTION(ModuleTestSourceValue);

namespace ozu::test {
namespace {

vos::GuestVTable kModuleTestSourceVTable(
    "kModuleTestSourceVTable",
    ModuleTable({{SoundModuleSlot::GetValue, &vos::GuestEntry<&ModuleTestSourceValue>}}));

}  // namespace

void ModuleTest::SetUp() {
  InstallSoundRecorders();
  Reset();
}

// The new zeroed definition drops the old child table and count, while instance_ and
// kernel_memory_ keep their former values until the next Build.
void ModuleTest::Reset() {
  g_sources.clear();
  children_.clear();
  modules_.clear();
  g_test_traces.Clear();
  definition_ = machine.heap().AllocZeroed(sizeof(LockedObject));
}

int32_t ModuleTest::AddSource(float value) {
  uint32_t child = machine.heap().AllocZeroed(24);
  auto* m = vos::GuestToHost<SoundModule>(child);
  SoundModule::Construct(m, kModuleTestSourceVTable.guest(), definition_);
  m->name = uint32_t(g_sources.size());
  g_sources.push_back({value, 0});
  children_.push_back(child);
  return int32_t(children_.size() - 1);
}
// A child index serves as the source index here, which holds only while sources precede the record
// modules in children_.
void ModuleTest::SetSource(int32_t child, float value) { g_sources.at(uint32_t(child)).value = value; }
uint32_t ModuleTest::Reads(int32_t child) const { return g_sources.at(uint32_t(child)).reads; }

void ModuleTest::Build(const RecordWriter& records, bool kernel_memory) {
  // Header, a name section of one empty name, then the records.
  const std::vector<uint32_t>& words = records.words();
  uint32_t pool_bytes = 4;
  uint32_t size = kSoundDataHeaderSize + pool_bytes + 4 * uint32_t(words.size());
  uint32_t blob = machine.heap().AllocZeroed(size);
  auto* header = vos::GuestToHost<ObjectBlobHeader>(blob);
  header->magic = kSoundDataMagic;
  header->section_a = kSoundDataHeaderSize;
  header->section_b = pool_bytes;
  header->record_count = records.count();
  auto* out = vos::GuestToHost<be<uint32_t>>(blob + kSoundDataHeaderSize + pool_bytes);
  for (size_t i = 0; i < words.size(); ++i) out[i] = words[i];
  auto* view = machine.New<SoundData>();
  ClearBlobView(view);
  // A failed assertion leaves only Build, so the calling test carries on without any module from
  // these records.
  ASSERT_EQ(ParseObjectBlob(view, 0, blob, size), 0u);

  auto* def = vos::GuestToHost<LockedObject>(definition_);
  records_ = view->section_b;
  def->records = records_;
  def->view = vos::HostToGuest(view);
  auto* m = vos::GuestToHost<be<uint32_t>>(definition_);
  m[DspModule::kStringPoolWord / 4] = uint32_t(view->section_a);

  // Construction by the registered classes, parsing from each class's answer.
  uint32_t p = records_;
  for (uint32_t i = 0; i < records.count(); ++i) {
    uint32_t code = *vos::GuestToHost<be<uint32_t>>(p);
    ModuleCodeInfo info = ModuleCode(code);
    // The four extra bytes in front of the module hold its record code, and the module's address
    // starts just behind them.
    uint32_t module = machine.heap().AllocZeroed(4 + info.module_bytes) + 4;
    *vos::GuestToHost<be<uint32_t>>(module - 4) = code;
    SoundModule::Construct(vos::GuestToHost<SoundModule>(module), ModuleClassFor(code)->guest(), definition_);
    // Parsing starts behind the code word, and its answer is where the next record begins: a gain
    // ramp with 16 payload bytes at p puts the next code at p + 20.
    uint32_t end = CallVirtual<uint32_t>(ctx, module, SoundModuleSlot::Parse, p + 4);
    EXPECT_EQ(end, p + 4 + info.payload_bytes) << "code " << code;
    p = end;
    modules_.push_back(module);
    children_.push_back(module);
  }
  // Written only now because the module addresses come from the loop above; the spare word keeps
  // the allocation from being empty.
  uint32_t table = machine.heap().AllocZeroed(4 * uint32_t(children_.size()) + 4);
  for (size_t i = 0; i < children_.size(); ++i) vos::GuestToHost<be<uint32_t>>(table)[i] = children_[i];
  m[DspModule::kChildTableWord / 4] = table;
  m[DspModule::kChildCountWord / 4] = uint32_t(children_.size());

  // Placement as the definition's build places: slots 16-aligned, kernels chained.
  uint32_t slots = 0, kernels = 0;
  for (uint32_t module : modules_) {
    vos::GuestToHost<SoundModule>(module)->slot_offset = slots;
    // Rounds the end up to 16, so a 20-byte slot block at 0 puts the next module at 32.
    slots = (slots + CallVirtual<uint32_t>(ctx, module, SoundModuleSlot::SlotSize) + 15) & ~15u;
    kernels = CallVirtual<uint32_t>(ctx, module, SoundModuleSlot::PlaceState, kernels);
  }

  // The instance: a slot area holding a pattern (to show what set-up leaves), kernel memory from the arena.
  instance_ = machine.heap().AllocZeroed(sizeof(SoundObject));
  uint32_t slot_area = machine.heap().Alloc(slots + 16, 16);
  std::memset(vos::GuestToHost(slot_area), 0x7F, slots + 16);
  // A zero base tells the modules that there are no kernels, yet set-up still runs and primes
  // their slots.
  kernel_memory_ = kernel_memory ? KernelAddress(NewKernel<uint8_t>(kernels)) : 0u;
  auto* obj = vos::GuestToHost<SoundObject>(instance_);
  obj->slot_area = slot_area;
  obj->state_area = kernel_memory_;
  for (uint32_t module : modules_) CallVirtual(ctx, module, SoundModuleSlot::SetUpInstance, instance_);
}

// Counts record modules only: with one source added, index 0 here is child 1.
ParamModule* ModuleTest::Module(uint32_t index) const {
  return vos::GuestToHost<ParamModule>(modules_.at(index));
}
be<float>* ModuleTest::Slots(uint32_t index) const {
  return vos::GuestToHost<be<float>>(vos::GuestToHost<SoundObject>(instance_)->slot_area +
                                     uint32_t(Module(index)->state_offset));
}

// Record order matters: a module linked to an earlier one reads the value published in this same
// pass. A module without the periodic flag ends the pass for those behind it.
void ModuleTest::Update() {
  for (uint32_t module : modules_) {
    ASSERT_TRUE(CallVirtual<uint32_t>(ctx, module, SoundModuleSlot::TypeFlags) & TypeListPeriodic);
    CallVirtual(ctx, module, SoundModuleSlot::Periodic, instance_);
  }
}
void ModuleTest::Release() {
  for (uint32_t module : modules_) CallVirtual(ctx, module, SoundModuleSlot::ReleaseInstance, instance_);
}

// Clears the texts it does not count as well, so each call covers only what was reported since the
// previous one.
uint32_t ModuleTest::TakeAssertions() {
  uint32_t n = 0;
  for (const std::string& t : g_test_traces.Texts())
    if (t.empty()) ++n;
  g_test_traces.Clear();
  return n;
}

}  // namespace ozu::test
