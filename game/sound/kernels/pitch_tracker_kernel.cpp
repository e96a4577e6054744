/*
 * Turns a block of samples into one frequency and one RMS level, then smooths and gates them into
 * a level, a pitch value and an excess. AnalyseBlock transforms the block twice, under a window
 * and under that window's differences, and combines the two spectra to place the peak between
 * bins. Process feeds the result into state held in the kernel record and adds to running sums,
 * which the last block of an interval scales into the fields GetOutput reads. Init must run first,
 * and Process leaves everything untouched while enabled is 0.
 */
#include "sound/kernels/pitch_tracker_kernel.h"

#include <cmath>
#include <utility>

#include "foundation/shared_routines.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

namespace {

constexpr uint32_t kBins = kBlockSamples / 2 + 1;

float CosF(float x) { return float(std::cos(double(x))); }
float SinF(float x) { return float(std::sin(double(x))); }

// ---- The real-valued split-radix transform, by its passes ----

constexpr float kSqrt2 = 1.41421356237309504880f;

// Puts the samples in bit-reversed order.
template <typename T>
void BitReverseOrder(T* data, uint32_t n) {
  // The last index is left out: it maps to itself, and with every bit of j set the carry loop
  // below would bring k to 0 and never end.
  uint32_t last = n - 1;
  for (uint32_t i = 0, j = 0; i < last; ++i) {
    // Testing i < j swaps each pair once; a second swap from the other end would undo it.
    if (i < j) {
      float t = data[j];
      data[j] = float(data[i]);
      data[i] = t;
    }
    // Adds one to j from the top bit downwards: for n = 8, j runs 0, 4, 2, 6, 1, 5, 3, 7.
    uint32_t k = n / 2;
    while (k <= j) {
      j -= k;
      k /= 2;
    }
    j += k;
  }
}

// The length-2 butterflies, over the L-shaped index pattern of the split radix.
template <typename T>
void PairButterflies(T* data, uint32_t n) {
  uint32_t last = n - 1;
  // For n = 16 this visits the pairs starting at 0, 4, 8 and 12, then 6. Slots 2, 3, 10, 11, 14
  // and 15 stay as they are, because they enter the next stage as transforms of length 1.
  uint32_t i0 = 0, id = 4;
  do {
    for (; i0 < last; i0 += id) {
      float a = data[i0], b = data[i0 + 1];
      data[i0] = a + b;
      data[i0 + 1] = a - b;
    }
    id *= 2;
    i0 = id - 2;
    id *= 2;
  } while (i0 < last);
}

// A stage's butterflies that need no twiddle factor: the first and the middle bin of each group of n2.
template <typename T>
void StageUntwiddled(T* data, uint32_t n, uint32_t n2) {
  uint32_t n4 = n2 / 4, n8 = n2 / 8;
  uint32_t i1 = 0;
  // For n = 16 and n2 = 4 the groups start at 0, 8 and 12. Slots 4 to 7 are passed over, as they
  // hold two finished length-2 transforms that the next stage combines.
  uint32_t id = n2 * 2;
  do {
    for (; i1 < n; i1 += id) {
      uint32_t i2 = i1 + n4, i3 = i2 + n4, i4 = i3 + n4;
      float t1 = float(data[i4]) + float(data[i3]);
      data[i4] = float(data[i4]) - float(data[i3]);
      data[i3] = float(data[i1]) - t1;
      data[i1] = float(data[i1]) + t1;
      // With n2 = 4 there is no middle bin: n8 is 0, and the code below would process the same
      // slots twice.
      if (n4 != 1) {
        uint32_t j0 = i1 + n8;
        i2 += n8;
        i3 += n8;
        i4 += n8;
        t1 = (float(data[i3]) + float(data[i4])) / kSqrt2;
        float t2 = (float(data[i3]) - float(data[i4])) / kSqrt2;
        data[i4] = float(data[i2]) - t1;
        data[i3] = -float(data[i2]) - t1;
        data[i2] = float(data[j0]) - t2;
        data[j0] = float(data[j0]) + t2;
      }
    }
    id *= 2;
    i1 = id - n2;
    id *= 2;
  } while (i1 < n);
}

// A stage's butterflies for bin j-1 of each group of n2, with the twiddle factors of angle a and 3a (recomputed
// per group rather than tabled).
template <typename T>
void StageTwiddled(T* data, uint32_t n, uint32_t n2, uint32_t j, float a) {
  uint32_t n4 = n2 / 4;
  float a3 = 3.0f * a;
  float cc1 = CosF(a), ss1 = SinF(a), cc3 = CosF(a3), ss3 = SinF(a3);
  uint32_t i = 0;
  uint32_t id = n2 * 2;
  do {
    for (; i < n; i += id) {
      uint32_t q1 = i + j - 1, q2 = q1 + n4, q3 = q2 + n4, q4 = q3 + n4;
      uint32_t q5 = i + n4 - j + 1, q6 = q5 + n4, q7 = q6 + n4, q8 = q7 + n4;
      // The eight slots are read into locals before the first write, because results land in slots
      // that other results still depend on.
      float t1 = float(data[q3]) * cc1 + float(data[q7]) * ss1;
      float t2 = float(data[q7]) * cc1 - float(data[q3]) * ss1;
      float t3 = float(data[q4]) * cc3 + float(data[q8]) * ss3;
      float t4 = float(data[q8]) * cc3 - float(data[q4]) * ss3;
      float t5 = t1 + t3;
      float t6 = t2 + t4;
      t3 = t1 - t3;
      t4 = t2 - t4;
      // Bins j-1 and n2/2-(j-1) from the first pair; n2/4-(j-1) and n2/4+(j-1) from the second.
      float er1 = data[q1], ei1 = data[q6], er3 = data[q5], ei3 = data[q2];
      data[q1] = er1 + t5;
      data[q8] = ei1 + t6;
      data[q6] = er1 - t5;
      data[q3] = t6 - ei1;
      data[q5] = er3 - t4;
      data[q4] = ei3 - t3;
      data[q2] = er3 + t4;
      data[q7] = -ei3 - t3;
    }
    id *= 2;
    i = id - n2;
    id *= 2;
  } while (i < n);
}

// The transform without its final scaling.
template <typename T>
void SplitRadixFft(T* data, uint32_t n) {
  BitReverseOrder(data, n);
  PairButterflies(data, n);
  uint32_t n2 = 2;
  for (uint32_t k = n; k > 2; k /= 2) {
    n2 *= 2;
    float e = kTwoPi / float(n2);
    StageUntwiddled(data, n, n2);
    // j = 1 and j = n2 / 8 + 1 are the bins StageUntwiddled has done, so the loop first runs at n2
    // = 16, with j = 2 alone.
    for (uint32_t j = 2; j <= n2 / 8; ++j) StageTwiddled(data, n, n2, j, float(j - 1) * e);
  }
}

}  // namespace

