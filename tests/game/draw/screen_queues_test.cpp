// The screen-item and world-shape queues: their limits, the two screen-item passes and the world shapes' lines.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "draw/screen_queues.h"
#include "draw_fixture.h"
#include "shaders/gpu_resources.h"
#include "vos/crt/startup.h"
#include "vos/gpu/graphics_device.h"

namespace {

using namespace ozu;
using ozu::test::DrawTest;

class ScreenQueuesTest : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    ScreenItemQueue::Clear();
    WorldShapeQueue::Clear();
    for (uint32_t& t : textures) t = CreateTexture2D(1, 1, 0x18280186, 0);
  }
  uint32_t textures[3] = {};
  // The vertices of each BeginVertices draw (EndVertices carries them).
  std::vector<std::vector<float>> ItemDraws() const {
    std::vector<std::vector<float>> out;
    for (const auto& call : recorder->CallsNamed("GraphicsDevice::EndVertices")) out.push_back(call.vertices);
    return out;
  }
  // The last value set for sampler 0 by the named call.
  uint64_t LastSampler0(const char* name) const {
    auto calls = recorder->CallsNamed(name);
    EXPECT_FALSE(calls.empty()) << name;
    return calls.empty() ? ~0ull : calls.back().args[2];
  }
};

TEST_F(ScreenQueuesTest, The65thScreenItemIsDroppedByEitherAdd) {
  ColourRecord* colour = Colour(1, 0.5f, 0.25f, 0.5f);
  for (int i = 0; i < 32; ++i) ScreenItemQueue::Add(float(i), 0, 1, 1, colour, textures[0]);
  for (int i = 32; i < 64; ++i) ScreenItemQueue::AddFlagged(float(i), 0, 1, 1, colour, textures[1]);
  const ScreenItem last = (*g_screen_items)[63];
  ScreenItemQueue::Add(99, 99, 1, 1, colour, textures[2]);
  ScreenItemQueue::AddFlagged(99, 99, 1, 1, colour, textures[2]);
  EXPECT_EQ(*g_screen_item_count, 64);
  EXPECT_EQ(std::memcmp(&(*g_screen_items)[63], &last, sizeof(ScreenItem)), 0);
  EXPECT_EQ(last.x, 63.0f);
  EXPECT_EQ(last.pass_flag, 1);
  EXPECT_EQ((*g_screen_items)[0].pass_flag, 0);
  EXPECT_EQ(last.r, 1.0f * kLineColourScale);
  EXPECT_EQ(last.g, 0.5f * kLineColourScale);
  EXPECT_EQ(last.alpha, 0.5f);
}

TEST_F(ScreenQueuesTest, PassBDrawsOnlyFlaggedItemsPremultipliedAndRestoresTheSampler) {
  ScreenItemQueue::Add(0, 0, 10, 10, Colour(1, 1, 1, 1), textures[0]);
  ScreenItemQueue::AddFlagged(5, 6, -2, 3, Colour(1, 0.5f, 0, 0.5f), textures[1]);
  recorder->Clear();
  ScreenItemQueue::DrawPassB();
  auto draws = ItemDraws();
  ASSERT_EQ(draws.size(), 1u);
  const float s = kLineColourScale;
  // Negative width mirrors in x, the texture flipped with it; colour times alpha, no alpha component.
  std::vector<float> expected = {5, 6, 0, 0, 0.5f * s, 0.25f * s, 0, 3, 6, 1, 0, 0.5f * s, 0.25f * s, 0,
                                 3, 9, 1, 1, 0.5f * s, 0.25f * s, 0, 5, 9, 0, 1, 0.5f * s, 0.25f * s, 0};
  EXPECT_EQ(draws[0], expected);
  EXPECT_EQ(recorder->CallsNamed("GraphicsDevice::BeginVertices")[0].args[1], uint64_t(vos::gpu::kPrimitiveQuadList));
  EXPECT_EQ(LastSampler0("GraphicsDevice::SetSamplerAddressU"), uint64_t(vos::gpu::kAddressWrap));
  EXPECT_EQ(LastSampler0("GraphicsDevice::SetSamplerAddressV"), uint64_t(vos::gpu::kAddressWrap));
  EXPECT_EQ(LastSampler0("GraphicsDevice::SetTexture"), 0u);
  EXPECT_EQ(*g_screen_item_count, 2);  // drawing does not empty the queue
}

