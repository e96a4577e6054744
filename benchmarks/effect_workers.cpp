// One frame of the full particle system (32,768 live particles, no force sources) through the six effect
// workers and their hand-over, beside the same pass done by one worker alone on the calling thread, and the
// hand-over with nothing to move. Damping 1 and
// a frame time of 0 keep every particle alive and bright, so each iteration moves all of them. The device has the
// backend that draws nothing.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "draw/video_mode.h"
#include "effects/particle_system.h"
#include "shaders/graphics_device_handle.h"
#include "support/guest_fixture.h"
#include "vos/crt/startup.h"
#include "vos/gpu/gpu_backend.h"
#include "vos/gpu/graphics_device.h"
#include "vos/kernel/kernel_objects.h"
#include "vos/kernel/kernel_state.h"

namespace {

using namespace ozu;
using namespace vos::gpu;

// Kept for the process: the workers run over guest memory until it ends.
struct Scene {
  ozu::test::GuestMachine machine;
  vos::kernel::KernelState kernel{nullptr, &machine.memory(), std::filesystem::temp_directory_path()};

  Scene() {
    kernel.AllocateStackRegion(ozu::test::GuestMachine::kStackSize + 0x10000);
    vos::kernel::SetActiveKernelState(&kernel);
    vos::crt::RunStaticInitializers(machine.ctx());
    ResetGraphicsDevice();
    SetBackendFactory([] { return std::make_unique<GpuBackend>(); });
    auto* parameters = machine.New<PresentParameters>();
    parameters->back_buffer_width = 256u;
    parameters->back_buffer_height = 144u;
    CreateGraphicsDevice(0, 1, 0, 0, parameters, g_graphics_device.get());
    CreateParticleSystem();
    g_particle_damping->value = 1.0f;
    *g_frame_delta = 0.0f;
    uint32_t state = 12345;
    auto next = [&state] {
      state = state * 1664525u + 1013904223u;
      return float(state >> 8) / 16777216.0f;
    };
    for (int i = 0; i < kParticleCapacity; ++i) {
      be<float> p[3] = {next() * 600.0f - 300.0f, next() * 400.0f - 200.0f, 0.0f};
      be<float> v[3] = {next() * 40.0f - 20.0f, next() * 40.0f - 20.0f, next() * 2.0f - 1.0f};
      be<float> c[3] = {next(), next(), next()};
      SpawnParticle(p, v, c);
    }
    System()->last_active = kParticleBlockCount - 1;
  }
  static ParticleSystem* System() { return vos::GuestToHost<ParticleSystem>(*g_particle_system); }
  static int32_t Drawn() {
    int32_t n = 0;
    for (int32_t c : *g_particle_vertex_counts) n += c;
    return n;
  }
  static void ClearCounts() {
    for (be<int32_t>& c : *g_particle_vertex_counts) c = 0;
  }
};

Scene& TheScene() {
  static Scene* scene = new Scene;
  return *scene;
}

void BM_ParticleFrameSixWorkers(benchmark::State& state) {
  Scene& scene = TheScene();
  for (auto _ : state) StartWorkerFrame();
  if (scene.Drawn() != kParticleCapacity) state.SkipWithError("not every particle was moved");
  state.SetItemsProcessed(int64_t(state.iterations()) * kParticleCapacity);
}
BENCHMARK(BM_ParticleFrameSixWorkers)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ParticleFrameOneWorker(benchmark::State& state) {
  Scene& scene = TheScene();
  ParticleSystem* s = scene.System();
  scene.ClearCounts();
  for (auto _ : state) {
    s->work_counter = 0;
    ParticleSystem::Update(s, &s->workers[0]);
  }
  if (scene.Drawn() != kParticleCapacity) state.SkipWithError("not every particle was moved");
  state.SetItemsProcessed(int64_t(state.iterations()) * kParticleCapacity);
}
BENCHMARK(BM_ParticleFrameOneWorker)->Unit(benchmark::kMillisecond)->UseRealTime();

// The hand-over alone: the same six workers with no particle to move (run last: it empties the system).
void BM_WorkerHandOverOnly(benchmark::State& state) {
  Scene& scene = TheScene();
  ParticleSystem* s = scene.System();
  for (int32_t b = 0; b < kParticleBlockCount; ++b) s->blocks.get()[b].count = 0;
  for (auto _ : state) StartWorkerFrame();
  if (scene.Drawn() != 0) state.SkipWithError("particles left");
}
BENCHMARK(BM_WorkerHandOverOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
