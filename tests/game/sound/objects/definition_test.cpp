#include <gtest/gtest.h>

#include <cstring>

#include "sound/common/guest_virtual.h"
#include "sound/common/sound_hooks.h"
#include "sound/core/sound_memory.h"
#include "sound/objects/inert_module.h"
#include "sound/objects/module_codes.h"
#include "sound/objects/sound_data.h"
#include "tests/game/sound/sound_definition_fixture.h"
#include "tests/game/sound/sound_hook_recorder.h"
#include "vos/base/byte_order.h"
#include "vos/kernel/file_io.h"
#include "tests/game/sound/memory_file_hooks.h"


#include <filesystem>
#include <fstream>
#include <sstream>

#include "sound_writer.h"
#include "support/scratch_folder.h"

namespace ozu::test {
// A module class of two lists, periodic and pre-active, with the payload of the role code it takes over.
constexpr uint32_t kTwoListsPayloadCode = 174;
uint32_t TwoListsParse(vos::PPCContext&, SoundModule* self, uint32_t payload) {
  SoundModule::ParseName(self, payload);
  return payload + ModuleCode(kTwoListsPayloadCode).payload_bytes;
}
uint32_t TwoListsSlotSize(vos::PPCContext&, SoundModule*) { return 4; }
void TwoListsSetUp(vos::PPCContext&, SoundModule*, uint32_t) {}
uint32_t TwoListsFlags(vos::PPCContext&, SoundModule*) { return TypeListPeriodic | TypeListPreActive; }

}  // namespace ozu::test

VOS_GUEST_FUNCTION(ozu::test::TwoListsParse);
VOS_GUEST_FUNCTION(ozu::test::TwoListsSlotSize);
VOS_GUEST_FUNCTION(ozu::test::TwoListsSetUp);
VOS_GUEST_FUNCTION(ozu::test::TwoListsFlags);

