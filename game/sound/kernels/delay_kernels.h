// Time kernels: the block echo, the resampler that follows a target sample count, and the swept short delay.
#pragma once

#include "sound/kernels/kernel_frame.h"

namespace ozu {

// A feedback echo of whole blocks; each channel's ring of blocks lies in the context's delay memory.
struct BlockDelayKernel {
  /* 0x00 */ DspKernel header;
  /* 0x10 */ be<uint32_t> ring_index;  // in floats from the delay memory; the low 30 bits count
  /* 0x14 */ be<float> feed;
  /* 0x18 */ be<float> wet;
  /* 0x1C */ be<float> dry;
  /* 0x20 */ be<uint32_t> delay;
  /* 0x24 */ be<uint32_t> cleared_delay;
  /* 0x28 */ be<uint32_t> position;
  /* 0x2C */ be<uint32_t> ring_length;

  static void Init(BlockDelayKernel* self, uint32_t owner, uint16_t channel_count, uint32_t ring_length);
  static uint32_t Process(BlockDelayKernel* self, SampleBlock* block, BlockContext* context, uint32_t flag);
  // Bytes of delay memory the rings of this many blocks and channels take.
  static uint32_t RingBytes(uint32_t ring_length, uint32_t channel_count) {
    return (ring_length + 1) * channel_count * kBlockSamples * 4;
  }
};
static_assert(offsetof(BlockDelayKernel, delay) == 32);
static_assert(offsetof(BlockDelayKernel, ring_length) == 44);
static_assert(sizeof(BlockDelayKernel) == 48);

// Run outside the chain by its owner: stretches or squeezes each block into a ring so that the produced count
// follows the target, and hands back the ring's next 256 samples.
struct ResamplerKernel {
  /* 0x00 */ DspKernel header;
  /* 0x10 */ be<uint32_t> unused_10;
  /* 0x14 */ be<uint32_t> ring;
  /* 0x18 */ be<uint32_t> target_count;
  /* 0x1C */ be<uint32_t> produced_count;
  /* 0x20 */ be<float> last_sample;
  /* 0x24 */ be<uint32_t> read_position;
  /* 0x28 */ be<uint32_t> write_position;
  /* 0x2C */ be<uint32_t> ring_blocks;  // the ring holds (this + 1) x 256 samples per channel

  static void Init(ResamplerKernel* self, uint32_t owner, uint16_t channel_count, uint32_t ring_blocks);
  static uint32_t Process(ResamplerKernel* self, SampleBlock* block);
  // n samples interpolated linearly across the block, starting from the previous block's last sample.
  static void Interpolate(be<float>* destination, const be<float>* source, uint32_t count, float previous);
};
static_assert(offsetof(ResamplerKernel, ring) == 20);
static_assert(offsetof(ResamplerKernel, last_sample) == 32);
static_assert(offsetof(ResamplerKernel, ring_blocks) == 44);
static_assert(sizeof(ResamplerKernel) == 48);

// Run outside the chain by its owner: a flanger, each channel mixed with a copy of itself delayed by a
// sine-swept 2 to 2 + depth x scale samples, with feedback.
struct ModulatedDelayKernel {
  /* 0x00 */ DspKernel header;
  /* 0x10 */ be<float> dry_gain;
  /* 0x14 */ be<float> wet_gain;
  /* 0x18 */ be<float> lfo_phase;
  /* 0x1C */ be<float> lfo_rate;
  /* 0x20 */ be<float> depth;
  /* 0x24 */ be<float> feedback;
  /* 0x28 */ be<int32_t> write_index;
  /* 0x2C */ be<float> delay_ring[kKernelMaxChannels][kModDelayRingSamples];

  static void Init(ModulatedDelayKernel* self, uint32_t owner, uint16_t channel_count);
  static uint32_t Process(ModulatedDelayKernel* self, SampleBlock* block, BlockContext* context, uint32_t flag);
};
static_assert(offsetof(ModulatedDelayKernel, write_index) == 40);
static_assert(offsetof(ModulatedDelayKernel, delay_ring) == 44);
static_assert(sizeof(ModulatedDelayKernel) == 1580);

}  // namespace ozu
