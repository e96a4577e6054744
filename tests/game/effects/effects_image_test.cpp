// The whole frame on Mesa's software renderer with a shape broken into pieces on the left, popup texts on the
// right and the starfield behind: each lights its own part of the picture. The picture goes under the test
// output folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "draw/frame.h"
#include "draw/vector_font.h"
#include "draw/video_mode.h"
#include "effects/effect_pool.h"
#include "effects/popup_texts.h"
#include "effects/starfield.h"
#include "foundation/random.h"
#include "render/render_targets.h"
#include "shaders/graphics_device_handle.h"
#include "shaders/shader_programs.h"
#include "support/gpu_fixture.h"
#include "support/png_image.h"
#include "support/scratch_folder.h"
#include "vos/crt/startup.h"
#include "vos/gpu/gpu_backend.h"
#include "vos/gpu/graphics_device.h"
#include "vos/kernel/kernel_objects.h"
#include "vos/kernel/kernel_state.h"

namespace ozu::test {
namespace {

using namespace vos::gpu;

class EffectsImageTest : public DeviceTest {
 protected:
  void SetUp() override {
    kernel_ =
        std::make_unique<vos::kernel::KernelState>(nullptr, &machine.memory(), ozu::test::FreshScratchFolder("user"));
    kernel_->AllocateStackRegion(GuestMachine::kStackSize + 0x10000);
    vos::kernel::SetActiveKernelState(kernel_.get());
    MakeDevice(true, 640, 360);
    *g_graphics_device = device;
    vos::crt::RunStaticInitializers(ctx);
    ScreenConstants& screen = g_frame_rate_and_screen->screen;
    screen.high_definition = 0;
    screen.width = 640.0f;
    screen.height = 360.0f;
    std::memset(g_shader_programs.get(), 0, sizeof(ShaderProgramTable));
    BuildBuiltinShaders(ctx);
    InitFrameRenderer(ctx);
    VectorFont::BuildGlyphTables();
    RandomGenerator::Seed(g_random.get(), 5);
    *g_frame_delta = 1.0f / 60.0f;
  }
  void TearDown() override {
    DeviceTest::TearDown();
    vos::kernel::SetActiveKernelState(nullptr);
  }
  // A square of four lines, 60 units a side, centred on its model origin.
  ShapeRecord* Square() {
    auto* model = machine.New<ShapeRecord>();
    auto* cache = machine.New<ShapeCache>();
    auto* list = machine.New<ShapeLineList>();
    uint32_t array = machine.heap().AllocZeroed(4 * sizeof(ShapeLine));
    auto* l = vos::GuestToHost<ShapeLine>(array);
    const float c[5][2] = {{-30, -30}, {30, -30}, {30, 30}, {-30, 30}, {-30, -30}};
    for (int i = 0; i < 4; ++i) {
      l[i].p0 = Vector4{c[i][0], c[i][1], 0.0f, 1.0f};
      l[i].p1 = Vector4{c[i + 1][0], c[i + 1][1], 0.0f, 1.0f};
      const float colour[4] = {0.2f, 1.0f, 0.4f, 1.0f};
      for (int k = 0; k < 4; ++k) l[i].colour[k] = colour[k];
    }
    list->lines = array;
    list->count = 4u;
    cache->lists = vos::HostToGuest(list);
    cache->count = 1u;
    model->cache = vos::HostToGuest(cache);
    return model;
  }
  std::unique_ptr<vos::kernel::KernelState> kernel_;
};

TEST_F(EffectsImageTest, PiecesPopupsAndStarsLightTheirPartsOfTheFrame) {
  EffectPool::Create();
  Starfield::Create(ctx);
  *g_starfield_fade = 1.0f;

  // Pieces: the square, broken where a standing hitter touched its right side, left of the centre.
  auto* matrix = machine.New<Matrix>();
  for (int i = 0; i < 16; ++i) matrix->m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
  matrix->m[12] = -300.0f;
  auto* point = vos::GuestToHost<be<float>>(machine.heap().AllocZeroed(16));
  auto* velocity = vos::GuestToHost<be<float>>(machine.heap().AllocZeroed(16));
  auto* tint = vos::GuestToHost<be<float>>(machine.heap().AllocZeroed(16));
  point[0] = -270.0f;
  for (int k = 0; k < 4; ++k) tint[k] = 1.0f;
  EffectPool::Spawn(matrix, Square(), point, velocity, 1.0f, tint);
  ASSERT_EQ(g_effect_pool->get()->count, 4);

  // Popups right of the centre: a flash number and a timed text.
  auto* at = vos::GuestToHost<be<float>>(machine.heap().AllocZeroed(8));
  at[0] = 300.0f;
  at[1] = 60.0f;
  vos::crt::ValueArgs number{machine.String("1,000")};
  PopupTexts::AddNumberWith(at, 3.0f, 3, "%s", number);
  at[1] = -60.0f;
  vos::crt::ValueArgs text{machine.String("BONUS")};
  PopupTexts::AddWith(at, 3.0f, 1, "%s", text);

  // Three frames of worker 0's steps.
  for (int frame = 0; frame < 3; ++frame) {
    UpdateEffectPool();
    PopupTexts::AdvanceRing();
    Starfield::Update();
  }
  ASSERT_EQ(g_effect_pool->get()->count, 4);

  auto render = [&](std::vector<float>* rgba, uint32_t* width, uint32_t* height) {
    BeginFrame();
    RenderFrame(ctx);
    uint32_t back = vos::GuestToHost<GraphicsDevice>(device)->back_buffer;
    return ActiveBackend()->ReadSurface(vos::GuestToHost<GraphicsSurface>(back)->head.host_id, rgba, width, height);
  };
  std::vector<float> rgba, stars_only;
  uint32_t width = 0, height = 0;
  ASSERT_TRUE(render(&rgba, &width, &height));
  std::vector<float> opaque = rgba;
  for (size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 1.0f;
  EXPECT_TRUE(WritePng(TestOutputPath("effects_pieces_popups_stars.png"), opaque, width, height));
  // The same frame with the pieces and the popups gone.
  g_effect_pool->get()->count = 0;
  for (PopupText& t : *g_popup_texts) t.duration = 0.0f;
  std::fill(g_popup_frame_counts->begin(), g_popup_frame_counts->end(), 0);
  ASSERT_TRUE(render(&stars_only, &width, &height));

  auto level = [&](const std::vector<float>& image, uint32_t x, uint32_t y) {
    const float* p = &image[(size_t(y) * width + x) * 4];
    return std::max({p[0], p[1], p[2]});
  };
  // Pixels the pieces and popups light beyond the stars, and pixels the stars light at all.
  auto count = [&](uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1, bool stars) {
    int n = 0;
    for (uint32_t y = y0; y < y1; ++y)
      for (uint32_t x = x0; x < x1; ++x)
        n += stars ? level(stars_only, x, y) > 0.2f : level(rgba, x, y) - level(stars_only, x, y) > 0.05f;
    return n;
  };
  const uint32_t w = width, h = height;
  // The pieces around x = -300 (image x 170), the popups around x = 300, nothing added between them.
  EXPECT_GT(count(w / 8, w * 3 / 8, h / 4, h * 3 / 4, false), 60);
  EXPECT_GT(count(w * 5 / 8, w * 7 / 8, h / 4, h * 3 / 4, false), 60);
  EXPECT_EQ(count(w * 3 / 8, w * 5 / 8, 0, h, false), 0);
  EXPECT_EQ(count(0, w, 0, h / 8, false), 0);
  // Stars all over, the top rows included.
  EXPECT_GT(count(0, w, 0, h / 8, true), 100);
  EXPECT_GT(count(0, w, h * 7 / 8, h, true), 100);
}

}  // namespace
}  // namespace ozu::test