namespace ozu::test {
namespace {

vos::GuestVTable kPeriodicAndPreActiveVTable(
    "kPeriodicAndPreActiveVTable",
    ModuleTable({{SoundModuleSlot::Parse, &vos::GuestEntry<&TwoListsParse>},
                 {SoundModuleSlot::SlotSize, &vos::GuestEntry<&TwoListsSlotSize>},
                 {SoundModuleSlot::SetUpInstance, &vos::GuestEntry<&TwoListsSetUp>},
                 {SoundModuleSlot::TypeFlags, &vos::GuestEntry<&TwoListsFlags>}}));


class DefinitionTest : public SoundDefinitionTest {
 protected:
  PtrArray* Loaded() { return &engine->loaded_data; }
  std::string Name(SoundModule* m) { return m->name ? vos::GuestToHost<const char>(m->name) : ""; }
  uint32_t Find(LockedObject* d, LockedObjectSlot slot, const char* name) {
    return CallVirtual<uint32_t>(ctx, Guest(d), slot, machine.String(name));
  }
};

TEST_F(DefinitionTest, TheBuildersFileLoadsFromTheGameFolderAndMakesIdleInstances) {
  // The ports' fixture, written by the sound builder's writer into a game folder of the test's own.
  std::ifstream source(std::string(OZU_SOUND_FIXTURES) + "/definitions/connector.sound");
  std::stringstream text;
  text << source.rdbuf();
  tools::SoundDefinitionSource description;
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(tools::ParseSoundDescription(text.str(), "connector.sound", description, error)) << error;
  ASSERT_TRUE(tools::WriteSoundDefinition(description, bytes, error)) << error;
  const std::filesystem::path folder = ozu::test::FreshScratchFolder("definition");
  std::filesystem::create_directories(folder / "sound");
  std::ofstream(folder / "sound" / "connector.aobj", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  vos::kernel::SetGameFolder(folder);
  uint32_t d = SoundObjectManager::LoadDefinition(ctx, manager, machine.String("game:\\sound\\connector.aobj"),
                                                  machine.String("connector"), 7, 3);
  std::filesystem::remove_all(folder);
  ASSERT_NE(d, 0u);
  auto* def = vos::GuestToHost<LockedObject>(d);
  EXPECT_EQ(def->table, kLockedObjectVTable.guest());
  EXPECT_EQ(std::string(vos::GuestToHost<const char>(def->name)), "connector");
  EXPECT_EQ(std::string(vos::GuestToHost<const char>(def->debug_name)), "connector");
  EXPECT_EQ(def->manager, Guest(manager));
  EXPECT_EQ(def->update_period, 3u);
  EXPECT_EQ(def->build_argument, 7u);
  ASSERT_EQ(Loaded()->count, 1u);
  EXPECT_EQ(vos::GuestToHost<SoundData>(def->view)->definition, d);
  ASSERT_EQ(def->modules.count, 4u);
  // value input, value output, event output, event input: the pair list holds the input and the event output,
  // the periodic list the event input.
  EXPECT_EQ(List(def->modules_flag_pair), (std::vector<uint32_t>{Guest(Module(def, 0)), Guest(Module(def, 2))}));
  EXPECT_EQ(List(def->modules_flag28), std::vector<uint32_t>{Guest(Module(def, 3))});
  EXPECT_EQ(def->dsp_modules.count + def->modules_flag30.count + def->modules_flag31.count, 0u);
  // Slots 12, 8, 9, 9 bytes, each 16-aligned.
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(Module(def, i)->slot_offset, 16 * i);
  SoundObject* a = Create(def);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->state, uint32_t(kStateIdle));
  EXPECT_EQ(a->owner, d);
  EXPECT_EQ(a->slot_area, Guest(a) + 112);
  EXPECT_EQ(a->slot_area_size, 64u);
  EXPECT_EQ(a->state_area_size, 0u);
  EXPECT_EQ(a->kernel_scratch, 0u);
  EXPECT_EQ(a->kernel_scratch_size, 0u);
  EXPECT_EQ(a->period, 1);
  EXPECT_EQ(def->instance_count, 1u);
  EXPECT_EQ(g_test_traces.count + g_test_warnings.count, 0u);
}

TEST_F(DefinitionTest, ModulesAreFiledInTheirRoleLists) {
  struct Case {
    bool flag31, flag28, dsp, flag30, pair;
  };
  // One test class per flag set (kRoleFlags), in this order.
  const Case cases[] = {
      {true, false, false, false, false},   // early periodic and periodic: the early list only
      {false, true, false, false, false},   // periodic
      {false, false, true, false, false},   // active
      {false, false, false, true, false},   // pre-active
      {false, false, false, false, true},   // event output
      {false, false, false, false, true},   // value input
      {false, false, false, false, false},  // value output
      {false, false, false, false, false},  // event input outside the periodic list
  };
  std::string text = "definition roles\n";
  for (uint32_t code : kRoleCodes) {
    text += "code:" + std::to_string(code) + " m";
    for (uint32_t w = 4; w < ModuleCode(code).payload_bytes; w += 4) text += " 0";
    text += "\n";
  }
  LockedObject* d = Load(text);
  ASSERT_NE(d, nullptr);
  auto in = [&](const PtrArray& list, uint32_t module) {
    for (uint32_t m : List(list))
      if (m == module) return true;
    return false;
  };
  for (uint32_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    uint32_t m = Guest(Module(d, i));
    EXPECT_EQ(in(d->modules_flag31, m), cases[i].flag31);
    EXPECT_EQ(in(d->modules_flag28, m), cases[i].flag28);
    EXPECT_EQ(in(d->dsp_modules, m), cases[i].dsp);
    EXPECT_EQ(in(d->modules_flag30, m), cases[i].flag30);
    EXPECT_EQ(in(d->modules_flag_pair, m), cases[i].pair);
  }
  EXPECT_EQ(d->modules.sorted, 0);
}

TEST_F(DefinitionTest, SlotAndStateLayoutMatchesTheModulesSizes) {
  LockedObject* d = Load("definition sizes\ncode:97 a 4 0 24\ncode:97 b 0 0 0\ncode:97 c 20 0 40\n");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(Module(d, 0)->slot_offset, 0u);
  EXPECT_EQ(Module(d, 1)->slot_offset, 16u);
  EXPECT_EQ(Module(d, 2)->slot_offset, 16u);
  EXPECT_EQ(reinterpret_cast<StateModule*>(Module(d, 2))->state_offset, 24u);
  EXPECT_EQ(d->state_area_size, 64u);
  // Arena: three type words and three 24-byte modules; the records start behind the 20-byte header.
  EXPECT_EQ(d->arena_size, 3u * (4 + 24));
  EXPECT_EQ(*vos::GuestToHost<be<uint32_t>>(d->arena), kTestSlotCode);
  EXPECT_EQ(Module(d, 1)->record_offset, 24u);  // behind the first record's code and payload and its own code
  EXPECT_EQ(Name(Module(d, 2)), "c");
  SoundObject* a = Create(d);
  SoundObject* b = Create(d);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->slot_area_size, 48u);
  EXPECT_EQ(a->state_area_size, 64u);
  EXPECT_EQ(a->render_kernel_memory, a->state_area);
  EXPECT_NE(a->state_area, b->state_area);
  EXPECT_EQ(d->instance_count, 2u);
  EXPECT_EQ(d->started_count, 0u);
  // Nothing with a slot: no instance.
  LockedObject* empty = Load("definition none\ncode:97 a 0 0 0\n");
  EXPECT_EQ(LockedObject::CreateInstance(ctx, empty), 0u);
  EXPECT_EQ(empty->instance_count, 0u);
}

TEST_F(DefinitionTest, DspModulesGetSampleMemoryAndKernelScratchAtCreation) {
  // Two objects of 2 and 1 channels; a channel-mix kernel (1 block) and a resampler (0 blocks).
  LockedObject* d = Load("definition dsp\ncode:100 x 2 18 1\ncode:100 y 1 11 0\n");
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->dsp_modules.count, 2u);
  EXPECT_EQ(d->state_area_size, 192u);
  SoundObject* a = Create(d);
  ASSERT_NE(a, nullptr);
  auto* x = vos::GuestToHost<SoundDspObject>(a->state_area);
  auto* y = vos::GuestToHost<SoundDspObject>(a->state_area + 96);
  EXPECT_EQ(x->buffer_index, 0u);
  EXPECT_EQ(y->buffer_index, 512u);
  EXPECT_EQ(d->sample_float_count, 768u);
  // Scratch: the mix kernel takes 2 x (0 + 512 x 2 x 2) = 4096, the resampler 2 x (4096 + 128) = 8448.
  EXPECT_EQ(vos::GuestToHost<DspKernelHeader>(a->state_area + 48)->scratch_index, 0u);
  EXPECT_EQ(a->kernel_scratch_size, 4u * 8448);
  EXPECT_NE(a->kernel_scratch, 0u);
  EXPECT_EQ(a->kernel_scratch % 128, 0u);
  EXPECT_EQ(a->render_kernel_scratch, a->kernel_scratch);
  EXPECT_EQ(g_test_traces.count, 0u);
  // A render block that the claim just fills is reported, and the instance made.
  manager->render_block_size = 3072;
  EXPECT_NE(Create(d), nullptr);
  EXPECT_EQ(g_test_traces.count, 1u);
  // One too small is reported and the count kept, but no instance is made: every update would render past the
  // block. Its memory is given back.
  uint64_t heap_before = machine.heap().bytes_in_use();
  manager->render_block_size = 2048;
  EXPECT_EQ(Create(d), nullptr);
  EXPECT_EQ(g_test_traces.count, 2u);
  EXPECT_EQ(g_test_warnings.count, 1u);
  EXPECT_EQ(d->sample_float_count, 768u);
  EXPECT_EQ(d->instance_count, 2u);
  EXPECT_EQ(machine.heap().bytes_in_use(), heap_before);
}

