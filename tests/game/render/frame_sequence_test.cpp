// One frame on the recording device: the passes in order, the targets they draw into and resolve, the programs
// and blend states, and the composite's inputs.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <string>
#include <vector>

#include "draw/frame.h"
#include "draw/line_batch.h"
#include "effects/particle_system.h"
#include "foundation/random.h"
#include "front_end/front_end.h"
#include "render/blend.h"
#include "render/layers.h"
#include "tests/game/render/render_fixture.h"
#include "render/render_targets.h"
#include "render/render_tunables.h"
#include "render/test_patterns.h"
#include "vos/gpu/graphics_device.h"

namespace {

using namespace ozu;
using namespace vos::gpu;
using ozu::test::RenderTest;

// Renders single frames on a recording device and compares what was recorded with an expected
// sequence. Frame() records one frame, and PassLog turns the calls into lines such as "target
// main", "draw 9 blend 00010001" and "resolve background", using the handle names from Names().
// ExpectedTrail and ExpectedChain build the same lines for the trail pass and a bloom chain, and
// WithoutTrail cuts the trail part off for tests about the layers. Tunables and pattern switches
// must be set before Frame(), because the log covers just that frame.
class FrameSequenceTest : public RenderTest {
 protected:
  // The last argument selects the variant whose background and foreground chains have a half step;
  // the standard definition test builds the renderer again with it off.
  void SetUp() override { MakeRenderer(false, 320, 180, true); }

  // Handles are read at the time of the call, so this must run while the renderer that drew the
  // frame is still current. The main and trail surfaces have names of their own because each is
  // resolved into two different textures.
  std::vector<std::pair<uint32_t, std::string>> Names() {
    RenderTargets& t = *g_render_targets;
    std::vector<std::pair<uint32_t, std::string>> names = {
        {t.main_surface, "main"},
        {t.trail_surface, "trail"},
        {t.trail_texture, "trail image"},
        {t.warp_texture, "warp"},
        {t.background_texture, "background"},
        {t.foreground_texture, "foreground"},
        {vos::GuestToHost<GraphicsDevice>(device)->back_buffer, "back buffer"}};
    for (auto [chain, tag] : {std::pair{&t.background_chain, "A"}, std::pair{&t.foreground_chain, "B"},
                              std::pair{&t.trail_chain, "C"}})
      for (int k = 0; k < kBlurLevels; ++k) {
        BlurLevel& l = chain->levels[k];
        std::string p = std::string(tag) + std::to_string(k);
        // Surface and texture share one name, so drawing into a level and resolving it read as the
        // same place in the log.
        names.push_back({l.blur.surface, p + " blur"});
        names.push_back({l.blur.texture, p + " blur"});
        if (k == 0) {
          names.push_back({l.pre_step.surface, p + " pre"});
          names.push_back({l.pre_step.texture, p + " pre"});
          names.push_back({l.half_step.surface, p + " half"});
          names.push_back({l.half_step.texture, p + " half"});
        }
      }
    return names;
  }

