// Thousands of damaged definition files loaded through the manager: each is refused or built and given an
// instance, none is read outside its bytes. The file image is placed so that it ends at the last byte of a
// committed page with no page after it, so a read past the end stops the process with the guest address named.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "sound/common/guest_virtual.h"
#include "sound/common/sound_hooks.h"
#include "sound/objects/sound_data.h"
#include "tests/game/sound/memory_file_hooks.h"
#include "tests/game/sound/sound_definition_fixture.h"
#include "tests/game/sound/sound_hook_recorder.h"
#include "vos/memory/guest_heap.h"
#include "vos/ppc/guest_call.h"

namespace {

constexpr uint32_t kRegion = 0x30001000;  // the page before it stays unmapped
constexpr uint32_t kRegionPages = 4;
bool g_guard_next = false;
uint32_t g_guard_size = 0;

// Ordinary sound memory from the heap, except the file image, which goes to the end of the guarded region.
uint32_t TestGuardedAlloc(uint32_t size, uint32_t alignment) {
  if (g_guard_next && alignment == 1 && size <= kRegionPages * 0x1000) {
    g_guard_next = false;
    g_guard_size = size;
    return kRegion + kRegionPages * 0x1000 - size;
  }
  if (size > 0x10000000) return 0;
  uint32_t raw = vos::GuestNew(size + alignment + 4);
  if (!raw) return 0;
  uint32_t block = (raw + 4 + alignment - 1) / alignment * alignment;
  *vos::GuestToHost<vos::be<uint32_t>>(block - 4) = raw;
  return block;
}
void TestGuardedFree(uint32_t block) {
  if (block >= kRegion && block < kRegion + kRegionPages * 0x1000) return;
  vos::GuestDelete(*vos::GuestToHost<vos::be<uint32_t>>(block - 4));
}

}  // namespace

VOS_GUEST_FUNCTION(TestGuardedAlloc);
VOS_GUEST_FUNCTION(TestGuardedFree);

