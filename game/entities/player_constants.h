// The player ship's and the bullets' title constants, by role. Times are in units of g_frame_delta (seconds),
// distances in arena units; thrust and damping act once per frame. Where one value serves several roles the
// constant is named by its first role and the others refer to it.
#pragma once

#include <cstdint>

namespace ozu {

// ---- Construction ----
inline constexpr float kSpawnShieldTime = 3.0f;
inline constexpr float kDebugShieldTime = 10.0f;
inline constexpr float kShipRadius = 12.0f;
inline constexpr float kShipStartAngle = 1.5707963267948966f;  // pointing up
inline constexpr float kShieldRingRadius = 22.0f;
// The ring's angle step is g_ring_angle_unit x this; with the unit at pi the 40 segments close the circle. Also
// the visibility threshold of the materialising copies.
inline constexpr float kRingStep = 0.05f;
inline constexpr float kRingAngleUnit = 3.14159265358979f;
inline constexpr float kRandomToUnit = 2.3283064365386962890625e-10f;  // 2^-32
// The class record and the four per-player records (style shapes and player colours).
inline constexpr const char* kShipClassName = "ship";
inline constexpr const char* kShipStyleNames[4] = {"ship.player1", "ship.player2", "ship.player3", "ship.player4"};

// ---- Flight ----
inline constexpr float kStickThreshold = 0.04f;  // squared length of a deflected stick
inline constexpr float kNormalThrust = 70.0f;
inline constexpr float kBoostedThrust = 100.0f;
inline constexpr float kSlowFactor = 0.5f;
inline constexpr float kDamping = 0.85f;
// Part of the remaining angle turned per frame; also the exhaust's per-index growth and spread, and colour k1.
inline constexpr float kTurnFraction = 0.25f;
inline constexpr double kWrapScale = 0.15915494309189535;  // 1 / (2 pi)
inline constexpr double kTurnLength = 6.283185307179586;
inline constexpr double kLowerClamp = 0.0;
inline constexpr double kUpperClamp = 1.0;
inline constexpr float kExhaustOffset = 10.0f;
// The shield hold time; also the label fade rate, the boosted exhaust's speed factor, the all-frozen cut factor
// and the mirror of the materialising copies.
inline constexpr float kHoldConstant = 2.0f;
// The label's show time; also the all-frozen limit factor, colour k3 and the materialising pulse rate.
inline constexpr float kLabelTime = 1.5f;
inline constexpr float kFireThreshold = 0.0f;
inline constexpr float kColourPhaseOffset = 0.5f;
inline constexpr float kDimFactor = 0.5f;
inline constexpr float kWhiteLevel = 0.8f;
inline constexpr float kSlowExhaustFactor = 0.5f;
inline constexpr float kColourK2 = 0.4f;
inline constexpr float kDeadZoneRadius = 0.25f;  // also colour k4
inline constexpr float kColourK5 = 1.0f;         // also the pickup pulse frequency
inline constexpr float kColourK6 = 0.8f;

// ---- Weapons ----
// Bullet speeds are handed on times the speed factor, which is also the bomb blast's largest radius.
inline constexpr float kBulletSpeedA = 0.875f;
inline constexpr float kBulletSpeedB = 0.9f;
inline constexpr float kSpread1 = 0.06f;
inline constexpr float kSpread2 = 0.12f;
inline constexpr float kSpread3 = 0.18f;
inline constexpr float kNormalInterval = 0.1f;
inline constexpr float kPowerInterval = 0.08f;
inline constexpr float kBulletSpeedFactor = 800.0f;  // also the bomb blast's first number: its largest radius
inline constexpr float kTriggerThreshold = 0.5f;
inline constexpr float kBombCooldownTime = 1.0f;
inline constexpr float kBlastSize = 1500.0f;  // the bomb blast's growth per unit of time

// ---- Death ----
inline constexpr float kProgressTimerStart = 5.0f;

// ---- Drawing ----
inline constexpr float kRingRate = 3.0f;
inline constexpr float kRingPeriod = 1.0f;
inline constexpr float kRingMirror = 2.0f;
inline constexpr float kRingMinimum = 0.05f;
inline constexpr float kRingScaleSlope = 0.5f;
inline constexpr float kRingScaleBase = 0.5f;
inline constexpr float kEdgeColumnStep = 1.0f / 30.0f;
inline constexpr float kEdgeRowStep = 1.0f / 20.0f;
inline constexpr float kCellGap = 2.0f;  // also the second pass's colour factor
inline constexpr float kMarkerLineWidth = 1.0f;
inline constexpr float kMarkerSize = 8.0f;
inline constexpr float kLabelSize = 0.6f;
inline constexpr float kPowerUpLabelOffsetX = 20.0f;
inline constexpr float kLabelOffsetY = 20.0f;
inline constexpr float kRankLabelOffsetX = 20.0f;
inline constexpr float kShieldedRankLabelOffsetX = 28.0f;
inline constexpr const char* kRankBeyondFourthText = "-";
inline constexpr const char* kLabelFormat = "%s";
inline constexpr float kPickupPulseDepth = 0.15f;
inline constexpr float kCopyScaleStep = 1.0f;

// ---- Queries and edge run ----
inline constexpr float kEarliestPlayerBound = 3.0e38f;
inline constexpr float kRankRefreshInterval = 10.0f;
inline constexpr float kEdgeMargin = 2.0f;
inline constexpr float kEdgeColumnScale = 30.0f;
inline constexpr float kEdgeRowScale = 20.0f;
inline constexpr float kEdgeWidthFactor = 2.0f;
inline constexpr int32_t kEdgeRunTarget = 100;  // every cell of the border once

// ---- Bullets ----
inline constexpr float kMuzzleOffset = 10.0f;
// Radius of modes 0 and 2; also the factor of both deflections and the beam push-out (2 mirrors the velocity).
inline constexpr float kBulletRadius = 2.0f;
inline constexpr float kBulletScale = 1.0f;
inline constexpr float kBulletColourA = 0.6f;
inline constexpr float kBulletColourB = 0.2f;
inline constexpr float kBulletColourC = 1.0f;
inline constexpr float kBulletColourD = 0.3f;
inline constexpr float kBulletColourE = 0.9f;
inline constexpr float kBulletColourF = 0.5f;
inline constexpr float kBulletRingRadius = 6.0f;  // also the end burst's speed
inline constexpr float kBulletRingFactor = 1.0f;
inline constexpr float kBulletRingAngleUnit = 1.2566370614359172f;  // 2 pi / 5
inline constexpr double kBulletMinimumSpeed = 1.0e-3;
inline constexpr float kBurstScale = 0.5f;
inline constexpr float kBurstBias = 0.5f;
inline constexpr float kFirstBurstFactor = 1.0f;
inline constexpr float kSecondBurstFactor = 0.5f;
inline constexpr float kHitMargin = 0.6f;  // also the sprite colour factor
inline constexpr float kSeparationMinimum = 1.0e-4f;
// A shot's push on the background grid reaches less than a lattice cell: wider, a volley pressed whole bands of
// points aside and their edges folded over the points beyond.
inline constexpr float kGridPushRadius = 8.0f;
inline constexpr float kGridPushRadiusHostile = 4.8f;

// ---- Cues ----
enum PlayerCue : uint32_t {
  kCuePlayerDeath = 4,
  kCueVolley = 5,
  kCueBomb = 6,
  kCueArenaBorder = 7,
  kCueShieldEnding = 8,
  kCueShieldContact = 9,
  kCueExtraBomb = 25,
  kCueExtraLife = 26,
  kCueBulletEdge = 35,
  kCueBeamRicochetB = 51,
  kCueBeamRicochetA = 52,
  kCueNoBomb = 53,
  kCueRicochetB = 63,
  kCueRicochetA = 64,
  kCueNumberedVolley = 91,  // + volley sound 0..3
  kCueSpeedExpired = 103,
  kCueSlowExpired = 104,
  kCuePickupExpired = 105,
  kCuePowerExpired = 106,
  kCueFreezeExpired = 107,
  kCuePowerVolley = 108,
  kCueEdgeCell = 109,
  kCueEdgeCellCleared = 110,
};
inline constexpr uint32_t kCueRateLimitMs = 35;

}  // namespace ozu
