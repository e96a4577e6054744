// One frame of the play field with 1,000 entities: the world's entity step (per-frame step and cell upkeep), then
// every entity's neighbour separation.
#include <benchmark/benchmark.h>

#include "draw/video_mode.h"
#include "entities/entity_lists.h"
#include "entities/spatial_cells.h"
#include "foundation/random.h"
#include "support/world_fixture.h"
#include "vos/crt/startup.h"

namespace {

using namespace ozu;

static void BM_EntityFrame(benchmark::State& state) {
  test::GuestMachine machine;
  vos::PPCContext& ctx = machine.ctx();
  vos::crt::RunStaticInitializers(ctx);
  AllocateCellTables();
  *g_frame_delta = 1.0f / 60.0f;
  RandomGenerator::Seed(g_random.get(), 7);
  const int count = int(state.range(0));
  std::vector<Entity*> entities;
  for (int i = 0; i < count; ++i) {
    // A swarm over the 1024-unit square the cells cover, four kinds, drifting.
    float x = RandomFloat(g_random.get(), 1024.0f) - 512.0f, y = RandomFloat(g_random.get(), 1024.0f) - 512.0f;
    test::TestEntity* e = test::NewTestEntity(ctx, x, y, test::kTestKind + i % 4, 12.0f);
    e->base.base.vx = RandomUnit(g_random.get(), 30.0f);
    e->base.base.vy = RandomUnit(g_random.get(), 30.0f);
    entities.push_back(&e->base);
  }
  for (auto _ : state) {
    StepEntityLists(ctx);
    for (Entity* e : entities) Entity::PushApartFromNeighbours(e, 24.0f, 0.5f);
  }
  state.counters["entities"] = double(count);
}
BENCHMARK(BM_EntityFrame)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
