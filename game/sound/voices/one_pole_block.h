// The engine's first-order low-pass y[n] = b (x[n] + x[n-1]) + a y[n-1] in its block form: sixteen samples a
// pass, the recursion unrolled over four samples, with four-sample input and output histories (oldest first).
#pragma once

#include <cstdint>

namespace ozu {

// Filters `count` floats at `buffer` in place (whole groups of 16, at least one; samples past `count` in the last
// group are overwritten and are not part of the result). `b` and `a` are four-float vectors (b's first lane is
// used; a holds one value in every lane); the histories are rewritten with the four samples before `count`.
void FilterOnePoleInPlaceVector(uint32_t buffer, uint32_t input_history, uint32_t output_history, uint32_t count,
                                uint32_t b, uint32_t a);
// The compressed voice's name for it.
inline void DecodeXmaVoiceBlock(uint32_t buffer, uint32_t input_history, uint32_t output_history, uint32_t count,
                                uint32_t b, uint32_t a) {
  FilterOnePoleInPlaceVector(buffer, input_history, output_history, count, b, a);
}

}  // namespace ozu
