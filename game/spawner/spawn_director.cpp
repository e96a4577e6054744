/*
 * Decides on each update which enemies enter the arena. Update first runs the timed multiplayer
 * event, then hands over by rules.mode: mode 0 spends a budget on waves, mode 2 goes to the
 * scripted stages, and the rest share one Mode1State. Mode 0 sizes a wave from the counts gathered
 * in g_spawner_pacing since the last one. On the shared path a single interval timer says when to
 * spawn; modes 3 to 6 then derive the next interval from level and raise level by one.
 */
#include "spawner/spawn_director.h"

#include <cmath>

#include "cue/cue_playback.h"
#include "draw/video_mode.h"
#include "effects/arena_bounds.h"
#include "entities/entity.h"
#include "entities/entity_lists.h"
#include "entities/player_ship.h"
#include "entities/spawn_placement.h"
#include "entities/spawner_constants.h"
#include "foundation/random.h"
#include "foundation/random_spawn_position.h"
#include "spawner/enemy_classes.h"
#include "spawner/entity_factory.h"
#include "spawner/scripted_mode.h"
#include "spawner/spawn_pacing.h"
#include "spawner/spawn_patterns.h"
#include "spawner/spawner_tunables.h"
#include "state/game_flow.h"
#include "state/game_object.h"
#include "vos/ppc/guest_call.h"
#include "vos/ppc/ppc_ops.h"

