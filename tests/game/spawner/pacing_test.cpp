// The pacing record: kill weights, ease-off, the player-lost paths and what survives a reset.
#include "entities/spawner_constants.h"
#include "spawner/spawn_pacing.h"
#include "spawner_fixture.h"
#include "state/game_object.h"

namespace ozu::test {
namespace {

using PacingTest = SpawnerTest;

TEST_F(PacingTest, ResetValues) {
  SpawnPacing& p = *g_spawner_pacing;
  EXPECT_EQ(float(p.wave_timer), 0.0f);
  EXPECT_EQ(float(p.start_delay), 1.0f);
  EXPECT_EQ(p.intensity, 0);
  EXPECT_EQ(p.total_budget, 0);
}

TEST_F(PacingTest, KillWeightsByKind) {
  const std::pair<int32_t, int32_t> cases[] = {{2, 2}, {22, 2}, {6, 4}, {9, 4}, {13, 8}, {18, 1},
                                               {33, 1}, {3, 0},  {24, 0}, {1, 0}, {40, 0}};
  for (auto [kind, weight] : cases) {
    g_spawner_pacing->kill_weight = 5;
    CountKillByKind(NewWorldObject(0.0f, 0.0f, kind));
    EXPECT_EQ(g_spawner_pacing->kill_weight, 5 + weight) << kind;
  }
  CountKillByKind(nullptr);
  EXPECT_EQ(g_spawner_pacing->kill_weight, 5);
}

TEST_F(PacingTest, EaseOffTakesAShareCappedAtTen) {
  const std::pair<int32_t, int32_t> cases[] = {{0, 0}, {100, 90}, {20, 12}, {1, 1}};
  for (auto [before, after] : cases) {
    SpawnPacing& p = *g_spawner_pacing;
    p.intensity = before;
    p.kill_weight = 7;
    p.collected = 3;
    p.wave_timer = 2.0f;
    SpawnDirector::EaseOff();
    EXPECT_EQ(p.intensity, after) << before;
    EXPECT_EQ(p.kill_weight, 0);
    EXPECT_EQ(p.collected, 0);
    EXPECT_EQ(float(p.wave_timer), 0.0f);
    EXPECT_EQ(float(p.start_delay), kEaseOffDelay);
  }
}

TEST_F(PacingTest, LastShipLostInAMenuGameOnlyLowersIntensity) {
  g_game_object->rules.multiplayer = 1;
  g_game_object->record_count = 2;  // records without ships count as lost
  const std::pair<int32_t, int32_t> cases[] = {{30, 10}, {50, 25}, {12, 0}};
  for (auto [before, after] : cases) {
    SpawnPacing& p = *g_spawner_pacing;
    p.intensity = before;
    p.kill_weight = 4;
    p.wave_timer = 1.5f;
    SpawnDirector::OnPlayerLost();
    EXPECT_EQ(p.intensity, after) << before;
    EXPECT_EQ(p.kill_weight, 4);
    EXPECT_EQ(float(p.wave_timer), 1.5f);
  }
}

TEST_F(PacingTest, ShipLostTakesAShareByTimeLeft) {
  TestShip* alive = NewTestShip(0.0f, 0.0f);
  g_game_object->rules.multiplayer = 1;  // another ship lives: the time-left path anyway
  g_game_object->record_count = 1;
  g_game_object->records[0].ship = vos::HostToGuest(alive);
  g_game_object->rules.time_limit = 200.0f;
  struct Case {
    float clock;
    int32_t intensity, after;
  };
  const Case cases[] = {
      {100.0f, 40, 30},  // 100 left: the high share 0.25
      {150.0f, 40, 18},  // 50 left: 0.55
      {199.0f, 40, 10},  // 1 left: 0.75
      {190.0f, 40, 20},  // 10 left: 0.5
      {150.0f, 100, 70},  // the cap of 30
  };
  for (const Case& c : cases) {
    g_game_object->play_clock = c.clock;
    g_spawner_pacing->intensity = c.intensity;
    g_spawner_pacing->kill_weight = 9;
    SpawnDirector::OnPlayerLost();
    EXPECT_EQ(g_spawner_pacing->intensity, c.after) << c.clock;
    EXPECT_EQ(g_spawner_pacing->kill_weight, 0);
    EXPECT_EQ(float(g_spawner_pacing->start_delay), kRecoveryDelay);
  }
}

TEST_F(PacingTest, CooldownsAndSwitchesSurviveTheReset) {
  g_spawner_pacing->big_wave_cooldown = 3;
  g_spawner_pacing->mid_wave_cooldown = 1;
  g_spawner_pacing->intensity = 9;
  SpawnDirector::AddToCounter(6);
  EXPECT_EQ(g_spawner_pacing->collected, 6);
  SpawnDirector::Reset();
  EXPECT_EQ(g_spawner_pacing->big_wave_cooldown, 3);
  EXPECT_EQ(g_spawner_pacing->mid_wave_cooldown, 1);
  EXPECT_EQ(g_spawner_pacing->intensity, 0);
  EXPECT_EQ(g_spawner_pacing->collected, 0);
}

}  // namespace
}  // namespace ozu::test
