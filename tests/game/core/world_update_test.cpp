// Whole game frames headless (the flow step, then the world update, as the main loop runs them): a mode-1 game
// played out on its lives, the paused frame, the mode-0 second tick, the arrival burst and the multi-player lead.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "core/kill_scoring.h"
#include "entities/entity_lists.h"
#include "online/achievement_tasks.h"
#include "front_end/profile_prompt.h"
#include "front_end/results_screen.h"
#include "tests/game/core/play_fixture.h"

namespace {

using namespace ozu;
using ozu::test::kTestFrameDelta;
using ozu::test::PlayTest;
using testing::Contains;
using testing::Not;
using Cues = std::vector<int64_t>;

class WorldUpdateTest : public PlayTest {
 protected:
  // Frames until `done` holds (the count, -1 when `limit` frames pass), every cue appended to `all`.
  int RunUntil(const std::function<bool()>& done, int limit, Cues* all, Cues* last = nullptr) {
    for (int i = 1; i <= limit; ++i) {
      Cues cues = Frame();
      all->insert(all->end(), cues.begin(), cues.end());
      if (last) *last = cues;
      if (done()) return i;
    }
    return -1;
  }
  // What the ship's own death does: it is marked dead and its player waits before the next ship.
  void LoseShip(PlayerRecord& record) {
    EntityManager::Kill(vos::GuestToHost<WorldObject>(record.ship));
    record.respawn_timer = 3.0f;
  }
};

TEST_F(WorldUpdateTest, AModeOneGamePlaysOutOnItsLivesAndGoesBackToTheFrontEnd) {
  StartRound(1);
  PlayerRecord& record = game().records[0];
  ScoreRecord& score = game().scores[int32_t(record.score_index)];
  ASSERT_EQ(score.lives, 3);
  ASSERT_EQ(record.free_spawn, 1);
  Cues all, last;

  // The first ship comes after the first-spawn delay on the free spawn: cue 3, no life spent.
  int frames = RunUntil([&] { return record.ship != 0u; }, 200, &all, &last);
  EXPECT_NEAR(frames, kFirstSpawnDelay * 60, 1);
  EXPECT_EQ(last, Cues{kCueSpawn});
  EXPECT_EQ(record.free_spawn, 0);
  EXPECT_EQ(score.lives, 3);
  EXPECT_EQ(game().clear_board_request, 1);

  for (int lives = 3; lives > 0; --lives) {
    SCOPED_TRACE(lives);
    // The frame the last ship goes clears the board with cue 80; the next frame clears nothing.
    LoseShip(record);
    EXPECT_EQ(Frame(), Cues{kCueBoardCleared});
    EXPECT_EQ(record.ship, 0u);
    EXPECT_EQ(game().clear_board_request, 0);
    EXPECT_THAT(Frame(), Not(Contains(kCueBoardCleared)));
    // With nobody in play the three-second wait shrinks to one; the ship costs a life.
    frames = RunUntil([&] { return record.ship != 0u; }, 200, &all, &last);
    EXPECT_NEAR(frames, 60 - 2, 1);
    EXPECT_EQ(last, Cues{kCueSpawn});
    EXPECT_EQ(score.lives, lives - 1);
  }

  // The last ship lost with no life left: the board cue, then the end cues, and the countdown starts.
  LoseShip(record);
  EXPECT_EQ(Frame(), (Cues{kCueBoardCleared, kCueRoundEnd, kCueRoundEndSecond}));
  EXPECT_EQ(game().round_over, 1);
  EXPECT_EQ(game().end_cues_played, 1);
  EXPECT_FLOAT_EQ(flow().end_countdown, kEndCountdownLength);
  EXPECT_TRUE(GameFlow::IsEnding());
  EXPECT_EQ(record.ship, 0u);  // nobody respawns once the round is over

  // The countdown runs out: game over and, in the same frame, the way back to the front end.
  all.clear();
  frames = RunUntil([&] { return flow().state != kFlowPlaying; }, 400, &all);
  EXPECT_NEAR(frames, kEndCountdownLength * 60, 1);
  EXPECT_EQ(flow().state, kFlowFrontEnd);
  // The played-out way back: the profile prompt, then the results.
  EXPECT_EQ(uint32_t(g_profile_prompt->continuation), vos::GuestAddressOf<&OpenLeaderboardAfterPrompt>());
  EXPECT_EQ(CallsOf("SessionEndTask::Post").size(), 1u);
  EXPECT_THAT(all, Not(Contains(kCueRoundEnd)));
  EXPECT_THAT(all, Not(Contains(kCueSpawn)));
  EXPECT_EQ(EntityListHead(kListWorldObjects)->next.get(), EntityListHead(kListWorldObjects));

  // Back in the front end the world keeps running without the play steps.
  EXPECT_FALSE(GameFlow::IsInGame());
  EXPECT_EQ(Frame(), Cues{});
}

TEST_F(WorldUpdateTest, APausedFrameRunsOnlyTheColourPassThePauseTestAndTheAwards) {
  StartRound(5);
  PlayerRecord& record = game().records[0];
  ScoreRecord& score = game().scores[int32_t(record.score_index)];
  Cues all;
  ASSERT_GT(RunUntil([&] { return record.ship != 0u; }, 200, &all), 0);
  auto* entity = ozu::test::NewTestEntity(ctx, 100.0f, 0.0f);
  entity->base.base.vx = 5.0f;
  record.bonus_timer = 2.0f;
  score.award_counter = 30;  // the mode-5 award is due

  flow().state = kFlowPaused;
  const float clock = game().play_clock;
  const int32_t particles = LiveParticles();
  const int32_t frame_slot = *g_frame_buffer_index;
  ozu::test::ClearRecordedCalls();
  WorldUpdate(ctx);
  EXPECT_FLOAT_EQ(game().play_clock, clock);
  EXPECT_EQ(entity->updates, 0u);
  EXPECT_FLOAT_EQ(entity->base.base.x, 100.0f);
  EXPECT_FLOAT_EQ(record.bonus_timer, 2.0f);
  EXPECT_EQ(LiveParticles(), particles);
  EXPECT_EQ(*g_frame_buffer_index, frame_slot);  // the workers were not started
  // Step 21 still runs: the award is granted (once) even while paused.
  EXPECT_EQ(record.achievement_bits & 0x2u, 0x2u);
  EXPECT_EQ(PlayedCues(), Cues{kCueAchievement});

  flow().state = kFlowPlaying;
  ozu::test::ClearRecordedCalls();
  WorldUpdate(ctx);
  EXPECT_FLOAT_EQ(game().play_clock, clock + kTestFrameDelta);
  EXPECT_EQ(entity->updates, 1u);
  EXPECT_LT(record.bonus_timer, 2.0f);
  EXPECT_NE(*g_frame_buffer_index, frame_slot);
  EXPECT_THAT(PlayedCues(), Not(Contains(kCueAchievement)));
}

TEST_F(WorldUpdateTest, ModeZeroTicksOnceAtEachWholeSecondOfPlay) {
  struct Case {
    int32_t mode;
    bool in_game;
    float clock;
    size_t ticks;
  };
  const Case cases[] = {
      {0, true, 0.99f, 1},  // the first crossing, 0.x to 1.0
      {0, true, 0.5f, 0},   {0, true, 1.995f, 1}, {0, true, 7.0f, 0},
      {1, true, 0.99f, 0},  {3, true, 0.99f, 0},
      {0, false, 0.99f, 0},  // the clock runs in the front end, silently
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " in game " << c.in_game << " clock " << c.clock);
    game().rules.mode = c.mode;
    game().rules.life_rule = kLifeRuleUnlimited;  // no round end gets in the way
    flow().state = c.in_game ? kFlowPlaying : kFlowFrontEnd;
    game().play_clock = c.clock;
    ozu::test::ClearRecordedCalls();
    WorldUpdate(ctx);
    Cues cues = PlayedCues();
    EXPECT_EQ(size_t(std::count(cues.begin(), cues.end(), kCueSecondTick)), c.ticks);
    EXPECT_FLOAT_EQ(game().play_clock, c.clock + kTestFrameDelta);
  }
}

