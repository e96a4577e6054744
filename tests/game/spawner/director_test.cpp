// The spawn director and the directors of modes 0, 1 and 3 to 7: dispatch, suspension, the timed-event
// countdown, the mode-0 waves, the interval and its early release, the death pause, the bands of the escalation
// and the corner draws of the C runtime.
#include <algorithm>
#include "draw/video_mode.h"
#include "enemies_a/charged_circle_enemy.h"
#include "entities/player_ship.h"
#include "entities/spawner_constants.h"
#include "spawner/scripted_mode.h"
#include "spawner/spawn_pacing.h"
#include "spawner/spawner_tunables.h"
#include "spawner_fixture.h"
#include "state/game_object.h"
#include "vos/crt/rand.h"

namespace ozu::test {
namespace {

class DirectorTest : public SpawnerTest {
 protected:
  DirectorTest() {
    g_game_object->rules.time_limit = 1000.0f;
    vos::crt::Srand(1);
  }
  void Mode(int32_t mode) { g_game_object->rules.mode = mode; }
  void Frame() { SpawnDirector::Update(ctx); }
  Mode1State& State() { return *g_mode1_state; }
};

TEST_F(DirectorTest, ModeTwoRunsTheScriptedStagesEvenWithoutShips) {
  Mode(2);
  const float elapsed = g_stage_board->elapsed;
  Frame();
  EXPECT_GT(float(g_stage_board->elapsed), elapsed);  // the board of phase 0 animates
  Mode(1);
  State().interval_timer = -1.0f;
  Frame();  // no ship: nothing
  EXPECT_TRUE(MadeObjects().empty());
  EXPECT_LT(float(State().interval_timer), 0.0f);
}

TEST_F(DirectorTest, SuspendedSwitchStopsDirectorsButNotTimedEvents) {
  NewTestShip(0.0f, 0.0f);
  g_game_object->rules.multiplayer = 1;
  g_game_object->score_count = 2;
  g_game_object->spawner_value = 0.01f;
  g_spawning_suspended->value = 1;
  Mode(0);
  g_spawner_pacing->start_delay = 0.0f;
  Frame();
  EXPECT_EQ(Cues(), std::vector<int64_t>{96});  // the timed power-up
  EXPECT_EQ(float(g_game_object->spawner_value), kTimedEventPeriod);
  EXPECT_TRUE(MadeObjects().empty());
  EXPECT_EQ(g_spawner_pacing->wave_count, 0);
}

TEST_F(DirectorTest, TimedEventCountdownNeedsTwoSlotsAndAMenuGame) {
  NewTestShip(0.0f, 0.0f);
  g_spawning_suspended->value = 1;
  struct Case {
    uint8_t option;
    int32_t slots;
  };
  for (const Case c : {Case{0, 2}, Case{1, 1}}) {
    g_game_object->rules.multiplayer = c.option;
    g_game_object->score_count = c.slots;
    g_game_object->spawner_value = 5.0f;
    Frame();
    EXPECT_EQ(float(g_game_object->spawner_value), 5.0f);
  }
}

TEST_F(DirectorTest, FirstWaveAndAnEightWave) {
  NewTestShip(0.0f, 0.0f);
  Mode(0);
  Frame();  // the start delay of 1.0 runs first
  EXPECT_TRUE(MadeObjects().empty());
  for (int i = 0; i < 60 && g_spawner_pacing->wave_count == 0; ++i) Frame();
  EXPECT_EQ(g_spawner_pacing->wave_count, 1);
  std::vector<std::string> first = MadeClasses();
  std::sort(first.begin(), first.end());
  EXPECT_EQ(first, (std::vector<std::string>{"EnemyType0", "EnemyType21"}));  // types 22, 1
  EXPECT_EQ(Cues().back(), 39);
  EXPECT_EQ(g_spawner_pacing->intensity, 2);
  EXPECT_EQ(float(g_spawner_pacing->wave_timer), kWaveInterval);

  ClearRecordedCalls();
  g_spawner_pacing->intensity = 3;  // caps the wave at 3 x kWaveCapStep + kWaveCapBase
  g_spawner_pacing->kill_weight = 6;
  g_spawner_pacing->wave_timer = 0.0f;
  Frame();
  // Remainders 8, 6, 4, 3, 2, 1: types 12, 2, 1, 22, 1, 22.
  EXPECT_EQ(MadeClasses(), (std::vector<std::string>{"EnemyType11", "EnemyType1", "EnemyType0", "EnemyType21",
                                                      "EnemyType0", "EnemyType21"}));
  EXPECT_EQ(g_spawner_pacing->intensity, 8);
  EXPECT_EQ(g_spawner_pacing->total_budget, 10);
}

TEST_F(DirectorTest, WaveSizes) {
  NewTestShip(0.0f, 0.0f);
  Mode(0);
  struct Case {
    int32_t kill_weight, collected, intensity, size;
  };
  const Case cases[] = {
      {0, 0, 0, 2},     // the first wave
      {30, 0, 4, 11},   // capped at 4 x 2 + 3
      {0, 0, 9, 9},     // never below the last wave
      {10, 20, 0, 3},   // 10 - 5 + 2, capped at 3
      {46, 0, 40, 46},  // a type-8 spawn first, then the 16..45 band
  };
  for (const Case& c : cases) {
    ClearRecordedCalls();
    SpawnPacing& p = *g_spawner_pacing;
    p.kill_weight = c.kill_weight - 2;
    p.collected = c.collected;
    p.intensity = c.intensity;
    p.start_delay = 0.0f;
    p.wave_timer = 0.0f;
    p.big_wave_cooldown = 1;  // no extra spawns
    p.mid_wave_cooldown = 1;
    if (c.kill_weight == 0) p.kill_weight = 0;
    Frame();
    EXPECT_EQ(p.intensity, c.size) << c.kill_weight;
  }
}

TEST_F(DirectorTest, ModeZeroExtrasKeepTheirCooldowns) {
  NewTestShip(0.0f, 0.0f);
  Mode(0);
  SpawnPacing& p = *g_spawner_pacing;
  p.start_delay = 0.0f;
  p.intensity = 50;
  p.wave_timer = 0.0f;
  Frame();
  EXPECT_EQ(p.big_wave_cooldown, 4);
  EXPECT_EQ(p.mid_wave_cooldown, 2);
  EXPECT_EQ(MadeClasses()[0], "EnemyType4");
  EXPECT_EQ(MadeClasses()[1], "EnemyType15");
  ClearRecordedCalls();
  p.wave_timer = 0.0f;
  Frame();
  EXPECT_EQ(p.big_wave_cooldown, 3);
  EXPECT_EQ(p.mid_wave_cooldown, 1);
  EXPECT_NE(MadeClasses()[0], "EnemyType4");
}

TEST_F(DirectorTest, ModeZeroStopsAtTheTimeLimit) {
  NewTestShip(0.0f, 0.0f);
  Mode(0);
  g_game_object->play_clock = 1000.0f;
  g_spawner_pacing->start_delay = 0.5f;
  Frame();
  EXPECT_EQ(float(g_spawner_pacing->start_delay), 0.5f);
}

TEST_F(DirectorTest, IntervalReachingExactlyZeroWaitsAFrame) {
  NewTestShip(0.0f, 0.0f);
  Mode(1);
  State().interval_timer = kTestFrameDelta;
  Frame();
  EXPECT_EQ(float(State().interval_timer), 0.0f);
  EXPECT_EQ(float(State().level), 0.0f);
  Frame();
  EXPECT_EQ(float(State().level), kMainStep);
  EXPECT_FALSE(MadeObjects().empty());
}

TEST_F(DirectorTest, EarlyReleaseAndTheDeathPause) {
  NewTestShip(0.0f, 0.0f);
  Mode(1);
  // No enemy alive: a 0.5-second pause while the level is low, none later.
  State().interval_timer = 2.0f;
  Frame();
  EXPECT_FLOAT_EQ(State().interval_timer, 0.5f - kTestFrameDelta);
  State().level = kEarlyReleaseLevel;
  State().interval_timer = 2.0f;
  Frame();  // released at once: the escalation has run
  EXPECT_FLOAT_EQ(State().level, kEarlyReleaseLevel + kMainStep);

  // A death restarts the interval and holds early release off until it has run out.
  State().interval_timer = 1.0f;
  *g_player_died = 1u;
  Frame();
  EXPECT_EQ(*g_player_died, 2u);
  EXPECT_FLOAT_EQ(State().interval_timer, kRecoveryDelay - kTestFrameDelta);
  Frame();
  EXPECT_FLOAT_EQ(State().interval_timer, kRecoveryDelay - 2 * kTestFrameDelta);
  State().interval_timer = kTestFrameDelta;
  Frame();
  EXPECT_EQ(*g_player_died, 0u);
}

TEST_F(DirectorTest, ModeFiveReleasesWhenNoMarkedEnemyIsLeft) {
  NewTestShip(0.0f, 0.0f);
  Mode(5);
  TestEntity* marked = NewTestEntity(ctx, 100.0f, 0.0f, 2);
  marked->base.base.flags = marked->base.base.flags | kFlagHostile;
  State().interval_timer = 3.0f;
  Frame();
  EXPECT_FLOAT_EQ(State().interval_timer, 3.0f - kTestFrameDelta);
  marked->base.base.kind = 3;  // no longer one of the marked kinds
  EXPECT_EQ(SpawnDirector::CountMarkedEnemies(), 0);
  Frame();  // released at once: the step has run
  EXPECT_EQ(float(State().level), 1.0f);
}

TEST_F(DirectorTest, ModeSevenMakesItsCountThenWaits) {
  NewTestShip(0.0f, 0.0f);
  Mode(7);
  g_game_object->rules.director_count = 3;
  State().interval_timer = -1.0f;
  Frame();
  EXPECT_EQ(MadeClasses(), (std::vector<std::string>{"EnemyType9", "EnemyType9", "EnemyType9"}));
  for (const Made& m : MadeObjects()) EXPECT_LE(std::abs(m.x), int64_t(kMode7SpawnHalfSize));
  *g_enemy_type9_count = 3;
  Frame();
  EXPECT_EQ(float(State().interval_timer), kMode7WaitInterval);
  EXPECT_EQ(MadeObjects().size(), 3u);
}

TEST_F(DirectorTest, RecipesOfModesThreeToSix) {
  NewTestShip(0.0f, 0.0f);
  struct Case {
    int32_t mode;
    float interval;
    std::vector<std::string> first;
  };
  const Case cases[] = {
      {6, float(kMode6MaxInterval), {"EnemyType1"}},
      {5, kMode5IntervalScale * float(kIntervalMaxB), {"EnemyType0", "EnemyType0", "EnemyType1", "EnemyType1"}},
      {4, float(kIntervalMaxB), {"EnemyType1", "EnemyType1", "EnemyType1", "EnemyType15"}},
      {3, float(kMode3AwayMaxInterval), {"EnemyType11"}},
  };
  for (const Case& c : cases) {
    SpawnDirector::Reset();
    ClearRecordedCalls();
    Mode(c.mode);
    State().interval_timer = -0.1f;
    Frame();
    EXPECT_EQ(float(State().level), 1.0f) << c.mode;
    EXPECT_FLOAT_EQ(State().interval_timer, c.interval) << c.mode;
    // Objects are listed in list order, not release order, so only the counts are compared.
    const std::vector<std::string> made = MadeClasses();
    ASSERT_GE(made.size(), c.first.size()) << c.mode;
    for (const std::string& name : c.first)
      EXPECT_GE(std::count(made.begin(), made.end(), name), std::count(c.first.begin(), c.first.end(), name))
          << c.mode << " " << name;
  }
  EXPECT_EQ(Cues().back(), 56);  // mode 3's step cue
}

TEST_F(DirectorTest, ModeFourWithoutAShipClustersAtTheCentre) {
  Mode(4);
  State().interval_timer = -0.1f;
  SpawnDirector::UpdateMode1(ctx, g_mode1_state.get());
  const std::vector<Made> made = MadeObjects();
  ASSERT_GE(made.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_LE(std::abs(made[i].x), int64_t(kMode4Spread)) << i;
}

TEST_F(DirectorTest, EscalationBands) {
  NewTestShip(0.0f, 0.0f);
  struct Case {
    float old_level;
    float interval;  // before the frame's own subtraction
  };
  const Case cases[] = {
      {0.0f, float(kEscalateMaxInterval) + kBandADelay},                     // band A adds
      {2.0f, (kEscalateIntervalBase - 2.0f * kEscalateSlope) + kBandBDelay},  // band B adds
      {3.0f, kEscalateIntervalBase - 3.0f * kEscalateSlope},                 // band C does not
  };
  for (const Case& c : cases) {
    Mode1State& s = State();
    s.level = c.old_level;
    s.step = 0;
    SpawnDirector::Mode1Escalate(ctx, &s);
    EXPECT_FLOAT_EQ(s.level, c.old_level + kMainStep);
    EXPECT_NEAR(float(s.interval_timer), c.interval, 1e-5f) << c.old_level;
  }
}

TEST_F(DirectorTest, SideStepsReturnToEscalation) {
  NewTestShip(0.0f, 0.0f);
  Mode1State& s = State();
  for (int32_t uses : {1, 0}) {
    s.step = kStepCorners;
    s.corner_type = 2;
    s.uses_left = uses;
    ClearRecordedCalls();
    SpawnDirector::Mode1Corners(ctx, &s);
    EXPECT_EQ(s.step, kStepEscalate);
    EXPECT_EQ(MadeClasses(), std::vector<std::string>(4, "EnemyType1"));
  }
  s.step = kStepRings;
  s.corner_type = 4;
  s.uses_left = 3;
  ClearRecordedCalls();
  SpawnDirector::Mode1Rings(ctx, &s);
  EXPECT_EQ(s.step, kStepEscalate);
  EXPECT_EQ(MadeClasses(), std::vector<std::string>(9, "EnemyType3"));
  EXPECT_EQ(s.uses_left, 3);

  s.interval_timer = -0.02f;
  ClearRecordedCalls();
  SpawnDirector::Mode1SideFormation(ctx, &s);
  EXPECT_FLOAT_EQ(s.interval_timer, -0.02f * kSideExitScale);
  EXPECT_EQ(s.step, kStepEscalate);
  EXPECT_FALSE(MadeObjects().empty());
}

TEST_F(DirectorTest, CornerDrawsUseTheRuntimeRandNotTheGameGenerator) {
  NewTestShip(0.0f, 0.0f);
  // Band E at a level that passes every corner test; find a seed whose run makes corner spawns of type 6 or
  // the type-8 bursts.
  for (uint32_t seed = 1; seed < 200; ++seed) {
    auto run = [&](uint32_t crt_seed) {
      RandomGenerator::Seed(g_random.get(), seed);
      vos::crt::Srand(crt_seed);
      ClearRecordedCalls();
      State().level = 20.0f;
      State().step = 0;
      SpawnDirector::Mode1Escalate(ctx, g_mode1_state.get());
      std::vector<Made> corners;
      for (const Made& m : MadeObjects())
        if (m.cls == "EnemyType5" || m.cls == "EnemyType7") corners.push_back(m);
      return std::make_pair(corners, Snapshot());
    };
    auto [a, generator_a] = run(1);
    if (a.empty()) continue;
    auto [b, generator_b] = run(12345);
    bool differ = a != b;
    for (uint32_t other = 2; !differ && other < 20; ++other) differ = run(other).first != a;
    EXPECT_TRUE(differ);
    EXPECT_EQ(std::memcmp(&generator_a, &generator_b, sizeof(RandomGenerator)), 0);
    return;
  }
  FAIL() << "no seed made corner spawns";
}

}  // namespace
}  // namespace ozu::test
