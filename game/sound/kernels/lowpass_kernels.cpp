/*
 * Low-pass filters channel blocks in place with a one-pole and a two-pole section. Each Process
 * first moves the cutoff a limited way toward its target, then recomputes coefficients if the
 * result differs from the cached values, and last runs the samples with history kept per channel.
 * Init starts both fully open at 24000 Hz with cleared history and must run before Process.
 */
#include "sound/kernels/lowpass_kernels.h"

#include <cmath>

#include "vos/ppc/guest_call.h"

namespace ozu {

void OnePoleLowpassKernel::Init(OnePoleLowpassKernel* self, uint32_t owner, uint16_t channel_count) {
  self->header.WriteHeader(KernelKind::kOnePoleLowpass, owner, channel_count);
  float open = 0.5f * kOnePoleRateConstant;
  self->target_cutoff = open;
  self->cutoff = open;
  self->gain = 1.0f;
  self->cached_cutoff = 0.0f;  // the first block always computes its coefficients
  for (uint32_t c = 0; c < channel_count; ++c) {
    self->x1[c] = 0.0f;
    self->y1[c] = 0.0f;
  }
}

uint32_t OnePoleLowpassKernel::Process(OnePoleLowpassKernel* self, SampleBlock* block, BlockContext* context,
                                       uint32_t flag) {
  float current = self->cutoff;
  // The limit is a quarter of the current cutoff per block: from 24000 toward 1000 the cutoff goes
  // 18000, 13500, 10125 and so on.
  float m = kSlewFraction * (kOnePoleSlewRate * current);
  current = SlewToward(current, self->target_cutoff, m);
  self->cutoff = current;

  if (FloatChanged(self->cached_cutoff, current)) {
    float w = kPi * (kOnePoleCutoffScale * current);
    // The arc tangent, not the tangent: the coefficients stay bounded for any cutoff.
    float t = float(std::atan(double(w)));
    self->cached_cutoff = current;
    float r = 1.0f / (1.0f + t);
    if (r != r) r = 0.0f;
    float q = (t - 1.0f) * r;
    self->a = -q;
    // b works out as t / (1 + t), which makes 2b / (1 - a) equal 1, so a constant input passes at
    // unity before gain.
    self->b = 0.5f * (q + 1.0f);
  }

  float b = self->b;
  float a = self->a;
  float gain = self->gain;
  uint32_t channels = self->header.channel_count;
  for (uint32_t c = 0; c < channels; ++c) {
    SampleBlock* s = ChannelBlock(block, c);
    float x1 = self->x1[c];
    float y1 = self->y1[c];
    for (uint32_t n = 0; n < kBlockSamples; ++n) {
      float x = s[n];
      float y = Fma(x + x1, b, a * y1);
      s[n] = y * gain;
      // y1 keeps the output before gain, so a change of gain does not disturb the recursion.
      x1 = x;
      y1 = y;
    }
    self->x1[c] = x1;
    self->y1[c] = y1;
  }
  return 1;
}

void BiquadLowpassKernel::Init(BiquadLowpassKernel* self, uint32_t owner, uint16_t channel_count) {
  self->header.WriteHeader(KernelKind::kBiquadLowpass, owner, channel_count);
  float open = 0.5f * kBiquadRateConstant;
  self->target_cutoff = open;
  self->cutoff = open;
  self->resonance = 0.0f;
  self->gain = 1.0f;
  self->spare_constant = kBiquadSpareConstant;
  self->cached_cutoff = kBiquadCacheStart;
  self->cached_resonance = kBiquadCacheStart;
  self->cached_gain = kBiquadCacheStart;
  for (uint32_t c = 0; c < channel_count; ++c) {
    for (int i = 0; i < 4; ++i) {
      self->history[c][i] = 0.0f;
      self->history_b[c][i] = 0.0f;
      self->history_c[c][i] = 0.0f;
    }
  }
}

uint32_t BiquadLowpassKernel::Process(BiquadLowpassKernel* self, SampleBlock* block, BlockContext* context,
                                      uint32_t flag) {
  float resonance = self->resonance;
  float gain = self->gain;
  float current = self->cutoff;
  // The higher the resonance, the slower the cutoff may move.
  float p1 = float(std::pow(kBiquadPowerBase, double(resonance * kBiquadSlewExponentScale)));
  // Resonance 0 allows a quarter of the cutoff per block; resonance 0.5 makes p1 2 and halves that
  // to an eighth.
  float m = kSlewFraction * (kBiquadSlewRate * (current * (1.0f / p1)));
  current = SlewToward(current, self->target_cutoff, m);
  self->cutoff = current;

  if (FloatChanged(self->cached_cutoff, current) || FloatChanged(self->cached_resonance, resonance) ||
      FloatChanged(self->cached_gain, gain)) {
    float p2 = float(std::pow(kBiquadPowerBase, double(kBiquadQExponentScale * resonance)));
    float w0 = kPi * (kBiquadCutoffScale * current);
    float s = float(std::sin(double(w0)));
    float c = float(std::cos(double(w0)));
    self->cached_cutoff = current;
    self->cached_resonance = resonance;
    self->cached_gain = gain;
    // This is sin(w0) / (2Q) with Q = p2 x sqrt(2) / 2. Resonance 0 gives p2 = 1 and Q of about
    // 0.707; resonance 0.5 gives p2 = 4 and Q of about 2.83.
    double alpha = double(s) / (double(p2) * kBiquadPowerBase);
    double k = 1.0 / (1.0 + alpha);
    self->c1 = float(-2.0 * double(c) * k);
    self->a2 = float((1.0 - alpha) * k);
    // Gain is folded into the input weights, unlike in the one-pole filter, so a new gain must
    // also trigger this recomputation. The outer weights are equal and half the middle one, which
    // is why b0 serves both x and x2 below.
    float b1 = float(double(float((1.0 - double(c)) * k)) * double(gain));
    self->b1 = b1;
    self->b0 = float(0.5 * double(b1));
  }

  // Negated once here so that the loop can add the y1 term.
  float nc1 = -float(self->c1);
  float a2 = self->a2;
  float b0 = self->b0;
  float b1 = self->b1;
  uint32_t channels = self->header.channel_count;
  for (uint32_t ch = 0; ch < channels; ++ch) {
    SampleBlock* s = ChannelBlock(block, ch);
    be<float>* h = self->history[ch];
    // The slots hold x1, x2, y1, y2 in that order, and the stores after the loop must keep to it
    // or the next block would mix inputs with outputs.
    float x1 = h[0], x2 = h[1], y1 = h[2], y2 = h[3];
    for (uint32_t n = 0; n < kBlockSamples; ++n) {
      float x = s[n];
      float y = b0 * x;
      y = y + b1 * x1;
      y = y + b0 * x2;
      y = y + nc1 * y1;
      y = y - a2 * y2;
      s[n] = y;
      // The older value moves first; swapping these two lines would put x into both slots.
      x2 = x1;
      x1 = x;
      y2 = y1;
      y1 = y;
    }
    h[0] = x1;
    h[1] = x2;
    h[2] = y1;
    h[3] = y2;
  }
  return 1;
}

VOS_GUEST_FUNCTION(OnePoleLowpassKernel::Init);
VOS_GUEST_FUNCTION(OnePoleLowpassKernel::Process);
VOS_GUEST_FUNCTION(BiquadLowpassKernel::Init);
VOS_GUEST_FUNCTION(BiquadLowpassKernel::Process);

}  // namespace ozu
