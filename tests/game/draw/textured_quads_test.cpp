// Textured quads through the immediate sprite batch: texture coordinates of the whole texture and of sheet cells,
// one draw per call, and sampler 0 left clean.
#include <gtest/gtest.h>

#include "draw/textured_quads.h"
#include "draw_fixture.h"
#include "shaders/gpu_resources.h"
#include "vos/gpu/graphics_device.h"

namespace {

using namespace ozu;
using ozu::test::DrawTest;

class TexturedQuadsTest : public DrawTest {
 protected:
  // The vertices of the last draw: x, y, u, v, r, g, b per vertex.
  std::vector<float> LastDraw() const {
    auto draws = recorder->CallsNamed("GraphicsDevice::DrawVertices");
    EXPECT_FALSE(draws.empty());
    return draws.empty() ? std::vector<float>{} : draws.back().vertices;
  }
  uint64_t LastSampler0(const char* name) const {
    auto calls = recorder->CallsNamed(name);
    EXPECT_FALSE(calls.empty()) << name;
    return calls.empty() ? ~0ull : calls.back().args[2];
  }
};

TEST_F(TexturedQuadsTest, CellsOfASheetAndTheWholeTexture) {
  uint32_t texture = CreateTexture2D(4, 4, 0x18280186, 0);
  auto* colour = Floats({0.25f, 0.5f, 1.0f});
  struct Case {
    int32_t column, row, columns, rows;
    float u0, v0, u1, v1;
  } cases[] = {
      {0, 0, 4, 2, 0.0f, 0.0f, 0.25f, 0.5f},
      {3, 1, 4, 2, 0.75f, 0.5f, 1.0f, 1.0f},
      {0, 0, 1, 1, 0.0f, 0.0f, 1.0f, 1.0f},
      {0, 0, 0, -3, 0.0f, 0.0f, 1.0f, 1.0f},  // a grid size below 1 counts as 1
  };
  for (const Case& c : cases) {
    recorder->Clear();
    const int32_t entries = Batch(kTexturedQuadBatch)->entry_count;
    DrawTexturedQuadB(10, 20, -4, 6, colour, texture, c.column, c.row, c.columns, c.rows);
    EXPECT_EQ(Batch(kTexturedQuadBatch)->entry_count, entries + 1);
    ASSERT_EQ(recorder->CallsNamed("GraphicsDevice::DrawVertices").size(), 1u);
    // A negative width puts vertices 1 and 2 left of x; the coordinates stay with their vertices.
    std::vector<float> expected = {10, 20, c.u0, c.v0, 0.25f, 0.5f, 1, 6,  20, c.u1, c.v0, 0.25f, 0.5f, 1,
                                   6,  26, c.u1, c.v1, 0.25f, 0.5f, 1, 10, 26, c.u0, c.v1, 0.25f, 0.5f, 1};
    EXPECT_EQ(LastDraw(), expected) << c.column << "," << c.row << " of " << c.columns << "x" << c.rows;
  }
  recorder->Clear();
  DrawTexturedQuadA(0, 0, 0, 0, colour, texture);
  auto whole = LastDraw();
  ASSERT_EQ(whole.size(), 28u);
  EXPECT_EQ((std::vector<float>{whole[2], whole[3], whole[16], whole[17]}), (std::vector<float>{0, 0, 1, 1}));
  // During the draw the texture is clamped; afterwards sampler 0 has no texture, wrap addressing, point filters.
  auto set = recorder->CallsNamed("GraphicsDevice::SetTexture");
  ASSERT_EQ(set.size(), 2u);
  EXPECT_EQ(set[0].args[2], texture);
  EXPECT_EQ(recorder->CallsNamed("GraphicsDevice::SetSamplerAddressU")[0].args[2], uint64_t(vos::gpu::kAddressClamp));
  EXPECT_EQ(LastSampler0("GraphicsDevice::SetTexture"), 0u);
  EXPECT_EQ(LastSampler0("GraphicsDevice::SetSamplerAddressU"), uint64_t(vos::gpu::kAddressWrap));
  EXPECT_EQ(LastSampler0("GraphicsDevice::SetSamplerAddressV"), uint64_t(vos::gpu::kAddressWrap));
  EXPECT_EQ(LastSampler0("GraphicsDevice::SetSamplerMinFilter"), uint64_t(vos::gpu::kFilterPoint));
  EXPECT_EQ(LastSampler0("GraphicsDevice::SetSamplerMagFilter"), uint64_t(vos::gpu::kFilterPoint));
}

}  // namespace
