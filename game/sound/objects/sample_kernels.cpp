/*
 * Turns big-endian 16-bit samples in guest memory into floats, resamples them in blocks of 256 and
 * runs a recursive low-pass filter over float buffers. Callers pass 32-bit guest addresses, which
 * the small helpers at the top turn into host pointers. The dispatch entries read a switch and
 * pass their arguments on to a scalar or an SSE2 kernel. The kernels keep nothing between calls;
 * filter history lives in the state struct the caller hands in.
 */
#include "sound/objects/sample_kernels.h"

#include <emmintrin.h>

#include <cmath>
#include <cstring>

#include "sound/common/sound_numeric.h"
#include "vos/base/simd_byte_order.h"
#include "vos/memory/guest_memory.h"
#include "vos/ppc/guest_call.h"
#include "vos/ppc/ppc_ops.h"

namespace ozu {

namespace {

// The console's debug-break trap.
constexpr uint16_t kDebugBreakTrap = 22;
// Must stay a power of two: PrefetchSource builds its address mask from it.
constexpr uint32_t kCacheLine = 128;

uint8_t* Host(uint32_t address) { return vos::GuestToHost<uint8_t>(address); }
// be<float> converts on each access, so scalar code can index guest arrays directly. Vector code
// bypasses it and has to swap bytes itself, through LoadSamples and StoreGuestFloats.
be<float>* Floats(uint32_t address) { return vos::GuestToHost<be<float>>(address); }
const be<int16_t>* Samples(uint32_t address) { return vos::GuestToHost<const be<int16_t>>(address); }

// Full scale is asymmetric: -32768 gives exactly -1.0, while 32767 gives just under 1.0.
float ConvertSample(int16_t sample) { return float(sample) * kPcm16Scale; }

// Byte order of the 16-bit lanes, both ways (guest memory is big-endian).
__m128i Swap16(__m128i x) { return _mm_or_si128(_mm_slli_epi16(x, 8), _mm_srli_epi16(x, 8)); }
void StoreGuestFloats(uint8_t* p, __m128 v) {
  __m128i bytes = vos::ByteSwapWords(_mm_castps_si128(v));
  // The aligned store faults on an address that is not a multiple of 16, so the pointer is tested
  // on each call. Callers may therefore pass a plane they could not align.
  if ((reinterpret_cast<uintptr_t>(p) & 15) == 0) _mm_store_si128(reinterpret_cast<__m128i*>(p), bytes);
  else _mm_storeu_si128(reinterpret_cast<__m128i*>(p), bytes);
}
// The low and high four 16-bit lanes, sign-extended and converted.
__m128 LowSamples(__m128i samples) {
  // Pairing each sample with itself puts it in the upper half of a 32-bit lane, and the arithmetic
  // shift brings it down with its sign. For example 0x8000 becomes 0x80008000, then 0xFFFF8000,
  // which is -32768 and scales to -1.0.
  return _mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(samples, samples), 16)),
                    _mm_set1_ps(kPcm16Scale));
}
__m128 HighSamples(__m128i samples) {
  return _mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(samples, samples), 16)),
                    _mm_set1_ps(kPcm16Scale));
}
// Reads a full 16 bytes from any alignment, so callers use it only while eight samples remain.
__m128i LoadSamples(const uint8_t* p) { return Swap16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))); }

// A cache hint over the whole source run; it changes no result.
void PrefetchSource(uint32_t source, uint32_t bytes) {
  uint32_t first = source & ~(kCacheLine - 1);
  // Counts the lines touched, including a partial first one: 60 bytes starting 100 bytes into a
  // line give (100 + 60 + 127) / 128 = 2.
  uint32_t lines = ((source & (kCacheLine - 1)) + bytes + kCacheLine - 1) / kCacheLine;
  for (uint32_t i = 0; i < lines; ++i)
    _mm_prefetch(reinterpret_cast<const char*>(Host(first + i * kCacheLine)), _MM_HINT_T0);
}

// Vector code flushes denormals to zero; the caller's mode comes back afterwards.
class FlushDenormalsScope {
 public:
  // The flush bits are added to the saved value, so the rounding mode and exception masks stay as
  // the caller set them.
  FlushDenormalsScope() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | vos::kMxcsrFlushBits); }
  ~FlushDenormalsScope() { _mm_setcsr(saved_); }

 private:
  uint32_t saved_;
};

