// The player ship's own draw slots on the authored records: the shield ring with the ring flag, the frozen grey,
// the pickup pulse, the glow from the colour record.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/game_object.h"
#include "draw/line_batch.h"
#include "entities/player_ship.h"
#include "entities/spatial_cells.h"
#include "foundation/named_value_table.h"
#include "foundation/request_poll.h"
#include "foundation/sync_wrappers.h"
#include "render/render_fixture.h"
#include "vos/kernel/file_io.h"

namespace ozu::test {
namespace {

class PlayerDrawTest : public RenderTest {
 protected:
  void SetUp() override {
    MakeRenderer(false, 64.0f, 32.0f, true);
    AllocateCellTables();
    MakeNullHandle(&g_named_value_table->root);
    CriticalSectionInit(g_request_lock.get());
    vos::kernel::SetGameFolder(std::filesystem::path(OZU_BINARY_DIR) / "game");
    LoadNamedRecordFile(ctx, kNamedRecordFileName.host());
    vos::kernel::SetGameFolder({});
    g_game_object->record_count = 1;
    auto* memory = vos::GuestToHost<PlayerShip>(vos::GuestNew(sizeof(PlayerShip)));
    const be<float> centre[2] = {0.0f, 0.0f};
    PlayerShip::Construct(memory, centre, 0, 0, 0, 0, 1, 0);
    ship = memory;
    ship->Object()->flags &= ~uint32_t(kFlagMaterialising);
  }
  void Draw() {
    EmptyLineBatches();
    for (int k : {kWorldCoreBatch, kWorldCapBatch, kGlowSpriteBatch}) LineBatch::BeginImmediate(LineBatchNumber(k));
    PlayerShip::DrawGlow(ship);
    PlayerShip::DrawCustom(ctx, ship);
  }
  static int32_t Used(int k) { return LineBatchNumber(k)->used; }
  static float FirstRed() {
    return vos::GuestToHost<be<float>>(LineBatchNumber(kWorldCoreBatch)->write_base)[4];
  }
  PlayerShip* ship = nullptr;
};

TEST_F(PlayerDrawTest, RingFrozenGreyPickupPulseAndGlow) {
  ship->shield_ring = 0;
  Draw();
  const int32_t hull = Used(kWorldCoreBatch);
  ASSERT_GT(hull, 0);
  EXPECT_GT(Used(kGlowSpriteBatch), 0);  // one glow sprite
  const float red = FirstRed();
  ship->shield_ring = 1;
  Draw();
  EXPECT_EQ(Used(kWorldCoreBatch), hull + 4 * 40);  // the 40-segment ring

  ship->shield_ring = 0;
  ship->freeze_timer = 1.0f;
  Draw();
  EXPECT_FLOAT_EQ(FirstRed() / red, 0.5f / float(ship->Object()->colour[0]));  // grey at full alpha

  // The pickup pulse scales the model; the line count stays.
  ship->freeze_timer = 0.0f;
  ship->pickup_timer = 0.25f;
  Draw();
  EXPECT_EQ(Used(kWorldCoreBatch), hull);

  // A colour record that does not resolve: no glow, the colour kept.
  MakeNullHandle(&ship->colour_ref);
  ship->Object()->colour[0] = 0.3f;
  Draw();
  EXPECT_EQ(Used(kGlowSpriteBatch), 0);
  EXPECT_EQ(float(ship->Object()->colour[0]), 0.3f);
}

}  // namespace
}  // namespace ozu::test
