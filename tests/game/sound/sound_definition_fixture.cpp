/*
 * Gives definition tests a sound engine in which small test classes stand in for the module
 * classes of a set of codes. A textual description is turned into a binary image, written to a
 * scratch game folder and loaded through the object manager. The loaded modules are then reached
 * through the guest tables below, whose functions parse records and size, place and set up state.
 * The class registry is shared beyond one test, so SetUp saves what it replaces and TearDown puts
 * it back.
 */
#include "tests/game/sound/sound_definition_fixture.h"

#include <gtest/gtest.h>

#include <fstream>

#include "sound/common/guest_virtual.h"
#include "sound/objects/inert_module.h"
#include "sound/objects/module_codes.h"
#include "sound/common/sound_hooks.h"
#include "tests/game/sound/sound_hook_recorder.h"
#include "sound_writer.h"
#include "support/scratch_folder.h"
#include "vos/kernel/file_io.h"
#include "vos/ppc/guest_call.h"

namespace {

using namespace ozu;

// Reads big-endian word `index`, counted from 0, so index 1 is bytes 4 to 7. Nothing is cached, so
// the record must stay in guest memory while the module is in use.
uint32_t Payload(SoundModule* self, uint32_t index) {
  // Records follow one another at any byte offset of the file.
  return vos::LoadBE<uint32_t>(vos::GuestToHost<uint8_t>(SoundModule::RecordPointer(self)) + 4 * index);
}

uint32_t TestModuleParse(vos::PPCContext& ctx, SoundModule* self, uint32_t payload) {
  SoundModule::ParseName(self, payload);
  return payload + 16;
}
uint32_t TestSlotSize(vos::PPCContext& ctx, SoundModule* self) { return Payload(self, 1); }
uint32_t TestSlotFlags(vos::PPCContext& ctx, SoundModule* self) { return Payload(self, 2); }
// Words 1 to 3 of the record drive this class: slot size, type flags and state bytes. The return
// value is the next free offset: 24 state bytes placed at 32 give 56. The cast needs `self` to be
// laid out as a StateModule.
uint32_t TestSlotPlace(vos::PPCContext& ctx, SoundModule* self, uint32_t offset) {
  reinterpret_cast<StateModule*>(self)->state_offset = offset;
  return offset + Payload(self, 3);
}
void TestNothing(vos::PPCContext& ctx, SoundModule* self, uint32_t instance) {}

// One parser serves the eight role classes, so it reads the code word stored 4 bytes before the
// module object and takes the payload's length from that code.
uint32_t TestRoleParse(vos::PPCContext& ctx, SoundModule* self, uint32_t payload) {
  SoundModule::ParseName(self, payload);
  uint32_t code = *vos::GuestToHost<be<uint32_t>>(vos::HostToGuest(self) - 4);
  return payload + ModuleCode(code).payload_bytes;
}
uint32_t TestRoleSlotSize(vos::PPCContext& ctx, SoundModule* self) { return 4; }
// The table entries are plain functions with no place for an index, so each role gets its own
// instantiation to return its flags.
template <uint32_t I>
uint32_t TestRoleFlags(vos::PPCContext& ctx, SoundModule* self) {
  return ozu::test::kRoleFlags[I];
}

// The DSP module: a 40-byte object, one kernel entry at +40, the kernel's header at +48.
constexpr uint32_t kTestDspStateSize = 96;
uint32_t TestDspSlotSize(vos::PPCContext& ctx, SoundModule* self) { return 4; }
uint32_t TestDspFlags(vos::PPCContext& ctx, SoundModule* self) { return TypeListActive; }
// Reserves 96 bytes: the object in 0 to 39, the kernel entry from 40 and the kernel's header from
// 48 on. The offsets in TestDspSetUp must stay within this layout.
uint32_t TestDspPlace(vos::PPCContext& ctx, SoundModule* self, uint32_t offset) {
  reinterpret_cast<StateModule*>(self)->state_offset = offset;
  return offset + kTestDspStateSize;
}
uint32_t TestDspKind(vos::PPCContext& ctx, SoundModule* self) { return kModuleOwnsDspObject; }
uint32_t TestDspOffset(vos::PPCContext& ctx, SoundModule* self) {
  return reinterpret_cast<StateModule*>(self)->state_offset;
}
// Needs the state offset that PlaceState stored. The two offsets written here have different
// bases: the table's counts from the object, the entry's from the same base as the module's state
// offset. With the state at 64 they are 40 and 112. Record word 1 is the channel count, word 2 the
// kernel code, word 3 the block count.
void TestDspSetUp(vos::PPCContext& ctx, SoundModule* self, uint32_t instance) {
  uint32_t state = SoundModule::StatePointer(self, instance);
  auto* object = vos::GuestToHost<SoundDspObject>(state);
  SoundDspObject::Construct(object, self->name, Payload(self, 1));
  object->kernel_table_offset = 40;
  object->kernel_count = 1;
  auto* entry = vos::GuestToHost<KernelChainEntry>(state + 40);
  entry->code = Payload(self, 2);
  entry->state_offset = reinterpret_cast<StateModule*>(self)->state_offset + 48;
  auto* kernel = vos::GuestToHost<DspKernelHeader>(state + 48);
  kernel->code = Payload(self, 2);
  kernel->channel_count = uint16_t(Payload(self, 1));
  kernel->block_count = Payload(self, 3);
}

}  // namespace

