// The clamped second-order equaliser kernels: the low and high shelves and the peaking band. Each recomputes its
// coefficients only when a parameter differs from its cached copy, and clamps every output inside the recursion.
#pragma once

#include "sound/kernels/kernel_frame.h"

namespace ozu {

struct ShelfKernel {
  /* 0x00 */ DspKernel header;
  /* 0x10 */ be<float> frequency;
  /* 0x14 */ be<float> q;
  /* 0x18 */ be<float> amplitude;
  /* 0x1C */ be<float> output_limit;
  /* 0x20 */ be<float> cached_frequency;
  /* 0x24 */ be<float> cached_q;
  /* 0x28 */ be<float> cached_amplitude;
  /* 0x2C */ be<float> a1;
  /* 0x30 */ be<float> a2;
  /* 0x34 */ be<float> b0;
  /* 0x38 */ be<float> b1;
  /* 0x3C */ be<float> b2;
  /* 0x40 */ be<float> x1[kKernelMaxChannels];
  /* 0x58 */ be<float> y1[kKernelMaxChannels];
  /* 0x70 */ be<float> x2[kKernelMaxChannels];
  /* 0x88 */ be<float> y2[kKernelMaxChannels];
};
static_assert(offsetof(ShelfKernel, output_limit) == 28);
static_assert(offsetof(ShelfKernel, cached_amplitude) == 40);
static_assert(offsetof(ShelfKernel, a1) == 44);
static_assert(offsetof(ShelfKernel, b2) == 60);
static_assert(offsetof(ShelfKernel, x1) == 64);
static_assert(offsetof(ShelfKernel, y1) == 88);
static_assert(offsetof(ShelfKernel, x2) == 112);
static_assert(offsetof(ShelfKernel, y2) == 136);
static_assert(sizeof(ShelfKernel) == 160);

// Scales the band below its corner by amplitude squared.
struct LowShelfKernel : ShelfKernel {
  static void Init(LowShelfKernel* self, uint32_t owner, uint16_t channel_count);
  static uint32_t Process(LowShelfKernel* self, SampleBlock* block, BlockContext* context, uint32_t flag);
};

// Scales the band above its corner by amplitude squared.
struct HighShelfKernel : ShelfKernel {
  static void Init(HighShelfKernel* self, uint32_t owner, uint16_t channel_count);
  static uint32_t Process(HighShelfKernel* self, SampleBlock* block, BlockContext* context, uint32_t flag);
};
static_assert(sizeof(LowShelfKernel) == 160 && sizeof(HighShelfKernel) == 160);

struct PeakingEqKernel {
  /* 0x00 */ DspKernel header;
  /* 0x10 */ be<float> frequency;
  /* 0x14 */ be<float> width;
  /* 0x18 */ be<float> amplitude;
  /* 0x1C */ be<float> output_limit;
  /* 0x20 */ be<float> cached_frequency;
  /* 0x24 */ be<float> cached_width;
  /* 0x28 */ be<float> cached_amplitude;
  /* 0x2C */ be<float> a1;  // also the weight of x[n-1]
  /* 0x30 */ be<float> a2;
  /* 0x34 */ be<float> b0;
  /* 0x38 */ be<float> b2;
  /* 0x3C */ be<float> x1[kKernelMaxChannels];
  /* 0x54 */ be<float> y1[kKernelMaxChannels];
  /* 0x6C */ be<float> x2[kKernelMaxChannels];
  /* 0x84 */ be<float> y2[kKernelMaxChannels];

  static void Init(PeakingEqKernel* self, uint32_t owner, uint16_t channel_count);
  static uint32_t Process(PeakingEqKernel* self, SampleBlock* block, BlockContext* context, uint32_t flag);
};
static_assert(offsetof(PeakingEqKernel, b2) == 56);
static_assert(offsetof(PeakingEqKernel, x1) == 60);
static_assert(offsetof(PeakingEqKernel, y1) == 84);
static_assert(offsetof(PeakingEqKernel, x2) == 108);
static_assert(offsetof(PeakingEqKernel, y2) == 132);
static_assert(sizeof(PeakingEqKernel) == 156);

}  // namespace ozu
