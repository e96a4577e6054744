// Vertex data from guest order (big-endian 32-bit words) to host order, at memory speed where the CPU allows.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vos::gpu {

// Swaps the byte order of `words` 32-bit words from `source` into `destination` (the two must not overlap
// unless they are the same). The widest kernel the CPU runs is picked once.
void SwapWords(uint8_t* destination, const uint8_t* source, size_t words);

// The kernels by name, for tests and benchmarks: "scalar", "ssse3", "avx2". Returns null for a kernel this CPU
// (or build) cannot run.
using SwapWordsKernel = void (*)(uint8_t* destination, const uint8_t* source, size_t words);
SwapWordsKernel SwapWordsKernelNamed(const char* name);
// The name of the kernel SwapWords uses.
const char* SwapWordsKernelName();

}  // namespace vos::gpu