float PitchTrackerKernel::GuardedSqrt(float s) {
  const float g = float(kPitchGuard);
  float y = float(1.0 / std::sqrt(double(s)));
  // Newton steps towards 1 / sqrt(s): for s = 4, y is 0.5, the correction is 0 and m becomes 2.
  for (int i = 0; i < 2; ++i) y = y + (1.0f - y * (y * s)) * (y * 0.5f);
  // For s = 0 the reciprocal is infinite and the refinement turns it into NaN, so NaN needs its
  // own test here; a plain comparison with it is false.
  float first = (y >= g || y != y) ? kPitchSignTable[1] : kPitchSignTable[0];
  if (first < 0.0f || first != first) y = g;
  float m = s * y;
  float second = (-s >= g || s != s) ? kPitchSignTable[1] : kPitchSignTable[0];
  return second >= 0.0f ? g : m;
}

void PitchTrackerKernel::RealFft(PitchTrackerKernel* self, be<float>* data, uint32_t n) { SplitRadixFft(data, n); }

void PitchTrackerKernel::AnalyseBlock(PitchTrackerKernel* self, const SampleBlock* block, uint32_t spare,
                                      be<float>* frequency_out, be<float>* level_out, float sample_rate) {
  constexpr uint32_t n = kBlockSamples;
  float x[n], w[n], d[n], a[n], b[n];
  for (uint32_t i = 0; i < n; ++i) x[i] = block[i];
  float energy = 0.0f;
  for (uint32_t i = 0; i < n; ++i) {
    // The energy is summed before the window is applied, so the level does not depend on the
    // window's shape.
    energy = energy + x[i] * x[i];
    float theta = (float(i) * kTwoPi) / kPitchAnalysisLength;
    float diff = float(kPitchWindowA - (kPitchWindowB + kPitchWindowC * double(CosF(theta))));
    w[i] = 1.0f * diff;
    if (i >= 1) d[i - 1] = w[i - 1] - w[i];
  }
  d[n - 1] = 0.0f;
  for (uint32_t i = 0; i < n; ++i) {
    // This product needs the raw sample, so it must come before x[i] is overwritten with its
    // windowed value.
    a[i] = x[i] * d[i];
    x[i] = x[i] * w[i];
    b[i] = x[i];
  }
  SplitRadixFft(b, n);
  SplitRadixFft(a, n);

  float re[kBins], im[kBins], dre[kBins], dim[kBins];
  float best = 0.0f;
  uint32_t peak = 0;
  for (uint32_t k = 0; k < kBins; ++k) {
    re[k] = b[k];
    dre[k] = a[k];
    // Bins 0 and n / 2 are purely real. Reading b[n - k] for them would run past the array at k =
    // 0 and fetch the real part again at k = n / 2.
    bool has_imaginary = k >= 1 && k < n / 2;
    im[k] = has_imaginary ? b[n - k] : 0.0f;
    dim[k] = has_imaginary ? a[n - k] : 0.0f;
    float magnitude = GuardedSqrt(re[k] * re[k] + im[k] * im[k]);
    // Ties keep the lower bin; the Nyquist bin is never a candidate.
    if (k < n / 2 && magnitude > best) {
      best = magnitude;
      peak = k;
    }
  }
  float bin_frequency = (kPitchBinWidthFactor * sample_rate) * float(peak);
  // This is the imaginary part of the difference spectrum divided by the windowed spectrum at the
  // peak. At a sample_rate of 48000, an e of 0.01 moves the estimate up by about 76.4 Hz.
  float e = (re[peak] * dim[peak] - im[peak] * dre[peak]) / (re[peak] * re[peak] + im[peak] * im[peak]);
  // e is the sine's offset from the bin centre in radians per sample (the difference window is minus the
  // window's slope), so it is added.
  float estimate = bin_frequency + e * (sample_rate / kTwoPi);
  // A silent block leaves peak at 0 and makes e 0 / 0; the NaN becomes 0 here, before it can enter
  // the smoothed state for good.
  if (estimate != estimate) estimate = 0.0f;
  *frequency_out = estimate;
  *level_out = GuardedSqrt(energy / kPitchAnalysisLength);
}

