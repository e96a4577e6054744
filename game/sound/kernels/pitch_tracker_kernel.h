// The listening kernel: for each block of its channel it measures the level and the strongest pitch, smooths and
// gates both, and averages level, pitch value and excess over the sub-blocks of an engine frame.
#pragma once

#include "sound/kernels/kernel_frame.h"

namespace ozu {

struct PitchTrackerKernel {
  /* 0x00 */ DspKernel header;
  /* 0x10 */ uint8_t enabled;
  /* 0x11 */ uint8_t unused_11[3];
  /* 0x14 */ be<float> level_state;
  /* 0x18 */ be<float> last_rms;
  /* 0x1C */ be<float> pitch_state;
  /* 0x20 */ be<float> level_smoothing;
  /* 0x24 */ be<float> pitch_smoothing;
  /* 0x28 */ be<float> level_floor;
  /* 0x2C */ be<float> pitch_rest;
  /* 0x30 */ be<float> alt_level;
  /* 0x34 */ be<float> excess_base;
  /* 0x38 */ be<float> alt_smoothing;
  /* 0x3C */ be<float> level_gate;
  /* 0x40 */ be<float> pitch_to_level;
  /* 0x44 */ be<float> pitch_gate;
  /* 0x48 */ be<float> excess_gain;
  /* 0x4C */ be<float> silence_rms;
  /* 0x50 */ be<float> reference_frequency;
  /* 0x54 */ be<float> pitch_exponent;
  /* 0x58 */ be<float> input_gain;
  /* 0x5C */ be<float> gated_pitch_rate;
  /* 0x60 */ be<float> floor_pitch_rate;
  /* 0x64 */ be<float> spare_constant;
  /* 0x68 */ be<float> excess;
  /* 0x6C */ be<float> out_level;
  /* 0x70 */ be<float> out_pitch;
  /* 0x74 */ be<float> out_excess;
  /* 0x78 */ be<float> acc_level;
  /* 0x7C */ be<float> acc_pitch;
  /* 0x80 */ be<float> acc_excess;
  /* 0x84 */ uint8_t spare_flag;
  /* 0x85 */ uint8_t unused_85[3];

  static void Init(PitchTrackerKernel* self, uint32_t owner, uint16_t channel_count);
  static uint32_t Process(PitchTrackerKernel* self, SampleBlock* block, BlockContext* context, uint32_t flag);
  static void SetParameter(PitchTrackerKernel* self, uint32_t index, float value);
  static void SetEnabled(PitchTrackerKernel* self, uint32_t index, uint32_t value);
  static float GetOutput(PitchTrackerKernel* self, uint32_t index);

  // The frequency of the block's strongest peak below the Nyquist bin, refined between bins, and its RMS level.
  static void AnalyseBlock(PitchTrackerKernel* self, const SampleBlock* block, uint32_t spare, be<float>* frequency_out,
                           be<float>* level_out, float sample_rate);
  // In-place real split-radix FFT of n floats (a power of two, at least 4), unscaled: slots 0..n/2 hold the real
  // parts of bins 0..n/2, slot n - k the imaginary part of bin k.
  static void RealFft(PitchTrackerKernel* self, be<float>* data, uint32_t n);
  // The square root as the analysis forms it: a refined reciprocal root with two guards (0 for s <= 0).
  static float GuardedSqrt(float s);
};
static_assert(offsetof(PitchTrackerKernel, level_state) == 20);
static_assert(offsetof(PitchTrackerKernel, level_smoothing) == 32);
static_assert(offsetof(PitchTrackerKernel, excess_gain) == 72);
static_assert(offsetof(PitchTrackerKernel, spare_constant) == 100);
static_assert(offsetof(PitchTrackerKernel, out_level) == 108);
static_assert(offsetof(PitchTrackerKernel, acc_excess) == 128);
static_assert(offsetof(PitchTrackerKernel, spare_flag) == 132);
static_assert(sizeof(PitchTrackerKernel) == 136);

}  // namespace ozu
