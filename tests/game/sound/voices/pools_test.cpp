/*
 * Exercises the allocators behind the voices: two pools that carve 128-byte units from a region
 * and keep freed blocks in lists by size, the queue that delays giving context sets back, and a
 * fixed table of output slots. The pools and the queue live behind engine globals, so a test
 * creates them through the fixture and then sets their counters by hand to reach a limit cheaply.
 * Limits must be reported and refused without disturbing what is already held.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "sound/core/sound_engine.h"
#include "sound/voices/voice_pool.h"
#include "sound/voices/xma_pool.h"
#include "tests/game/sound/voices/xma_test_util.h"
#include "tests/game/sound/voices/voice_fixture.h"
#include "vos/audio/xma_decoder.h"

namespace ozu::test {
namespace {

class PoolTest : public VoiceTest {
 protected:
  // The instance is reached through its global, which is only filled once CreateInstance has run.
  VoicePool* voices() {
    VoicePool::CreateInstance(ctx);
    return vos::GuestToHost<VoicePool>(*g_voice_pool);
  }
  XmaVoicePool* xma() {
    XmaVoicePool::CreateVoicePool(ctx);
    return vos::GuestToHost<XmaVoicePool>(*g_xma_voice_pool);
  }
  // Leaves a non-zero pattern in a block, so that a later IsZero proves the allocator cleared it
  // and did not merely find it clean.
  static void Scribble(uint32_t block, uint32_t bytes) { std::memset(vos::GuestToHost(block), 0xAB, bytes); }
  static bool IsZero(uint32_t block, uint32_t bytes) {
    const uint8_t* p = vos::GuestToHost<uint8_t>(block);
    for (uint32_t i = 0; i < bytes; ++i)
      if (p[i]) return false;
    return true;
  }
};

TEST_F(PoolTest, VoicePoolCarvesRoundsAndReusesBySize) {
  VoicePool* pool = voices();
  uint32_t region = pool->region;
  ASSERT_NE(region, 0u);
  EXPECT_EQ(region % 128, 0u);
  uint32_t a = VoicePool::AllocBlock(ctx, pool, 100);
  EXPECT_EQ(a, region);
  EXPECT_EQ(uint32_t(pool->bytes_left), 0x200000u - 128);
  EXPECT_EQ(VoicePool::AllocBlock(ctx, pool, 128), region + 128);
  Scribble(a, 128);
  // The size given back is the requested 100, not 128; it must round to the same class as the
  // allocation or the block would land in another list.
  VoicePool::FreeBlock(ctx, pool, a, 100);
  uint32_t left = pool->bytes_left;
  EXPECT_EQ(VoicePool::AllocBlock(ctx, pool, 120), a);  // same rounded size: the freed block, cleared
  EXPECT_TRUE(IsZero(a, 128));
  EXPECT_EQ(uint32_t(pool->bytes_left), left);
  // A class that exists but is empty is served from the region.
  EXPECT_EQ(VoicePool::AllocBlock(ctx, pool, 128), region + 256);
}

TEST_F(PoolTest, VoicePoolLimitsAreReportedAndLoseOnlyTheBlock) {
  VoicePool* pool = voices();
  LogCapture log;
  // One block for each of 32 sizes fills the class table. The addresses are made up, so nothing
  // may be allocated from these classes afterwards.
  for (uint32_t i = 1; i <= 32; ++i) VoicePool::FreeBlock(ctx, pool, 0x1000 * i, 128 * i);
  EXPECT_EQ(uint32_t(pool->class_count), 32u);
  VoicePool::FreeBlock(ctx, pool, 0x40000, 128 * 33);
  EXPECT_EQ(uint32_t(pool->class_count), 32u);
  EXPECT_TRUE(log.Contains("more than 32 block sizes"));
  // Starts at 1 because the loop over the sizes already put one 128-byte block into class 0; 127
  // more make 128.
  for (uint32_t i = 1; i < kVoicePoolListCapacity; ++i) VoicePool::FreeBlock(ctx, pool, 0x1000 + i * 128, 128);
  EXPECT_EQ(uint32_t(pool->free_lists[0].count), 128u);
  VoicePool::FreeBlock(ctx, pool, 0x9000, 128);
  EXPECT_EQ(uint32_t(pool->free_lists[0].count), 128u);
  EXPECT_TRUE(log.Contains("already holds 128 blocks"));
  // Exhaustion reports and answers 0 although other sizes have free blocks.
  pool->bytes_left = 200u;
  // Size 5120 has no class of its own and exceeds the 200 bytes left.
  EXPECT_EQ(VoicePool::AllocBlock(ctx, pool, 128 * 40), 0u);
  EXPECT_TRUE(log.Contains("region is used up"));
}

TEST_F(PoolTest, XmaPoolRoundingReuseAndExhaustion) {
  XmaVoicePool* pool = xma();
  uint32_t region = pool->region;
  ASSERT_NE(region, 0u);
  // `takes` is how far the region advances: 129 bytes need a second unit, so the next block starts
  // 256 bytes on.
  struct Case {
    uint32_t size, takes;
  } cases[] = {{1, 128}, {128, 128}, {129, 256}};
  uint32_t next = region;
  for (const Case& c : cases) {
    EXPECT_EQ(XmaVoicePool::Alloc(ctx, pool, c.size), next) << c.size;
    next += c.takes;
  }
  uint32_t b = XmaVoicePool::Alloc(ctx, pool, 300);
  // 300 bytes round up to 384, so the whole rounded block is dirtied and later expected to be
  // clear.
  Scribble(b, 384);
  XmaVoicePool::Free(ctx, pool, b, 300);
  uint32_t left = pool->bytes_left;
  EXPECT_EQ(XmaVoicePool::Alloc(ctx, pool, 300), b);
  EXPECT_TRUE(IsZero(b, 384));
  EXPECT_EQ(uint32_t(pool->bytes_left), left);
  LogCapture log;
  pool->bytes_left = 128u;
  // An exact fit still succeeds. After it even one byte fails, because it would take a full unit
  // of 128.
  EXPECT_NE(XmaVoicePool::Alloc(ctx, pool, 128), 0u);
  EXPECT_EQ(XmaVoicePool::Alloc(ctx, pool, 1), 0u);
  EXPECT_TRUE(log.Contains("region is used up"));
  // Size 64 rounds to the 128-byte class. The loop fills that list to its capacity, and the free
  // after it is the one too many.
  for (uint32_t i = 0; i < kXmaPoolListCapacity; ++i) XmaVoicePool::Free(ctx, pool, 0x1000 + 128 * i, 64);
  XmaVoicePool::Free(ctx, pool, 0x9000, 64);
  EXPECT_TRUE(log.Contains("already holds 316 blocks"));
}

TEST_F(PoolTest, ReleaseQueueDrainsInOrderAndNeverOverflows) {
  XmaVoicePool* pool = xma();
  XmaVoicePool::DrainReleaseQueue(ctx);  // no storage yet: nothing happens
  uint32_t table = vos::GuestNew(kXmaContextCount * kXmaContextBytes);
  std::memset(vos::GuestToHost(table), 0, kXmaContextCount * kXmaContextBytes);
  *g_xma_context_table = table;
  *g_xma_context_count = kXmaContextCount;
  XmaVoicePool::DrainReleaseQueue(ctx);
  EXPECT_EQ(uint32_t(*g_xma_release_count), 0u);

  uint32_t sets[3], blocks[3];
  // Each set comes with the pool block that holds it; both are queued together, since draining
  // releases the set first-hand and returns the block to the pool.
  for (uint32_t i = 0; i < 3; ++i) sets[i] = MakeContextSet(ctx, pool, 1, &blocks[i]);
  *g_xma_live_context_sets = 3u;
  for (uint32_t i = 0; i < 3; ++i) XmaVoicePool::QueueRelease(ctx, sets[i], blocks[i], ContextBlockBytes(1));
  EXPECT_EQ(uint32_t(*g_xma_release_count), 3u);
  // The flag is up while a set waits in the queue and goes down once the drain has released it.
  EXPECT_EQ(vos::audio::XmaTestSetFlag18(sets[0]), 1u);
  XmaVoicePool::DrainReleaseQueue(ctx);
  EXPECT_EQ(uint32_t(*g_xma_release_count), 0u);
  EXPECT_EQ(uint32_t(*g_xma_live_context_sets), 0u);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(vos::audio::XmaTestSetFlag18(sets[i]), 0u);
  const auto* entries = vos::GuestToHost<XmaReleaseEntry>(table);
  // The OR is zero only if both fields are, so drained entries are wiped at the front and at the
  // back.
  EXPECT_EQ(uint32_t(entries[0].contexts) | uint32_t(entries[2].block), 0u);
  // The blocks are on their class's stack, the last queued on top.
  EXPECT_EQ(uint32_t(pool->free_lists[0].count), 3u);
  EXPECT_EQ(uint32_t(pool->free_lists[0].blocks[2]), blocks[2]);

  // A full queue gives the set back at once instead of writing past its end.
  uint32_t block = 0;
  // The count is raised by hand while the table holds no such entries, so it must be reset before
  // anything drains the queue again.
  uint32_t set = MakeContextSet(ctx, pool, 1, &block);
  *g_xma_live_context_sets = 1u;
  *g_xma_release_count = kXmaContextCount;
  XmaVoicePool::QueueRelease(ctx, set, block, ContextBlockBytes(1));
  EXPECT_EQ(uint32_t(*g_xma_release_count), kXmaContextCount);
  EXPECT_EQ(vos::audio::XmaTestSetFlag18(set), 0u);
  EXPECT_EQ(uint32_t(*g_xma_live_context_sets), 0u);
  // Without set or block nothing is queued.
  *g_xma_release_count = 0u;
  XmaVoicePool::QueueRelease(ctx, 0, block, 128);
  EXPECT_EQ(uint32_t(*g_xma_release_count), 0u);
}

TEST_F(PoolTest, OutputSlotsTakeTheLowestFree) {
  XmaOutputSlots* slots = XmaOutputSlots::Get(ctx);
  ASSERT_NE(slots, nullptr);
  EXPECT_EQ(XmaOutputSlots::Get(ctx), slots);
  be<uint32_t> address{0u};
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(XmaOutputSlots::Acquire(slots, &address), i);
  // The address belongs to the last slot taken, number 2, hence two slot sizes past the buffer
  // start.
  EXPECT_EQ(uint32_t(address), uint32_t(slots->buffer) + 2 * kXmaOutputSlotBytes);
  XmaOutputSlots::Release(ctx, slots, 1);
  EXPECT_EQ(XmaOutputSlots::Acquire(slots, &address), 1);
  for (uint32_t i = 3; i < kXmaOutputSlotCount; ++i) XmaOutputSlots::Acquire(slots, &address);
  // A marker value: a failed acquire must leave the caller's address alone.
  address = 77u;
  EXPECT_EQ(XmaOutputSlots::Acquire(slots, &address), -1);
  EXPECT_EQ(uint32_t(address), 77u);
  g_test_traces.Clear();
  // The count itself is the first index out of range, and 0xFFFFFFFF is the -1 of a failed acquire
  // seen as unsigned.
  XmaOutputSlots::Release(ctx, slots, kXmaOutputSlotCount);
  XmaOutputSlots::Release(ctx, slots, 0xFFFFFFFF);
  EXPECT_EQ(g_test_traces.count.load(), 2u);  // both refused with a report
  // The table is still full, so neither refused release freed a slot.
  EXPECT_EQ(XmaOutputSlots::Acquire(slots, &address), -1);
}

}  // namespace
}  // namespace ozu::test