TEST_F(DefinitionTest, FindingModulesByKindAndExactName) {
  LockedObject* d = Load(
      "definition find\nvalue_input x1\nvalue_input x2\nvalue_output x1 @x1\nvalue_input x1\nevent_output abc\n");
  ASSERT_NE(d, nullptr);
  using S = LockedObjectSlot;
  EXPECT_EQ(Find(d, S::FindValueInput, "x1"), Guest(Module(d, 0)));  // the first of two
  EXPECT_EQ(Find(d, S::FindValueInput, "x2"), Guest(Module(d, 1)));
  EXPECT_EQ(Find(d, S::FindValueOutput, "x1"), Guest(Module(d, 2)));
  EXPECT_EQ(Find(d, S::FindEventInput, "x1"), 0u);
  EXPECT_EQ(Find(d, S::FindEventOutput, "ab"), 0u);
  EXPECT_EQ(Find(d, S::FindEventOutput, "abcd"), 0u);
  EXPECT_EQ(Find(d, S::FindEventOutput, "abc"), Guest(Module(d, 4)));
  LockedObject* empty = vos::GuestToHost<LockedObject>(SoundObjectManager::CreateDefinition(ctx, manager, 0, 1));
  EXPECT_EQ(Find(empty, S::FindValueInput, "x1"), 0u);
  EXPECT_EQ(empty->name, 0u);
}

