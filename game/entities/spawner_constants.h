// The spawner's title constants, by role. The title stores some values once for several unrelated roles (a spacing
// that is also a level threshold, a share that is also a chance); each further role has its own name here, defined
// from the stored value so that the two cannot drift apart.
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
constexpr float kHeadingNegY = 1.57079637f;
constexpr float kQuarterTurn = kHeadingNegY;  // turns the facing rows toward their centre line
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

// ---- Debug commands ----
constexpr float kDebugAwayDistance = 200.0f;
constexpr float kDebugInnerRing = 120.0f;
constexpr float kDebugOuterRing = 220.0f;
constexpr float kDebugRowStart = 60.0f;
constexpr int32_t kDebugSpawnTypeDefault = 19;
constexpr float kDebugRowSpacing = kShortSpacing;

// ---- Pacing ----
constexpr float kEaseOffDelay = 2.0f;
constexpr float kEaseOffShare = 0.4f;
constexpr float kRecoveryDelay = 3.0f;  // also the mode-1 interval after a lost ship
constexpr float kTimeLeftHigh = 90.0f;
constexpr float kTimeLeftMid = 30.0f;
constexpr float kTimeLeftLow = 1.5f;
constexpr float kLossShareHigh = 0.25f;
constexpr float kLossShareMid = 0.55f;
constexpr float kLossShareLow = 0.75f;

// ---- Spawn director ----
constexpr float kTimedEventPeriod = 20.0f;
constexpr float kUnitScale = 2.3283064365386962890625e-10f;  // 2^-32: a draw to [0, 1)

// ---- Mode 0 ----
constexpr float kCollectedPenalty = 0.25f;
constexpr float kWaveInterval = 3.0f;
constexpr float kSpawnSpacing = 200.0f;
constexpr float kWideSpacing = 280.0f;
constexpr int32_t kBigWaveSize = 45;
constexpr int32_t kMidWaveSize = 25;
// A wave is at most kWaveCapBase + kWaveCapStep x the last wave's size.
constexpr float kWaveCapBase = kWaveInterval;
constexpr float kWaveCapStep = kEaseOffDelay;

// ---- Modes 1, 3 to 7 ----
constexpr float kResetDelay = 2.0f;  // from a reset to the first step
constexpr float kEarlyReleaseLevel = 4.0f;
constexpr float kDeckLevelOffset = kEaseOffDelay;  // added to the level before it sets the tagged cards
// Modes 4 to 6 descend from one base, which is also mode 6's high test.
constexpr float kMode4To6IntervalBase = kRecoveryDelay;
constexpr float kMode6Slope = 0.05f;
constexpr float kMode6FloorTest = kEaseOffDelay;
constexpr double kMode6MaxInterval = 3.0;
constexpr double kMode6MinInterval = 0.4;
constexpr float kMode4FarCornerLevel = kTimeLeftLow;  // below it the cluster comes from a corner away from the ship
constexpr float kMode4ClusterSlope = -0.25f;          // the cluster grows with the level
constexpr float kMode4Spread = 60.0f;
constexpr float kIntervalCeilingB = 2.5f;
constexpr double kIntervalMaxB = 2.5;
constexpr double kMode45MinInterval = 1.0;
constexpr float kMode5Slope = 0.05f;
constexpr float kMode5IntervalScale = kWaveInterval;
constexpr float kMode5Type8Level = kEarlyReleaseLevel;
constexpr float kMode3RatioLimit = 5.0f;
constexpr float kMode5Type14Level = kMode3RatioLimit;
constexpr float kMode3AwayLevel22 = kWaveInterval;
constexpr float kMode3AwayLevel2 = 5.0f;
constexpr float kMode3AwayLevel3 = 8.0f;
constexpr float kMode3AwayLevel16 = 6.0f;
constexpr float kMode3AwayIntervalBase = 3.0f;
constexpr double kMode3AwayMaxInterval = 3.0;
constexpr float kMode3ClusterLevel2 = 3.0f;
constexpr float kMode3ClusterLevel3 = 6.0f;
constexpr float kMode3ClusterLevel16 = 9.0f;
constexpr float kMode3ClusterIntervalBase = 2.5f;
constexpr float kMode3Slope = 0.05f;
constexpr float kMode3Spread = 80.0f;
constexpr double kMode3MinInterval = 1.0;
constexpr float kIntervalFloorTest3 = 1.0f;
constexpr float kMode7WaitInterval = kResetDelay;    // between checks while mode 7's enemies live
constexpr float kMode7SpawnHalfSize = kWideSpacing;  // of the square around the arena centre
constexpr float kLevelUpStep = kMode3AwayLevel16;    // of the debug command