// Each function that the tables below reach through GuestEntry is listed here, template
// instantiations one by one; a new table entry needs its line too.
VOS_GUEST_FUNCTION(TestModuleParse);
VOS_GUEST_FUNCTION(TestSlotSize);
VOS_GUEST_FUNCTION(TestSlotFlags);
VOS_GUEST_FUNCTION(TestSlotPlace);
VOS_GUEST_FUNCTION(TestNothing);
VOS_GUEST_FUNCTION(TestRoleParse);
VOS_GUEST_FUNCTION(TestRoleSlotSize);
VOS_GUEST_FUNCTION(TestRoleFlags<0>);
VOS_GUEST_FUNCTION(TestRoleFlags<1>);
VOS_GUEST_FUNCTION(TestRoleFlags<2>);
VOS_GUEST_FUNCTION(TestRoleFlags<3>);
VOS_GUEST_FUNCTION(TestRoleFlags<4>);
VOS_GUEST_FUNCTION(TestRoleFlags<5>);
VOS_GUEST_FUNCTION(TestRoleFlags<6>);
VOS_GUEST_FUNCTION(TestRoleFlags<7>);
VOS_GUEST_FUNCTION(TestDspSlotSize);
VOS_GUEST_FUNCTION(TestDspFlags);
VOS_GUEST_FUNCTION(TestDspPlace);
VOS_GUEST_FUNCTION(TestDspKind);
VOS_GUEST_FUNCTION(TestDspOffset);
VOS_GUEST_FUNCTION(TestDspSetUp);

namespace ozu::test {
namespace {

using vos::GuestEntry;
using S = SoundModuleSlot;
vos::GuestVTable kTestSlotModuleVTable("kTestSlotModuleVTable",
                                       ModuleTable({{S::Parse, &GuestEntry<&TestModuleParse>},
                                                    {S::SlotSize, &GuestEntry<&TestSlotSize>},
                                                    {S::SetUpInstance, &GuestEntry<&TestNothing>},
                                                    {S::TypeFlags, &GuestEntry<&TestSlotFlags>},
                                                    {S::PlaceState, &GuestEntry<&TestSlotPlace>}}));
vos::GuestVTable kTestDspModuleVTable("kTestDspModuleVTable",
                                      ModuleTable({{S::Parse, &GuestEntry<&TestModuleParse>},
                                                   {S::SlotSize, &GuestEntry<&TestDspSlotSize>},
                                                   {S::SetUpInstance, &GuestEntry<&TestDspSetUp>},
                                                   {S::TypeFlags, &GuestEntry<&TestDspFlags>},
                                                   {S::SourceKind, &GuestEntry<&TestDspKind>},
                                                   {S::SourceOffset, &GuestEntry<&TestDspOffset>},
                                                   {S::PlaceState, &GuestEntry<&TestDspPlace>}}));

#define OZU_TEST_ROLE_TABLE(I)                                                                    \
  vos::GuestVTable kTestRoleModuleVTable##I("kTestRoleModuleVTable" #I,                           \
                                            ModuleTable({{S::Parse, &GuestEntry<&TestRoleParse>}, \
                                                         {S::SlotSize, &GuestEntry<&TestRoleSlotSize>}, \
                                                         {S::SetUpInstance, &GuestEntry<&TestNothing>}, \
                                                         {S::TypeFlags, &GuestEntry<&TestRoleFlags<I>>}}));
OZU_TEST_ROLE_TABLE(0)
OZU_TEST_ROLE_TABLE(1)
OZU_TEST_ROLE_TABLE(2)
OZU_TEST_ROLE_TABLE(3)
OZU_TEST_ROLE_TABLE(4)
OZU_TEST_ROLE_TABLE(5)
OZU_TEST_ROLE_TABLE(6)
OZU_TEST_ROLE_TABLE(7)
#undef OZU_TEST_ROLE_TABLE
const vos::GuestVTable* const kRoleTables[] = {&kTestRoleModuleVTable0, &kTestRoleModuleVTable1,
                                               &kTestRoleModuleVTable2, &kTestRoleModuleVTable3,
                                               &kTestRoleModuleVTable4, &kTestRoleModuleVTable5,
                                               &kTestRoleModuleVTable6, &kTestRoleModuleVTable7};

}  // namespace

// The order matters: SetUp saves the current classes in it and TearDown gives them back by index.
std::vector<uint32_t> SoundDefinitionTest::kTestCodes() {
  std::vector<uint32_t> codes = {kTestSlotCode, kTestDspCode};
  codes.insert(codes.end(), std::begin(kRoleCodes), std::end(kRoleCodes));
  return codes;
}

