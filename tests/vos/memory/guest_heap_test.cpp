// The guest heap behind operator new/delete: freed blocks join their free neighbours whatever the order of the
// frees, alignment padding stays usable, a zeroed block is zero even where an old block was, and a free of an
// address that is not a live block is reported and changes nothing.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "support/guest_fixture.h"
#include "vos/memory/guest_heap.h"
#include "vos/memory/guest_layout.h"

namespace {

using ozu::test::GuestTest;

// A heap of its own above the machine's, so the test knows every block in it.
class GuestHeapTest : public GuestTest {
 protected:
  static constexpr uint32_t kBase = vos::layout::kHeapBase + ozu::test::GuestMachine::kHeapSize;
  static constexpr uint32_t kSize = 3 * 4096;
  void SetUp() override { ASSERT_TRUE(heap.Initialize(machine.memory(), kBase, kSize)); }
  vos::GuestHeap heap;
};

TEST_F(GuestHeapTest, FreedBlocksJoinTheirNeighboursInAnyOrder) {
  const std::array<std::array<int, 3>, 6> orders = {{{0, 1, 2}, {2, 1, 0}, {0, 2, 1}, {2, 0, 1}, {1, 0, 2}, {1, 2, 0}}};
  for (const auto& order : orders) {
    SCOPED_TRACE(testing::Message() << "freed in the order " << order[0] << order[1] << order[2]);
    uint32_t blocks[3];
    for (uint32_t& b : blocks) b = heap.Alloc(4096);
    for (uint32_t b : blocks) ASSERT_NE(b, 0u);
    EXPECT_EQ(heap.Alloc(16), 0u) << "the heap is full";
    for (int i : order) heap.Free(blocks[i]);
    EXPECT_EQ(heap.bytes_in_use(), 0u);
    // Only one free block of the whole size can take this.
    const uint32_t whole = heap.Alloc(kSize);
    EXPECT_EQ(whole, kBase);
    heap.Free(whole);
  }
}

TEST_F(GuestHeapTest, AlignedBlocksLeaveTheirPaddingToSmallerOnes) {
  const uint32_t first = heap.Alloc(16);
  ASSERT_EQ(first, kBase);
  const uint32_t aligned = heap.Alloc(100, 1024);
  ASSERT_NE(aligned, 0u);
  EXPECT_EQ(aligned % 1024, 0u);
  EXPECT_EQ(heap.SizeOf(aligned), 112u) << "rounded up to 16 bytes";
  // The gap between the first block and the aligned one is free, and a small block fits there.
  const uint32_t small = heap.Alloc(16);
  EXPECT_GT(small, first);
  EXPECT_LT(small, aligned);
  // An alignment that is not a power of two, or below 16, gives 16.
  const uint32_t odd = heap.Alloc(8, 24);
  EXPECT_EQ(odd % 16, 0u);
  EXPECT_NE(odd, 0u);
}

TEST_F(GuestHeapTest, AZeroedBlockIsZeroWhereAnOldBlockWas) {
  const uint32_t old = heap.Alloc(256);
  std::memset(vos::GuestToHost(old), 0xAB, 256);
  heap.Free(old);
  const uint32_t fresh = heap.AllocZeroed(256);
  ASSERT_EQ(fresh, old) << "the test wants the old block's bytes back";
  const auto* bytes = vos::GuestToHost<uint8_t>(fresh);
  for (uint32_t i = 0; i < 256; ++i) ASSERT_EQ(bytes[i], 0u) << "byte " << i;
}

TEST_F(GuestHeapTest, AFreeOfAnAddressThatIsNoLiveBlockIsReportedAndChangesNothing) {
  const uint32_t a = heap.Alloc(64);
  const uint32_t b = heap.Alloc(64);
  heap.Free(a);
  struct Case {
    const char* name;
    uint32_t address;
  } cases[] = {{"a second free", a}, {"inside a live block", b + 16}, {"outside the heap", kBase + kSize + 64}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ozu::test::LogCapture log;
    heap.Free(c.address);
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", c.address);
    EXPECT_TRUE(log.Contains(std::string("free of ") + hex + ", which is not a live block"));
    EXPECT_EQ(heap.live_blocks(), 1u);
    EXPECT_EQ(heap.bytes_in_use(), 64u);
    EXPECT_EQ(heap.SizeOf(b), 64u);
  }
  // Nothing was freed twice: two new blocks are two blocks, neither of them b.
  const uint32_t c = heap.Alloc(64), d = heap.Alloc(64);
  EXPECT_NE(c, d);
  EXPECT_NE(c, b);
  EXPECT_NE(d, b);
  heap.Free(0);  // ignored, silently
  EXPECT_EQ(heap.live_blocks(), 3u);
}

TEST_F(GuestHeapTest, ARequestBeyondTheFreeRoomGetsZero) {
  EXPECT_EQ(heap.Alloc(kSize + 1), 0u);
  EXPECT_EQ(heap.Alloc(0x80000000u), 0u);
  const uint32_t all = heap.Alloc(kSize);
  EXPECT_EQ(all, kBase);
  EXPECT_EQ(heap.Alloc(0), 0u) << "a zero-byte block still takes room";
  EXPECT_EQ(heap.live_blocks(), 1u);
}

}  // namespace