// ---- Mode 1 escalation ----
constexpr float kMainStep = 0.2f;
constexpr float kEscalateIntervalBase = kResetDelay;  // also its high test
constexpr float kEscalateSlope = 0.1f;
constexpr float kEscalateFloorTest = 0.8f;
constexpr double kEscalateMaxInterval = 2.5;
constexpr double kEscalateMinInterval = 0.8;
// Band edges (A from 0) and what bands A and B add to the interval.
constexpr float kBandALevel = kResetDelay;
constexpr float kBandBLevel = kWaveInterval;
constexpr float kBandCLevel = kEarlyReleaseLevel;
constexpr float kBandELevel = 8.0f;
constexpr float kBandADelay = kRecoveryDelay;
constexpr float kBandBDelay = kEaseOffDelay;
// The timed power-up's chance of the away point.
constexpr float kPowerUpNearChance = 0.25f;
constexpr float kBandAChance = kPowerUpNearChance;
constexpr float kBandCChance3 = 0.8f;
// The menu of bands D and E and its two extras.
constexpr float kMenuChance1 = 0.1f;
constexpr float kMenuChance2 = kMainStep;
constexpr float kMenuChance3 = kPowerUpNearChance;
constexpr float kMenuChance4 = 0.85f;
constexpr float kExtraChanceA = 0.3f;
constexpr float kExtraChanceB = 0.25f;
// Band D hands over to step 1 or step 4.
constexpr float kBandDSwitchLevel = kMode3RatioLimit;
constexpr float kBandDStep1Chance = kExtraChanceA;
constexpr float kStep4ChanceD = 0.5f;
// Band E's extras.
constexpr float kPowerUpOffset = 100.0f;  // the timed power-up's distance from a ship
constexpr float kBandEAllCornersChance = kExtraChanceB;
constexpr float kBandECornerTypeChance = kPowerUpNearChance;  // of type 3 at all four corners
constexpr float kBandEExtraLevel0 = 9.0f;
constexpr float kBandEExtraLevel1 = 11.0f;
constexpr float kBandEExtraLevel2 = 14.0f;
constexpr float kBandEExtraLevel3 = 16.0f;
constexpr float kBandECornerLevel1 = kPowerUpOffset;
constexpr float kBandECornerLevel2 = 10.0f;
constexpr float kBandECornerLevel3 = 12.0f;
constexpr float kBandECornerChance1 = kExtraChanceA;
constexpr float kBandECornerChance2 = kExtraChanceB;
constexpr float kBandECornerChance3 = kStep4ChanceD;
constexpr float kBandEType3Level = kBandECornerLevel2;
constexpr float kBandELateType3Level = kBandECornerLevel3;
constexpr float kBandEBurstChance = 0.15f;
// Band E's choice of the next step, and of the side steps' type and uses.
constexpr float kStep1ChanceE = 0.2f;
constexpr float kStep2ChanceE = 0.35f;
constexpr float kStep3ChanceE = 0.5f;
constexpr float kStep4ChanceE = 0.65f;
constexpr float kSideChoice1 = 0.2f;
constexpr float kSideChoice2 = 0.35f;
constexpr float kSideChoice3 = kLossShareMid;
constexpr float kRingTypeChance = kPowerUpNearChance;  // of type 12 in the rings' last choice
// Above kUsesGrowthLevel the uses of steps 1 and 3 grow with the level: step 1's are scaled by kUsesScaleLow below
// kUsesLevel1, kUsesScale2 below kUsesLevel2, and so on up to kUsesScaleTop; step 3's come from the volley levels.
constexpr float kUsesGrowthLevel = kWideSpacing;
constexpr float kUsesLevel1 = kMode3Spread;
constexpr float kUsesLevel2 = kBandECornerLevel2;
constexpr float kUsesLevel3 = kBandEExtraLevel2;
constexpr float kUsesLevel4 = 400.0f;
constexpr float kUsesScaleLow = 1.5f;
constexpr float kUsesScale2 = kEaseOffDelay;
constexpr float kUsesScale3 = kResetDelay;
constexpr float kUsesScaleHigh = 1.5f;
constexpr float kUsesScaleTop = kMode3ClusterLevel2;
constexpr float kVolleyLevel2 = 320.0f;
constexpr float kVolleyLevel3 = 360.0f;
constexpr float kVolleyLevel4 = 400.0f;

// ---- Mode 1 side steps ----
// Each interval is base - level x slope, limited by a high test (the base) and a low test.
constexpr float kCornerIntervalBase = kLossShareMid;
constexpr float kCornerSlope = 0.02f;
constexpr float kCornerFloorTest = kExtraChanceA;
constexpr double kCornerMaxInterval = 0.6;
constexpr double kCornerMinInterval = 0.25;
constexpr float kCornerIntervalScale = kUsesScaleLow;
constexpr float kCornerFourScale = 1.5f;                // type 4's interval and ring radii
constexpr float kCornerExitScale = kEarlyReleaseLevel;  // of the interval when the uses run out
constexpr float kRingIntervalBase = kPowerUpNearChance;
constexpr float kSideStepSlope = kEscalateSlope;  // of the rings and the corner volley
constexpr float kSideFloorTest = kEaseOffShare;   // of the rings and the corner volley
constexpr float kRingRadiusA = 150.0f;
constexpr float kRingRadiusB = 250.0f;
constexpr float kRingRadiusD = 350.0f;
constexpr float kRingLevel4 = 10.0f;
constexpr float kRingDCountScale = kUsesScaleHigh;
constexpr double kRingMaxInterval = 1.2;
constexpr double kSideMinInterval = 0.5;
constexpr float kVolleyIntervalBase = 2.0f;
constexpr double kVolleyMaxInterval = 2.0;
constexpr float kVolleyExtraLevel6 = 14.0f;
constexpr float kSideExtraLevel1 = 6.0f;
constexpr float kSideExtraLevel2 = 9.0f;
constexpr float kCornerType4Level = kBandECornerLevel3;
constexpr float kCornerBonusLevel3 = 12.0f;
constexpr float kCornerBonusChance = kEaseOffShare;  // of step 1's type-6 extra
constexpr float kSideRowsLevel = kWideSpacing;       // step 4 marches rows in below it, a full line from it on
// The rings, the corner volley and the side formation stretch the interval they leave behind.
constexpr float kSideExitScale = kTimeLeftLow;

}  // namespace ozu