float Truncate(float x) { return std::trunc(x); }
// Goes through 32-bit integers, so it matches Truncate only for magnitudes below 2^31.
__m128 TruncateLanes(__m128 x) { return _mm_cvtepi32_ps(_mm_cvttps_epi32(x)); }

void CopyBlock(uint32_t destination, uint32_t source) {
  // Moves the raw big-endian bytes without converting them, and tolerates overlapping blocks.
  std::memmove(Host(destination), Host(source), kResampleBlockSize * 4);
}

// The scalar resampler: output k at position k x step / 256, interpolated with one rounding.
void ScalarResampleOutputs(uint32_t step, const be<float>* const* sources, be<float>* const* destinations,
                           uint32_t channels) {
  for (uint32_t k = 0; k < kResampleBlockSize; ++k) {
    float pos = float(float(k) * float(step)) * kResampleStepScale;
    // With step 384, output 3 lies at 1152 / 256 = 4.5, so n is 4, f is 0.5 and the result is
    // halfway between source elements 4 and 5.
    float t = Truncate(pos);
    uint32_t n = uint32_t(int32_t(t));
    float f = pos - t;
    for (uint32_t c = 0; c < channels; ++c) {
      float s0 = sources[c][n];
      // The right neighbour is read even when f is 0. At step 256 the last output reads element
      // 256, so the source needs 257 readable elements.
      float d = float(sources[c][n + 1]) - s0;
      // At steps below 256 n falls behind k, so a destination sharing the source's memory would
      // feed finished outputs back in.
      destinations[c][k] = float(std::fma(double(d), double(f), double(s0)));
    }
  }
}

// SSE2 has no gather instruction, so four elements are read one by one; plus = 1 selects the
// right-hand neighbours.
__m128 Gather(const be<float>* s, const uint32_t* n, uint32_t plus) {
  return _mm_setr_ps(s[n[0] + plus], s[n[1] + plus], s[n[2] + plus], s[n[3] + plus]);
}
__m128 Interpolate(const be<float>* s, const uint32_t* n, __m128 f) {
  __m128 s0 = Gather(s, n, 0);
  __m128 s1 = Gather(s, n, 1);
  return _mm_add_ps(s0, _mm_mul_ps(_mm_sub_ps(s1, s0), f));
}

float OnePoleStep(float x, float x1, float y1, float b, float a) {
  float s = x + x1;
  float p = a * y1;
  return Fma(s, b, p);
}

}  // namespace

void ConvertPcm16ToFloatScalar(uint32_t count, uint32_t source, uint32_t destination) {
  const be<int16_t>* s = Samples(source);
  be<float>* d = Floats(destination);
  // Outputs are twice as wide as inputs, so converting in place from the same start would
  // overwrite samples not yet read.
  for (uint32_t i = 0; i < count; ++i) d[i] = ConvertSample(s[i]);
}

// Works in four phases: single samples until the destination is 16-byte aligned, then runs of 32,
// runs of 8 and single leftovers. With 45 samples and a destination 8 bytes past a boundary, that
// is 2, 32, 8 and 3.
void ConvertPcm16ToFloatVector(vos::PPCContext& ctx, uint32_t count, uint32_t source, uint32_t destination) {
  if (count > kConvertVectorLimit) vos::ppc_trap(ctx, vos::g_guest_base, kDebugBreakTrap);
  PrefetchSource(source, 2 * count);
  const be<int16_t>* s = Samples(source);
  be<float>* d = Floats(destination);
  uint32_t i = 0;
  // A destination that is not a multiple of 4 never reaches a boundary, so this loop then converts
  // the whole run.
  for (; i < count && ((destination + 4 * i) & 15) != 0; ++i) d[i] = ConvertSample(s[i]);
  for (; count - i >= 32; i += 32) {
    for (uint32_t g = 0; g < 4; ++g) {
      __m128i samples = LoadSamples(Host(source + 2 * (i + 8 * g)));
      StoreGuestFloats(Host(destination + 4 * (i + 8 * g)), LowSamples(samples));
      StoreGuestFloats(Host(destination + 4 * (i + 8 * g + 4)), HighSamples(samples));
    }
  }
  for (; count - i >= 8; i += 8) {
    __m128i samples = LoadSamples(Host(source + 2 * i));
    StoreGuestFloats(Host(destination + 4 * i), LowSamples(samples));
    StoreGuestFloats(Host(destination + 4 * (i + 4)), HighSamples(samples));
  }
  for (; i < count; ++i) d[i] = ConvertSample(s[i]);
}

