// The particle pass played by the six workers in turn on the main thread: packing, dead particles, bounces, forces,
// spawning into a full system, the block order's upkeep, the vertices written and their independence of the order
// the workers run in.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "effects/arena_bounds.h"
#include "tests/game/effects/effects_fixture.h"
#include "vos/gpu/graphics_device.h"

namespace {

using namespace ozu;
using ozu::test::EffectsTest;

class ParticleTest : public EffectsTest {
 protected:
  void SetUp() override {
    EffectsTest::SetUp();
    MakeManualSystem();
    g_particle_damping->value = 1.0f;
    *g_arena_extent = 100.0f;
    *g_arena_bounds = 50.0f;
  }
  // The six workers' passes of a frame, one after the other in the given order (the threads' timing played by hand).
  void Pass(std::vector<int32_t> workers = {0, 1, 2, 3, 4, 5}) {
    System()->work_counter = 0;
    for (int32_t w : workers) ParticleSystem::Update(System(), &System()->workers[w]);
  }
  // One particle through the kernel alone; returns the destination.
  Particle Kernel(float x, float y, float vx, float vy, float life = 1.0f, float speed = 0.0f) {
    auto* src = machine.New<ParticleBlock>();
    Put(src, x, y, 0.0f, vx, vy, 0.0f, life, speed);
    uint32_t streak = machine.heap().AllocZeroed(4 * sizeof(ParticleStreakVertex));
    uint32_t sprite = machine.heap().AllocZeroed(4 * sizeof(ParticleSpriteVertex));
    ParticleSystem::UpdateParticle(System(), &src->particles[0], &src->particles[0], streak, sprite);
    streak_ = vos::GuestToHost<ParticleStreakVertex>(streak);
    sprite_ = vos::GuestToHost<ParticleSpriteVertex>(sprite);
    return src->particles[0];
  }
  ParticleStreakVertex* streak_ = nullptr;
  ParticleSpriteVertex* sprite_ = nullptr;
};

float F(const be<float>& v) { return v; }

TEST_F(ParticleTest, OnePassPacksTheLiveParticlesOfItsBlocksIntoTheFirstAndFreesTheRest) {
  ParticleSystem* s = System();
  // Blocks 0 and 1 in use with 100 and 60 live particles, and 5 dead ones (one with life -0.0) in block 1.
  s->order.get()[1] = 1;
  s->last_active = 1;
  for (int i = 0; i < 100; ++i) Put(Block(0), 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f);
  for (int i = 0; i < 65; ++i) Put(Block(1), 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, i < 4 ? -1.0f : (i == 4 ? -0.0f : 1.0f));
  (*g_particle_vertex_counts)[0] = -1;
  Pass();
  EXPECT_EQ(Block(0)->count, 128);
  EXPECT_EQ(Block(1)->count, 32);
  EXPECT_EQ((*g_particle_vertex_counts)[0], 160);
  EXPECT_EQ(s->order.get()[1], 1);  // still in use: it holds the overflow

  // A block whose particles all moved into an earlier claimed block becomes free.
  for (int b = 0; b < 2; ++b) Block(b)->count = 0;
  for (int i = 0; i < 50; ++i) Put(Block(0), 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f);
  for (int i = 0; i < 50; ++i) Put(Block(1), 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f);
  Pass();
  EXPECT_EQ(Block(0)->count, 100);
  EXPECT_EQ(Block(1)->count, 0);
  EXPECT_EQ(s->order.get()[1], 1 + kParticleBlockCount);
  ParticleSystem::SortOrder(s->order.get(), s->block_count);
  EXPECT_EQ(ParticleSystem::FindLastActive(s), 0);
}

TEST_F(ParticleTest, APassWithOnlyDeadParticlesWritesACountOfZeroAndKeepsItsFirstBlock) {
  Put(Block(0), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -0.0f);
  (*g_particle_vertex_counts)[3] = 7;
  Pass();
  EXPECT_EQ((*g_particle_vertex_counts)[3], 0);
  EXPECT_EQ(Block(0)->count, 0);
  EXPECT_EQ(System()->order.get()[0], 0);
}

// What a frame leaves behind: the storage, the order, each worker's count and both vertex buffers of the slot.
std::vector<uint8_t> FrameBytes(ParticleSystem* s) {
  std::vector<uint8_t> out;
  auto add = [&](const void* p, size_t n) {
    auto* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
  };
  add(s->blocks.get(), kParticleBlockCount * sizeof(ParticleBlock));
  add(s->order.get(), kParticleBlockCount * 4);
  add(&s->last_active, 4);
  add(g_particle_vertex_counts.get(), sizeof(ParticleCountTable));
  for (uint32_t w = 0; w < kEffectWorkerCount; ++w) {
    uint32_t slot = uint32_t(*g_frame_buffer_index) * kEffectWorkerCount + w;
    for (auto* table : {&g_particle_streak_buffers, &g_particle_sprite_buffers}) {
      uint32_t buffer = (***table)[slot];
      uint32_t bytes = table == &g_particle_streak_buffers ? kStreakBufferBytes : kSpriteBufferBytes;
      add(vos::GuestToHost<uint8_t>(vos::gpu::GraphicsVertexBuffer::Lock(buffer, 0, 0, 0)), bytes);
      vos::gpu::GraphicsVertexBuffer::Unlock(buffer);
    }
  }
  return out;
}

TEST_F(ParticleTest, TheWorkersLeaveTheSameParticlesAndVerticesWhateverOrderTheyRunIn) {
  // Forty blocks in use, part full and with dead particles, so that the passes pack across blocks.
  ParticleSystem* s = System();
  const int32_t used = 40;
  for (int32_t b = 0; b < used; ++b) {
    s->order.get()[b] = b;
    for (int i = 0; i < 128 - (b * 7) % 90; ++i)
      Put(Block(b), float(b), float(i), 0.0f, 0.5f * float(i % 5), 1.0f, 0.0f, (i + b) % 6 == 0 ? -1.0f : 1.5f);
  }
  s->last_active = used - 1;
  std::vector<uint8_t> start(reinterpret_cast<uint8_t*>(s->blocks.get()),
                             reinterpret_cast<uint8_t*>(s->blocks.get()) + kParticleBlockCount * sizeof(ParticleBlock));
  std::vector<uint8_t> start_order(reinterpret_cast<uint8_t*>(s->order.get()),
                                   reinterpret_cast<uint8_t*>(s->order.get()) + kParticleBlockCount * 4);
  std::vector<std::vector<int32_t>> timings = {{0, 1, 2, 3, 4, 5}, {5, 4, 3, 2, 1, 0}, {2, 0, 4, 1, 5, 3}};
  std::vector<uint8_t> first;
  for (const auto& timing : timings) {
    std::memcpy(s->blocks.get(), start.data(), start.size());
    std::memcpy(s->order.get(), start_order.data(), start_order.size());
    s->last_active = used - 1;
    for (uint32_t w = 0; w < kEffectWorkerCount; ++w) {
      uint32_t slot = uint32_t(*g_frame_buffer_index) * kEffectWorkerCount + w;
      for (auto* table : {&g_particle_streak_buffers, &g_particle_sprite_buffers}) {
        uint32_t buffer = (***table)[slot];
        uint32_t bytes = table == &g_particle_streak_buffers ? kStreakBufferBytes : kSpriteBufferBytes;
        std::memset(vos::GuestToHost<uint8_t>(vos::gpu::GraphicsVertexBuffer::Lock(buffer, 0, 0, 0)), 0, bytes);
        vos::gpu::GraphicsVertexBuffer::Unlock(buffer);
      }
    }
    Pass(timing);
    ParticleSystem::SortOrder(s->order.get(), s->block_count);
    s->last_active = ParticleSystem::FindLastActive(s);
    std::vector<uint8_t> bytes = FrameBytes(s);
    if (first.empty()) first = bytes;
    else EXPECT_TRUE(bytes == first) << "workers run as " << timing[0] << timing[1] << timing[2] << "...";
  }
  int32_t drawn = 0;
  for (int32_t c : *g_particle_vertex_counts) drawn += c;
  EXPECT_EQ(drawn, LiveParticles());
  EXPECT_GT(drawn, 2500);
}

TEST_F(ParticleTest, BouncesReflectTheCrossedAxisAndSoftenTheOther) {
  struct Case {
    float x, y, vx, vy;
    float px, py, pvx, pvy;
  } cases[] = {
      // beyond x = W: back to 2W - x, v.x x bounce, v.y x soft
      {99.0f, 0.0f, 3.0f, 2.0f, 98.0f, 2.0f, 3.0f * kParticleBounceFactor, 2.0f * kParticleSoftFactor},
      // beyond -H only
      {0.0f, -49.0f, 1.0f, -4.0f, 1.0f, -47.0f, 1.0f * kParticleSoftFactor, -4.0f * kParticleBounceFactor},
      // beyond a corner: both reflect, both bounce
      {99.0f, 49.0f, 2.0f, 3.0f, 99.0f, 48.0f, 2.0f * kParticleBounceFactor, 3.0f * kParticleBounceFactor},
      // inside: damped velocity kept
      {0.0f, 0.0f, 2.0f, 3.0f, 2.0f, 3.0f, 2.0f, 3.0f},
  };
  for (const Case& c : cases) {
    Particle p = Kernel(c.x, c.y, c.vx, c.vy);
    EXPECT_FLOAT_EQ(F(p.position[0]), c.px) << c.x << "," << c.y;
    EXPECT_FLOAT_EQ(F(p.position[1]), c.py) << c.x << "," << c.y;
    EXPECT_FLOAT_EQ(F(p.velocity[0]), c.pvx) << c.x << "," << c.y;
    EXPECT_FLOAT_EQ(F(p.velocity[1]), c.pvy) << c.x << "," << c.y;
  }
}

TEST_F(ParticleTest, ZIsNeverReflectedAndForcesCloserThanOneDoNothing) {
  auto* src = machine.New<ParticleBlock>();
  Put(src, 0.0f, 0.0f, 900.0f, 0.0f, 0.0f, 50.0f, 1.0f);
  ParticleForceSet& f = System()->forces;
  f.attractor_count = 1;
  f.attractors[0][0] = 0.5f;  // squared distance below 1 after the move
  f.attractors[0][2] = 950.0f;
  f.repulsor_count = 1;
  f.repulsors[0][0] = -0.5f;
  f.repulsors[0][2] = 950.0f;
  f.repulsor_strengths[0] = 1.0f;
  uint32_t streak = machine.heap().AllocZeroed(128), sprite = machine.heap().AllocZeroed(112);
  ParticleSystem::UpdateParticle(System(), &src->particles[0], &src->particles[0], streak, sprite);
  EXPECT_FLOAT_EQ(F(src->particles[0].position[2]), 950.0f);
  EXPECT_FLOAT_EQ(F(src->particles[0].velocity[0]), 0.0f);
  EXPECT_FLOAT_EQ(F(src->particles[0].velocity[2]), 50.0f);
}

TEST_F(ParticleTest, ARepulsorPushesZWithoutItsStrength) {
  ParticleForceSet& f = System()->forces;
  f.repulsor_count = 1;
  f.repulsors[0][0] = 0.0f;
  f.repulsors[0][1] = 0.0f;
  f.repulsors[0][2] = 100.0f;  // straight above: only z is pushed
  f.repulsor_strengths[0] = 0.25f;
  Particle p = Kernel(0.0f, 0.0f, 0.0f, 0.0f);
  float s = std::fmin(kRepulsorPush / 100.0f, 0.5f);
  EXPECT_FLOAT_EQ(F(p.velocity[2]), -s);
  EXPECT_FLOAT_EQ(F(p.velocity[0]), 0.0f);
}

TEST_F(ParticleTest, TheStreakFollowsTheMotionAndStaysFiniteWithoutPlanarMotion) {
  g_particle_streak_width->value = 0.5f;
  g_particle_streak_length->value = 1.0f;
  Kernel(10.0f, 0.0f, 2.0f, 0.0f);
  // Tail at 10 - 1, head at 12 + 1, half-width 0.5 across (e = (0, 1)).
  EXPECT_FLOAT_EQ(F(streak_[0].x), 9.0f);
  EXPECT_FLOAT_EQ(F(streak_[0].y), 0.5f);
  EXPECT_FLOAT_EQ(F(streak_[1].y), -0.5f);
  EXPECT_FLOAT_EQ(F(streak_[2].x), 13.0f);
  EXPECT_FLOAT_EQ(F(streak_[0].u), kParticleStreakTexLow);
  EXPECT_FLOAT_EQ(F(streak_[2].v), 1.0f);
  // The sprite square sits on the middle of the move, its colour the streak's times the glow gain.
  const float h = kParticleSpriteHalfSize;
  EXPECT_FLOAT_EQ(F(sprite_[0].x), 11.0f - h);
  EXPECT_FLOAT_EQ(F(sprite_[2].y), h);
  EXPECT_FLOAT_EQ(F(sprite_[2].u), 1.0f);
  EXPECT_FLOAT_EQ(F(sprite_[3].v), 1.0f);
  EXPECT_FLOAT_EQ(F(sprite_[1].r), F(streak_[1].r) * kParticleGlowGain);
  Kernel(10.0f, 0.0f, 0.0f, 0.0f);
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(std::isfinite(F(streak_[i].x)));
    EXPECT_TRUE(std::isfinite(F(streak_[i].y)));
  }
}

