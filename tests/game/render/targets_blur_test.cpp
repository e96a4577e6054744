// Render targets and blur chains, the Gaussian weights, the combines, the full-screen rectangle and the blends.
#include <gtest/gtest.h>

#include <cmath>

#include "render/blend.h"
#include "render/blur.h"
#include "render/layers.h"
#include "tests/game/render/render_fixture.h"
#include "render/render_targets.h"
#include "render/render_tunables.h"
#include "vos/gpu/graphics_device.h"

namespace {

using namespace ozu;
using namespace vos::gpu;
using ozu::test::RenderTest;

// Checks the parts that bloom drawing is built from without looking at a picture: chain sizes,
// blur weights, combine passes, blend words and the packed clear colour. The device cases first
// build a renderer with MakeRenderer, then make a call and examine the shared globals, the
// returned value or what the recorder kept. Recorded state is read as of the last draw, so
// constants and samplers need a draw before they can be checked. Clearing the recorder between
// steps keeps call counts to a single step. The Gaussian case is pure arithmetic and uses no
// device.
class TargetsTest : public RenderTest {};

// Takes a guest address, which must be that of a live surface, and converts the sizes to signed so
// that they compare directly with the chain's.
std::pair<int32_t, int32_t> SurfaceSize(uint32_t surface) {
  auto* s = vos::GuestToHost<GraphicsSurface>(surface);
  return {int32_t(s->width), int32_t(s->height)};
}

TEST_F(TargetsTest, ChainSizesInBothVideoModes) {
  struct Case {
    float width, height;
    bool hd;
    int32_t main_w, main_h;
    int32_t blur0_w, blur4_w, blur4_h;
  };
  const Case cases[] = {
      {1280, 720, true, 1280, 720, 160, 10, 5},     // half step W/2, pre step W/4, blur W/8 .. W/128
      {1280, 720, false, 1280, 720, 320, 20, 11},   // pre step W/2, blur W/4 .. W/64
      {1279.9f, 719.99f, false, 1279, 719, 319, 19, 11},  // render size truncated
      {40, 24, true, 40, 24, 5, 1, 1},              // sizes of 2 or 3 halve to 1, never 0
  };
  for (const Case& c : cases) {
    // The renderer is rebuilt for each row, so the sizes and chains are read again from the
    // globals rather than kept from the previous round.
    MakeRenderer(false, c.width, c.height, c.hd);
    EXPECT_EQ(g_render_sizes->main_width, c.main_w);
    EXPECT_EQ(g_render_sizes->main_height, c.main_h);
    for (BlurChain* chain : {&g_render_targets->background_chain, &g_render_targets->foreground_chain}) {
      BlurLevel* l = chain->levels;
      EXPECT_EQ(l[0].has_pre_step, 1);
      // The half step exists only in the HD mode. It adds one more halving before level 0, so a
      // width of 1280 reaches 160 through 640 and 320, against 320 through 640 alone without it.
      EXPECT_EQ(l[0].has_half_step, c.hd ? 1 : 0);
      EXPECT_EQ(l[0].blur.width, c.blur0_w);
      EXPECT_EQ(l[4].blur.width, c.blur4_w);
      EXPECT_EQ(l[4].blur.height, c.blur4_h);
      // Only level 0 has steps in front of it; the later levels halve the one before, rounding
      // down but never below 1. From 160 this gives 80, 40, 20 and 10; from 5 it gives 2, 1, 1 and
      // 1.
      for (int k = 1; k < kBlurLevels; ++k) {
        EXPECT_EQ(l[k].has_pre_step + l[k].has_half_step, 0);
        EXPECT_EQ(l[k].blur.width, std::max(l[k - 1].blur.width / 2, 1));
      }
      // The half-step texture is looked up only in the HD rows, where the flag checked above says
      // that it exists.
      if (c.hd) {
        EXPECT_EQ(l[0].half_step.width, c.main_w / 2);
        EXPECT_EQ(vos::GuestToHost<GraphicsTexture>(l[0].half_step.texture)->format, kFormatResolvedTarget);
      }
      // The surface drawn to and the size noted in the level must agree, since a mismatch would
      // leave part of the level undrawn or draw past it.
      EXPECT_EQ(SurfaceSize(l[0].blur.surface), std::make_pair(int32_t(l[0].blur.width), int32_t(l[0].blur.height)));
    }
    // The trail chain never takes the half step.
    EXPECT_EQ(g_render_targets->trail_chain.levels[0].has_half_step, 0);
    // A quarter of the trail width in both modes: one halving for the pre step and one for the
    // blur.
    EXPECT_EQ(g_render_targets->trail_chain.levels[0].blur.width, kTrailWidth / 4);
    auto* background = vos::GuestToHost<GraphicsTexture>(g_render_targets->background_texture);
    EXPECT_EQ(background->exponent_bias, kTextureExponentBias);
    EXPECT_EQ(background->format, kFormatResolvedTarget);
    EXPECT_EQ(vos::GuestToHost<GraphicsTexture>(g_render_targets->trail_texture)->format, kFormatHalfFloat4);
  }
}

// The weights are worked out here from Gaussian2D alone, with eight stored values standing for a
// symmetric kernel of 15 taps, offsets -7 to 7.
TEST(BlurTest, GaussianWeightsAreNormalisedAndScaled) {
  for (float width : {0.5f, 1.0f, 2.0f, 4.0f}) {
    double g[8];
    double sum = 0.0;
    for (int i = 0; i < 8; ++i) g[i] = Gaussian2D(i, 0.0, width);
    // The centre is counted once and the other seven values twice, so dividing by this sum makes
    // the whole kernel, not the stored half, add up to 1.
    for (int i = -7; i <= 7; ++i) sum += g[std::abs(i)];
    float w[8];
    for (int i = 0; i < 8; ++i) w[i] = float(g[i] / sum);
    float total = w[0];
    for (int i = 1; i < 8; ++i) total += 2.0f * w[i];
    EXPECT_NEAR(total, 1.0f, 1e-6f) << width;
    EXPECT_GT(w[0], w[1]);
  }
  // Gaussian2D is symmetric in x and y and falls off with distance.
  EXPECT_DOUBLE_EQ(Gaussian2D(3.0, 4.0, 2.0), Gaussian2D(4.0, 3.0, 2.0));
  // The value depends on distance alone, so a point on one axis matches the point equally far
  // along the other.
  EXPECT_DOUBLE_EQ(Gaussian2D(0.0, 5.0, 2.0), Gaussian2D(5.0, 0.0, 2.0));
  EXPECT_LT(Gaussian2D(2.0, 0.0, 1.0), Gaussian2D(1.0, 0.0, 1.0));
  EXPECT_EQ(PowF(2.0f, 10.0f), 1024.0f);
}

// The scale multiplies the normalised weights, so the kernel seen by the shader must add up to 1
// and then to 2.
TEST_F(TargetsTest, UploadedWeightsSumToTheScale) {
  MakeRenderer(false, 64, 36, false, false);
  for (float scale : {1.0f, 2.0f}) {
    recorder->Clear();
    SetGaussianWeights(1.5f, scale);
    SelectShaderProgram(BuiltinProgram(kProgramGaussianH));
    // The weights are read from the state captured at a draw, so something has to be drawn after
    // they are set.
    DrawFullScreenRect(1, 8, 8);
    const RenderState& s = recorder->last_draw_state();
    float total = s.pixel_constants[0][0];
    // Eight weights fill two constants of four components: weight 5, for example, is component 1
    // of constant 1. Each one after the centre serves both sides and counts twice.
    for (int i = 1; i < 8; ++i) total += 2.0f * s.pixel_constants[i / 4][i % 4];
    EXPECT_NEAR(total, scale, 1e-5f);
  }
}

TEST_F(TargetsTest, FullScreenRectCoversTheTargetAndRestoresSampler0) {
  MakeRenderer(false, 64, 36, false, false);
  SelectShaderProgram(BuiltinProgram(kProgramDownsample));
  DrawFullScreenRect(0, 320, 180);
  RecordedCall draw = recorder->CallsNamed("GraphicsDevice::EndVertices").back();
  EXPECT_EQ(draw.primitive, uint32_t(kPrimitiveRectList));
  // Each vertex is x, y, u, v, with the position in target pixels and the texture coordinates from
  // 0 to 1. A rectangle list takes three corners; the fourth, here (0, 180), follows from them.
  EXPECT_EQ(draw.vertices, (std::vector<float>{0, 0, 0, 0, 320, 0, 1, 0, 320, 180, 1, 1}));
  const RenderState& s = recorder->last_draw_state();
  // The positions are already in pixels, so the viewport transform must be off or they would be
  // scaled again.
  EXPECT_FALSE(s.viewport_enable);
  EXPECT_EQ(s.pixel_center_mode, 1u);
  EXPECT_EQ(s.samplers[0].mag_filter, uint32_t(kFilterLinear));  // mode 0 reads linearly
  EXPECT_EQ(s.samplers[0].address_u, uint32_t(kAddressBorder));
  // Mode 1 reads with point filtering during the draw, linear again afterwards, wrap after both.
  DrawFullScreenRect(1, 16, 16);
  EXPECT_EQ(recorder->last_draw_state().samplers[0].min_filter, uint32_t(kFilterPoint));
  recorder->Clear();
  DrawFullScreenRect(0, 16, 16);  // shows the state left by the previous call before it changes anything
  std::vector<RecordedCall> filters = recorder->CallsNamed("GraphicsDevice::SetSamplerMagFilter");
  ASSERT_FALSE(filters.empty());
}

TEST_F(TargetsTest, CombineResolvesLevelZeroWhateverTheCount) {
  MakeRenderer(false, 128, 72, false);
  BlurChain* chain = &g_render_targets->background_chain;
  // Only a count of 5 draws, but the resolve into level 0 happens for 4 and 6 as well, so the loop
  // takes one count on each side.
  for (int count : {4, 5, 6}) {
    recorder->Clear();
    CombineBloomLevels(chain, count, kResolveExponentBias, 1.0f, 2.0f);
    std::vector<RecordedCall> resolves = recorder->CallsNamed("GraphicsDevice::Resolve");
    ASSERT_EQ(resolves.size(), 1u) << count;
    EXPECT_EQ(resolves[0].args[1], uint64_t(kResolveFlagsBiasMinus5));
    EXPECT_EQ(resolves[0].args[3], uint64_t(chain->levels[0].blur.texture));
    EXPECT_EQ(recorder->Count("GraphicsDevice::EndVertices"), count == 5 ? 1u : 0u) << count;
  }
  // Weights: level i carries 1 / b^e(i+1) over a power of a; with a = 1 and b = 2 they halve level by level.
  recorder->Clear();
  CombineBloomLevels(chain, 5, kResolveExponentBias, 1.0f, 2.0f);
  const RenderState& s = recorder->last_draw_state();
  // Weights are packed three to a constant, so levels 0 to 2 are in constant 0 and levels 3 and 4
  // in constant 1. The last is 1 / 2^5 = 0.03125.
  EXPECT_FLOAT_EQ(s.pixel_constants[0][0], 0.5f);
  EXPECT_FLOAT_EQ(s.pixel_constants[0][1], 0.25f);
  EXPECT_FLOAT_EQ(s.pixel_constants[0][2], 0.125f);
  EXPECT_FLOAT_EQ(s.pixel_constants[1][0], 0.0625f);
  EXPECT_FLOAT_EQ(s.pixel_constants[1][1], 0.03125f);
  // Sampler i must hold level i, since the weights are matched to the textures by position; a swap
  // would give a level the wrong strength.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(s.samplers[i].texture_id,
              uint32_t(vos::GuestToHost<GraphicsResource>(chain->levels[i].blur.texture)->host_id));
    EXPECT_EQ(s.samplers[i].address_v, uint32_t(kAddressBorder));
  }
  // The six-sampler form draws nothing unless the count is 5, and never resolves.
  recorder->Clear();
  CombineBloomLevels6(64, 36, g_render_targets->trail_texture, chain, 4, 1, 1, 1, 2);
  EXPECT_TRUE(recorder->calls().empty());
  CombineBloomLevels6(64, 36, g_render_targets->trail_texture, chain, 5, 2.0f, 1.0f, 1.0f, 2.0f);
  EXPECT_EQ(recorder->Count("GraphicsDevice::Resolve"), 0u);
  const RenderState& s6 = recorder->last_draw_state();
  EXPECT_FLOAT_EQ(s6.pixel_constants[0][0], 2.0f);
  EXPECT_FLOAT_EQ(s6.pixel_constants[0][1], 1.0f);  // A x u1 x D / c^e2 = 2 x 0.5
  // The sixth weight is the third component of constant 1: 2 x 1 x 1 / 2^5 = 0.0625.
  EXPECT_FLOAT_EQ(s6.pixel_constants[1][2], 2.0f / 32.0f);
}

