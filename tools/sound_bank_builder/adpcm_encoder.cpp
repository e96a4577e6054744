/*
 * Compresses 16-bit samples into ADPCM blocks by trying every block header and keeping the one
 * whose decoded result is closest to the input, and decodes such data back to floats. EncodeAdpcm
 * writes a small header, then one block per channel in turn; EncodeBlock codes a block under a
 * given header and NearestCode picks each 4-bit code. The encoder tracks the decoded frames, not
 * the source, as history for each channel, so blocks must be coded in order. DecodeAdpcm walks the
 * same layout.
 */
#include "adpcm_encoder.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "sound/players/adpcm_codec.h"

namespace ozu::sound_banks {

namespace {

// Maps 16-bit samples to the range from -1 up to just under 1: 16384 becomes 0.5 and -32768
// becomes -1.
constexpr float kSampleScale = 1.0f / 32768.0f;

struct BlockChoice {
  uint8_t bytes[kAdpcmBlockBytes] = {};
  AdpcmHistory history;
  // Infinity lets the first trial with a finite error replace the empty choice.
  double error = std::numeric_limits<double>::infinity();
};

// The code whose decoded frame lies nearest `target`, with the frame it decodes to.
template <typename Decode>
uint8_t NearestCode(float target, Decode decode, float& decoded) {
  uint8_t best = 0;
  float best_error = std::numeric_limits<float>::infinity();
  for (uint8_t c = 0; c < 16; ++c) {
    float v = decode(kAdpcmCodeTable[c]);
    float e = std::fabs(v - target);
    // The strict comparison keeps the lower code on a tie, and `decoded` is written only when a
    // code wins.
    if (e < best_error) {
      best_error = e;
      best = c;
      decoded = v;
    }
  }
  return best;
}

// Frames from `valid` on pad the last block: coded, but their error does not count.
BlockChoice EncodeBlock(const float* x, uint32_t valid, AdpcmHistory start, uint8_t header) {
  BlockChoice choice;
  choice.bytes[0] = header;
  AdpcmBlockParams p = AdpcmParams(header);
  float s1 = start.s1, s2 = start.s2;
  double error = 0.0;
  for (uint32_t i = 0; i < kAdpcmBlockFrames / 2; ++i) {
    float a = 0.0f, b = 0.0f;
    uint8_t lo = NearestCode(x[2 * i], [&](float v) { return AdpcmFirstFrame(p, v, s1, s2); }, a);
    // Predicts from `a`, the frame just decoded, and not from the source sample. A decoder has
    // only decoded frames, so using the source here would let the two drift apart.
    uint8_t hi = NearestCode(x[2 * i + 1], [&](float v) { return AdpcmSecondFrame(p, v, a, s1); }, b);
    // The first frame of a pair goes in the low four bits: codes 3 and 10 give 0xA3.
    choice.bytes[1 + i] = uint8_t(lo | hi << 4);
    if (2 * i < valid) error += double(a - x[2 * i]) * double(a - x[2 * i]);
    if (2 * i + 1 < valid) error += double(b - x[2 * i + 1]) * double(b - x[2 * i + 1]);
    // `s1` is the newer frame and `s2` the older, so after a pair `b` goes to `s1` and `a` to
    // `s2`.
    s2 = a;
    s1 = b;
  }
  choice.history = {s1, s2};
  choice.error = error;
  return choice;
}

}  // namespace

std::vector<uint8_t> EncodeAdpcm(const std::vector<int16_t>& interleaved, uint32_t channels) {
  if (channels != 1 && channels != 2) throw std::invalid_argument("compressed samples need 1 or 2 channels");
  if (interleaved.size() % channels) throw std::invalid_argument("compressed samples: a frame is incomplete");
  size_t frames = interleaved.size() / channels;
  size_t blocks = (frames + kAdpcmBlockFrames - 1) / kAdpcmBlockFrames;
  // Counts samples over all channels, not frames: 1000 stereo frames give 2000, stored low byte
  // first as D0 07 00 00. DecodeAdpcm divides by the channel count again.
  uint32_t total = uint32_t(interleaved.size());
  std::vector<uint8_t> out = {uint8_t(kAdpcmHeaderBytes), 0, 0, 0, uint8_t(total), uint8_t(total >> 8),
                              uint8_t(total >> 16), uint8_t(total >> 24)};
  AdpcmHistory history[2];
  for (size_t block = 0; block < blocks; ++block) {
    for (uint32_t c = 0; c < channels; ++c) {
      float x[kAdpcmBlockFrames] = {};
      uint32_t valid = uint32_t(std::min<size_t>(kAdpcmBlockFrames, frames - block * kAdpcmBlockFrames));
      for (uint32_t i = 0; i < kAdpcmBlockFrames; ++i) {
        size_t f = block * kAdpcmBlockFrames + i;
        // Past the end of the input `x` keeps its zeros, which fill up the last block.
        if (f < frames) x[i] = float(interleaved[f * channels + c]) * kSampleScale;
      }
      BlockChoice best;
      for (uint8_t predictor = 0; predictor < kAdpcmPredictorCount; ++predictor) {
        for (uint8_t scale = 0; scale < 16; ++scale) {
          // Scale sits in the low four bits and predictor above them: scale 5 with predictor 2
          // gives 0x25. All trials start from the same history, so they compare fairly.
          BlockChoice trial = EncodeBlock(x, valid, history[c], uint8_t(scale | predictor << 4));
          if (trial.error < best.error) best = trial;
        }
      }
      out.insert(out.end(), best.bytes, best.bytes + kAdpcmBlockBytes);
      // Only the winning trial's history moves on to this channel's next block.
      history[c] = best.history;
    }
  }
  return out;
}

std::vector<std::vector<float>> DecodeAdpcm(const std::vector<uint8_t>& data, uint32_t channels) {
  if (data.size() < kAdpcmHeaderBytes || (channels != 1 && channels != 2))
    throw std::invalid_argument("compressed data: no header");
  uint32_t first = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
  uint32_t total = uint32_t(data[4]) | uint32_t(data[5]) << 8 | uint32_t(data[6]) << 16 | uint32_t(data[7]) << 24;
  size_t frames = total / channels;
  std::vector<std::vector<float>> out(channels);
  AdpcmHistory history[2];
  size_t offset = first;
  for (size_t f = 0; f < frames; f += kAdpcmBlockFrames) {
    for (uint32_t c = 0; c < channels; ++c) {
      // Checked for every block, because the start offset and the total come from the data itself
      // and may promise more than it holds.
      if (offset + kAdpcmBlockBytes > data.size()) throw std::invalid_argument("compressed data: blocks cut short");
      float block[kAdpcmBlockFrames];
      DecodeAdpcmBlock(&data[offset], block, history[c]);
      offset += kAdpcmBlockBytes;
      // The second condition drops the padding frames of the last block.
      for (uint32_t i = 0; i < kAdpcmBlockFrames && f + i < frames; ++i) out[c].push_back(block[i]);
    }
  }
  return out;
}

}  // namespace ozu::sound_banks
