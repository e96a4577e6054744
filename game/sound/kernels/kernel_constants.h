// The kernels' constants of the title data: rates, slews, scales and defaults. The engine renders 48 kHz in
// blocks of 256 samples.
#pragma once

#include <cstdint>

#include "sound/common/run_context.h"

namespace ozu {

constexpr uint32_t kKernelMaxChannels = 6;
constexpr float kEngineRate = 48000.0f;
constexpr float kPi = 3.14159265358979323846f;
constexpr float kTwoPi = 6.28318530717958647692f;

// Slewed filters: a cutoff may move by at most kSlewFraction x rate factor x its value per block.
constexpr float kSlewFraction = 0.5f;

// One-pole low-pass: opens at half the rate constant; pi x scale x cutoff is the arc tangent's argument.
constexpr float kOnePoleRateConstant = 48000.0f;
constexpr float kOnePoleSlewRate = 0.5f;
constexpr float kOnePoleCutoffScale = 1.0f / 48000.0f;

// Biquad low-pass: Q = B^(scale x resonance) x B / 2, so resonance 0 is a Butterworth section.
constexpr float kBiquadRateConstant = 48000.0f;
constexpr float kBiquadSpareConstant = 1.0f;
constexpr float kBiquadCacheStart = -1.0f;
constexpr double kBiquadPowerBase = 1.4142135623730951;
constexpr float kBiquadSlewExponentScale = 4.0f;
constexpr float kBiquadQExponentScale = 8.0f;
constexpr float kBiquadSlewRate = 0.5f;
constexpr float kBiquadCutoffScale = 2.0f / 48000.0f;

// Shelves and the peaking band: angle x sample period = 2 pi / 48000.
constexpr float kEqAngle = kTwoPi;
constexpr float kLowShelfSamplePeriod = 1.0f / 48000.0f;
constexpr float kHighShelfSamplePeriod = 1.0f / 48000.0f;
constexpr float kPeakingSamplePeriod = 1.0f / 48000.0f;
constexpr float kEqDefaultFrequency = 1000.0f;
constexpr float kEqDefaultOutputLimit = 4.0f;
// Q = 2^(scale x width): a wider band is a lower Q.
constexpr float kPeakingWidthScale = -1.0f;

// First-order section: pi x period x frequency is the arc tangent's argument; it starts at 20 Hz.
constexpr float kFirstOrderSamplePeriod = 1.0f / 48000.0f;
constexpr float kFirstOrderInitSamplePeriod = 1.0f / 48000.0f;
constexpr float kFirstOrderDefaultFrequencyFactor = 960000.0f;
constexpr float kFirstOrderInitialHistory[4] = {0.0f, 0.0f, 0.0f, 0.0f};

// Soft clip: a ramp reaches its target on the block's last sample (positions 1..256, k = 1/256).
constexpr float kSoftClipRampScale = 1.0f / 256.0f;
constexpr float kSoftClipPositions[4][4] = {
    {1.0f, 2.0f, 3.0f, 4.0f}, {5.0f, 6.0f, 7.0f, 8.0f}, {9.0f, 10.0f, 11.0f, 12.0f}, {13.0f, 14.0f, 15.0f, 16.0f}};
constexpr float kSoftClipPositionStep = 16.0f;

// Compressor: meter and level times in seconds; the attack and release steps are per block.
constexpr float kCompressorMeterTime = 0.01f;
constexpr float kCompressorLevelTime = 0.01f;
constexpr float kCompressorDefaultAttack = 0.01f;
constexpr float kCompressorDefaultRelease = 0.5f;
constexpr float kCompressorRampRate = 1.0f / 256.0f;
constexpr float kCompressorTimeRate = 256.0f;

// Gain ramp: one block's fraction per sample.
constexpr float kGainRampRate = 1.0f / 256.0f;

// Resampler: one block spans 256 source samples; the position starts at 0 and steps over at 1.
constexpr float kResamplerBlockLength = 256.0f;
constexpr double kResamplerStartOffset = 0.0;
constexpr double kResamplerUnity = 1.0;
constexpr uint32_t kResamplerMinOutput = 64;
constexpr uint32_t kResamplerMaxOutput = 4096;

// Modulated delay: a block lasts 256/48000 s; a full depth sweeps 20 samples; the ring holds 64.
constexpr float kModDelayBlockDuration = 256.0f / 48000.0f;
constexpr float kModDelayModulationScale = 20.0f;
constexpr float kModDelayDefaultRate = 0.5f;
constexpr uint32_t kModDelayRingSamples = 64;
// The largest delay whose two read positions stay inside the ring.
constexpr float kModDelayMaxDelay = 61.0f;

// Pitch tracker analysis: a Hann window over 256 samples; one bin is rate / 256 wide.
constexpr float kPitchAnalysisLength = 256.0f;
constexpr double kPitchWindowA = 0.5;
constexpr double kPitchWindowB = 0.0;
constexpr double kPitchWindowC = 0.5;
constexpr float kPitchBinWidthFactor = 1.0f / 256.0f;
constexpr double kPitchGuard = 0.0;
constexpr float kPitchSignTable[2] = {-1.0f, 1.0f};
constexpr float kPitchAnalysisRate = 48000.0f;

// Pitch tracker kernel defaults.
constexpr float kPitchLevelSmoothing = 0.9f;
constexpr float kPitchPitchSmoothing = 0.9f;
constexpr float kPitchLevelFloor = 0.01f;
constexpr float kPitchPitchRest = 0.5f;
constexpr float kPitchExcessGain = 1.0f;
constexpr float kPitchAltSmoothing = 0.9f;
constexpr float kPitchLevelGate = 0.05f;
constexpr float kPitchPitchGate = 1.0f;
constexpr float kPitchSilenceRms = 0.001f;
constexpr float kPitchReferenceFrequency = 2000.0f;
constexpr float kPitchInputGain = 1.0f;
constexpr float kPitchRestRate = 0.1f;
constexpr float kPitchSpareConstant = 0.0f;

}  // namespace ozu
