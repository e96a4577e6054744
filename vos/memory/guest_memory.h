// The guest address space: one reserved host block, committed region by region.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

namespace vos {

constexpr uint64_t kGuestMemoryReserve = 0x100000000ull + 0x1000;

// Host offset of a guest effective address: addresses from 0xE0000000 sit one page further on.
constexpr uint64_t GuestHostOffset(uint32_t ea) noexcept {
  return uint64_t(ea) + (ea >= 0xE0000000u ? 0x1000u : 0u);
}

class GuestMemory {
 public:
  // Reserves the whole block with nothing accessible; returns null when the host refuses.
  static std::unique_ptr<GuestMemory> Create();
  ~GuestMemory();
  GuestMemory(const GuestMemory&) = delete;
  GuestMemory& operator=(const GuestMemory&) = delete;

  uint8_t* base() const noexcept { return base_; }

  // Makes [addr, addr + size) readable and writable (whole pages). Page 0 is never committed so that a
  // null guest pointer faults.
  bool Commit(uint32_t addr, uint32_t size);
  // Returns the pages to the host; contents read as zero after a later commit.
  void Decommit(uint32_t addr, uint32_t size);
  bool IsCommitted(uint32_t addr) const;

  uint8_t* Translate(uint32_t ea) const noexcept { return base_ + GuestHostOffset(ea); }
  // Inverse of Translate for pointers into the block.
  uint32_t ToGuest(const void* host) const noexcept;
  bool Contains(const void* host) const noexcept {
    auto p = static_cast<const uint8_t*>(host);
    return p >= base_ && p < base_ + kGuestMemoryReserve;
  }

 private:
  explicit GuestMemory(uint8_t* base) : base_(base) {}
  uint8_t* base_;
  std::mutex lock_;  // orders the changes of protection; the bits are read without it (every draw checks them)
  std::unique_ptr<std::atomic<uint64_t>[]> committed_;  // one bit per page
};

// The guest memory that typed guest pointers resolve against (the runtime's; a test installs its own).
extern uint8_t* g_guest_base;
void SetActiveGuestMemory(GuestMemory* memory);
GuestMemory* ActiveGuestMemory();

template <typename T = uint8_t>
inline T* GuestToHost(uint32_t ea) noexcept {
  return ea ? reinterpret_cast<T*>(g_guest_base + GuestHostOffset(ea)) : nullptr;
}
// The host view of guest memory the caller knows is live (its own stack frame, a block it holds). The compiler
// sees every host pointer as `g_guest_base` plus an offset, with a null case for address 0: it would take a write
// there for one into that pointer variable, or into nothing, and two views of guest memory for one object. This view
// has no null case and no traceable origin.
template <typename T = uint8_t>
inline T* LiveGuestToHost(uint32_t ea) noexcept {
  uint8_t* p = g_guest_base + GuestHostOffset(ea);
  asm("" : "+r"(p));
  return reinterpret_cast<T*>(p);
}
inline uint32_t HostToGuest(const void* host) noexcept {
  if (!host) return 0;
  uint64_t off = static_cast<const uint8_t*>(host) - g_guest_base;
  return static_cast<uint32_t>(off >= 0xE0001000ull ? off - 0x1000 : off);
}

// Reports an access to unmapped guest memory by its guest address and stops the process.
void InstallGuestFaultHandler();

}  // namespace vos
