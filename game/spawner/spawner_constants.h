// The spawner's title constants, by role. One name is one stored value: several serve a second, unrelated purpose
// (a spacing that is also a level threshold, a share that is also a chance), so a change here moves every use.
// Levels: the mode-1 level rises by kMainStep per escalation and by 1.0 per step of modes 3 to 6.
#pragma once

#include <cstdint>

#include "effects/arena_bounds.h"

namespace ozu {

// ---- Placement ----
constexpr float kLeadTime = 0.5f;  // seconds ahead that a ship's position is predicted
constexpr float kHalfTurn = 3.14159274f;
constexpr double kFullTurn = 6.283185307179586;
constexpr double kInvFullTurn = 1.0 / 6.283185307179586;
// Headings that point from an edge into the arena (the -x edge's is 0.0).
constexpr float kHeadingPosX = 3.14159274f;
constexpr float kHeadingNegY = 1.57079637f;  // also the quarter turn of the facing rows
constexpr float kHeadingPosY = -1.57079637f;
constexpr float kArenaCornerNegX = kArenaCornerXA;
constexpr float kArenaCornerPosX = kArenaCornerXB;
constexpr float kArenaCornerNegY = kArenaCornerYA;
constexpr float kArenaCornerPosY = kArenaCornerYB;
constexpr double kEdgeLimitNegX = -580.0;
constexpr double kEdgeLimitPosX = 580.0;
constexpr double kEdgeLimitNegY = -300.0;
constexpr double kEdgeLimitPosY = 300.0;
// Tries of the away-from-players search and of one cluster member.
constexpr int32_t kAwayPointTries = 32;
constexpr int32_t kClusterTries = 4;
constexpr int32_t kPredictedShips = 4;

// ---- Patterns ----
constexpr float kWallMargin = 40.0f;
constexpr float kWallSpacing = 48.0f;
constexpr float kRingTurnDefault = 6.28318548f;  // g_ring_turn: a whole turn

// ---- Entity factory ----
constexpr float kShortSpacing = 30.0f;
constexpr float kSplitterScatter = 20.0f;
constexpr float kType16Scatter = 60.0f;
constexpr float kType16MinSeparation = 0.001f;
constexpr float kType14Speed = 180.0f;
constexpr float kLinkedPairLength = 140.0f;
constexpr float kLinkedPairLengthMax = 600.0f;
constexpr float kLinkedPairDamping = 0.96f;

// ---- Debug commands ----
constexpr float kDebugAwayDistance = 200.0f;
constexpr float kDebugInnerRing = 120.0f;
constexpr float kDebugOuterRing = 220.0f;
constexpr float kDebugRowStart = 60.0f;
constexpr int32_t kDebugSpawnTypeDefault = 19;

// ---- Pacing ----
constexpr float kEaseOffDelay = 2.0f;  // also the wave-cap multiplier, the deck's level offset, a level test
constexpr float kEaseOffShare = 0.4f;  // also a chance and an interval test of the side steps
constexpr float kRecoveryDelay = 3.0f;
constexpr float kTimeLeftHigh = 90.0f;
constexpr float kTimeLeftMid = 30.0f;
constexpr float kTimeLeftLow = 1.5f;  // also an interval multiplier of the side steps and a mode-4 level test
constexpr float kLossShareHigh = 0.25f;
constexpr float kLossShareMid = 0.55f;  // also the corner step's interval base and a step-choice chance
constexpr float kLossShareLow = 0.75f;

// ---- Spawn director ----
constexpr float kTimedEventPeriod = 20.0f;
constexpr float kUnitScale = 2.3283064365386962890625e-10f;  // 2^-32: a draw to [0, 1)

// ---- Mode 0 ----
constexpr float kCollectedPenalty = 0.25f;
constexpr float kWaveInterval = 3.0f;  // also the cap's base, a level band edge and mode 5's interval factor
constexpr float kSpawnSpacing = 200.0f;
constexpr float kWideSpacing = 280.0f;  // also a level threshold of the mode-1 steps
constexpr int32_t kBigWaveSize = 45;
constexpr int32_t kMidWaveSize = 25;

// ---- Modes 1, 3 to 7 ----
constexpr float kResetDelay = 2.0f;  // also band A's edge, the escalation's high test and a uses scale
constexpr float kEarlyReleaseLevel = 4.0f;  // also the corner step's closing multiplier
constexpr float kMode6Slope = 0.05f;
constexpr double kMode6MaxInterval = 3.0;
constexpr double kMode6MinInterval = 0.4;
constexpr float kMode4ClusterSlope = -0.25f;  // the cluster grows with the level
constexpr float kMode4Spread = 60.0f;
constexpr float kIntervalCeilingB = 2.5f;
constexpr double kIntervalMaxB = 2.5;
constexpr double kMode45MinInterval = 1.0;
constexpr float kMode5Slope = 0.05f;
constexpr float kMode3RatioLimit = 5.0f;
constexpr float kMode3AwayLevel2 = 5.0f;
constexpr float kMode3AwayLevel3 = 8.0f;
constexpr float kMode3AwayLevel16 = 6.0f;  // also the step of the level-up command
constexpr float kMode3AwayIntervalBase = 3.0f;
constexpr double kMode3AwayMaxInterval = 3.0;
constexpr float kMode3ClusterLevel2 = 3.0f;  // also the last uses scale of the escalation
constexpr float kMode3ClusterLevel3 = 6.0f;
constexpr float kMode3ClusterLevel16 = 9.0f;
constexpr float kMode3ClusterIntervalBase = 2.5f;
constexpr float kMode3Slope = 0.05f;
constexpr float kMode3Spread = 80.0f;
constexpr double kMode3MinInterval = 1.0;
constexpr float kIntervalFloorTest3 = 1.0f;

// ---- Mode 1 escalation ----
constexpr float kMainStep = 0.2f;  // also a menu chance
constexpr float kEscalateSlope = 0.1f;
constexpr float kEscalateFloorTest = 0.8f;
constexpr double kEscalateMaxInterval = 2.5;
constexpr double kEscalateMinInterval = 0.8;
constexpr float kBandELevel = 8.0f;
constexpr float kBandCChance3 = 0.8f;
constexpr float kMenuChance1 = 0.1f;
// The timed power-up's chance of the away point; also a menu and step-choice chance and the ring step's interval
// base.
constexpr float kPowerUpNearChance = 0.25f;
constexpr float kMenuChance4 = 0.85f;
constexpr float kExtraChanceA = 0.3f;
constexpr float kExtraChanceB = 0.25f;
constexpr float kStep4ChanceD = 0.5f;
constexpr float kPowerUpOffset = 100.0f;  // the timed power-up's distance from a ship, and a band-E level test
constexpr float kBandEExtraLevel0 = 9.0f;
constexpr float kBandEExtraLevel1 = 11.0f;
constexpr float kBandEExtraLevel2 = 14.0f;
constexpr float kBandEExtraLevel3 = 16.0f;
constexpr float kBandECornerLevel2 = 10.0f;
constexpr float kBandECornerLevel3 = 12.0f;
constexpr float kBandEBurstChance = 0.15f;
constexpr float kStep1ChanceE = 0.2f;
constexpr float kStep2ChanceE = 0.35f;
constexpr float kStep3ChanceE = 0.5f;
constexpr float kStep4ChanceE = 0.65f;
constexpr float kSideChoice1 = 0.2f;
constexpr float kSideChoice2 = 0.35f;
constexpr float kUsesScaleLow = 1.5f;
constexpr float kUsesScaleHigh = 1.5f;
constexpr float kUsesLevel4 = 400.0f;
constexpr float kVolleyLevel2 = 320.0f;
constexpr float kVolleyLevel3 = 360.0f;
constexpr float kVolleyLevel4 = 400.0f;

// ---- Mode 1 side steps ----
constexpr float kCornerSlope = 0.02f;
constexpr double kCornerMaxInterval = 0.6;
constexpr double kCornerMinInterval = 0.25;
constexpr float kCornerFourScale = 1.5f;
constexpr float kRingRadiusA = 150.0f;
constexpr float kRingRadiusB = 250.0f;
constexpr float kRingRadiusD = 350.0f;
constexpr float kRingLevel4 = 10.0f;
constexpr double kRingMaxInterval = 1.2;
constexpr double kSideMinInterval = 0.5;
constexpr float kVolleyIntervalBase = 2.0f;
constexpr double kVolleyMaxInterval = 2.0;
constexpr float kVolleyExtraLevel6 = 14.0f;
constexpr float kSideExtraLevel1 = 6.0f;
constexpr float kSideExtraLevel2 = 9.0f;
constexpr float kCornerBonusLevel3 = 12.0f;

}  // namespace ozu
