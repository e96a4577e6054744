// Big-endian guest scalars. Byte swapping for guest data lives here and nowhere else.
#pragma once

#include <atomic>
#include <bit>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace vos {

template <typename T, bool = std::is_enum_v<T>>
struct UnderlyingOrSelf {
  using type = T;
};
template <typename T>
struct UnderlyingOrSelf<T, true> {
  using type = std::underlying_type_t<T>;
};

template <typename T>
constexpr T ByteSwap(T value) noexcept {
  static_assert(std::is_trivially_copyable_v<T>);
  if constexpr (sizeof(T) == 1) {
    return value;
  } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
    using U = std::make_unsigned_t<typename UnderlyingOrSelf<T>::type>;
    U u = static_cast<U>(value);
    if constexpr (sizeof(T) == 2) u = __builtin_bswap16(u);
    if constexpr (sizeof(T) == 4) u = __builtin_bswap32(u);
    if constexpr (sizeof(T) == 8) u = __builtin_bswap64(u);
    return static_cast<T>(u);
  } else if constexpr (sizeof(T) == 4) {
    return std::bit_cast<T>(__builtin_bswap32(std::bit_cast<uint32_t>(value)));
  } else {
    static_assert(sizeof(T) == 8);
    return std::bit_cast<T>(__builtin_bswap64(std::bit_cast<uint64_t>(value)));
  }
}

// A guest-order field of a guest record: reads and writes swap, the stored bytes stay big-endian.
template <typename T>
struct be {
  static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>);
  T raw;  // guest byte order

  be() = default;
  constexpr be(T v) noexcept : raw(ByteSwap(v)) {}
  constexpr operator T() const noexcept { return ByteSwap(raw); }
  constexpr T get() const noexcept { return ByteSwap(raw); }
  constexpr be& operator=(T v) noexcept {
    raw = ByteSwap(v);
    return *this;
  }
  constexpr be& operator+=(T v) noexcept { return *this = T(get() + v); }
  constexpr be& operator-=(T v) noexcept { return *this = T(get() - v); }
  constexpr be& operator*=(T v) noexcept { return *this = T(get() * v); }
  constexpr be& operator/=(T v) noexcept { return *this = T(get() / v); }
  constexpr be& operator|=(T v) noexcept requires std::integral<T> { return *this = T(get() | v); }
  constexpr be& operator&=(T v) noexcept requires std::integral<T> { return *this = T(get() & v); }
  constexpr be& operator^=(T v) noexcept requires std::integral<T> { return *this = T(get() ^ v); }
  constexpr be& operator++() noexcept { return *this = T(get() + 1); }
  constexpr be& operator--() noexcept { return *this = T(get() - 1); }
  constexpr T operator++(int) noexcept {
    T old = get();
    *this = T(old + 1);
    return old;
  }
  constexpr T operator--(int) noexcept {
    T old = get();
    *this = T(old - 1);
    return old;
  }
};

static_assert(sizeof(be<uint32_t>) == 4 && alignof(be<uint32_t>) == 4);
static_assert(sizeof(be<double>) == 8);

// A guest field that one thread writes while another reads it: whole-field atomic accesses, as the console's
// aligned single-instruction loads and stores are.
template <typename T>
inline T AtomicLoad(const be<T>& field) noexcept {
  return ByteSwap(std::atomic_ref<T>(const_cast<T&>(field.raw)).load());
}
template <typename T>
inline void AtomicStore(be<T>& field, T value) noexcept {
  std::atomic_ref<T>(field.raw).store(ByteSwap(value));
}

// Unaligned big-endian access to raw guest bytes (file formats, packed blocks).
template <typename T>
inline T LoadBE(const void* p) noexcept {
  T v;
  std::memcpy(&v, p, sizeof(T));
  return ByteSwap(v);
}
template <typename T>
inline void StoreBE(void* p, T v) noexcept {
  v = ByteSwap(v);
  std::memcpy(p, &v, sizeof(T));
}

}  // namespace vos
