// Tuning values of the controllers. Times are in seconds: one engine update covers 256 samples at 48 kHz times
// the instance's update period, so every time scale is the pair (256, 1/48000).
#pragma once

#include <cstdint>

namespace ozu {

constexpr float kControllerBlockSamples = 256.0f;
constexpr float kControllerSecondsPerSample = 1.0f / 48000.0f;

// Answer of a division by zero, and a starting value that no input takes.
constexpr float kReciprocalOfZero = 1.0e30f;
// Equality band of the sequencer's compare, and the margin of the random whole-number draw.
constexpr float kCompareTolerance = 1.0e-4f;
// Exponent of a shape whose curve is 0, and the bias of the random step draw (strictly between -1 and 1, so a
// step never lands on the current position).
constexpr float kDrawStepOffset = 0.5f;

// The generator's words scaled to [0, 1] and to [-count, 0]: a hair below 2^-32, so a draw of the largest word
// (which rounds up to 2^32 as a float) still stays inside the range.
constexpr float kRandomUnitScale = 2.3283062e-10f;
constexpr float kRandomIntScale = -2.3283062e-10f;
constexpr uint32_t kRandomIncrement = 99923;
constexpr uint32_t kRandomMultiplier = 72649;

// The delta reports the change times the update period.
constexpr float kDeltaScaleA = 1.0f;
constexpr float kDeltaScaleB = 1.0f;

constexpr float kFollowTimeScaleA = kControllerBlockSamples;
constexpr float kFollowTimeScaleB = kControllerSecondsPerSample;
constexpr float kRampTimeScaleA = kControllerBlockSamples;
constexpr float kRampTimeScaleB = kControllerSecondsPerSample;
constexpr float kSpringTimeScaleA = kControllerBlockSamples;
constexpr float kSpringTimeScaleB = kControllerSecondsPerSample;
constexpr float kSmootherTimeScaleA = kControllerBlockSamples;
constexpr float kSmootherTimeScaleB = kControllerSecondsPerSample;
constexpr float kSmootherFrequencyScale = 3.14159265358979f;

constexpr float kControllerPi = 3.14159265358979f;

// The sequencer's stack: its room, and the depth that pushes are checked against.
constexpr uint32_t kSequencerStackRoom = 64;
constexpr uint32_t kSequencerStackCheck = 16;

// The weighted pick's entries.
constexpr uint32_t kWeightedPickMinEntries = 2;
constexpr uint32_t kWeightedPickMaxEntries = 24;

}  // namespace ozu
