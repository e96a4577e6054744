/*
 * Filters channel blocks in place through second-order sections whose coefficients are derived
 * from frequency, Q or width, and amplitude. Process first compares the parameters with their
 * cached copies and, on a difference, recalculates and stores coefficients already divided by a0.
 * It then hands them to one shared loop, which carries each channel's last two inputs and outputs
 * from block to block. Init must come first, because it sets up both the caches and that history.
 */
#include "sound/kernels/equaliser_kernels.h"

#include <cmath>

#include "vos/ppc/guest_call.h"

namespace ozu {

namespace {

// Coefficients scaled so that a0 is 1, held as plain floats so the sample loop reads no kernel
// fields for them.
struct Biquad {
  float b0, b1, b2, a1, a2;
};

// The shared direct-form loop: y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2, clamped to [-limit, limit] before it
// reaches the block or the output history (a NaN becomes -limit).
template <typename K>
void FilterClamped(K* self, SampleBlock* block, const Biquad& k) {
  uint32_t channels = self->header.channel_count;
  for (uint32_t ch = 0; ch < channels; ++ch) {
    SampleBlock* s = ChannelBlock(block, ch);
    float limit = self->output_limit;
    // History is loaded per channel and stored back after the block, so the filter continues
    // across block borders without a break. The arrays hold kKernelMaxChannels entries, which
    // bounds channel_count.
    float x1 = self->x1[ch], y1 = self->y1[ch], x2 = self->x2[ch], y2 = self->y2[ch];
    for (uint32_t n = 0; n < kBlockSamples; ++n) {
      float x = s[n];
      float ff = Fma(k.b0, x, k.b1 * x1);
      ff = Fma(k.b2, x2, ff);
      // Negating the whole sum gives ff - a1 y1 - a2 y2 with fused steps.
      float y = -Fma(k.a2, y2, Fma(k.a1, y1, -ff));
      float v = y + limit >= 0.0f ? y : -limit;
      if (!(limit - v >= 0.0f)) v = limit;
      s[n] = v;
      x2 = x1;
      x1 = x;
      y2 = y1;
      // The output history takes the clamped value: with a limit of 4, a y of 5 is written as 4
      // and the next sample's feedback also uses 4. Saving y instead would let the recursion grow
      // past the limit.
      y1 = v;
    }
    self->x1[ch] = x1;
    self->y1[ch] = y1;
    self->x2[ch] = x2;
    self->y2[ch] = y2;
  }
}

void ClearHistory(ShelfKernel* self, uint32_t channel_count) {
  for (uint32_t c = 0; c < channel_count; ++c) {
    self->x1[c] = 0.0f;
    self->y1[c] = 0.0f;
    self->x2[c] = 0.0f;
    self->y2[c] = 0.0f;
  }
}

bool ShelfChanged(ShelfKernel* self) {
  return FloatChanged(self->cached_frequency, self->frequency) || FloatChanged(self->cached_q, self->q) ||
         FloatChanged(self->cached_amplitude, self->amplitude);
}

// Takes the parameters into the caches and returns t = 2 sqrt(A) alpha with the amplitude A.
double ShelfTerms(ShelfKernel* self, float w0, double& c_out, double& a_out) {
  float s = float(std::sin(double(w0)));
  float c = float(std::cos(double(w0)));
  float a = self->amplitude;
  float q = self->q;
  self->cached_frequency = self->frequency;
  self->cached_q = q;
  self->cached_amplitude = a;
  c_out = c;
  a_out = a;
  // alpha is sin(w0) / (2q), so the 2 in 2 sqrt(A) alpha cancels and sqrt(A) sin(w0) / q remains.
  // q must not be 0.
  return double(std::sqrt(a)) * double(s) / double(q);
}

void StoreShelf(ShelfKernel* self, double b0, double b1, double b2, double a0, double a1, double a2) {
  // Dividing by a0 here, once per parameter change, spares the sample loop a division.
  double inv = 1.0 / a0;
  self->b0 = float(b0 * inv);
  self->b1 = float(b1 * inv);
  self->b2 = float(b2 * inv);
  self->a1 = float(a1 * inv);
  self->a2 = float(a2 * inv);
}

Biquad ShelfCoefficients(const ShelfKernel* self) { return {self->b0, self->b1, self->b2, self->a1, self->a2}; }

}  // namespace

void LowShelfKernel::Init(LowShelfKernel* self, uint32_t owner, uint16_t channel_count) {
  self->header.WriteHeader(KernelKind::kLowShelf, owner, channel_count);
  self->frequency = kEqDefaultFrequency;
  self->q = 1.0f;
  self->amplitude = 1.0f;
  self->output_limit = kEqDefaultOutputLimit;
  // These differ from the defaults above, so the first Process computes the coefficients, which
  // Init leaves unset.
  self->cached_frequency = -1.0f;
  self->cached_q = -1.0f;
  self->cached_amplitude = -1.0f;
  ClearHistory(self, channel_count);
}

uint32_t LowShelfKernel::Process(LowShelfKernel* self, SampleBlock* block, BlockContext* context, uint32_t flag) {
  if (ShelfChanged(self)) {
    // The product is formed in double and rounded once; 1000 Hz gives about 0.1309 radians per
    // sample.
    float w0 = float(double(kEqAngle) * (double(kLowShelfSamplePeriod) * double(float(self->frequency))));
    double c, a;
    double t = ShelfTerms(self, w0, c, a);
    // With amplitude 1 the numerator and denominator coefficients match (b0 = a0 = 2 + t, b1 = a1
    // = -4c, b2 = a2 = 2 - t), so the shelf is flat. With amplitude 2 the gain at zero frequency
    // is 4.
    double a0 = (a + 1) + (a - 1) * c + t;
    StoreShelf(self, a * ((a + 1) - (a - 1) * c + t), 2 * a * ((a - 1) - (a + 1) * c), a * ((a + 1) - (a - 1) * c - t),
               a0, -2 * ((a - 1) + (a + 1) * c), (a + 1) + (a - 1) * c - t);
  }
  // A zero low byte only brings the coefficients up to date.
  if ((flag & 0xFF) == 0) return 1;
  FilterClamped(self, block, ShelfCoefficients(self));
  return 1;
}

void HighShelfKernel::Init(HighShelfKernel* self, uint32_t owner, uint16_t channel_count) {
  self->header.WriteHeader(KernelKind::kHighShelf, owner, channel_count);
  self->frequency = -1.0f;
  self->q = -1.0f;
  self->amplitude = -1.0f;
  self->output_limit = kEqDefaultOutputLimit;
  self->cached_frequency = -1.0f;
  self->cached_q = -1.0f;
  self->cached_amplitude = -1.0f;
  // The parameters equal their caches until the owner writes one, so the first blocks would run on whatever the
  // state area held: start as a pass-through section instead.
  self->b0 = 1.0f;
  self->b1 = 0.0f;
  self->b2 = 0.0f;
  self->a1 = 0.0f;
  self->a2 = 0.0f;
  ClearHistory(self, channel_count);
}

uint32_t HighShelfKernel::Process(HighShelfKernel* self, SampleBlock* block, BlockContext* context, uint32_t flag) {
  if (ShelfChanged(self)) {
    float inner = kHighShelfSamplePeriod * float(self->frequency);
    float w0 = kEqAngle * inner;
    double c, a;
    double t = ShelfTerms(self, w0, c, a);
    // The low shelf's formulas with the sign of c reversed, which moves the boosted or cut band to
    // the top of the spectrum. Amplitude 1 is flat here too.
    double a0 = (a + 1) - (a - 1) * c + t;
    StoreShelf(self, a * ((a + 1) + (a - 1) * c + t), -2 * a * ((a - 1) + (a + 1) * c), a * ((a + 1) + (a - 1) * c - t),
               a0, 2 * ((a - 1) - (a + 1) * c), (a + 1) - (a - 1) * c - t);
  }
  // Only the low byte counts: a flag of 0x100 refreshes the coefficients but leaves samples and
  // history as they were.
  if ((flag & 0xFF) == 0) return 1;
  FilterClamped(self, block, ShelfCoefficients(self));
  return 1;
}

void PeakingEqKernel::Init(PeakingEqKernel* self, uint32_t owner, uint16_t channel_count) {
  self->header.WriteHeader(KernelKind::kPeakingEq, owner, channel_count);
  self->frequency = kEqDefaultFrequency;
  self->width = 0.0f;
  self->amplitude = 1.0f;
  self->output_limit = kEqDefaultOutputLimit;
  self->cached_frequency = -1.0f;
  self->cached_width = -1.0f;
  self->cached_amplitude = -1.0f;
  // ClearHistory takes a ShelfKernel, whose history arrays start four bytes later because it also
  // stores b1, so it cannot be used here.
  for (uint32_t c = 0; c < channel_count; ++c) {
    self->x1[c] = 0.0f;
    self->y1[c] = 0.0f;
    self->x2[c] = 0.0f;
    self->y2[c] = 0.0f;
  }
}

uint32_t PeakingEqKernel::Process(PeakingEqKernel* self, SampleBlock* block, BlockContext* context, uint32_t flag) {
  if (FloatChanged(self->cached_frequency, self->frequency) || FloatChanged(self->cached_width, self->width) ||
      FloatChanged(self->cached_amplitude, self->amplitude)) {
    float width = self->width;
    float frequency = self->frequency;
    float a = self->amplitude;
    // Width 0 gives a Q of 1 and width 2 gives 0.25.
    float q = float(std::pow(2.0, double(kPeakingWidthScale * width)));
    float w0 = frequency * (kEqAngle * kPeakingSamplePeriod);
    float s = float(std::sin(double(w0)));
    float c = float(std::cos(double(w0)));
    self->cached_width = width;
    self->cached_frequency = frequency;
    self->cached_amplitude = a;
    float alpha = s / (2.0f * q);
    // Dividing alpha by the amplitude below and multiplying it above makes the gain at the centre
    // frequency the amplitude squared: amplitude 2 gives 4. At amplitude 1, p equals r and the
    // band is flat.
    float p = alpha / a;
    float r = a * alpha;
    float a0 = 1.0f + p;
    float b0 = 1.0f + r;
    float a2 = 1.0f - p;
    float b2 = 1.0f - r;
    float inv = 1.0f / a0;
    self->a2 = a2 * inv;
    self->a1 = inv * (-2.0f * c);
    self->b0 = b0 * inv;
    self->b2 = b2 * inv;
  }
  // The peaking band filters on every call, whatever the flag.
  float a1 = self->a1;
  // b1 and a1 are both -2c / a0 in a peaking section, so one stored value fills both places.
  FilterClamped(self, block, Biquad{self->b0, a1, self->b2, a1, self->a2});
  return 1;
}

VOS_GUEST_FUNCTION(LowShelfKernel::Init);
VOS_GUEST_FUNCTION(LowShelfKernel::Process);
VOS_GUEST_FUNCTION(HighShelfKernel::Init);
VOS_GUEST_FUNCTION(HighShelfKernel::Process);
VOS_GUEST_FUNCTION(PeakingEqKernel::Init);
VOS_GUEST_FUNCTION(PeakingEqKernel::Process);

}  // namespace ozu