  void Frame() {
    // Drops what the setup recorded, so the log begins with this frame.
    recorder->Clear();
    BeginFrame();
    RenderFrame(ctx);
  }
};

// Lists one bloom chain in order. Level 0 gives 13 lines (three downsamples of three lines, then
// two blur draws with a resolve each), levels 1 to 4 give 7 each and the final combine 3, 44 in
// all. The order matters because the whole log is compared line by line.
std::vector<std::string> ExpectedChain(const std::string& c) {
  const std::string opaque = " blend 00010001";
  std::vector<std::string> e;
  auto step = [&](const std::string& pair) {
    e.insert(e.end(), {"target " + pair, "draw 9" + opaque, "resolve " + pair});
  };
  for (int k = 0; k < kBlurLevels; ++k) {
    std::string level = c + std::to_string(k);
    if (k == 0) {
      step(level + " half");
      step(level + " pre");
    }
    step(level + " blur");
    // Programs 6 and 7 draw into the target that is already set, so no target line comes between
    // them. The resolve after 6 refreshes the texture before 7 draws.
    e.insert(e.end(), {"draw 6" + opaque, "resolve " + level + " blur", "draw 7" + opaque,
                       "resolve " + level + " blur"});
  }
  // The combined result ends up in level 0's blur texture, which is the one the composite samples.
  e.insert(e.end(), {"target " + c + "0 blur", "draw 21" + opaque, "resolve " + c + "0 blur"});
  return e;
}

// The trail pass with no grid yet and nothing to draw: the old image resolved as the warp, the new glow image
// blurred down chain C (a pre step on level 0), combined and mixed back into the trail image.
std::vector<std::string> ExpectedTrail() {
  const std::string opaque = " blend 00010001";
  // Both pairs start from the trail surface, but the first resolve fills the warp texture and the
  // second the trail image. With nothing to draw, no draw line stands between them.
  std::vector<std::string> e = {"target trail", "resolve warp", "target trail", "resolve trail image"};
  for (int k = 0; k < kBlurLevels; ++k) {
    std::string level = "C" + std::to_string(k);
    if (k == 0) e.insert(e.end(), {"target C0 pre", "draw 9" + opaque, "resolve C0 pre"});
    e.insert(e.end(), {"target " + level + " blur", "draw 9" + opaque, "resolve " + level + " blur", "draw 6" + opaque,
                       "resolve " + level + " blur", "draw 7" + opaque, "resolve " + level + " blur"});
  }
  e.insert(e.end(), {"target trail", "draw 20" + opaque, "resolve trail image", "target trail", "draw 15" + opaque,
                     "resolve trail image"});
  return e;
}

// The layer passes' part of a frame's log (what follows the trail pass).
std::vector<std::string> WithoutTrail(const std::vector<std::string>& log) {
  size_t n = ExpectedTrail().size();
  EXPECT_GE(log.size(), n);
  // EXPECT_GE does not stop the test, so the start is capped at the log's length to keep the range
  // valid when the log is too short. Lines are dropped by count alone; the empty world test is
  // what checks their content.
  return {log.begin() + std::min(n, log.size()), log.end()};
}

TEST_F(FrameSequenceTest, EmptyWorldRunsEveryPassAndBothBloomChainsOntoTheBackBuffer) {
  uint32_t back_buffer = vos::GuestToHost<GraphicsDevice>(device)->back_buffer;
  // Taken before the frame, to be compared once the frame has released what it took.
  uint32_t references = vos::GuestToHost<GraphicsResource>(back_buffer)->reference_count;
  Frame();
  std::vector<std::string> expected = ExpectedTrail();
  // Both layers are drawn into the one main surface, so the background must be resolved before the
  // foreground pass reuses it. Both layers are finished before either bloom chain starts.
  expected.insert(expected.end(), {"target main", "resolve background", "target main", "resolve foreground"});
  for (const char* chain : {"A", "B"}) {
    std::vector<std::string> c = ExpectedChain(chain);
    expected.insert(expected.end(), c.begin(), c.end());
  }
  // The composite is the last draw and has no resolve after it. The whole log is 48 trail lines, 4
  // layer lines, 88 bloom lines and these 2, 142 in all.
  expected.insert(expected.end(), {"target back buffer", "draw 5 blend 00010001"});
  EXPECT_EQ(PassLog(Names()), expected);

  // The composite reads both images and both blooms, the images with point filtering where the frame says so.
  const RenderState& s = recorder->last_draw_state();
  RenderTargets& t = *g_render_targets;
  // The recorded state holds host ids, while the render targets hold guest handles, so the handles
  // are translated before comparing.
  auto id = [](uint32_t texture) { return uint32_t(vos::GuestToHost<GraphicsResource>(texture)->host_id); };
  EXPECT_EQ(s.samplers[0].texture_id, id(t.background_texture));
  EXPECT_EQ(s.samplers[1].texture_id, id(t.background_chain.levels[0].blur.texture));
  EXPECT_EQ(s.samplers[2].texture_id, id(t.foreground_texture));
  EXPECT_EQ(s.samplers[3].texture_id, id(t.foreground_chain.levels[0].blur.texture));
  EXPECT_EQ(s.samplers[0].mag_filter, uint32_t(kFilterPoint));
  EXPECT_EQ(s.samplers[1].mag_filter, uint32_t(kFilterLinear));
  EXPECT_EQ(s.samplers[2].min_filter, uint32_t(kFilterPoint));
  EXPECT_EQ(s.samplers[3].min_filter, uint32_t(kFilterLinear));
  for (int k = 0; k < 4; ++k) EXPECT_EQ(s.samplers[k].address_u, uint32_t(kAddressBorder)) << k;
  float c = g_composite_contrast->value, l = *g_bloom_level;
  EXPECT_FLOAT_EQ(s.pixel_constants[0][0], c);
  EXPECT_FLOAT_EQ(s.pixel_constants[0][1], l * g_bg_bloom_strength->value * c);
  // The foreground bloom takes the foreground contrast scale on top of the shared bloom level and
  // contrast; the background bloom above goes without it.
  EXPECT_FLOAT_EQ(s.pixel_constants[1][1], g_fg_bloom_strength->value * l * g_fg_contrast_scale->value * c);
  EXPECT_FLOAT_EQ(s.pixel_constants[2][3], 1.0f / g_exposure_gamma->value);
  EXPECT_FLOAT_EQ(s.pixel_constants[3][1], g_shadow_floor->value);
  EXPECT_FLOAT_EQ(s.pixel_constants[3][2], g_shadow_strength->value);
  // The composite covers the main size in pixels.
  const std::vector<float> v = recorder->CallsNamed("GraphicsDevice::EndVertices").back().vertices;
  // Stops the test before entries 8 and 9, the far corner's x and y, are read from a shorter list.
  ASSERT_GE(v.size(), 12u);
  EXPECT_EQ(v[8], 320.0f);
  EXPECT_EQ(v[9], 180.0f);

  // Every binding undone (samplers 0 to 11) and the saved target's extra reference dropped.
  size_t unbound = 0;
  // Adds one for each call that binds texture 0. The total is checked as a lower limit, so
  // additional unbinds do not fail the test.
  for (const RecordedCall& call : recorder->CallsNamed("GraphicsDevice::SetTexture")) unbound += call.args[2] == 0;
  EXPECT_GE(unbound, 12u + 11u);
  EXPECT_EQ(vos::GuestToHost<GraphicsResource>(back_buffer)->reference_count, references);

  // The world's batches were opened and closed, each holding one empty entry that no pass drew.
  for (int k : {1, 2, 8, 9, 10, 11, 12, 13, 14}) {
    EXPECT_EQ(LineBatchNumber(k)->entry_count, 1) << k;
    EXPECT_EQ(LineBatchNumber(k)->entries[0].vertex_count, 0) << k;
  }
  // The passes above draw through BeginVertices and EndVertices, so a DrawVertices call here would
  // mean a batch or particle buffer was drawn.
  EXPECT_EQ(recorder->Count("GraphicsDevice::DrawVertices"), 0u);
}

TEST_F(FrameSequenceTest, StandardDefinitionChainsHaveNoHalfStep) {
  // Replaces the renderer made in SetUp; Frame() and Names() then work on the new targets.
  MakeRenderer(false, 320, 180, false);
  Frame();
  std::vector<std::string> log = PassLog(Names());
  size_t downsamples = 0;
  for (const std::string& line : log) downsamples += line == "draw 9 blend 00010001";
  EXPECT_EQ(downsamples, 3u * (2 + 4));  // level 0 twice (pre step, blur), levels 1 to 4 once, per chain
}

TEST_F(FrameSequenceTest, AltDownsampleSwitchesEveryDownsampleOfTheNextFrame) {
  g_alt_downsample->value = 1;
  Frame();
  size_t alt = 0, plain = 0;
  for (const std::string& line : PassLog(Names())) {
    alt += line == "draw 10 blend 00010001";
    plain += line == "draw 9 blend 00010001";
  }
  // Chains A and B downsample three times on level 0 and once on each of the other four levels, 7
  // each; the trail chain makes 6, for 20 in total.
  EXPECT_EQ(alt, 2u * 7 + 6);  // the trail chain has no half step
  EXPECT_EQ(plain, 0u);
}

TEST_F(FrameSequenceTest, TestPatternReplacesTheLayersAndOnlyClearsTheForeground) {
  g_screen_test_pattern->value = 4;
  Frame();
  std::vector<std::string> log = WithoutTrail(PassLog(Names()));
  std::vector<std::string> head(log.begin(), log.begin() + 2);
  EXPECT_EQ(head[0], "target main");
  size_t lines = 0;
  // Starts after the "target main" line and stops at the background's resolve or at the end of the
  // log, which the ASSERT_LT below tells apart before reading further lines.
  size_t i = 1;
  for (; i < log.size() && log[i] != "resolve background"; ++i) {
    EXPECT_EQ(log[i], "draw 19 blend 00010001");
    ++lines;
  }
  // 96 lines, each logged as a draw of its own.
  EXPECT_EQ(lines, 6u * 8 * 2);
  ASSERT_LT(i + 3, log.size());
  EXPECT_EQ(log[i + 1], "target main");
  EXPECT_EQ(log[i + 2], "resolve foreground");  // the foreground pass only clears
}

TEST_F(FrameSequenceTest, RandomLinesPatternTakesFourNumbersPerLineAndStaysOnTheTarget) {
  g_screen_test_pattern->value = 3;
  RandomGenerator::Seed(g_random.get(), 1234);
  RandomGenerator expected = *g_random;
  // 500 lines at four numbers each. Since the frame's generator must end in the same state as this
  // copy, nothing else in the frame may draw from it.
  for (int i = 0; i < 2000; ++i) RandomGenerator::Next(&expected);
  Frame();
  EXPECT_EQ(g_random->index, expected.index);
  EXPECT_EQ(RandomGenerator::Next(g_random.get()), RandomGenerator::Next(&expected));
  size_t lines = 0;
  uint64_t blend = 0;
  for (const RecordedCall& call : recorder->calls()) {
    // Calls are walked in recorded order, so this holds the blend state in force when each line is
    // drawn. Full-screen passes also end in EndVertices and are told apart by their primitive.
    if (call.name == "GraphicsDevice::SetBlendState") blend = call.args[2];
    if (call.name != "GraphicsDevice::EndVertices" || call.primitive != kPrimitiveLineList) continue;
    ++lines;
    EXPECT_EQ(blend, kBlendAdditive);
    for (int k = 0; k < 2; ++k) {
      // A vertex is 8 floats with x and y first, so the second end of the line is at 8 and 9. The
      // right and bottom edges are exclusive: 320 and 180 already lie outside.
      float x = call.vertices[8 * k], y = call.vertices[8 * k + 1];
      EXPECT_TRUE(x >= 0.0f && x < 320.0f && y >= 0.0f && y < 180.0f) << x << ", " << y;
    }
  }
  EXPECT_EQ(lines, 500u);
}

TEST_F(FrameSequenceTest, EveryLayerSwitchOffLeavesTheLayerPassesAClearEach) {
  for (auto* flag : {&g_draw_starfield, &g_draw_grid, &g_draw_grid_blur, &g_draw_particles, &g_draw_effect_layers,
                     &g_draw_popups, &g_draw_collectible_layer, &g_draw_world_layer, &g_draw_ui})
    (*flag)->value = 0;
  // Something in every world batch, so a layer that still ran would draw.
  (*g_particle_vertex_counts)[0] = 3;
  Frame();
  std::vector<std::string> log = WithoutTrail(PassLog(Names()));
  ASSERT_GE(log.size(), 4u);
  // Only the first four lines are compared, because the bloom chains and the composite still run
  // after the layers.
  EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 4),
            (std::vector<std::string>{"target main", "resolve background", "target main", "resolve foreground"}));
  EXPECT_EQ(recorder->Count("GraphicsDevice::Clear"), 2u + 2u);  // and the trail pass's two
}

