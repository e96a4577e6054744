/*
 * Filters or waveshapes sample blocks in place, channel by channel. The first-order filter
 * recomputes its coefficients when the frequency changes and carries four inputs and four filter
 * values per channel from one block to the next. The soft clipper carries its last drive,
 * threshold and gain instead, and ramps them towards their targets. Each kernel's Init must
 * precede its Process, which relies on that carried state.
 */
#include "sound/kernels/shaping_kernels.h"

#include <bit>
#include <cmath>

#include "vos/ppc/guest_call.h"

namespace ozu {

void FirstOrderFilterKernel::Init(FirstOrderFilterKernel* self, uint32_t owner, uint16_t channel_count) {
  self->header.WriteHeader(KernelKind::kFirstOrderFilter, owner, channel_count);
  self->frequency = kFirstOrderDefaultFrequencyFactor * kFirstOrderInitSamplePeriod;
  self->output_gain = 1.0f;
  // Differs from any frequency of zero or more, so the first Process computes b0 and pole, which
  // are not set here.
  self->cached_frequency = -1.0f;
  for (uint32_t c = 0; c < channel_count; ++c) {
    for (int i = 0; i < 4; ++i) {
      self->input_history[c][i] = kFirstOrderInitialHistory[i];
      self->output_history[c][i] = kFirstOrderInitialHistory[i];
    }
  }
}

uint32_t FirstOrderFilterKernel::Process(FirstOrderFilterKernel* self, SampleBlock* block, BlockContext* context,
                                         uint32_t flag) {
  if (FloatChanged(self->cached_frequency, self->frequency)) {
    float v = (kPi * kFirstOrderSamplePeriod) * float(self->frequency);
    // The arc tangent keeps t below pi/2, so the pole stays inside the unit circle for any frequency.
    float t = float(std::atan(double(v)));
    self->cached_frequency = self->frequency;
    float d = 1.0f + t;
    float r = 1.0f / d;
    for (int i = 0; i < 2; ++i) r = Fma(r, Fma(-r, d, 1.0f), r);
    if (r != r) r = 0.0f;
    // This makes the pole (1 - t) / (1 + t) and b0 1 / (1 + t): t = 0.25 gives a = -0.6, a pole of
    // 0.6 and b0 = 0.8.
    float a = r * (t - 1.0f);
    self->pole = -a;
    self->b0 = 0.5f * (1.0f - a);
  }

  // Four independent lanes: each output follows from the value four samples earlier.
  float b0 = self->b0;
  float p1 = self->pole;
  float p2 = FlushDenormal(p1 * p1);
  float p3 = FlushDenormal(p2 * p1);
  float p4 = FlushDenormal(p2 * p2);
  // Unrolling the recurrence four times gives k[j] = pole^j * b0 and a feedback factor of pole^4.
  // A pole of 0.6 with b0 = 0.8 gives 0.8, 0.48, 0.288 and 0.1728, with p4 = 0.1296.
  float k[4] = {b0, FlushDenormal(p1 * b0), FlushDenormal(p2 * b0), FlushDenormal(p3 * b0)};
  float gain = self->output_gain;
  uint32_t channels = self->header.channel_count;
  for (uint32_t c = 0; c < channels; ++c) {
    SampleBlock* s = ChannelBlock(block, c);
    float x[kBlockSamples + 4];
    float h[kBlockSamples + 4];
    for (int i = 0; i < 4; ++i) {
      x[i] = self->input_history[c][i];
      h[i] = self->output_history[c][i];
    }
    // The input is copied in full because the loop below overwrites s while later outputs still
    // need earlier inputs.
    for (uint32_t n = 0; n < kBlockSamples; ++n) x[n + 4] = FlushDenormal(s[n]);
    for (uint32_t m = 4; m < kBlockSamples + 4; ++m) {
      float acc = p4 * h[m - 4];
      for (int j = 0; j < 4; ++j) acc = FlushDenormal(Fma(k[j], FlushDenormal(x[m - 1 - j] - x[m - j]), acc));
      // Stored without the gain, so a change of output_gain does not disturb the feedback.
      h[m] = acc;
      s[m - 4] = FlushDenormal(gain * acc);
    }
    for (int i = 0; i < 4; ++i) {
      self->input_history[c][i] = x[kBlockSamples + i];
      self->output_history[c][i] = h[kBlockSamples + i];
    }
  }
  return 1;
}

void SoftClipKernel::Init(SoftClipKernel* self, uint32_t owner, uint16_t channel_count) {
  self->header.WriteHeader(KernelKind::kSoftClip, owner, channel_count);
  self->drive_target = 1.0f;
  self->threshold_target = 1.0f;
  self->output_gain_target = 1.0f;
  // Starting from 0 with targets of 1 makes the first block fade in.
  self->drive = 0.0f;
  self->threshold = 0.0f;
  self->output_gain = 0.0f;
}

uint32_t SoftClipKernel::Process(SoftClipKernel* self, SampleBlock* block, BlockContext* context, uint32_t flag) {
  float drive = self->drive, threshold = self->threshold, gain = self->output_gain;
  float drive_step = FlushDenormal((self->drive_target - drive) * kSoftClipRampScale);
  float threshold_step = FlushDenormal((self->threshold_target - threshold) * kSoftClipRampScale);
  float gain_step = FlushDenormal((self->output_gain_target - gain) * kSoftClipRampScale);
  uint32_t channels = self->header.channel_count;
  for (uint32_t c = 0; c < channels; ++c) {
    SampleBlock* s = ChannelBlock(block, c);
    for (uint32_t step = 0; step < kBlockSamples / 16; ++step) {
      for (uint32_t i = 0; i < 16; ++i) {
        // Each value comes from the block's start and the sample's position, not from a running
        // sum, so rounding does not build up and channels share the same ramp.
        float p = kSoftClipPositions[i / 4][i % 4] + float(step) * kSoftClipPositionStep;
        float d = FlushDenormal(Fma(drive_step, p, drive));
        float t = FlushDenormal(Fma(threshold_step, p, threshold));
        float g = FlushDenormal(Fma(gain_step, p, gain));
        float x = s[step * 16 + i];
        float u = FlushDenormal(d * std::fabs(x));
        float y = u;
        if (u > t) {
          float e = FlushDenormal(u - t);
          // The part above the threshold is bent towards 1: t = 0.5 and u = 1.5 give e = 1 and y =
          // 0.75. With t = 1 the factor 1 - t is 0, which makes this a hard limit at 1.
          y = FlushDenormal(t + FlushDenormal(FlushDenormal((1.0f - t) * e) / (1.0f + e)));
        }
        // Copies the sign bit of x onto 1.0, restoring the sign that fabs removed.
        float sign = std::bit_cast<float>(std::bit_cast<uint32_t>(1.0f) | (std::bit_cast<uint32_t>(x) & 0x80000000u));
        s[step * 16 + i] = FlushDenormal(FlushDenormal(sign * y) * g);
      }
    }
  }
  // Stored after the channel loop, so that every channel ramps from the same start, and set to the
  // exact targets, so that no rounding carries over.
  self->drive = self->drive_target;
  self->threshold = self->threshold_target;
  self->output_gain = self->output_gain_target;
  return 1;
}

VOS_GUEST_FUNCTION(FirstOrderFilterKernel::Init);
VOS_GUEST_FUNCTION(FirstOrderFilterKernel::Process);
VOS_GUEST_FUNCTION(SoftClipKernel::Init);
VOS_GUEST_FUNCTION(SoftClipKernel::Process);

}  // namespace ozu
