/*
 * Reverses the bytes of each 32-bit word in a buffer through one of three interchangeable kernels.
 * A function pointer is set during static initialisation to the widest kernel the CPU supports,
 * and SwapWords calls through it. The vector kernels work down from large blocks to single vectors
 * and leave the rest to the scalar one, so the word count needs no rounding.
 */
#include "vos/gpu/vertex_swap.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VOS_SWAP_X86 1
#endif

namespace vos::gpu {
namespace {

// memcpy keeps this valid for unaligned pointers, and loading a word before storing it permits
// swapping in place. The bytes 3F 80 00 00 become 00 00 80 3F.
void SwapScalar(uint8_t* destination, const uint8_t* source, size_t words) {
  for (size_t i = 0; i < words; ++i) {
    uint32_t v;
    std::memcpy(&v, source + 4 * i, 4);
    v = __builtin_bswap32(v);
    std::memcpy(destination + 4 * i, &v, 4);
  }
}

#ifdef VOS_SWAP_X86
// The target attribute allows SSSE3 instructions in this function alone, so the CPU must be
// checked before it is called.
__attribute__((target("ssse3"))) void SwapSsse3(uint8_t* destination, const uint8_t* source, size_t words) {
  const __m128i mask = _mm_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
  size_t i = 0;
  // Sixteen words are 64 bytes, four vectors. For 23 words this loop takes 16, the next takes 4
  // and SwapScalar the last 3.
  for (; i + 16 <= words; i += 16) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 4 * i));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 4 * i + 16));
    __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 4 * i + 32));
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 4 * i + 48));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + 4 * i), _mm_shuffle_epi8(a, mask));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + 4 * i + 16), _mm_shuffle_epi8(b, mask));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + 4 * i + 32), _mm_shuffle_epi8(c, mask));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + 4 * i + 48), _mm_shuffle_epi8(d, mask));
  }
  for (; i + 4 <= words; i += 4) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 4 * i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + 4 * i), _mm_shuffle_epi8(a, mask));
  }
  SwapScalar(destination + 4 * i, source + 4 * i, words - i);
}

__attribute__((target("avx2"))) void SwapAvx2(uint8_t* destination, const uint8_t* source, size_t words) {
  // The 256-bit shuffle works within each 128-bit half, so the pattern is repeated rather than
  // numbered up to 31.
  const __m256i mask = _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12,  //
                                        3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
  size_t i = 0;
  for (; i + 32 <= words; i += 32) {
    __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + 4 * i));
    __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + 4 * i + 32));
    __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + 4 * i + 64));
    __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + 4 * i + 96));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination + 4 * i), _mm256_shuffle_epi8(a, mask));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination + 4 * i + 32), _mm256_shuffle_epi8(b, mask));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination + 4 * i + 64), _mm256_shuffle_epi8(c, mask));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination + 4 * i + 96), _mm256_shuffle_epi8(d, mask));
  }
  for (; i + 8 <= words; i += 8) {
    __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + 4 * i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination + 4 * i), _mm256_shuffle_epi8(a, mask));
  }
  SwapScalar(destination + 4 * i, source + 4 * i, words - i);
}
#endif

// Tested from widest to narrowest, because a CPU with AVX2 also has SSSE3. The init call comes
// before the support checks, as this runs during static initialisation.
SwapWordsKernel Pick() {
#ifdef VOS_SWAP_X86
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return &SwapAvx2;
  if (__builtin_cpu_supports("ssse3")) return &SwapSsse3;
#endif
  return &SwapScalar;
}

// Another file's static initialiser must not call SwapWords, as the order of initialisation
// between files is not fixed.
const SwapWordsKernel g_kernel = Pick();

}  // namespace

void SwapWords(uint8_t* destination, const uint8_t* source, size_t words) { g_kernel(destination, source, words); }

SwapWordsKernel SwapWordsKernelNamed(const char* name) {
  if (std::strcmp(name, "scalar") == 0) return &SwapScalar;
#ifdef VOS_SWAP_X86
  __builtin_cpu_init();
  if (std::strcmp(name, "ssse3") == 0 && __builtin_cpu_supports("ssse3")) return &SwapSsse3;
  if (std::strcmp(name, "avx2") == 0 && __builtin_cpu_supports("avx2")) return &SwapAvx2;
#endif
  return nullptr;
}

const char* SwapWordsKernelName() {
#ifdef VOS_SWAP_X86
  if (g_kernel == &SwapAvx2) return "avx2";
  if (g_kernel == &SwapSsse3) return "ssse3";
#endif
  return "scalar";
}

}  // namespace vos::gpu
