// Gain kernels: the feed-forward compressor and the block gain ramp.
#pragma once

#include "sound/kernels/kernel_frame.h"
#include "vos/memory/guest_global.h"

namespace ozu {

struct CompressorKernel {
  /* 0x00 */ DspKernel header;
  /* 0x10 */ be<float> new_weight;  // 1 - k
  /* 0x14 */ be<float> old_weight;  // k
  /* 0x18 */ be<float> unused_18;
  /* 0x1C */ be<float> level[kKernelMaxChannels];
  /* 0x34 */ be<float> rms;
  /* 0x38 */ be<float> attack_time;
  /* 0x3C */ be<float> release_time;
  /* 0x40 */ be<float> threshold;
  /* 0x44 */ be<float> slope;
  /* 0x48 */ be<float> output_gain;
  /* 0x4C */ be<float> reduction;
  /* 0x50 */ be<float> ramp_start;

  static void Init(CompressorKernel* self, uint32_t owner, uint16_t channel_count);
  static uint32_t Process(CompressorKernel* self, SampleBlock* block, BlockContext* context, uint32_t flag);
};
static_assert(offsetof(CompressorKernel, level) == 28);
static_assert(offsetof(CompressorKernel, rms) == 52);
static_assert(offsetof(CompressorKernel, threshold) == 64);
static_assert(offsetof(CompressorKernel, ramp_start) == 80);
static_assert(sizeof(CompressorKernel) <= 96);

// Not 0: every compressor passes its blocks through untouched.
extern vos::GuestGlobal<uint8_t> g_dynamics_bypass;

// Run outside the chain by its owner: moves the gain linearly to its target across one block.
struct GainRampKernel {
  /* 0x00 */ DspKernel header;
  /* 0x10 */ be<float> target;
  /* 0x14 */ be<float> current;
  /* 0x18 */ uint8_t unused_18[8];

  static void Init(GainRampKernel* self, uint32_t owner, uint16_t channel_count);
  static uint32_t Process(GainRampKernel* self, SampleBlock* block);
};
static_assert(offsetof(GainRampKernel, current) == 20);
static_assert(sizeof(GainRampKernel) == 32);

}  // namespace ozu
