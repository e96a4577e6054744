// Worker 0's own steps of a frame: the effect pool with all 1,024 pieces in use (a frame time of 0 keeps them
// alive) and the starfield's 6,000 stars written into a vertex buffer. The device has the backend that draws
// nothing.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "draw/video_mode.h"
#include "effects/arena_bounds.h"
#include "effects/effect_pool.h"
#include "effects/starfield.h"
#include "foundation/random.h"
#include "render/camera.h"
#include "shaders/graphics_device_handle.h"
#include "support/gpu_fixture.h"
#include "support/guest_fixture.h"
#include "support/scratch_folder.h"
#include "vos/crt/startup.h"
#include "vos/gpu/gpu_backend.h"
#include "vos/gpu/graphics_device.h"
#include "vos/kernel/kernel_objects.h"
#include "vos/kernel/kernel_state.h"

namespace {

using namespace ozu;
using namespace vos::gpu;

// The guest machine and the world both benchmarks run on. The machine is declared before the
// kernel because the kernel's initialiser takes the address of its memory, and members are built
// in declaration order.
struct Scene {
  ozu::test::GuestMachine machine;
  vos::kernel::KernelState kernel{nullptr, &machine.memory(), ozu::test::FreshScratchFolder("user")};

  Scene() {
    kernel.AllocateStackRegion(ozu::test::GuestMachine::kStackSize + 0x10000);
    vos::kernel::SetActiveKernelState(&kernel);
    // The static initialisers run before the globals are given their values below, so they cannot
    // overwrite the seed, zoom or fade.
    vos::crt::RunStaticInitializers(machine.ctx());
    ozu::test::MakeSilentDevice(machine, g_graphics_device.get());
    // A fixed seed gives each run the same random sequence.
    RandomGenerator::Seed(g_random.get(), 99);
    *g_camera_zoom = 1.0f;
    *g_starfield_fade = 1.0f;
    Starfield::Create(machine.ctx());
    EffectPool::Create();
    auto* a = machine.New<Vector4>();
    auto* b = machine.New<Vector4>();
    auto* v = machine.New<Vector4>();
    auto* colour = machine.New<Vector4>();
    *colour = Vector4{1.0f, 1.0f, 1.0f, 1.0f};
    for (int i = 0; i < kEffectPoolCapacity; ++i) {
      // Lays the 1,024 pieces out as 64 columns by 16 rows, x from -570 to 564 and y from -320 to
      // 280. Piece 65 is column 1, row 1: x = -552, y = -280.
      float x = float(i % 64) * 18.0f - 570.0f, y = float(i / 64) * 40.0f - 320.0f;
      *a = Vector4{x, y, 0.0f, 1.0f};
      *b = Vector4{x + 10.0f, y + 5.0f, 1.0f, 1.0f};
      *v = Vector4{float(i % 7) - 3.0f, float(i % 5) - 2.0f, 0.0f, 0.0f};
      EffectPool::AddRecord(g_effect_pool->get(), a, v, b, v, &colour->x);
    }
  }
};

// Built on the first call and never deleted, so both benchmarks share one scene and its set-up
// stays outside their timed loops.
Scene& TheScene() {
  static Scene* scene = new Scene;
  return *scene;
}

void BM_EffectPoolUpdate(benchmark::State& state) {
  TheScene();
  // The scene is built first, as it sets up the guest memory this global lives in. The old frame
  // time is put back afterwards because the scene is shared.
  const float dt = *g_frame_delta;
  *g_frame_delta = 0.0f;
  for (auto _ : state) UpdateEffectPool();
  // The item count below assumes a full pool. If a piece has gone, the run is reported as an error
  // instead of giving a wrong rate.
  if (g_effect_pool->get()->count != kEffectPoolCapacity) state.SkipWithError("pieces expired");
  *g_frame_delta = dt;
  state.SetItemsProcessed(int64_t(state.iterations()) * kEffectPoolCapacity);
}
BENCHMARK(BM_EffectPoolUpdate)->Unit(benchmark::kMicrosecond);

void BM_StarfieldUpdate(benchmark::State& state) {
  TheScene();
  for (auto _ : state) Starfield::Update();
  // Items are stars, so the reported rate is stars per second, not updates per second.
  state.SetItemsProcessed(int64_t(state.iterations()) * kStarCount);
}
BENCHMARK(BM_StarfieldUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
