// The cell formula, cell upkeep, neighbour separation and the bullet query.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "entities/entity_tunables.h"
#include "support/world_fixture.h"

namespace ozu::test {
namespace {

using ::testing::ElementsAre;

class CellsTest : public WorldTest {};

WorldObject* O(TestEntity* e) { return &e->base.base; }
WorldObject* O(TestShip* s) { return &s->ship.base.base; }

TEST(CellFormulaTest, TruncatesTowardZeroSaturatesAndWrapsEvery1024Units) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float v;
    int32_t index;  // column for v as x (row for v as y is index x 32)
  } cases[] = {
      {31.9f, 0},   {32.0f, 1},   {-0.5f, 0},             // truncates to 0
      {-32.5f, 31},                                       // -32 >> 5 = -1
      {1024.0f, 0}, {1055.0f, 0}, {-1.0f, 31}, {nan, 0},  // the lowest integer
      {3.0e9f, 31}, {-3.0e9f, 0},                         // saturated
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CellColumn(c.v), c.index) << c.v;
    EXPECT_EQ(CellIndex(c.v, 0.0f), c.index) << c.v;
    EXPECT_EQ(CellIndex(0.0f, c.v), 32 * c.index) << c.v;
  }
  EXPECT_EQ(CellIndex(40.0f, -32.5f), 31 * 32 + 1);
}

TEST_F(CellsTest, AnEntityMovesToItsNewCellWhenItCrossesABorder) {
  TestEntity* e = NewTestEntity(ctx, 31.9f, 0.0f);
  EXPECT_THAT(InCell(0), ElementsAre(O(e)));
  O(e)->vx = 6.0f;  // 0.1 units in one frame
  Step();
  EXPECT_GE(float(O(e)->x), 32.0f);
  EXPECT_EQ(e->base.cell_node.cell, 1);
  EXPECT_TRUE(InCell(0).empty());
  EXPECT_THAT(InCell(1), ElementsAre(O(e)));
}

TEST_F(CellsTest, CellUpdateRefreshesTheDrawingFlagsFromTheClassRecord) {
  EntityClassRecord* record = AddClassRecord("modelled", true);
  record->glow_size = 2.0f;
  TestEntity* e = NewTestEntity(ctx, 0.0f, 0.0f, kTestKind, 10.0f, "modelled");
  EXPECT_TRUE(O(e)->Has(kFlagGlow));
  EXPECT_TRUE(O(e)->Has(kFlagCustomDraw));

  record->glow_size = 0.0f;         // the glow flag is only ever set here
  g_draw_entity_models->value = 0;  // takes effect at the next update
  EXPECT_TRUE(O(e)->Has(kFlagCustomDraw));
  Entity::UpdateCell(&e->base);
  EXPECT_TRUE(O(e)->Has(kFlagGlow));
  EXPECT_FALSE(O(e)->Has(kFlagCustomDraw));
}

TEST_F(CellsTest, OverlappingNeighboursOfTheSameKindArePushedApartSymmetrically) {
  struct Case {
    float dx;
    bool pushed;
  } cases[] = {
      {20.0f, false},  // touching at exactly r1 + r2: no push
      {16.0f, true},
      {-5.0f, true},  // the neighbour sits in column 31, the other side of the wrap
  };
  for (const Case& c : cases) {
    TestEntity* a = NewTestEntity(ctx, 0.0f, 0.0f, kTestKind, 10.0f);
    TestEntity* b = NewTestEntity(ctx, c.dx, 0.0f, kTestKind, 10.0f);
    TestEntity* other_kind = NewTestEntity(ctx, 1.0f, 0.0f, kTestKind + 1, 10.0f);
    Entity::PushApartFromNeighbours(&a->base, 20.0f, 0.5f);
    if (c.pushed) {
      // push = 0.5 x (20 - d); each side gets half of it, along the line between them.
      const float half = 0.5f * (20.0f - std::fabs(c.dx)) * 0.5f;
      const float dir = c.dx > 0 ? 1.0f : -1.0f;
      EXPECT_FLOAT_EQ(O(a)->vx, -dir * half) << c.dx;
      EXPECT_FLOAT_EQ(O(b)->vx, dir * half) << c.dx;
    } else {
      EXPECT_EQ(float(O(a)->vx), 0.0f);
      EXPECT_EQ(float(O(b)->vx), 0.0f);
    }
    EXPECT_EQ(float(O(other_kind)->vx), 0.0f);
    EntityManager::ClearAll(ctx);
  }
}

