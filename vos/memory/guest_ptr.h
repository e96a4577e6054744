// Typed 32-bit guest pointers, as stored in guest records (big-endian) and as passed in registers.
#pragma once

#include <cstdint>

#include "vos/base/byte_order.h"
#include "vos/memory/guest_memory.h"

namespace vos {

// A guest pointer field: 4 big-endian bytes holding a guest address; dereferences through the active memory.
template <typename T>
struct gptr {
  be<uint32_t> addr;

  gptr() = default;
  constexpr gptr(uint32_t guest_address) noexcept : addr(guest_address) {}
  gptr(T* host) noexcept : addr(HostToGuest(host)) {}

  uint32_t guest() const noexcept { return addr; }
  T* get() const noexcept { return GuestToHost<T>(addr); }
  T* operator->() const noexcept { return get(); }
  T& operator*() const noexcept { return *get(); }
  explicit operator bool() const noexcept { return addr.get() != 0; }
  gptr& operator=(T* host) noexcept {
    addr = HostToGuest(host);
    return *this;
  }
  friend bool operator==(const gptr& a, const gptr& b) noexcept { return a.addr.get() == b.addr.get(); }
};

static_assert(sizeof(gptr<int>) == 4);

// An untyped guest address field.
using gaddr = be<uint32_t>;

// Guest address of a host pointer into guest memory (0 for null).
template <typename T>
inline uint32_t GuestAddressOfObject(const T* host) noexcept {
  return HostToGuest(host);
}

}  // namespace vos
