// A full-arena bomb over 1,000 enemies: the blast's constructor sweep and its growing updates until it dies, with
// every enemy's common death (burst, marker, score, drops, kill) on the way.
#include <benchmark/benchmark.h>

#include "draw/video_mode.h"
#include "entities/blast.h"
#include "entities/death_marker.h"
#include "entities/entity_lists.h"
#include "entities/spatial_cells.h"
#include "foundation/random.h"
#include "support/world_fixture.h"
#include "vos/crt/startup.h"
#include "vos/memory/guest_heap.h"

namespace {

using namespace ozu;

static void BM_BombOverEnemies(benchmark::State& state) {
  test::GuestMachine machine;
  vos::PPCContext& ctx = machine.ctx();
  vos::crt::RunStaticInitializers(ctx);
  AllocateCellTables();
  *g_frame_delta = 1.0f / 60.0f;
  const int count = int(state.range(0));
  int64_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The same seed before every round puts the enemies at the same places, so all iterations time
    // the same scene.
    RandomGenerator::Seed(g_random.get(), 7);
    for (int i = 0; i < count; ++i) {
      float x = RandomUnit(g_random.get(), 620.0f), y = RandomUnit(g_random.get(), 340.0f);
      test::NewTestEntity(ctx, x, y);
    }
    state.ResumeTiming();
    // The clock already runs here, so the bomb's allocation and its constructor's sweep are timed
    // along with the updates.
    auto* bomb = vos::GuestToHost<Blast>(vos::GuestNew(kBlastBytes));
    const be<float> centre[2] = {0.0f, 0.0f};
    Blast::Construct(ctx, bomb, centre, nullptr, kBlastBomb, kBombBlastMaxRadius, kBombBlastGrowthRate);
    // The number of updates is not fixed in advance: the loop runs until the bomb carries
    // kFlagDead.
    while (!bomb->base.Has(kFlagDead)) {
      Blast::Update(ctx, bomb);
      ++frames;
    }
    // Clearing up stays off the clock, and without it the next round would start among this one's
    // leftovers.
    state.PauseTiming();
    EntityKind25::KillAll();
    EntityManager::FlushDead(ctx);
    EntityManager::ClearAll(ctx);
    state.ResumeTiming();
  }
  state.counters["enemies"] = double(count);
  // `frames` adds up over all iterations and kAvgIterations divides it by their number: 3 bombs of
  // 40 updates each would show 120 / 3 = 40.
  state.counters["updates"] = benchmark::Counter(double(frames), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BombOverEnemies)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
