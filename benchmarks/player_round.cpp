// One frame of a busy round: the player ship, 400 bullets in flight and 1,000 entities through the entity step, the
// bullets' beam and hit tests and the world pass into the batches. The device has the backend that draws nothing,
// so only the game's CPU work is measured. Bullets are put back on their tracks between frames (untimed), so every
// frame has all 400 in flight.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/world_pass.h"
#include "draw/line_batch.h"
#include "draw/video_mode.h"
#include "effects/particle_system.h"
#include "enemies_a/linked_pair_enemy.h"
#include "entities/bullet.h"
#include "entities/entity_lists.h"
#include "entities/player_ship.h"
#include "entities/spatial_cells.h"
#include "foundation/random.h"
#include "shaders/graphics_device_handle.h"
#include "shaders/vertex_buffer_pool.h"
#include "state/game_object.h"
#include "support/gpu_fixture.h"
#include "support/world_fixture.h"
#include "vos/crt/startup.h"
#include "vos/gpu/gpu_backend.h"
#include "vos/gpu/graphics_device.h"

namespace {

using namespace ozu;
using namespace vos::gpu;

constexpr int kBullets = 400;
constexpr int kEntities = 1000;

struct Track {
  Bullet* bullet;
  float x, y, vx, vy;
};

void BM_PlayerRoundFrame(benchmark::State& state) {
  test::GuestMachine machine;
  vos::PPCContext& ctx = machine.ctx();
  ozu::test::MakeSilentDevice(machine, g_graphics_device.get());
  vos::crt::RunStaticInitializers(ctx);
  CreateVertexBufferPool();
  AllocateCellTables();
  *g_frame_delta = 1.0f / 60.0f;
  g_frame_rate_and_screen->frame_rate = 60;
  RandomGenerator::Seed(g_random.get(), 11);
  auto* particles = machine.New<ParticleSystem>();
  particles->block_count = 1;
  particles->blocks = machine.heap().AllocZeroed(sizeof(ParticleBlock));
  particles->order = machine.heap().AllocZeroed(16);
  *g_particle_system = vos::HostToGuest(particles);
  g_game_object->record_count = 1;
  g_game_object->score_count = 1;

  auto* ship = vos::GuestToHost<PlayerShip>(vos::GuestNew(sizeof(PlayerShip)));
  const be<float> centre[2] = {0.0f, 0.0f};
  PlayerShip::Construct(ship, centre, 0, 0, 0, 0, 1, 0);
  ship->Object()->flags &= ~uint32_t(kFlagMaterialising);

  auto random = [&](float extent) { return RandomFloat(g_random.get(), 2.0f * extent) - extent; };
  for (int i = 0; i < kEntities; ++i) {
    test::TestEntity* e = test::NewTestEntity(ctx, random(600.0f), random(340.0f), test::kTestKind + i % 4, 12.0f);
    e->base.base.vx = random(30.0f);
    e->base.base.vy = random(30.0f);
    // Not hostile: the bullets' hit tests walk their cells and pass them, so the set stays the same every frame.
  }
  std::vector<Track> tracks;
  for (int i = 0; i < kBullets; ++i) {
    Track t{nullptr, random(500.0f), random(300.0f), random(600.0f), random(600.0f)};
    t.bullet = vos::GuestToHost<Bullet>(vos::GuestNew(sizeof(Bullet)));
    const be<float> position[2] = {t.x, t.y}, still[2] = {0.0f, 0.0f};
    Bullet::Construct(t.bullet, position, still, 0.0f, 0.0f, kBulletModeStraight, 1);
    t.bullet->base.owner_player = ship->Object();
    tracks.push_back(t);
  }
  for (auto _ : state) {
    state.PauseTiming();
    for (Track& t : tracks) {
      WorldObject& o = t.bullet->base;
      o.x = t.x;
      o.y = t.y;
      o.vx = t.vx;
      o.vy = t.vy;
      t.bullet->edge_hit = 0;
      Bullet::UpdateCell(t.bullet);
    }
    particles->blocks->count = 0;
    state.ResumeTiming();
    StepEntityLists(ctx);
    UpdateBullets(ctx);
    EmptyLineBatches();
    DrawWorld(ctx);
  }
  state.counters["bullets"] = double(kBullets);
  state.counters["entities"] = double(kEntities);
  ResetGraphicsDevice();
  SetBackendFactory(nullptr);
}
BENCHMARK(BM_PlayerRoundFrame)->Unit(benchmark::kMillisecond);

}  // namespace