TEST_F(ParticleTest, LifeFallsByTheFrameTimeAndTheDrawnBrightnessUsesTheLifeBefore) {
  // Fast and young: bright, so the life falls by the frame time only.
  Particle bright = Kernel(0.0f, 0.0f, 30.0f, 0.0f, 1.0f, 20.0f);
  EXPECT_FLOAT_EQ(F(bright.speed), 21.0f);
  EXPECT_FLOAT_EQ(F(bright.life), 1.0f - 1.0f / 60.0f);
  // Nearly spent: dim, so the life is also softened, turns negative, and the particle is still drawn this frame.
  Particle spent = Kernel(0.0f, 0.0f, 30.0f, 0.0f, 0.01f, 20.0f);
  EXPECT_FLOAT_EQ(F(spent.life), kParticleSoftFactor * 0.01f - 1.0f / 60.0f);
  EXPECT_TRUE(std::signbit(F(spent.life)));
  EXPECT_GT(F(streak_[0].r), 0.0f);
}

// How bright a particle is drawn by its speed (here steady, its velocity as long as its speed): rising as the
// square of a tenth of it up to 10, full to 20, then glowing brighter on a cube's curve up to half as bright again
// at 40 and beyond; and times its life below 1. The particle's red is 1. One drawn dimmer than the threshold (not
// at it) also has its life softened.
TEST_F(ParticleTest, TheDrawnBrightnessFollowsTheSpeedsGlowCurve) {
  struct Case {
    float speed, life, drawn;
  } cases[] = {
      {5.0f, 1.0f, 0.25f},       {10.0f, 1.0f, 1.0f},     {15.0f, 1.0f, 1.0f}, {20.0f, 1.0f, 1.0f},
      {25.0f, 1.0f, 1.0078125f}, {30.0f, 1.0f, 1.0625f},  {40.0f, 1.0f, 1.5f}, {50.0f, 1.0f, 1.5f},
      {60.0f, 1.0f, 1.5f},       {30.0f, 0.5f, 0.53125f}, {5.0f, 2.0f, 0.25f}, {15.0f, 0.02f, 0.02f},
      {15.0f, 0.019f, 0.019f},  // at the dim threshold and below it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.speed) + " " + std::to_string(c.life));
    const Particle after = Kernel(0.0f, 0.0f, c.speed, 0.0f, c.life, c.speed);
    // Only a particle drawn dimmer than the threshold has its life softened too.
    const float kept = c.drawn < kParticleDimThreshold ? kParticleSoftFactor : 1.0f;
    EXPECT_FLOAT_EQ(F(after.life), kept * c.life - 1.0f / 60.0f);
    EXPECT_NEAR(F(streak_[0].r), c.drawn, 1e-5f);
    EXPECT_NEAR(F(streak_[2].g), c.drawn * 0.5f, 1e-5f);
    EXPECT_NEAR(F(sprite_[0].r), c.drawn * kParticleGlowGain, 1e-5f);
  }
}

