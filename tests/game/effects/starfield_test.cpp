// The starfield: the scatter and the texture made at start-up, the per-frame twinkle, fade and buffer rotation,
// and the draw's device calls.
#include "effects/starfield.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "tests/game/effects/effects_fixture.h"
#include "render/camera.h"
#include "shaders/shader_programs.h"
#include "vos/gpu/graphics_device.h"

namespace ozu::test {
namespace {

using vos::gpu::GraphicsVertexBuffer;

// Fixture that creates the field before each test at zoom 1, where the zoom takes nothing off the
// brightness. The tests set a star by hand through At, run an update and read the outcome through
// Written.
class StarfieldTest : public EffectsTest {
 protected:
  void SetUp() override {
    EffectsTest::SetUp();
    *g_camera_zoom = 1.0f;
    Starfield::Create(ctx);
  }
  static Star& At(int i) { return (*g_stars)[size_t(i)]; }
  // The vertices of the buffer the latest update wrote.
  static StarVertex* Written() {
    // The index is read afresh on each call because an update moves on to another buffer; a
    // pointer kept across updates would show an older frame.
    uint32_t buffer = (*g_star_vertex_buffers)[size_t(int32_t(*g_star_buffer_index))];
    return vos::GuestToHost<StarVertex>(vos::GuestToHost<GraphicsVertexBuffer>(buffer)->base_address);
  }
};

TEST_F(StarfieldTest, TheScatterFillsAVolumeThatWidensWithDepthAndTheTextureIsOneBrightTexel) {
  RandomGenerator replay;
  RandomGenerator::Seed(&replay, 1234);
  // Skips the draws that creating the field should have used up. The next values agree only if the
  // game's generator began from the same seed and gave exactly four numbers a star.
  for (int i = 0; i < 4 * kStarCount; ++i) RandomGenerator::Next(&replay);
  EXPECT_EQ(RandomGenerator::Next(&replay), RandomGenerator::Next(g_random.get()));  // four draws a star
  float nearest = 1.0f;
  for (const Star& s : *g_stars) {
    float depth = s.depth;
    ASSERT_GE(depth, 0.0f);
    ASSERT_LT(depth, 1.0f);
    // Depth is subtracted in both the side limit and the distance, so a star with a larger depth
    // lies closer and nearer to the axis.
    float spread = (kStarSpreadBase - depth) * kStarSpreadScale;
    EXPECT_LE(std::fabs(float(s.x)), spread);
    EXPECT_LE(std::fabs(float(s.y)), spread * kStarAspect);
    EXPECT_FLOAT_EQ(s.z, (kStarDistanceBase - depth) * kStarDistanceScale);
    nearest = std::min(nearest, float(s.phase));
    ASSERT_LT(float(s.phase), 1.0f);
  }
  ASSERT_NE(*g_star_texture, 0u);
  auto* texture = vos::GuestToHost<vos::gpu::GraphicsTexture>(*g_star_texture);
  for (uint32_t row = 0; row < 3; ++row)
    for (uint32_t col = 0; col < 3; ++col) {
      // Rows are stepped by the pitch in bytes, since a row may be longer than its three 4-byte
      // texels.
      auto* texel = vos::GuestToHost<be<uint32_t>>(texture->base_address + row * texture->pitch + 4 * col);
      EXPECT_EQ(uint32_t(*texel), row == 1 && col == 1 ? 0xFFFFFFFFu : 0u) << row << col;
    }
  std::set<uint32_t> buffers;
  for (be<uint32_t> b : *g_star_vertex_buffers) buffers.insert(b);
  // The set drops duplicates, so three entries mean three different buffers.
  EXPECT_EQ(buffers.size(), 3u);
  EXPECT_EQ(buffers.count(0u), 0u);
}

TEST_F(StarfieldTest, APhaseThatWouldFallBelowZeroJumpsToOne) {
  At(0).depth = 0.0f;
  // Half a step less a whole step is negative, so the phase is set to exactly 1. Wrapping by
  // adding 1 would give 1 - kStarPhaseBias / 2 and fail. Depth 0 leaves the bias as the whole
  // step.
  At(0).phase = kStarPhaseBias / 2;  // less than one step
  At(1).depth = 0.0f;
  At(1).phase = 0.5f;
  Starfield::Update();
  EXPECT_EQ(float(At(0).phase), 1.0f);
  EXPECT_FLOAT_EQ(At(1).phase, 0.5f - kStarPhaseBias);
}

TEST_F(StarfieldTest, TheFieldFadesInFromBlackAndTheZoomDimsIt) {
  // The fade is raised before the stars are written: a fade of -step writes the field black.
  *g_starfield_fade = -kStarFadeStep;
  Starfield::Update();
  for (int i = 0; i < kStarCount; i += 97) EXPECT_EQ(float(Written()[i].r), 0.0f);
  // Positions are written even while the field is black.
  EXPECT_EQ(float(Written()[5].x), float(At(5).x));
  int updates = 0;
  // The cap keeps a fade that never reaches 1 from hanging the test.
  while (*g_starfield_fade < 1.0f && updates < 1000) {
    Starfield::Update();
    ++updates;
  }
  // Counting starts from the fade of 0 left by the first update; a step of 0.3, for instance,
  // would take 4 updates.
  EXPECT_EQ(updates, int(std::ceil(1.0f / kStarFadeStep)));
  // Full brightness: one star at the peak of its twinkle, at zoom 1 and then 4 (half as bright).
  At(7).depth = 0.0f;
  At(7).phase = 0.25f + kStarPhaseBias;  // sin(2 pi x 0.25) = 1 after this frame's step
  Starfield::Update();
  float peak = Written()[7].b;
  EXPECT_NEAR(peak, (kStarTwinkleGain + kStarPhaseBias) * kStarTintBlue, 1e-5f);
  // Dividing by blue cancels twinkle and fade, leaving the tint alone.
  EXPECT_NEAR(Written()[7].r / peak, kStarTintRed / kStarTintBlue, 1e-5f);
  // The last update moved the phase on to 0.25, so it is put back to reach the same peak.
  At(7).phase = 0.25f + kStarPhaseBias;
  *g_camera_zoom = 4.0f;
  Starfield::Update();
  EXPECT_NEAR(Written()[7].b, 0.5f * peak, 1e-5f);
  // A fade set above 1 from outside comes back to 1.
  *g_starfield_fade = 1.7f;
  Starfield::Update();
  EXPECT_EQ(float(*g_starfield_fade), 1.0f);
}

TEST_F(StarfieldTest, ThreeFramesWriteAndDrawThreeBuffersAndTheFourthRewritesTheFirst) {
  BuildBuiltinShaders(ctx);
  std::vector<uint32_t> drawn;
  for (int frame = 0; frame < 4; ++frame) {
    Starfield::Update();
    // Clearing after the update leaves only the draw's own calls in the record.
    recorder->Clear();
    Starfield::Draw();
    std::vector<std::string> names;
    for (const vos::gpu::RecordedCall& call : recorder->calls()) {
      if (call.name == "GraphicsDevice::SetStreamSource") {
        drawn.push_back(uint32_t(call.args[2]));
        EXPECT_EQ(call.args[4], 24u);
      }
      if (call.name == "GraphicsDevice::SetPixelShader") {
        EXPECT_EQ(uint32_t(call.args[1]), uint32_t(BuiltinProgram(kProgramStars)->pixel_shader));
      }
      if (call.vertex_count > 0) {
        EXPECT_EQ(call.primitive, uint32_t(vos::gpu::kPrimitivePointList));
        EXPECT_EQ(call.vertex_count, uint32_t(kStarCount));
      }
      if (call.name == "GraphicsDevice::SetPointSpriteEnable" || call.name == "GraphicsDevice::SetTexture")
        names.push_back(call.name + " " + std::to_string(call.args[call.name.ends_with("Enable") ? 1 : 2]));
    }
    // Order matters here: the texture and point sprites are set for the draw, then undone in
    // reverse so that later draws do not inherit them.
    EXPECT_EQ(names,
              (std::vector<std::string>{"GraphicsDevice::SetTexture " + std::to_string(*g_star_texture),
                                        "GraphicsDevice::SetPointSpriteEnable 1",
                                        "GraphicsDevice::SetPointSpriteEnable 0", "GraphicsDevice::SetTexture 0"}));
  }
  ASSERT_EQ(drawn.size(), 4u);
  EXPECT_EQ(std::set<uint32_t>(drawn.begin(), drawn.begin() + 3).size(), 3u);
  EXPECT_EQ(drawn[3], drawn[0]);
}

}  // namespace
}  // namespace ozu::test