TEST_F(DefinitionTest, RecordsAreMeasuredByTheirCodes) {
  struct Case {
    const char* name;
    std::vector<uint32_t> stream;  // code, payload words, ...
    uint32_t count;
    uint32_t arena;
  };
  std::vector<uint32_t> effect(1 + 6 + 2 + 4, 0);  // code 61, w16 = 2, w20 = 1
  effect[0] = 61;
  effect[5] = 2;
  effect[6] = 1;
  std::vector<uint32_t> typed(1 + 21 + 3 + 2, 0);  // code 54, w12 = 3, w80 = 2
  typed[0] = 54;
  typed[4] = 3;
  typed[21] = 2;
  const Case cases[] = {
      {"none", {}, 0, 0},
      {"code 0", {0, 0, 0}, 1, 24},
      {"code 61", effect, 1, 36},
      {"code 54", typed, 1, 60},
      {"code 102", {102}, 1, 28},
      {"unassigned", {55, 189, 255}, 3, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> image(20 + 4 * c.stream.size() + 4, 0);
    auto put = [&](uint32_t at, uint32_t w) {
      for (int i = 0; i < 4; ++i) image[at + i] = uint8_t(w >> (24 - 8 * i));
    };
    put(0, kSoundDataMagic);
    put(8, uint32_t(image.size() - 4));
    put(12, 4);
    put(16, c.count);
    for (size_t i = 0; i < c.stream.size(); ++i) put(20 + 4 * uint32_t(i), c.stream[i]);
    uint32_t at = machine.heap().AllocZeroed(uint32_t(image.size()));
    std::memcpy(vos::GuestToHost(at), image.data(), image.size());
    auto* view = machine.New<SoundData>();
    ASSERT_EQ(ParseObjectBlob(view, 0, at, uint32_t(image.size())), 0u);
    EXPECT_EQ(CheckObjectBlob(view), nullptr);
    auto* d = machine.New<LockedObject>();
    LockedObject::Construct(ctx, d, 0, 1);
    EXPECT_EQ(LockedObject::MeasureRecords(ctx, d, view), c.arena);
    EXPECT_EQ(d->arena_size, c.arena);
  }
  // A single code-61 record: the next one starts 52 bytes on.
  effect.push_back(0);
  EXPECT_EQ(effect.size() * 4, 52u + 4);
}

TEST_F(DefinitionTest, AnUnassignedCodeStopsTheBuildWhereItStands) {
  g_test_traces.Clear();
  std::vector<uint8_t> image = UncheckedImage("definition u\nvalue_input a\nvalue_input b\nvalue_input c\n");
  image[20 + 8 + 3] = 55;  // the second record's code
  std::ofstream(folder_ / "u.aobj", std::ios::binary).write(reinterpret_cast<const char*>(image.data()), image.size());
  uint32_t d = SoundObjectManager::LoadDefinition(ctx, manager, machine.String("game:\\u.aobj"), 0, 0, 1);
  ASSERT_NE(d, 0u);
  auto* def = vos::GuestToHost<LockedObject>(d);
  EXPECT_EQ(def->modules.count, 1u);
  // Measured: 55 alone; then c's record is read where b's payload was. Built: 55 met twice more.
  EXPECT_GE(g_test_traces.count, 3u);
}

TEST_F(DefinitionTest, LoadingThroughInstalledHooks) {
  g_hook_file = Image("definition hooked\nvalue_input v\n");
  InstallMemoryFileHooks();
  uint32_t d = SoundObjectManager::LoadDefinition(ctx, manager, machine.String("mem:hooked"), 0, 0, 1);
  ASSERT_NE(d, 0u);
  EXPECT_EQ(vos::GuestToHost<LockedObject>(d)->modules.count, 1u);
  EXPECT_EQ(g_hook_calls.opens, 1);
  EXPECT_EQ(g_hook_calls.closes, 1);
  // A name the hook does not serve: refused, and the empty handle is not handed to the close hook.
  EXPECT_EQ(SoundObjectManager::LoadDefinition(ctx, manager, machine.String("mem:other"), 0, 0, 1), 0u);
  EXPECT_EQ(g_hook_calls.opens, 2);
  EXPECT_EQ(g_hook_calls.closes, 1);
  EXPECT_EQ(Loaded()->count, 1u);
}

TEST_F(DefinitionTest, DamagedFilesAreRefusedByNameAndLeaveNothingBehind) {
  const std::vector<uint8_t> good =
      UncheckedImage("definition ok\nvalue_input a\nvalue_output b @a\nevent_input c @a\n");
  auto put = [](std::vector<uint8_t>& b, uint32_t at, uint32_t w) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(w >> (24 - 8 * i));
  };
  struct Case {
    const char* name;
    void (*damage)(std::vector<uint8_t>&, decltype(put)&);
  };
  const Case cases[] = {
      {"wrong magic", [](std::vector<uint8_t>& b, decltype(put)& p) { p(b, 0, 0x414F424B); }},
      {"count too large", [](std::vector<uint8_t>& b, decltype(put)& p) { p(b, 16, 0x40000000); }},
      {"records past the end", [](std::vector<uint8_t>& b, decltype(put)& p) { p(b, 16, uint32_t(b.size() - 16) / 4); }},
      {"record past the end", [](std::vector<uint8_t>& b, decltype(put)& p) { b.resize(20 + 8 + 12 + 4); }},
      {"count word past the end",
       [](std::vector<uint8_t>& b, decltype(put)& p) {
         b.resize(24);
         p(b, 16, 1);
         p(b, 20, 31);  // its count word lies at payload +4
         p(b, 8, 20);
         p(b, 12, 0);
       }},
      {"huge count word", [](std::vector<uint8_t>& b, decltype(put)& p) {
         p(b, 16, 1);
         p(b, 20, 36);
         p(b, 28, 0xFFFFFFFF);
       }},
      {"names outside the file", [](std::vector<uint8_t>& b, decltype(put)& p) { p(b, 12, 0x10000); }},
      {"names not terminated", [](std::vector<uint8_t>& b, decltype(put)& p) { b.back() = 'x'; }},
      {"shorter than a header", [](std::vector<uint8_t>& b, decltype(put)& p) { b.resize(12); }},
  };
  SoundObjectManager::LoadDefinition(ctx, manager, WriteDefinition("warm", "definition w\nvalue_input a\n"), 0, 0, 1);
  uint32_t listed = Loaded()->count;
  uint32_t path = machine.String("game:\\bad.aobj");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> b = good;
    c.damage(b, put);
    std::ofstream(folder_ / "bad.aobj", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    g_test_warnings.Clear();
    uint64_t in_use = machine.heap().bytes_in_use();
    EXPECT_EQ(SoundObjectManager::LoadDefinition(ctx, manager, path, 0, 0, 1), 0u);
    EXPECT_EQ(machine.heap().bytes_in_use(), in_use);
    EXPECT_EQ(Loaded()->count, listed);
    auto warnings = g_test_warnings.Texts();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("game:\\bad.aobj"), std::string::npos) << warnings[0];
  }
  // A missing file is refused the same way.
  EXPECT_EQ(SoundObjectManager::LoadDefinition(ctx, manager, machine.String("game:\\none.aobj"), 0, 0, 1), 0u);
  EXPECT_EQ(Loaded()->count, listed);
}