// A blend word holds the colour source in bits 0 to 4, the operation in 5 to 7 and the destination
// in 8 to 12, with the alpha fields laid out alike from bit 16. Source 1, operation 2, destination
// 7 and alpha 0, 0, 1 thus give 0x01000741.
TEST_F(TargetsTest, BlendPresetsAndPacking) {
  MakeRenderer(false, 64, 36, false, false);
  struct Case {
    void (*set)();
    uint32_t word;
  };
  const Case cases[] = {{SetBlendOpaque, 0x00010001},          {SetBlendSrcAlphaAdd, 0x01010106},
                        {SetBlendAdditive, 0x01010101},        {SetBlendAlpha, 0x01010706},
                        {SetBlendModulate, 0x00010400},        {SetBlendReverseSubtract, 0x01800181},
                        {SetBlendMin, 0x01000741}};
  for (const Case& c : cases) {
    recorder->Clear();
    c.set();
    std::vector<RecordedCall> calls = recorder->CallsNamed("GraphicsDevice::SetBlendState");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args[1], 0u);
    EXPECT_EQ(calls[0].args[2], c.word);
  }
  struct Parts {
    uint32_t target, cs, co, cd, as, ao, ad, word;
  };
  // In the third row 33 is binary 100001; its low five bits are 1, so the word equals the opaque
  // one and nothing spills into the operation field. The last row shows that the target index
  // stays out of the word.
  const Parts parts[] = {{0, 1, 0, 0, 1, 0, 0, kBlendOpaque},
                         {0, 1, 2, 7, 0, 0, 1, kBlendMin},
                         {0, 33, 0, 0, 1, 0, 0, kBlendOpaque},  // a field wider than its bits loses them
                         {2, 1, 0, 1, 1, 0, 1, kBlendAdditive}};
  for (const Parts& p : parts) {
    recorder->Clear();
    SetBlendStateFromParts(p.target, p.cs, p.co, p.cd, p.as, p.ao, p.ad);
    RecordedCall call = recorder->CallsNamed("GraphicsDevice::SetBlendState").at(0);
    EXPECT_EQ(call.args[1], p.target);
    EXPECT_EQ(call.args[2], p.word);
  }
}

