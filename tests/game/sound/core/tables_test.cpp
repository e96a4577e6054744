/*
 * Tests the containers beneath the sound system, a growing pointer array and a table that turns
 * handles into 32-bit values, together with the bank name and byte order helpers. A handle carries
 * a slot index in its low 10 bits and a generation above them; a lookup must match both, so a
 * handle to a reused slot stops working. The recorders installed by the base fixture count
 * reports, which lets the tests check when misuse is reported.
 */
#include <gtest/gtest.h>

#include <string>

#include "sound/core/handle_table.h"
#include "sound/core/ptr_array.h"
#include "sound/core/sound_system.h"
#include "tests/game/sound/sound_hook_recorder.h"
#include "support/guest_fixture.h"

namespace ozu::test {
namespace {

class SoundTablesTest : public GuestTest {
 protected:
  void SetUp() override { InstallSoundRecorders(); }
  std::vector<uint32_t> Words(PtrArray* a) {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < a->count; ++i) out.push_back(PtrArray::Get(ctx, a, i));
    return out;
  }
};

TEST_F(SoundTablesTest, PointerArrayGrowsByTwiceTheCountPlusOne) {
  PtrArray* a = machine.New<PtrArray>();
  PtrArray::MakeEmpty(a);
  std::vector<uint32_t> capacities;
  for (uint32_t v = 1; v <= 8; ++v) {
    PtrArray::PushValue(ctx, a, v * 10);
    capacities.push_back(a->capacity);
  }
  // A full array moves to 2 x count + 1: from 0 to 1, 1 to 3, 3 to 7 and 7 to 15. Pushes that
  // still fit leave the capacity alone.
  EXPECT_EQ(capacities, (std::vector<uint32_t>{1, 3, 3, 7, 7, 7, 7, 15}));
  EXPECT_EQ(a->count, 8u);
  EXPECT_EQ(a->sorted, 0);
  // An element of the array itself, appended while the storage moves (count 8 -> capacity 15 is enough, so
  // fill to the brim first).
  while (a->count < a->capacity) PtrArray::PushValue(ctx, a, 1);
  // At yields an address inside the array's own storage, and this push grows it from 15 to 31. The
  // value 10 must therefore be taken before the old storage is given up.
  PtrArray::PushBack(ctx, a, vos::GuestToHost<vos::be<uint32_t>>(PtrArray::At(ctx, a, 0)));
  EXPECT_EQ(a->capacity, 31u);
  EXPECT_EQ(PtrArray::Get(ctx, a, 15), 10u);

  PtrArray::SetCapacity(ctx, a, 2);
  EXPECT_EQ(Words(a), (std::vector<uint32_t>{10, 20}));
  EXPECT_EQ(a->capacity, 2u);

  EXPECT_EQ(g_test_traces.count, 0u);
  PtrArray::At(ctx, a, 2);  // index == count: reported
  EXPECT_EQ(g_test_traces.count, 1u);

  PtrArray::Clear(ctx, a);
  PtrArray::Clear(ctx, a);  // an empty array is harmless
  EXPECT_EQ(a->data, 0u);
  EXPECT_EQ(a->count, 0u);
  EXPECT_EQ(a->sorted, 1);
}

class HandleTableTest : public SoundTablesTest {
 protected:
  HandleTable* t = nullptr;
  void SetUp() override {
    SoundTablesTest::SetUp();
    t = machine.New<HandleTable>();
    HandleTable::Construct(ctx, t);
  }
};

TEST_F(HandleTableTest, GenerationsMoveOnAndStaleHandlesAreRefused) {
  uint32_t first = HandleTable::Add(ctx, t, 0x1000);
  // Slot 0 in generation 1: (1 << 10) | 0. Remove takes the bare index, not the handle.
  EXPECT_EQ(first, 1024u);
  EXPECT_EQ(HandleTable::Lookup(ctx, t, first), 0x1000u);
  EXPECT_EQ(HandleTable::Remove(ctx, t, 0), 1u);
  EXPECT_EQ(HandleTable::Remove(ctx, t, 0), 0u);   // already free
  EXPECT_EQ(HandleTable::Remove(ctx, t, 500), 0u);  // out of range
  uint32_t second = HandleTable::Add(ctx, t, 0x2000);
  EXPECT_EQ(second, 2048u);
  EXPECT_EQ(HandleTable::Lookup(ctx, t, first), 0u);  // the slot went on to another object
  EXPECT_EQ(HandleTable::Lookup(ctx, t, second), 0x2000u);
  EXPECT_EQ(HandleTable::Lookup(ctx, t, 5 | (1 << 10)), 0u);  // a free slot
  EXPECT_EQ(t->free_count, 31u);
}

TEST_F(HandleTableTest, GeneratesAroundTo1AfterTheLastGeneration) {
  uint32_t h = 0;
  // Add reuses slot 0 each time, so each round raises its generation by one, up to 1023. The next
  // step skips 0, which keeps a handle to slot 0 different from the 0 returned on failure.
  for (int i = 0; i < 1023; ++i) {
    h = HandleTable::Add(ctx, t, 0x1000);
    HandleTable::Remove(ctx, t, h & kHandleIndexMask);
  }
  EXPECT_EQ(h >> 10, 1023u);
  EXPECT_EQ(HandleTable::Add(ctx, t, 0x1000) >> 10, 1u);
}

TEST_F(HandleTableTest, GrowsAndTrimsBy32AndFailsThe1025thAdd) {
  for (uint32_t i = 0; i < 32; ++i) EXPECT_EQ(HandleTable::Add(ctx, t, 0x100 + i) & kHandleIndexMask, i);
  EXPECT_EQ(t->capacity, 32u);
  uint32_t h32 = HandleTable::Add(ctx, t, 0x500);
  EXPECT_EQ(h32 & kHandleIndexMask, 32u);
  EXPECT_EQ(t->capacity, 64u);
  EXPECT_EQ(t->free_count, 31u);
  EXPECT_EQ(HandleTable::Lookup(ctx, t, HandleTable::Add(ctx, t, 0x600) - 0), 0x600u);
  // Slot 32 keeps the second group of 32 alive after this removal; only the next one empties the
  // group.
  HandleTable::Remove(ctx, t, 33);
  HandleTable::Remove(ctx, t, 32);
  EXPECT_EQ(t->capacity, 32u);  // the all-free tail word is dropped
  EXPECT_EQ(t->free_count, 0u);
  EXPECT_EQ(HandleTable::Lookup(ctx, t, 0), 0u);  // generation 0 never matches
  // Trimmed slots come back from generation 0, so the first handle of slot 32 is generation 1 again.
  EXPECT_EQ(HandleTable::Add(ctx, t, 0x700), (1u << 10) | 32u);

  for (uint32_t i = 33; i < 1024; ++i) ASSERT_NE(HandleTable::Add(ctx, t, 0x1000 + i), 0u) << i;
  EXPECT_EQ(t->capacity, 1024u);
  EXPECT_EQ(HandleTable::Lookup(ctx, t, (1u << 10) | 1023u), 0x1000u + 1023u);
  uint32_t fatal_before = g_test_traces.count;
  // Ten index bits allow 1024 slots, so a full table returns 0 and keeps its size.
  EXPECT_EQ(HandleTable::Add(ctx, t, 0x9999), 0u);
  EXPECT_EQ(t->capacity, 1024u);
  EXPECT_EQ(g_test_traces.count, fatal_before);  // a fatal report bypasses the hooks
  // Removing everything trims back to one word.
  for (uint32_t i = 0; i < 1024; ++i) HandleTable::Remove(ctx, t, i);
  // Slot 1023 was removed last, so that single removal took the capacity from 1024 to 32.
  EXPECT_EQ(t->capacity, 32u);
  EXPECT_EQ(t->free_count, 32u);
}

// A table made while the heap is full starts empty rather than with 32 slots at guest page 0; its first Add grows it.
TEST_F(HandleTableTest, ATableMadeWithoutMemoryStartsEmptyAndGrowsAtItsFirstAdd) {
  auto* table = machine.New<HandleTable>();
  vos::GuestHeap full;
  // A heap of a single alignment unit has no room for 32 slots. It is active only around
  // Construct: the Add below needs the machine's heap to grow, and this local one is gone when the
  // test ends.
  ASSERT_TRUE(full.Initialize(machine.memory(), machine.heap().Alloc(4096), vos::GuestHeap::kAlignment));
  vos::SetActiveGuestHeap(&full);
  HandleTable::Construct(ctx, table);
  vos::SetActiveGuestHeap(&machine.heap());
  EXPECT_EQ(table->slots, 0u);
  EXPECT_EQ(table->capacity, 0u);
  EXPECT_EQ(table->free_count, 0u);
  EXPECT_EQ(HandleTable::Remove(ctx, table, 0), 0u);
  uint32_t handle = HandleTable::Add(ctx, table, 0x1234u);
  ASSERT_NE(handle, 0u);
  EXPECT_NE(table->slots, 0u);
  EXPECT_EQ(table->capacity, 32u);
  EXPECT_EQ(HandleTable::Lookup(ctx, table, handle), 0x1234u);
}

TEST_F(SoundTablesTest, BankNamesAndByteOrder) {
  *g_bank_name_resolver = 0u;
  uint32_t name = machine.String("music");
  uint32_t flag = machine.String("x");
  // With no resolver set, the name comes back as it is and the flag byte is not written.
  EXPECT_EQ(ResolveBankName(ctx, 0, name, flag), name);
  EXPECT_EQ(*vos::GuestToHost<char>(flag), 'x');

  std::string long_name(200, 'a');
  uint32_t buffer = FormatBankFileName(ctx, 0, machine.String(long_name));
  EXPECT_EQ(std::string(vos::GuestToHost<const char>(buffer)), std::string(127, 'a'));
  EXPECT_EQ(std::string(vos::GuestToHost<const char>(FormatBankFileName(ctx, 0, name))), "music.osb");

  uint32_t word = machine.String("\x01\x02\x03\x04");
  SwapBytes32InPlace(ctx, word);
  EXPECT_EQ(std::string(vos::GuestToHost<const char>(word)), "\x04\x03\x02\x01");
  SwapBytes32InPlace(ctx, word);
  SwapBytes16InPlace(ctx, word);
  EXPECT_EQ(std::string(vos::GuestToHost<const char>(word)), "\x02\x01\x03\x04");

  EXPECT_TRUE(SameName("MUSIC", "music", 32));
  // The names first differ at character 33, which a limit of 32 does not reach. With limit 0 the
  // whole strings are compared.
  EXPECT_TRUE(SameName(std::string(32, 'x').append("A").c_str(), std::string(32, 'X').append("b").c_str(), 32));
  EXPECT_FALSE(SameName(std::string(32, 'x').append("A").c_str(), std::string(32, 'X').append("b").c_str(), 0));
  EXPECT_FALSE(SameName("music", "musi", 32));
}

}  // namespace
}  // namespace ozu::test
