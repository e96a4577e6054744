// Title constants of the sample players: the rate ratio's scale and bounds, the anti-alias design and the tables of
// the 4-bit compressed format. The sound builder's encoder reads the same tables, so data and decoder agree.
#pragma once

#include <cstdint>

namespace ozu {

// g: the reciprocal of the engine's output rate; a 48 kHz sample at factor 1.0 must come out at exactly 1.0.
constexpr float kPlayerRateScale = 1.0f / 48000.0f;
static_assert(kPlayerRateScale * 48000.0f == 1.0f);
// lo is the gain kernels' ramp factor; hi keeps a block's fetch (256 x ratio + 0.5) inside the 1027-frame scratch.
constexpr float kRateRatioMin = 1.0f / 256.0f;
constexpr float kRateRatioMax = 4.0f;
static_assert(kRateRatioMax <= 4.0f);

// Scratch per channel: the carried sample and up to 1027 source frames.
constexpr uint32_t kPlayerScratchFloats = 1028;
constexpr uint32_t kPlayerMaxFetch = kPlayerScratchFloats - 1;

// Anti-alias low-pass: atan(scale x f) with f = min(1, 0.5 / ratio). With pi the filter sits near a quarter of the
// source rate at ratio 1 and falls with the ratio. The one-pole kernels scale hertz, so their scale is their own.
constexpr float kPlayerCutoffScale = 3.14159265358979323846f;
// The design a player starts with: the ratio-1.0 fraction.
constexpr float kDefaultCutoffFraction = 0.5f;

// 4-bit compressed data: an 8-byte little-endian header {first block offset, total samples over all channels},
// then 33-byte blocks of 64 frames per channel (a header byte: scale index low nibble, predictor high nibble).
constexpr uint32_t kAdpcmHeaderBytes = 8;
constexpr uint32_t kAdpcmBlockFrames = 64;
constexpr uint32_t kAdpcmBlockBytes = 33;
constexpr uint32_t kAdpcmPredictorCount = 5;

// Step sizes: 2^(i - 17), from a quarter of a 16-bit step up to a quarter of full scale.
constexpr float kAdpcmScaleTable[16] = {
    1.0f / 131072, 1.0f / 65536, 1.0f / 32768, 1.0f / 16384, 1.0f / 8192, 1.0f / 4096, 1.0f / 2048, 1.0f / 1024,
    1.0f / 512,    1.0f / 256,   1.0f / 128,   1.0f / 64,    1.0f / 32,   1.0f / 16,   1.0f / 8,    1.0f / 4};
// Codes read as two's-complement nibbles.
constexpr float kAdpcmCodeTable[16] = {0.0f,  1.0f,  2.0f,  3.0f,  4.0f,  5.0f,  6.0f,  7.0f,
                                       -8.0f, -7.0f, -6.0f, -5.0f, -4.0f, -3.0f, -2.0f, -1.0f};
// {c1, c2}: c1 weighs the newest decoded sample, c2 the one before. 0: none; 1: hold; 2..4: second-order curves
// for low, middle and high frequencies.
constexpr float kAdpcmPredictorTable[kAdpcmPredictorCount][2] = {
    {0.0f, 0.0f}, {1.0f, 0.0f}, {1.875f, -0.90625f}, {1.25f, -0.5f}, {0.5f, -0.25f}};

}  // namespace ozu
