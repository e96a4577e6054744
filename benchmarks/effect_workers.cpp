// One frame of the full particle system (32,768 live particles, no force sources) through the six effect
// workers and their hand-over, beside the same pass done by one worker alone on the calling thread, and the
// hand-over with nothing to move; then the world effects' frame: the same particles and the background grid under
// its force sources (an attractor, the player, a blast and 200 bullets) through the grid's frame set-up, the six
// workers and its end, and the grid's rows alone on one worker. Damping 1 and
// a frame time of 0 keep every particle alive and bright, so each iteration moves all of them. The device has the
// backend that draws nothing.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "draw/video_mode.h"
#include "enemies_a/vortex_enemy.h"
#include "entities/bullet.h"
#include "entities/entity_lists.h"
#include "effects/arena_bounds.h"
#include "effects/background_grid.h"
#include "effects/particle_system.h"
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

// Kept for the process: the workers run over guest memory until it ends.
struct Scene {
  ozu::test::GuestMachine machine;
  vos::kernel::KernelState kernel{nullptr, &machine.memory(), ozu::test::FreshScratchFolder("user")};

  Scene() {
    kernel.AllocateStackRegion(ozu::test::GuestMachine::kStackSize + 0x10000);
    vos::kernel::SetActiveKernelState(&kernel);
    vos::crt::RunStaticInitializers(machine.ctx());
    ozu::test::MakeSilentDevice(machine, g_graphics_device.get());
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
    *g_arena_extent = kArenaResetHalfWidth;
    *g_arena_bounds = kArenaResetHalfHeight;
    BackgroundGrid::Create();
    BackgroundGrid::Reset();
    *g_grid_line_width = 1.0f;
  }
  // The grid's force sources: one activated enemy, the player, a blast and a spray of bullets.
  void AddForceSources() {
    if (sources_added) return;
    sources_added = true;
    auto link = [&](int list, WorldObject* o) {
      ListNode* head = &(*g_entity_lists)[size_t(list)];
      ListNode* node = machine.New<ListNode>();
      node->owner = vos::HostToGuest(o);
      node->next = vos::HostToGuest(head);
      node->prev = head->prev;
      head->prev.get()->next = vos::HostToGuest(node);
      head->prev = vos::HostToGuest(node);
    };
    auto* enemy = machine.New<EnemyType4>();
    enemy->base.base.x = -200.0f;
    enemy->active = 1;
    link(10, &enemy->base.base);
    auto* ship = machine.New<WorldObject>();
    ship->flags = 0x10;
    link(2, ship);
    auto* blast = machine.New<WorldObject>();
    blast->x = 150.0f;
    link(6, blast);
    for (int i = 0; i < 200; ++i) {
      auto* bullet = machine.New<Bullet>();
      bullet->base.x = float(i % 20) * 30.0f - 300.0f;
      bullet->base.y = float(i / 20) * 30.0f - 150.0f;
      bullet->grid_push_radius = 40.0f;
      link(3, &bullet->base);
    }
  }
  bool sources_added = false;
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
    // The six fixed shares in turn on this one thread.
    s->work_counter = 0;
    for (ParticleWorkerRecord& w : s->workers) ParticleSystem::Update(s, &w);
  }
  if (scene.Drawn() != kParticleCapacity) state.SkipWithError("not every particle was moved");
  state.SetItemsProcessed(int64_t(state.iterations()) * kParticleCapacity);
}
BENCHMARK(BM_ParticleFrameOneWorker)->Unit(benchmark::kMillisecond)->UseRealTime();

// The world effects' frame as the world update runs it: the grid's set-up, the six workers (particles and grid
// rows), the grid's end.
void BM_WorldEffectsFrameSixWorkers(benchmark::State& state) {
  Scene& scene = TheScene();
  scene.AddForceSources();
  for (auto _ : state) {
    BackgroundGrid::BeginFrame();
    StartWorkerFrame();
    BackgroundGrid::EndFrame();
  }
  if (scene.Drawn() != kParticleCapacity) state.SkipWithError("not every particle was moved");
  if (*g_grid_band_counter < kGridRows - 1) state.SkipWithError("grid rows left");
}
BENCHMARK(BM_WorldEffectsFrameSixWorkers)->Unit(benchmark::kMillisecond)->UseRealTime();

// The grid's 87 rows on the calling thread alone, under the same sources.
void BM_GridRowsOneWorker(benchmark::State& state) {
  Scene& scene = TheScene();
  scene.AddForceSources();
  BackgroundGrid::BeginFrame();
  for (auto _ : state) {
    *g_grid_band_counter = 0;
    BackgroundGrid::WorkerUpdate();
  }
  BackgroundGrid::EndFrame();
}
BENCHMARK(BM_GridRowsOneWorker)->Unit(benchmark::kMillisecond)->UseRealTime();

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
