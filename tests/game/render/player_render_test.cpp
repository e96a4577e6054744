// A round's frame on Mesa's software renderer: the player ship from the authored records at the centre, a volley
// of its bullets flying up ahead of it, nothing else. The picture goes under the test output folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "draw/frame.h"
#include "draw/line_batch.h"
#include "effects/particle_system.h"
#include "enemies_a/linked_pair_enemy.h"
#include "entities/bullet.h"
#include "entities/entity_lists.h"
#include "entities/player_ship.h"
#include "entities/spatial_cells.h"
#include "foundation/named_value_table.h"
#include "foundation/random.h"
#include "foundation/request_poll.h"
#include "foundation/sync_wrappers.h"
#include "tests/game/render/render_fixture.h"
#include "render/render_targets.h"
#include "state/game_object.h"
#include "support/png_image.h"
#include "support/scratch_folder.h"
#include "vos/crt/startup.h"
#include "vos/gpu/gpu_backend.h"
#include "vos/gpu/graphics_device.h"
#include "vos/kernel/file_io.h"
#include "vos/kernel/kernel_objects.h"
#include "vos/kernel/kernel_state.h"

namespace {

using namespace ozu;
using namespace vos::gpu;
using ozu::test::RenderTest;

// The kernel state is active from before the renderer is made until the base teardown has
// finished, so device and game code run entirely inside its lifetime.
class PlayerRenderTest : public RenderTest {
 protected:
  void SetUp() override {
    kernel_ =
        std::make_unique<vos::kernel::KernelState>(nullptr, &machine.memory(), ozu::test::FreshScratchFolder("user"));
    kernel_->AllocateStackRegion(ozu::test::GuestMachine::kStackSize + 0x10000);
    vos::kernel::SetActiveKernelState(kernel_.get());
    MakeRenderer(true, 640, 360, false);
    // Seeding follows MakeRenderer, whose static initialisers therefore cannot replace the seed; a
    // fixed seed keeps the picture repeatable.
    RandomGenerator::Seed(g_random.get(), 7);
    *g_frame_delta = 1.0f / 60.0f;
    g_frame_rate_and_screen->frame_rate = 60;
    CreateParticleSystem();
    AllocateCellTables();
    MakeNullHandle(&g_named_value_table->root);
    CriticalSectionInit(g_request_lock.get());
    // The game folder points at the build's data only while the records load, then goes back to an
    // empty path.
    vos::kernel::SetGameFolder(std::filesystem::path(OZU_BINARY_DIR) / "game");
    LoadNamedRecordFile(ctx, kNamedRecordFileName.host());
    vos::kernel::SetGameFolder({});
  }
  void TearDown() override {
    EntityManager::ClearAll(ctx);
    ParticleSystem::Delete(vos::GuestToHost<ParticleSystem>(*g_particle_system));
    *g_particle_system = 0u;
    RenderTest::TearDown();
    vos::kernel::SetActiveKernelState(nullptr);
  }
  // Owns the state that SetActiveKernelState holds as a raw pointer; TearDown clears that pointer
  // before this member is destroyed.
  std::unique_ptr<vos::kernel::KernelState> kernel_;
};

TEST_F(PlayerRenderTest, TheShipGlowsAtTheCentreWithItsBulletsAheadAndBlackElsewhere) {
  GameObject& game = *g_game_object;
  game.record_count = 1;
  game.score_count = 1;
  auto* ship = vos::GuestToHost<PlayerShip>(vos::GuestNew(sizeof(PlayerShip)));
  const be<float> centre[2] = {0.0f, 0.0f};
  PlayerShip::Construct(ship, centre, 0, 0, 0, 0, 1, 0);
  // Stops here when the records did not load, rather than at a dark picture later.
  ASSERT_NE(ship->base.shape.Resolve(), 0u) << "the authored ship records";
  // Past its spawn, shield down, a volley fired straight up.
  for (int i = 0; i < 60; ++i) Entity::Tick(ctx, ship->Object());
  ship->shield_timer = 0.0f;
  // Positive y is up in the world, but picture rows count down from the top, so the bullets are
  // looked for at rows smaller than cy.
  const be<float> up[2] = {0.0f, 1.0f};
  PlayerShip::FireVolley(ctx, ship, up);
  int bullets = 0;
  ForEachInList(kListBullets, [&](WorldObject*) { ++bullets; });
  ASSERT_EQ(bullets, 3);
  // Twelve steps of 1/60 s give the volley 0.2 s of flight. Only the bullets are ticked, so the
  // ship gets no further update before the draw.
  for (int frame = 0; frame < 12; ++frame) {
    EntityManager::FlushDead(ctx);
    ForEachInList(kListBullets, [&](WorldObject* b) { Entity::Tick(ctx, b); });
    UpdateBullets(ctx);
  }
  // A ship still materialising would be drawn as two scaled, faded copies, and the brightness at
  // the centre would not be that of the plain hull.
  EXPECT_FALSE(ship->Object()->Has(kFlagMaterialising));

  BeginFrame();
  RenderFrame(ctx);
  std::vector<float> rgba;
  uint32_t width = 0, height = 0;
  uint32_t back = vos::GuestToHost<GraphicsDevice>(device)->back_buffer;
  ASSERT_TRUE(ActiveBackend()->ReadSurface(vos::GuestToHost<GraphicsSurface>(back)->head.host_id, &rgba, &width,
                                           &height));
  // Alpha is forced to 1 in a copy for the PNG; the checks below read the untouched values.
  std::vector<float> opaque = rgba;
  for (size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 1.0f;
  EXPECT_TRUE(ozu::test::WritePng(ozu::test::TestOutputPath("player_ship_volley.png"), opaque, width, height));

  // Largest red, green or blue value in a rectangle whose x1 and y1 are exclusive; alpha is
  // ignored and an empty rectangle gives 0. Coordinates are unsigned, so a corner must not be
  // computed below zero.
  auto brightest = [&](uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
    float best = 0.0f;
    for (uint32_t y = y0; y < y1; ++y)
      for (uint32_t x = x0; x < x1; ++x) {
        const float* p = &rgba[(size_t(y) * width + x) * 4];
        best = std::max({best, p[0], p[1], p[2]});
      }
    return best;
  };
  // At 640 by 360 the centre is (320, 180): the ship's box covers columns 308 to 331 and rows 168
  // to 191, the bullets' box rows 0 to 139.
  const uint32_t cx = width / 2, cy = height / 2;
  EXPECT_GT(brightest(cx - 12, cy - 12, cx + 12, cy + 12), 0.5f) << "the ship at the centre";
  EXPECT_GT(brightest(cx - 30, 0, cx + 30, cy - 40), 0.3f) << "bullets above the ship";
  // Rows 240 to 359, on the side away from the shots; the gap below the centre leaves room for the
  // hull and its glow.
  EXPECT_LT(brightest(cx - 30, cy + 60, cx + 30, height), 0.05f) << "nothing behind the ship";
  EXPECT_LT(brightest(0, 0, width / 5, height / 5), 0.05f) << "a dark corner";
  EXPECT_LT(brightest(width * 4 / 5, height * 4 / 5, width, height), 0.05f) << "a dark corner";
}

}  // namespace