namespace ozu::test {
namespace {

class SoundFuzzTest : public SoundDefinitionTest {
 protected:
  // Damaged copies of `description`'s file, loaded through the manager; every built one gets an instance whose
  // modules are all asked for their value (and, with `drive`, also stepped, triggered and messaged).
  void Fuzz(const std::string& description, bool drive);
};

void Set32(std::vector<uint8_t>& b, size_t at, uint32_t w) {
  if (at + 4 > b.size()) return;
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(w >> (24 - 8 * i));
}

void SoundFuzzTest::Fuzz(const std::string& description, bool drive) {
  ASSERT_TRUE(machine.memory().Commit(kRegion, kRegionPages * 0x1000));
  g_sound_hooks->alloc = vos::GuestAddressOf<&TestGuardedAlloc>();
  g_sound_hooks->free = vos::GuestAddressOf<&TestGuardedFree>();
  InstallMemoryFileHooks();
  // Without the checksum, which would refuse nearly every round before the structure checks see it.
  const std::vector<uint8_t> source = UncheckedImage(description);
  std::mt19937 random(20261217);
  uint32_t name = machine.String("mem:hooked");
  int built = 0, refused = 0;
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> b = source;
    switch (random() % 5) {
      case 0:  // a few random bytes
        for (int n = 1 + int(random() % 4); n > 0; --n) b[random() % b.size()] = uint8_t(random());
        break;
      case 1:  // a header word
        Set32(b, 4 * (random() % 5), random() % 3 ? uint32_t(random() % 0x100) : uint32_t(random()));
        break;
      case 2:  // cut short
        b.resize(random() % b.size());
        break;
      case 3:  // a record's code
        Set32(b, 20 + 4 * (random() % 30), uint32_t(random() % 200));
        break;
      default:  // payload words: counts, names, indices
        for (int n = 1 + int(random() % 3); n > 0; --n)
          Set32(b, 20 + 4 * (random() % ((b.size() - 20) / 4)), random() % 2 ? uint32_t(random() % 64) : uint32_t(random()));
        break;
    }
    g_hook_file = b;
    g_guard_next = true;
    uint32_t listed = engine->loaded_data.count;
    uint32_t d = SoundObjectManager::LoadDefinition(ctx, manager, name, 0, 0, 1);
    if (!d) {
      ++refused;
      EXPECT_EQ(engine->loaded_data.count, listed);
      continue;
    }
    ++built;
    auto* definition = vos::GuestToHost<LockedObject>(d);
    if (uint32_t instance = LockedObject::CreateInstance(ctx, definition)) {
      // Every port's value and lookup runs over the damaged names and indices.
      for (uint32_t i = 0; i < definition->modules.count; ++i) {
        uint32_t module = vos::GuestToHost<be<uint32_t>>(definition->modules.data)[i];
        CallVirtual<float>(ctx, module, SoundModuleSlot::GetValue, instance, 0u);
      }
      if (drive) {
        uint32_t slot_area = vos::GuestToHost<SoundObject>(instance)->slot_area;
        for (uint32_t i = 0; i < definition->modules.count; ++i) {
          uint32_t module = vos::GuestToHost<be<uint32_t>>(definition->modules.data)[i];
          uint32_t flags = CallVirtual<uint32_t>(ctx, module, SoundModuleSlot::TypeFlags);
          if (flags & TypeCarriesEvent) CallVirtual<void>(ctx, module, SoundModuleSlot::Notify, slot_area);
          CallVirtual<void>(ctx, module, SoundModuleSlot::Message, instance, uint32_t(random() % 3));
        }
        for (int update = 0; update < 3; ++update) {
          for (uint32_t i = 0; i < definition->modules_flag28.count; ++i)
            CallVirtual<void>(ctx, vos::GuestToHost<be<uint32_t>>(definition->modules_flag28.data)[i],
                              SoundModuleSlot::Periodic, instance);
          engine->update_tick = engine->update_tick + 1u;
          for (uint32_t i = 0; i < definition->modules.count; ++i)
            CallVirtual<float>(ctx, vos::GuestToHost<be<uint32_t>>(definition->modules.data)[i],
                               SoundModuleSlot::GetValue, instance, 0u);
        }
      }
      LockedObject::FindValueInput(ctx, definition, machine.String("a"));
    }
    LockedObject::ReleaseData(ctx, definition);
    SoundData::Destroy(ctx, &engine->loaded_data, vos::GuestToHost<SoundData>(definition->view));
  }
  EXPECT_GT(built, 100);
  EXPECT_GT(refused, 100);
  g_sound_hooks->alloc = 0u;
  g_sound_hooks->free = 0u;
}

TEST_F(SoundFuzzTest, DamagedFilesAreRefusedOrBuiltWithoutReadingOutsideThem) {
  Fuzz("definition fuzz\nvalue_input a\nvalue_output b @a\nevent_output c\nevent_input d @c\n"
       "code:97 e 12 268435456 16\ncode:100 f 2 18 1\ncode:61 g 1 2 3 0 1 9 5 5 5\n"
       "code:36 h 2 1 2 3 4 5 6\n",
       false);
}

// Controllers with counted tables and programs, links between them and a sequencer that messages and stores.
TEST_F(SoundFuzzTest, DamagedControllerRecordsAreRefusedOrRunWithoutReadingOutsideThem) {
  Fuzz("definition controllers\n"
       "code:18 v 0.5\n"
       "code:49 t 0 0 -1 0 0.0 2 -1 0 1.0 -1 0 3.0\n"
       "code:19 c 0 0 -1 0 1.0 2 0.0 0.0 -1 0 1.0 10.0 -1 0\n"
       "code:169 s 0 7 4100 2.0 4098 0 4096 5 1\n"
       "code:26 ramp -1 0 0.0 -1 0 0.5 -1 0 1.0 3\n"
       "code:29 r -1 0 2.0 -1 0 5.0\n"
       "code:170 w 2 -1 0 -1.0 -1 0 1.0 -1 0 1.0 -1 0 0.0 -1 0 0.0 6 0 0.0 -1 0 1.0 -1 0 0.5 -1 0 0.1\n"
       "code:31 p 2 0 0 0.0 1 0 0.0\n",
       true);
}

}  // namespace
}  // namespace ozu::test