namespace ozu {

namespace {
constexpr uint32_t kWaveCue = 39;
constexpr uint32_t kMode3StepCue = 56;

float Draw01() { return RandomFloat(g_random.get(), 1.0f); }
int32_t Trunc(float v) { return vos::GuestFctiwz(v); }
// base - level x slope with one rounding.
float Descend(float base, float level, float slope) { return std::fma(-level, slope, base); }
// The limited interval: the high value at or above the high test, the low value at or below the low test.
float Limit(float t, float high_test, double high_value, float low_test, double low_value) {
  // Tests and results are separate values, so a t just below the high test comes back as it is,
  // even where high_value differs from it.
  if (t >= high_test) return float(high_value);
  if (t <= low_test) return float(low_value);
  return t;
}

bool ModeIs(int32_t mode) { return g_game_object->rules.mode == mode; }
}  // namespace

void SpawnDirector::Update(vos::PPCContext& ctx) {
  GameObject& game = *g_game_object;
  // Placed ahead of the suspension test, so the timed event keeps its period while spawning is
  // suspended.
  if (!GameFlow::IsEnding() && game.rules.multiplayer && game.score_count >= 2 && AnyPlayerAlive()) {
    const float countdown = float(game.spawner_value) - float(*g_frame_delta);
    game.spawner_value = countdown;
    if (countdown <= 0.0f) {
      game.spawner_value = kTimedEventPeriod;
      UpdateTimedEvents();
    }
  }
  if (GameFlow::IsEnding()) return;
  if (g_spawning_suspended->value) return;
  const int32_t mode = game.rules.mode;
  // Tested before the check for living players: the stage machine must go on running when nobody
  // is alive, while the other modes stop spawning.
  if (mode == 2) {
    ScriptedMode::Update(ctx);
    return;
  }
  if (!AnyPlayerAlive()) return;
  if (mode == 0)
    UpdateMode0(ctx);
  else
    UpdateMode1(ctx, g_mode1_state.get());
}

void SpawnDirector::Reset() {
  // Resets the state of every path without looking at rules.mode, so nothing carries over when the
  // next game uses another mode.
  ResetIntroducedTypes();
  ResetMode1(g_mode1_state.get());
  ScriptedMode::Reset();
  ResetPacing();
}

// ---- Mode 0 ----

void SpawnDirector::SpawnOneMode0(vos::PPCContext& ctx, WaveState* wave, int32_t type) {
  if (type == 22) {
    SpawnAwayFromPlayers(ctx, 22, kWideSpacing);
  } else if (type == 1) {
    // Types 1 and 22 never use up the wave's special. For the others the special is tried first,
    // so the random number is drawn only while one is left; once spent, the rest of the wave is
    // placed away from the players.
    SpawnAwayFromPlayers(ctx, 1, kSpawnSpacing);
  } else if (wave->specials > 0 && Draw01() < 0.5f) {
    EdgeSpawnPoint point;
    PickPointNearEarliestPlayer(&point);
    EnemySpawner::CreateEntity(ctx, type, &point.x, 0, point.heading);
    wave->specials = wave->specials - 1;
  } else {
    SpawnAwayFromPlayers(ctx, type, kSpawnSpacing);
  }
}

namespace {

// The time limit not reached, the start delay past and the wave timer run out (at once once at most one enemy is
// left): the next wave is due.
bool WaveDue(const GameObject& game, SpawnPacing& p) {
  if (!(game.play_clock < game.rules.time_limit)) return false;
  const float delta = *g_frame_delta;
  // The wave timer stands still while the start delay is positive. Afterwards the delay just runs
  // on below zero, which does no harm because only its sign is tested.
  p.start_delay = float(p.start_delay) - delta;
  if (p.start_delay > 0.0f) return false;
  // With at most one enemy left the timer is cut to 0.5, not to zero, so a short pause remains
  // before the wave.
  if (p.wave_timer > 0.5f && *g_live_enemy_count <= 1) p.wave_timer = 0.5f;
  p.wave_timer = float(p.wave_timer) - delta;
  return !(p.wave_timer > 0.0f);
}

// The wave's budget: the kills since the last wave, less a share of what was collected, at least the last wave's
// and at most a cap that grows with it.
int32_t WaveBudget(const SpawnPacing& p) {
  const float collected = float(int32_t(p.collected));
  // With a kill weight of 30 and a truncated penalty of 5, n is 27. If the last wave was 20 and
  // the cap is 25, the result is 25. The cap is tested only when the floor did not apply.
  int32_t n = p.kill_weight - Trunc(collected * kCollectedPenalty) + 2;
  const int32_t cap = Trunc(std::fma(float(int32_t(p.intensity)), kWaveCapStep, kWaveCapBase));
  if (n < p.intensity)
    n = p.intensity;
  else if (n > cap)
    n = cap;
  return n;
}

// A big wave brings a type 5, a middling one a type 16, each then resting some waves.
void SpawnWaveLeaders(vos::PPCContext& ctx, SpawnPacing& p, int32_t n) {
  // A wave either counts down or may spawn, not both: a cooldown of 4 keeps the next four waves
  // without a type 5, and the fifth may bring one. The two leaders are independent of each other
  // and are not charged to the budget.
  if (p.big_wave_cooldown > 0) {
    p.big_wave_cooldown = p.big_wave_cooldown - 1;
  } else if (n > kBigWaveSize) {
    SpawnAwayFromPlayers(ctx, 5, kSpawnSpacing);
    p.big_wave_cooldown = 4;
  }
  if (p.mid_wave_cooldown > 0) {
    p.mid_wave_cooldown = p.mid_wave_cooldown - 1;
  } else if (n > kMidWaveSize) {
    SpawnAwayFromPlayers(ctx, 16, kSpawnSpacing);
    p.mid_wave_cooldown = 2;
  }
}

// Which of each pair of kinds a wave spawns next.
struct WaveAlternation {
  bool a = false, b = false, c = false, d = false;
};

// One step of a wave by the budget left (modulo 80), returning its cost: from 46 up a type 8 or, every other time,
// one each of the three smaller steps' kinds (8); from 16 a type 3 or 4 (4); from 6 a type 12 or 2 (2); below, a
// type 1 or 22 (1). Each pair alternates within a wave, starting with the first named.
int32_t SpawnWaveStep(vos::PPCContext& ctx, WaveState* wave, int32_t left, WaveAlternation& alt) {
  // The modulo makes a large budget fall through the small kinds and start again at the top. From
  // 100, r is 20 and 16 (types 3, 4), then 12, 10, 8 and 6 (types 12, 2, 12, 2), then 4 down to 0
  // (five single-cost spawns); at 79 the type 8 steps begin.
  const int32_t r = left % 80;
  if (r >= 46) {
    // The trio is charged 8, although its kinds cost 4 + 2 + 1 = 7 when spawned singly. It flips
    // the same flags as the smaller steps, so their alternation carries on from here.
    if (alt.d) {
      SpawnDirector::SpawnOneMode0(ctx, wave, alt.a ? 4 : 3);
      SpawnDirector::SpawnOneMode0(ctx, wave, alt.b ? 2 : 12);
      SpawnDirector::SpawnOneMode0(ctx, wave, alt.c ? 22 : 1);
      alt.a = !alt.a;
      alt.b = !alt.b;
      alt.c = !alt.c;
    } else {
      SpawnDirector::SpawnOneMode0(ctx, wave, 8);
    }
    alt.d = !alt.d;
    return 8;
  }
  if (r >= 16) {
    SpawnDirector::SpawnOneMode0(ctx, wave, alt.a ? 4 : 3);
    alt.a = !alt.a;
    return 4;
  }
  if (r >= 6) {
    SpawnDirector::SpawnOneMode0(ctx, wave, alt.b ? 2 : 12);
    alt.b = !alt.b;
    return 2;
  }
  SpawnDirector::SpawnOneMode0(ctx, wave, alt.c ? 22 : 1);
  alt.c = !alt.c;
  return 1;
}

}  // namespace

void SpawnDirector::UpdateMode0(vos::PPCContext& ctx) {
  GameObject& game = *g_game_object;
  SpawnPacing& p = *g_spawner_pacing;
  if (!WaveDue(game, p)) return;

  const int32_t n = WaveBudget(p);
  p.total_budget = p.total_budget + n;
  vos::GuestLocal<WaveState> wave(ctx);
  wave->budget = n;
  wave->specials = 1;
  SpawnWaveLeaders(ctx, p, n);
  WaveAlternation alternation;
  // No step costs more than what is left (8 needs 46, 4 needs 16, 2 needs 6), so spent lands
  // exactly on n.
  for (int32_t spent = 0; spent < n;) spent += SpawnWaveStep(ctx, wave.get(), n - spent, alternation);

  p.wave_timer = kWaveInterval;
  // Cleared only after WaveBudget has read them, so the next wave counts from here; intensity
  // keeps n as the next floor and as the base of the next cap.
  p.kill_weight = 0;
  p.collected = 0;
  p.intensity = n;
  p.wave_count = p.wave_count + 1;
  PlaySoundCue(kWaveCue);
}

void SpawnAwayDefault(vos::PPCContext& ctx, int32_t type) { SpawnAwayFromPlayers(ctx, type, kSpawnSpacing); }
void SpawnAwayWide(vos::PPCContext& ctx, int32_t type) { SpawnAwayFromPlayers(ctx, type, kWideSpacing); }

// ---- Every other mode ----

int32_t SpawnDirector::CountMarkedEnemies() {
  // Only hostile objects of these four kinds count; mode 5 ends its interval early once none is
  // left, whatever else is alive.
  int32_t count = 0;
  ForEachInList(kListEntities, [&](WorldObject* object) {
    const int32_t kind = object->kind;
    if (object->Has(kFlagHostile) && (kind == 2 || kind == 4 || kind == 9 || kind == 13)) ++count;
  });
  return count;
}

namespace {
void Mode6(vos::PPCContext& ctx, Mode1State* state) {
  SpawnAwayFromPlayers(ctx, 2, kWideSpacing);
  // Uses the level before it is raised. At level 0, t equals the base, which meets the high test
  // and gives the maximum interval.
  const float t = Descend(kMode4To6IntervalBase, state->level, kMode6Slope);
  state->level = float(state->level) + 1.0f;
  state->interval_timer = Limit(t, kMode4To6IntervalBase, kMode6MaxInterval, kMode6FloorTest, kMode6MinInterval);
}

void Mode7(vos::PPCContext& ctx, Mode1State* state) {
  if (*g_enemy_type9_count > 0) {
    state->interval_timer = kMode7WaitInterval;
    return;
  }
  // The timer stays below zero: the next frame sees the new enemies and waits.
  for (int32_t i = 0; i < g_game_object->rules.director_count; ++i) {
    const uint32_t memory = vos::GuestNew(140);
    // A failed allocation skips that one enemy. If none could be made, the count stays 0 and the
    // timer negative, so the next update tries again.
    if (!memory) continue;
    be<float> position[2];
    RandomSpawnPosition(position, g_random.get(), kMode7SpawnHalfSize);
    EnemyType9::Construct(ctx, vos::GuestToHost<EnemyType9>(memory), position);
  }
}

void Mode4(vos::PPCContext& ctx, Mode1State* state) {
  be<float> centre[2] = {0.0f, 0.0f};
  if (state->level < kMode4FarCornerLevel && !g_game_object->rules.multiplayer) {
    // Early on the cluster comes from a corner outside the ship's own quadrant (the tenth draw stands).
    if (WorldObject* ship = FindEarliestPlayer()) {
      for (int32_t attempt = 0; attempt < 10; ++attempt) {
        GetArenaCorner(centre, RandomGenerator::Next(g_random.get()) & 3);
        // A corner is accepted if either coordinate differs in sign from the ship's: for a ship at
        // (100, 50) only the corner with both coordinates positive is drawn again.
        if ((centre[0] > 0.0f) != (ship->x > 0.0f) || (centre[1] > 0.0f) != (ship->y > 0.0f)) break;
      }
    }
  } else {
    GetArenaCorner(centre, RandomGenerator::Next(g_random.get()) & 3);
  }
  // The number passed is 3 at level 0 and shifts by one whenever the product passes a whole
  // number. With no ship found, centre is still the origin.
  SpawnClusterAt(ctx, 2, centre, 3 - Trunc(float(state->level) * kMode4ClusterSlope), kMode4Spread);
  // Level moves in whole steps from 0, so levels 0 and 1 bring a type 16, 2 does not, 3 and 4 do
  // again, and so on.
  if (Trunc(state->level) % 3 < 2) SpawnAwayFromPlayers(ctx, 16, kWideSpacing);
  const float t = Descend(kMode4To6IntervalBase, state->level, 0.5f);
  state->level = float(state->level) + 1.0f;
  state->interval_timer = Limit(t, kIntervalCeilingB, kIntervalMaxB, 1.0f, kMode45MinInterval);
}

void Mode5(vos::PPCContext& ctx, Mode1State* state) {
  const float level = state->level;
  const int32_t n = Trunc(level * kMode5Slope);
  // Runs 2 - n times: two passes while the product truncates to 0, one pass when n is 1.
  for (int32_t i = n; i < 2; ++i) {
    SpawnAwayFromPlayers(ctx, 1, kSpawnSpacing);
    SpawnAwayFromPlayers(ctx, 1, kSpawnSpacing);
    SpawnAwayFromPlayers(ctx, 2, kSpawnSpacing);
    SpawnAwayFromPlayers(ctx, 2, kSpawnSpacing);
    if (level > kMode5Type8Level) SpawnAwayFromPlayers(ctx, 8, kSpawnSpacing);
    if (level > kMode5Type14Level) SpawnAwayFromPlayers(ctx, 14, kSpawnSpacing);
  }
  const float t = Descend(kMode4To6IntervalBase, level, 0.5f);
  state->level = level + 1.0f;
  // Scaled after limiting, so the upper and lower bounds are scaled as well.
  state->interval_timer = kMode5IntervalScale * Limit(t, kIntervalCeilingB, kIntervalMaxB, 1.0f, kMode45MinInterval);
}

void Mode3(vos::PPCContext& ctx, Mode1State* state) {
  const float level = state->level;
  // Average collected per step, counting this one: 30 collected at level 4 gives 30 / 5 = 6. The
  // added 1 also keeps level 0 from dividing by zero.
  const float ratio = float(int32_t(g_spawner_pacing->collected)) / float(1.0f + level);
  const bool away = ratio <= kMode3RatioLimit;
  // Has to come before the test of last_tag, which this call sets for the card just drawn.
  const int32_t side = SpawnDeck::Draw(&state->deck);
  // The rows need both a low ratio and an untagged card; a tag alone is enough to bring the line
  // of type 13, while the extra spawns below still follow the ratio.
  if (away && !state->deck.last_tag)
    SpawnRowsAlongSide(ctx, 12, side, state->deck.alternate);
  else
    SpawnLineAlongSide(ctx, 13, side, 0);
  float t, high;
  double high_value;
  if (away) {
    if (level > kMode3AwayLevel22) SpawnAwayFromPlayers(ctx, 22, kSpawnSpacing);
    if (level > kMode3AwayLevel2) SpawnAwayFromPlayers(ctx, 2, kSpawnSpacing);
    if (level > kMode3AwayLevel3) SpawnAwayFromPlayers(ctx, 3, kSpawnSpacing);
    if (level > kMode3AwayLevel16) SpawnAwayFromPlayers(ctx, 16, kWideSpacing);
    t = Descend(kMode3AwayIntervalBase, level, kMode3Slope);
    high = kMode3AwayIntervalBase;
    high_value = kMode3AwayMaxInterval;
  } else {
    be<float> corner[2];
    SpawnClusterAt(ctx, 22, NearestCornerToEarliestPlayer(corner), 1, kMode3Spread);
    if (level > kMode3ClusterLevel2) SpawnClusterAt(ctx, 2, NearestCornerToEarliestPlayer(corner), 1, kMode3Spread);
    if (level > kMode3ClusterLevel3) SpawnClusterAt(ctx, 3, NearestCornerToEarliestPlayer(corner), 1, kMode3Spread);
    if (level > kMode3ClusterLevel16) SpawnAwayFromPlayers(ctx, 16, kWideSpacing);
    t = Descend(kMode3ClusterIntervalBase, level, kMode3Slope);
    high = kIntervalCeilingB;
    high_value = kIntervalMaxB;
  }
  state->level = level + 1.0f;
  state->interval_timer = Limit(t, high, high_value, kIntervalFloorTest3, kMode3MinInterval);
  PlaySoundCue(kMode3StepCue);
}
}  // namespace

void SpawnDirector::UpdateMode1(vos::PPCContext& ctx, Mode1State* state) {
  uint32_t died = *g_player_died;
  // g_player_died goes from 1 (a death not yet handled) to 2 (recovering) and back to 0 when the
  // timer runs out. While it is not 0 the early releases below are blocked, so the recovery delay
  // runs in full even in an empty arena.
  if (died == 1) {
    state->interval_timer = kRecoveryDelay;
    *g_player_died = 2u;
    died = 2;
  }
  if (ModeIs(5)) {
    if (state->interval_timer > 0.0f && CountMarkedEnemies() == 0 && died == 0) state->interval_timer = 0.0f;
  } else if (state->interval_timer > 0.5f && *g_live_enemy_count == 0 && died == 0) {
    // Below the early level a rest of 0.5 is kept; later the timer drops to 0, and the subtraction
    // below takes it under zero in the same update if any time has passed.
    state->interval_timer = state->level < kEarlyReleaseLevel ? 0.5f : 0.0f;
  }
  state->interval_timer = float(state->interval_timer) - float(*g_frame_delta);
  if (state->interval_timer <= 0.0f && *g_player_died == 2u) *g_player_died = 0u;
  // Strictly below zero: a timer at exactly 0 ends the recovery above but spawns only on a later
  // update.
  if (!(state->interval_timer < 0.0f)) return;

  switch (int32_t(g_game_object->rules.mode)) {
    case 6: Mode6(ctx, state); return;
    case 7: Mode7(ctx, state); return;
    case 4: Mode4(ctx, state); return;
    case 5: Mode5(ctx, state); return;
    case 3: Mode3(ctx, state); return;
    default: break;
  }
  // Reached by mode 1 and any other mode not listed above. ResetMode1 starts the sequence at
  // kStepEscalate; a step without a case spawns nothing and leaves the timer negative.
  switch (int32_t(state->step)) {
    case kStepEscalate: Mode1Escalate(ctx, state); break;
    case kStepCorners: Mode1Corners(ctx, state); break;
    case kStepRings: Mode1Rings(ctx, state); break;
    case kStepCornerVolley: Mode1CornerVolley(ctx, state); break;
    case kStepSideFormation: Mode1SideFormation(ctx, state); break;
    default: break;
  }
}

VOS_GUEST_FUNCTION(SpawnDirector::Update);
VOS_GUEST_FUNCTION(SpawnDirector::Reset);
VOS_GUEST_FUNCTION(SpawnDirector::SpawnOneMode0);
VOS_GUEST_FUNCTION(SpawnDirector::UpdateMode0);
VOS_GUEST_FUNCTION(SpawnAwayDefault);
VOS_GUEST_FUNCTION(SpawnAwayWide);
VOS_GUEST_FUNCTION(SpawnDirector::CountMarkedEnemies);
VOS_GUEST_FUNCTION(SpawnDirector::UpdateMode1);

}  // namespace ozu
