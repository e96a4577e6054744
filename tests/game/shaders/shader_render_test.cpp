// What the programs compute, drawn offscreen on Mesa's software renderer and read back; the pictures are written
// under the test output folder for people to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "shaders/gpu_resources.h"
#include "shaders/graphics_device_handle.h"
#include "shaders/shader_programs.h"
#include "support/gpu_fixture.h"
#include "support/png_image.h"
#include "vos/gpu/gpu_backend.h"
#include "vos/gpu/graphics_device.h"

namespace {

using namespace ozu;
using namespace vos::gpu;
using ozu::test::DeviceTest;

constexpr uint32_t kFloatTarget = 0x1A2201BF;
constexpr uint32_t kArgbTexture = 0x18280186;

struct Image {
  uint32_t width = 0, height = 0;
  std::vector<float> rgba;
  const float* at(uint32_t x, uint32_t y) const { return &rgba[(size_t(y) * width + x) * 4]; }
};

class ShaderRenderTest : public DeviceTest {
 protected:
  void SetUp() override {
    MakeDevice(true, 64, 32);
    *g_graphics_device = device;
    BuildBuiltinShaders(ctx);
  }

  // A float render target, bound and cleared to black.
  uint32_t Target(uint32_t width, uint32_t height) {
    uint32_t surface = CreateRenderTargetSurface(ctx, width, height, kFloatTarget, 0, 0);
    EXPECT_NE(surface, 0u);
    GraphicsDevice::SetRenderTarget(device, 0, surface);
    GraphicsDevice::Clear(device, 0, 0, 15, 0, 0.0f, 0, 0);
    return surface;
  }

  Image Read(uint32_t surface) {
    Image image;
    uint32_t id = vos::GuestToHost<GraphicsSurface>(surface)->head.host_id;
    EXPECT_TRUE(ActiveBackend()->ReadSurface(id, &image.rgba, &image.width, &image.height));
    return image;
  }

  void Save(const Image& image, const std::string& name, float scale = 1.0f) {
    std::vector<float> scaled = image.rgba;
    for (size_t i = 0; i < scaled.size(); ++i) scaled[i] = (i % 4 == 3) ? 1.0f : scaled[i] * scale;
    EXPECT_TRUE(ozu::test::WritePng(ozu::test::TestOutputPath(name), scaled, image.width, image.height));
  }

  void Constants(bool vertex, uint32_t start, const std::vector<float>& values) {
    uint32_t data = machine.heap().Alloc(uint32_t(values.size() * 4));
    for (size_t i = 0; i < values.size(); ++i) vos::StoreBE<float>(vos::GuestToHost(data + uint32_t(4 * i)), values[i]);
    auto* p = vos::GuestToHost<vos::be<float>>(data);
    if (vertex)
      GraphicsDevice::SetVertexShaderConstantF(device, start, p, uint32_t(values.size() / 4));
    else
      GraphicsDevice::SetPixelShaderConstantF(device, start, p, uint32_t(values.size() / 4));
  }

  // Draws the vertices (rows of floats) as one primitive through BeginVertices.
  void Draw(uint32_t primitive, const std::vector<std::vector<float>>& vertices) {
    uint32_t stride = uint32_t(vertices[0].size() * 4);
    uint32_t at = GraphicsDevice::BeginVertices(device, primitive, uint32_t(vertices.size()), stride);
    ASSERT_NE(at, 0u);
    for (const auto& v : vertices)
      for (float f : v) vos::StoreBE<float>(vos::GuestToHost(at), f), at += 4;
    GraphicsDevice::EndVertices(device);
  }

  // A texture of A8R8G8B8 texels given as (r, g, b, a) bytes.
  uint32_t Texture(uint32_t width, uint32_t height, const std::vector<std::array<uint8_t, 4>>& texels) {
    uint32_t t = CreateTexture2D(width, height, kArgbTexture, 0);
    EXPECT_NE(t, 0u);
    auto* rect = machine.New<LockedRect>();
    EXPECT_EQ(GraphicsTexture::LockRect(t, 0, rect, 0, 0), 0);
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < width; ++x) {
        const auto& c = texels[size_t(y) * width + x];
        uint8_t* p = vos::GuestToHost(rect->bits.get() + uint32_t(rect->pitch.get()) * y + 4 * x);
        p[0] = c[3], p[1] = c[0], p[2] = c[1], p[3] = c[2];
      }
    GraphicsTexture::UnlockRect(t, 0);
    return t;
  }