// Damage that leaves the structure whole (a level, a link, a name) would build another definition than the one
// written: the checksum refuses the file with one warning that names it, and nothing stays behind. A file written
// without the checksum loads unchecked.
TEST_F(DefinitionTest, AChangedByteTheStructureChecksCannotSeeIsRefusedByTheChecksum) {
  const std::string description = "definition ok\nfloat_parameter level 0.5\nvalue_input a\nvalue_output b @a\n";
  const std::vector<uint8_t> good = Image(description);
  ASSERT_NE(vos::LoadBE<uint32_t>(&good[kSoundDataChecksumWord]), kSoundDataUnchecked);
  // The level's last byte (after the header, its code and its name word), a letter of a module's name, padding
  // after the names, and the checksum itself.
  const std::string text(good.begin(), good.end());
  const size_t level = 20 + 4 + 4 + 3, name = text.find("level") + 1, padding = good.size() - 1,
               sum = kSoundDataChecksumWord + 3;
  ASSERT_NE(text.find("level"), std::string::npos);
  ASSERT_EQ(good[padding], 0);
  const uint32_t path = machine.String("game:\\sealed.aobj");
  auto write = [&](const std::vector<uint8_t>& b) {
    std::ofstream(folder_ / "sealed.aobj", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  };
  write(good);
  g_test_warnings.Clear();
  ASSERT_NE(SoundObjectManager::LoadDefinition(ctx, manager, path, 0, 0, 1), 0u);
  EXPECT_EQ(g_test_warnings.count, 0u);
  const uint32_t listed = Loaded()->count;
  for (size_t at : {level, name, padding, sum}) {
    SCOPED_TRACE(at);
    std::vector<uint8_t> b = good;
    b[at] ^= 0x10;
    write(b);
    g_test_warnings.Clear();
    const uint64_t in_use = machine.heap().bytes_in_use();
    EXPECT_EQ(SoundObjectManager::LoadDefinition(ctx, manager, path, 0, 0, 1), 0u);
    EXPECT_EQ(machine.heap().bytes_in_use(), in_use);
    EXPECT_EQ(Loaded()->count, listed);
    EXPECT_EQ(g_test_warnings.Texts(),
              std::vector<std::string>{
                  "Sound data file game:\\sealed.aobj is damaged: its checksum does not match; it is not loaded\n"});
  }
  std::vector<uint8_t> unchecked = UncheckedImage(description);
  unchecked[level] ^= 0x10;
  write(unchecked);
  g_test_warnings.Clear();
  EXPECT_NE(SoundObjectManager::LoadDefinition(ctx, manager, path, 0, 0, 1), 0u);
  EXPECT_EQ(g_test_warnings.count, 0u);
}

// In the game no warning hook is installed: whatever damage refuses a file, the reason is a warning in the log that
// names the file, as the checksum's refusal is, not a debug line beside the cue layer's warning.
TEST_F(DefinitionTest, WithoutAHookADamagedFileIsAWarningInTheLogNamingIt) {
  const std::string description = "definition ok\nvalue_input a\nvalue_output b @a\n";
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reason;
  } cases[] = {
      {"wrong magic", Image(description), "refused: it is not a sound data file"},
      {"shorter than a header", Image(description), "refused: 12 bytes is too short"},
      {"names outside the file", UncheckedImage(description), "refused: its sections lie outside the file"},
      {"a changed byte", Image(description), "is damaged: its checksum does not match"},
  };
  cases[0].bytes[0] ^= 0x01;
  cases[1].bytes.resize(12);
  vos::StoreBE<uint32_t>(&cases[2].bytes[12], 0x10000);
  cases[3].bytes.back() ^= 0x10;
  g_sound_hooks->warning = 0u;
  const uint32_t path = machine.String("game:\\damaged.aobj");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(folder_ / "damaged.aobj", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
    LogCapture log;
    EXPECT_EQ(SoundObjectManager::LoadDefinition(ctx, manager, path, 0, 0, 1), 0u);
    std::vector<std::string> named;
    for (std::string line : log.lines()) {
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
      const size_t at = line.find("Sound data file game:\\damaged.aobj");
      if (at == std::string::npos) continue;
      named.push_back((line.find("[warning]") != std::string::npos ? "warning: " : "other: ") + line.substr(at));
    }
    EXPECT_EQ(named, std::vector<std::string>{std::string("warning: Sound data file game:\\damaged.aobj ") + c.reason +
                                              (c.reason[0] == 'i' ? "; it is not loaded" : "")});
  }
}

