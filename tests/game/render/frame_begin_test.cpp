// The device state every frame starts from, whatever the previous frame left: the first draw after the frame
// begin sees program 0, no viewport transform and sampler 0 filtering linearly with no texture; depth and culling
// are turned off.
#include <gtest/gtest.h>

#include "draw/frame.h"
#include "tests/game/render/render_fixture.h"
#include "render/render_targets.h"
#include "shaders/shader_programs.h"
#include "vos/gpu/graphics_device.h"

namespace {

using namespace ozu;
using namespace vos::gpu;
using ozu::test::RenderTest;

class FrameBeginTest : public RenderTest {
 protected:
  void SetUp() override { MakeRenderer(false, 64, 36, false); }
  static uint32_t HostId(uint32_t handle) { return vos::GuestToHost<GraphicsResource>(handle)->host_id; }
};

TEST_F(FrameBeginTest, TheFirstDrawOfAFrameSeesTheStartOfFrameState) {
  // What a frame might leave behind.
  SelectShaderProgram(BuiltinProgram(5));
  GraphicsDevice::SetViewportEnable(device, 1);
  GraphicsDevice::SetSamplerMagFilter(device, 0, kFilterPoint);
  GraphicsDevice::SetSamplerMinFilter(device, 0, kFilterPoint);
  GraphicsDevice::SetTexture(device, 0, g_render_targets->background_texture, 0);
  GraphicsDevice::SetZEnable(device, 1);
  GraphicsDevice::SetCullMode(device, 2);
  recorder->Clear();

  BeginFrame();
  ASSERT_NE(GraphicsDevice::BeginVertices(device, kPrimitiveLineList, 2, 32), 0u);
  GraphicsDevice::EndVertices(device);
  const RenderState& s = recorder->last_draw_state();
  EXPECT_EQ(s.pixel_shader_id, HostId(BuiltinProgram(0)->pixel_shader));
  EXPECT_EQ(s.vertex_shader_id, HostId(BuiltinProgram(0)->vertex_shader));
  EXPECT_FALSE(s.viewport_enable);
  EXPECT_EQ(s.samplers[0].mag_filter, uint32_t(kFilterLinear));
  EXPECT_EQ(s.samplers[0].min_filter, uint32_t(kFilterLinear));
  EXPECT_EQ(s.samplers[0].texture_id, 0u);
  // Depth and culling reach the device only as calls.
  for (const char* name : {"GraphicsDevice::SetZEnable", "GraphicsDevice::SetCullMode"}) {
    const std::vector<RecordedCall> calls = recorder->CallsNamed(name);
    ASSERT_EQ(calls.size(), 1u) << name;
    EXPECT_EQ(calls[0].args[1], 0u) << name;
  }
}

}  // namespace