struct ArrivalCase {
  const char* name;
  bool multiplayer;
  int ships;
  uint32_t extra_flags;  // on every ship besides the active bit
  int32_t burst;         // particles in the first frame
};

void PrintTo(const ArrivalCase& c, std::ostream* os) { *os << c.name; }

class ArrivalBurstTest : public WorldUpdateTest, public testing::WithParamInterface<ArrivalCase> {};

TEST_P(ArrivalBurstTest, FiresOnceWhenTheFirstActiveShipShowsUp) {
  const ArrivalCase& c = GetParam();
  game().rules.multiplayer = c.multiplayer ? 1 : 0;
  WorldUpdate(ctx);  // a frame with no ship
  ASSERT_EQ(LiveParticles(), 0);
  std::vector<ozu::test::TestShip*> ships;
  for (int i = 0; i < c.ships; ++i) {
    ships.push_back(ozu::test::NewTestShip(50.0f * float(i), 0.0f));
    ships.back()->ship.base.base.flags |= kFlagActiveShip | c.extra_flags;
  }
  WorldUpdate(ctx);
  EXPECT_EQ(LiveParticles(), c.burst);
  WorldUpdate(ctx);  // still active: no second burst
  EXPECT_LE(LiveParticles(), c.burst);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArrivalBurstTest,
    testing::Values(ArrivalCase{"OneShip", false, 1, 0u, 2880}, ArrivalCase{"TwoShipsInOneFrame", false, 2, 0u, 2880},
                    ArrivalCase{"MultiPlayer", true, 1, 0u, 0},
                    ArrivalCase{"ShipOutOfPlay", false, 1, uint32_t(kFlagDead), 0}),
    [](const testing::TestParamInfo<ArrivalCase>& info) { return std::string(info.param.name); });

