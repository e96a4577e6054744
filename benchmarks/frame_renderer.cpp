// One full frame of the frame renderer at 1280 x 720 in high definition with a screen test pattern on: the pass
// sequence, both bloom chains and the composite. On the backend that draws nothing only our own code is
// measured (the renderer and the device layer under it); on Mesa's software GL the frame is also rasterised and
// read back, for reference (GPU time under Mesa is not a target).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "draw/frame.h"
#include "draw/video_mode.h"
#include "foundation/random.h"
#include "render/render_targets.h"
#include "render/render_tunables.h"
#include "shaders/graphics_device_handle.h"
#include "shaders/shader_programs.h"
#include "support/gl_context.h"
#include "support/guest_fixture.h"
#include "vos/crt/startup.h"
#include "vos/gpu/gl_backend.h"
#include "vos/gpu/gpu_backend.h"
#include "vos/gpu/graphics_device.h"

namespace {

using namespace vos::gpu;

struct Scene {
  ozu::test::GuestMachine machine;
  uint32_t device = 0;

  explicit Scene(bool gl) {
    ResetGraphicsDevice();
    if (gl)
      SetBackendFactory([] { return CreateGlBackend(nullptr); });
    else
      SetBackendFactory([] { return std::make_unique<GpuBackend>(); });
    auto* parameters = machine.New<PresentParameters>();
    parameters->back_buffer_width = 1280u;
    parameters->back_buffer_height = 720u;
    parameters->back_buffer_format = 0x28280136u;
    auto* out = machine.New<vos::be<uint32_t>>();
    CreateGraphicsDevice(0, 1, 0, 0, parameters, out);
    device = *out;
    *ozu::g_graphics_device = device;
    vos::crt::RunStaticInitializers(machine.ctx());
    ozu::ScreenConstants& screen = ozu::g_frame_rate_and_screen->screen;
    screen.high_definition = 1;
    screen.width = 1280.0f;
    screen.height = 720.0f;
    std::memset(ozu::g_shader_programs.get(), 0, sizeof(ozu::ShaderProgramTable));
    ozu::BuildBuiltinShaders(machine.ctx());
    ozu::InitFrameRenderer(machine.ctx());
    ozu::RandomGenerator::Seed(ozu::g_random.get(), 1);
  }
  ~Scene() {
    ResetGraphicsDevice();
    SetBackendFactory(nullptr);
  }

  void Frame() {
    ozu::BeginFrame();
    ozu::RenderFrame(machine.ctx());
  }
};

// Argument: the test pattern (4: 96 lines of the hue grid; 3: 500 random additive lines).
void BM_FrameRendererCpu(benchmark::State& state) {
  Scene scene(false);
  ozu::g_screen_test_pattern->value = int32_t(state.range(0));
  for (auto _ : state) scene.Frame();
}
BENCHMARK(BM_FrameRendererCpu)->Arg(4)->Arg(3)->Unit(benchmark::kMicrosecond);

void BM_FrameRendererMesa(benchmark::State& state) {
  std::string error;
  static std::unique_ptr<ozu::test::GlContext> context = ozu::test::GlContext::Create(&error);
  if (!context) {
    state.SkipWithError(error.c_str());
    return;
  }
  Scene scene(true);
  ozu::g_screen_test_pattern->value = int32_t(state.range(0));
  uint32_t back = vos::GuestToHost<GraphicsDevice>(scene.device)->back_buffer;
  uint32_t id = vos::GuestToHost<GraphicsSurface>(back)->head.host_id;
  std::vector<float> pixels;
  uint32_t width = 0, height = 0;
  for (auto _ : state) {
    scene.Frame();
    ActiveBackend()->ReadSurface(id, &pixels, &width, &height);  // waits for the frame to be rasterised
  }
}
BENCHMARK(BM_FrameRendererMesa)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
