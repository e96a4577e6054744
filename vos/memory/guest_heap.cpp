/*
 * Hands out guest memory from a first-fit walk over free blocks ordered by size, and joins
 * neighbours again when blocks are freed. Free blocks are kept twice, by address for joining and
 * by size for searching, while live blocks are kept with their rounded sizes. The guest's new and
 * delete sit on top and choose between the title heap and a background heap used by threads that
 * opted in.
 */
#include "vos/memory/guest_heap.h"

#include <atomic>
#include <cstring>

#include "vos/logging/log.h"
#include "vos/memory/guest_memory.h"
#include "vos/ppc/guest_call.h"

namespace vos {

namespace {
GuestHeap* g_heap = nullptr;
std::atomic<GuestHeap*> g_background{nullptr};
std::atomic<bool> g_background_full_reported{false};
thread_local bool t_background = false;
constexpr uint32_t RoundUp(uint32_t v, uint32_t a) { return (v + a - 1) & ~(a - 1); }
}  // namespace

GuestHeap* ActiveGuestHeap() { return g_heap; }
void SetActiveGuestHeap(GuestHeap* heap) { g_heap = heap; }
GuestHeap* BackgroundGuestHeap() { return g_background.load(std::memory_order_acquire); }
void SetBackgroundGuestHeap(GuestHeap* heap) {
  // Pairs with the acquire load: a thread that sees the pointer also sees the heap as set up
  // before this store.
  g_background.store(heap, std::memory_order_release);
  g_background_full_reported.store(false);
}
void AllocateFromBackgroundHeapOnThisThread() { t_background = true; }

bool GuestHeap::Initialize(GuestMemory& memory, uint32_t base, uint32_t size) {
  std::lock_guard guard(lock_);
  base = RoundUp(base, kAlignment);
  size &= ~(kAlignment - 1);
  if (size == 0 || !memory.Commit(base, size)) return false;
  memory_ = &memory;
  base_ = base;
  size_ = size;
  in_use_ = 0;
  free_by_address_.clear();
  free_by_size_.clear();
  live_.clear();
  InsertFree(base, size);
  return true;
}

// Both indexes must change together, under lock_.
void GuestHeap::InsertFree(uint32_t address, uint32_t size) {
  free_by_address_.emplace(address, size);
  free_by_size_.emplace(size, address);
}

void GuestHeap::EraseFree(std::map<uint32_t, uint32_t>::iterator it) {
  free_by_size_.erase({it->second, it->first});
  free_by_address_.erase(it);
}

uint32_t GuestHeap::Alloc(uint32_t size, uint32_t alignment) {
  if (alignment < kAlignment || (alignment & (alignment - 1))) alignment = kAlignment;
  // Refusing sizes of 2 GiB and more keeps the rounding below from wrapping to a small number.
  if (size > 0x7FFFFFFFu) return 0;
  uint32_t need = RoundUp(size ? size : 1, kAlignment);
  std::lock_guard guard(lock_);
  // Best fit that still has room for the alignment padding.
  for (auto it = free_by_size_.lower_bound({need, 0}); it != free_by_size_.end(); ++it) {
    auto [block_size, block] = *it;
    uint32_t aligned = RoundUp(block, alignment);
    uint32_t pad = aligned - block;
    if (uint64_t(pad) + need > block_size) continue;
    EraseFree(free_by_address_.find(block));
    if (pad) InsertFree(block, pad);
    uint32_t rest = block_size - pad - need;
    if (rest) InsertFree(aligned + need, rest);
    live_.emplace(aligned, need);
    in_use_ += need;
    return aligned;
  }
  return 0;
}

uint32_t GuestHeap::AllocZeroed(uint32_t size) {
  uint32_t address = Alloc(size);
  // Clears the requested bytes only, not the tail added by rounding.
  if (address) std::memset(memory_->Translate(address), 0, size);
  return address;
}

void GuestHeap::Free(uint32_t address) {
  if (!address) return;
  std::lock_guard guard(lock_);
  auto live = live_.find(address);
  if (live == live_.end()) {
    logging::Core()->error("Guest heap: free of 0x{:08X}, which is not a live block", address);
    return;
  }
  uint32_t size = live->second;
  live_.erase(live);
  in_use_ -= size;
  // Join with the free neighbours.
  auto next = free_by_address_.lower_bound(address);
  // Freeing 0x1100 (0x40 bytes) between free blocks 0x1000 (0x100) and 0x1140 (0x80) leaves one
  // block at 0x1000 of 0x1C0 bytes.
  if (next != free_by_address_.end() && next->first == address + size) {
    size += next->second;
    EraseFree(next);
  }
  // Looked up again, since erasing the following block invalidated its iterator.
  auto prev = free_by_address_.lower_bound(address);
  if (prev != free_by_address_.begin()) {
    --prev;
    if (prev->first + prev->second == address) {
      address = prev->first;
      size += prev->second;
      EraseFree(prev);
    }
  }
  InsertFree(address, size);
}

uint32_t GuestHeap::SizeOf(uint32_t address) {
  std::lock_guard guard(lock_);
  auto it = live_.find(address);
  return it == live_.end() ? 0 : it->second;
}

uint32_t GuestHeap::live_blocks() {
  std::lock_guard guard(lock_);
  return uint32_t(live_.size());
}

uint64_t GuestHeap::bytes_in_use() {
  std::lock_guard guard(lock_);
  return in_use_;
}

uint32_t GuestNew(uint32_t size) {
  // An opted-in thread falls back to the title heap when no background heap is set or it is full.
  if (GuestHeap* background = t_background ? BackgroundGuestHeap() : nullptr) {
    if (uint32_t address = background->Alloc(size)) return address;
    if (!g_background_full_reported.exchange(true))
      logging::Core()->warn("Guest heap: the worker threads' heap is full; a block of {} bytes comes from the "
                            "title heap (a replay of this run may not repeat)",
                            size);
  }
  return g_heap ? g_heap->Alloc(size) : 0;
}
void GuestDelete(uint32_t address) {
  // The address decides the heap, not the calling thread, so a block may be freed on a different
  // thread from the one that allocated it.
  GuestHeap* background = BackgroundGuestHeap();
  if (background && background->Contains(address))
    background->Free(address);
  else if (g_heap)
    g_heap->Free(address);
}

namespace {
uint32_t OperatorNew(uint32_t size) { return GuestNew(size); }
void OperatorDelete(uint32_t address) { GuestDelete(address); }
}  // namespace

VOS_LIBRARY_FUNCTION("operator new", OperatorNew);
VOS_LIBRARY_FUNCTION("operator delete", OperatorDelete);
// The array forms share the plain functions, as the heap itself tracks each block's size.
VOS_LIBRARY_FUNCTION("operator new[]", OperatorNew);
VOS_LIBRARY_FUNCTION("operator delete[]", OperatorDelete);

}  // namespace vos