void SplitPcm16StereoToFloatScalar(uint32_t frames, uint32_t source, uint32_t plane0, uint32_t plane1) {
  const be<int16_t>* s = Samples(source);
  be<float>* d0 = Floats(plane0);
  be<float>* d1 = Floats(plane1);
  for (uint32_t i = 0; i < frames; ++i) {
    d0[i] = ConvertSample(s[2 * i]);
    d1[i] = ConvertSample(s[2 * i + 1]);
  }
}

void SplitPcm16StereoToFloatVector(uint32_t frames, uint32_t source, uint32_t plane0, uint32_t plane1) {
  PrefetchSource(source, 4 * frames);
  const be<int16_t>* s = Samples(source);
  be<float>* d0 = Floats(plane0);
  be<float>* d1 = Floats(plane1);
  uint32_t i = 0;
  // Only plane0 steers the alignment: 12 bytes past a boundary takes one frame, 4 bytes past takes
  // three. The a < 16 test also ends the loop for an address that is not a multiple of 4.
  for (uint32_t a = plane0 & 15; a != 0 && a < 16 && i < frames; a += 4, ++i) {
    d0[i] = ConvertSample(s[2 * i]);
    d1[i] = ConvertSample(s[2 * i + 1]);
  }
  // Four stereo frames are exactly one 16-byte load, so nothing past the last frame is read.
  for (; frames - i >= 4; i += 4) {
    __m128i samples = LoadSamples(Host(source + 4 * i));
    __m128 first = LowSamples(samples);    // L0 R0 L1 R1
    __m128 second = HighSamples(samples);  // L2 R2 L3 R3
    // Lanes 0 and 2 of both vectors give L0 L1 L2 L3; lanes 1 and 3 below give the matching R
    // samples.
    StoreGuestFloats(Host(plane0 + 4 * i), _mm_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0)));
    StoreGuestFloats(Host(plane1 + 4 * i), _mm_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1)));
  }
  for (; i < frames; ++i) {
    d0[i] = ConvertSample(s[2 * i]);
    d1[i] = ConvertSample(s[2 * i + 1]);
  }
}

void ResampleLinearMonoScalar(uint32_t context, uint32_t step, uint32_t source, uint32_t destination, float ratio) {
  // The ratio only selects the copy, which ignores step; otherwise step alone sets the positions.
  if (ratio == 1.0f) {
    CopyBlock(destination, source);
    return;
  }
  const be<float>* sources[] = {Floats(source)};
  be<float>* destinations[] = {Floats(destination)};
  ScalarResampleOutputs(step, sources, destinations, 1);
}

void ResampleLinearStereoScalar(uint32_t context, uint32_t step, uint32_t source0, uint32_t source1,
                                uint32_t destination0, uint32_t destination1, float ratio) {
  if (ratio == 1.0f) {
    // Channel 1 goes first, so destination0 may overlap source1; destination1 over source0 would
    // spoil channel 0.
    CopyBlock(destination1, source1);
    CopyBlock(destination0, source0);
    return;
  }
  const be<float>* sources[] = {Floats(source0), Floats(source1)};
  be<float>* destinations[] = {Floats(destination0), Floats(destination1)};
  ScalarResampleOutputs(step, sources, destinations, 2);
}

