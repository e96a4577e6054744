// The sample kernels of the voice road: 16-bit PCM to float (one channel, and two interleaved channels split into
// planes), the linear block resampler (256 outputs per call, one or two planar channels), each in a scalar and a
// four-lane vector variant; the entries that pick a variant by a run-time switch; and the one-pole low-pass that
// runs ahead of the resampler.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sound/objects/engine_globals.h"
#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;

constexpr float kPcm16Scale = 1.0f / 32768.0f;
constexpr uint32_t kResampleBlockSize = 256;
constexpr uint32_t kResampleStepOne = 256;
constexpr float kResampleStepScale = 1.0f / 256.0f;
// More samples than this in one vector conversion is a caller error (reported, then converted all the same).
constexpr uint32_t kConvertVectorLimit = 1024;

// 16-bit big-endian samples to floats x 2^-15; exact, so both variants agree bit for bit.
void ConvertPcm16ToFloatScalar(uint32_t count, uint32_t source, uint32_t destination);
void ConvertPcm16ToFloatVector(vos::PPCContext& ctx, uint32_t count, uint32_t source, uint32_t destination);
// Interleaved frames {channel 0, channel 1} to two planes. The vector variant wants both planes at the same
// address modulo 16.
void SplitPcm16StereoToFloatScalar(uint32_t frames, uint32_t source, uint32_t plane0, uint32_t plane1);
void SplitPcm16StereoToFloatVector(uint32_t frames, uint32_t source, uint32_t plane0, uint32_t plane1);

// 256 outputs at `step` / 256 source samples each (8 fraction bits); a ratio of exactly 1.0 copies 256 samples.
// The vector variants round the last multiply and add apart (the scalar ones fuse them) and flush denormals, so
// single outputs may differ in the last bit.
void ResampleLinearMonoScalar(uint32_t context, uint32_t step, uint32_t source, uint32_t destination, float ratio);
void ResampleLinearMonoVector(uint32_t context, uint32_t step, uint32_t source, uint32_t destination, float ratio);
void ResampleLinearStereoScalar(uint32_t context, uint32_t step, uint32_t source0, uint32_t source1,
                                uint32_t destination0, uint32_t destination1, float ratio);
void ResampleLinearStereoVector(uint32_t context, uint32_t step, uint32_t source0, uint32_t source1,
                                uint32_t destination0, uint32_t destination1, float ratio);

// The entries callers use: the switch byte picks the variant on every call.
void DispatchSampleKernel1(uint32_t owner, uint32_t spare, uint32_t step, uint32_t source, uint32_t destination,
                           float ratio);
void DispatchSampleKernel2(uint32_t owner, uint32_t spare, uint32_t step, uint32_t source0, uint32_t source1,
                           uint32_t destination0, uint32_t destination1, float ratio);
void DispatchSampleKernel3(vos::PPCContext& ctx, uint32_t owner, uint32_t count, uint32_t source,
                           uint32_t destination);
void DispatchSampleKernel4(uint32_t owner, uint32_t count, uint32_t source, uint32_t plane0, uint32_t plane1);

struct OnePoleState {
  /* 0x00 */ be<float> lookahead_out;
  /* 0x04 */ be<float> x1;
  /* 0x08 */ be<float> y1;
};
static_assert(offsetof(OnePoleState, x1) == 4);
static_assert(offsetof(OnePoleState, y1) == 8);
static_assert(sizeof(OnePoleState) == 12);

struct OnePoleStereoState {
  /* 0x00 */ be<float> lookahead_out_a;
  /* 0x04 */ be<float> lookahead_out_b;
  /* 0x08 */ be<float> x1_a;
  /* 0x0C */ be<float> x1_b;
  /* 0x10 */ be<float> y1_a;
  /* 0x14 */ be<float> y1_b;
};
static_assert(offsetof(OnePoleStereoState, x1_a) == 8);
static_assert(offsetof(OnePoleStereoState, y1_a) == 16);
static_assert(offsetof(OnePoleStereoState, y1_b) == 20);
static_assert(sizeof(OnePoleStereoState) == 24);

// y[n] = b (x[n] + x[n-1]) + a y[n-1] over elements 0 .. count - 1 in place, then the look-ahead output for
// element `count` (written there and into the state) without advancing the state.
void FilterOnePoleInPlace(uint32_t owner, uint32_t count, OnePoleState* state, uint32_t buffer, float b, float a);
void FilterOnePoleStereo(uint32_t owner, uint32_t count, OnePoleStereoState* state, uint32_t buffer_a,
                         uint32_t buffer_b, float b, float a);

}  // namespace ozu