TEST_F(WorldUpdateTest, TheMultiPlayerLeaderIsTheSoleTopScore) {
  struct Case {
    std::vector<int64_t> scores;
    int32_t leader_before;
    int32_t leader;
    Cues cues;
  };
  // Record j plays for score record j with voice 3 - j, so a cue names the voice, not the record.
  const Case cases[] = {
      {{7, 3}, -1, 0, {kCueNewLeader + 3}},
      {{3, 7}, -1, 1, {kCueNewLeader + 2}},
      {{3, 7}, 1, 1, {}},    // no change, no cue
      {{5, 5}, -1, -1, {}},  // a shared lead
      {{5, 5}, 0, -1, {}},   // the lead becomes shared: stored, silent
      {{5, 5, 10}, -1, 2, {kCueNewLeader + 1}},  // a higher score after a tie leads
      {{5, 10, 10}, -1, -1, {}},
      {{2, 9, 4, 9}, -1, -1, {}},
      {{2, 4, 9, 1}, 0, 2, {kCueNewLeader + 1}},
      {{8}, -1, -1, {}},  // one record: no lead is worked out
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case with " << c.scores.size() << " records, first " << c.scores[0]);
    game().rules.multiplayer = 1;
    game().score_count = int32_t(c.scores.size());
    game().record_count = int32_t(c.scores.size());
    for (size_t j = 0; j < c.scores.size(); ++j) {
      game().scores[j].score = c.scores[j];
      game().records[j].score_index = int32_t(j);
      game().records[j].voice_index = 3 - int32_t(j);
    }
    game().leader = c.leader_before;
    ozu::test::ClearRecordedCalls();
    WorldUpdate(ctx);
    EXPECT_EQ(game().leader, c.leader);
    EXPECT_EQ(PlayedCues(), c.cues);
  }
}

}  // namespace