void PitchTrackerKernel::Init(PitchTrackerKernel* self, uint32_t owner, uint16_t channel_count) {
  DspKernel::Construct(&self->header, owner, channel_count);
  // Set after Construct, so that these values are the ones that remain in the header.
  self->header.class_word = DspKernelClassWord();
  self->header.kind = KernelKind::kPitchTracker;
  self->level_state = 0.0f;
  self->last_rms = 0.0f;
  self->pitch_state = 0.5f;
  self->level_smoothing = kPitchLevelSmoothing;
  self->pitch_smoothing = kPitchPitchSmoothing;
  self->level_floor = kPitchLevelFloor;
  self->pitch_rest = kPitchPitchRest;
  self->alt_level = 0.5f;
  self->excess_base = 0.5f;
  self->alt_smoothing = kPitchAltSmoothing;
  self->level_gate = kPitchLevelGate;
  self->pitch_to_level = 0.5f;
  self->pitch_gate = kPitchPitchGate;
  self->excess_gain = kPitchExcessGain;
  self->silence_rms = kPitchSilenceRms;
  self->reference_frequency = kPitchReferenceFrequency;
  self->pitch_exponent = 0.5f;
  self->input_gain = kPitchInputGain;
  self->gated_pitch_rate = kPitchRestRate;
  self->floor_pitch_rate = kPitchRestRate;
  self->spare_constant = kPitchSpareConstant;
  self->excess = 0.0f;
  self->acc_level = 0.0f;
  self->acc_pitch = 0.0f;
  self->acc_excess = 0.0f;
  self->spare_flag = 0;
}

