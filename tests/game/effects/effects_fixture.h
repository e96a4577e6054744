// A guest machine for the world effects: kernel state (so the effect workers can run), the game's static
// initialisers, a recording device with the particle vertex buffers, a 60 Hz frame time and helpers to build a
// particle system by hand (no workers) or through start-up (six workers), torn down before the machine goes.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "draw/video_mode.h"
#include "effects/particle_system.h"
#include "foundation/random.h"
#include "shaders/graphics_device_handle.h"
#include "support/gpu_fixture.h"
#include "support/scratch_folder.h"
#include "vos/crt/startup.h"
#include "vos/kernel/kernel_objects.h"
#include "vos/kernel/kernel_state.h"
#include "vos/memory/guest_heap.h"

namespace ozu::test {

class EffectsTest : public DeviceTest {
 protected:
  void SetUp() override {
    kernel_ =
        std::make_unique<vos::kernel::KernelState>(nullptr, &machine.memory(), ozu::test::FreshScratchFolder("user"));
    kernel_->AllocateStackRegion(GuestMachine::kStackSize + 0x10000);
    vos::kernel::SetActiveKernelState(kernel_.get());
    vos::crt::RunStaticInitializers(ctx);
    MakeDevice(false);
    *g_graphics_device = device;
    *g_frame_delta = 1.0f / 60.0f;
    RandomGenerator::Seed(g_random.get(), 1234);
  }
  void TearDown() override {
    if (*g_particle_system != 0u) ParticleSystem::Delete(System());
    *g_particle_system = 0u;
    DeviceTest::TearDown();
    vos::kernel::SetActiveKernelState(nullptr);
  }

  static ParticleSystem* System() { return vos::GuestToHost<ParticleSystem>(*g_particle_system); }

  // The buffer tables and a manager with its storage but no workers; the test plays the workers itself.
  void MakeManualSystem() {
    MakeBufferTables();
    uint32_t address = machine.heap().AllocZeroed(sizeof(ParticleSystem));
    ParticleSystem* s = vos::GuestToHost<ParticleSystem>(address);
    ParticleSystem::Construct(s);
    s->blocks = machine.heap().AllocZeroed(kParticleBlockCount * sizeof(ParticleBlock));
    s->order = machine.heap().AllocZeroed(kParticleBlockCount * 4);
    s->block_count = kParticleBlockCount;
    for (uint32_t w = 0; w < kEffectWorkerCount; ++w) {
      s->workers[w].index = int32_t(w);
      s->workers[w].owner = address;
    }
    s->order.get()[0] = 0;
    for (int32_t i = 1; i < kParticleBlockCount; ++i) s->order.get()[i] = i + kParticleBlockCount;
    *g_particle_system = address;
  }
  void MakeBufferTables() {
    for (auto* table : {&g_particle_streak_buffers, &g_particle_sprite_buffers}) {
      **table = machine.heap().AllocZeroed(sizeof(ParticleBufferTable));
      bool streak = table == &g_particle_streak_buffers;
      for (be<uint32_t>& entry : ***table) entry = CreateBuffer(streak ? kStreakBufferBytes : kSpriteBufferBytes);
    }
  }
  static uint32_t CreateBuffer(uint32_t bytes);

  // One particle at (x, y, z) moving (vx, vy, vz) with the given life.
  static void Put(ParticleBlock* block, float x, float y, float z, float vx, float vy, float vz, float life,
                  float speed = 0.0f) {
    Particle& p = block->particles[int32_t(block->count)];
    block->count = block->count + 1;
    be<float> values[11] = {x, y, z, vx, vy, vz, 1.0f, 0.5f, 0.25f, life, speed};
    std::memcpy(&p, values, sizeof(values));
  }
  static ParticleBlock* Block(int32_t b) { return &System()->blocks.get()[b]; }

  // Live particles: the sum of the counts of the blocks in use.
  static int32_t LiveParticles() {
    int32_t n = 0;
    for (int32_t b = 0; b < kParticleBlockCount; ++b) n += Block(b)->count;
    return n;
  }
  static int32_t VertexCountSum() {
    int32_t n = 0;
    for (int32_t c : *g_particle_vertex_counts) n += c;
    return n;
  }

  std::unique_ptr<vos::kernel::KernelState> kernel_;
};

}  // namespace ozu::test
