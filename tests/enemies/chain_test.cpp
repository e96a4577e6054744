// The chain enemy and its segments: growth to the maximum and where segments go, what a hit on the head takes,
// the bullet cool-down, the two segment modes, and segments ending once their head is gone.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "draw/video_mode.h"
#include "enemies_a/chain_enemy.h"
#include "enemies_a/chain_segment.h"
#include "enemies_a/tunables.h"
#include "entities/enemy_kinds.h"
#include "support/world_fixture.h"
#include "vos/memory/guest_heap.h"

namespace ozu::test {
namespace {

constexpr float kDelta = 0.125f;  // exact in binary, so timers land on their marks

// Heads and segments move on when a test calls their Update, while Flush and Step bring in
// deletion and the regular ticks. This lets a test stop between a kill and the deletion that
// follows it.
class ChainTest : public WorldTest {
 protected:
  ChainTest() { *g_frame_delta = kDelta; }

  EnemyType18* NewHead(float x, float y, float heading) {
    auto* head = vos::GuestToHost<EnemyType18>(vos::GuestNew(kEnemyType18Bytes));
    const be<float> position[2] = {x, y};
    EnemyType18::Construct(ctx, head, position, heading);
    head->base.base.flags &= ~uint32_t(kFlagMaterialising);
    return head;
  }
  // A head that has grown `n` segments (one per update with a zero interval).
  EnemyType18* Grown(int n) {
    // A zero interval makes growth due on every update. The old value is put back so that later
    // updates in the test grow at the configured pace. An n above the maximum of 12 would fail the
    // count check below.
    const float interval = g_chain_segment_interval->value;
    g_chain_segment_interval->value = 0.0f;
    EnemyType18* head = NewHead(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < n; ++i) EnemyType18::Update(ctx, head);
    g_chain_segment_interval->value = interval;
    EXPECT_EQ(int32_t(head->segment_count), n);
    return head;
  }
  // Walks the head's own list, oldest segment first: index 0 is next to the head and the last
  // index is the tip. Killed segments drop off this list at once, so take a copy before a hit to
  // examine them afterwards.
  static std::vector<EntityKind29*> Segments(EnemyType18* head) {
    std::vector<EntityKind29*> out;
    ForEachInList(&head->segments, [&](WorldObject* o) { out.push_back(reinterpret_cast<EntityKind29*>(o)); });
    return out;
  }
  // Killed objects, first killed first.
  static std::vector<WorldObject*> KillOrder() {
    // The pending list has the latest kill in front, so inserting at the beginning reverses it: C,
    // B, A becomes A, B, C. Call this before Flush, which deletes the killed objects.
    std::vector<WorldObject*> chain;
    for (WorldObject* o = g_pending_deletion->get(); o; o = o->next_dead.get()) chain.insert(chain.begin(), o);
    return chain;
  }
  static int CueCount(int64_t cue) {
    int n = 0;
    for (int64_t c : CueDouble::Cues()) n += c == cue;
    return n;
  }
  void Hit(WorldObject* target, int32_t code, EntitySlot slot = EntitySlot::kOnHit) {
    // The target is passed as its own source, so the code and the slot are what tell one hit from
    // another.
    Message(target, target, code, slot);
  }
};

TEST_F(ChainTest, GrowsOneSegmentPerIntervalUpToTheMaximumAndKeepsReloading) {
  g_chain_segment_interval->value = 4 * kDelta;
  EnemyType18* head = NewHead(0.0f, 0.0f, 0.0f);
  std::vector<int32_t> counts;
  for (int update = 0; update < 60; ++update) {
    EnemyType18::Update(ctx, head);
    counts.push_back(head->segment_count);
    // The timer reloads even at the maximum. Were it left to run down there, the lower bound would
    // fail in the later updates.
    EXPECT_GT(float(head->growth_timer), 0.0f);
    EXPECT_LE(float(head->growth_timer), 4 * kDelta);
  }
  // The first on the first update, then one every fourth update, then no more than 12.
  EXPECT_EQ(counts[0], 1);
  EXPECT_EQ(counts[3], 1);
  EXPECT_EQ(counts[4], 2);
  // Segment k appears at index 4(k - 1), so the twelfth comes at index 44. The remaining 15
  // updates add none.
  EXPECT_EQ(counts[44], 12);
  EXPECT_EQ(counts[59], 12);
  EXPECT_EQ(Segments(head).size(), 12u);
  // Counted as live enemies; the head itself is not.
  EXPECT_EQ(int32_t(*g_live_enemy_count), 12);
  EXPECT_FALSE(head->base.base.Has(kFlagCountedEnemy));
}

TEST_F(ChainTest, WithoutSpreadSegmentsFormAStraightLineOfTouchingCircles) {
  g_chain_segment_spread->value = 0.0f;
  g_chain_segment_interval->value = 0.0f;
  const float heading = 1.5707964f;
  EnemyType18* head = NewHead(10.0f, -20.0f, heading);
  for (int i = 0; i < 3; ++i) EnemyType18::Update(ctx, head);
  std::vector<EntityKind29*> s = Segments(head);
  ASSERT_EQ(s.size(), 3u);
  const float c = std::cos(heading), n = std::sin(heading);
  // The spacing acts as a segment's radius. The first centre lies one head radius plus one spacing
  // out, and each later one two spacings further: r + s, r + 3s, r + 5s.
  float along = kChainHeadRadius + kChainSegmentSpacing;
  for (EntityKind29* segment : s) {
    EXPECT_NEAR(float(segment->base.base.x), 10.0f + along * c, 1e-3f);
    EXPECT_NEAR(float(segment->base.base.y), -20.0f + along * n, 1e-3f);
    EXPECT_FLOAT_EQ(float(segment->base.base.angle), heading);
    EXPECT_EQ(segment->parent.get(), head);
    along += 2.0f * kChainSegmentSpacing;
  }
}

TEST_F(ChainTest, AHitOnTheHeadTakesTheNewestSegmentsAndKillsAHeadLeftWithout) {
  struct Case {
    int segments;
    int32_t per_hit;
    int32_t left;
    bool head_dies;
  };
  // The count left is the segments minus the hit's share, floored at zero, and the head dies when
  // that is zero. So 2 with 5 per hit ends at 0 and not -3, and a share of 0 spares a head with
  // three segments but still kills a bare one.
  for (const Case& k : {Case{3, 1, 2, false}, Case{1, 1, 0, true}, Case{0, 1, 0, true}, Case{3, 0, 3, false},
                        Case{0, 0, 0, true}, Case{2, 5, 0, true}, Case{4, 2, 2, false}}) {
    SCOPED_TRACE(testing::Message() << k.segments << " segments, " << k.per_hit << " per hit");
    g_chain_segments_per_hit->value = k.per_hit;
    EnemyType18* head = Grown(k.segments);
    std::vector<EntityKind29*> before = Segments(head);
    Hit(&head->base.base, kMessageBulletHit);
    EXPECT_EQ(int32_t(head->segment_count), k.left);
    EXPECT_EQ(head->base.base.Has(kFlagDead), k.head_dies);
    // Losses come from the tip: with 4 segments and 2 per hit, indices 2 and 3 die while 0 and 1
    // live.
    for (int i = 0; i < k.segments; ++i) EXPECT_EQ(before[size_t(i)]->base.base.Has(kFlagDead), i >= k.left) << i;
    // Flash and regrow delay even when nothing was taken or the head died.
    EXPECT_EQ(float(head->flash), 1.0f);
    EXPECT_EQ(float(head->growth_timer), float(g_chain_regrow_delay->value));
  }
}

TEST_F(ChainTest, TheCoolDownIgnoresBulletsButNotBlasts) {
  g_enemy_type18_hit_immunity_frames->value = 5;
  EnemyType18* head = Grown(6);
  Hit(&head->base.base, kMessageBulletHit);
  EXPECT_EQ(int32_t(head->segment_count), 5);
  // Frames are turned into seconds by the frame step: 5 times 0.125 is 0.625.
  EXPECT_EQ(float(head->hit_cooldown), 5 * kDelta);
  Hit(&head->base.base, kMessageBulletHit);
  EXPECT_EQ(int32_t(head->segment_count), 5);
  Hit(&head->base.base, kMessageBlast);
  EXPECT_EQ(int32_t(head->segment_count), 4);
  // Four updates bring 0.625 down to 0.125, so the next bullet is still ignored. The counts also
  // need the regrow delay to outlast the seven updates after the blast, 0.875 seconds, or a new
  // segment would upset them.
  for (int i = 0; i < 4; ++i) EnemyType18::Update(ctx, head);
  Hit(&head->base.base, kMessageBulletHit);
  EXPECT_EQ(int32_t(head->segment_count), 4) << "still cooling down on the fifth frame";
  EnemyType18::Update(ctx, head);
  EnemyType18::Update(ctx, head);
  EnemyType18::Update(ctx, head);
  Hit(&head->base.base, kMessageBulletHit);
  EXPECT_EQ(int32_t(head->segment_count), 3);
  // At 0 frames every bullet counts.
  g_enemy_type18_hit_immunity_frames->value = 0;
  // Runs out the cool-down left by the last bullet, which was set while the setting was still 5.
  // After that, two bullets in the same frame both count, from 3 to 1.
  for (int i = 0; i < 5; ++i) EnemyType18::Update(ctx, head);
  Hit(&head->base.base, kMessageBulletHit);
  Hit(&head->base.base, kMessageBulletHit);
  EXPECT_EQ(int32_t(head->segment_count), 1);
}

TEST_F(ChainTest, CutModeKillsFromTheTipBackToTheStruckSegment) {
  EnemyType18* head = Grown(5);
  std::vector<EntityKind29*> s = Segments(head);
  Hit(&s[2]->base.base, kMessageBulletHit);  // a bullet on the third
  EXPECT_EQ(int32_t(head->segment_count), 2);
  // The struck segment dies last. Working from the tip inward means that no living segment is ever
  // left beyond a dead one.
  EXPECT_EQ(KillOrder(), (std::vector<WorldObject*>{&s[4]->base.base, &s[3]->base.base, &s[2]->base.base}));
  EXPECT_EQ(Segments(head), (std::vector<EntityKind29*>{s[0], s[1]}));
  EXPECT_EQ(CueCount(2), 3);
  // The link to the head is cleared by the kill itself, with no Flush in between.
  for (int i = 2; i < 5; ++i) EXPECT_EQ(s[size_t(i)]->parent.get(), nullptr);
}

TEST_F(ChainTest, WithHitsGoingToTheHeadAShotSegmentActsAsTheHeadAndAKillTakesOnlyItself) {
  g_tail_hits_reach_owner->value = 1;
  EnemyType18* head = Grown(4);
  std::vector<EntityKind29*> s = Segments(head);
  Hit(&s[1]->base.base, kMessageBulletHit);
  EXPECT_EQ(int32_t(head->segment_count), 3);
  // The bullet struck index 1, yet the tip at index 3 pays for it, just as if the head had been
  // hit.
  EXPECT_TRUE(s[3]->base.base.Has(kFlagDead));
  EXPECT_FALSE(s[1]->base.base.Has(kFlagDead));
  EXPECT_EQ(float(head->flash), 1.0f);
  // The kill slot is not passed on to the head. It removes index 1 alone and the list closes up
  // around the gap, leaving 0 and 2.
  Hit(&s[1]->base.base, kMessageBlast, EntitySlot::kOnKilled);
  EXPECT_TRUE(s[1]->base.base.Has(kFlagDead));
  EXPECT_FALSE(s[2]->base.base.Has(kFlagDead));
  EXPECT_EQ(Segments(head), (std::vector<EntityKind29*>{s[0], s[2]}));
  // A segment without a head ignores shots.
  EnemyType18::ReleaseSegments(head);
  Hit(&s[0]->base.base, kMessageBulletHit);
  EXPECT_FALSE(s[0]->base.base.Has(kFlagDead));
}

TEST_F(ChainTest, SegmentsEndOnTheirNextUpdateOnceTheHeadIsDeadWithEffectsAndNoKillCredit) {
  // Cut mode: the first segment's end message runs on to the tip, so the whole chain ends in that update.
  EnemyType18* cut = Grown(3);
  std::vector<EntityKind29*> s = Segments(cut);
  ClearRecordedCalls();
  EntityManager::Kill(&cut->base.base);  // dead but not yet deleted already counts as gone
  // Only the first segment is updated, so the deaths of the other two can come from nowhere but
  // its end message.
  EntityKind29::Update(ctx, s[0]);
  for (EntityKind29* segment : s) EXPECT_TRUE(segment->base.base.Has(kFlagDead));
  EXPECT_EQ(CueCount(2), 3);
  // Deletes the first chain, so its objects cannot take part in the Step calls further down.
  Flush();

  // Hits going to the head: each segment ends on its own update.
  g_tail_hits_reach_owner->value = 1;
  EnemyType18* head = Grown(3);
  s = Segments(head);
  ClearRecordedCalls();
  EntityManager::Kill(&head->base.base);
  EntityKind29::Update(ctx, s[0]);
  EXPECT_TRUE(s[0]->base.base.Has(kFlagDead));
  EXPECT_FALSE(s[1]->base.base.Has(kFlagDead));
  // The head's deletion releases the rest; they end in the same step's ticks.
  const int32_t live_before = *g_live_enemy_count;
  Step();
  EXPECT_TRUE(s[1]->base.base.Has(kFlagDead));
  EXPECT_TRUE(s[2]->base.base.Has(kFlagDead));
  EXPECT_EQ(s[1]->parent.get(), nullptr);
  EXPECT_EQ(CueCount(2), 3);
  Step();
  // The starting count was read after the first segment had been killed but not deleted, and a
  // killed segment still counts. The first Step deletes it and the second the other two, making
  // three. The head was not counted at all.
  EXPECT_EQ(int32_t(*g_live_enemy_count), live_before - 3);
}

TEST_F(ChainTest, SegmentsStandStillAndTakeTheHeadsFlashColour) {
  EnemyType18* head = Grown(2);
  std::vector<EntityKind29*> s = Segments(head);
  // Planted so the zero check below proves that the segment's update clears the velocity.
  s[0]->base.base.vx = 30.0f;
  Hit(&head->base.base, kMessageBulletHit);
  EnemyType18::Update(ctx, head);
  // The head has to be updated first. The segment takes the head's current colour, so in the other
  // order it would show the one from before the decay.
  EntityKind29::Update(ctx, s[0]);
  const float v = head->flash;
  EXPECT_FLOAT_EQ(v, 1.0f - kDelta * kChainFlashDecay);
  // Red and blue scale with 1 + v while green has its own flash strength. At v = 0 this is the
  // head's resting colour, which the last check below confirms for green.
  const float expected[4] = {1.0f + v, kChainHeadGreen + kChainFlashGreen * v, kChainHeadBlue * (1.0f + v), 1.0f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(float(head->base.base.colour[i]), expected[i]) << i;
    EXPECT_FLOAT_EQ(float(s[0]->base.base.colour[i]), expected[i]) << i;
  }
  EXPECT_EQ(float(s[0]->base.base.vx), 0.0f);
  for (int i = 0; i < 20; ++i) EnemyType18::Update(ctx, head);
  // An exact zero shows that the decay stops there and does not run on below it.
  EXPECT_EQ(float(head->flash), 0.0f);
  EXPECT_FLOAT_EQ(float(head->base.base.colour[1]), kChainHeadGreen);
}

TEST_F(ChainTest, DeletingASegmentOrTheHeadLeavesNoDanglingLinks) {
  EnemyType18* head = Grown(3);
  std::vector<EntityKind29*> s = Segments(head);
  // A direct Kill sends no hit message, so the chain is not cut and the segment beyond this one
  // survives.
  EntityManager::Kill(&s[1]->base.base);
  Flush();
  EXPECT_EQ(int32_t(head->segment_count), 2);
  EXPECT_EQ(Segments(head), (std::vector<EntityKind29*>{s[0], s[2]}));
  EntityManager::Kill(&head->base.base);
  Flush();
  // Deleting the head clears the survivors' back pointers, so a segment that outlives it does not
  // read freed memory.
  EXPECT_EQ(s[0]->parent.get(), nullptr);
  EXPECT_EQ(s[2]->parent.get(), nullptr);
  EXPECT_TRUE(OnList(kListEnemyType18).empty());
  // The two remaining segments have no head now, so they are deleted here through the manager.
  EntityManager::ClearAll(ctx);
}

}  // namespace
}  // namespace ozu::test
