// The guest register record passed to every translated function; one declaration for the game and the runtime.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vos {

union PPCRegister {
  uint64_t u64;
  int64_t s64;
  uint32_t u32;
  int32_t s32;
  uint16_t u16;
  int16_t s16;
  uint8_t u8;
  int8_t s8;
  double f64;
};
static_assert(sizeof(PPCRegister) == 8);

struct PPCCRField {
  uint8_t lt;
  uint8_t gt;
  uint8_t eq;
  uint8_t so;
};
static_assert(sizeof(PPCCRField) == 4);

struct PPCXERRegister {
  uint8_t so;
  uint8_t ov;
  uint8_t ca;
};

// Guest bytes in reverse order: guest byte i lives at u8[15 - i].
union alignas(16) PPCVRegister {
  uint8_t u8[16];
  uint16_t u16[8];
  uint32_t u32[4];
  uint64_t u64[2];
  float f32[4];
};
static_assert(sizeof(PPCVRegister) == 16);

struct alignas(16) PPCContext {
  PPCRegister r3;
  PPCRegister r0;
  PPCRegister r1;
  PPCRegister r2;
  PPCRegister r4, r5, r6, r7, r8, r9, r10, r11, r12, r13, r14, r15, r16, r17;
  PPCRegister r18, r19, r20, r21, r22, r23, r24, r25, r26, r27, r28, r29, r30, r31;
  PPCRegister lr;
  PPCRegister ctr;
  PPCXERRegister xer;
  PPCRegister reserved;
  uint32_t msr;
  PPCCRField cr0, cr1, cr2, cr3, cr4, cr5, cr6, cr7;
  uint32_t fpscr;
  uint32_t spare;
  uint32_t indirect_target;
  PPCRegister f[32];
  PPCVRegister v[128];

  // General register n by number (the record keeps r3 first, so this is not a plain index).
  PPCRegister& gpr(int n) noexcept { return *reinterpret_cast<PPCRegister*>(reinterpret_cast<uint8_t*>(this) + GprOffset(n)); }
  const PPCRegister& gpr(int n) const noexcept {
    return *reinterpret_cast<const PPCRegister*>(reinterpret_cast<const uint8_t*>(this) + GprOffset(n));
  }
  static constexpr size_t GprOffset(int n) noexcept {
    return n == 3 ? 0 : n == 0 ? 8 : n == 1 ? 16 : n == 2 ? 24 : 32 + size_t(n - 4) * 8;
  }
  PPCCRField& cr(int n) noexcept { return (&cr0)[n]; }
};

static_assert(offsetof(PPCContext, r3) == 0);
static_assert(offsetof(PPCContext, r0) == 8);
static_assert(offsetof(PPCContext, r1) == 16);
static_assert(offsetof(PPCContext, r2) == 24);
static_assert(offsetof(PPCContext, r4) == 32);
static_assert(offsetof(PPCContext, r31) == 248);
static_assert(offsetof(PPCContext, lr) == 256);
static_assert(offsetof(PPCContext, ctr) == 264);
static_assert(offsetof(PPCContext, xer) == 272);
static_assert(offsetof(PPCContext, reserved) == 280);
static_assert(offsetof(PPCContext, msr) == 288);
static_assert(offsetof(PPCContext, cr0) == 292);
static_assert(offsetof(PPCContext, cr7) == 320);
static_assert(offsetof(PPCContext, fpscr) == 324);
static_assert(offsetof(PPCContext, spare) == 328);
static_assert(offsetof(PPCContext, indirect_target) == 332);
static_assert(offsetof(PPCContext, f) == 336);
static_assert(offsetof(PPCContext, v) == 592);
static_assert(sizeof(PPCContext) == 592 + 128 * 16);
static_assert(PPCContext::GprOffset(31) == offsetof(PPCContext, r31));
static_assert(PPCContext::GprOffset(10) == offsetof(PPCContext, r10));

// Every translated function and console export has this host signature.
using PPCFunc = void(PPCContext& ctx, uint8_t* base);

}  // namespace vos