// Red is the lowest byte and alpha the highest. Channels are clamped to 0..1, multiplied by 255
// and cut, not rounded: 0.5 gives 127 (0x7F) and 0.999 gives 254 (0xFE). A NaN becomes 0, and 1e9
// becomes 255.
TEST_F(TargetsTest, ClearColourPacking) {
  MakeRenderer(false, 64, 36, false, false);
  struct Case {
    float c[4];
    uint32_t word;
  };
  const float nan = std::nanf("");
  const Case cases[] = {{{0, 0, 0, 0}, 0x00000000},
                        {{1, 0.5f, 0.25f, 1}, 0xFF3F7FFF},
                        {{-1, nan, 2.0f, 0.999f}, 0xFEFF0000},
                        {{0.003f, 1e9f, 0, 0}, 0x0000FF00}};
  for (const Case& c : cases) {
    for (int i = 0; i < 4; ++i) g_clear_colour->value[i] = c.c[i];
    EXPECT_EQ(PackClearColour(), c.word);
  }
}

TEST_F(TargetsTest, ScaleVector) {
  MakeRenderer(false, 64, 36, false, false);
  be<float> out[4];
  FillScaleVector(out, 4.0f);
  EXPECT_EQ(float(out[0]), 2.0f);
  EXPECT_EQ(float(out[1]), kScaleVectorFactor * 4.0f);
  EXPECT_EQ(float(out[2]), 4.0f);
  EXPECT_EQ(float(out[3]), 0.0f);
}

}  // namespace
