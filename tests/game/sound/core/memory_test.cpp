/*
 * Tests the sound allocator's two paths: blocks cut from the guest heap and blocks handed over by
 * installed hooks. The heap tests read the word below a result to find the underlying block, then
 * check that freeing gives that block back. The hook test reads file-level variables that the hook
 * functions fill, so the fixture clears them before each test. The last test covers the protection
 * values picked by size.
 */
#include <gtest/gtest.h>

#include "sound/common/sound_hooks.h"
#include "sound/core/sound_memory.h"
#include "support/guest_fixture.h"
#include "vos/memory/guest_heap.h"

namespace {

// What the installed hooks saw.
uint32_t g_hook_size = 0;
uint32_t g_hook_alignment = 0;
uint32_t g_hook_freed = 0;
// A marker that is only compared, never dereferenced here. It is no multiple of 128 (the remainder
// is 112), so rounding it up to the capped alignment would show as a different pointer.
constexpr uint32_t kHookBlock = 0x12345670;

uint32_t TestSoundAllocHook(uint32_t size, uint32_t alignment) {
  g_hook_size = size;
  g_hook_alignment = alignment;
  return kHookBlock;
}
void TestSoundFreeHook(uint32_t pointer) { g_hook_freed = pointer; }

}  // namespace

VOS_GUEST_FUNCTION(TestSoundAllocHook);
VOS_GUEST_FUNCTION(TestSoundFreeHook);

namespace {

using namespace ozu;
using ozu::test::GuestTest;

class SoundMemoryTest : public GuestTest {
 protected:
  void SetUp() override {
    g_hook_size = g_hook_alignment = g_hook_freed = 0;
  }
  void InstallHooks(bool physical) {
    uint32_t alloc = vos::GuestAddressOf<&TestSoundAllocHook>();
    uint32_t free = vos::GuestAddressOf<&TestSoundFreeHook>();
    if (physical) {
      g_sound_hooks->physical_alloc = alloc;
      g_sound_hooks->physical_free = free;
    } else {
      g_sound_hooks->alloc = alloc;
      g_sound_hooks->free = free;
    }
  }
};

// The built-in branch: the heap block holds the header word and the alignment slack, the result is aligned and
// the word below it names the heap block.
TEST_F(SoundMemoryTest, BuiltInBlocksCarryTheirHeapAddressBelowAnAlignedResult) {
  struct Case {
    uint32_t size, alignment, effective_alignment, total;
  };
  // Each total is size + 4 + effective alignment, rounded up to a multiple of that alignment: 1000
  // + 4 + 64 = 1068, which becomes 17 x 64 = 1088.
  const Case cases[] = {
      {100, 16, 16, 128},  // 16 x floor(120 / 16) + 16
      {10, 1, 1, 15},      // size + 5
      {10, 256, 128, 256},  // capped
      {10, 128, 128, 256},
      {10, 0, 1, 15},  // no alignment at all
      {1000, 64, 64, 1088},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "size " << c.size << " alignment " << c.alignment);
    uint32_t p = SoundAlloc(ctx, c.size, c.alignment, 0);
    ASSERT_NE(p, 0u);
    EXPECT_EQ(p % c.effective_alignment, 0u);
    uint32_t raw = *vos::GuestToHost<vos::be<uint32_t>>(p - 4);
    EXPECT_GE(p, raw + 4);
    // The size has to be read while the block is live; it is the amount the free below must return
    // to the heap.
    uint32_t block = machine.heap().SizeOf(raw);
    EXPECT_GE(block, c.total);
    EXPECT_LT(block, c.total + 16);  // the heap rounds to 16
    EXPECT_LE(p + c.size, raw + block);
    uint64_t before = machine.heap().bytes_in_use();
    SoundFree(ctx, p, 0);
    EXPECT_EQ(machine.heap().bytes_in_use(), before - block);
  }
}

TEST_F(SoundMemoryTest, EngineAndOperatorFormsUseAlignmentOne) {
  uint32_t p = SoundEngineAlloc(ctx, 10);
  uint32_t raw = *vos::GuestToHost<vos::be<uint32_t>>(p - 4);
  // Alignment 1 needs no padding, so the result sits directly behind the four-byte header.
  EXPECT_EQ(p, raw + 4);
  SoundEngineFree(ctx, p);
  uint32_t q = SoundOperatorNew(ctx, 596);
  EXPECT_EQ(q, *vos::GuestToHost<vos::be<uint32_t>>(q - 4) + 4);
  SoundOperatorDelete(ctx, q);
  EXPECT_EQ(machine.heap().bytes_in_use(), 0u);
}

// Hooks get the size and the capped alignment; no header or alignment arithmetic is applied to their blocks.
TEST_F(SoundMemoryTest, HooksSeeTheCappedAlignmentAndKeepTheirBlocksAsTheyAre) {
  for (bool physical : {false, true}) {
    SCOPED_TRACE(physical ? "physical" : "ordinary");
    InstallHooks(physical);
    EXPECT_EQ(SoundAlloc(ctx, 300, 4096, physical), kHookBlock);
    EXPECT_EQ(g_hook_size, 300u);
    EXPECT_EQ(g_hook_alignment, 128u);
    SoundFree(ctx, kHookBlock, physical);
    EXPECT_EQ(g_hook_freed, kHookBlock);
  }
  // The hooks from the loop are still installed, so the engine form ends in a hook too, with
  // alignment 1.
  EXPECT_EQ(SoundEngineAlloc(ctx, 64864), kHookBlock);
  EXPECT_EQ(g_hook_alignment, 1u);
  EXPECT_EQ(machine.heap().bytes_in_use(), 0u);
}

TEST_F(SoundMemoryTest, PhysicalProtectionFollowsTheSizeThresholds) {
  struct Case {
    uint32_t size, protection;
  };
  // Sizes on both sides of each limit: 65536 and 16777216 already belong to the higher range.
  const Case cases[] = {{4096, 4},
                        {65535, 4},
                        {65536, 0x20000004},
                        {16777215, 0x20000004},
                        {16777216, 0x80000004}};
  for (const Case& c : cases) EXPECT_EQ(PhysicalProtectionFor(c.size), c.protection) << c.size;
  uint32_t p = SoundAlloc(ctx, 65536, 128, 1);
  ASSERT_NE(p, 0u);
  EXPECT_EQ(p % 128, 0u);
  SoundFree(ctx, p, 1);
}

}  // namespace
