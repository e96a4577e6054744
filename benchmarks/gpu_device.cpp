// Cost of the graphics device's draw path on the CPU: a pooled buffer of 4096 glow vertices swapped from guest
// order and handed to the backend (the backend that draws nothing, so only our layer is measured), and the same
// submitted to Mesa's software GL with program 19 (submission cost; llvmpipe rasterises on its own threads).
#include <benchmark/benchmark.h>

#include <bit>

#include "shaders/graphics_device_handle.h"
#include "shaders/shader_programs.h"
#include "support/gl_context.h"
#include "support/guest_fixture.h"
#include "vos/gpu/gl_backend.h"
#include "vos/gpu/gpu_backend.h"
#include "vos/gpu/graphics_device.h"
#include "vos/memory/physical_memory.h"

namespace {

using namespace vos::gpu;

struct Scene {
  ozu::test::GuestMachine machine;
  uint32_t device = 0;
  uint32_t buffer = 0;

  explicit Scene(bool gl) {
    ResetGraphicsDevice();
    if (gl)
      SetBackendFactory([] { return CreateGlBackend(nullptr); });
    else
      SetBackendFactory([] { return std::make_unique<GpuBackend>(); });
    auto* parameters = machine.New<PresentParameters>();
    parameters->back_buffer_width = 256u;
    parameters->back_buffer_height = 144u;
    auto* out = machine.New<vos::be<uint32_t>>();
    CreateGraphicsDevice(0, 1, 0, 0, parameters, out);
    device = *out;
    buffer = machine.heap().Alloc(sizeof(GraphicsVertexBuffer));
    SetBufferHeader(4096 * 32, 0, 0, 0, vos::GuestToHost<GraphicsVertexBuffer>(buffer));
    OffsetResourceAddress(buffer, AllocatePhysical(4096 * 32, 0));
    uint32_t data = GraphicsVertexBuffer::Lock(buffer, 0, 0, 0);
    for (uint32_t i = 0; i < 4096 * 8; ++i)
      vos::StoreBE<float>(vos::GuestToHost(data + 4 * i), float(i % 97) * 0.01f);
    GraphicsDevice::SetStreamSource(device, 0, buffer, 0, 32, 1);
  }
  ~Scene() {
    ResetGraphicsDevice();
    SetBackendFactory(nullptr);
  }
};

void BM_DrawPooledBufferNoGpu(benchmark::State& state) {
  Scene scene(false);
  for (auto _ : state) GraphicsDevice::DrawVertices(scene.device, kPrimitiveQuadList, 0, 4096);
  state.SetItemsProcessed(int64_t(state.iterations()) * 4096);
}
BENCHMARK(BM_DrawPooledBufferNoGpu);

void BM_DrawPooledBufferMesa(benchmark::State& state) {
  std::string error;
  static std::unique_ptr<ozu::test::GlContext> context = ozu::test::GlContext::Create(&error);
  if (!context) {
    state.SkipWithError(error.c_str());
    return;
  }
  Scene scene(true);
  *ozu::g_graphics_device = scene.device;
  ozu::BuildBuiltinShaders(scene.machine.ctx());
  ozu::SelectShaderProgram(ozu::BuiltinProgram(19));
  for (auto _ : state) {
    GraphicsDevice::DrawVertices(scene.device, kPrimitiveQuadList, 0, 4096);
    GraphicsDevice::SubmitPendingCommands(scene.device);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 4096);
}
BENCHMARK(BM_DrawPooledBufferMesa);

}  // namespace
