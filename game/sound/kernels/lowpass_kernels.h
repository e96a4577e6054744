// The two slewed low-pass kernels: a first-order low-pass with an output gain and a resonant second-order one.
#pragma once

#include "sound/kernels/kernel_frame.h"

namespace ozu {

struct OnePoleLowpassKernel {
  /* 0x00 */ DspKernel header;
  /* 0x10 */ be<float> target_cutoff;
  /* 0x14 */ be<float> cutoff;
  /* 0x18 */ be<float> gain;
  /* 0x1C */ be<float> cached_cutoff;
  /* 0x20 */ be<float> b;
  /* 0x24 */ be<float> a;
  /* 0x28 */ be<float> x1[kKernelMaxChannels];
  /* 0x40 */ be<float> y1[kKernelMaxChannels];

  static void Init(OnePoleLowpassKernel* self, uint32_t owner, uint16_t channel_count);
  static uint32_t Process(OnePoleLowpassKernel* self, SampleBlock* block, BlockContext* context, uint32_t flag);
};
static_assert(offsetof(OnePoleLowpassKernel, target_cutoff) == 16);
static_assert(offsetof(OnePoleLowpassKernel, cached_cutoff) == 28);
static_assert(offsetof(OnePoleLowpassKernel, a) == 36);
static_assert(offsetof(OnePoleLowpassKernel, x1) == 40);
static_assert(offsetof(OnePoleLowpassKernel, y1) == 64);
static_assert(sizeof(OnePoleLowpassKernel) <= 96);

struct BiquadLowpassKernel {
  /* 0x00 */ DspKernel header;
  /* 0x10 */ be<float> target_cutoff;
  /* 0x14 */ be<float> cutoff;
  /* 0x18 */ be<float> resonance;
  /* 0x1C */ be<float> gain;
  /* 0x20 */ be<float> spare_constant;
  /* 0x24 */ be<float> cached_cutoff;
  /* 0x28 */ be<float> cached_resonance;
  /* 0x2C */ be<float> cached_gain;
  /* 0x30 */ be<float> c1;
  /* 0x34 */ be<float> a2;
  /* 0x38 */ be<float> b0;
  /* 0x3C */ be<float> b1;
  /* 0x40 */ be<float> unused_40[4];
  // Per channel {x[n-1], x[n-2], y[n-1], y[n-2]}; the two further vectors stay zero.
  /* 0x50 */ be<float> history[kKernelMaxChannels][4];
  /* 0xB0 */ be<float> history_b[kKernelMaxChannels][4];
  /* 0x110 */ be<float> history_c[kKernelMaxChannels][4];

  static void Init(BiquadLowpassKernel* self, uint32_t owner, uint16_t channel_count);
  static uint32_t Process(BiquadLowpassKernel* self, SampleBlock* block, BlockContext* context, uint32_t flag);
};
static_assert(offsetof(BiquadLowpassKernel, resonance) == 24);
static_assert(offsetof(BiquadLowpassKernel, cached_cutoff) == 36);
static_assert(offsetof(BiquadLowpassKernel, c1) == 48);
static_assert(offsetof(BiquadLowpassKernel, b1) == 60);
static_assert(offsetof(BiquadLowpassKernel, history) == 80);
static_assert(offsetof(BiquadLowpassKernel, history_b) == 176);
static_assert(offsetof(BiquadLowpassKernel, history_c) == 272);
static_assert(sizeof(BiquadLowpassKernel) == 368);

}  // namespace ozu
