// Committed guest pages: a commit makes every page its range touches usable, the first and the last and a range's
// only one, and no page beyond; a guest memory made again gets its physical range set up again, even where the host
// hands out the old memory's places.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>

#include "vos/memory/guest_layout.h"
#include "vos/memory/guest_memory.h"
#include "vos/memory/physical_memory.h"

namespace {

using vos::GuestMemory;
constexpr uint32_t kPage = vos::layout::kPageSize;

// Whether the host lets the byte be written, asked through the kernel so that a page left unusable fails a call
// rather than the whole test program.
bool Writable(void* byte) {
  int fds[2];
  if (::pipe(fds) != 0) return false;
  const char value = 0x5A;
  bool ok = ::write(fds[1], &value, 1) == 1 && ::read(fds[0], byte, 1) == 1;
  ::close(fds[0]);
  ::close(fds[1]);
  return ok;
}

// The pages a commit of [addr, addr + size) must make usable: first .. last; the pages beside them stay unusable.
TEST(GuestMemoryTest, ACommitCoversEveryPageItsRangeTouchesAndNoMore) {
  struct Case {
    const char* name;
    uint32_t addr, size;
    uint32_t first, last;  // pages
  };
  const Case cases[] = {
      {"one whole page", 0x40000000, kPage, 0x40000000, 0x40000000},
      {"one byte mid-page", 0x40010800, 1, 0x40010000, 0x40010000},
      {"the last byte of a page", 0x40020FFF, 1, 0x40020000, 0x40020000},
      {"two bytes across a page boundary", 0x40030FFF, 2, 0x40030000, 0x40031000},
      {"three pages from mid-page", 0x40040800, 2 * kPage + 0x100, 0x40040000, 0x40042000},
      {"whole pages ending on a boundary", 0x40050000, 3 * kPage, 0x40050000, 0x40052000},
      {"above the shifted addresses' start", 0xE0000000, 2 * kPage, 0xE0000000, 0xE0001000},
      {"the address space's last page", 0xFFFFF000, kPage, 0xFFFFF000, 0xFFFFF000},
  };
  std::unique_ptr<GuestMemory> memory = GuestMemory::Create();
  ASSERT_TRUE(memory);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(memory->Commit(c.addr, c.size));
    for (uint32_t page = c.first;; page += kPage) {
      EXPECT_TRUE(memory->IsCommitted(page)) << std::hex << page;
      EXPECT_TRUE(Writable(memory->Translate(page + kPage - 1))) << std::hex << page;
      if (page == c.last) break;
    }
    EXPECT_FALSE(memory->IsCommitted(c.first - kPage));
    EXPECT_FALSE(Writable(memory->Translate(c.first - 1)));
    if (c.last != 0xFFFFF000) {
      EXPECT_FALSE(memory->IsCommitted(c.last + kPage));
      EXPECT_FALSE(Writable(memory->Translate(c.last + kPage)));
    }
    memory->Decommit(c.addr, c.size);
    EXPECT_FALSE(memory->IsCommitted(c.first));
    EXPECT_FALSE(memory->IsCommitted(c.last));
    EXPECT_FALSE(Writable(memory->Translate(c.last)));
  }
  EXPECT_FALSE(memory->Commit(0, 1)) << "page 0 stays unmapped, so a null guest pointer faults";
}

// The physical range belongs to one guest memory. A new one (a test machine after another, a restart) gets it set up
// again: committed and with a heap of its own, even when it lies where the old one did.
TEST(PhysicalMemoryTest, AGuestMemoryMadeAgainGetsItsPhysicalRangeSetUpAgain) {
  std::unique_ptr<GuestMemory> old_memory = GuestMemory::Create();
  ASSERT_TRUE(old_memory);
  vos::SetActiveGuestMemory(old_memory.get());
  const uint32_t old_block = vos::gpu::AllocatePhysical(3 * kPage, 0);
  ASSERT_NE(old_block, 0u);
  const void* old_place = old_memory.get();
  const uint8_t* old_base = old_memory->base();
  old_memory.reset();

  std::unique_ptr<GuestMemory> memory = GuestMemory::Create();
  ASSERT_TRUE(memory);
  vos::SetActiveGuestMemory(memory.get());
  // Without the sanitizers' quarantine the host hands the old places out again: the case that matters.
  if (memory.get() != old_place || memory->base() != old_base)
    std::printf("note: the new guest memory lies elsewhere (object %s, block %s)\n",
                memory.get() == old_place ? "same" : "moved", memory->base() == old_base ? "same" : "moved");
  const uint32_t block = vos::gpu::AllocatePhysical(kPage, 0);
  ASSERT_NE(block, 0u);
  EXPECT_TRUE(memory->IsCommitted(block));
  EXPECT_TRUE(Writable(memory->Translate(block)));
  EXPECT_EQ(block, old_block) << "a fresh range hands out its first block again";
  EXPECT_EQ(vos::gpu::PhysicalBytesInUse(), uint64_t(kPage)) << "the old memory's blocks went with it";
  vos::gpu::FreePhysical(block);
  vos::SetActiveGuestMemory(nullptr);
}

}  // namespace
