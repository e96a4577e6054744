// The vector-unit kernels: a first-order section with its zero at 0 Hz, and the soft-clip waveshaper. Both flush
// results too small to be normal to zero, as the vector unit does.
#pragma once

#include "sound/kernels/kernel_frame.h"

namespace ozu {

// h[n] = b0 (x[n-1] - x[n]) + pole h[n-1]; the block receives output_gain x h. The record must be 16-aligned.
struct FirstOrderFilterKernel {
  /* 0x00 */ DspKernel header;
  /* 0x10 */ be<float> frequency;
  /* 0x14 */ be<float> output_gain;
  /* 0x18 */ be<float> cached_frequency;
  /* 0x1C */ be<float> b0;
  /* 0x20 */ be<float> pole;
  /* 0x24 */ uint8_t unused_24[28];
  // Per channel the last four inputs and filter values of the previous block, oldest first.
  /* 0x40 */ be<float> input_history[kKernelMaxChannels][4];
  /* 0xA0 */ be<float> output_history[kKernelMaxChannels][4];

  static void Init(FirstOrderFilterKernel* self, uint32_t owner, uint16_t channel_count);
  static uint32_t Process(FirstOrderFilterKernel* self, SampleBlock* block, BlockContext* context, uint32_t flag);
};
static_assert(offsetof(FirstOrderFilterKernel, pole) == 32);
static_assert(offsetof(FirstOrderFilterKernel, input_history) == 64);
static_assert(offsetof(FirstOrderFilterKernel, output_history) == 160);
static_assert(sizeof(FirstOrderFilterKernel) == 256);

// Drive, threshold and output gain each ramp from their last value to their target across every block.
struct SoftClipKernel {
  /* 0x00 */ DspKernel header;
  /* 0x10 */ be<float> drive_target;
  /* 0x14 */ be<float> threshold_target;
  /* 0x18 */ be<float> output_gain_target;
  /* 0x1C */ be<float> drive;
  /* 0x20 */ be<float> threshold;
  /* 0x24 */ be<float> output_gain;

  static void Init(SoftClipKernel* self, uint32_t owner, uint16_t channel_count);
  static uint32_t Process(SoftClipKernel* self, SampleBlock* block, BlockContext* context, uint32_t flag);
};
static_assert(offsetof(SoftClipKernel, drive) == 28);
static_assert(offsetof(SoftClipKernel, output_gain) == 36);
static_assert(sizeof(SoftClipKernel) == 40);

}  // namespace ozu
