// The particle system: up to 32,768 particles in 256 blocks of 128, spawned one at a time on the main thread and
// moved once a frame by the six effect workers, which pack the survivors into as few blocks as possible and write
// a streak quad and a sprite quad per particle into their own vertex buffers. Also the manager record that the
// workers share (effect_workers.cpp holds its creation and the frame hand-over).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "foundation/registered_variable.h"
#include "foundation/sync_wrappers.h"
#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"
#include "vos/memory/guest_ptr.h"

namespace ozu {

using vos::be;
using vos::gptr;

constexpr int32_t kParticleBlockCount = 256;
constexpr int32_t kParticlesPerBlock = 128;
constexpr int32_t kParticleCapacity = kParticleBlockCount * kParticlesPerBlock;
constexpr uint32_t kEffectWorkerCount = 6;
constexpr uint32_t kFrameSlots = 3;
// Fewest order entries a worker's share holds, so a small system is packed by one worker across all its blocks.
constexpr int32_t kMinParticleShare = 8;

// Title constants of the particle kernel. kParticleSpeedFactor is also the burst emitters' phase spread, the
// effect pool's life base and the popup history's red fifth.
constexpr float kParticleStartLife = 2.0f;
constexpr float kParticleSpeedFactor = 0.1f;
constexpr float kParticleGlowGain = 0.5f;
constexpr float kParticleClampLow = 0.0f;
constexpr float kParticleClampHigh = 1.0f;
constexpr float kParticleLifeBrightness = 1.0f;
constexpr float kParticleBrightnessCap = 1.0f;
constexpr float kParticleDimThreshold = 0.02f;
constexpr float kParticleSoftFactor = 0.9f;    // the uncrossed axis on a bounce; the life of a dim particle
constexpr float kParticleBounceFactor = -0.5f;  // the crossed axis on a bounce
constexpr float kParticleStreakTexLow = -1.0f;  // the line programs fade to 0 at -1 and 1 across the streak
constexpr float kParticleSpriteHalfSize = 2.0f;
constexpr float kAttractorPull = 1000.0f;
constexpr float kAttractorSoftening = 1.0f;
constexpr float kRepulsorPush = 20.0f;
constexpr float kRepulsorStrengthA = 1.0f;
constexpr float kRepulsorStrengthB = 0.5f;
constexpr float kParticleDampingDefault = 0.96f;

struct Particle {
  /* 0x00 */ be<float> position[3];
  /* 0x0C */ be<float> velocity[3];  // per frame
  /* 0x18 */ be<float> colour[3];
  /* 0x24 */ be<float> life;  // dead once its sign bit is set
  /* 0x28 */ be<float> speed;  // smoothed length of the velocity
};
static_assert(offsetof(Particle, velocity) == 12);
static_assert(offsetof(Particle, colour) == 24);
static_assert(offsetof(Particle, life) == 36);
static_assert(offsetof(Particle, speed) == 40);
static_assert(sizeof(Particle) == 44);

struct ParticleBlock {
  /* 0x0000 */ Particle particles[kParticlesPerBlock];
  /* 0x1600 */ be<int32_t> count;
};
static_assert(offsetof(ParticleBlock, count) == 5632);
static_assert(sizeof(ParticleBlock) == 5636);

constexpr int32_t kMaxParticleForces = 16;
struct ParticleForceSet {
  /* 0x000 */ be<float> attractors[kMaxParticleForces][3];
  /* 0x0C0 */ be<float> repulsors[kMaxParticleForces][3];
  /* 0x180 */ be<float> repulsor_strengths[kMaxParticleForces];
  /* 0x1C0 */ be<int32_t> attractor_count;
  /* 0x1C4 */ be<int32_t> repulsor_count;

  static void Construct(ParticleForceSet* self);
};
static_assert(offsetof(ParticleForceSet, repulsors) == 192);
static_assert(offsetof(ParticleForceSet, repulsor_strengths) == 384);
static_assert(offsetof(ParticleForceSet, attractor_count) == 448);
static_assert(offsetof(ParticleForceSet, repulsor_count) == 452);
static_assert(sizeof(ParticleForceSet) == 456);

struct ParticleSystem;
struct ParticleWorkerRecord {
  /* 0x0 */ HandleSlot thread;
  /* 0x4 */ be<int32_t> index;  // also the hardware thread it runs on
  /* 0x8 */ gptr<ParticleSystem> owner;
};
static_assert(offsetof(ParticleWorkerRecord, index) == 4);
static_assert(offsetof(ParticleWorkerRecord, owner) == 8);
static_assert(sizeof(ParticleWorkerRecord) == 12);

// Values of `phase`: the workers wait before the frame while it is 0 and after their work while it is 1; 2 asks
// them to leave (tear-down only).
enum WorkerPhase : uint8_t { kPhaseParked = 0, kPhaseReleased = 1, kPhaseLeave = 2 };

struct ParticleSystem {
  /* 0x000 */ be<int32_t> block_count;
  /* 0x004 */ gptr<ParticleBlock> blocks;
  /* 0x008 */ gptr<be<int32_t>> order;  // an entry below block_count is a block in use, block_count + b a free one
  /* 0x00C */ be<int32_t> last_active;  // index in `order` of the last block in use
  /* 0x010 */ ParticleForceSet forces;
  /* 0x1D8 */ be<int32_t> work_counter;  // reset each frame; the particle pass splits the entries by worker instead
  /* 0x1DC */ ParticleWorkerRecord workers[kEffectWorkerCount];
  /* 0x224 */ HandleSlot mutex;  // guards phase and checkin_count
  /* 0x228 */ SemaphoreEventPair checkin_signal;  // the main thread waits here for check-ins
  /* 0x258 */ SemaphoreEventPair phase_signal;    // the workers wait here for changes of phase
  /* 0x288 */ uint8_t phase;
  /* 0x289 */ uint8_t pad[3];
  /* 0x28C */ be<int32_t> checkin_count;

