/*
 * Applies gains to blocks of big-endian floats, swapping bytes on the way in and out. The constant
 * kernels share a worker that handles 64 samples at once. The two ramps work out a gain for each
 * sample: one in scalar code with a fused multiply-add, the other four lanes at a time with
 * separate rounding, adding the product to a second block.
 */
#include "sound/streams/gain_kernels.h"

#include <emmintrin.h>

#include <cmath>

#include "vos/base/byte_order.h"
#include "vos/base/simd_byte_order.h"
#include "vos/memory/guest_memory.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

namespace {

constexpr uint32_t kSamples = 256;

uint8_t* Host(uint32_t address) { return vos::GuestToHost<uint8_t>(address); }

// Four big-endian floats in and out of a register.
__m128 Load(const uint8_t* p) {
  return _mm_castsi128_ps(vos::ByteSwapWords(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
}
void Store(uint8_t* p, __m128 v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), vos::ByteSwapWords(_mm_castps_si128(v)));
}

// Sixteen vectors: every load before any store, so the block may be its own destination.
void ScaleQuarter(uint8_t* dst, const uint8_t* src, __m128 gains) {
  __m128 v[16];
  for (int i = 0; i < 16; ++i) v[i] = Load(src + 16 * i);
  for (int i = 0; i < 16; ++i) Store(dst + 16 * i, _mm_mul_ps(v[i], gains));
}

}  // namespace

void ScaleBlock256(uint32_t dst, uint32_t src, float gain) {
  __m128 gains = _mm_set1_ps(gain);
  // The 256 here counts bytes, 64 floats. Each quarter is stored before the next is loaded, so a
  // destination starting part-way into the source would change samples not yet read.
  for (uint32_t q = 0; q < 4; ++q) ScaleQuarter(Host(dst + 256 * q), Host(src + 256 * q), gains);
}

void ScaleBlock64(uint32_t dst, uint32_t src, uint32_t gains) {
  ScaleQuarter(Host(dst), Host(src), Load(Host(gains)));
}

void RampScaleBlock256(uint32_t dst, uint32_t src, float start, float end) {
  float diff = end - start;
  float step = kGainRampFactor * diff;
  const auto* s = vos::GuestToHost<const vos::be<float>>(src);
  auto* d = vos::GuestToHost<vos::be<float>>(dst);
  for (uint32_t n = 0; n < kSamples; ++n) {
    // The gain comes from n, not from a running sum, so rounding does not build up. The ramp stops
    // one step short of `end`: from 0 to 1, sample 255 gets 255/256.
    float gain = std::fma(float(n), step, start);
    d[n] = float(s[n]) * gain;
  }
}

void RampScaleAddBlock256(uint32_t dst, uint32_t a, uint32_t b, uint32_t start_ptr, uint32_t end_ptr) {
  float g0 = *vos::GuestToHost<vos::be<float>>(start_ptr);
  float g1 = *vos::GuestToHost<vos::be<float>>(end_ptr);
  __m128 start = _mm_set1_ps(g0);
  __m128 d = _mm_mul_ps(_mm_sub_ps(_mm_set1_ps(g1), start), _mm_set1_ps(kGainRampFactor));
  __m128 positions[8];
  for (int v = 0; v < 8; ++v) positions[v] = _mm_loadu_ps(kGainSamplePositions[v]);
  __m128 step = _mm_set1_ps(kGainSamplePositionStep);
  for (uint32_t pass = 0; pass < 8; ++pass) {
    uint32_t at = 128 * pass;
    __m128 av[8], bv[8];
    for (int v = 0; v < 8; ++v) {
      // Both inputs of a 32-sample pass are loaded before its stores, so dst may be the same block
      // as a or b.
      av[v] = Load(Host(a + at + 16 * v));
      bv[v] = Load(Host(b + at + 16 * v));
    }
    for (int v = 0; v < 8; ++v) {
      __m128 gain = _mm_add_ps(_mm_mul_ps(positions[v], d), start);
      Store(Host(dst + at + 16 * v), _mm_add_ps(_mm_mul_ps(bv[v], gain), av[v]));
      // Positions are small whole numbers, exact in a float, so the repeated step of 32 adds no
      // error.
      positions[v] = _mm_add_ps(positions[v], step);
    }
  }
}

VOS_GUEST_FUNCTION(ScaleBlock256);
VOS_GUEST_FUNCTION(ScaleBlock64);
VOS_GUEST_FUNCTION(RampScaleBlock256);
VOS_GUEST_FUNCTION(RampScaleAddBlock256);

}  // namespace ozu
