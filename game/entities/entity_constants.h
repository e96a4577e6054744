// The entity base's title constants, by role. Times are in units of g_frame_delta (seconds).
#pragma once

namespace ozu {

// Fade gained per unit of time while materialising: 0.0 to 1.0 in a little under a second.
constexpr float kMaterialiseRate = 1.25f;
// Squared distance below which two overlapping neighbours count as coincident and get random kicks.
constexpr float kCoincidenceThreshold = 1.0e-4f;
// z of every forward vector of the orientation modes: how far a model tilts towards its motion or target.
constexpr float kForwardTilt = 400.0f;
// Below this distance a target or a hit source counts as on the entity's centre.
constexpr float kMinimumDistance = 1.0f;
// Where a death burst starts: this fraction of the radius from the centre, towards the hit's source.
constexpr float kRimFactor = 0.8f;
// The pulse of a materialising glow: 1 + 0.5 x fmod(rate x fade, period).
constexpr float kGlowPulseRate = 6.0f;
constexpr double kGlowPulsePeriod = 1.0;

}  // namespace ozu
