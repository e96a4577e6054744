// Cost of the world glow-line emitter: 100,000 segments written into the world batches (core quads into 1, caps
// into 2) per iteration, as frames of 20,000 segments each opened and emptied like the world pass does. The device
// has the backend that draws nothing, so only the emitters and the batches are measured.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "effects/background_grid.h"
#include "draw/glow_lines.h"
#include "draw/line_batch.h"
#include "shaders/graphics_device_handle.h"
#include "shaders/vertex_buffer_pool.h"
#include "support/gpu_fixture.h"
#include "support/guest_fixture.h"
#include "vos/gpu/gpu_backend.h"
#include "vos/gpu/graphics_device.h"

namespace {

using namespace ozu;
using namespace vos::gpu;

constexpr int kSegments = 100000;
constexpr int kSegmentsPerFrame = 20000;

struct Scene {
  ozu::test::GuestMachine machine;
  uint32_t points = 0;  // kSegments + 1 points of four floats
  ColourRecord* colour = nullptr;

  Scene() {
    ozu::test::MakeSilentDevice(machine, g_graphics_device.get());
    CreateVertexBufferPool();
    g_glow_line_width->value = 1.5f;
    points = machine.heap().Alloc((kSegments + 1) * 16);
    auto* p = vos::GuestToHost<vos::be<float>>(points);
    uint32_t state = 12345;
    for (int i = 0; i <= kSegments; ++i) {
      for (int c = 0; c < 3; ++c) {
        state = state * 1664525u + 1013904223u;
        p[4 * i + c] = float(state >> 8) * (800.0f / 16777216.0f) - 400.0f;
      }
      p[4 * i + 3] = 1.0f;
    }
    colour = machine.New<ColourRecord>();
    colour->red = 1.0f, colour->green = 0.5f, colour->blue = 0.25f, colour->alpha = 0.75f;
  }
  ~Scene() {
    ResetGraphicsDevice();
    SetBackendFactory(nullptr);
  }
};

void BM_WorldGlowSegments(benchmark::State& state) {
  Scene scene;
  const auto* p = vos::GuestToHost<vos::be<float>>(scene.points);
  for (auto _ : state) {
    for (int frame = 0; frame < kSegments; frame += kSegmentsPerFrame) {
      EmptyLineBatches();
      LineBatch::BeginImmediate(LineBatchNumber(kWorldCoreBatch));
      LineBatch::BeginImmediate(LineBatchNumber(kWorldCapBatch));
      for (int i = frame; i < frame + kSegmentsPerFrame; ++i) DrawGlowLine3D(p + 4 * i, p + 4 * i + 4, scene.colour, 1.0f);
      LineBatch::Close(LineBatchNumber(kWorldCapBatch));
      LineBatch::Close(LineBatchNumber(kWorldCoreBatch));
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kSegments);
  state.counters["segments_per_second"] =
      benchmark::Counter(double(state.iterations()) * kSegments, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WorldGlowSegments)->Unit(benchmark::kMillisecond);

}  // namespace
