// The in-play respawn and round-end pass on its own: spawn cues, the mode-5 zones, the time limit and the
// multi-player last team standing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "entities/entity_lists.h"
#include "entities/player_ship.h"
#include "flow/flow_steps.h"
#include "tests/game/core/play_fixture.h"

namespace {

using namespace ozu;
using ozu::test::PlayTest;
using Cues = std::vector<int64_t>;

class RoundEndTest : public PlayTest {
 protected:
  static std::vector<WorldObject*> Zones() {
    std::vector<WorldObject*> zones;
    ForEachInList(kListZones, [&](WorldObject* zone) { zones.push_back(zone); });
    return zones;
  }

 protected:
  void SetUp() override {
    PlayTest::SetUp();
    GameObject::Reset(&game(), 1);
    flow().state = kFlowPlaying;
  }
  // `n` players, each with a score record and a slot of his own, timers run out, no free spawn.
  void Players(int32_t n, bool multiplayer, int32_t lives) {
    game().rules.multiplayer = multiplayer ? 1 : 0;
    game().record_count = n;
    game().score_count = n;
    game().slot_count = n;
    for (int32_t j = 0; j < n; ++j) {
      PlayerRecord& r = game().records[j];
      r.score_index = j;
      r.slot_a = j;
      r.slot_b = j;
      r.voice_index = j;
      r.respawn_timer = 0.0f;
      r.free_spawn = 0;
      game().slots[j].user = j;
      game().scores[j].lives = lives;
      game().scores[j].member_count = 1;
      game().scores[j].members[0] = j;
    }
  }
  Cues Pass() {
    ozu::test::ClearRecordedCalls();
    RespawnAndRoundEnd(ctx);
    return PlayedCues();
  }
  void Lose(int32_t j) {
    auto* ship = vos::GuestToHost<WorldObject>(game().records[j].ship);
    EntityManager::Kill(ship);
    EntityManager::FlushDead(ctx);
  }
};

TEST_F(RoundEndTest, SpawnCuesArePlainOnceInSinglePlayerAndPerVoiceInMultiPlayer) {
  Players(2, false, 3);
  EXPECT_EQ(Pass(), Cues{kCueSpawn});  // two ships made, one cue
  EXPECT_NE(game().records[0].ship, 0u);
  EXPECT_NE(game().records[1].ship, 0u);
  EXPECT_EQ(game().scores[0].lives, 2);
  EXPECT_EQ(game().clear_board_request, 1);
  // The real ship, on its record's pads and spawn point.
  for (int32_t j : {0, 1}) {
    auto* ship = vos::GuestToHost<PlayerShip>(game().records[j].ship);
    EXPECT_EQ(ship->Object()->vtable, kPlayerShipVTable.guest());
    EXPECT_EQ(ship->user, j);
    EXPECT_FLOAT_EQ(ship->Object()->x, game().records[j].spawn_point.x);
  }

  GameObject::Reset(&game(), 1);
  EntityManager::ClearAll(ctx);
  Players(2, true, 3);
  game().records[1].voice_index = 3;
  EXPECT_EQ(Pass(), (Cues{kCuePlayerSpawn + 0, kCuePlayerSpawn + 3}));
}

TEST_F(RoundEndTest, AShipThatCannotBeMadeCostsNothingAndIsTriedAgain) {
  Players(1, false, 2);
  game().records[0].free_spawn = 1;
  // Exhaust the guest heap.
  std::vector<uint32_t> blocks;
  for (uint32_t size = 1u << 26; size >= 16;)
    if (uint32_t block = machine.heap().Alloc(size))
      blocks.push_back(block);
    else
      size /= 2;
  EXPECT_EQ(Pass(), Cues{kCueSpawn});  // the pass goes on as if the ship were made
  EXPECT_EQ(game().records[0].ship, 0u);
  EXPECT_EQ(game().records[0].free_spawn, 1);
  EXPECT_EQ(game().scores[0].lives, 2);
  EXPECT_EQ(game().clear_board_request, 1);

  for (uint32_t block : blocks) machine.heap().Free(block);
  EXPECT_EQ(Pass(), Cues{kCueSpawn});
  EXPECT_NE(game().records[0].ship, 0u);
  EXPECT_EQ(game().records[0].free_spawn, 0);
  EXPECT_EQ(game().scores[0].lives, 2);
}

TEST_F(RoundEndTest, ModeFiveMakesItsThreeZonesAtTheFirstSpawnOnly) {
  Players(1, false, 0);
  game().rules.mode = 5;
  game().records[0].free_spawn = 1;
  Pass();
  auto zones = Zones();
  ASSERT_EQ(zones.size(), 3u);
  EXPECT_EQ(float(zones[0]->x), 0.0f);
  EXPECT_EQ(float(zones[0]->y), 0.0f);
  EXPECT_EQ(game().zones_pending, 0);

  game().records[0].free_spawn = 1;
  Lose(0);
  Pass();
  EXPECT_NE(game().records[0].ship, 0u);
  EXPECT_EQ(Zones(), zones);
}

TEST_F(RoundEndTest, AnAllDownPlayerWaitsAtMostASecond) {
  Players(2, true, 3);
  Pass();
  game().records[0].respawn_timer = 4.0f;
  game().records[1].respawn_timer = 2.5f;
  Lose(0);
  Lose(1);
  Pass();
  EXPECT_FLOAT_EQ(game().records[0].respawn_timer, 1.0f - *g_frame_delta);
  EXPECT_FLOAT_EQ(game().records[1].respawn_timer, 1.0f - *g_frame_delta);
  // Someone already within a second of his ship keeps the others' waits.
  game().records[0].respawn_timer = 4.0f;
  game().records[1].respawn_timer = 0.5f;
  Pass();
  EXPECT_FLOAT_EQ(game().records[0].respawn_timer, 4.0f - *g_frame_delta);
}

TEST_F(RoundEndTest, TheTimeLimitEndsTheRoundWhenTheClockReachesIt) {
  Players(1, false, 0);
  game().rules.life_rule = kLifeRuleTimeLimit;
  game().rules.time_limit = 60.0f;
  game().end_countdown_enabled = 0;  // the checks repeat: the cues must not
  game().play_clock = 59.99f;
  Pass();
  EXPECT_EQ(game().round_over, 0);
  game().play_clock = 60.0f;
  EXPECT_EQ(Pass(), (Cues{kCueRoundEnd, kCueRoundEndSecond}));
  EXPECT_EQ(game().round_over, 1);
  EXPECT_EQ(Pass(), Cues{});
  EXPECT_FALSE(GameFlow::IsEnding());

  // With the countdown enabled the board is cleared, the points credited and the flow told.
  game().end_countdown_enabled = 1;
  Pass();
  EXPECT_TRUE(GameFlow::IsEnding());
  EXPECT_EQ(flow().end_reason, kEndPlayedOut);
}

TEST_F(RoundEndTest, TheLastTeamStandingMustAlsoLeadToWin) {
  Players(2, true, 0);
  game().records[0].free_spawn = 1;
  game().records[1].free_spawn = 1;
  Pass();  // both ships out on their free spawns
  game().scores[0].score = 500;
  game().scores[1].score = 100;
  Lose(0);  // team 0 is out: no life, no ship, no free spawn
  EXPECT_EQ(Pass(), Cues{kCueLastStand});
  EXPECT_EQ(Pass(), Cues{});  // once
  EXPECT_EQ(game().round_over, 0);

  game().scores[1].score = 500;  // level is not enough
  EXPECT_EQ(Pass(), Cues{});
  game().scores[1].score = 501;
  EXPECT_EQ(Pass(), (Cues{kCueLeaderWins, kCueRoundEnd, kCueRoundEndSecond}));
  EXPECT_TRUE(GameFlow::IsEnding());
}

TEST_F(RoundEndTest, OutOfLivesCountsOnlyShipsStillInPlay) {
  Players(1, false, 0);
  game().records[0].free_spawn = 1;
  Pass();
  // A ship killed this frame is still on its list, but no longer counts.
  auto* ship = vos::GuestToHost<WorldObject>(game().records[0].ship);
  EntityManager::Kill(ship);
  EXPECT_EQ(Pass(), (Cues{kCueRoundEnd, kCueRoundEndSecond}));

  // An end request ends any round.
  GameObject::Reset(&game(), 1);
  flow() = GameFlow{};
  InitGameFlow();
  flow().state = kFlowPlaying;
  EntityManager::ClearAll(ctx);
  Players(1, false, 3);
  game().rules.life_rule = kLifeRuleUnlimited;
  Pass();
  EXPECT_EQ(game().round_over, 0);
  game().end_request = 1;
  EXPECT_EQ(Pass(), (Cues{kCueRoundEnd, kCueRoundEndSecond}));
}

}  // namespace
