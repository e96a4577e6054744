// The first enemy family on Mesa's software renderer, from the authored records: a row across the arena of a
// vortex, a splitter pair, a swarm mother with members, the charge enemy, a hopper, a guarding ring guard and a
// blinking debris line. Each lights its own place; the picture goes under the test output folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "draw/frame.h"
#include "draw/video_mode.h"
#include "enemies_a/charged_circle_enemy.h"
#include "enemies_a/hopper_enemy.h"
#include "enemies_a/ring_guard_enemy.h"
#include "enemies_a/splitter_enemy.h"
#include "enemies_a/swarm_enemy.h"
#include "enemies_a/vortex_enemy.h"
#include "entities/debris.h"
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

class EnemiesImageTest : public SceneImageTest {
 protected:
  void TearDown() override {
    SceneImageTest::TearDown();
  }
  template <typename T>
  T* Place(float x, float y) {
    auto* self = vos::GuestToHost<T>(vos::GuestNew(sizeof(T)));
    const be<float> at[2] = {x, y};
    T::Construct(ctx, self, at);
    Ready(reinterpret_cast<Entity*>(self));
    return self;
  }
  // Past the spawn-in, with the draw flags its class record gives.
  static void Ready(Entity* e) {
    e->base.flags &= ~uint32_t(kFlagMaterialising);
    Entity::UpdateCell(e);
  }
};

TEST_F(EnemiesImageTest, ARowOfTheFirstFamilyLightsEachPlace) {
  const float xs[7] = {-480.0f, -320.0f, -160.0f, 0.0f, 160.0f, 320.0f, 480.0f};

  EnemyType4* vortex = Place<EnemyType4>(xs[0], 0.0f);
  vortex->active = 1;
  ASSERT_NE(vortex->base.shape.Resolve(), 0u) << "the authored records";

  SplitterEnemy* a = Place<SplitterEnemy>(xs[1] - 15.0f, 0.0f);
  SplitterEnemy* b = Place<SplitterEnemy>(xs[1] + 15.0f, 0.0f);
  a->partner = b;
  b->partner = a;
  a->scores = 1;

  g_enemy10_initial_children->value = 6;
  EnemyType10* mother = Place<EnemyType10>(xs[2], 0.0f);
  ForEachInList(kListEntities, [&](WorldObject* o) {
    if (o->kind == 21) Ready(AsEntity(o));
  });
  (void)mother;

  Place<EnemyType9>(xs[3], 0.0f);
  Place<EnemyType6>(xs[4], 0.0f);
  EnemyType19* guard = Place<EnemyType19>(xs[5], 0.0f);
  guard->ring_shown = 1;
  guard->base.base.line_count = kEnemyType19RingPoints;

  auto* debris = vos::GuestToHost<EntityKind7>(vos::GuestNew(kEntityKind7Bytes));
  const be<float> p0[2] = {xs[6] - 30.0f, -20.0f}, p1[2] = {xs[6] + 30.0f, 20.0f};
  const be<float> colour[4] = {1.0f, 0.8f, 0.3f, 1.0f};
  EntityKind7::EntityKind7List4(debris, p0, p1, colour);
  for (int i = 0; i < kDebrisBlinkPeriod; ++i) EntityKind7::Update(debris);  // its shown phase
  ASSERT_NE(debris->base.line_points, 0u);

  ASSERT_TRUE(RenderAndCapture("enemies_first_family_row.png"));
  const uint32_t width = frame.width, height = frame.height;

  auto brightest = [&](int x0, int y0, int x1, int y1) { return frame.Brightest(x0, y0, x1, y1); };
  // World x maps to the picture at half a pixel per unit around the centre column.
  const int cy = int(height) / 2;
  const char* names[7] = {"vortex", "splitters", "swarm", "charge enemy", "hopper", "ring guard", "debris"};
  for (int i = 0; i < 7; ++i) {
    const int cx = int(width) / 2 + int(xs[i] * 0.5f);
    EXPECT_GT(brightest(cx - 12, cy - 12, cx + 12, cy + 12), 0.3f) << names[i];
  }
  EXPECT_LT(brightest(0, 0, int(width), int(height) / 6), 0.05f) << "dark above the row";
  EXPECT_LT(brightest(0, int(height) * 5 / 6, int(width), int(height)), 0.05f) << "dark below the row";
}

}  // namespace
}  // namespace ozu::test
