// Guest byte order for four 32-bit words at once in an SSE2 register (guest memory is big-endian).
#pragma once

#include <emmintrin.h>

namespace vos {

inline __m128i ByteSwapWords(__m128i x) noexcept {
  x = _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, 0xB1), 0xB1);
  return _mm_or_si128(_mm_slli_epi16(x, 8), _mm_srli_epi16(x, 8));
}

// Four floats in guest order, ready for one 16-byte store.
inline __m128i GuestFloats(float a, float b, float c, float d) noexcept {
  return ByteSwapWords(_mm_castps_si128(_mm_setr_ps(a, b, c, d)));
}

}  // namespace vos