void SoundDefinitionTest::SetUp() {
  InstallSoundRecorders();
  auto* params = machine.New<SoundEngineParams>();
  params->ring_bytes = 0x10000;
  params->aux_stream_count = 1u;
  params->scratch_bytes = scratch_bytes_;
  params->flag = 1;
  engine = SoundEngineCreate(ctx, params);
  // Installed a second time so that the recorders are in place whatever creating the engine has
  // set.
  InstallSoundRecorders();
  manager = &engine->object_manager;
  // The test classes stand in for the codes' own classes until TearDown gives those back.
  saved_classes_.clear();
  for (uint32_t code : kTestCodes()) saved_classes_.push_back(ModuleClassFor(code));
  RegisterModuleClass(kTestSlotCode, &kTestSlotModuleVTable);
  RegisterModuleClass(kTestDspCode, &kTestDspModuleVTable);
  // Pairs role code i with table i, which returns kRoleFlags[i], so the three arrays must keep the
  // same order and length.
  for (uint32_t i = 0; i < std::size(kRoleCodes); ++i) RegisterModuleClass(kRoleCodes[i], kRoleTables[i]);
  folder_ = ozu::test::FreshTestFolder("sound");
  vos::kernel::SetGameFolder(folder_);
}

void SoundDefinitionTest::TearDown() {
  // The engine stays, but its stream reader must not outlive the machine.
  VoiceManager::DestroyThread(ctx, &engine->voice_manager);
  std::vector<uint32_t> codes = kTestCodes();
  // The size check covers a SetUp that stopped before saving them all. A saved inert table goes
  // back as null instead of being registered as a class.
  for (size_t i = 0; i < codes.size() && i < saved_classes_.size(); ++i)
    RegisterModuleClass(codes[i], saved_classes_[i] == &kInertModuleVTable ? nullptr : saved_classes_[i]);
  *g_sound_file_hooks = SoundFileHooks{};
  vos::kernel::SetGameFolder({});
  std::error_code ec;
  std::filesystem::remove_all(folder_, ec);
}

// Uses EXPECT because gtest's ASSERT needs a function returning void. A bad description marks the
// test failed, and the image is returned as it stands.
std::vector<uint8_t> SoundDefinitionTest::Image(const std::string& description) {
  tools::SoundDefinitionSource source;
  std::string error;
  std::vector<uint8_t> image;
  EXPECT_TRUE(tools::ParseSoundDescription(description, "test", source, error)) << error;
  EXPECT_TRUE(tools::WriteSoundDefinition(source, image, error)) << error;
  return image;
}

std::vector<uint8_t> SoundDefinitionTest::UncheckedImage(const std::string& description) {
  std::vector<uint8_t> image = Image(description);
  // Stores the marker high byte first: i = 0 shifts by 24, i = 3 by 0.
  for (uint32_t i = 0; i < 4; ++i) image[kSoundDataChecksumWord + i] = uint8_t(kSoundDataUnchecked >> (24 - 8 * i));
  return image;
}

// The temporary stream closes at the end of its statement, so the file is complete before its path
// is handed out as a guest string. The same stem overwrites the earlier file.
uint32_t SoundDefinitionTest::WriteDefinition(const std::string& stem, const std::string& description) {
  std::vector<uint8_t> image = Image(description);
  std::ofstream(folder_ / (stem + ".aobj"), std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
  return machine.String("game:\\" + stem + ".aobj");
}

// The file name is fixed, so a second Load replaces the first definition's file. Null means that
// the manager returned no definition.
LockedObject* SoundDefinitionTest::Load(const std::string& description, uint32_t update_period) {
  uint32_t path = WriteDefinition("definition", description);
  uint32_t d = SoundObjectManager::LoadDefinition(ctx, manager, path, 0, 0, update_period);
  return d ? vos::GuestToHost<LockedObject>(d) : nullptr;
}

SoundObject* SoundDefinitionTest::Create(LockedObject* definition) {
  uint32_t instance = LockedObject::CreateInstance(ctx, definition);
  return instance ? vos::GuestToHost<SoundObject>(instance) : nullptr;
}

SoundModule* SoundDefinitionTest::Module(LockedObject* definition, uint32_t index) {
  return vos::GuestToHost<SoundModule>(vos::GuestToHost<be<uint32_t>>(definition->modules.data)[index]);
}

std::vector<uint32_t> SoundDefinitionTest::List(const PtrArray& list) {
  std::vector<uint32_t> out;
  for (uint32_t i = 0; i < list.count; ++i) out.push_back(vos::GuestToHost<be<uint32_t>>(list.data)[i]);
  return out;
}

// Runs the queued commands now, so a test can look at their effects right after the call.
void SoundDefinitionTest::Drain() { SoundCommandQueue::ExecuteAll(ctx, &engine->commands); }

}  // namespace ozu::test