uint32_t PitchTrackerKernel::Process(PitchTrackerKernel* self, SampleBlock* block, BlockContext* context,
                                     uint32_t flag) {
  if (self->enabled == 0) return 0;
  uint32_t channels = self->header.channel_count;
  for (uint32_t c = 0; c < channels; ++c) {
    be<float> measured[2];
    AnalyseBlock(self, block, 0, &measured[0], &measured[1], kPitchAnalysisRate);
    float freq = measured[0], rms = measured[1];
    // With the initial exponent of 0.5, a frequency four times the reference gives 2 and a quarter
    // of it gives 0.5.
    float ratio = PowF(freq / float(self->reference_frequency), self->pitch_exponent);
    float level = self->input_gain * rms;
    float ls = self->level_smoothing, ps = self->pitch_smoothing, as = self->alt_smoothing;
    float level_state = self->level_state;
    // A larger coefficient holds on to more of the old state: with ls = 0.9, a state of 0.5 and a
    // level of 1 give 0.55.
    float s = ls * level_state + (1.0f - ls) * level;
    float p = ps * float(self->pitch_state) + (1.0f - ps) * ratio;
    // A second level candidate, drawn towards the level that the smoothed pitch suggests. It
    // starts from the previous block's level_state, which is not updated until further down.
    float r = as * level_state + (1.0f - as) * (float(self->pitch_to_level) * p);
    float t = s;
    float floor = self->level_floor;
    float rest = self->pitch_rest;
    // A low level with a high pitch value takes r as the excess base while p drifts towards rest;
    // a rate of 0 would hold p and 1 would jump to rest.
    if (s < float(self->level_gate) && p > float(self->pitch_gate)) {
      t = r;
      p = p + float(self->gated_pitch_rate) * (rest - p);
    } else if (s < floor) {
      p = p + float(self->floor_pitch_rate) * (rest - p);
      // t keeps the value from before this clamp, so the excess can be negative: s = 0.02 with a
      // floor of 0.05 gives t - s = -0.03.
      s = floor;
      if (freq == 0.0f && rms < float(self->silence_rms)) p = rest;
    }
    self->level_state = s;
    self->last_rms = rms;
    self->pitch_state = p;
    self->alt_level = r;
    self->excess_base = t;
    float excess = rms < float(self->silence_rms) ? 0.0f : float(self->excess_gain) * (t - s);
    self->excess = excess;
    // The states are already stored, so this changes what is accumulated for the block but not
    // where the next block's smoothing starts.
    if (excess == 0.0f && !(s > floor)) {
      s = floor;
      p = rest;
    }
    self->acc_level = float(self->acc_level) + s;
    self->acc_pitch = float(self->acc_pitch) + p;
    self->acc_excess = float(self->acc_excess) + excess;
    // Outputs change at the last block of an interval and hold their value in between. With four
    // blocks and a position_step of 0.25, levels 0.2, 0.4, 0.4 and 0.6 publish 0.4.
    if (uint32_t(context->block_index) == uint32_t(context->blocks_per_interval) - 1) {
      float factor = context->position_step;
      self->out_level = factor * float(self->acc_level);
      self->out_pitch = factor * float(self->acc_pitch);
      self->out_excess = factor * float(self->acc_excess);
      self->acc_level = 0.0f;
      self->acc_pitch = 0.0f;
      self->acc_excess = 0.0f;
    }
  }
  return 1;
}

// The index order is shared with the module's default table and its record inputs, so the three
// must change together. Other indices are ignored.
void PitchTrackerKernel::SetParameter(PitchTrackerKernel* self, uint32_t index, float value) {
  switch (index) {
    case 0:
      self->level_smoothing = value;
      break;
    case 1:
      self->pitch_smoothing = value;
      break;
    case 2:
      self->level_floor = value;
      break;
    case 3:
      self->pitch_rest = value;
      break;
    case 4:
      self->excess_gain = value;
      break;
    default:
      break;
  }
}

void PitchTrackerKernel::SetEnabled(PitchTrackerKernel* self, uint32_t index, uint32_t value) {
  if (index == 0) self->enabled = value != 0 ? 1 : 0;
}

float PitchTrackerKernel::GetOutput(PitchTrackerKernel* self, uint32_t index) {
  switch (index) {
    case 0:
      return self->out_level;
    case 1:
      return self->out_pitch;
    case 2:
      return self->out_excess;
    default:
      return 0.0f;
  }
}

VOS_GUEST_FUNCTION(PitchTrackerKernel::Init);
VOS_GUEST_FUNCTION(PitchTrackerKernel::Process);
VOS_GUEST_FUNCTION(PitchTrackerKernel::SetParameter);
VOS_GUEST_FUNCTION(PitchTrackerKernel::SetEnabled);
VOS_GUEST_FUNCTION(PitchTrackerKernel::GetOutput);
VOS_GUEST_FUNCTION(PitchTrackerKernel::AnalyseBlock);
VOS_GUEST_FUNCTION(PitchTrackerKernel::RealFft);

}  // namespace ozu
