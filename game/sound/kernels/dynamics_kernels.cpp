/*
 * Applies changing gain in place to 256-sample channel blocks. The compressor multiplies each
 * block by a ramp toward the reduction worked out on the previous block, while measuring the
 * unscaled input to find the next one, so its response comes one block late. Both kernels keep the
 * gain they reached as the start of the next ramp, and Init must run before the first Process.
 */
#include "sound/kernels/dynamics_kernels.h"

#include <cmath>

#include "vos/ppc/guest_call.h"

namespace ozu {

VOS_GUEST_GLOBAL(uint8_t, g_dynamics_bypass);

void CompressorKernel::Init(CompressorKernel* self, uint32_t owner, uint16_t channel_count) {
  self->header.WriteHeader(KernelKind::kCompressor, owner, channel_count);
  float k = float(std::exp(-1.0 / double(kCompressorMeterTime * kEngineRate)));
  self->old_weight = k;
  self->new_weight = 1.0f - k;
  self->unused_18 = 0.0f;
  for (uint32_t c = 0; c < kKernelMaxChannels; ++c) self->level[c] = 0.0f;
  self->rms = 0.0f;
  self->attack_time = kCompressorDefaultAttack;
  self->release_time = kCompressorDefaultRelease;
  self->threshold = 1.0f;
  self->slope = 1.0f;
  self->output_gain = 1.0f;
  self->reduction = 1.0f;
  self->ramp_start = 0.0f;  // the first block fades in from silence
}

uint32_t CompressorKernel::Process(CompressorKernel* self, SampleBlock* block, BlockContext* context, uint32_t flag) {
  // Bypass returns before any state is written, so the levels and the reduction stay frozen until
  // it ends.
  if (*g_dynamics_bypass != 0) return 1;
  float k = float(std::exp(-1.0 / double(kEngineRate * kCompressorLevelTime)));
  self->old_weight = k;
  float new_weight = 1.0f - k;
  self->new_weight = new_weight;

  float output_gain = self->output_gain;
  float g0 = self->ramp_start * output_gain;
  // 256 steps would reach reduction times output_gain. The last sample stops one step short, and
  // the next block's ramp starts there if output_gain is unchanged.
  float step = kCompressorRampRate * Fma(self->reduction, output_gain, -g0);
  uint32_t channels = self->header.channel_count;
  float sum = 0.0f;
  for (uint32_t c = 0; c < channels; ++c) {
    SampleBlock* s = ChannelBlock(block, c);
    float level = self->level[c];
    for (uint32_t n = 0; n < kBlockSamples; ++n) {
      float x = s[n];
      float g = Fma(float(n), step, g0);
      s[n] = g * x;
      float mag = std::fabs(x);
      level = Fma(mag * mag, new_weight, k * level);
    }
    self->level[c] = level;
    sum = sum + level;
  }
  float mean = sum / float(channels);
  float rms = mean == 0.0f ? 0.0f : NewtonSqrt(mean);
  self->rms = rms;

  float threshold = self->threshold;
  float desired = 1.0f;
  // Above the threshold only slope times the excess is kept: rms 0.9, threshold 0.5 and slope 0.25
  // give 0.6 / 0.9, about 0.667.
  if (rms > threshold) desired = Fma(rms - threshold, self->slope, threshold) / rms;

  float r = self->reduction;
  self->ramp_start = r;
  if (desired > r) {
    float q = kCompressorTimeRate * (1.0f / (self->release_time * kEngineRate));
    r = Fma(desired, q, r);
    if (r > 1.0f) r = 1.0f;  // release stops at unity, not at the desired reduction
  } else if (desired < r) {
    // The default attack of 0.01 s gives a = 256 / 480, about 0.533. With desired at 0.5, the
    // reduction goes 1, 0.733, then 0.5, where the clamp stops it.
    float a = kCompressorTimeRate * (1.0f / (kEngineRate * self->attack_time));
    r = r - a * desired;
    if (r < desired) r = desired;
  }
  self->reduction = r;
  return 1;
}

void GainRampKernel::Init(GainRampKernel* self, uint32_t owner, uint16_t channel_count) {
  self->header.WriteHeader(KernelKind::kGainRamp, owner, channel_count);
  self->target = 1.0f;
  self->current = 0.0f;
}

uint32_t GainRampKernel::Process(GainRampKernel* self, SampleBlock* block) {
  float target = self->target;
  float current = self->current;
  uint32_t channels = self->header.channel_count;
  if (FloatChanged(current, target)) {
    float step = kGainRampRate * (target - current);
    for (uint32_t c = 0; c < channels; ++c) {
      SampleBlock* s = ChannelBlock(block, c);
      for (uint32_t n = 0; n < kBlockSamples; ++n) s[n] = Fma(float(n), step, current) * s[n];
      // step and current are local copies, so this store leaves the ramp unchanged for the
      // remaining channels.
      self->current = target;
    }
    return 1;
  }
  for (uint32_t c = 0; c < channels; ++c) {
    SampleBlock* s = ChannelBlock(block, c);
    for (uint32_t n = 0; n < kBlockSamples; ++n) s[n] = target * s[n];
  }
  return 1;
}

VOS_GUEST_FUNCTION(CompressorKernel::Init);
VOS_GUEST_FUNCTION(CompressorKernel::Process);
VOS_GUEST_FUNCTION(GainRampKernel::Init);
VOS_GUEST_FUNCTION(GainRampKernel::Process);

}  // namespace ozu