TEST_F(DefinitionTest, ADefinitionWhoseInstancesWouldBeTooBigIsNotBuilt) {
  Load("definition small\nvalue_input a\n");  // the loaded-data list has its storage
  uint32_t path = WriteDefinition("big", "definition big\ncode:97 a 16 0 0\ncode:97 b 33554432 0 0\n");
  uint64_t in_use = machine.heap().bytes_in_use();
  EXPECT_EQ(SoundObjectManager::LoadDefinition(ctx, manager, path, 0, 0, 1), 0u);
  EXPECT_EQ(machine.heap().bytes_in_use(), in_use);
  EXPECT_EQ(Loaded()->count, 1u);
  EXPECT_EQ(g_test_warnings.count, 1u);
}

TEST_F(DefinitionTest, ReleasingDataTakesTheViewOffTheListAndDestroyChecksIt) {
  LockedObject* a = Load("definition a\nvalue_input a\n");
  LockedObject* b = Load("definition b\nvalue_input b\n");
  ASSERT_EQ(Loaded()->count, 2u);
  LockedObject::ReleaseData(ctx, a);
  EXPECT_EQ(a->data_released, 1);
  EXPECT_EQ(List(*Loaded()), std::vector<uint32_t>{b->view});
  LockedObject::ReleaseData(ctx, a);  // not listed any more: only the byte
  EXPECT_EQ(Loaded()->count, 1u);
  EXPECT_EQ(SoundData::Destroy(ctx, Loaded(), vos::GuestToHost<SoundData>(a->view)), 0u);
  EXPECT_EQ(g_test_traces.count + g_test_warnings.count, 0u);
}

