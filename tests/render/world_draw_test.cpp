// The world pass over the entity lists: their order, the skip rules, and the world batches it opens and closes.
#include <gtest/gtest.h>

#include <vector>

#include "core/main_loop.h"
#include "draw/line_batch.h"
#include "entities/entity.h"
#include "entities/entity_lists.h"
#include "render/world_pass.h"
#include "render/render_fixture.h"

namespace ozu::test {

// Notes the objects whose glow is drawn, in order.
std::vector<uint32_t>& GlowsDrawn() {
  static std::vector<uint32_t> drawn;
  return drawn;
}
void WorldDrawTestNoteGlow(WorldObject* object) { GlowsDrawn().push_back(vos::HostToGuest(object)); }
VOS_GUEST_FUNCTION(WorldDrawTestNoteGlow);
VOS_GUEST_VTABLE(kWorldDrawTestVTable, &vos::GuestEntry<&WorldObject::DeletingDestructor>,
                 &vos::GuestEntry<&WorldDrawTestNoteGlow>, &vos::GuestEntry<&EmptyFunction>,
                 &vos::GuestEntry<&EmptyFunction>, &vos::GuestEntry<&EmptyFunction>, &vos::GuestEntry<&EmptyFunction>);

namespace {

// A world object on list 0 and up to two more lists, drawn only through its noting glow slot.
struct Listed {
  WorldObject object;
  ListNode extra[2];
};

class WorldDrawTest : public RenderTest {
 protected:
  void SetUp() override {
    MakeRenderer(false, 64.0f, 32.0f, true);
    GlowsDrawn().clear();
  }
  WorldObject* Make(std::initializer_list<uint32_t> lists, uint32_t flags = 0) {
    auto* listed = machine.New<Listed>();
    const be<float> position[2] = {0.0f, 0.0f};
    WorldObject::Construct(&listed->object, position, 40);
    listed->object.vtable = kWorldDrawTestVTable.guest();
    listed->object.flags = kFlagGlow | flags;
    int i = 0;
    for (uint32_t list : lists) {
      listed->extra[i].owner = &listed->object;
      ListNode::LinkAtTail(&listed->extra[i++], EntityListHead(list));
    }
    return &listed->object;
  }
  static uint32_t G(WorldObject* o) { return vos::HostToGuest(o); }
};

TEST_F(WorldDrawTest, ListsAreDrawnInOrderWithTheShipsOnlyFromTheirOwnList) {
  WorldObject* drop = Make({kListCollectibles});
  WorldObject* ship = Make({kListEntities, kListPlayerShips}, kFlagPlayerShip);
  WorldObject* bullet = Make({kListBullets});
  Make({kListBullets}, kFlagDead);
  WorldObject* segment = Make({kListKind7});
  WorldObject* blast = Make({kListBlasts});
  WorldObject* entity = Make({kListEntities});
  WorldObject* power_up = Make({kListPowerUps});
  Make({kListWorldObjects});  // only on list 0: the world pass does not walk it
  EmptyLineBatches();
  DrawWorld(ctx);
  EXPECT_EQ(GlowsDrawn(), (std::vector<uint32_t>{G(power_up), G(entity), G(blast), G(bullet), G(segment), G(ship),
                                                 G(drop)}));
}

TEST_F(WorldDrawTest, EmptyListsStillOpenAndCloseEveryWorldBatch) {
  EmptyLineBatches();
  DrawWorld(ctx);
  for (int k : {kWorldCoreBatch, kWorldCapBatch, kGlowSpriteBatch, kLayerCCoreBatch, kLayerCCapBatch, kEffectCoreBatch,
                kEffectCapBatch, kLayerBCoreBatch, kLayerBCapBatch}) {
    const LineBatch* batch = LineBatchNumber(k);
    EXPECT_EQ(int32_t(batch->entry_count), 1) << k;
    EXPECT_EQ(int32_t(batch->entries[0].vertex_count), 0) << k;
  }
  EXPECT_TRUE(GlowsDrawn().empty());
}

}  // namespace
}  // namespace ozu::test