  // Sampler state for exact texel sums: point filtering, black outside the texture.
  void PointSampler(uint32_t sampler, uint32_t texture) {
    GraphicsDevice::SetTexture(device, sampler, texture, 0x80000000u >> sampler);
    GraphicsDevice::SetSamplerMinFilter(device, sampler, 0);
    GraphicsDevice::SetSamplerMagFilter(device, sampler, 0);
    GraphicsDevice::SetSamplerAddressU(device, sampler, 6);
    GraphicsDevice::SetSamplerAddressV(device, sampler, 6);
    GraphicsDevice::SetSamplerBorderColor(device, sampler, 0);
  }

  // A full-target screen quad (clip-space corners, texture coordinates 0..1 with v = 0 at the top).
  void FullScreen(int program) {
    SelectShaderProgram(BuiltinProgram(program));
    GraphicsDevice::SetViewportEnable(device, 1);
    Draw(kPrimitiveQuadList, {{-1, 1, 0, 0}, {1, 1, 1, 0}, {1, -1, 1, 1}, {-1, -1, 0, 1}});
  }
};

// ---- Glow lines ----------------------------------------------------------------------------------------------------

struct GlowCase {
  int program;
  const char* name;
};

class GlowLineTest : public ShaderRenderTest, public testing::WithParamInterface<GlowCase> {};

// One quad across the target between rows 8 and 24, t = -1 on its top edge and +1 on its bottom edge: the core row
// is bright, the glow falls off towards the edges, and outside the quad the target stays black.
TEST_P(GlowLineTest, QuadHasBrightCoreFallingGlowAndDarkOutside) {
  const int k = GetParam().program;
  uint32_t surface = Target(64, 32);
  SelectShaderProgram(BuiltinProgram(k));
  GraphicsDevice::SetViewportEnable(device, 0);  // positions in pixels
  // Curve space is centred on (320, 180): map it onto the target's centre.
  Constants(true, 0, {1, 0, 0, -320 + 32, 0, 1, 0, -180 + 16, 0, 0, 0, 0, 0, 0, 0, 1});
  const float c[4] = {1.0f, 0.5f, 0.25f, 0.8f};
  Draw(kPrimitiveQuadList, {{288, 172, 0, -1, c[0], c[1], c[2], c[3]},
                            {352, 172, 0, -1, c[0], c[1], c[2], c[3]},
                            {352, 188, 0, 1, c[0], c[1], c[2], c[3]},
                            {288, 188, 0, 1, c[0], c[1], c[2], c[3]}});
  Image image = Read(surface);
  Save(image, std::string("glow_line_program_") + std::to_string(k) + ".png", k == 8 ? 0.2f : 1.0f);

  for (uint32_t y = 0; y < 32; ++y) {
    const float* p = image.at(32, y);
    float expected[4] = {0, 0, 0, 0};
    if (y >= 8 && y < 24) {
      float t = -1.0f + 2.0f * (float(y) + 0.5f - 8.0f) / 16.0f;
      float f = 1.0f - std::fabs(t);
      float f4 = f * f * f * f;
      for (int i = 0; i < 4; ++i) {
        switch (k) {
          case 0: case 19: expected[i] = c[i] * f4; break;
          case 1: case 22: expected[i] = i == 3 ? 1.0f : c[i] * f4 * std::pow(c[3], 6.0f); break;
          case 8: expected[i] = 4.0f * (2.0f - c[3] * c[3]) * c[i] * f4; break;
          case 17: expected[i] = i == 3 ? 0.5f : 0.125f; break;
        }
      }
    }
    for (int i = 0; i < 4; ++i)
      EXPECT_NEAR(p[i], expected[i], 2e-3f + 2e-3f * expected[i]) << "row " << y << " channel " << i;
  }
  if (k != 17) {
    // Bright core, monotonic fall towards both edges.
    EXPECT_GT(image.at(32, 15)[0], 0.5f * c[0] * (k == 1 || k == 22 ? std::pow(c[3], 6.0f) : 1.0f));
    for (uint32_t y = 9; y <= 15; ++y) EXPECT_LT(image.at(32, y - 1)[0], image.at(32, y)[0]) << y;
    for (uint32_t y = 16; y < 23; ++y) EXPECT_GT(image.at(32, y)[0], image.at(32, y + 1)[0]) << y;
  }
}

