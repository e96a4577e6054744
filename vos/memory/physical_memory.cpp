#include "vos/memory/physical_memory.h"

#include <sys/mman.h>

#include <algorithm>
#include <mutex>

#include "vos/logging/log.h"
#include "vos/memory/guest_heap.h"
#include "vos/memory/guest_layout.h"
#include "vos/memory/guest_memory.h"
#include "vos/ppc/guest_call.h"

namespace vos::gpu {

namespace {

#ifdef MADV_POPULATE_WRITE
constexpr int kPopulateWrite = MADV_POPULATE_WRITE;
#else
constexpr int kPopulateWrite = 23;  // Linux 5.14; an older kernel refuses it, which changes nothing
#endif

struct PhysicalState {
  std::mutex lock;
  GuestMemory* memory = nullptr;  // the guest memory the heap below manages
  GuestHeap heap;
};

PhysicalState& State() {
  static PhysicalState state;
  return state;
}

// The heap over the physical range of the active guest memory; a new guest memory (a test machine, a restart)
// gets a fresh range.
GuestHeap* PhysicalHeap() {
  PhysicalState& s = State();
  GuestMemory* active = ActiveGuestMemory();
  if (!active) return nullptr;
  std::lock_guard guard(s.lock);
  // A new guest memory may reuse the old one's host address; its physical range is then not committed yet.
  if (s.memory != active || !active->IsCommitted(layout::kPhysicalBase)) {
    if (!s.heap.Initialize(*active, layout::kPhysicalBase, layout::kPhysicalLimit - layout::kPhysicalBase)) {
      logging::Core()->error("Physical memory range {:08X}..{:08X} cannot be committed", layout::kPhysicalBase,
                             layout::kPhysicalLimit);
      s.memory = nullptr;
      return nullptr;
    }
    s.memory = active;
  }
  return &s.heap;
}

}  // namespace

uint32_t AllocatePhysical(uint32_t size, uint32_t alignment) {
  if (size == 0 || size > layout::kPhysicalLimit - layout::kPhysicalBase) return 0;
  if (alignment == 0) alignment = kPhysicalDefaultAlignment;
  if (alignment & (alignment - 1)) return 0;
  GuestHeap* heap = PhysicalHeap();
  if (!heap) return 0;
  // Whole pages, so two resources never share a page.
  uint32_t rounded = (size + layout::kPageSize - 1) & ~(layout::kPageSize - 1);
  uint32_t address = heap->Alloc(rounded, alignment);
  // Resources are made at start-up and written in play: map their pages now (contents untouched), so the first
  // frames that fill them do not stop on page faults. Without kernel support the pages come on first touch.
  if (address) {
    constexpr uintptr_t kHostPage = 4096;
    uintptr_t from = reinterpret_cast<uintptr_t>(GuestToHost(address)) & ~(kHostPage - 1);
    uintptr_t to = (reinterpret_cast<uintptr_t>(GuestToHost(address)) + rounded + kHostPage - 1) & ~(kHostPage - 1);
    madvise(reinterpret_cast<void*>(from), to - from, kPopulateWrite);
  }
  return address;
}

void BackPhysicalPages(uint32_t address, uint32_t size) {
  if (!address || !size) return;
  constexpr uintptr_t kHostPage = 4096;
  const uintptr_t start = reinterpret_cast<uintptr_t>(GuestToHost(address));
  for (uintptr_t page = start & ~(kHostPage - 1); page < start + size; page += kHostPage) {
    // The page's first byte may lie before the range: write the range's own first byte instead.
    auto* byte = reinterpret_cast<volatile uint8_t*>(std::max(page, start));
    *byte = *byte;
  }
}

void FreePhysical(uint32_t address) {
  if (!address) return;
  if (GuestHeap* heap = PhysicalHeap()) heap->Free(address);
}

uint64_t PhysicalBytesInUse() {
  GuestHeap* heap = PhysicalHeap();
  return heap ? heap->bytes_in_use() : 0;
}

uint32_t MmAllocatePhysicalMemoryEx(uint32_t flags, uint32_t size, uint32_t protect, uint32_t min_address,
                                    uint32_t max_address, uint32_t alignment) {
  uint32_t address = AllocatePhysical(size, alignment);
  if (!address)
    logging::Core()->warn("MmAllocatePhysicalMemoryEx: no room for {} bytes (protect {:08X})", size, protect);
  return address;
}

void MmFreePhysicalMemory(uint32_t type, uint32_t address) { FreePhysical(address); }

uint32_t AllocatePhysicalWrapper(uint32_t size, uint32_t max_address, uint32_t alignment, uint32_t attributes) {
  return MmAllocatePhysicalMemoryEx(0, size, attributes, 0, max_address, alignment);
}

static const FunctionRegistrar kAllocExport("__imp__MmAllocatePhysicalMemoryEx",
                                            &GuestEntry<&MmAllocatePhysicalMemoryEx>, FunctionKind::kImport);
static const FunctionRegistrar kFreeExport("__imp__MmFreePhysicalMemory", &GuestEntry<&MmFreePhysicalMemory>,
                                           FunctionKind::kImport);
VOS_LIBRARY_FUNCTION("AllocatePhysicalWrapper", AllocatePhysicalWrapper);

}  // namespace vos::gpu
