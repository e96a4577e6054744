// The composite's four constant registers with every tunable it reads away from its default and each one
// different, so a strength read in the other's place, a factor left out or a lane moved shows.
#include <gtest/gtest.h>

#include "draw/frame.h"
#include "front_end/front_end.h"
#include "tests/game/render/render_fixture.h"
#include "render/render_targets.h"
#include "render/render_tunables.h"

namespace {

using namespace ozu;
using ozu::test::RenderTest;

class CompositeRegistersTest : public RenderTest {
 protected:
  void SetUp() override { MakeRenderer(false, 320, 180, true); }
};

TEST_F(CompositeRegistersTest, EachRegisterCarriesItsOwnTunablesInItsOwnLanes) {
  g_composite_contrast->value = 1.5f;
  *g_bloom_level = 0.75f;
  g_bg_bloom_strength->value = 0.25f;
  g_fg_bloom_strength->value = 0.625f;
  g_fg_contrast_scale->value = 1.25f;
  g_exposure_gamma->value = 2.0f;
  g_shadow_curve->value = 0.375f;
  g_shadow_floor->value = 0.125f;
  g_shadow_strength->value = 0.875f;
  recorder->Clear();
  BeginFrame();
  RenderFrame(ctx);
  const vos::gpu::RenderState& s = recorder->last_draw_state();
  // Every value is exact in binary, so the products are too.
  const float f = 1.25f * 1.5f;
  const float expected[4][4] = {{1.5f, 0.75f * 0.25f * 1.5f, 0.0f, 0.0f},
                                {f, 0.625f * 0.75f * f, 0.0f, 0.0f},
                                {0.5f, 0.5f, 0.5f, 0.5f},
                                {0.375f, 0.125f, 0.875f, 0.0f}};
  for (int r = 0; r < 4; ++r)
    for (int lane = 0; lane < 4; ++lane)
      EXPECT_EQ(s.pixel_constants[r][lane], expected[r][lane]) << "register " << r << " lane " << lane;
}

}  // namespace
