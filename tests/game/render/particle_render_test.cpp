// Bursts moved by the six effect workers and drawn by the whole frame on Mesa's software renderer: the particles'
// streaks light the picture around the bursts and nowhere else. The picture goes under the test output folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "draw/frame.h"
#include "effects/bursts.h"
#include "effects/particle_system.h"
#include "foundation/random.h"
#include "tests/game/render/render_fixture.h"
#include "render/render_targets.h"
#include "support/png_image.h"
#include "support/scratch_folder.h"
#include "vos/gpu/gpu_backend.h"
#include "vos/gpu/graphics_device.h"
#include "vos/kernel/kernel_objects.h"
#include "vos/kernel/kernel_state.h"

namespace {

using namespace ozu;
using namespace vos::gpu;
using ozu::test::RenderTest;

class ParticleRenderTest : public RenderTest {
 protected:
  void SetUp() override {
    kernel_ =
        std::make_unique<vos::kernel::KernelState>(nullptr, &machine.memory(), ozu::test::FreshScratchFolder("user"));
    kernel_->AllocateStackRegion(ozu::test::GuestMachine::kStackSize + 0x10000);
    vos::kernel::SetActiveKernelState(kernel_.get());
    MakeRenderer(true, 640, 360, false);
    RandomGenerator::Seed(g_random.get(), 7);
    *g_frame_delta = 1.0f / 60.0f;
    CreateParticleSystem();
  }
  void TearDown() override {
    ParticleSystem::Delete(vos::GuestToHost<ParticleSystem>(*g_particle_system));
    *g_particle_system = 0u;
    RenderTest::TearDown();
    vos::kernel::SetActiveKernelState(nullptr);
  }
  std::unique_ptr<vos::kernel::KernelState> kernel_;
};

TEST_F(ParticleRenderTest, BurstStreaksLightThePictureAroundTheBursts) {
  auto* at = machine.New<Vector4>();
  auto* colour = machine.New<ColourRecord>();
  // Two bursts left and right of the centre, moved for a few frames.
  for (int frame = 0; frame < 4; ++frame) {
    for (float x : {-150.0f, 150.0f}) {
      at->x = x;
      at->y = 0.0f;
      at->z = 0.0f;
      at->w = 0.0f;
      if (frame == 0) EmitBurst(at, 600, colour, colour, 8.0f);
    }
    StartWorkerFrame();
  }
  int32_t drawn = 0;
  for (int32_t c : *g_particle_vertex_counts) drawn += c;
  ASSERT_EQ(drawn, 1200);

  BeginFrame();
  RenderFrame(ctx);
  std::vector<float> rgba;
  uint32_t width = 0, height = 0;
  uint32_t back = vos::GuestToHost<GraphicsDevice>(device)->back_buffer;
  ASSERT_TRUE(ActiveBackend()->ReadSurface(vos::GuestToHost<GraphicsSurface>(back)->head.host_id, &rgba, &width,
                                           &height));
  std::vector<float> opaque = rgba;
  for (size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 1.0f;
  EXPECT_TRUE(ozu::test::WritePng(ozu::test::TestOutputPath("particles_bursts.png"), opaque, width, height));

  auto level = [&](uint32_t x, uint32_t y) {
    const float* p = &rgba[(size_t(y) * width + x) * 4];
    return std::max({p[0], p[1], p[2]});
  };
  // Lit pixels in the left and right thirds around the bursts' rows; the top and bottom edges stay dark.
  int lit_left = 0, lit_right = 0, lit_edge = 0;
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      bool lit = level(x, y) > 0.1f;
      if (!lit) continue;
      if (y < height / 10 || y > height - height / 10) ++lit_edge;
      else if (x < width / 2) ++lit_left;
      else ++lit_right;
    }
  EXPECT_GT(lit_left, 50);
  EXPECT_GT(lit_right, 50);
  EXPECT_EQ(lit_edge, 0);
}

}  // namespace
