// The object lists, construction onto them and the deferred deletion.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "entities/entity_tunables.h"
#include "support/world_fixture.h"
#include "vos/crt/startup.h"

namespace ozu::test {
namespace {

using ::testing::ElementsAre;

class ListsTest : public WorldTest {};

WorldObject* O(TestEntity* e) { return &e->base.base; }
WorldObject* O(TestShip* s) { return &s->ship.base.base; }

TEST_F(ListsTest, ConstructionPutsObjectsOnTheirListsAndCellInCreationOrder) {
  AddClassRecord("glowing")->glow_size = 4.0f;
  TestEntity* a = NewTestEntity(ctx, 40.0f, 70.0f);
  WorldObject* plain = NewWorldObject(1.0f, 2.0f);
  TestEntity* b = NewTestEntity(ctx, 41.0f, 71.0f, kTestKind, 10.0f, "glowing");
  TestShip* ship = NewTestShip(0.0f, 0.0f);

  EXPECT_THAT(OnList(kListWorldObjects), ElementsAre(O(a), plain, O(b), O(ship)));
  EXPECT_THAT(OnList(kListEntities), ElementsAre(O(a), O(b), O(ship)));
  EXPECT_THAT(OnList(kListPlayerShips), ElementsAre(O(ship)));
  for (uint32_t list = 3; list < kEntityListCount; ++list) EXPECT_TRUE(OnList(list).empty()) << list;

  // Already in the right cell, with 0x900 and what the class record adds.
  const int32_t cell = CellIndex(40.0f, 70.0f);
  EXPECT_EQ(cell, 2 * 32 + 1);
  EXPECT_THAT(InCell(cell), ElementsAre(O(a), O(b)));
  EXPECT_EQ(a->base.cell_node.cell, cell);
  EXPECT_EQ(O(a)->flags, 0x900u);
  EXPECT_EQ(O(b)->flags, 0x900u | kFlagGlow);
  EXPECT_EQ(plain->flags, 0u);
  EXPECT_FLOAT_EQ(plain->scale_x, 1.0f);
  EXPECT_FLOAT_EQ(plain->colour[3], 1.0f);
}

TEST_F(ListsTest, KillQueuesOnceAndTheFlushDeletesLastKilledFirst) {
  const uint32_t blocks = LiveBlocks();
  TestEntity* a = NewTestEntity(ctx, 0.0f, 0.0f);
  TestEntity* b = NewTestEntity(ctx, 5.0f, 0.0f);
  TestEntity* c = NewTestEntity(ctx, 9.0f, 0.0f);

  Flush();  // an empty chain: nothing happens
  EXPECT_TRUE(WorldEvents().empty());

  EntityManager::Kill(O(a));
  EntityManager::Kill(O(b));
  EntityManager::Kill(O(a));  // already dead: the chain is unchanged
  EXPECT_EQ(g_pending_deletion->get(), O(b));
  EXPECT_EQ(O(b)->next_dead.get(), O(a));
  EXPECT_EQ(O(a)->next_dead.get(), nullptr);
  // Killed objects stay on their lists until the flush.
  EXPECT_EQ(OnList(kListWorldObjects).size(), 3u);

  Flush();
  EXPECT_THAT(WorldEvents(), ElementsAre("destroy " + Hex(b), "destroy " + Hex(a)));
  EXPECT_THAT(OnList(kListEntities), ElementsAre(O(c)));
  EXPECT_THAT(InCell(0), ElementsAre(O(c)));
  EXPECT_EQ(g_pending_deletion->get(), nullptr);

  EntityManager::Kill(O(c));
  Flush();
  EXPECT_EQ(LiveBlocks(), blocks);
}

TEST_F(ListsTest, AnObjectKilledByADestructorDuringTheFlushGoesInTheSameFlush) {
  TestEntity* a = NewTestEntity(ctx, 0.0f, 0.0f);
  TestEntity* b = NewTestEntity(ctx, 0.0f, 0.0f);
  TestEntity* c = NewTestEntity(ctx, 0.0f, 0.0f);
  a->kill_on_destroy = O(b);
  b->kill_on_destroy = O(c);
  EntityManager::Kill(O(a));
  Flush();
  EXPECT_THAT(WorldEvents(), ElementsAre("destroy " + Hex(a), "destroy " + Hex(b), "destroy " + Hex(c)));
  EXPECT_TRUE(OnList(kListWorldObjects).empty());
  EXPECT_EQ(g_pending_deletion->get(), nullptr);
}

TEST_F(ListsTest, ClearAllDestroysEveryObjectOnceQueuedOrNot) {
  const uint32_t blocks = LiveBlocks();
  TestEntity* a = NewTestEntity(ctx, 0.0f, 0.0f);
  TestShip* ship = NewTestShip(30.0f, 0.0f);
  TestBullet* bullet = NewTestBullet(60.0f, 0.0f, 1.0f, 0.0f);
  WorldObject* plain = NewWorldObject(1.0f, 1.0f);
  EntityManager::Kill(O(a));
  EntityManager::Kill(&bullet->base);

  EntityManager::ClearAll(ctx);
  EXPECT_THAT(WorldEvents(), ElementsAre("destroy " + Hex(a), "destroy " + Hex(ship), "destroy " + Hex(bullet)));
  EXPECT_EQ(g_pending_deletion->get(), nullptr);
  // List 0 holds every object, so every list is empty afterwards, list 8 included.
  for (uint32_t list = 0; list < kEntityListCount; ++list) EXPECT_TRUE(OnList(list).empty()) << list;
  for (uint32_t cell = 0; cell < kCellCount; ++cell) ASSERT_TRUE(InCell(int32_t(cell)).empty());
  EXPECT_EQ(LiveBlocks(), blocks);
  (void)plain;
}

TEST_F(ListsTest, ExitHandlersDestroyEveryListThenReleaseTheCellTables) {
  NewTestEntity(ctx, 0.0f, 0.0f);
  NewTestShip(30.0f, 0.0f);
  NewTestBullet(60.0f, 0.0f, 1.0f, 0.0f);
  EntityManager::Kill(O(NewTestEntity(ctx, 5.0f, 5.0f)));
  vos::crt::RunAtexit(ctx);
  EXPECT_EQ(WorldEvents().size(), 4u);  // each object once
  for (uint32_t list = 0; list < kEntityListCount; ++list) {
    ListNode* head = EntityListHead(list);
    EXPECT_EQ(head->next.get(), head);
    EXPECT_EQ(head->prev.get(), head);
  }
  EXPECT_EQ(g_spatial_cells->get(), nullptr);
  EXPECT_EQ(g_bullet_cells->get(), nullptr);
  ReleaseBulletCells();  // already released: nothing happens
  EXPECT_EQ(g_bullet_cells->get(), nullptr);
}

TEST_F(ListsTest, AReleasedCellTableLeavesNodesThatNoLongerPointIntoIt) {
  // Whatever order the exit handlers run in, an entity destroyed after the release must not unlink through
  // the freed heads.
  TestEntity* a = NewTestEntity(ctx, 0.0f, 0.0f);
  TestEntity* b = NewTestEntity(ctx, 1.0f, 1.0f);
  ReleaseEntityCells();
  for (TestEntity* e : {a, b}) {
    EXPECT_EQ(e->base.cell_node.next.get(), &e->base.cell_node);
    EXPECT_EQ(e->base.cell_node.prev.get(), &e->base.cell_node);
    EXPECT_EQ(e->base.cell_node.cell, -1);
  }
  EntityManager::ClearAll(ctx);
  EXPECT_TRUE(OnList(kListWorldObjects).empty());
}

TEST_F(ListsTest, EnemyCountClaimsAndTargets) {
  TestShip* one = NewTestShip(100.0f, 0.0f, 15.0f, 1);
  TestShip* two = NewTestShip(-100.0f, 0.0f, 15.0f, 2);
  TestEntity* e = NewTestEntity(ctx, 0.0f, 0.0f);
  TestEntity* f = NewTestEntity(ctx, 0.0f, 0.0f);

  Entity::AddToEnemyCount(&e->base);
  Entity::AddToEnemyCount(&e->base);  // counted once
  EXPECT_EQ(*g_live_enemy_count, 1);

  // A claim needs a hostile entity and a ship.
  Entity::ClaimByPlayer(&e->base, O(one));
  EXPECT_EQ(O(e)->owner_player.get(), nullptr);
  O(e)->flags |= kFlagHostile;
  Entity::ClaimByPlayer(&e->base, &f->base.base);
  EXPECT_EQ(O(e)->owner_player.get(), nullptr);
  CallClaimByPlayer(ctx, O(e), O(one));
  EXPECT_EQ(O(e)->owner_player.get(), O(one));
  EXPECT_FLOAT_EQ(O(e)->colour[1], 0.5f);  // player 1's tint (1.0, 0.5, 0.5, 1.0)
  EXPECT_FLOAT_EQ(O(e)->colour[0], 1.0f);

  // A claimed entity chases another ship; with only its claimer alive, none.
  EXPECT_EQ(Entity::GetTargetPlayer(&e->base), O(two));
  EntityManager::Kill(O(two));
  EXPECT_EQ(Entity::GetTargetPlayer(&e->base), nullptr);

  // The claimer's end clears the reference; the enemy's end uncounts it once.
  EntityManager::Kill(O(one));
  Flush();
  EXPECT_EQ(O(e)->owner_player.get(), nullptr);
  EntityManager::Kill(O(e));
  EntityManager::Kill(O(e));
  Flush();
  EXPECT_EQ(*g_live_enemy_count, 0);
}

TEST_F(ListsTest, AHitWithoutItsOwnHandlingEndsInDeath) {
  TestEntity* e = NewTestEntity(ctx, 0.0f, 0.0f);
  TestEntity* source = NewTestEntity(ctx, 50.0f, 0.0f);
  Message(O(e), O(source), kMessageBulletHit, EntitySlot::kOnHit);  // slot 7 passes it on to slot 9
  EXPECT_TRUE(O(e)->Has(kFlagDead));
  EXPECT_FALSE(O(source)->Has(kFlagDead));
}

}  // namespace
}  // namespace ozu::test