TEST_F(DefinitionTest, SmallModuleOperations) {
  const std::pair<uint32_t, uint32_t> codes[] = {{0, 9}, {1, 12}, {2, 9}, {3, 0xFFFFFFFF}, {1000, 0xFFFFFFFF},
                                                 {0xFFFFFFFF, 0xFFFFFFFF}};
  for (auto [index, code] : codes) EXPECT_EQ(ModuleIndexCode(ctx, nullptr, 0, index), code) << index;
  // Deleting destructors: flags 0 keeps the memory, 1 frees it; the object comes back either way.
  uint32_t module = SoundOperatorNew(ctx, sizeof(SoundModule));
  auto* m = vos::GuestToHost<SoundModule>(module);
  SoundModule::Construct(m, kValueInputModuleVTable.guest(), 0);
  uint64_t in_use = machine.heap().bytes_in_use();
  EXPECT_EQ(CallVirtual<uint32_t>(ctx, module, SoundModuleSlot::DeletingDestructor, 0u), module);
  EXPECT_EQ(machine.heap().bytes_in_use(), in_use);
  EXPECT_EQ(m->table, kSoundModuleVTable.guest());
  EXPECT_EQ(SoundModule::DeletingDestructor(ctx, m, 1), m);
  EXPECT_LT(machine.heap().bytes_in_use(), in_use);
  // Class names are per class, the same for every object.
  LockedObject* d = Load("definition n\nvalue_input a\nvalue_input b\nevent_output c\n");
  uint32_t a = CallVirtual<uint32_t>(ctx, Guest(Module(d, 0)), SoundModuleSlot::ClassName);
  EXPECT_EQ(CallVirtual<uint32_t>(ctx, Guest(Module(d, 1)), SoundModuleSlot::ClassName), a);
  EXPECT_NE(CallVirtual<uint32_t>(ctx, Guest(Module(d, 2)), SoundModuleSlot::ClassName), a);
  EXPECT_EQ(std::string(vos::GuestToHost<const char>(a)), "ValueInputModule");
}

TEST_F(DefinitionTest, ARecordCodeNoFamilyClaimsBuildsAnInertModuleAndTheStreamGoesOn) {
  ASSERT_EQ(ModuleClassFor(115), &kInertModuleVTable);
  g_test_warnings.Clear();
  g_test_traces.Clear();
  LockedObject* d = Load("definition inert\nvalue_input a\ncode:115 mid 1 2 3 4 5 6 7 8\nvalue_input b\n");
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->modules.count, 3u);
  SoundModule* inert = Module(d, 1);
  EXPECT_EQ(inert->table, kInertModuleVTable.guest());
  EXPECT_EQ(Name(inert), "mid");
  EXPECT_EQ(Name(Module(d, 2)), "b");  // read where the measured record ends
  EXPECT_EQ(g_test_warnings.count, 0u);
  EXPECT_EQ(CallVirtual<uint32_t>(ctx, Guest(inert), SoundModuleSlot::TypeFlags), 0u);
  EXPECT_EQ(CallVirtual<uint32_t>(ctx, Guest(inert), SoundModuleSlot::SlotSize), 0u);
  EXPECT_EQ(std::string(vos::GuestToHost<const char>(
                CallVirtual<uint32_t>(ctx, Guest(inert), SoundModuleSlot::ClassName))),
            "InertModule");
  // It takes no room: the second input's slot follows the first one's, and no role list holds it.
  EXPECT_EQ(Module(d, 2)->slot_offset, 16u);
  EXPECT_EQ(d->state_area_size, 0u);
  for (const PtrArray* list : {&d->modules_flag28, &d->modules_flag30, &d->modules_flag31, &d->dsp_modules})
    for (uint32_t i = 0; i < list->count; ++i)
      EXPECT_NE(uint32_t(vos::GuestToHost<be<uint32_t>>(list->data)[i]), Guest(inert));
  SoundObject* o = Create(d);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->slot_area_size, 32u);
}

TEST_F(DefinitionTest, RemovalFromAPointerArray) {
  auto* array = machine.New<PtrArray>();
  PtrArray::MakeEmpty(array);
  for (uint32_t v : {0xA, 0xB, 0xC, 0xB}) PtrArray::PushValue(ctx, array, v);
  EXPECT_EQ(array->capacity, 7u);
  EXPECT_EQ(PtrArray::Remove(ctx, array, 0xB), 0u);
  EXPECT_EQ(List(*array), (std::vector<uint32_t>{0xA, 0xC, 0xB}));
  EXPECT_EQ(PtrArray::Remove(ctx, array, 0xD), kPtrArrayNotFound);
  PtrArray::RemoveAt(ctx, array, 2);
  EXPECT_EQ(List(*array), (std::vector<uint32_t>{0xA, 0xC}));
  EXPECT_EQ(array->capacity, 7u);
  PtrArray::RemoveAt(ctx, array, 2);  // past the count: reported, nothing removed
  EXPECT_EQ(array->count, 2u);
  EXPECT_EQ(g_test_traces.count, 1u);
  PtrArray::SetCapacity(ctx, array, 1);
  EXPECT_EQ(List(*array), std::vector<uint32_t>{0xA});
  PtrArray::Clear(ctx, array);
  EXPECT_EQ(array->data, 0u);
  EXPECT_EQ(array->sorted, 1);
  EXPECT_EQ(PtrArray::Remove(ctx, array, 0xA), kPtrArrayNotFound);
}