  // ---- The manager and the frame hand-over (effect_workers.cpp) ----
  static void Startup();
  // The manager with its particle storage, lock, condition pairs and six running workers; 0 on failure.
  static uint32_t Create(int32_t block_count);
  static void Construct(ParticleSystem* self);
  // Stops and joins the workers that run, then frees the storage and closes the handles.
  static void Destruct(ParticleSystem* self);
  static void Delete(ParticleSystem* self);
  // The main thread's side of the frame: returns once all six workers have done the frame's work.
  static void Kick(ParticleSystem* self);

  // ---- Particles (particle_system.cpp) ----
  static void Add(ParticleSystem* self, const be<float>* position, const be<float>* velocity,
                  const be<float>* colour);
  static bool IsFull(const ParticleSystem* self);
  // One worker's particle pass.
  static void Update(ParticleSystem* self, ParticleWorkerRecord* record);
  // The kernel: reads all of src before it writes dst (the two may be one record).
  static void UpdateParticle(ParticleSystem* self, const Particle* src, Particle* dst, uint32_t streak,
                             uint32_t sprite);
  static void CollectForces(ParticleForceSet* forces);
  static void SortOrder(be<int32_t>* entries, int32_t count);
  static void SiftDown(be<int32_t>* entries, int32_t index, int32_t size);
  static int32_t FindLastActive(const ParticleSystem* self);
};
static_assert(offsetof(ParticleSystem, forces) == 0x10);
static_assert(offsetof(ParticleSystem, work_counter) == 0x1D8);
static_assert(offsetof(ParticleSystem, workers) == 0x1DC);
static_assert(offsetof(ParticleSystem, mutex) == 0x224);
static_assert(offsetof(ParticleSystem, checkin_signal) == 0x228);
static_assert(offsetof(ParticleSystem, phase_signal) == 0x258);
static_assert(offsetof(ParticleSystem, phase) == 0x288);
static_assert(offsetof(ParticleSystem, checkin_count) == 0x28C);
static_assert(sizeof(ParticleSystem) == 0x290);

// Vertex formats of the two quads per particle (GPU input, big-endian floats).
struct ParticleStreakVertex {
  /* 0x00 */ be<float> x, y, z, u;
  /* 0x10 */ be<float> r, g, b, v;
};
static_assert(sizeof(ParticleStreakVertex) == 32);
struct ParticleSpriteVertex {
  /* 0x00 */ be<float> x, y, u, v;
  /* 0x10 */ be<float> r, g, b;
};
static_assert(sizeof(ParticleSpriteVertex) == 28);
constexpr uint32_t kStreakBufferBytes = 0x400000;  // every particle of the system, 4 streak vertices each
constexpr uint32_t kSpriteBufferBytes = 0x380000;  // every particle, 4 sprite vertices each
static_assert(kStreakBufferBytes == uint32_t(kParticleCapacity) * 4 * sizeof(ParticleStreakVertex));
static_assert(kSpriteBufferBytes == uint32_t(kParticleCapacity) * 4 * sizeof(ParticleSpriteVertex));

// The worker w's buffer of frame slot s is entry s x 6 + w of each table.
using ParticleBufferTable = std::array<be<uint32_t>, kFrameSlots * kEffectWorkerCount>;
using ParticleCountTable = std::array<be<int32_t>, kEffectWorkerCount>;

extern vos::GuestGlobal<be<uint32_t>> g_particle_system;  // the one manager, 0 until created
extern vos::GuestGlobal<gptr<ParticleBufferTable>> g_particle_streak_buffers;
extern vos::GuestGlobal<gptr<ParticleBufferTable>> g_particle_sprite_buffers;
extern vos::GuestGlobal<be<int32_t>> g_frame_buffer_index;  // 0..2, advanced once per worker frame
extern vos::GuestGlobal<ParticleCountTable> g_particle_vertex_counts;  // particles each worker wrote this frame

extern vos::GuestGlobal<FloatRangeVariable> g_particle_damping;
extern vos::GuestGlobal<FloatRangeVariable> g_particle_streak_width;
extern vos::GuestGlobal<FloatRangeVariable> g_particle_streak_length;
extern vos::GuestGlobal<FlagVariable> g_particle_spare_flag;

// Main-thread entries of the game code.
void SpawnParticle(const be<float>* position, const be<float>* velocity, const be<float>* colour);
bool IsParticleSystemFull();

// Start-up: the two buffer tables, then the manager and its workers.
void CreateParticleSystem();
// Once per unpaused frame, between the grid's frame set-up and its end.
void StartWorkerFrame();
// Thread entry of every worker; returns only when the manager is torn down.
void WorkerThreadMain(ParticleWorkerRecord* record);

// Atomic fetch-and-add of one on a big-endian guest word; returns the new value.
int32_t ClaimNext(be<int32_t>* counter);

}  // namespace ozu
