// The world update's single-player awards by mode and for every mode, the score flashes' decay, and the ambient
// bursts of the front end.
#include <gtest/gtest.h>

#include "core/world_update.h"
#include "effects/bursts.h"
#include "enemies_a/vortex_enemy.h"
#include "entities/entity_lists.h"
#include "tests/game/core/play_fixture.h"

namespace {

using namespace ozu;
using ozu::test::PlayTest;

class WorldUpdateAwardsTest : public PlayTest {};

TEST_F(WorldUpdateAwardsTest, EachModeGrantsItsOwnAwardsAtTheirThresholds) {
  struct Case {
    const char* what;
    int32_t mode;
    int32_t mode_counter, score, multiplier, kills;
    uint8_t flag_a;
    uint32_t bits;
  };
  // Thresholds are tried from both sides: 7 and 8 of the count, 999 and 1000 points, 74 and 75
  // kills, 499 and 500 of multiplier. Flag a blocks 0x40 but not 0x100, as the third and fourth
  // rows show; the last row expects both, 0x40 | 0x100 = 0x140.
  const Case cases[] = {
      {"mode 3, eight of its count", 3, 8, 0, 0, 0, 0, 0x40},
      {"mode 3, seven", 3, 7, 0, 0, 0, 0, 0},
      {"mode 3, eight with a flag", 3, 8, 0, 0, 0, 1, 0},
      {"mode 3, 1000 points at multiplier 1", 3, 0, 1000, 1, 0, 1, 0x100},
      {"mode 3, 1000 points at multiplier 2", 3, 0, 1000, 2, 0, 0, 0},
      {"mode 3, 999 points", 3, 0, 999, 1, 0, 0, 0},
      {"mode 0, 75 kills", 0, 0, 0, 0, 75, 0, 0x200},
      {"mode 0, 74 kills", 0, 0, 0, 0, 74, 0, 0},
      {"mode 1, 75 kills", 1, 0, 0, 0, 75, 0, 0},
      {"mode 1, multiplier 500", 1, 0, 0, 500, 0, 0, 0x80},
      {"mode 4, multiplier 500", 4, 0, 0, 500, 0, 0, 0x80},
      {"mode 4, multiplier 499", 4, 0, 0, 499, 0, 0, 0},
      {"mode 3, every award", 3, 8, 1000, 1, 0, 0, 0x140},
  };
  StartRound(1);
  flow().state = kFlowPaused;  // only the awards run
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    game().rules.mode = c.mode;
    PlayerRecord& record = game().records[0];
    ScoreRecord& s = game().scores[int32_t(record.score_index)];
    // Bits granted for one row would otherwise still be set when the next row is compared.
    record.achievement_bits = 0u;
    game().mode_counter = c.mode_counter;
    s.score = c.score;
    s.multiplier = c.multiplier;
    s.award_flag_a = c.flag_a;
    s.award_flag_b = 0;
    record.bonus_shot_kills = c.kills;
    WorldUpdate(ctx);
    // Compares the whole word, so an award that belongs to another mode fails the row too.
    EXPECT_EQ(uint32_t(record.achievement_bits), c.bits);
  }
}

TEST_F(WorldUpdateAwardsTest, TheScoreFlashesOfEveryCountedRecordFadeEachUnpausedFrame) {
  // Three records are set but only two counted, so the third shows whether the decay stops at the
  // count.
  game().score_count = 2;
  for (int i = 0; i < 3; ++i) {
    game().scores[i].bomb_flash = 1.0f;
    game().scores[i].life_flash = 0.5f;
  }
  WorldUpdate(ctx);
  for (int i = 0; i < 2; ++i) {
    EXPECT_FLOAT_EQ(game().scores[i].bomb_flash, kScoreFlashDecay) << i;
    EXPECT_FLOAT_EQ(game().scores[i].life_flash, 0.5f * kScoreFlashDecay) << i;
  }
  EXPECT_EQ(float(game().scores[2].bomb_flash), 1.0f) << "past the count";
  WorldUpdate(ctx);
  // The decay multiplies what is left: after two frames 1.0 has become the factor squared.
  EXPECT_FLOAT_EQ(game().scores[0].bomb_flash, kScoreFlashDecay * kScoreFlashDecay);
}

TEST_F(WorldUpdateAwardsTest, TheFrontEndsAmbientBurstsComeEveryOtherFrameAndItsVortexOncePerCycle) {
  auto vortices = [] {
    int n = 0;
    ForEachInList(kListEntities, [&](WorldObject* o) {
      // Leaves only this object's call; the walk goes on to the next.
      if (o->kind != 3 || o->Has(kFlagDead)) return;
      const auto* v = reinterpret_cast<EnemyType4*>(o);
      EXPECT_EQ(v->world_spawned, 1);
      EXPECT_EQ(v->active, 1);
      ++n;
    });
    return n;
  };
  // Off by default: nothing.
  WorldUpdate(ctx);
  EXPECT_EQ(LiveParticles(), 0);
  EXPECT_EQ(*g_ambient_frame_counter, 0);
  // The size of one burst of the front end's.
  const Vector4 at{0.0f, 0.0f, 0.0f, 0.0f};
  const ColourRecord colour{1.0f, 1.0f, 1.0f, 1.0f};
  // Measured instead of assumed, and left alive: this burst is the extra one in the 11 * burst
  // expected below.
  EmitBurst(&at, 20, &colour, &colour, 1.0f);
  const int32_t burst = LiveParticles();
  // With a burst of zero particles the comparison with 11 * burst would prove nothing.
  ASSERT_GT(burst, 0);

  g_ambient_bursts_flag->value = 1;
  g_ambient_spawn_flag->value = 1;
  WorldUpdate(ctx);  // counter 0: ten bursts and the vortex
  const int32_t first = LiveParticles();
  EXPECT_EQ(first, 11 * burst);
  EXPECT_EQ(vortices(), 1);
  EXPECT_EQ(*g_ambient_frame_counter, 1);
  WorldUpdate(ctx);  // counter 1: nothing new
  // Particles may die during a frame, so the count is only bounded from above.
  EXPECT_LE(LiveParticles(), first);
  EXPECT_EQ(vortices(), 1);
  WorldUpdate(ctx);  // counter 2: bursts, no vortex
  EXPECT_GT(LiveParticles(), first);
  EXPECT_EQ(vortices(), 1);

  // The counter wraps at 300, where the next vortex comes, and not before.
  *g_ambient_frame_counter = 149;
  // An odd count, so no bursts are due; the step to 150 shows there is no wrap halfway.
  WorldUpdate(ctx);
  EXPECT_EQ(*g_ambient_frame_counter, 150);
  *g_ambient_frame_counter = 299;
  // This frame still runs with 299 and only then steps to 0, so the vortex waits for the next
  // frame.
  WorldUpdate(ctx);
  EXPECT_EQ(*g_ambient_frame_counter, 0);
  EXPECT_EQ(vortices(), 1);
  WorldUpdate(ctx);
  EXPECT_EQ(vortices(), 2);

  // In play the front end's bursts stop.
  StartRound(1);
  // Read after StartRound, so the comparison covers the one update in play. The test has not
  // turned the ambient flags off again.
  const int32_t counter = *g_ambient_frame_counter;
  WorldUpdate(ctx);
  EXPECT_EQ(*g_ambient_frame_counter, counter);
}

}  // namespace
