// The splitter: the pair's shared death, the quiet end of a member without partner, the split and its colour
// ramp, the population cap, the pulse and the tether.
#include <gtest/gtest.h>

#include <cmath>

#include "draw/video_mode.h"
#include "enemies/enemy_test_support.h"
#include "enemies_a/splitter_enemy.h"
#include "enemies_a/tunables.h"
#include "state/game_object.h"

namespace ozu::test {
namespace {

// Gives the tests one pair of linked members and a live count that starts at zero. The reset
// matters because the count is a global and the tests compare it with absolute numbers such as 2
// and 4.
class SplitterTest : public WorldTest {
 protected:
  SplitterTest() {
    AddClassRecord("SplitterEnemy", true)->orientation = kOrientationCustom;
    *g_splitter_live_count = 0;
  }
  // A pair as the factory makes it: the first scores, both past their spawn-in here.
  std::pair<SplitterEnemy*, SplitterEnemy*> Pair(float x = 0.0f, float y = 0.0f) {
    SplitterEnemy* a = Appeared(Make<SplitterEnemy>(ctx, x, y));
    SplitterEnemy* b = Appeared(Make<SplitterEnemy>(ctx, x + 20.0f, y));
    // Both links must be set before any update: a member whose partner is null dies in its next
    // Update.
    a->partner = b;
    b->partner = a;
    // Only one member scores, so that a pair pays once although both of its members die.
    a->scores = 1;
    return {a, b};
  }
};

TEST_F(SplitterTest, OneBlowKillsThePairAndOnlyTheScoringMemberAwards) {
  g_game_object->rules.mode = 3;  // any scoring death drops
  auto [a, b] = Pair();
  EXPECT_EQ(*g_splitter_live_count, 2);
  EXPECT_EQ(OnList(kListSplitters), (std::vector<WorldObject*>{Obj(a), Obj(b)}));
  // The blow lands on b, which does not score. The single drop therefore shows that the award
  // follows the scores field and not the member that was hit.
  Message(Obj(b), NewWorldObject(40.0f, 0.0f), kMessageBulletHit);
  EXPECT_TRUE(Obj(a)->Has(kFlagDead));
  EXPECT_TRUE(Obj(b)->Has(kFlagDead));
  ASSERT_EQ(Drops(), 1u) << "only the scoring member pays";
  EXPECT_NEAR(float(OnList(kListCollectibles)[0]->x), float(Obj(a)->x), 40.0f);
  EXPECT_EQ(Cue(2), 2);
  EXPECT_EQ(OnList(kListDeathMarkers).size(), 2u);
  Flush();
  // Checked after Flush because that is what runs the destructors.
  EXPECT_EQ(*g_splitter_live_count, 0);
  EXPECT_TRUE(OnList(kListSplitters).empty());
}

TEST_F(SplitterTest, AMessageToAMemberWhosePartnerIsAlreadyDeadKillsOnlyThatMember) {
  auto [a, b] = Pair();
  // Without a Flush b is dead but not yet destroyed, so a still links to it. The message must
  // notice the dead partner and not play its cue or place its marker a second time.
  EntityManager::Kill(Obj(b));
  ClearRecordedCalls();
  Message(Obj(a), NewWorldObject(40.0f, 0.0f), kMessageBulletHit);
  EXPECT_TRUE(Obj(a)->Has(kFlagDead));
  EXPECT_EQ(Cue(2), 1);
  EXPECT_EQ(OnList(kListDeathMarkers).size(), 1u);
}

TEST_F(SplitterTest, AMemberWithoutPartnerLeavesQuietlyOnItsNextUpdate) {
  auto [a, b] = Pair();
  EntityManager::Kill(Obj(b));
  Flush();  // its destructor clears a's partner link
  EXPECT_EQ(a->partner.get(), nullptr);
  ClearRecordedCalls();
  SplitterEnemy::Update(ctx, a);
  EXPECT_TRUE(Obj(a)->Has(kFlagDead));
  EXPECT_EQ(Cue(2), 0);
  EXPECT_EQ(Drops(), 0u);
  EXPECT_TRUE(OnList(kListDeathMarkers).empty());
}

// The comparison is strict: 1.0 against an interval of 1.0 does not split, while 1.0 plus one
// frame does. Only a is updated, yet b is split along with it, taking the count from 2 to 4.
TEST_F(SplitterTest, ATimerExactlyAtTheIntervalDoesNotSplitAndTheNextFrameDoes) {
  auto [a, b] = Pair();
  g_splitter_split_interval->value = 1.0f;
  a->split_timer = 1.0f;
  b->split_timer = 0.0f;
  *g_frame_delta = 0.0f;  // the timer stays exactly at the interval
  SplitterEnemy::Update(ctx, a);
  EXPECT_EQ(*g_splitter_live_count, 2);
  *g_frame_delta = kTestFrameDelta;
  SplitterEnemy::Update(ctx, a);
  ASSERT_EQ(*g_splitter_live_count, 4);

  // The new partners sit beside the old members, linked both ways, each tethered to the other pair.
  SplitterEnemy* c = a->partner.get();
  SplitterEnemy* d = b->partner.get();
  // If a and b were still partners, the checks below would compare the old pair with itself, so
  // the test stops here.
  ASSERT_NE(c, b);
  ASSERT_NE(d, a);
  EXPECT_EQ(c->partner.get(), a);
  EXPECT_EQ(d->partner.get(), b);
  // The pairs are now a with c and b with d. The tethers cross them: c holds b and d holds a.
  EXPECT_EQ(Obj(c)->owner_player.get(), Obj(b));
  EXPECT_EQ(Obj(d)->owner_player.get(), Obj(a));
  EXPECT_LE(std::fabs(float(Obj(c)->x) - float(Obj(a)->x)), kSplitterSpread);
  EXPECT_EQ(a->scores, 1);
  // b did not score before the split. It does now because it heads a pair of its own with d.
  EXPECT_EQ(b->scores, 1);
  EXPECT_EQ(c->scores, 0);
  EXPECT_FALSE(Obj(c)->Has(kFlagMaterialising)) << "made without the spawn-in";
  // All four timers restart. With a phase step of 0.5 and an interval of 1.0 they lie from 0 up
  // to, but not including, 0.5.
  for (SplitterEnemy* m : {a, b, c, d}) {
    EXPECT_GE(float(m->split_timer), 0.0f);
    EXPECT_LT(float(m->split_timer), kSplitterPhaseStep * float(g_splitter_split_interval->value));
  }
  // c shows a's old colour, a the next one on the ramp.
  EXPECT_EQ(float(c->colour_phase), 0.0f);
  EXPECT_EQ(float(a->colour_phase), kSplitterPhaseStep);
  EXPECT_FLOAT_EQ(float(Obj(c)->colour[0]), kSplitterRampBase);
  EXPECT_FLOAT_EQ(float(Obj(c)->colour[1]), 1.0f);
  be<float> next[4];
  SplitterEnemy::PhaseColour(next, kSplitterPhaseStep);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(float(Obj(a)->colour[i]), float(next[i]));
}

// From phase 0 to 0.5 red rises by 0.4 and green falls by 0.4; from 1.0 to 1.5 they move the other
// way. Phase 2 thus meets phase 0 again without a jump in colour.
TEST_F(SplitterTest, TheRampSwapsRedAndGreenAtOneAndWrapsAtItsPeriod) {
  struct Row {
    float phase;
    float red, green;
  };
  const float A = kSplitterRampBase;
  const Row rows[] = {{0.0f, A, 1.0f}, {0.5f, A + 0.4f, 0.6f}, {1.0f, 1.0f, A}, {1.5f, 0.6f, A + 0.4f}};
  for (const Row& row : rows) {
    be<float> c[4];
    SplitterEnemy::PhaseColour(c, row.phase);
    EXPECT_FLOAT_EQ(float(c[0]), row.red) << row.phase;
    EXPECT_FLOAT_EQ(float(c[1]), row.green) << row.phase;
    EXPECT_EQ(float(c[2]), 0.0f);
    EXPECT_EQ(float(c[3]), 1.0f);
  }
  auto [a, b] = Pair();
  a->colour_phase = 1.5f;
  // Calling SplitPair directly tests the wrap without involving the timers.
  SplitterEnemy::SplitPair(ctx, a, b);
  EXPECT_EQ(float(a->colour_phase), 0.0f) << "1.5 + 0.5 wraps to the start of the ramp";
}

TEST_F(SplitterTest, AtTheCapNoMemberIsMadeAndTheTimersWrapUntilDeathsMakeRoom) {
  auto [a, b] = Pair();
  g_splitter_max_count->value = 2;
  for (int i = 0; i < 300; ++i) {
    SplitterEnemy::Update(ctx, a);
    SplitterEnemy::Update(ctx, b);
  }
  EXPECT_EQ(*g_splitter_live_count, 2);
  // A timer may stand past the interval by up to one frame, since it has to exceed the interval
  // before it wraps.
  EXPECT_LE(float(a->split_timer), float(g_splitter_split_interval->value) + kTestFrameDelta);
  // The cap is tested before the split, not against its result: with 2 alive and a cap of 3 there
  // is room, and the split then ends at 4.
  g_splitter_max_count->value = 3;
  for (int i = 0; i < 120 && *g_splitter_live_count == 2; ++i) SplitterEnemy::Update(ctx, a);
  EXPECT_EQ(*g_splitter_live_count, 4) << "a split makes both new members at once";
}

// Zero timers and a zero frame time hold both waves at angle 0, where the cosine is at its peak
// and the sine is zero.
TEST_F(SplitterTest, TheScoringMemberPulsesWithTheCosineTheOtherWithTheSine) {
  auto [a, b] = Pair();
  a->split_timer = 0.0f;
  b->split_timer = 0.0f;
  *g_frame_delta = 0.0f;
  SplitterEnemy::Update(ctx, a);
  SplitterEnemy::Update(ctx, b);
  EXPECT_GT(float(Obj(a)->scale_x), 1.0f) << "cos 0 = 1";
  EXPECT_EQ(float(Obj(b)->scale_x), 1.0f) << "sin 0 = 0";
  EXPECT_EQ(float(Obj(b)->radius), 14.0f);
}

TEST_F(SplitterTest, DestroyingTheTetheredMemberClearsTheTetherAndNothingElse) {
  auto [a, b] = Pair();
  auto [c, d] = Pair(200.0f, 0.0f);
  // The tether lives in owner_player, apart from the partner link. Losing it must not make a look
  // like a member without partner, which would kill it.
  Obj(a)->owner_player = Obj(c);
  EntityManager::Kill(Obj(c));
  Flush();
  EXPECT_EQ(Obj(a)->owner_player.get(), nullptr);
  EXPECT_EQ(a->partner.get(), b);
  EXPECT_FALSE(Obj(a)->Has(kFlagDead));
  (void)d;
}

TEST_F(SplitterTest, TheOverlayDrawsTheOutlineInHalfTheCyclingColour) {
  auto [a, b] = Pair();
  SplitterEnemy::DrawOverlay(a);
  // The halved colour stays in the member's own colour field after the call, which is why it can
  // be read back here. Alpha is halved too, and the margin allows for rounding.
  for (int i = 0; i < 4; ++i) EXPECT_LE(float(Obj(a)->colour[i]), 0.5f + 1e-6f);
  (void)b;
}

}  // namespace
}  // namespace ozu::test
