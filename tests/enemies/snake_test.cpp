// EnemyType7, the snake: its 23 segments, shots on segments, the head's deaths and what they release, the order
// the released segments shatter in, messages that reach the head through a segment, a segment deleted while
// attached, and the follow rule's edge.
#include "enemies_b/snake_enemy.h"

#include <algorithm>
#include <cmath>

#include "draw/video_mode.h"
#include "enemies/second_family_fixture.h"
#include "entities/entity_lists.h"

namespace ozu::test {
namespace {

class EnemyType7Test : public SecondFamilyTest {
 protected:
  EnemyType7* Snake(float x, float y) { return Make<EnemyType7>(&EnemyType7::Construct, x, y); }
  std::vector<EnemyType7Segment*> Segments() {
    std::vector<EnemyType7Segment*> out;
    for (WorldObject* o : OnList(kListEnemyType7Segments)) out.push_back(reinterpret_cast<EnemyType7Segment*>(o));
    return out;
  }
  // The indices of the segments killed so far, in the order they died (by repeated updates).
  std::vector<int32_t> ShatterOrder(int max_updates) {
    std::vector<int32_t> order;
    for (int u = 0; u < max_updates; ++u) {
      for (EnemyType7Segment* s : Segments()) {
        if (s->base.base.Has(kFlagDead)) continue;
        EnemyType7Segment::Update(ctx, s);
        if (s->base.base.Has(kFlagDead)) order.push_back(s->index);
      }
    }
    return order;
  }
};

TEST_F(EnemyType7Test, TheHeadMakesTwentyThreeChainedSegmentsAtItsPosition) {
  EnemyType7* head = Snake(50.0f, -30.0f);
  EXPECT_EQ(int32_t(head->segment_count), 23);
  const std::vector<EnemyType7Segment*> segments = Segments();
  ASSERT_EQ(segments.size(), 23u);
  EXPECT_EQ(head->last_segment.get(), segments[22]);
  for (int32_t i = 0; i < 23; ++i) {
    SCOPED_TRACE(i);
    EnemyType7Segment* s = segments[i];
    EXPECT_EQ(int32_t(s->index), i);
    EXPECT_EQ(s->previous_segment.get(), i ? segments[i - 1] : nullptr);
    EXPECT_EQ(s->next_segment.get(), i < 22 ? segments[i + 1] : nullptr);
    EXPECT_EQ(s->base.base.owner_player.get(), &head->base.base);
    EXPECT_EQ(s->base.base.Has(kFlagOddSegment), (i & 1) == 1);
    EXPECT_FLOAT_EQ(float(s->base.base.x), 50.0f);
    EXPECT_FLOAT_EQ(float(s->base.base.angle), float(head->base.base.angle));
    EXPECT_FALSE(s->base.base.Has(kFlagCountedEnemy));
  }
  EXPECT_FLOAT_EQ(float(segments[1]->base.base.radius), kEnemy7SegmentRadius * 0.5f);
  EXPECT_EQ(*g_live_enemy_count, 1) << "only the head counts";
}

TEST_F(EnemyType7Test, AShotOnASegmentOnlyFlashesIt) {
  EnemyType7* head = Snake(0.0f, 0.0f);
  EnemyType7Segment* s = Segments()[10];
  TestBullet* b = NewTestBullet(-20.0f, 0.0f, 600.0f, 0.0f);
  for (int i = 0; i < 2; ++i) Message(&s->base.base, &b->base, kMessageBulletHit, EntitySlot::kOnHit);
  EXPECT_FLOAT_EQ(float(s->flash), 1.0f);
  EXPECT_EQ(Cues(), (std::vector<int64_t>{79, 79}));
  EXPECT_FALSE(s->base.base.Has(kFlagDead));
  EXPECT_FALSE(head->base.base.Has(kFlagDead));
  // The flash fades a fixed step per update, whatever the frame time.
  Spawned(&s->base.base);
  *g_frame_delta = 0.5f;
  EnemyType7Segment::Update(ctx, s);
  EXPECT_FLOAT_EQ(float(s->flash), 1.0f - kEnemy7FadeStep);
}

// A scoring death marks every segment to drop; codes 0 and 2 mark none. The segments shatter next to the head
// first, the tail last, each with a self-sent message of code 3 or 0.
TEST_F(EnemyType7Test, TheHeadsDeathReleasesItsSegmentsWhichShatterFromTheHeadBack) {
  for (int32_t code : {int32_t(kMessageBulletHit), int32_t(kMessageScreenClear), int32_t(kMessagePlayerContact)}) {
    SCOPED_TRACE(code);
    ClearRecordedCalls();
    EnemyType7* head = Snake(0.0f, 0.0f);
    WorldObject* source = NewWorldObject(30.0f, 0.0f, kTestKind);
    Message(&head->base.base, source, code);
    EXPECT_TRUE(head->base.base.Has(kFlagDead));
    EXPECT_EQ(Cues(), (std::vector<int64_t>{2, 78}));
    EXPECT_EQ(head->last_segment.get(), nullptr);
    const bool drops = code == kMessageBulletHit;
    for (EnemyType7Segment* s : Segments()) {
      EXPECT_EQ(s->base.base.owner_player.get(), nullptr);
      EXPECT_TRUE(s->base.base.Has(kFlagNoPlayerContact));
      EXPECT_EQ(s->drops_on_death, drops ? 1 : 0);
    }
    EXPECT_EQ(OnList(kListCollectibles).size(), drops ? 1u : 0u) << "the head's own drop";
    const std::vector<int32_t> order = ShatterOrder(int(24 * kEnemy7CountdownStep / kTestFrameDelta) + 2);
    std::vector<int32_t> expected(23);
    for (int32_t i = 0; i < 23; ++i) expected[i] = 22 - i;
    EXPECT_EQ(order, expected);
    // Segments 0, 4, ..., 20 drop one each when the head's death was a scoring one.
    EXPECT_EQ(OnList(kListCollectibles).size(), drops ? 7u : 0u);
    EntityManager::ClearAll(ctx);
  }
}

TEST_F(EnemyType7Test, ABlastOnASegmentKillsTheHeadAndShattersThatSegmentAtOnce) {
  EnemyType7* head = Snake(0.0f, 0.0f);
  EnemyType7Segment* hit = Segments()[4];
  WorldObject* blast = NewWorldObject(40.0f, 0.0f, kKindBlast);
  Message(&hit->base.base, blast, kMessageBlast);
  EXPECT_TRUE(head->base.base.Has(kFlagDead));
  EXPECT_TRUE(hit->base.base.Has(kFlagDead));
  EXPECT_EQ(hit->drops_on_death, 1) << "marked by the head's release before it shattered";
  EXPECT_EQ(OnList(kListCollectibles).size(), 2u);  // the head's and this segment's
  int alive = 0;
  for (EnemyType7Segment* s : Segments()) alive += !s->base.base.Has(kFlagDead);
  EXPECT_EQ(alive, 22);
}

// Deleting an attached segment (a conversion, the world clearing) releases the whole chain, without drops.
TEST_F(EnemyType7Test, ASegmentDeletedWhileAttachedReleasesTheChainWithoutDrops) {
  EnemyType7* head = Snake(0.0f, 0.0f);
  std::vector<EnemyType7Segment*> segments = Segments();
  EntityManager::Kill(&segments[10]->base.base);
  Flush();
  EXPECT_EQ(head->last_segment.get(), nullptr);
  EXPECT_EQ(segments[9]->next_segment.get(), nullptr);
  EXPECT_EQ(segments[11]->previous_segment.get(), nullptr);
  for (EnemyType7Segment* s : Segments()) {
    EXPECT_EQ(s->base.base.owner_player.get(), nullptr);
    EXPECT_EQ(s->drops_on_death, 0);
  }
  EXPECT_FALSE(head->base.base.Has(kFlagDead));
  // The head goes later: its release finds nothing; the segments count down on their own.
  EntityManager::Kill(&head->base.base);
  Flush();
  EXPECT_EQ(Segments().size(), 22u);
}

TEST_F(EnemyType7Test, ASegmentWithinOneUnitOfItsLeaderCopiesItsAngleWithoutAPull) {
  EnemyType7* head = Snake(0.0f, 0.0f);
  EnemyType7Segment* s = Segments()[22];  // follows the head
  head->base.base.angle = 1.25f;
  head->base.base.x = std::sqrt(1.0f - kEnemy7DistanceEpsilon);  // exactly 1.0 with E included
  EnemyType7Segment::Update(ctx, s);
  EXPECT_FLOAT_EQ(float(s->base.base.angle), 1.25f);
  EXPECT_FLOAT_EQ(float(s->base.base.vx), 0.0f);
  head->base.base.x = 40.0f;
  EnemyType7Segment::Update(ctx, s);
  EXPECT_GT(float(s->base.base.vx), 0.0f);
  EXPECT_FLOAT_EQ(float(s->base.base.angle), 0.0f);
}

// A player's claim (bullet rule 1) writes the ship into the word that holds a segment's head: it is no head, so
// the segment counts as released and never passes its death on to the ship.
TEST_F(EnemyType7Test, ASegmentClaimedByAShipNeverMessagesTheShip) {
  Snake(0.0f, 0.0f);
  TestShip* ship = NewTestShip(200.0f, 0.0f);
  EnemyType7Segment* s = Segments()[3];
  CallClaimByPlayer(ctx, &s->base.base, &ship->ship.base.base);
  ASSERT_EQ(s->base.base.owner_player.get(), &ship->ship.base.base);
  WorldObject* blast = NewWorldObject(20.0f, 0.0f, kKindBlast);
  Message(&s->base.base, blast, kMessageBlast);
  EXPECT_TRUE(s->base.base.Has(kFlagDead));
  EXPECT_FALSE(ship->ship.base.base.Has(kFlagDead));
}

TEST_F(EnemyType7Test, AReleasedSegmentSlidesAlongTheEdge) {
  Snake(0.0f, 0.0f);
  EnemyType7Segment* s = Segments()[0];
  s->base.base.vx = -50.0f;
  s->base.base.vy = 30.0f;
  const be<float> left_wall[2] = {1.0f, 0.0f};
  EnemyType7Segment::OnArenaEdge(s, left_wall);
  EXPECT_FLOAT_EQ(float(s->base.base.vx), 0.0f);
  EXPECT_FLOAT_EQ(float(s->base.base.vy), 30.0f);
}

}  // namespace
}  // namespace ozu::test
