// Player queries, the ranking of the players and the edge run.
#include <gtest/gtest.h>

#include "core/kill_scoring.h"
#include "draw/video_mode.h"
#include "effects/arena_bounds.h"
#include "entities/player_constants.h"
#include "entities/player_records.h"
#include "entities/player_ship.h"
#include "online/achievement_tasks.h"
#include "state/game_object.h"
#include "support/world_fixture.h"

namespace ozu::test {
namespace {

class PlayerQueryTest : public WorldTest {
 protected:
  PlayerQueryTest() { ClearRecordedCalls(); }
  PlayerShip* Ship(float x, float y, float order) {
    PlayerShip* ship = &NewTestShip(x, y)->ship;
    ship->spawn_order = order;
    return ship;
  }
  std::vector<int64_t> Cues() const {
    return CueDouble::Cues();
  }
};

TEST_F(PlayerQueryTest, EarliestNearestAndAlive) {
  EXPECT_EQ(AnyPlayerAlive(), 0u);
  EXPECT_EQ(FindEarliestPlayer(), nullptr);
  PlayerShip* dead = Ship(0.0f, 0.0f, 0.5f);
  EntityManager::Kill(dead->Object());
  EXPECT_EQ(AnyPlayerAlive(), 0u);
  PlayerShip* a = Ship(100.0f, 0.0f, 2.0f);
  PlayerShip* b = Ship(50.0f, 0.0f, 2.0f);  // same order: the first on the list wins
  PlayerShip* frozen = Ship(10.0f, 0.0f, 1.0f);
  frozen->freeze_timer = 1.0f;
  EXPECT_EQ(AnyPlayerAlive(), 1u);
  EXPECT_EQ(FindEarliestPlayer(), frozen->Object());
  frozen->freeze_timer = 0.0f;
  EntityManager::Kill(frozen->Object());
  EXPECT_EQ(FindEarliestPlayer(), a->Object());

  // Never the object itself, never a frozen ship.
  EXPECT_EQ(FindNearestPlayer(b->Object()), a->Object());
  WorldObject* probe = NewWorldObject(60.0f, 0.0f);
  EXPECT_EQ(FindNearestPlayer(probe), b->Object());
  b->freeze_timer = 0.5f;
  EXPECT_EQ(FindNearestPlayer(probe), a->Object());
}

TEST_F(PlayerQueryTest, RankingWithTiesAndLabelRequests) {
  GameObject& game = *g_game_object;
  // One player: nothing changes, the refresh timer included.
  game.score_count = 1;
  SortPlayerShips();
  EXPECT_EQ(float(RankRefreshTimer()), 0.0f);

  game.score_count = 3;
  game.record_count = 3;
  const int64_t scores[3] = {500, 300, 500};  // slots 0, 1, 2
  for (int32_t s = 0; s < 3; ++s) {
    game.scores[s].score = scores[s];
    game.scores[s].member_count = 1;
    game.scores[s].members[0] = s;
    Rank(game.scores[s]) = 9;
  }
  SortPlayerShips();
  struct Expect {
    int32_t rank;
    uint8_t tied;
  } expect[3] = {{0, 1}, {2, 0}, {0, 1}};
  for (int32_t s = 0; s < 3; ++s) {
    EXPECT_EQ(int32_t(Rank(game.scores[s])), expect[s].rank) << s;
    EXPECT_EQ(Tied(game.scores[s]), expect[s].tied) << s;
    EXPECT_EQ(LabelRequest(game.records[s]), 1) << s;
    LabelRequest(game.records[s]) = 0;
  }
  // Unchanged ranks raise nothing until the refresh interval passes; then every label shows again.
  SortPlayerShips();
  for (int32_t s = 0; s < 3; ++s) EXPECT_EQ(LabelRequest(game.records[s]), 0);
  RankRefreshTimer() = kRankRefreshInterval;
  SortPlayerShips();
  for (int32_t s = 0; s < 3; ++s) EXPECT_EQ(LabelRequest(game.records[s]), 1);
  EXPECT_EQ(float(RankRefreshTimer()), 0.0f);

  int32_t a = 0, b = 2;
  be<int32_t> ba = a, bb = b;
  EXPECT_LT(ComparePlayerScores(&ba, &bb), 0);  // equal scores: lower slot first
}

TEST_F(PlayerQueryTest, EdgeRunCellsCuesAndAwards) {
  GameObject& game = *g_game_object;
  game.rules.mode = 4;
  game.record_count = 1;
  *g_arena_extent = 640.0f;
  *g_arena_bounds = 360.0f;
  PlayerShip* ship = Ship(0.0f, 0.0f, 0.0f);
  WorldObject* o = ship->Object();
  // A corner beyond the border: one column cell and one row cell, clamped to the last ones.
  o->x = 700.0f;
  o->y = -400.0f;
  TrackEdgeRun(ship);
  EXPECT_EQ(*g_edge_run_count, 2);
  EXPECT_EQ((*g_edge_run_columns)[29], 1);
  EXPECT_EQ((*g_edge_run_rows)[20], 1);
  TrackEdgeRun(ship);  // the same cells again count nothing
  EXPECT_EQ(*g_edge_run_count, 2);
  EXPECT_TRUE(Cues().empty());

  // Walk the bottom border: the 25th cell is the first with a cue.
  o->y = -360.0f;
  for (int c = 0; c < 29 && *g_edge_run_count < 25; ++c) {
    o->x = -640.0f + 1280.0f * (float(c) + 0.5f) / 30.0f;
    TrackEdgeRun(ship);
  }
  EXPECT_EQ(*g_edge_run_count, 25);
  EXPECT_EQ(Cues(), std::vector<int64_t>{kCueEdgeCell});

  // The second pass clears marked cells, each with its cue; awards at one and two passes.
  *g_edge_run_count = *g_edge_run_target;
  ClearRecordedCalls();
  o->x = 700.0f;
  o->y = -400.0f;
  UpdatePlayerStatusFlags();
  EXPECT_EQ((*g_edge_run_columns)[29], 0);
  // One pass: the first award only, with its cue.
  EXPECT_EQ(Cues(), (std::vector<int64_t>{kCueEdgeCellCleared, kCueEdgeCellCleared, kCueAchievement}));
  EXPECT_EQ(game.records[0].achievement_bits & 0xC00u, 0x400u);

  // Outside mode 4, or with the no-awards byte, the run never changes.
  PlayerShip::ResetStatics();
  EXPECT_EQ(*g_edge_run_count, 0);
  game.rules.mode = 0;
  UpdatePlayerStatusFlags();
  game.rules.mode = 4;
  game.rules.multiplayer = 1;
  UpdatePlayerStatusFlags();
  TrackEdgeRun(ship);
  EXPECT_EQ(*g_edge_run_count, 0);
}

}  // namespace
}  // namespace ozu::test