// Pass A cuts each rectangle into cells of 1/|factor| units: one cell below that size, one more per whole cell.
TEST_F(ScreenQueuesTest, PassACutsItemsIntoCells) {
  const float cell = -1.0f / kScreenItemCellFactor;
  ScreenItemQueue::AddFlagged(0, 0, 10, 10, Colour(1, 1, 1, 1), textures[1]);  // pass B only
  ScreenItemQueue::Add(1, 2, 0.5f * cell, 0.5f * cell, Colour(1, 1, 1, 0.5f), textures[0]);
  ScreenItemQueue::Add(0, 0, 2.5f * cell, 0, Colour(1, 1, 1, 1), textures[0]);
  ScreenItemQueue::Add(0, 0, -3 * cell, 1, Colour(1, 1, 1, 1), textures[0]);  // no positive cell count: skipped
  recorder->Clear();
  ScreenItemQueue::DrawPassA();
  auto draws = ItemDraws();
  ASSERT_EQ(draws.size(), 2u);
  ASSERT_EQ(draws[0].size(), 4u * 7);
  const float half = 0.5f * cell;
  std::vector<float> one_cell = {1, 2, 0, 0, 0.5f * kLineColourScale, 0.5f * kLineColourScale, 0.5f * kLineColourScale,
                                 1 + half, 2, 1, 0, 0.5f * kLineColourScale, 0.5f * kLineColourScale, 0.5f * kLineColourScale,
                                 1 + half, 2 + half, 1, 1, 0.5f * kLineColourScale, 0.5f * kLineColourScale, 0.5f * kLineColourScale,
                                 1, 2 + half, 0, 1, 0.5f * kLineColourScale, 0.5f * kLineColourScale, 0.5f * kLineColourScale};
  EXPECT_EQ(draws[0], one_cell);
  ASSERT_EQ(draws[1].size(), 12u * 7);  // 3 columns, 1 row
  const float u[3][2] = {{0, 1.0f / 3}, {1.0f / 3, 2.0f / 3}, {2.0f / 3, 1}};
  for (int k = 0; k < 3; ++k) {
    EXPECT_FLOAT_EQ(draws[1][size_t(28 * k + 2)], u[k][0]);
    EXPECT_FLOAT_EQ(draws[1][size_t(28 * k + 7 + 2)], u[k][1]);
    EXPECT_FLOAT_EQ(draws[1][size_t(28 * k + 7)], 2.5f * cell * u[k][1]);
  }
  EXPECT_EQ(recorder->CallsNamed("GraphicsDevice::SetTexture").front().args[2], textures[0]);
  EXPECT_EQ(LastSampler0("GraphicsDevice::SetSamplerAddressU"), uint64_t(vos::gpu::kAddressWrap));
  EXPECT_EQ(LastSampler0("GraphicsDevice::SetTexture"), 0u);
}

TEST_F(ScreenQueuesTest, WorldShapesTraceBoxesAndStopAt1024) {
  ColourRecord* colour = Colour(0.25f, 0.5f, 0.75f, 1);
  WorldShapeQueue::Add(Floats({0, 0}), Floats({2, 1}), colour);
  const float edges[4][4] = {{0, 0, 2, 0}, {2, 0, 2, 1}, {2, 1, 0, 1}, {0, 1, 0, 0}};
  ASSERT_EQ(*g_world_shape_count, 4);
  for (int i = 0; i < 4; ++i) {
    const WorldShape& s = (*g_world_shapes)[i];
    EXPECT_EQ(s.x0, edges[i][0]);
    EXPECT_EQ(s.y0, edges[i][1]);
    EXPECT_EQ(s.x1, edges[i][2]);
    EXPECT_EQ(s.y1, edges[i][3]);
    EXPECT_EQ(std::memcmp(&s.colour, colour, sizeof(ColourRecord)), 0);
  }

  // Drawn as world glow lines, 4 + 8 vertices each, and again on a second draw without clearing.
  OpenAll();
  DrawWorldShapeQueue();
  EXPECT_EQ(Batch(1)->used, 16);
  EXPECT_EQ(Batch(2)->used, 32);
  auto core = Written(1);
  EXPECT_NEAR(core[0][0], 0.0f, 1e-6f);
  EXPECT_NEAR(core[0][1], g_glow_line_width->value, 1e-6f);
  EXPECT_NEAR(core[2][0], 2.0f, 1e-6f);
  EXPECT_EQ(core[0][2], 0.0f);
  DrawWorldShapeQueue();
  EXPECT_EQ(Batch(1)->used, 32);

  // A box added with 1022 queued keeps its first two edges; the 1025th segment is dropped.
  *g_world_shape_count = 1022;
  WorldShapeQueue::Add(Floats({5, 5}), Floats({6, 6}), colour);
  EXPECT_EQ(*g_world_shape_count, 1024);
  EXPECT_EQ((*g_world_shapes)[1023].x0, 6.0f);  // edge 2 starts at (q.x, p.y)
  const WorldShape kept = (*g_world_shapes)[1023];
  WorldShapeQueue::AddSegment(Floats({7, 7}), Floats({8, 8}), colour);
  EXPECT_EQ(*g_world_shape_count, 1024);
  EXPECT_EQ(std::memcmp(&(*g_world_shapes)[1023], &kept, sizeof(WorldShape)), 0);

  WorldShapeQueue::Clear();
  EmptyLineBatches();
  OpenAll();
  DrawWorldShapeQueue();
  EXPECT_EQ(Batch(1)->used, 0);
}

}  // namespace

namespace {

// Before anything is queued every world-shape record lies at the origin in opaque white.
TEST_F(ScreenQueuesTest, WorldShapeRecordsStartWhiteAtTheOrigin) {
  vos::crt::RunStaticInitializers(ctx);
  for (int i : {0, 511, kMaxWorldShapes - 1}) {
    const WorldShape& shape = (*g_world_shapes)[i];
    EXPECT_EQ((std::vector<float>{shape.x0, shape.y0, shape.x1, shape.y1}), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ((std::vector<float>{shape.colour.red, shape.colour.green, shape.colour.blue, shape.colour.alpha}),
              (std::vector<float>{1, 1, 1, 1}));
  }
}

}  // namespace
