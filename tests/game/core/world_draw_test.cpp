// The world pass over the entity lists: their order, the skip rules, and the world batches it opens and closes.
#include <gtest/gtest.h>

#include <vector>

#include "core/world_pass.h"
#include "draw/line_batch.h"
#include "entities/entity.h"
#include "entities/entity_lists.h"
#include "flow/main_loop.h"
#include "tests/game/render/render_fixture.h"

namespace ozu::test {

// Notes the objects whose glow is drawn, in order.
std::vector<uint32_t>& GlowsDrawn() {
  // The noting functions are free functions entered through the guest vtable and cannot reach the
  // fixture, so the record is shared by all the tests here and outlives each one.
  static std::vector<uint32_t> drawn;
  return drawn;
}
void WorldDrawTestNoteGlow(WorldObject* object) { GlowsDrawn().push_back(vos::HostToGuest(object)); }
// Notes the complement of the guest address, so one vector tells a custom draw from a glow and
// keeps the order between the two.
void WorldDrawTestNoteCustom(WorldObject* object) { GlowsDrawn().push_back(~vos::HostToGuest(object)); }
VOS_GUEST_FUNCTION(WorldDrawTestNoteGlow);
VOS_GUEST_FUNCTION(WorldDrawTestNoteCustom);
VOS_GUEST_VTABLE(kWorldDrawTestVTable, &vos::GuestEntry<&WorldObject::DeletingDestructor>,
                 &vos::GuestEntry<&WorldDrawTestNoteGlow>, &vos::GuestEntry<&WorldDrawTestNoteCustom>,
                 &vos::GuestEntry<&EmptyFunction>, &vos::GuestEntry<&EmptyFunction>, &vos::GuestEntry<&EmptyFunction>);

namespace {

// A world object on list 0 and up to two more lists, drawn only through its noting glow slot.
struct Listed {
  WorldObject object;
  // Each list passed to Make takes one node here, so Make may be given at most two.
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
    // Set after Construct, so the glow and custom slots lead to the noting functions.
    listed->object.vtable = kWorldDrawTestVTable.guest();
    // Assigned, not ORed: the object has exactly these flags, and the glow flag is always among
    // them, so a drawn object leaves a note.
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
  // The ship sits on two lists yet must be noted once, at the place of the player ships' list and
  // not among the entities.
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
  // The objects were made in a different order, so creation order cannot produce this one.
  // Comparing the whole vector also fails on a second draw of the ship, or on a draw of the dead
  // bullet.
  EXPECT_EQ(GlowsDrawn(), (std::vector<uint32_t>{G(power_up), G(entity), G(blast), G(bullet), G(segment), G(ship),
                                                 G(drop)}));
}

TEST_F(WorldDrawTest, EmptyListsStillOpenAndCloseEveryWorldBatch) {
  EmptyLineBatches();
  DrawWorld(ctx);
  for (int k : {kWorldCoreBatch, kWorldCapBatch, kGlowSpriteBatch, kLayerCCoreBatch, kLayerCCapBatch, kEffectCoreBatch,
                kEffectCapBatch, kLayerBCoreBatch, kLayerBCapBatch}) {
    const LineBatch* batch = LineBatchNumber(k);
    // One entry with no vertices: the batch was opened and closed once with nothing added.
    EXPECT_EQ(int32_t(batch->entry_count), 1) << k;
    EXPECT_EQ(int32_t(batch->entries[0].vertex_count), 0) << k;
  }
  EXPECT_TRUE(GlowsDrawn().empty());
}

// Glow first, then the custom draw instead of the outline; a materialising object shows rings unless 0x40000.
TEST_F(WorldDrawTest, EachObjectDrawsItsGlowThenItsCustomDrawRingsOrOutline) {
  // Sixteen bytes hold four floats, the x and y of two points; the zero fill supplies the other
  // three coordinates.
  auto* segment = vos::GuestToHost<be<float>>(machine.heap().AllocZeroed(16));
  segment[2] = 10.0f;  // one segment from (0, 0) to (10, 0)
  auto outline = [&](WorldObject* o) {
    o->line_points = vos::HostToGuest(segment);
    o->line_count = 2u;
  };
  struct Case {
    const char* what;
    uint32_t flags;
    float fade;
    bool custom;
    // The one-segment outline gives 4 core vertices and so does a single ring; both rings give 8,
    // and a custom draw gives 0 because it takes the outline's place.
    int32_t core_vertices;
  } cases[] = {
      {"glow and custom", kFlagCustomDraw, 0.0f, true, 0},
      {"outline", 0, 0.0f, false, 4},
      {"rings at fade 0: only the second", kFlagMaterialising, 0.0f, false, 4},
      {"rings at mid fade: both", kFlagMaterialising, 0.1f, false, 8},
      {"no rings", kFlagMaterialising | kFlagNoSpawnRings, 0.0f, false, 4},
  };
  for (const Case& c : cases) {
    EmptyLineBatches();
    // Entity::Draw is called here without DrawWorld, so the test itself opens the batches for the
    // core and the caps.
    LineBatch::BeginImmediate(LineBatchNumber(kWorldCoreBatch));
    LineBatch::BeginImmediate(LineBatchNumber(kWorldCapBatch));
    GlowsDrawn().clear();
    WorldObject* o = Make({}, c.flags);
    outline(o);
    o->fade = c.fade;
    Entity::Draw(ctx, o);
    std::vector<uint32_t> expected{G(o)};
    if (c.custom) expected.push_back(~G(o));
    EXPECT_EQ(GlowsDrawn(), expected) << c.what;
    EXPECT_EQ(int32_t(LineBatchNumber(kWorldCoreBatch)->used), c.core_vertices) << c.what;
  }
}

}  // namespace
}  // namespace ozu::test
