// One 33-byte block of the 4-bit compressed format decoded into 64 frames of one channel. Host code over plain
// floats, shared by the compressed player and the sound builder's encoder, which must predict exactly as the
// decoder does.
#pragma once

#include <cmath>
#include <cstdint>

#include "sound/players/sample_player_constants.h"

namespace ozu {

struct AdpcmHistory {
  float s1 = 0.0f;  // newest decoded sample
  float s2 = 0.0f;  // the one before
};

struct AdpcmBlockParams {
  float scale;
  float c1;
  float c2;
};

// A predictor index of 5 to 15 names no pair: such a block decodes with pair 0 (no prediction).
inline AdpcmBlockParams AdpcmParams(uint8_t header) {
  uint32_t predictor = header >> 4;
  if (predictor >= kAdpcmPredictorCount) predictor = 0;
  return {kAdpcmScaleTable[header & 15], kAdpcmPredictorTable[predictor][0], kAdpcmPredictorTable[predictor][1]};
}

// The earlier frame of a code byte (low nibble): single(s1 x c1 + single(lo x scale + single(c2 x s2))), both
// sums fused.
inline float AdpcmFirstFrame(const AdpcmBlockParams& p, float code_value, float s1, float s2) {
  float t = p.c2 * s2;
  t = std::fma(code_value, p.scale, t);
  return std::fma(s1, p.c1, t);
}
// The later frame (high nibble), with `first` the frame just decoded and `s1` the one before it.
inline float AdpcmSecondFrame(const AdpcmBlockParams& p, float code_value, float first, float s1) {
  float u = p.c1 * first;
  float v = std::fma(s1, p.c2, u);
  return v + code_value * p.scale;
}

// Decodes 64 frames; the history carries into the next block.
inline void DecodeAdpcmBlock(const uint8_t* block, float* out, AdpcmHistory& history) {
  AdpcmBlockParams p = AdpcmParams(block[0]);
  float s1 = history.s1;
  float s2 = history.s2;
  for (uint32_t i = 0; i < kAdpcmBlockFrames / 2; ++i) {
    uint8_t b = block[1 + i];
    float a = AdpcmFirstFrame(p, kAdpcmCodeTable[b & 15], s1, s2);
    float c = AdpcmSecondFrame(p, kAdpcmCodeTable[b >> 4], a, s1);
    out[2 * i] = a;
    out[2 * i + 1] = c;
    s2 = a;
    s1 = c;
  }
  history.s1 = s1;
  history.s2 = s2;
}

}  // namespace ozu