void ResampleLinearMonoVector(uint32_t context, uint32_t step, uint32_t source, uint32_t destination, float ratio) {
  if (ratio == 1.0f) {
    CopyBlock(destination, source);
    return;
  }
  // Opened after the copy path, which does no float arithmetic.
  FlushDenormalsScope flush;
  const be<float>* s = Floats(source);
  float q = float(step) * kResampleStepScale;
  __m128 a = _mm_mul_ps(_mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f), _mm_set1_ps(q));
  __m128 b = _mm_mul_ps(_mm_setr_ps(4.0f, 5.0f, 6.0f, 7.0f), _mm_set1_ps(q));
  __m128 delta = _mm_set1_ps(float(8u * step) * kResampleStepScale);
  // Positions are tracked twice: acc in 1/256ths gives the indices, a and b give the fractions. At
  // step 384 the second group starts at acc 3072, so n begins 12, 13 while a holds 12.0, 13.5.
  // Both must advance by eight steps per group, or index and fraction drift apart.
  uint32_t acc = 0;
  for (uint32_t group = 0; group < kResampleBlockSize / 8; ++group) {
    uint32_t n[8];
    for (uint32_t j = 0; j < 8; ++j) n[j] = (acc + j * step) >> 8;
    __m128 fa = _mm_sub_ps(a, TruncateLanes(a));
    __m128 fb = _mm_sub_ps(b, TruncateLanes(b));
    uint32_t out = destination + 32 * group;
    StoreGuestFloats(Host(out), Interpolate(s, n, fa));
    StoreGuestFloats(Host(out + 16), Interpolate(s, n + 4, fb));
    acc += 8 * step;
    a = _mm_add_ps(a, delta);
    b = _mm_add_ps(b, delta);
  }
}

void ResampleLinearStereoVector(uint32_t context, uint32_t step, uint32_t source0, uint32_t source1,
                                uint32_t destination0, uint32_t destination1, float ratio) {
  if (ratio == 1.0f) {
    CopyBlock(destination1, source1);
    CopyBlock(destination0, source0);
    return;
  }
  FlushDenormalsScope flush;
  const be<float>* s0 = Floats(source0);
  const be<float>* s1 = Floats(source1);
  __m128 q = _mm_set1_ps(float(step) * kResampleStepScale);
  __m128 lanes = _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f);
  uint32_t offset = 0;
  uint32_t fraction = 0;
  for (uint32_t group = 0; group < kResampleBlockSize / 4; ++group) {
    uint32_t n[4];
    for (uint32_t j = 0; j < 4; ++j) {
      // offset counts bytes, four per float, and fraction carries the 1/256ths. Step 384 gives
      // indices 0, 1, 3, 4 for positions 0, 1.5, 3 and 4.5.
      n[j] = offset / 4;
      uint32_t t = fraction + step;
      offset += (t >> 8) * 4;
      fraction = t & 255;
    }
    // Positions are multiplied afresh from the output number, not accumulated as in the mono
    // kernel; both channels share the indices and fractions.
    __m128 u = _mm_mul_ps(lanes, q);
    __m128 f = _mm_sub_ps(u, TruncateLanes(u));
    StoreGuestFloats(Host(destination0 + 16 * group), Interpolate(s0, n, f));
    StoreGuestFloats(Host(destination1 + 16 * group), Interpolate(s1, n, f));
    lanes = _mm_add_ps(lanes, _mm_set1_ps(4.0f));
  }
}

// spare is ignored, and owner is only handed on as the kernel's context. The resamplers and the
// converters have separate switches, so either pair can change variant alone.
void DispatchSampleKernel1(uint32_t owner, uint32_t spare, uint32_t step, uint32_t source, uint32_t destination,
                           float ratio) {
  if (g_vector_resample_switch->value) ResampleLinearMonoVector(owner, step, source, destination, ratio);
  else ResampleLinearMonoScalar(owner, step, source, destination, ratio);
}

void DispatchSampleKernel2(uint32_t owner, uint32_t spare, uint32_t step, uint32_t source0, uint32_t source1,
                           uint32_t destination0, uint32_t destination1, float ratio) {
  if (g_vector_resample_switch->value)
    ResampleLinearStereoVector(owner, step, source0, source1, destination0, destination1, ratio);
  else
    ResampleLinearStereoScalar(owner, step, source0, source1, destination0, destination1, ratio);
}

