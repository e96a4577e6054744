// The vertex swap kernels: every kernel this CPU runs gives the scalar result for any length and alignment.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "vos/gpu/vertex_swap.h"

namespace {

using namespace vos::gpu;

TEST(VertexSwapTest, EveryKernelSwapsEachWordWhateverTheLengthAndAlignment) {
  std::vector<uint8_t> source(4 * 300 + 8);
  for (size_t i = 0; i < source.size(); ++i) source[i] = uint8_t(i * 37 + 11);
  int ran = 0;
  for (const char* name : {"scalar", "ssse3", "avx2"}) {
    SwapWordsKernel kernel = SwapWordsKernelNamed(name);
    if (!kernel) continue;  // not on this CPU
    ++ran;
    // Lengths around the vector widths and unrolled blocks, from addresses off every alignment.
    for (size_t words : {0u, 1u, 3u, 4u, 7u, 8u, 15u, 16u, 31u, 32u, 33u, 63u, 64u, 65u, 127u, 300u}) {
      for (size_t offset = 0; offset < 4; ++offset) {
        std::vector<uint8_t> out(4 * words + 8, 0xEE);
        kernel(out.data() + offset, source.data() + offset, words);
        for (size_t w = 0; w < words; ++w)
          for (size_t b = 0; b < 4; ++b)
            ASSERT_EQ(out[offset + 4 * w + b], source[offset + 4 * w + 3 - b])
                << name << ", " << words << " words, offset " << offset << ", word " << w;
        for (size_t i = offset + 4 * words; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << name << ": wrote past the end";
      }
    }
  }
  EXPECT_GE(ran, 1);
  EXPECT_NE(SwapWordsKernelNamed(SwapWordsKernelName()), nullptr);
  EXPECT_EQ(SwapWordsKernelNamed("none of them"), nullptr);

  // In place (a staging copy is never that, but the kernels allow it).
  std::vector<uint8_t> inplace(source.begin(), source.begin() + 4 * 45);
  SwapWords(inplace.data(), inplace.data(), 45);
  for (size_t i = 0; i < inplace.size(); ++i) ASSERT_EQ(inplace[i], source[(i & ~size_t(3)) + 3 - (i & 3)]);
}

}  // namespace
