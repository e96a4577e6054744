// The numeric helpers every sound class uses for the conversions they cover. The build keeps every float step
// rounded on its own (no contraction); a multiply-add is fused only where `Fma` says so.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "vos/memory/guest_memory.h"
#include "vos/ppc/ppc_context.h"
#include "vos/ppc/ppc_ops.h"

namespace ozu {

// Truncates toward zero; NaN and values at or below -2^31 give INT32_MIN, values at or above 2^31 INT32_MAX.
inline int32_t SaturatingFloatToInt32(double x) noexcept {
  if (std::isnan(x) || x <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  if (x >= 2147483648.0) return std::numeric_limits<int32_t>::max();
  return int32_t(x);
}

// The unsigned remainder as translated code takes it: a zero divisor first hits the divide guard's trap, which
// logs and lets execution go on, and the remainder is then 0.
inline uint32_t GuardedRemU32(vos::PPCContext& ctx, uint32_t a, uint32_t b) {
  if (b == 0) {
    vos::ppc_trap(ctx, vos::g_guest_base, 0);
    return 0;
  }
  return a % b;
}

// One fused multiply-add, rounded once to single precision.
inline float Fma(float a, float b, float c) noexcept { return std::fma(a, b, c); }

// The vector unit's reciprocal square root: an estimate refined by one Newton step, all in single precision.
// x <= 0 or NaN gives `fallback`.
inline float NewtonRsqrt(float x, float fallback = 0.0f) noexcept {
  if (!(x > 0.0f)) return fallback;
  float y = float(1.0 / std::sqrt(double(x)));
  float half_x = 0.5f * x;
  float yy = y * y;
  return y * (1.5f - half_x * yy);
}
// x times its Newton reciprocal square root; 0 for x <= 0 or NaN.
inline float NewtonSqrt(float x) noexcept {
  if (!(x > 0.0f)) return 0.0f;
  return x * NewtonRsqrt(x);
}

// Flush-to-zero of a result too small to be normal; only code that runs four lanes at a time in the vector unit
// flushes, scalar twins keep such values.
inline float FlushDenormal(float x) noexcept { return std::fpclassify(x) == FP_SUBNORMAL ? std::copysign(0.0f, x) : x; }

// The change test of every cached value: different, or either side NaN.
inline bool FloatChanged(float stored, float incoming) noexcept { return !(stored == incoming); }
inline bool FloatChanged(double stored, double incoming) noexcept { return !(stored == incoming); }

}  // namespace ozu
