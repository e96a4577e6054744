// The DSP modules' constants of the title data: the unset marker, the frequency and gain laws, the delay and
// resampler scales and the compressor minima. The filter modules, the level laws and the kernels share them.
#pragma once

#include <cstdint>

#include "sound/kernels/kernel_constants.h"

namespace ozu {

// A state slot holding no value yet: an input whose first value is exactly this is not seen as changed.
constexpr float kParamUnset = -1.0f;

// Frequencies are base x multiplier x 2^octaves, bounded to the audible band below the 48 kHz Nyquist limit. The
// level laws scale a common logarithm by kMinFrequency, so a level comes out in decibels.
constexpr double kFrequencyBase = 2.0;
constexpr float kMinFrequency = 20.0f;
constexpr float kMaxFrequency = 20000.0f;
static_assert(kMinFrequency <= kMaxFrequency);
static_assert(kMaxFrequency < kEngineRate / 2.0f);

// The floor of shelf and band amplitudes and of shelf widths (-60 dB); the kernels divide by them.
constexpr float kMinAmplitude = 0.001f;
static_assert(kMinAmplitude > 0.0f);

// A logarithmic gain input counts decibels: exp(ln 10 x dB / 20) = 10^(dB / 20).
constexpr float kGainExponentScale = 0.05f;
constexpr float kGainExponentFactor = 2.30258509299404568f;

// The resampler's position input counts seconds; its history holds 96 blocks (24576 samples).
constexpr float kResamplerScale = 48000.0f;
constexpr uint32_t kResamplerHistoryBlocks = 96;

// The block delay's inputs count seconds: x 48000 samples, / 256 samples a block.
constexpr float kDelayBlockScale = 48000.0f;
constexpr float kDelayBlockFactor = 1.0f / 256.0f;

// The compressor kernel starts at these times and divides by them, so they are also the modules' floors.
constexpr float kMinAttackTime = kCompressorDefaultAttack;
constexpr float kMinReleaseTime = kCompressorMeterTime;
static_assert(kMinAttackTime > 0.0f && kMinReleaseTime > 0.0f);

}  // namespace ozu