// A heap that runs out at any allocation of a load or an instance (the file's image, its view, the definition,
// its arena and lists, the instance, its state and its kernel scratch) gives no instance, or one with all of its
// memory: never one whose kernels would write through guest page 0. The budget grows 16 bytes a round, the whole
// size of the heap the load and the instance take.
TEST_F(DefinitionTest, AHeapThatRunsOutAnywhereInALoadOrAnInstanceLeavesNoInstanceHalfMade) {
  constexpr uint32_t kRange = 128u << 10;
  const uint32_t range = machine.heap().Alloc(kRange);
  ASSERT_NE(range, 0u);
  const uint32_t path = WriteDefinition("definition", "definition dsp\ncode:100 x 2 18 1\ncode:100 y 1 11 0\n");
  vos::GuestHeap small;
  uint32_t refused = 0;
  SoundObject* made = nullptr;
  for (uint32_t budget = vos::GuestHeap::kAlignment; !made && budget <= kRange; budget += vos::GuestHeap::kAlignment) {
    ASSERT_TRUE(small.Initialize(machine.memory(), range, budget));
    PtrArray::MakeEmpty(Loaded());  // the last round's views lay in the last round's heap
    vos::SetActiveGuestHeap(&small);
    const uint32_t d = SoundObjectManager::LoadDefinition(ctx, manager, path, 0, 0, 1);
    made = d ? Create(vos::GuestToHost<LockedObject>(d)) : nullptr;
    vos::SetActiveGuestHeap(&machine.heap());
    if (!made) ++refused;
  }
  ASSERT_NE(made, nullptr);
  EXPECT_GT(refused, 100u);
  EXPECT_NE(made->state_area, 0u);
  EXPECT_NE(made->kernel_scratch, 0u);
  EXPECT_EQ(made->kernel_scratch_size, 4u * 8448);
  EXPECT_TRUE(small.Contains(made->kernel_scratch));
  // Each refusal was said: the round that had no room for the kernel scratch among them.
  bool scratch_said = false;
  for (const std::string& text : g_test_warnings.Texts())
    scratch_said |= text.find("no memory for an instance's 33792 bytes of kernel memory") != std::string::npos;
  EXPECT_TRUE(scratch_said);
}

// A module is on every list its type names or the definition is not made: the lists are grown one after another,
// and the heap can run out at a list before the last one while the last has room (here the eighth periodic module,
// which is pre-active too, grows the periodic list to 60 bytes, and the pre-active list after it needs 4). Whichever
// list it is, the definition is refused and that is said.
TEST_F(DefinitionTest, AModuleListThatCannotGrowRefusesTheDefinitionWhicheverListItIs) {
  constexpr uint32_t kPeriodicCode = 22, kBothCode = 174;  // role codes: periodic, and one this test takes over
  RegisterModuleClass(kBothCode, &kPeriodicAndPreActiveVTable);  // TearDown gives the code its class back
  constexpr uint32_t kRange = 128u << 10;
  const uint32_t range = machine.heap().Alloc(kRange);
  ASSERT_NE(range, 0u);
  std::string description = "definition lists\n";
  for (uint32_t code : {kPeriodicCode, kPeriodicCode, kPeriodicCode, kPeriodicCode, kPeriodicCode, kPeriodicCode,
                        kPeriodicCode, kBothCode}) {
    description += "code:" + std::to_string(code) + " m";
    for (uint32_t w = 4; w < ModuleCode(code).payload_bytes; w += 4) description += " 0";
    description += "\n";
  }
  const uint32_t path = WriteDefinition("lists", description);
  vos::GuestHeap small;
  LockedObject* made = nullptr;
  for (uint32_t budget = vos::GuestHeap::kAlignment; !made && budget <= kRange; budget += vos::GuestHeap::kAlignment) {
    ASSERT_TRUE(small.Initialize(machine.memory(), range, budget));
    PtrArray::MakeEmpty(Loaded());
    vos::SetActiveGuestHeap(&small);
    const uint32_t d = SoundObjectManager::LoadDefinition(ctx, manager, path, 0, 0, 1);
    vos::SetActiveGuestHeap(&machine.heap());
    made = vos::GuestToHost<LockedObject>(d);
  }
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(List(made->modules).size(), 8u);
  EXPECT_EQ(List(made->modules_flag28).size(), 8u);
  EXPECT_EQ(List(made->modules_flag30).size(), 1u);
  bool said = false;
  for (const std::string& text : g_test_warnings.Texts())
    said |= text.find("Sound definition: no memory for its module lists") != std::string::npos;
  EXPECT_TRUE(said);
}

}  // namespace
}  // namespace ozu::test
