// The second family on Mesa's software renderer with the authored class records: one of each class on a grid
// across the arena (the snake's segments trailing its head), each lighting its own place in the frame and the
// space between them staying dark. The picture goes under the test output folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "draw/frame.h"
#include "draw/video_mode.h"
#include "effects/effect_pool.h"
#include "effects/particle_system.h"
#include "enemies_b/bow_tie_enemy.h"
#include "enemies_b/bow_tie_fragment.h"
#include "enemies_b/charger_enemy.h"
#include "enemies_b/cog_enemy.h"
#include "enemies_b/dodger_enemy.h"
#include "enemies_b/drone_enemy.h"
#include "enemies_b/gunner_enemy.h"
#include "enemies_b/pinwheel_enemy.h"
#include "enemies_b/shadow_enemy.h"
#include "enemies_b/shover_enemy.h"
#include "enemies_b/shuttle_enemy.h"
#include "enemies_b/snake_enemy.h"
#include "enemies_b/spiraller_enemy.h"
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

constexpr float kPixelsPerUnit = 0.533f;

class SecondFamilyRenderTest : public SceneImageTest {
 protected:
  void TearDown() override {
    SceneImageTest::TearDown();
  }
  template <typename T, typename Ctor, typename... Extra>
  T* Place(Ctor construct, float x, float y, Extra... extra) {
    auto* self = vos::GuestToHost<T>(vos::GuestNew(sizeof(T)));
    const be<float> position[2] = {x, y};
    construct(ctx, self, position, extra...);
    WorldObject* o = reinterpret_cast<WorldObject*>(self);
    o->flags &= ~uint32_t(kFlagMaterialising);
    o->fade = 1.0f;
    return self;
  }
};

TEST_F(SecondFamilyRenderTest, EveryClassLightsItsPlaceAndTheSpaceBetweenStaysDark) {
  // World units to pixels: the arena camera shows about 1200 x 675 units of the plane z = 0 in the 640 x 360
  // frame, centred on the origin, y up.
  struct Spot {
    const char* name;
    float x, y;
  };
  const Spot spots[] = {
      {"EnemyType13", -480, 240},     {"EnemyType3", -160, 240},      {"EnemyType2", 160, 240},
      {"EnemyType14", 480, 240},      {"EnemyType0", -480, 80},       {"EnemyType20", -160, 80},
      {"EnemyType5", 160, 80},        {"EnemyType11", 480, 80},       {"GunnerEnemy", -480, -80},
      {"EnemyType16", -160, -80},     {"EnemyType24", 160, -80},      {"EntityKind10", 480, -80},
      {"EnemyType7 head", 320, -240}, {"EnemyType7 tail", -80, -240},
  };
  Place<EnemyType13>(&EnemyType13::Construct, spots[0].x, spots[0].y, 0.0f, 0.0f);
  Place<EnemyType3>(&EnemyType3::Construct, spots[1].x, spots[1].y);
  Place<EnemyType2>(&EnemyType2::Construct, spots[2].x, spots[2].y);
  Place<EnemyType14>(&EnemyType14::Construct, spots[3].x, spots[3].y);
  Place<EnemyType0>(&EnemyType0::Construct, spots[4].x, spots[4].y);
  Place<EnemyType20>(&EnemyType20::Construct, spots[5].x, spots[5].y);
  Place<EnemyType5>(&EnemyType5::Construct, spots[6].x, spots[6].y);
  Place<EnemyType11>(&EnemyType11::Construct, spots[7].x, spots[7].y, uint8_t(0), 0.0f);
  Place<GunnerEnemy>(&GunnerEnemy::Construct, spots[8].x, spots[8].y);
  Place<EnemyType16>(&EnemyType16::Construct, spots[9].x, spots[9].y);
  Place<EnemyType24>(&EnemyType24::Construct, spots[10].x, spots[10].y);
  const be<float> rest[2] = {0.0f, 0.0f};
  Place<EntityKind10>(&EntityKind10::Construct, spots[11].x, spots[11].y, rest, 0.5f, 0.0f);
  EnemyType7* head = Place<EnemyType7>(&EnemyType7::Construct, spots[12].x, spots[12].y);
  head->base.base.angle = 0.0f;
  // The chain stretched out to the left of the head, the tail end last.
  int32_t n = 0;
  for (EnemyType7Segment* s = head->last_segment.get(); s; s = s->previous_segment.get(), ++n) {
    WorldObject& o = s->base.base;
    o.x = spots[12].x - 18.0f * float(n + 1);
    o.y = spots[12].y;
    o.angle = 0.0f;
    o.flags &= ~uint32_t(kFlagMaterialising);
    o.fade = 1.0f;
  }
  ASSERT_EQ(n, 23);
  ASSERT_NE(head->base.shape.Resolve(), 0u) << "the authored class records";

  ASSERT_TRUE(RenderAndCapture("second_family_enemies.png"));
  const uint32_t width = frame.width, height = frame.height;

  auto brightest = [&](float wx, float wy, int half) {
    const float scale = kPixelsPerUnit * float(width) / 640.0f;
    const int cx = int(float(width) / 2 + wx * scale);
    const int cy = int(float(height) / 2 - wy * scale);
    return frame.Brightest(cx - half, cy - half, cx + half, cy + half);
  };
  for (const Spot& s : spots) EXPECT_GT(brightest(s.x, s.y, 10), 0.25f) << s.name;
  // Between the rows and columns of the grid nothing is drawn.
  for (float x : {-320.0f, 0.0f, 320.0f})
    for (float y : {160.0f, 0.0f}) EXPECT_LT(brightest(x, y, 6), 0.05f) << x << ", " << y;
}

}  // namespace
}  // namespace ozu::test