TEST_F(FrameSequenceTest, ParticlesDrawOnlyWorkersWithQuads) {
  (*g_particle_vertex_counts)[1] = 5;
  (*g_particle_vertex_counts)[4] = -2;
  *g_frame_buffer_index = 2;
  *g_particle_streak_buffers = machine.heap().AllocZeroed(sizeof(ParticleBufferTable));
  // Gives each slot its own made-up handle, so the recorded binding tells which slot was chosen.
  for (uint32_t i = 0; i < 18; ++i) (**g_particle_streak_buffers)[i] = 0x100u + i;
  Frame();
  std::vector<RecordedCall> streams = recorder->CallsNamed("GraphicsDevice::SetStreamSource");
  std::vector<RecordedCall> draws = recorder->CallsNamed("GraphicsDevice::DrawVertices");
  // Worker 1 has 5 quads, worker 4 a negative count and the rest none, so a single draw remains.
  // Its vertex count is 5 * 4 = 20.
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].args[1], uint64_t(kPrimitiveQuadList));
  EXPECT_EQ(draws[0].args[3], 20u);
  bool bound = false;
  // Slot 13 is frame buffer 2, worker 1, with six workers to a frame: 2 * 6 + 1. Swapping the two
  // indices would bind another handle.
  for (const RecordedCall& s : streams) bound |= s.args[2] == 0x100u + 13 && s.args[4] == 32;
  EXPECT_TRUE(bound);
}

}  // namespace
