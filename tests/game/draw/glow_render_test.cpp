// Glowing lines and sprites through the batches and the real device (offscreen Mesa), read back and written as a
// picture under the test output folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "draw_fixture.h"
#include "shaders/gpu_resources.h"
#include "shaders/shader_programs.h"
#include "support/png_image.h"
#include "vos/gpu/gpu_backend.h"
#include "vos/gpu/graphics_device.h"

namespace {

using namespace ozu;
using namespace vos::gpu;
using ozu::test::DrawTest;

constexpr uint32_t kFloatTarget = 0x1A2201BF;
constexpr uint32_t kArgbTexture = 0x18280186;
constexpr uint32_t kBlendAdditive = 0x01010101;
constexpr uint32_t kWidth = 160, kHeight = 96;

class GlowRenderTest : public DrawTest {
 protected:
  void SetUp() override {
    MakeMachine(true, kWidth, kHeight);
    BuildBuiltinShaders(ctx);
  }

  void Constants(const std::vector<float>& values) {
    uint32_t data = machine.heap().Alloc(uint32_t(values.size() * 4));
    auto* p = vos::GuestToHost<vos::be<float>>(data);
    for (size_t i = 0; i < values.size(); ++i) p[i] = values[i];
    GraphicsDevice::SetVertexShaderConstantF(device, 0, p, uint32_t(values.size() / 4));
  }

  // A soft round spot: 1 at the centre falling to 0 at the edge.
  uint32_t SpotTexture(uint32_t size) {
    uint32_t t = CreateTexture2D(size, size, kArgbTexture, 0);
    auto* rect = machine.New<LockedRect>();
    EXPECT_EQ(GraphicsTexture::LockRect(t, 0, rect, 0, 0), 0);
    for (uint32_t y = 0; y < size; ++y)
      for (uint32_t x = 0; x < size; ++x) {
        float dx = (float(x) + 0.5f) / float(size) * 2 - 1, dy = (float(y) + 0.5f) / float(size) * 2 - 1;
        float f = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
        auto v = uint8_t(std::lround(255 * f));
        uint8_t* p = vos::GuestToHost(rect->bits.get() + uint32_t(rect->pitch.get()) * y + 4 * x);
        p[0] = v, p[1] = v, p[2] = v, p[3] = v;
      }
    GraphicsTexture::UnlockRect(t, 0);
    return t;
  }
};

TEST_F(GlowRenderTest, LinesAndSpritesGlow) {
  uint32_t surface = CreateRenderTargetSurface(ctx, kWidth, kHeight, kFloatTarget, 0, 0);
  ASSERT_NE(surface, 0u);
  GraphicsDevice::SetRenderTarget(device, 0, surface);
  GraphicsDevice::Clear(device, 0, 0, 15, 0, 0.0f, 0, 0);
  GraphicsDevice::SetViewportEnable(device, 0);  // positions in pixels
  Constants({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
  GraphicsDevice::SetBlendState(device, 0, kBlendAdditive);

  // The world pass: open, emit, close.
  for (int k : {8, 1, 2}) LineBatch::BeginImmediate(Batch(k));
  g_glow_line_width->value = 4.0f;
  DrawGlowLine3D(Floats({24, 16, 0}), Floats({136, 16, 0}), Colour(1, 0.1f, 0.1f, 1), 1.0f);
  DrawGlowLine3D(Floats({24, 80, 0}), Floats({72, 40, 0}), Colour(0.1f, 1, 0.1f, 1), 1.0f);
  DrawGlowLine3D(Floats({100, 40, 0}), Floats({100, 84, 0}), Colour(0.2f, 0.4f, 1, 1), 1.5f);
  DrawGlowSprite(Floats({136, 56}), 0, Colour(1, 0.8f, 0.2f, 1), 10);
  DrawGlowSprite(Floats({136, 84}), 0, Colour(0.2f, 0.8f, 1, 1), 6);
  for (int k : {2, 1, 8}) LineBatch::Close(Batch(k));

  // The layers: cores, caps, then the sprites with their texture.
  SelectShaderProgram(BuiltinProgram(19));
  LineBatch::Draw(Batch(1));
  SelectShaderProgram(BuiltinProgram(22));
  LineBatch::Draw(Batch(2));
  SelectShaderProgram(BuiltinProgram(23));
  GraphicsDevice::SetTexture(device, 0, SpotTexture(32), 0x80000000u);
  GraphicsDevice::SetSamplerMinFilter(device, 0, kFilterLinear);
  GraphicsDevice::SetSamplerMagFilter(device, 0, kFilterLinear);
  GraphicsDevice::SetSamplerAddressU(device, 0, kAddressClamp);
  GraphicsDevice::SetSamplerAddressV(device, 0, kAddressClamp);
  SpriteBatch::Draw(Batch(8));

  std::vector<float> rgba;
  uint32_t width = 0, height = 0;
  uint32_t id = vos::GuestToHost<GraphicsSurface>(surface)->head.host_id;
  ASSERT_TRUE(ActiveBackend()->ReadSurface(id, &rgba, &width, &height));
  ASSERT_EQ(width, kWidth);
  auto at = [&](uint32_t x, uint32_t y) { return &rgba[(size_t(y) * width + x) * 4]; };
  std::vector<float> picture = rgba;
  for (size_t i = 3; i < picture.size(); i += 4) picture[i] = 1.0f;
  EXPECT_TRUE(ozu::test::WritePng(ozu::test::TestOutputPath("draw_glow_lines_and_sprites.png"), picture, width, height));

  // Bright on the centre line, fading across it, dark between the lines.
  EXPECT_GT(at(80, 16)[0], 0.4f);
  EXPECT_LT(at(80, 16)[2], 0.1f);
  EXPECT_GT(at(80, 16)[0], at(80, 18)[0]);
  EXPECT_LT(at(80, 21)[0], 0.05f);
  for (auto [x, y] : {std::pair{80u, 30u}, std::pair{12u, 50u}, std::pair{150u, 4u}})
    for (int c = 0; c < 3; ++c) EXPECT_LT(at(x, y)[c], 1e-3f) << x << "," << y;
  // The cap continues the line past its end, dimmer than the core.
  EXPECT_GT(at(137, 16)[0], 1e-4f);
  EXPECT_LT(at(137, 16)[0], at(134, 16)[0]);
  EXPECT_LT(at(143, 16)[0], 1e-3f);
  // The sloped and the vertical line.
  EXPECT_GT(at(48, 60)[1], 0.3f);
  EXPECT_GT(at(100, 60)[2], 0.4f);
  // Sprites: textured squares, brightest at the centre, colour x 1.5.
  EXPECT_GT(at(136, 56)[0], 0.9f);
  EXPECT_GT(at(136, 56)[0], at(143, 56)[0]);
  EXPECT_GT(at(136, 84)[2], 0.8f);
  EXPECT_LT(at(150, 56)[0], 1e-3f);
}

}  // namespace
