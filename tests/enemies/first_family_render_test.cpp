// A frame on Mesa's software renderer with one of each class from the authored records, left to right: a linked
// pair with its beam, a grown chain, the rolling walker mid-roll, the fuse enemy with its fuse burning, the heading
// enemy and EnemyType1. Each lights its own column and nothing lights the far corners. The picture goes under the
// test output folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "draw/frame.h"
#include "draw/video_mode.h"
#include "effects/particle_system.h"
#include "enemies_a/chain_enemy.h"
#include "enemies_a/fuse_enemy.h"
#include "enemies_a/linked_pair_enemy.h"
#include "enemies_a/rattler_enemy.h"
#include "enemies_a/rolling_cube_enemy.h"
#include "enemies_a/tunables.h"
#include "enemies_a/wobbler_enemy.h"
#include "entities/entity_lists.h"
#include "entities/spatial_cells.h"
#include "foundation/named_value_table.h"
#include "foundation/random.h"
#include "foundation/request_poll.h"
#include "foundation/sync_wrappers.h"
#include "render/render_targets.h"
#include "shaders/graphics_device_handle.h"
#include "shaders/shader_programs.h"
#include "support/png_image.h"
#include "support/scene_image.h"
#include "vos/crt/startup.h"
#include "vos/gpu/gpu_backend.h"
#include "vos/gpu/graphics_device.h"
#include "vos/kernel/file_io.h"
#include "vos/kernel/kernel_objects.h"
#include "vos/kernel/kernel_state.h"
#include "vos/memory/guest_heap.h"

namespace ozu::test {
namespace {

using namespace vos::gpu;

class EnemyRenderTest : public SceneImageTest {
 protected:
  void SetUp() override {
    SetUpScene();
    g_frame_rate_and_screen->frame_rate = 60;
    CreateParticleSystem();
  }
  void TearDown() override {
    EntityManager::ClearAll(ctx);  // before the particles its classes may still feed
    ParticleSystem::Delete(vos::GuestToHost<ParticleSystem>(*g_particle_system));
    *g_particle_system = 0u;
    SceneImageTest::TearDown();
  }
  template <typename T>
  T* New(float x, float y, uint32_t bytes) {
    auto* e = vos::GuestToHost<T>(vos::GuestNew(bytes));
    const be<float> position[2] = {x, y};
    T::Construct(ctx, e, position);
    return e;
  }
};

// The columns of the six classes, in world x.
constexpr float kColumns[6] = {-450.0f, -270.0f, -90.0f, 90.0f, 270.0f, 450.0f};

TEST_F(EnemyRenderTest, EachClassLightsItsOwnColumn) {
  auto* a = New<EnemyType15>(kColumns[0], -70.0f, kEnemyType15Bytes);
  auto* b = New<EnemyType15>(kColumns[0], 70.0f, kEnemyType15Bytes);
  a->is_leader = 1;
  a->partner = b;
  b->partner = a;
  a->beam_flash = 0.5f;
  auto* head = vos::GuestToHost<EnemyType18>(vos::GuestNew(kEnemyType18Bytes));
  const be<float> at[2] = {kColumns[1], -120.0f};
  EnemyType18::Construct(ctx, head, at, 1.5707964f);
  g_chain_segment_interval->value = 0.0f;
  auto* walker = New<EnemyType21>(kColumns[2], 0.0f, kEnemyType21Bytes);
  auto* fuse = New<EnemyType22>(kColumns[3], 0.0f, kEnemyType22Bytes);
  New<EnemyType23>(kColumns[4], 0.0f, kEnemyType23Bytes);
  New<EnemyType1>(kColumns[5], 0.0f, kEnemyType1Bytes);
  // Past their appearing, the chain grown, the walker partly rolled and the fuse half burned.
  for (int i = 0; i < 60; ++i)
    ForEachInList(kListWorldObjects, [&](WorldObject* o) {
      if (!o->Has(kFlagDead)) Entity::Tick(ctx, o);
    });
  for (WorldObject* o : {&a->base.base, &b->base.base}) o->vx = o->vy = 0.0f;
  a->base.base.x = b->base.base.x = kColumns[0];
  walker->roll_a.value = 0.6f;
  walker->base.base.x = kColumns[2];
  walker->base.base.y = 0.0f;
  fuse->fuse_lit = 1;
  fuse->fuse_time = 0.5f * g_enemy22_fuse->value;
  ASSERT_GE(int32_t(head->segment_count), 5);
  EXPECT_NE(head->base.shape.Resolve(), 0u) << "the authored records";
  EXPECT_TRUE(a->base.base.Has(kFlagCustomDraw)) << "the pair draws its model";
  EXPECT_TRUE(walker->base.base.Has(kFlagCustomDraw)) << "the walker draws its model";

  ASSERT_TRUE(RenderAndCapture("enemy_types_1_15_18_21_22_23.png"));
  const uint32_t width = frame.width, height = frame.height;

  auto lit = [&](uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
    return frame.CountLit(int(x0), int(y0), int(x1), int(y1), 0.3f);
  };
  // The world spans about 1200 units across the 640 pixels at the arena's depth.
  const float pixels_per_unit = float(width) / 1202.0f;
  for (int k = 0; k < 6; ++k) {
    const int32_t cx = int32_t(float(width) / 2.0f + kColumns[k] * pixels_per_unit);
    EXPECT_GT(lit(uint32_t(cx - 20), height / 4, uint32_t(cx + 20), height * 3 / 4), 20) << "column " << k;
  }
  EXPECT_EQ(lit(0, 0, width / 10, height / 8), 0) << "a dark corner";
  EXPECT_EQ(lit(width * 9 / 10, height * 7 / 8, width, height), 0) << "a dark corner";
}

}  // namespace
}  // namespace ozu::test