INSTANTIATE_TEST_SUITE_P(LinePrograms, GlowLineTest,
                         testing::Values(GlowCase{0, "curved"}, GlowCase{1, "curved_faded"}, GlowCase{8, "bright"},
                                         GlowCase{17, "grey"}, GlowCase{19, "flat"}, GlowCase{22, "flat_faded"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Blurs, sums and the composite ------------------------------------------------------------------------------

// A single white texel at (cx, cy) of a width x height image.
std::vector<std::array<uint8_t, 4>> Impulse(uint32_t width, uint32_t height, uint32_t cx, uint32_t cy) {
  std::vector<std::array<uint8_t, 4>> texels(size_t(width) * height, {0, 0, 0, 0});
  texels[size_t(cy) * width + cx] = {255, 255, 255, 255};
  return texels;
}

TEST_F(ShaderRenderTest, TextureCopyKeepsChannelOrder) {
  uint32_t surface = Target(2, 1);
  PointSampler(0, Texture(2, 1, {{255, 128, 0, 64}, {0, 0, 255, 255}}));
  FullScreen(3);
  Image image = Read(surface);
  EXPECT_NEAR(image.at(0, 0)[0], 1.0f, 1e-3f);
  EXPECT_NEAR(image.at(0, 0)[1], 128 / 255.0f, 1e-3f);
  EXPECT_NEAR(image.at(0, 0)[2], 0.0f, 1e-3f);
  EXPECT_NEAR(image.at(0, 0)[3], 64 / 255.0f, 1e-3f);
  EXPECT_NEAR(image.at(1, 0)[2], 1.0f, 1e-3f);
}

TEST_F(ShaderRenderTest, FiveByFiveBlurWeightsSumTo76Over76) {
  const float w[5][5] = {{1, 2, 2, 2, 1}, {2, 4, 4, 4, 2}, {2, 4, 16, 4, 2}, {2, 4, 4, 4, 2}, {1, 2, 2, 2, 1}};
  uint32_t surface = Target(5, 5);
  PointSampler(0, Texture(5, 5, Impulse(5, 5, 2, 2)));
  FullScreen(10);
  Image image = Read(surface);
  Save(image, "blur_5x5_impulse.png", 4.0f);
  for (uint32_t y = 0; y < 5; ++y)
    for (uint32_t x = 0; x < 5; ++x)
      EXPECT_NEAR(image.at(x, y)[0], w[y][x] / 76.0f, 1e-3f) << x << "," << y;

  // A constant image comes back unchanged (clamped addressing keeps the edges constant too).
  std::vector<std::array<uint8_t, 4>> flat(25, {153, 153, 153, 255});
  uint32_t texture = Texture(5, 5, flat);
  PointSampler(0, texture);
  GraphicsDevice::SetSamplerAddressU(device, 0, 2);
  GraphicsDevice::SetSamplerAddressV(device, 0, 2);
  FullScreen(10);
  Image constant = Read(surface);
  for (uint32_t i = 0; i < 25; ++i) EXPECT_NEAR(constant.rgba[4 * i], 0.6f, 1e-3f) << i;
}

TEST_F(ShaderRenderTest, DiagonalAverageTakesFiveTexelsAtAFifthEach) {
  uint32_t surface = Target(5, 5);
  PointSampler(0, Texture(5, 5, Impulse(5, 5, 2, 2)));
  FullScreen(9);
  Image image = Read(surface);
  for (uint32_t y = 0; y < 5; ++y)
    for (uint32_t x = 0; x < 5; ++x) {
      int dx = 2 - int(x), dy = 2 - int(y);
      bool tap = (dx == 0 && dy == 0) || (std::abs(dx) == 1 && std::abs(dy) == 1);
      EXPECT_NEAR(image.at(x, y)[0], tap ? 0.2f : 0.0f, 1e-3f) << x << "," << y;
    }
}

// Fifteen taps along one axis: tap k away from the centre carries weight k of (gConstA, gConstB).
TEST_F(ShaderRenderTest, FifteenTapBlursWeighEachDistanceAlongTheirAxis) {
  const std::vector<float> weights = {0.10f, 0.11f, 0.12f, 0.13f, 0.14f, 0.15f, 0.16f, 0.17f};
  for (int program : {6, 7}) {
    bool horizontal = program == 6;
    uint32_t w = horizontal ? 17 : 1, h = horizontal ? 1 : 17;
    uint32_t surface = Target(w, h);
    PointSampler(0, Texture(w, h, Impulse(w, h, horizontal ? 8 : 0, horizontal ? 0 : 8)));
    Constants(false, 0, weights);
    FullScreen(program);
    Image image = Read(surface);
    for (uint32_t i = 0; i < 17; ++i) {
      int distance = std::abs(int(i) - 8);
      float expected = distance <= 7 ? weights[size_t(distance)] : 0.0f;
      const float* p = horizontal ? image.at(i, 0) : image.at(0, i);
      EXPECT_NEAR(p[0], expected, 1e-3f) << "program " << program << " tap " << i;
    }
  }
}

TEST_F(ShaderRenderTest, BloomCombinesAreWeightedSumsOfTheirLevels) {
  uint32_t surface = Target(1, 1);
  // Level i holds the value (i + 1) / 8 in every channel.
  for (uint32_t s = 0; s < 6; ++s) {
    uint8_t v = uint8_t((s + 1) * 255 / 8);
    PointSampler(s, Texture(1, 1, {{v, v, v, v}}));
  }
  Constants(false, 0, {1.0f, 0.5f, 0.25f, 9.0f, 2.0f, 4.0f, 8.0f, 9.0f});  // .w of each is not read
  auto level = [](int s) { return float((s + 1) * 255 / 8) / 255.0f; };
  FullScreen(20);
  float six = level(0) * 1.0f + level(1) * 0.5f + level(2) * 0.25f + level(3) * 2.0f + level(4) * 4.0f +
              level(5) * 8.0f;
  EXPECT_NEAR(Read(surface).rgba[0], six, 5e-3f);
  FullScreen(21);
  EXPECT_NEAR(Read(surface).rgba[0], six - level(5) * 8.0f, 5e-3f);
}

// The composite, per channel, from one sample of each of its four images.
float Composite(const float bg_image[3], const float bg_bloom[3], const float fg_image[3], const float fg_bloom[3],
                const float c0[2], const float c1[2], float exposure, const float shadow[3], int channel) {
  auto sat = [](float v) { return std::min(std::max(v, 0.0f), 1.0f); };
  float F[3], B[3];
  for (int i = 0; i < 3; ++i) {
    F[i] = fg_image[i] * c1[0] + fg_bloom[i] * c1[1];
    B[i] = bg_image[i] * c0[0] + bg_bloom[i] * c0[1];
  }
  float m = sat(std::max(F[0], std::max(F[1], F[2])));
  float s = sat((1 - m) * (1 - m) * shadow[0] + shadow[1]);
  float k = sat(shadow[2] * (sat(F[0]) + sat(F[1]) + sat(F[2])));
  int i = channel;
  float plain = sat(F[i] + B[i]);
  float shadowed = sat(F[i] + B[i] * s * s * s);
  float C = plain + k * (shadowed - plain);
  return C > 0 ? std::exp2(exposure * std::log2(C)) : 0.0f;
}

TEST_F(ShaderRenderTest, CompositeGivesSaturatedSumWithoutShadowAndShadowsBehindBrightForeground) {
  uint32_t surface = Target(2, 1);
  auto byte = [](float v) { return uint8_t(std::lround(v * 255)); };
  auto value = [&](float v) { return float(byte(v)) / 255.0f; };
  // Pixel 0: a dim foreground; pixel 1: a bright one over the same background.
  const float bg_image[2][3] = {{0.6f, 0.4f, 0.2f}, {0.6f, 0.4f, 0.2f}};
  const float bg_bloom[2][3] = {{0.2f, 0.2f, 0.2f}, {0.2f, 0.2f, 0.2f}};
  const float fg_image[2][3] = {{0.1f, 0.05f, 0.0f}, {0.9f, 0.7f, 0.5f}};
  const float fg_bloom[2][3] = {{0.0f, 0.4f, 0.0f}, {0.4f, 0.4f, 0.4f}};
  const float(*images[4])[3] = {bg_image, bg_bloom, fg_image, fg_bloom};
  for (uint32_t s = 0; s < 4; ++s) {
    std::vector<std::array<uint8_t, 4>> texels;
    for (int x = 0; x < 2; ++x) texels.push_back({byte(images[s][x][0]), byte(images[s][x][1]), byte(images[s][x][2]), 255});
    PointSampler(s, Texture(2, 1, texels));
  }
  struct Case {
    float c0[2], c1[2], exposure, shadow[3];
  } cases[] = {
      {{1.0f, 0.5f}, {1.0f, 0.75f}, 1.0f, {0.0f, 1.0f, 0.0f}},  // no shadow: sat(F + B)
      {{1.0f, 0.5f}, {1.0f, 0.75f}, 0.5f, {0.8f, 0.1f, 0.6f}},
  };
  for (const Case& c : cases) {
    Constants(false, 0, {c.c0[0], c.c0[1], 0, 0, c.c1[0], c.c1[1], 0, 0, c.exposure, c.exposure, c.exposure,
                         c.exposure, c.shadow[0], c.shadow[1], c.shadow[2], 0});
    FullScreen(5);
    Image image = Read(surface);
    for (int x = 0; x < 2; ++x)
      for (int i = 0; i < 3; ++i) {
        float q[4][3];
        for (int s = 0; s < 4; ++s)
          for (int j = 0; j < 3; ++j) q[s][j] = value(images[s][x][j]);
        float expected = Composite(q[0], q[1], q[2], q[3], c.c0, c.c1, c.exposure, c.shadow, i);
        if (c.shadow[1] == 1.0f) {
          float F = q[2][i] * c.c1[0] + q[3][i] * c.c1[1], B = q[0][i] * c.c0[0] + q[1][i] * c.c0[1];
          EXPECT_NEAR(expected, std::min(F + B, 1.0f), 1e-5f);
        }
        EXPECT_NEAR(image.at(uint32_t(x), 0)[i], expected, 3e-3f) << "pixel " << x << " channel " << i;
      }
  }
}

}  // namespace

namespace {

// Row 0 of every picture is the top: what the CPU wrote first is what v = 0 reads, pixel row 0 is the first row
// drawn in pixel mode, and the front buffer reads back the same way.
TEST_F(ShaderRenderTest, PictureRowsRunTopDown) {
  uint32_t surface = Target(1, 4);
  PointSampler(0, Texture(1, 2, {{255, 0, 0, 255}, {0, 0, 255, 255}}));
  FullScreen(3);
  Image copied = Read(surface);
  EXPECT_NEAR(copied.at(0, 0)[0], 1.0f, 1e-3f);  // top half red
  EXPECT_NEAR(copied.at(0, 3)[2], 1.0f, 1e-3f);  // bottom half blue

  // Pixel mode: a quad over rows 0 and 1 of the back buffer, presented and read from the front buffer.
  uint32_t back = vos::GuestToHost<GraphicsDevice>(device)->back_buffer;
  GraphicsDevice::SetRenderTarget(device, 0, back);
  GraphicsDevice::Clear(device, 0, 0, 15, 0, 0.0f, 0, 0);
  SelectShaderProgram(BuiltinProgram(19));
  GraphicsDevice::SetViewportEnable(device, 0);
  Constants(true, 0, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
  Draw(kPrimitiveQuadList, {{0, 0, 0, 0, 1, 1, 1, 1}, {64, 0, 0, 0, 1, 1, 1, 1}, {64, 2, 0, 0, 1, 1, 1, 1},
                            {0, 2, 0, 0, 1, 1, 1, 1}});
  GraphicsDevice::Present(device);
  uint32_t front = GraphicsDevice::GetFrontBuffer(device);
  ASSERT_NE(front, 0u);
  auto* t = vos::GuestToHost<GraphicsTexture>(front);
  const uint8_t* texels = vos::GuestToHost(t->base_address);
  EXPECT_EQ(texels[2], 255);                    // row 0: red byte of white
  EXPECT_EQ(texels[t->pitch * 1 + 2], 255);     // row 1
  EXPECT_EQ(texels[t->pitch * 2 + 2], 0);       // row 2 stays black
  GraphicsResource::Release(front);
}

}  // namespace

namespace {

// Programs that read one texel per pixel, on a 1 x 1 texture of known value: the sprites, the grid passes, the
// trail mix and the flat colour.
TEST_F(ShaderRenderTest, SingleTexelProgramsComputeTheirFormulas) {
  uint32_t surface = Target(4, 4);
  const float q = 0.6f;  // texel value, every channel (alpha too)
  uint8_t qb = uint8_t(std::lround(q * 255));
  float qv = qb / 255.0f;
  PointSampler(0, Texture(1, 1, {{qb, qb, qb, qb}}));
  PointSampler(1, Texture(1, 1, {{255, 255, 255, 255}}));
  GraphicsDevice::SetViewportEnable(device, 0);
  const float c[3] = {1.0f, 0.5f, 0.25f};
  auto centre = [&] {
    Image image = Read(surface);
    return std::vector<float>(image.at(2, 2), image.at(2, 2) + 4);
  };

  // Sprites: position, texture coordinate, colour (alpha 1).
  for (int program : {23, 25}) {
    SelectShaderProgram(BuiltinProgram(program));
    Constants(true, 0, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
    Draw(kPrimitiveQuadList, {{0, 0, 0, 0, c[0], c[1], c[2]}, {4, 0, 1, 0, c[0], c[1], c[2]},
                              {4, 4, 1, 1, c[0], c[1], c[2]}, {0, 4, 0, 1, c[0], c[1], c[2]}});
    auto p = centre();
    float t = program == 23 ? qv : qv * qv;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(p[size_t(i)], t * c[i], 2e-3f) << program << " " << i;
    EXPECT_NEAR(p[3], t, 2e-3f) << program;
  }
  // The curved sprite near the curve's centre.
  SelectShaderProgram(BuiltinProgram(24));
  Constants(true, 0, {1, 0, 0, -318, 0, 1, 0, -178, 0, 0, 0, 0, 0, 0, 0, 1});
  Draw(kPrimitiveQuadList, {{318, 178, 0, 0, c[0], c[1], c[2]}, {322, 178, 1, 0, c[0], c[1], c[2]},
                            {322, 182, 1, 1, c[0], c[1], c[2]}, {318, 182, 0, 1, c[0], c[1], c[2]}});
  EXPECT_NEAR(centre()[1], qv * qv * c[1], 2e-3f);

  // Flat colour (program 12 on normal vertices): the pixel constant c0.
  SelectShaderProgram(BuiltinProgram(12));
  Constants(true, 0, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
  Constants(false, 0, {0.25f, 0.5f, 0.75f, 1.0f});
  Draw(kPrimitiveQuadList,
       {{0, 0, 0, 0, 0, 1}, {4, 0, 0, 0, 0, 1}, {4, 4, 0, 0, 0, 1}, {0, 4, 0, 0, 0, 1}});
  EXPECT_NEAR(centre()[2], 0.75f, 1e-3f);

  // Grid image: (T x b)^2 clamped at 16, times sat(1 - |w|)^3. The grid vertex is position (x, y, z) and
  // colour (r, g, b = brightness, a = across-the-line w).
  SelectShaderProgram(BuiltinProgram(2));
  Constants(true, 0, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
  for (float b : {2.0f, 10.0f}) {
    Draw(kPrimitiveQuadList, {{0, 0, 0, 0, 0, b, 0}, {4, 0, 0, 0, 0, b, 0}, {4, 4, 0, 0, 0, b, 0},
                              {0, 4, 0, 0, 0, b, 0}});
    EXPECT_NEAR(centre()[0], std::min(qv * b * qv * b, 16.0f), 2e-2f) << b;
  }

  // Trail mix: T(s0) x gConst.x + T(s1) x gConst.y.
  Constants(false, 0, {0.5f, 2.0f, 0, 0});
  FullScreen(15);
  EXPECT_NEAR(Read(surface).at(1, 1)[0], qv * 0.5f + 2.0f, 3e-3f);
}

// The grid warp with no displacement samples the image at the vertex's own screen coordinate.
TEST_F(ShaderRenderTest, GridWarpWithoutDisplacementCopiesTheImage) {
  uint32_t surface = Target(2, 2);
  PointSampler(0, Texture(2, 2, {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}}));
  SelectShaderProgram(BuiltinProgram(16));
  GraphicsDevice::SetViewportEnable(device, 1);
  // Grid vertex: displacement (x, y, z), then the screen coordinate q in the colour's first two components.
  Draw(kPrimitiveQuadList, {{0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 1, 0, 0, 0}, {0, 0, 0, 1, 1, 0, 0},
                            {0, 0, 0, 0, 1, 0, 0}});
  Image image = Read(surface);
  EXPECT_NEAR(image.at(0, 0)[0], 1.0f, 1e-3f);
  EXPECT_NEAR(image.at(1, 0)[1], 1.0f, 1e-3f);
  EXPECT_NEAR(image.at(0, 1)[2], 1.0f, 1e-3f);
  EXPECT_NEAR(image.at(1, 1)[0] + image.at(1, 1)[1] + image.at(1, 1)[2], 3.0f, 3e-3f);
}

}  // namespace

namespace {

// The renderer's full-screen pass: a rectangle list of three corners in pixels (viewport off, pixel centres at
// halves), completed to the fourth corner, copies a texture texel for texel.
TEST_F(ShaderRenderTest, RectangleListCoversTheTargetTexelForTexel) {
  uint32_t surface = Target(4, 2);
  std::vector<std::array<uint8_t, 4>> texels;
  for (uint8_t i = 0; i < 8; ++i) texels.push_back({uint8_t(i * 30), uint8_t(255 - i * 30), 0, 255});
  PointSampler(0, Texture(4, 2, texels));
  SelectShaderProgram(BuiltinProgram(3));
  GraphicsDevice::SetViewportEnable(device, 0);
  GraphicsDevice::SetPixelCenterMode(device, 1);
  Draw(kPrimitiveRectList, {{0, 0, 0, 0}, {4, 0, 1, 0}, {4, 2, 1, 1}});
  Image image = Read(surface);
  for (uint32_t i = 0; i < 8; ++i) {
    EXPECT_NEAR(image.at(i % 4, i / 4)[0], float(i * 30) / 255.0f, 1e-3f) << i;
    EXPECT_NEAR(image.at(i % 4, i / 4)[1], float(255 - i * 30) / 255.0f, 1e-3f) << i;
  }
}

// Colours above 1 survive a resolve into a float texture and a read back from it.
TEST_F(ShaderRenderTest, ResolveKeepsColoursAboveOne) {
  uint32_t bright = Target(4, 4);
  SelectShaderProgram(BuiltinProgram(12));
  GraphicsDevice::SetViewportEnable(device, 0);
  Constants(true, 0, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
  Constants(false, 0, {5.0f, 17.0f, 0.5f, 1.0f});
  Draw(kPrimitiveQuadList, {{0, 0, 0, 0, 0, 1}, {4, 0, 0, 0, 0, 1}, {4, 4, 0, 0, 0, 1}, {0, 4, 0, 0, 0, 1}});
  uint32_t texture = CreateTexture2D(4, 4, 0x1A20015A, 5);
  ASSERT_NE(texture, 0u);
  GraphicsDevice::Resolve(device, 0xEC000000u, 0, texture, 0, 0, 0, 0, 0.0f, 0, 0);
  uint32_t copy = Target(4, 4);
  PointSampler(0, texture);
  FullScreen(3);
  Image image = Read(copy);
  EXPECT_NEAR(image.at(1, 1)[0], 5.0f, 1e-2f);
  EXPECT_NEAR(image.at(1, 1)[1], 17.0f, 2e-2f);
  EXPECT_NEAR(image.at(1, 1)[2], 0.5f, 1e-3f);
  (void)bright;
}

}  // namespace

namespace {

// The starfield's point sprites: each point covers `size` pixels and reads the whole texture across them.
TEST_F(ShaderRenderTest, PointSpritesReadTheTextureAcrossThePoint) {
  uint32_t surface = Target(16, 16);
  std::vector<std::array<uint8_t, 4>> star(9, {0, 0, 0, 0});
  star[4] = {255, 255, 255, 255};  // bright centre texel
  PointSampler(0, Texture(3, 3, star));
  SelectShaderProgram(BuiltinProgram(14));
  GraphicsDevice::SetViewportEnable(device, 0);
  GraphicsDevice::SetPointSpriteEnable(device, 1);
  GraphicsDevice::SetPointSize(device, 9.0f);
  Constants(true, 0, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
  Draw(kPrimitivePointList, {{8, 8, 0, 1.0f, 0.5f, 0.25f}});  // star vertex: position, colour (r, g, b)
  GraphicsDevice::SetPointSpriteEnable(device, 0);
  Image image = Read(surface);
  Save(image, "point_sprite_program_14.png");
  EXPECT_NEAR(image.at(8, 8)[0], 1.0f, 1e-3f);   // centre texel times the colour
  EXPECT_NEAR(image.at(8, 8)[1], 0.5f, 1e-3f);
  EXPECT_NEAR(image.at(4, 4)[0], 0.0f, 1e-3f);   // the point's corner reads a dark texel
  EXPECT_NEAR(image.at(1, 1)[0], 0.0f, 1e-3f);   // outside the point
}

// The grid's second pass: 13 taps around the vertex's texture coordinate, less 0.05, halved, faded by |w|.
TEST_F(ShaderRenderTest, CrossSumThresholdsAndFades) {
  uint32_t surface = Target(4, 4);
  std::vector<std::array<uint8_t, 4>> flat(16, {26, 26, 26, 26});
  uint32_t texture = Texture(4, 4, flat);
  PointSampler(0, texture);
  GraphicsDevice::SetSamplerAddressU(device, 0, 0);
  GraphicsDevice::SetSamplerAddressV(device, 0, 0);
  SelectShaderProgram(BuiltinProgram(18));
  GraphicsDevice::SetViewportEnable(device, 0);
  Constants(true, 0, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
  const float v = 26 / 255.0f;
  for (float w : {0.0f, 0.25f, 0.6f}) {
    // Grid vertex: position (x, y, z), colour (u, v, unused, w).
    Draw(kPrimitiveQuadList, {{0, 0, 0, 0.5f, 0.5f, 0, w}, {4, 0, 0, 0.5f, 0.5f, 0, w},
                              {4, 4, 0, 0.5f, 0.5f, 0, w}, {0, 4, 0, 0.5f, 0.5f, 0, w}});
    float fade = std::min(std::max(1.0f - 2.0f * w, 0.0f), 1.0f);
    EXPECT_NEAR(Read(surface).at(2, 2)[0], std::max(13 * v - 0.05f, 0.0f) * 0.5f * fade, 2e-3f) << w;
  }
}

}  // namespace
