// Host forms of the guest instructions that need more than a plain expression: reservations, the
// interrupt-disable sequences, floating-point modes and conversions, vector loads and stores, cache-block zeroing,
// traps and the unresolved-branch stop.
#pragma once

#include <xmmintrin.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "vos/base/byte_order.h"
#include "vos/memory/guest_memory.h"
#include "vos/ppc/ppc_context.h"

namespace vos {

inline uint8_t* GuestAddr(uint8_t* base, uint32_t ea) noexcept { return base + GuestHostOffset(ea); }

// --- Reservations -----------------------------------------------------------------------------------------------

inline uint32_t LoadReserved32(PPCContext& ctx, uint8_t* base, uint32_t ea) {
  uint32_t raw = __atomic_load_n(reinterpret_cast<uint32_t*>(GuestAddr(base, ea)), __ATOMIC_RELAXED);
  ctx.reserved.u64 = raw;
  return ByteSwap(raw);
}
inline uint64_t LoadReserved64(PPCContext& ctx, uint8_t* base, uint32_t ea) {
  uint64_t raw = __atomic_load_n(reinterpret_cast<uint64_t*>(GuestAddr(base, ea)), __ATOMIC_RELAXED);
  ctx.reserved.u64 = raw;
  return ByteSwap(raw);
}
// Stores only when memory still holds the reserved image; cr0 reports the outcome in eq.
inline bool StoreConditional32(PPCContext& ctx, uint8_t* base, uint32_t ea, uint32_t value) {
  uint32_t expected = ctx.reserved.u32;
  bool ok = __atomic_compare_exchange_n(reinterpret_cast<uint32_t*>(GuestAddr(base, ea)), &expected,
                                        ByteSwap(value), false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  ctx.cr0 = {0, 0, uint8_t(ok), ctx.xer.so};
  return ok;
}
inline bool StoreConditional64(PPCContext& ctx, uint8_t* base, uint32_t ea, uint64_t value) {
  uint64_t expected = ctx.reserved.u64;
  bool ok = __atomic_compare_exchange_n(reinterpret_cast<uint64_t*>(GuestAddr(base, ea)), &expected,
                                        ByteSwap(value), false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  ctx.cr0 = {0, 0, uint8_t(ok), ctx.xer.so};
  return ok;
}

// --- Interrupt-disable sequences (process-wide lock and depth counter) --------------------------------------------

uint64_t GuestMfmsr(PPCContext& ctx);
void GuestMtmsrdEnter(PPCContext& ctx, uint64_t r13);
void GuestMtmsrdLeave(PPCContext& ctx, uint64_t value);
int32_t GuestInterruptDepth();

// --- Floating-point modes ----------------------------------------------------------------------------------------

constexpr uint32_t kMxcsrFlushBits = 0x8040;  // flush-to-zero and denormals-are-zero
constexpr uint32_t kMxcsrRoundingMask = 0x6000;

// Scalar work keeps denormals.
inline void EnterScalarFpMode(PPCContext& ctx) {
  if (ctx.fpscr & kMxcsrFlushBits) {
    ctx.fpscr &= ~kMxcsrFlushBits;
    _mm_setcsr(ctx.fpscr);
  }
}
// Vector work flushes them.
inline void EnterVectorFpMode(PPCContext& ctx) {
  if ((ctx.fpscr & kMxcsrFlushBits) != kMxcsrFlushBits) {
    ctx.fpscr |= kMxcsrFlushBits;
    _mm_setcsr(ctx.fpscr);
  }
}
// mffs: the guest rounding mode as a 64-bit integer image; every other status bit reads zero.
inline uint64_t GuestMffs(PPCContext& ctx) {
  static constexpr uint64_t kGuestRounding[4] = {0, 3, 2, 1};
  ctx.fpscr = _mm_getcsr();
  return kGuestRounding[(ctx.fpscr >> 13) & 3];
}
// mtfsf: only the rounding mode is honoured.
inline void GuestMtfsf(PPCContext& ctx, uint64_t source) {
  static constexpr uint32_t kHostRounding[4] = {0, 0x6000, 0x4000, 0x2000};
  ctx.fpscr = (ctx.fpscr & ~kMxcsrRoundingMask) | kHostRounding[source & 3];
  _mm_setcsr(ctx.fpscr);
}

// fctiwz: truncation toward zero, saturating; NaN gives the smallest integer.
inline int32_t GuestFctiwz(double x) noexcept {
  if (std::isnan(x)) return INT32_MIN;
  if (x >= 2147483647.0) return INT32_MAX;
  if (x <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(x);
}
inline int64_t GuestFctidz(double x) noexcept {
  if (std::isnan(x)) return INT64_MIN;
  if (x >= 9223372036854775807.0) return INT64_MAX;
  if (x < -9223372036854775808.0) return INT64_MIN;
  return static_cast<int64_t>(x);
}
// vrfin on one lane.
inline float RoundHalfToEven(float x) noexcept {
  if (std::isnan(x) || std::isinf(x) || std::fabs(x) >= 8388608.0f) return x;
  float r = std::floor(x);
  float d = x - r;
  if (d > 0.5f || (d == 0.5f && std::fmod(r, 2.0f) != 0.0f)) r += 1.0f;
  if (r == 0.0f) r = std::copysign(0.0f, x);
  return r;
}

// --- Vector registers and cache blocks ---------------------------------------------------------------------------

// lvx / stvx: the aligned 16 bytes, reversed into the register image.
inline void GuestLvx(PPCVRegister& v, uint8_t* base, uint32_t ea) {
  const uint8_t* p = GuestAddr(base, ea & ~15u);
  for (int i = 0; i < 16; ++i) v.u8[15 - i] = p[i];
}
inline void GuestStvx(const PPCVRegister& v, uint8_t* base, uint32_t ea) {
  uint8_t* p = GuestAddr(base, ea & ~15u);
  for (int i = 0; i < 16; ++i) p[i] = v.u8[15 - i];
}
// lvlx: bytes from ea to the end of its 16-byte block, into the left of the vector; the rest zero.
inline void GuestLvlx(PPCVRegister& v, uint8_t* base, uint32_t ea) {
  uint32_t sh = ea & 15;
  const uint8_t* p = GuestAddr(base, ea & ~15u);
  for (uint32_t i = 0; i < 16; ++i) v.u8[15 - i] = i + sh < 16 ? p[i + sh] : 0;
}
// lvrx: bytes from the block start up to ea, into the right of the vector; the rest zero.
inline void GuestLvrx(PPCVRegister& v, uint8_t* base, uint32_t ea) {
  uint32_t sh = ea & 15;
  const uint8_t* p = GuestAddr(base, ea & ~15u);
  for (uint32_t i = 0; i < 16; ++i) v.u8[15 - i] = i >= 16 - sh ? p[i - (16 - sh)] : 0;
}
inline void GuestStvlx(const PPCVRegister& v, uint8_t* base, uint32_t ea) {
  uint32_t sh = ea & 15;
  uint8_t* p = GuestAddr(base, ea & ~15u);
  for (uint32_t i = 0; i + sh < 16; ++i) p[i + sh] = v.u8[15 - i];
}
inline void GuestStvrx(const PPCVRegister& v, uint8_t* base, uint32_t ea) {
  uint32_t sh = ea & 15;
  uint8_t* p = GuestAddr(base, ea & ~15u);
  for (uint32_t i = 16 - sh; i < 16; ++i) p[i - (16 - sh)] = v.u8[15 - i];
}
inline void GuestDcbz(uint8_t* base, uint32_t ea) { std::memset(GuestAddr(base, ea & ~31u), 0, 32); }
inline void GuestDcbz128(uint8_t* base, uint32_t ea) { std::memset(GuestAddr(base, ea & ~127u), 0, 128); }

// --- Traps, unresolved branches, setjmp/longjmp --------------------------------------------------------------------

void ppc_trap(PPCContext& ctx, uint8_t* base, uint16_t type);
// The same, with what the trap guards (a text of one line) added to its warning.
void ppc_trap(PPCContext& ctx, uint8_t* base, uint16_t type, std::string_view about);

// Logs "[FATAL] Unresolved branch from 0x........ to 0x........", flushes and aborts.
[[noreturn]] void UnresolvedBranch(uint32_t from, uint32_t to);

}  // namespace vos
