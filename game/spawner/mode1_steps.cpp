// Mode 1's step machine: the escalation step (0) and the four side steps (1 corners, 2 rings, 3 corner volley,
// 4 side formation) that it hands over to for a while.
#include <cmath>

#include "cue/cue_playback.h"
#include "entities/spawner_constants.h"
#include "foundation/random.h"
#include "spawner/entity_factory.h"
#include "spawner/spawn_director.h"
#include "spawner/spawn_patterns.h"
#include "vos/crt/rand.h"
#include "vos/ppc/guest_call.h"
#include "vos/ppc/ppc_ops.h"

namespace ozu {

namespace {
constexpr uint32_t kSideStepCue = 65;

// Both draw helpers take from g_random, so adding, dropping or reordering a draw shifts the
// outcome of every later one in the sequence.
float Draw01() { return RandomFloat(g_random.get(), 1.0f); }
float UnitDraw() { return float(RandomGenerator::Next(g_random.get())) * kUnitScale; }
// The corner choices come from the C runtime's generator, so they leave g_random's sequence alone.
int32_t RandomCorner() { return vos::crt::Rand() % 4; }
// Gives base - level * slope with a single rounding, since std::fma multiplies and adds in one
// step. With base 10, level 2 and slope 0.5 the result is 9.
float Descend(float base, float level, float slope) { return std::fma(-level, slope, base); }
// Not a plain clamp: the bounds tested and the values returned are separate arguments, so the
// result can jump where a test is met. The high test comes first, and between the two tests t
// passes through unchanged.
float Limit(float t, float high_test, double high_value, float low_test, double low_value) {
  if (t >= high_test) return float(high_value);
  if (t <= low_test) return float(low_value);
  return t;
}
void SpawnW(vos::PPCContext& ctx, int32_t type) { SpawnAwayFromPlayers(ctx, type, kWideSpacing); }
void SpawnD(vos::PPCContext& ctx, int32_t type) { SpawnAwayFromPlayers(ctx, type, kSpawnSpacing); }
void SpawnD(vos::PPCContext& ctx, int32_t type, int32_t times) {
  for (int32_t i = 0; i < times; ++i) SpawnD(ctx, type);
}

// Bands D and E both open with the menu and the two extras.
void MenuAndExtras(vos::PPCContext& ctx) {
  // One draw picks one of five rows. The thresholds are tested in turn, so a row's chance is the
  // gap between its threshold and the one before it, and the last row takes the rest.
  const float r = Draw01();
  if (r < kMenuChance1) {
    SpawnW(ctx, 22), SpawnW(ctx, 1), SpawnD(ctx, 2);
  } else if (r < kMenuChance2) {
    SpawnW(ctx, 1), SpawnW(ctx, 1), SpawnD(ctx, 12);
  } else if (r < kMenuChance3) {
    SpawnW(ctx, 2), SpawnW(ctx, 2), SpawnD(ctx, 16);
  } else if (r < kMenuChance4) {
    SpawnW(ctx, 22), SpawnD(ctx, 12), SpawnD(ctx, 4);
  } else {
    SpawnW(ctx, 22), SpawnW(ctx, 22), SpawnD(ctx, 5);
  }
  // The second draw, which picks the type, is made only when the first one passes, so the number
  // of draws used here varies from two to four.
  if (Draw01() < kExtraChanceA) SpawnW(ctx, Draw01() < 0.5f ? 3 : 12);
  if (Draw01() < kExtraChanceB) SpawnD(ctx, Draw01() < 0.5f ? 1 : 22);
}

// The level tests are independent, not a chain, so extras add up as the level climbs. Where a test
// is joined to a draw by &&, no draw is used until the level is high enough.
void BandEExtras(vos::PPCContext& ctx, float level) {
  if (Draw01() < kBandEAllCornersChance) SpawnAtAllCorners(ctx, Draw01() < kBandECornerTypeChance ? 3 : 8);
  if (level > kBandEExtraLevel0) SpawnD(ctx, Draw01() < 0.5f ? 2 : 3);
  if (level > kBandECornerLevel1 && Draw01() < kBandECornerChance1) SpawnAtCorner(ctx, 6, RandomCorner());
  if (level > kBandECornerLevel2 && Draw01() < kBandECornerChance2) SpawnAtCorner(ctx, 6, RandomCorner());
  if (level > kBandECornerLevel3 && Draw01() < kBandECornerChance3) SpawnAtCorner(ctx, 6, RandomCorner());
  if (level > kBandEExtraLevel1) SpawnD(ctx, 2);
  if (level > kBandEType3Level) SpawnD(ctx, 3);
  if (level > kBandEExtraLevel2) SpawnD(ctx, 4);
  if (level > kBandEExtraLevel3) SpawnD(ctx, 2);
  if (level > kBandELateType3Level) SpawnD(ctx, 3);
  if (Draw01() < kBandEBurstChance) {
    for (int burst = 0; burst < 2; ++burst) {
      // The corner is chosen once per burst, so its three enemies start from the same point. The
      // two bursts choose separately and may land on the same corner.
      be<float> corner[2];
      GetArenaCorner(corner, uint32_t(RandomCorner()));
      for (int i = 0; i < 3; ++i) EnemySpawner::CreateEntity(ctx, 8, corner, 0, 0.0f);
    }
  }
}

// Decides which step follows. When r reaches kStep4ChanceE or more, no branch is taken: the step
// stays at escalation and the interval set by Mode1Escalate stands.
void BandEChoice(Mode1State* state, float level) {
  const float r = Draw01();
  if (r < kStep1ChanceE) {
    // Replaces the interval that Mode1Escalate has just worked out, so the side step starts after
    // 1.0 whatever the level.
    state->interval_timer = 1.0f;
    state->step = kStepCorners;
    const float r2 = Draw01();
    int32_t type, uses;
    if (r2 < kSideChoice1) type = 3, uses = 10;
    else if (r2 < kSideChoice2) type = 4, uses = 8;
    else if (r2 < kSideChoice3) type = 8, uses = 6;
    else type = 2, uses = 20;
    // Past this level the number of corner uses grows by a factor chosen by level. The product is
    // cut toward zero: with a factor of 1.25, 6 uses would become 7.5 and then 7.
    if (level > kUsesGrowthLevel) {
      const float s = level < kUsesLevel1   ? kUsesScaleLow
                      : level < kUsesLevel2 ? kUsesScale2
                      : level < kUsesLevel3 ? kUsesScale3
                      : level < kUsesLevel4 ? kUsesScaleHigh
                                            : kUsesScaleTop;
      uses = vos::GuestFctiwz(float(uses) * s);
    }
    state->corner_type = type;
    state->uses_left = uses;
    PlaySoundCue(kSideStepCue);
  } else if (r < kStep2ChanceE) {
    state->interval_timer = 1.0f;
    state->step = kStepRings;
    const float r2 = Draw01();
    // For the ring step uses_left is a size, not a number of repeats: Mode1Rings makes one ring of
    // that many and one of twice as many, so 7 here means 7 and 14.
    if (r2 < kSideChoice1) state->corner_type = 3, state->uses_left = 7;
    else if (r2 < kSideChoice2) state->corner_type = 4, state->uses_left = 4;
    else if (r2 < kSideChoice3) state->corner_type = 2, state->uses_left = 12;
    else state->uses_left = 8, state->corner_type = r2 < kRingTypeChance ? 12 : 8;
  } else if (r < kStep3ChanceE) {
    state->step = kStepCornerVolley;
    state->interval_timer = 1.0f;
    // Here uses_left counts volleys, from 1 up to 5 by level. The type is not set because
    // Mode1CornerVolley uses fixed ones.
    state->uses_left = 1;
    if (level > kUsesGrowthLevel) {
      state->uses_left = level < kVolleyLevel2 ? 2 : level < kVolleyLevel3 ? 3 : level < kVolleyLevel4 ? 4 : 5;
    }
  } else if (r < kStep4ChanceE) {
    // Only the step changes, so the formation waits out the interval that Mode1Escalate set.
    state->step = kStepSideFormation;
  }
}
}  // namespace

// The only step that raises the level; the side steps just read it. Each call adds kMainStep, sets
// the next interval, then spawns for the one band the new level falls in.
void SpawnDirector::Mode1Escalate(vos::PPCContext& ctx, Mode1State* state) {
  const float old = state->level;
  const float level = old + kMainStep;
  state->level = level;
  // The interval comes from the level before the raise, while the band tests below use the level
  // after it.
  const float t = Descend(kEscalateIntervalBase, old, kEscalateSlope);
  state->interval_timer =
      Limit(t, kEscalateIntervalBase, kEscalateMaxInterval, kEscalateFloorTest, kEscalateMinInterval);

  if (level < kBandALevel) {  // band A
    SpawnW(ctx, 1);
    SpawnW(ctx, 22);
    SpawnW(ctx, UnitDraw() < kBandAChance ? 22 : 12);
    // The band's delay is added on top of the limited interval, so it can carry the total beyond
    // kEscalateMaxInterval.
    state->interval_timer = float(state->interval_timer) + kBandADelay;
    return;
  }
  if (level < kBandBLevel) {  // band B
    for (int i = 0; i < 3; ++i) SpawnW(ctx, 22);
    SpawnW(ctx, UnitDraw() < 0.5f ? 22 : 12);
    SpawnD(ctx, 2);
    SpawnD(ctx, 1);
    SpawnD(ctx, 1);
    state->interval_timer = float(state->interval_timer) + kBandBDelay;
    return;
  }
  if (level < kBandCLevel) {  // band C
    const float r = Draw01();
    // A single draw splits three ways: below 0.5 gives type 2, from there to kBandCChance3 type 3,
    // and the rest type 4.
    SpawnD(ctx, r < 0.5f ? 2 : r < kBandCChance3 ? 3 : 4);
    SpawnD(ctx, 1);
    SpawnW(ctx, 22);
    return;
  }
  MenuAndExtras(ctx);
  if (level < kBandELevel) {  // band D
    // Side steps open up only above this level. Unlike band E, the escalation interval is kept and
    // the uses are fixed at 5 or 10, with no growth by level.
    if (level > kBandDSwitchLevel) {
      const float r = Draw01();
      if (r < kBandDStep1Chance) {
        state->step = kStepCorners;
        if (Draw01() < 0.5f)
          state->corner_type = 3, state->uses_left = 5;
        else
          state->corner_type = 2, state->uses_left = 10;
        PlaySoundCue(kSideStepCue);
      } else if (r < kStep4ChanceD) {
        state->step = kStepSideFormation;
      }
    }
    return;
  }
  BandEExtras(ctx, level);  // band E
  BandEChoice(state, level);
}

// Fires one round at the corners per call and stays in this step until uses_left runs out.
void SpawnDirector::Mode1Corners(vos::PPCContext& ctx, Mode1State* state) {
  const float level = state->level;
  float interval = Limit(Descend(kCornerIntervalBase, level, kCornerSlope), kCornerIntervalBase, kCornerMaxInterval,
                         kCornerFloorTest, kCornerMinInterval) *
                   kCornerIntervalScale;
  if (state->corner_type == 4) interval = interval * kCornerFourScale;
  state->interval_timer = interval;
  state->uses_left = state->uses_left - 1;
  // The last use lengthens or shortens the interval by the exit factor and hands back to
  // escalation, but the spawns below still run. A start of 5 therefore gives five rounds, the
  // fifth on the call that reaches 0.
  if (state->uses_left <= 0) {
    state->interval_timer = float(state->interval_timer) * kCornerExitScale;
    state->step = kStepEscalate;
  }
  SpawnAtAllCorners(ctx, state->corner_type);
  if (level > kSideExtraLevel1) SpawnD(ctx, 2);
  if (level > kSideExtraLevel2) SpawnD(ctx, 3);
  if (level > kCornerType4Level && UnitDraw() < 0.5f) SpawnD(ctx, 4);
  if (level > kCornerBonusLevel3 && UnitDraw() < kCornerBonusChance) SpawnD(ctx, 6);
}

// Does all its work in one call and returns to escalation; uses_left is read as a ring size and
// never counted down.
void SpawnDirector::Mode1Rings(vos::PPCContext& ctx, Mode1State* state) {
  const float level = state->level;
  // The factor that scales the corner interval for type 4 serves here as a radius factor, so
  // changing it alters both steps.
  const float scale = state->corner_type == 4 ? kCornerFourScale : 1.0f;
  state->interval_timer = Limit(Descend(kRingIntervalBase, level, kSideStepSlope), kRingIntervalBase,
                                kRingMaxInterval, kSideFloorTest, kSideMinInterval);
  const int32_t type = state->corner_type, uses = state->uses_left;
  SpawnRingAroundEarliestPlayer(ctx, type, uses, kRingRadiusA * scale);
  SpawnRingAroundEarliestPlayer(ctx, type, 2 * uses, kRingRadiusB * scale);
  if (level > kSideExtraLevel1) SpawnD(ctx, 2, 2);
  if (level > kSideExtraLevel2) SpawnD(ctx, 3, 2);
  if (level > kCornerBonusLevel3) SpawnD(ctx, 4, 3);
  if (level > kRingLevel4)
    SpawnRingAroundEarliestPlayer(ctx, type, vos::GuestFctiwz(float(uses) * kRingDCountScale), kRingRadiusD * scale);
  state->interval_timer = float(state->interval_timer) * kSideExitScale;
  state->step = kStepEscalate;
}

// Repeats until uses_left is spent; the closing call adds type 5 at the corners on top of its
// normal volley.
void SpawnDirector::Mode1CornerVolley(vos::PPCContext& ctx, Mode1State* state) {
  const float level = state->level;
  state->interval_timer = Limit(Descend(kVolleyIntervalBase, level, kSideStepSlope), kVolleyIntervalBase,
                                kVolleyMaxInterval, kSideFloorTest, kSideMinInterval);
  SpawnAtAllCorners(ctx, 2);
  SpawnAtAllCorners(ctx, 4);
  SpawnAtAllCorners(ctx, 3);
  if (level > kSideExtraLevel1) SpawnD(ctx, 2, 2);
  if (level > kSideExtraLevel2) SpawnD(ctx, 3, 2);
  if (level > kCornerBonusLevel3) SpawnD(ctx, 4, 3);
  if (level > kVolleyExtraLevel6) SpawnD(ctx, 6, 3);
  state->uses_left = state->uses_left - 1;
  if (state->uses_left <= 0) {
    SpawnAtAllCorners(ctx, 5);
    state->interval_timer = float(state->interval_timer) * kSideExitScale;
    state->step = kStepEscalate;
  }
}

void SpawnDirector::Mode1SideFormation(vos::PPCContext& ctx, Mode1State* state) {
  if (state->level < kSideRowsLevel) {
    // Read before the draw because a shuffle flips this byte. The rows get the value that stood
    // before any shuffle the draw sets off.
    const uint8_t alternate = state->deck.alternate;
    const int32_t side = SpawnDeck::Draw(&state->deck);
    SpawnRowsAlongSide(ctx, 12, side, alternate);
  } else {
    const int32_t side = SpawnDeck::Draw(&state->deck);
    SpawnLineAlongSide(ctx, 12, side, 0);
  }
  // The interval left over from the expiry is 0 or below, so step 0 follows within a frame or so.
  state->interval_timer = float(state->interval_timer) * kSideExitScale;
  state->step = kStepEscalate;
}

VOS_GUEST_FUNCTION(SpawnDirector::Mode1Escalate);
VOS_GUEST_FUNCTION(SpawnDirector::Mode1Corners);
VOS_GUEST_FUNCTION(SpawnDirector::Mode1Rings);
VOS_GUEST_FUNCTION(SpawnDirector::Mode1CornerVolley);
VOS_GUEST_FUNCTION(SpawnDirector::Mode1SideFormation);

}  // namespace ozu
