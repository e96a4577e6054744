/*
 * Serves a test's in-memory files and guest-heap blocks to the sound engine by putting
 * guest-callable functions into its file and memory hooks. InstallBankFiles comes first, since the
 * hook functions work on the global pointers it sets. An open handle leads through the open table
 * to a file name and a read position; a read is checked against the blocks that the allocation
 * hooks recorded. The counters and maps in BankFileSystem carry the results back to the test.
 */
#include "tests/game/sound/bank_files.h"

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

#include "sound/common/sound_hooks.h"
#include "vos/ppc/guest_call.h"

namespace ozu::test {
BankFileSystem* g_bank_files = nullptr;
namespace {
vos::GuestHeap* g_heap = nullptr;
struct OpenFile {
  std::string name;
  uint32_t position = 0;
};
std::map<uint32_t, OpenFile> g_open;
uint32_t g_next_handle = 1;

// Only the last block starting at or below the address can hold the range, so the lookup takes the
// first block above it and steps back once. Sums are 64-bit so that a range near the top of guest
// memory cannot wrap. With a 0x100-byte block at 0x1000, address 0x10F0 passes with 0x10 bytes and
// fails with 0x11.
bool InsideBlock(uint32_t address, uint32_t count) {
  // The loader's own locals live on the guest stack.
  constexpr uint32_t kStackLow = 0x70000000 - (1u << 20), kStackHigh = 0x70000000 + (1u << 20);
  if (address >= kStackLow && uint64_t(address) + count <= kStackHigh) return true;
  auto it = g_bank_files->blocks.upper_bound(address);
  if (it == g_bank_files->blocks.begin()) return false;
  --it;
  return uint64_t(address) + count <= uint64_t(it->first) + it->second.first;
}
}  // namespace
}  // namespace ozu::test

namespace {
using ozu::test::g_bank_files;

uint32_t TestBankOpen(uint32_t name, uint32_t write) {
  std::string text = vos::GuestToHost<const char>(name);
  g_bank_files->opened.push_back(text);
  // The name is already recorded here, so refused opens show up in `opened` too. Handles start at
  // 1, which leaves 0 free to mean failure.
  if (write || !g_bank_files->files.count(text)) return 0;
  uint32_t handle = ozu::test::g_next_handle++;
  ozu::test::g_open[handle] = {text, 0};
  ++g_bank_files->open_handles;
  return handle;
}
// A read past the end is cut short: with 10 bytes, position 8 and a count of 4, it copies 2,
// stores 2 in the counter and returns 0.
uint32_t TestBankRead(uint32_t handle, uint32_t destination, uint32_t count, uint32_t counter) {
  auto& file = ozu::test::g_open.at(handle);
  const std::vector<uint8_t>& bytes = g_bank_files->files.at(file.name);
  uint32_t n = std::min<uint32_t>(count, uint32_t(bytes.size()) - file.position);
  // The whole requested range is checked, even when fewer bytes remain. A stray read copies
  // nothing, yet the position and the counter advance as if it had.
  if (count && !ozu::test::InsideBlock(destination, count)) ++g_bank_files->stray_reads;
  else if (n) std::memcpy(vos::GuestToHost<uint8_t>(destination), bytes.data() + file.position, n);
  file.position += n;
  if (counter) *vos::GuestToHost<vos::be<uint32_t>>(counter) = n;
  return n == count;
}
uint32_t TestBankSize(uint32_t handle) {
  return uint32_t(g_bank_files->files.at(ozu::test::g_open.at(handle).name).size());
}
uint32_t TestBankClose(uint32_t handle) {
  ozu::test::g_open.erase(handle);
  --g_bank_files->open_handles;
  return 1;
}
// The map keeps the size asked for, not the rounded one, so a read into the padding of a zero-size
// request still counts as stray.
uint32_t Allocate(uint32_t size, uint32_t alignment, bool physical) {
  uint32_t block = ozu::test::g_heap->Alloc(std::max<uint32_t>(size, 1), std::max<uint32_t>(alignment, 16));
  if (block) {
    g_bank_files->blocks[block] = {size, physical};
    ++g_bank_files->allocations;
  }
  return block;
}
// A block must come back through the same kind of hook that gave it out. On a mismatch the test
// fails and the block stays recorded and allocated.
void Release(uint32_t block, bool physical) {
  if (!block) return;
  auto it = g_bank_files->blocks.find(block);
  if (it == g_bank_files->blocks.end() || it->second.second != physical) {
    ADD_FAILURE() << "block 0x" << std::hex << block << " freed that was not given out as such";
    return;
  }
  g_bank_files->blocks.erase(it);
  ozu::test::g_heap->Free(block);
}
uint32_t TestBankAlloc(uint32_t size, uint32_t alignment) { return Allocate(size, alignment, false); }
void TestBankFree(uint32_t block) { Release(block, false); }
uint32_t TestBankPhysicalAlloc(uint32_t size, uint32_t alignment) { return Allocate(size, alignment, true); }
void TestBankPhysicalFree(uint32_t block) { Release(block, true); }
}  // namespace

VOS_GUEST_FUNCTION(TestBankOpen);
VOS_GUEST_FUNCTION(TestBankRead);
VOS_GUEST_FUNCTION(TestBankSize);
VOS_GUEST_FUNCTION(TestBankClose);
VOS_GUEST_FUNCTION(TestBankAlloc);
VOS_GUEST_FUNCTION(TestBankFree);
VOS_GUEST_FUNCTION(TestBankPhysicalAlloc);
VOS_GUEST_FUNCTION(TestBankPhysicalFree);

namespace ozu::test {

void InstallBankFiles(BankFileSystem* files, vos::GuestHeap* heap) {
  g_bank_files = files;
  g_heap = heap;
  // The handle counter is not reset with the table, so a handle from an earlier install does not
  // name a new file.
  g_open.clear();
  g_sound_file_hooks->open = vos::GuestAddressOf<&TestBankOpen>();
  g_sound_file_hooks->read = vos::GuestAddressOf<&TestBankRead>();
  g_sound_file_hooks->size = vos::GuestAddressOf<&TestBankSize>();
  g_sound_file_hooks->close = vos::GuestAddressOf<&TestBankClose>();
  g_sound_hooks->alloc = vos::GuestAddressOf<&TestBankAlloc>();
  g_sound_hooks->free = vos::GuestAddressOf<&TestBankFree>();
  g_sound_hooks->physical_alloc = vos::GuestAddressOf<&TestBankPhysicalAlloc>();
  g_sound_hooks->physical_free = vos::GuestAddressOf<&TestBankPhysicalFree>();
}

void UninstallBankFiles() {
  *g_sound_file_hooks = SoundFileHooks{};
  // Only the four memory hooks are cleared, so recorders in the trace and warning hooks stay.
  g_sound_hooks->alloc = 0u;
  g_sound_hooks->free = 0u;
  g_sound_hooks->physical_alloc = 0u;
  g_sound_hooks->physical_free = 0u;
  g_bank_files = nullptr;
}

}  // namespace ozu::test