TEST_F(ParticleTest, AFullSystemDropsSpawnsEvenWithPartlyFilledEarlierBlocks) {
  ParticleSystem* s = System();
  be<float> at[3] = {0.0f, 0.0f, 0.0f}, v[3] = {3.0f, 4.0f, 0.0f}, c[3] = {1.0f, 1.0f, 1.0f};
  SpawnParticle(at, v, c);
  EXPECT_FLOAT_EQ(F(Block(0)->particles[0].speed), 5.0f);
  EXPECT_FLOAT_EQ(F(Block(0)->particles[0].life), kParticleStartLife);
  // Every block in use, the last one full, block 3 only half filled.
  for (int32_t b = 0; b < kParticleBlockCount; ++b) {
    s->order.get()[b] = b;
    Block(b)->count = b == 3 ? 64 : kParticlesPerBlock;
  }
  s->last_active = kParticleBlockCount - 1;
  EXPECT_TRUE(IsParticleSystemFull());
  SpawnParticle(at, v, c);
  EXPECT_EQ(LiveParticles(), kParticleCapacity - 64);
  // Room in the last block lets the next spawn in.
  Block(kParticleBlockCount - 1)->count = kParticlesPerBlock - 1;
  EXPECT_FALSE(IsParticleSystemFull());
  SpawnParticle(at, v, c);
  EXPECT_EQ(Block(kParticleBlockCount - 1)->count, kParticlesPerBlock);
}