// ctx serves only the vector kernel's trap; the scalar path has no count limit.
void DispatchSampleKernel3(vos::PPCContext& ctx, uint32_t owner, uint32_t count, uint32_t source,
                           uint32_t destination) {
  if (g_vector_convert_switch->value) ConvertPcm16ToFloatVector(ctx, count, source, destination);
  else ConvertPcm16ToFloatScalar(count, source, destination);
}

void DispatchSampleKernel4(uint32_t owner, uint32_t count, uint32_t source, uint32_t plane0, uint32_t plane1) {
  if (g_vector_convert_switch->value) SplitPcm16StereoToFloatVector(count, source, plane0, plane1);
  else SplitPcm16StereoToFloatScalar(count, source, plane0, plane1);
}

void FilterOnePoleInPlace(uint32_t owner, uint32_t count, OnePoleState* state, uint32_t buffer, float b, float a) {
  be<float>* x = Floats(buffer);
  float x1 = state->x1;
  float y1 = state->y1;
  for (uint32_t n = 0; n < count; ++n) {
    // The raw input is saved before its slot is overwritten, because the next step needs x[n-1]
    // unfiltered.
    float input = x[n];
    float y = OnePoleStep(input, x1, y1, b, a);
    x[n] = y;
    x1 = input;
    y1 = y;
  }
  state->x1 = x1;
  state->y1 = y1;
  // The buffer must hold count + 1 elements, and with count 0 this step still runs. It gives an
  // interpolating reader a filtered right neighbour for the last sample. The state was stored
  // beforehand, so a following block that starts with this sample must supply its raw value again,
  // or it is filtered twice.
  float ahead = OnePoleStep(x[count], x1, y1, b, a);
  x[count] = ahead;
  state->lookahead_out = ahead;
}

void FilterOnePoleStereo(uint32_t owner, uint32_t count, OnePoleStereoState* state, uint32_t buffer_a,
                         uint32_t buffer_b, float b, float a) {
  be<float>* xa = Floats(buffer_a);
  be<float>* xb = Floats(buffer_b);
  float x1a = state->x1_a, y1a = state->y1_a;
  float x1b = state->x1_b, y1b = state->y1_b;
  // The channels share coefficients but not history; each follows the same steps as the mono
  // filter.
  for (uint32_t n = 0; n < count; ++n) {
    float ina = xa[n];
    float inb = xb[n];
    float ya = OnePoleStep(ina, x1a, y1a, b, a);
    float yb = OnePoleStep(inb, x1b, y1b, b, a);
    xa[n] = ya;
    xb[n] = yb;
    x1a = ina;
    y1a = ya;
    x1b = inb;
    y1b = yb;
  }
  state->x1_a = x1a;
  state->y1_a = y1a;
  state->x1_b = x1b;
  state->y1_b = y1b;
  // As in the mono filter, both buffers need an element at count, and these outputs do not enter
  // the saved history.
  float aheada = OnePoleStep(xa[count], x1a, y1a, b, a);
  float aheadb = OnePoleStep(xb[count], x1b, y1b, b, a);
  xa[count] = aheada;
  xb[count] = aheadb;
  state->lookahead_out_a = aheada;
  state->lookahead_out_b = aheadb;
}

VOS_GUEST_FUNCTION(ConvertPcm16ToFloatScalar);
VOS_GUEST_FUNCTION(ConvertPcm16ToFloatVector);
VOS_GUEST_FUNCTION(SplitPcm16StereoToFloatScalar);
VOS_GUEST_FUNCTION(SplitPcm16StereoToFloatVector);
VOS_GUEST_FUNCTION(ResampleLinearMonoScalar);
VOS_GUEST_FUNCTION(ResampleLinearMonoVector);
VOS_GUEST_FUNCTION(ResampleLinearStereoScalar);
VOS_GUEST_FUNCTION(ResampleLinearStereoVector);
VOS_GUEST_FUNCTION(DispatchSampleKernel1);
VOS_GUEST_FUNCTION(DispatchSampleKernel2);
VOS_GUEST_FUNCTION(DispatchSampleKernel3);
VOS_GUEST_FUNCTION(DispatchSampleKernel4);
VOS_GUEST_FUNCTION(FilterOnePoleInPlace);
VOS_GUEST_FUNCTION(FilterOnePoleStereo);

}  // namespace ozu
