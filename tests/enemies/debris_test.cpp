// Debris: the line fragment's geometry, the blink and the life, the shape fragment's copies, and the
// conversion's walks by kind.
#include <gtest/gtest.h>

#include "draw/video_mode.h"
#include "enemies/enemy_test_support.h"
#include "enemies_a/swarm_enemy.h"
#include "enemies_a/vortex_enemy.h"
#include "entities/debris.h"

namespace ozu::test {
namespace {

// The fixture builds line fragments directly and reads kListKind7 back, so a test judges a
// conversion by how many fragments it left there and by the newest one.
class DebrisTest : public WorldTest {
 protected:
  // The fragment is constructed in place in a guest block of kEntityKind7Bytes. The end points are
  // world positions, and the colour's green and alpha start at 1.0.
  EntityKind7* Line(float ax, float ay, float bx, float by) {
    auto* d = vos::GuestToHost<EntityKind7>(vos::GuestNew(kEntityKind7Bytes));
    const be<float> a[2] = {ax, ay}, b[2] = {bx, by};
    const be<float> colour[4] = {0.5f, 1.0f, 0.25f, 1.0f};
    EntityKind7::EntityKind7List4(d, a, b, colour);
    return d;
  }
  // Returns a snapshot in list order. The tests take back() as the newest fragment, which relies
  // on new ones joining at the tail.
  std::vector<EntityKind7*> Debris() const {
    std::vector<EntityKind7*> out;
    for (WorldObject* o : OnList(kListKind7)) out.push_back(reinterpret_cast<EntityKind7*>(o));
    return out;
  }
};

TEST_F(DebrisTest, ALineFragmentIsCentredBetweenItsPointsAndStartsHidden) {
  EntityKind7* d = Line(0.0f, 0.0f, 10.0f, 0.0f);
  EXPECT_EQ(float(d->base.x), 5.0f);
  EXPECT_EQ(float(d->base.y), 0.0f);
  ASSERT_EQ(int32_t(d->point_count), 2);
  // The outline is kept relative to the centre as x, y pairs: with the centre at x = 5, the ends 0
  // and 10 become -5 at index 0 and 5 at index 2.
  const auto* p = vos::GuestToHost<be<float>>(d->points);
  EXPECT_EQ(float(p[0]), -5.0f);
  EXPECT_EQ(float(p[2]), 5.0f);
  EXPECT_EQ(d->base.kind, 7);
  EXPECT_EQ(uint32_t(d->base.flags) & 0xC0u, 0xC0u);
  // Hidden means line_points is zero while the outline itself stays in points.
  EXPECT_EQ(uint32_t(d->base.line_points), 0u);
  EXPECT_EQ(int32_t(d->source_kind), 7);
}

TEST_F(DebrisTest, ItShowsOnItsFifthUpdateHidesOnItsTenthAndEndsWhenItsLifeIsSpent) {
  *g_frame_delta = 0.125f;  // exact in binary: the eighth update spends the life
  EntityKind7* d = Line(0.0f, 0.0f, 10.0f, 0.0f);
  std::vector<bool> shown;
  for (int update = 1; update <= 8; ++update) {
    EntityKind7::Update(d);
    shown.push_back(d->base.line_points != 0u);
    // Seven updates use 0.875 and leave some life; the eighth brings the total to 1.0, and the
    // dead flag must appear there and no sooner.
    EXPECT_EQ(d->base.Has(kFlagDead), update == 8) << update;
  }
  EXPECT_EQ(shown, (std::vector<bool>{false, false, false, false, true, true, true, true}));
  // The fragment is flagged dead but not flushed, so the pointer still holds and the next two
  // calls are the ninth and tenth updates of the same blink count.
  d->life = 10.0f;
  EntityKind7::Update(d);
  EntityKind7::Update(d);
  EXPECT_EQ(d->base.line_points, 0u) << "hidden again on the tenth";
  // The colour fades from the base colour.
  EXPECT_LE(float(d->base.colour[1]), 1.0f);
  EXPECT_EQ(float(d->base.colour[3]), 1.0f);
}

TEST_F(DebrisTest, AShapeFragmentCopiesItsSourceAndDrawsItsModelOnlyWhenItResolves) {
  AddClassRecord("EnemyType4", true);
  CollectParticles();
  EnemyType4* v = Make<EnemyType4>(ctx, 30.0f, 40.0f);
  Obj(v)->angle = 0.5f;
  ConvertSegmentsToKind7(ctx, Obj(v));
  EXPECT_TRUE(Obj(v)->Has(kFlagDead));
  // Conversion flags the source dead without a death's cue or drop.
  EXPECT_EQ(Cue(2), 0);
  EXPECT_EQ(Drops(), 0u);
  ASSERT_EQ(Debris().size(), 1u);
  EntityKind7* d = Debris()[0];
  EXPECT_EQ(float(d->base.x), 30.0f);
  EXPECT_EQ(float(d->base.angle), 0.5f);
  EXPECT_EQ(int32_t(d->source_kind), 3);
  EXPECT_EQ(int32_t(d->point_count), 48);
  // The source is freed at the flush while its fragment lives on, so a shared outline would be
  // left dangling.
  EXPECT_NE(d->points, Obj(v)->line_points) << "an owned copy";
  EXPECT_TRUE(d->base.Has(kFlagCustomDraw));
  for (int i = 0; i < 4; ++i)
    EXPECT_FLOAT_EQ(float(d->shape_colour[i]), float(Obj(v)->colour[i]) * kDebrisVortexDimming);

  // A source without an outline or a model: no copy, no custom drawing.
  TestEntity* plain = NewTestEntity(ctx, 0.0f, 0.0f);
  ConvertSegmentsToKind7(ctx, &plain->base.base);
  EntityKind7* e = Debris().back();
  EXPECT_EQ(e->points, 0u);
  EXPECT_EQ(int32_t(e->point_count), 0);
  EXPECT_FALSE(e->base.Has(kFlagCustomDraw));
  // The sources must go before the baseline is taken, or their blocks would be counted in the
  // difference below.
  Flush();  // the converted sources go
  const uint32_t live = LiveBlocks();
  EntityManager::Kill(&d->base);
  Flush();
  EXPECT_EQ(LiveBlocks(), live - 2) << "the fragment and its outline copy";
  ConvertSegmentsToKind7(ctx, nullptr);  // nothing
}

TEST_F(DebrisTest, ConvertingASwarmMemberTakesTheWholeFamilyButNotTheDeadAndAMotherAlone) {
  AddClassRecord("EnemyType10", true);
  g_enemy10_initial_children->value = 3;
  EnemyType10* mother = Make<EnemyType10>(ctx, 0.0f, 0.0f);
  std::vector<WorldObject*> members;
  for (WorldObject* o : OnList(kListEntities))
    if (o->kind == 21) members.push_back(o);
  ASSERT_EQ(members.size(), 3u);
  // Converting members[0] must then give 3 fragments: members 0 and 1, plus the mother reached
  // through the member's link.
  EntityManager::Kill(members[2]);
  ConvertSegmentsToKind7(ctx, members[0]);
  EXPECT_EQ(Debris().size(), 3u) << "two live members and the mother";
  EXPECT_TRUE(Obj(mother)->Has(kFlagDead));
  EXPECT_TRUE(members[1]->Has(kFlagDead));

  // The tunable is still 3, so this mother has members too, yet the count may rise by only one.
  EnemyType10* alone = Make<EnemyType10>(ctx, 200.0f, 0.0f);
  const size_t before = Debris().size();
  ConvertSegmentsToKind7(ctx, Obj(alone));
  EXPECT_EQ(Debris().size(), before + 1) << "a mother's own link is empty: converted alone";
}

TEST_F(DebrisTest, ASegmentWithoutHeadConvertsNothingAndALinkedPairLeavesItsTether) {
  TestEntity* segment = NewTestEntity(ctx, 0.0f, 0.0f, 14);
  ConvertSegmentsToKind7(ctx, &segment->base.base);
  EXPECT_TRUE(Debris().empty());
  EXPECT_FALSE(segment->base.base.Has(kFlagDead));

  // A head (kind 13) and its segments on list 11: converted in list order, whatever their dead flag.
  TestEntity* head = NewTestEntity(ctx, 0.0f, 0.0f, 13);
  // For a segment, owner_player is the link to its head; while it was null, the conversion above
  // did nothing.
  segment->base.base.owner_player = &head->base.base;
  ListNode* node = machine.New<ListNode>();
  node->owner = &segment->base.base;
  ListNode::LinkAtTail(node, EntityListHead(kListEnemyType7Segments));
  ConvertSegmentsToKind7(ctx, &segment->base.base);
  EXPECT_EQ(Debris().size(), 2u);
  EXPECT_TRUE(head->base.base.Has(kFlagDead));
  // The test linked this node by hand, so it takes it off again rather than leave the list
  // pointing at it.
  ListNode::Unlink(node);

  // A linked pair: both members and a line between their positions.
  auto* a = vos::GuestToHost<TestEntity>(vos::GuestNew(176));
  auto* b = NewTestEntity(ctx, 100.0f, 50.0f, 24);
  const be<float> at[2] = {0.0f, 50.0f};
  Entity::Construct(&a->base, at, 24, "pair");
  // The link is stored as a big-endian guest address, and only a's side is set here.
  vos::StoreBE<uint32_t>(reinterpret_cast<uint8_t*>(a) + 144, vos::HostToGuest(b));
  const size_t before = Debris().size();
  ConvertSegmentsToKind7(ctx, &a->base.base);
  // Two members and one tether make three; the tether comes last, centred at (0 + 100) / 2 = 50.
  ASSERT_EQ(Debris().size(), before + 3);
  EntityKind7* line = Debris().back();
  EXPECT_EQ(float(line->base.x), 50.0f);
  EXPECT_EQ(float(line->base.y), 50.0f);
  EXPECT_EQ(int32_t(line->source_kind), 7);
  EXPECT_TRUE(b->base.base.Has(kFlagDead));
}

}  // namespace
}  // namespace ozu::test
