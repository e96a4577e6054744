// The guest C runtime heap behind operator new/delete: a range of guest memory with host-side bookkeeping, so a
// guest that scribbles over its own blocks cannot corrupt the allocator.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>

namespace vos {

class GuestMemory;

class GuestHeap {
 public:
  static constexpr uint32_t kAlignment = 16;

  // Commits [base, base + size) and manages it; false when the range cannot be committed.
  bool Initialize(GuestMemory& memory, uint32_t base, uint32_t size);

  // 16-byte aligned guest address, or 0 when the heap is exhausted (or size is absurd).
  uint32_t Alloc(uint32_t size, uint32_t alignment = kAlignment);
  // Zero-filled block.
  uint32_t AllocZeroed(uint32_t size);
  // Frees a block from Alloc; 0 is ignored; an address that is not a live block is logged and ignored.
  void Free(uint32_t address);
  // Usable size of a live block, 0 otherwise.
  uint32_t SizeOf(uint32_t address);

  bool Contains(uint32_t address) const { return address >= base_ && address - base_ < size_; }
  uint32_t base() const { return base_; }
  uint32_t capacity() const { return size_; }
  uint64_t bytes_in_use();
  // Blocks allocated and not yet freed.
  uint32_t live_blocks();

 private:
  void InsertFree(uint32_t address, uint32_t size);
  void EraseFree(std::map<uint32_t, uint32_t>::iterator it);

  std::mutex lock_;
  GuestMemory* memory_ = nullptr;
  uint32_t base_ = 0;
  uint32_t size_ = 0;
  uint64_t in_use_ = 0;
  std::map<uint32_t, uint32_t> free_by_address_;
  std::set<std::pair<uint32_t, uint32_t>> free_by_size_;  // (size, address): best fit
  std::unordered_map<uint32_t, uint32_t> live_;           // address -> size
};

// The heap of the running title (set by the runtime; tests install their own).
GuestHeap* ActiveGuestHeap();
void SetActiveGuestHeap(GuestHeap* heap);

// The heap of the guest threads the title creates (workers, sound, online tasks), when the runtime sets one: their
// blocks come at moments that depend on thread timing, and out of the title heap they would move the addresses the
// main thread's objects get, so a replay's state would depend on how the threads ran.
GuestHeap* BackgroundGuestHeap();
void SetBackgroundGuestHeap(GuestHeap* heap);
// The calling thread allocates from the background heap from now on (set at a created guest thread's start).
void AllocateFromBackgroundHeapOnThisThread();

// Guest operator new/delete: the calling thread's heap (the background heap on created threads, falling back to the
// active heap when it is full); a block is freed into the heap that holds its address.
uint32_t GuestNew(uint32_t size);
void GuestDelete(uint32_t address);

}  // namespace vos
