// The screen test patterns through the whole frame (layers, both bloom chains, composite) on Mesa's software
// renderer; each picture is written under the test output folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "draw/frame.h"
#include "draw/vector_font.h"
#include "foundation/random.h"
#include "tests/game/render/render_fixture.h"
#include "render/render_targets.h"
#include "render/render_tunables.h"
#include "render/test_patterns.h"
#include "support/png_image.h"
#include "vos/gpu/gpu_backend.h"
#include "vos/gpu/graphics_device.h"

namespace {

using namespace ozu;
using namespace vos::gpu;
using ozu::test::RenderTest;

struct Image {
  uint32_t width = 0, height = 0;
  std::vector<float> rgba;
  const float* at(int x, int y) const { return &rgba[(size_t(y) * width + size_t(x)) * 4]; }
  float max_channel(int x, int y) const { return std::max({at(x, y)[0], at(x, y)[1], at(x, y)[2]}); }
};

class TestPatternRenderTest : public RenderTest {
 protected:
  void SetUp() override {
    MakeRenderer(true, 1280, 720, true);
    RandomGenerator::Seed(g_random.get(), 7);  // as the start-up does
    VectorFont::BuildGlyphTables();
  }

  Image Frame(int32_t pattern, const std::string& name = "") {
    g_screen_test_pattern->value = pattern;
    BeginFrame();
    RenderFrame(ctx);
    Image image;
    uint32_t back = vos::GuestToHost<GraphicsDevice>(device)->back_buffer;
    uint32_t id = vos::GuestToHost<GraphicsSurface>(back)->head.host_id;
    EXPECT_TRUE(ActiveBackend()->ReadSurface(id, &image.rgba, &image.width, &image.height));
    if (!name.empty()) {
      std::vector<float> opaque = image.rgba;
      for (size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 1.0f;
      EXPECT_TRUE(ozu::test::WritePng(ozu::test::TestOutputPath(name), opaque, image.width, image.height));
    }
    return image;
  }

  // The brightest pixel of a (2r + 1)-square window.
  static const float* Brightest(const Image& image, int cx, int cy, int r) {
    const float* best = image.at(cx, cy);
    for (int y = cy - r; y <= cy + r; ++y)
      for (int x = cx - r; x <= cx + r; ++x)
        if (image.at(x, y)[0] + image.at(x, y)[1] + image.at(x, y)[2] > best[0] + best[1] + best[2])
          best = image.at(x, y);
    return best;
  }
};

TEST_F(TestPatternRenderTest, EveryPatternRendersThroughTheBloomAndComposite) {
  for (int32_t v = 0; v <= 7; ++v) {
    Image image = Frame(v, "render_test_pattern_" + std::to_string(v) + ".png");
    ASSERT_EQ(image.width, 1280u);
    ASSERT_EQ(image.height, 720u);
    float peak = 0.0f;
    bool finite = true;
    for (size_t i = 0; i < image.rgba.size(); ++i) {
      if (i % 4 != 3) peak = std::max(peak, image.rgba[i]);
      finite &= std::isfinite(image.rgba[i]);
    }
    EXPECT_TRUE(finite) << v;
    EXPECT_GT(peak, 0.9f) << "pattern " << v << " shows nothing";
  }
}

TEST_F(TestPatternRenderTest, NothingDrawnIsBlack) {
  for (int32_t v : {8, -2, -1}) {
    Image image = Frame(v, v == -1 ? "render_empty_world.png" : "");
    float peak = 0.0f;
    for (size_t i = 0; i < image.rgba.size(); i += 4)
      peak = std::max({peak, image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]});
    EXPECT_EQ(peak, 0.0f) << "value " << v;
  }
  // Far from every cross of the hue grid the picture stays black.
  Image grid = Frame(4);
  for (auto [x, y] : {std::pair{1270, 10}, std::pair{10, 710}, std::pair{1270, 710}, std::pair{20, 20}})
    EXPECT_LT(grid.max_channel(x, y), 0.1f) << x << ", " << y;
}

TEST_F(TestPatternRenderTest, HueGridShowsTheSixHues) {
  Image image = Frame(4, "render_hue_grid.png");
  // Column 0 (level 1): which channels are at full strength, per row.
  const bool expected[6][3] = {{true, false, false}, {true, true, false}, {false, true, false},
                               {false, true, true},  {false, false, true}, {true, false, true}};
  for (int r = 0; r < 6; ++r) {
    int cx = int((kPatternGa + kPatternGb) / 2);
    int cy = int(float(r + 1) * kPatternGa + (float(r) * kPatternGa + kPatternGb - float(r + 1) * kPatternGa) / 2);
    const float* p = Brightest(image, cx, cy, 3);
    float top = std::max({p[0], p[1], p[2]});
    EXPECT_GT(top, 0.9f) << "row " << r;
    for (int c = 0; c < 3; ++c)
      EXPECT_EQ(p[c] >= 0.75f * top, expected[r][c])
          << "row " << r << " channel " << c << ": " << p[0] << " " << p[1] << " " << p[2];
  }
}

TEST_F(TestPatternRenderTest, TextPatternShowsThirtySixCentredStrings) {
  Image image = Frame(7, "render_text_pattern.png");
  // Row i stands from y = Ty + i x Tdy, one glyph height Ty high, in the overlay's 640 x 360 space (2 pixels per
  // unit here).
  float text_width = MeasureString(kPatternText) * kPatternTextScale * 2.0f;
  for (int i = 0; i < 36; ++i) {
    int top = int(2.0f * (kPatternTextY + float(i) * kPatternTextStep)) + 2;
    int bottom = top + int(2.0f * kPatternTextY) - 4;
    float peak = 0.0f;
    const float* brightest = nullptr;
    int left = 1280, right = -1;
    for (int y = top; y <= bottom; ++y)
      for (int x = 0; x < 1280; ++x)
        if (image.max_channel(x, y) > peak) peak = image.max_channel(x, y), brightest = image.at(x, y);
    for (int y = top; y <= bottom; ++y)
      for (int x = 0; x < 1280; ++x)
        if (image.max_channel(x, y) > 0.5f * peak) left = std::min(left, x), right = std::max(right, x);
    EXPECT_GT(peak, 0.25f) << "row " << i << " is not lit";
    if (i < 6) {
      // The first rows are dim enough to keep their hue.
      const bool expected[6][3] = {{true, false, false}, {true, true, false}, {false, true, false},
                                   {false, true, true},  {false, false, true}, {true, false, true}};
      for (int c = 0; c < 3; ++c)
        EXPECT_EQ(brightest[c] >= 0.6f * peak, expected[i][c]) << "row " << i << " channel " << c;
      // Centred on the middle of the screen, as wide as the measured text.
      EXPECT_NEAR(float(left + right) * 0.5f, 640.0f, 8.0f) << "row " << i;
      EXPECT_NEAR(float(right - left), text_width, 16.0f) << "row " << i;
    }
  }
  // Outside the column of text the picture holds only the glow.
  EXPECT_LT(image.max_channel(100, 360), 0.2f);
  EXPECT_LT(image.max_channel(1180, 360), 0.2f);
}

TEST_F(TestPatternRenderTest, BrightLinesBloomIntoTheirSurroundings) {
  // Pattern 2: one line from the top-left corner towards (1280, 720); a point about 10 pixels off it.
  Image with_bloom = Frame(2, "render_line_bloom.png");
  g_bg_bloom_strength->value = 0.0f;
  g_fg_bloom_strength->value = 0.0f;
  Image without = Frame(2, "render_line_no_bloom.png");
  int x = 635, y = 369;
  EXPECT_GT(with_bloom.at(x, y)[0], 0.2f);
  EXPECT_EQ(without.at(x, y)[0], 0.0f);
  EXPECT_GT(Brightest(without, 640, 360, 2)[0], 0.9f);  // the line itself is still there
  // The glow fades with distance.
  EXPECT_GT(with_bloom.at(630, 378)[0], with_bloom.at(610, 414)[0]);
}

}  // namespace
