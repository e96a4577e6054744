// The player ship's own draw slots on the authored records: the shield ring with the ring flag, the frozen grey,
// the pickup pulse, the glow from the colour record.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "draw/line_batch.h"
#include "entities/player_ship.h"
#include "entities/spatial_cells.h"
#include "foundation/named_value_table.h"
#include "foundation/request_poll.h"
#include "foundation/sync_wrappers.h"
#include "tests/game/render/render_fixture.h"
#include "state/game_object.h"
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
  static float FirstRed() { return vos::GuestToHost<be<float>>(LineBatchNumber(kWorldCoreBatch)->write_base)[4]; }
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

// While it materialises the ship is two copies of its model: each scaled about the ship (here away from the centre)
// by its own size and faded by its own share of the ship's alpha, a copy below the visibility threshold left out;
// grey and the pickup pulse wait.
TEST_F(PlayerDrawTest, AMaterialisingShipIsTwoScaledCopiesWithTheirOwnAlpha) {
  struct Line {
    float x, y, red, blue;
  };
  // The lines in the world core batch: each quad's middle (the middle of its segment) and its colour.
  auto lines = [] {
    std::vector<Line> out;
    const LineBatch* batch = LineBatchNumber(kWorldCoreBatch);
    const auto* f = vos::GuestToHost<be<float>>(batch->write_base);
    const size_t n = kGlowVertexStride / 4;
    for (int32_t i = 0; i + 3 < int32_t(batch->used); i += 4) {
      const be<float>* q = f + size_t(i) * n;
      const float mx = (q[0] + q[n] + q[2 * n] + q[3 * n]) / 4.0f,
                  my = (q[1] + q[n + 1] + q[2 * n + 1] + q[3 * n + 1]) / 4.0f;
      out.push_back({mx, my, q[4], q[6]});
    }
    return out;
  };
  // The hull alone, so the ship keeps a colour of less than full alpha (the glow would set it).
  auto draw = [&] {
    EmptyLineBatches();
    LineBatch::BeginImmediate(LineBatchNumber(kWorldCoreBatch));
    PlayerShip::DrawCustom(ctx, ship);
  };
  ship->shield_ring = 0;
  const float colour[4] = {1.0f, 0.75f, 0.5f, 0.5f};
  for (int i = 0; i < 4; ++i) ship->Object()->colour[i] = colour[i];
  ship->Object()->x = 40.0f;
  ship->Object()->y = 20.0f;
  draw();
  const std::vector<Line> plain = lines();
  ASSERT_FALSE(plain.empty());

  ship->Object()->flags |= kFlagMaterialising;
  ship->freeze_timer = 1.0f;
  ship->pickup_timer = 0.25f;
  // A fade of 0.25 is a phase of 0.375: copy 0 at 0.375 of the alpha and size 0.625, copy 1 at 0.625 and 1.625.
  ship->Object()->fade = 0.25f;
  draw();
  const std::vector<Line> copies = lines();
  ASSERT_EQ(copies.size(), 2 * plain.size());
  const float share[2] = {0.375f, 0.625f}, size[2] = {0.625f, 1.625f};
  for (size_t k = 0; k < 2; ++k)
    for (size_t i = 0; i < plain.size(); ++i) {
      const Line& c = copies[k * plain.size() + i];
      SCOPED_TRACE(testing::Message() << "copy " << k << " line " << i);
      EXPECT_NEAR(c.x - 40.0f, (plain[i].x - 40.0f) * size[k], 1e-3f);
      EXPECT_NEAR(c.y - 20.0f, (plain[i].y - 20.0f) * size[k], 1e-3f);
      // The line colours carry the alpha: the copy's share of it scales them all, grey would change their mix.
      EXPECT_NEAR(c.red, plain[i].red * share[k], 1e-5f);
      EXPECT_NEAR(c.blue, plain[i].blue * share[k], 1e-5f);
    }

  // A phase of 0.03 leaves copy 0 below the threshold: only copy 1, nearly whole, at 1.28 times the size.
  ship->Object()->fade = 0.02f;
  draw();
  const std::vector<Line> one = lines();
  ASSERT_EQ(one.size(), plain.size());
  EXPECT_NEAR(one[0].red, plain[0].red * 0.97f, 1e-5f);
  EXPECT_NEAR(one[0].x - 40.0f, (plain[0].x - 40.0f) * 1.28f, 1e-3f);
  EXPECT_NEAR(one[0].y - 20.0f, (plain[0].y - 20.0f) * 1.28f, 1e-3f);

  // With the ring shown, each copy draws both shapes.
  ship->shield_ring = 1;
  ship->Object()->fade = 0.25f;
  draw();
  EXPECT_EQ(lines().size(), 2 * (plain.size() + 40));
}

}  // namespace
}  // namespace ozu::test
