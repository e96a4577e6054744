// Cost of the graphics device's draw path on the CPU: a pooled buffer of 4096 glow vertices handed to the backend
// that draws nothing (only our layer is measured), to a backend that takes host order (the staging swap), and
// submitted to Mesa's software GL with program 19 (submission cost; llvmpipe rasterises on its own threads). The
// swap kernels themselves run over the grid's line buffer (92,048 vertices of 28 bytes) beside memcpy of the same
// bytes, the speed they are measured against.
#include <benchmark/benchmark.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "shaders/graphics_device_handle.h"
#include "shaders/shader_programs.h"
#include "support/gl_context.h"
#include "support/guest_fixture.h"
#include "vos/gpu/gl_backend.h"
#include "vos/gpu/gpu_backend.h"
#include "vos/gpu/graphics_device.h"
#include "vos/gpu/vertex_swap.h"
#include "vos/memory/physical_memory.h"

namespace {

using namespace vos::gpu;

struct Scene {
  ozu::test::GuestMachine machine;
  uint32_t device = 0;
  uint32_t buffer = 0;

  // A backend that takes host-order vertices and draws nothing with them.
  struct HostOrderBackend : GpuBackend {
    VertexOrder vertex_order() const override { return VertexOrder::kHost; }
    void Draw(const RenderState&, const DrawBatch& batch) override { benchmark::DoNotOptimize(batch.vertices); }
  };
  enum Kind { kNone, kHostOrder, kGl };

  explicit Scene(Kind kind) {
    ResetGraphicsDevice();
    if (kind == kGl)
      SetBackendFactory([] { return CreateGlBackend(nullptr); });
    else if (kind == kHostOrder)
      SetBackendFactory([] { return std::make_unique<HostOrderBackend>(); });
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
  Scene scene(Scene::kNone);
  for (auto _ : state) GraphicsDevice::DrawVertices(scene.device, kPrimitiveQuadList, 0, 4096);
  state.SetItemsProcessed(int64_t(state.iterations()) * 4096);
}
BENCHMARK(BM_DrawPooledBufferNoGpu);

void BM_DrawPooledBufferHostOrder(benchmark::State& state) {
  Scene scene(Scene::kHostOrder);
  for (auto _ : state) GraphicsDevice::DrawVertices(scene.device, kPrimitiveQuadList, 0, 4096);
  state.SetItemsProcessed(int64_t(state.iterations()) * 4096);
  state.SetBytesProcessed(int64_t(state.iterations()) * 4096 * 32);
}
BENCHMARK(BM_DrawPooledBufferHostOrder);

// The grid's line buffer, guest order to host order, in vertices per second: memcpy (the reference) and every swap
// kernel this CPU runs (the others are not registered, so a check run never meets a skipped one).
void BM_VertexHandOver(benchmark::State& state, SwapWordsKernel kernel) {
  constexpr size_t kVertices = 92048, kBytes = kVertices * 28;
  std::vector<uint8_t> source(kBytes), destination(kBytes);
  for (size_t i = 0; i < kBytes; ++i) source[i] = uint8_t(i * 31);
  for (auto _ : state) {
    if (kernel)
      kernel(destination.data(), source.data(), kBytes / 4);
    else
      std::memcpy(destination.data(), source.data(), kBytes);
    benchmark::DoNotOptimize(destination.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kVertices));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}

const bool kHandOverRegistered = [] {
  benchmark::RegisterBenchmark("BM_VertexHandOver/memcpy", BM_VertexHandOver, nullptr);
  for (const char* name : {"scalar", "ssse3", "avx2"})
    if (SwapWordsKernel kernel = SwapWordsKernelNamed(name))
      benchmark::RegisterBenchmark((std::string("BM_VertexHandOver/") + name).c_str(), BM_VertexHandOver, kernel);
  return true;
}();

void BM_DrawPooledBufferMesa(benchmark::State& state) {
  std::string error;
  static std::unique_ptr<ozu::test::GlContext> context = ozu::test::GlContext::Create(&error);
  if (!context) {
    state.SkipWithError(error.c_str());
    return;
  }
  Scene scene(Scene::kGl);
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