TEST_F(ParticleTest, SpawningMovesOnToTheNextFreeBlock) {
  be<float> at[3] = {0.0f, 0.0f, 0.0f}, v[3] = {1.0f, 0.0f, 0.0f}, c[3] = {1.0f, 1.0f, 1.0f};
  for (int i = 0; i < kParticlesPerBlock + 1; ++i) SpawnParticle(at, v, c);
  EXPECT_EQ(System()->last_active, 1);
  EXPECT_EQ(System()->order.get()[1], 1);
  EXPECT_EQ(Block(1)->count, 1);
}

TEST_F(ParticleTest, TheOrderIsSortedAndTheLastActiveEntryFoundByHalving) {
  ParticleSystem* s = System();
  const int32_t n = kParticleBlockCount;
  struct Case {
    std::vector<int32_t> used;  // blocks in use, in order positions 0..
    int32_t last_active_before;
    int32_t expected;
  } cases[] = {
      {{0}, 0, 0},
      {{5, 2, 9}, 2, 2},
      {{7}, 3, 0},  // three freed entries after it
  };
  for (const Case& c : cases) {
    std::vector<int32_t> entries;
    for (int32_t b = 0; b < n; ++b) entries.push_back(b + n);
    for (size_t i = 0; i < c.used.size(); ++i) entries[c.used[i]] = c.used[i];
    // Scramble: used entries first (in the given order), the rest reversed.
    std::vector<int32_t> order;
    for (int32_t b : c.used) order.push_back(b);
    for (int32_t b = n - 1; b >= 0; --b)
      if (entries[b] >= n) order.push_back(b + n);
    for (int32_t i = 0; i < n; ++i) s->order.get()[i] = order[i];
    ParticleSystem::SortOrder(s->order.get(), n);
    for (int32_t i = 1; i < n; ++i) ASSERT_LT(int32_t(s->order.get()[i - 1]), int32_t(s->order.get()[i]));
    s->last_active = c.last_active_before;
    EXPECT_EQ(ParticleSystem::FindLastActive(s), c.expected);
  }
}

}  // namespace
