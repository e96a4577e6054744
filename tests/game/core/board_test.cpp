// The end of a round's board: the score order, the placing points credited to the lobby's users, board clearing
// and the world reset.
#include <gtest/gtest.h>

#include <vector>

#include "front_end/lobby_screen.h"
#include "spawner/scripted_mode.h"
#include "spawner/spawn_pacing.h"
#include "entities/entity_lists.h"
#include "tests/game/core/play_fixture.h"

namespace {

using namespace ozu;
using ozu::test::PlayTest;

class BoardTest : public PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    GameObject::Reset(&game(), 1);
    *g_lobby_state = LobbyState{};
  }
  // Score record i holds player record i, who plays in slot i of user i.
  void Scores(const std::vector<int64_t>& scores) {
    const int32_t n = int32_t(scores.size());
    game().score_count = n;
    game().record_count = n;
    game().slot_count = n;
    for (int32_t i = 0; i < n; ++i) {
      game().scores[i].score = scores[size_t(i)];
      game().scores[i].member_count = 1;
      game().scores[i].members[0] = i;
      game().records[i].slot_a = i;
      game().records[i].slot_b = i;
      game().slots[i].user = i;
    }
  }
  static const LobbyPlayer& Tally(int user) { return g_lobby_state->players[user]; }
};

TEST_F(BoardTest, CompareScoreRecordsPutsHigherScoresFirstAndTiesByIndex) {
  Scores({5, 7, 5});
  struct Case {
    int32_t a, b;
    int32_t sign;
  };
  const Case cases[] = {{0, 1, 1}, {1, 0, -1}, {0, 2, -1}, {2, 0, 1}, {2, 2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b);
    const be<int32_t> a = c.a, b = c.b;
    int32_t result = CompareScoreRecords(&a, &b);
    EXPECT_EQ((result > 0) - (result < 0), c.sign);
  }
}

TEST_F(BoardTest, PlacingPointsShareAPlaceOnEqualScores) {
  struct Case {
    std::vector<int64_t> scores;
    std::vector<int32_t> placings;  // by user
  };
  const Case cases[] = {
      {{10}, {0}},
      {{2, 10}, {1, 0}},
      {{9, 9, 4}, {0, 0, 2}},
      {{10, 10, 10, 2}, {0, 0, 0, 3}},
      {{1, 3, 3, 2}, {3, 0, 0, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.scores.size() << " records, first score " << c.scores[0]);
    *g_lobby_state = LobbyState{};
    Scores(c.scores);
    AwardPlacingPoints();
    const size_t row = c.scores.size() - 1;
    for (size_t u = 0; u < c.scores.size(); ++u) {
      const int32_t points = (*g_placing_points)[row * 4 + size_t(c.placings[u])];
      EXPECT_EQ(Tally(int(u)).last_value, c.placings[u]) << "user " << u;
      EXPECT_EQ(Tally(int(u)).last_increment, points) << "user " << u;
      EXPECT_EQ(Tally(int(u)).series_total, points) << "user " << u;
    }
  }
  // Totals run on across rounds.
  *g_lobby_state = LobbyState{};
  Scores({10});
  AwardPlacingPoints();
  AwardPlacingPoints();
  EXPECT_EQ(Tally(0).series_total, 2 * (*g_placing_points)[0]);
}

TEST_F(BoardTest, PlacingPointsReachEachUserOfAPlayerOnceAndSkipBadSlots) {
  const int32_t first = (*g_placing_points)[8 + 0], second = (*g_placing_points)[8 + 1];
  ASSERT_NE(second, 0);
  Scores({10, 4, 3});
  game().records[0].slot_a = -1;  // nobody through A, user 1 through B
  game().records[0].slot_b = 1;
  game().records[1].slot_a = 3;  // not below the slot count
  game().records[1].slot_b = 0;
  AwardPlacingPoints();
  EXPECT_EQ(Tally(1).series_total, first);
  EXPECT_EQ(Tally(1).last_value, 0);
  EXPECT_EQ(Tally(0).series_total, second);
  EXPECT_EQ(Tally(0).last_value, 1);

  // A player holding two slots credits both users; equal slot indices credit once.
  *g_lobby_state = LobbyState{};
  Scores({10, 4, 3});
  game().records[0].slot_b = 1;
  AwardPlacingPoints();
  EXPECT_EQ(Tally(0).series_total, first);
  EXPECT_EQ(Tally(1).series_total, first + second);

  // A slot naming a user outside 0..3 credits nobody, and no records credit nothing.
  *g_lobby_state = LobbyState{};
  Scores({10});
  game().slots[0].user = 4;
  AwardPlacingPoints();
  game().score_count = 0;
  AwardPlacingPoints();
  for (int u = 0; u < 4; ++u) EXPECT_EQ(Tally(u).series_total, 0);
}

TEST_F(BoardTest, ClearBoardKillsShotsAndPickupsAndMessagesEveryEntityButTheShips) {
  auto* ship = ozu::test::NewTestShip(0.0f, 0.0f);
  auto* entity = ozu::test::NewTestEntity(ctx, 50.0f, 0.0f);
  auto* bullet = ozu::test::NewTestBullet(10.0f, 0.0f, 1.0f, 0.0f);
  auto* bullet_node = machine.New<ListNode>();  // the bullet joins list 3 as its class would
  bullet_node->owner = &bullet->base;
  ListNode::LinkAtTail(bullet_node, EntityListHead(kListBullets));
  ozu::test::ClearRecordedCalls();
  ClearBoard(ctx);
  EXPECT_TRUE(bullet->base.Has(kFlagDead));
  EXPECT_FALSE(ship->ship.base.base.Has(kFlagDead));
  // The entity got the code-0 message of its own: the base handling kills it.
  EXPECT_TRUE(entity->base.base.Has(kFlagDead));
}

TEST_F(BoardTest, WorldResetEmptiesTheWorldAndRestoresTheArena) {
  ozu::test::NewTestShip(0.0f, 0.0f);
  ozu::test::NewTestEntity(ctx, 50.0f, 0.0f);
  *g_arena_extent = 100.0f;
  *g_arena_bounds = 50.0f;
  *g_player_died = 1u;
  *g_edge_run_count = 5;
  g_scripted_state->phase = 4;
  g_scripted_state->run.stage_index = 7;
  (*g_scripted_slots)[3].result = 2;
  const uint32_t live = machine.heap().live_blocks();
  ozu::test::ClearRecordedCalls();
  WorldReset(ctx);
  EXPECT_EQ(machine.heap().live_blocks(), live - 2);
  for (uint32_t list : {kListWorldObjects, kListEntities, kListPlayerShips})
    EXPECT_EQ(EntityListHead(list)->next.get(), EntityListHead(list)) << "list " << list;
  EXPECT_FLOAT_EQ(*g_arena_extent, kArenaExtent);
  EXPECT_FLOAT_EQ(*g_arena_bounds, kArenaBounds);
  EXPECT_EQ(*g_player_died, 0u);
  EXPECT_EQ(*g_edge_run_count, 0);  // the player statics are reset
  // The spawner is reset with the world: its pacing record and the scripted mode's stages.
  EXPECT_EQ(int32_t(g_scripted_state->phase), 0);
  EXPECT_EQ(int32_t(g_scripted_state->run.stage_index), 0);
  EXPECT_EQ(int32_t((*g_scripted_slots)[3].result), 0);
  EXPECT_EQ(float(g_spawner_pacing->start_delay), 1.0f);
}

}  // namespace
