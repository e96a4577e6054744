// The six effect workers through start-up and the frame hand-over: every worker reports each frame, the counts
// per worker add up to the live particles, the frame slot turns 0, 1, 2, and tear-down joins the workers.
#include <gtest/gtest.h>

#include "effects/arena_bounds.h"
#include "effects/bursts.h"
#include "effects/effect_workers.h"
#include "tests/game/effects/effects_fixture.h"

namespace {

using namespace ozu;
using ozu::test::EffectsTest;

class WorkerTest : public EffectsTest {
 protected:
  void SetUp() override {
    EffectsTest::SetUp();
    CreateParticleSystem();
    ASSERT_NE(*g_particle_system, 0u);
  }
  void MarkCounts() {
    for (be<int32_t>& c : *g_particle_vertex_counts) c = -1;
  }
};

TEST_F(WorkerTest, AKickWithNoParticlesStillHearsFromEveryWorker) {
  ParticleSystem* s = System();
  EXPECT_EQ(s->last_active, 0);
  MarkCounts();
  StartWorkerFrame();
  // Each worker wrote its count (0: nothing to claim past entry 0), so each one ran and checked in twice.
  for (int32_t c : *g_particle_vertex_counts) EXPECT_EQ(c, 0);
  MutexLock(&s->mutex);  // the workers re-park and check in again meanwhile
  EXPECT_EQ(s->phase, kPhaseParked);
  EXPECT_LE(int32_t(s->checkin_count), int32_t(kEffectWorkerCount));
  MutexUnlock(&s->mutex);
  EXPECT_EQ(s->last_active, 0);
  EXPECT_EQ(s->order.get()[0], 0);
}

TEST_F(WorkerTest, BurstsEveryFrameAreMovedByTheSixWorkersAndCountedOnce) {
  g_burst_density->value = 1.0f;
  g_burst_spread->value = 1.0f;
  auto* at = machine.New<Vector4>();
  auto* colour = machine.New<ColourRecord>();
  std::vector<int32_t> slots;
  for (int frame = 0; frame < 40; ++frame) {
    for (int k = 0; k < 10; ++k) {
      be<float> p[2];
      RandomArenaPoint(p);
      at->x = p[0];
      at->y = p[1];
      at->z = 0.0f;
      at->w = 0.0f;
      EmitBurst(at, 120, colour, colour, 4.0f);
    }
    MarkCounts();
    StartWorkerFrame();
    slots.push_back(*g_frame_buffer_index);
    ASSERT_EQ(VertexCountSum(), LiveParticles()) << "frame " << frame;
    for (int32_t c : *g_particle_vertex_counts) ASSERT_GE(c, 0);
    // The blocks in use lead the order, ascending, and every other entry is free.
    ParticleSystem* s = System();
    for (int32_t i = 0; i < kParticleBlockCount; ++i) {
      int32_t e = s->order.get()[i];
      if (i <= s->last_active) {
        ASSERT_LT(e, kParticleBlockCount);
      }
      if (i > 0) {
        ASSERT_LT(int32_t(s->order.get()[i - 1]), e);
      }
    }
  }
  EXPECT_GT(LiveParticles(), 10000);
  for (size_t i = 0; i < slots.size(); ++i) EXPECT_EQ(slots[i], int32_t((i + 1) % 3));
}

TEST_F(WorkerTest, DeleteJoinsTheRunningWorkers) {
  StartWorkerFrame();
  ParticleSystem::Delete(System());
  *g_particle_system = 0u;
  // The workers' thread handles are closed only after they left; a new system starts fresh workers.
  CreateParticleSystem();
  MarkCounts();
  StartWorkerFrame();
  for (int32_t c : *g_particle_vertex_counts) EXPECT_EQ(c, 0);
}

}  // namespace
