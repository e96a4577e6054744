// Gains over whole 256-sample channel blocks: constant (with its 64-sample worker), ramped across the block, and
// ramped with the product added to a second block. Blocks are guest addresses of big-endian floats.
#pragma once

#include <cstdint>

namespace ozu {

// k: turns a block's gain change into the per-sample step. With the positions 0..31 and a step of 32 the added
// ramp follows the plain ramp's curve, and a ramp carries on into the next block from this block's end gain.
constexpr float kGainRampFactor = 1.0f / 256.0f;
constexpr float kGainSamplePositions[8][4] = {{0, 1, 2, 3},     {4, 5, 6, 7},     {8, 9, 10, 11},  {12, 13, 14, 15},
                                              {16, 17, 18, 19}, {20, 21, 22, 23}, {24, 25, 26, 27}, {28, 29, 30, 31}};
constexpr float kGainSamplePositionStep = 32.0f;

// dst[n] = src[n] x gain.
void ScaleBlock256(uint32_t dst, uint32_t src, float gain);
// dst[n] = src[n] x gains[n mod 4] over 64 samples; `gains` is the address of four floats.
void ScaleBlock64(uint32_t dst, uint32_t src, uint32_t gains);
// dst[n] = src[n] x single(start + n x step), the gain one fused multiply-add; step = single(k x (end - start)).
void RampScaleBlock256(uint32_t dst, uint32_t src, float start, float end);
// dst[n] = a[n] + b[n] x (g0 + p(n) x (g1 - g0) x k), every product and sum rounded on its own.
void RampScaleAddBlock256(uint32_t dst, uint32_t a, uint32_t b, uint32_t start_ptr, uint32_t end_ptr);

}  // namespace ozu