TEST_F(CellsTest, CoincidentNeighboursGetRandomKicksInsteadOfADivisionByZero) {
  TestEntity* a = NewTestEntity(ctx, 5.0f, 5.0f);
  TestEntity* b = NewTestEntity(ctx, 5.0f, 5.0f);
  Entity::PushApartFromNeighbours(&a->base, 20.0f, 1.0f);
  for (TestEntity* e : {a, b}) {
    const float vx = O(e)->vx, vy = O(e)->vy;
    EXPECT_TRUE(std::isfinite(vx) && std::isfinite(vy));
    EXPECT_NE(vx * vx + vy * vy, 0.0f);
    EXPECT_LE(std::fabs(vx), 1.0f);
    EXPECT_LE(std::fabs(vy), 1.0f);
  }
  EXPECT_NE(float(O(a)->vx), float(O(b)->vx));  // two kicks, not one shared
}

TEST_F(CellsTest, VariantsNeverMoveAShipOrTheExtraObject) {
  TestShip* ship = NewTestShip(16.0f, 0.0f, 10.0f);
  TestEntity* a = NewTestEntity(ctx, 0.0f, 0.0f, kTestKind, 10.0f);
  Entity::PushApartFromNeighbours(&a->base, 20.0f, 0.5f);
  EXPECT_EQ(float(O(a)->vx), 0.0f);  // the plain form ignores ships
  Entity::PushApartFromNeighboursVariant2(&a->base, 20.0f, 0.5f);
  EXPECT_FLOAT_EQ(O(a)->vx, -2.0f);  // twice the half push of 1.0
  EXPECT_EQ(float(O(ship)->vx), 0.0f);

  TestEntity* b = NewTestEntity(ctx, 100.0f, 100.0f, kTestKind, 10.0f);
  TestEntity* owner = NewTestEntity(ctx, 100.0f, 100.0f, kTestKind + 1, 10.0f);
  Entity::PushApartFromNeighboursVariant3(&b->base, 20.0f, 0.5f, O(owner));
  EXPECT_NE(float(O(b)->vx) * float(O(b)->vx) + float(O(b)->vy) * float(O(b)->vy), 0.0f);  // kicked
  EXPECT_EQ(float(O(owner)->vx), 0.0f);
  EXPECT_EQ(float(O(owner)->vy), 0.0f);
}

TEST_F(CellsTest, TheBulletQueryPrefersCloseBulletsFlyingTowardsThePoint) {
  const be<float> point[2] = {0.0f, 0.0f};
  EXPECT_EQ(QueryNearbyCells(point, 50.0f), nullptr);

  TestBullet* away = NewTestBullet(20.0f, 0.0f, 100.0f, 0.0f);
  TestBullet* towards = NewTestBullet(25.0f, 0.0f, -100.0f, 0.0f);
  TestBullet* dead = NewTestBullet(5.0f, 0.0f, -100.0f, 0.0f);
  TestBullet* hostile = NewTestBullet(0.0f, 5.0f, 0.0f, -100.0f);
  NewTestBullet(60.0f, 0.0f, -100.0f, 0.0f);  // out of range
  EntityManager::Kill(&dead->base);
  hostile->base.flags |= kFlagHostileShot;
  // away: 400 x 1.0; towards: 625 x 0.5.
  EXPECT_EQ(QueryNearbyCells(point, 50.0f), &towards->base);
  EXPECT_EQ(QueryNearbyCellsExcept(point, 50.0f, &towards->base), &away->base);

  // Of two equal scores the first met wins.
  TestBullet* twin = NewTestBullet(25.0f, 0.0f, -100.0f, 0.0f);
  EXPECT_EQ(QueryNearbyCells(point, 50.0f), &towards->base);
  (void)twin;
}

}  // namespace
}  // namespace ozu::test
