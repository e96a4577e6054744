/*
 * Creates the particle system with its two tables of vertex buffers and runs the once-a-frame
 * hand-over to the worker threads. CreateParticleSystem must succeed before StartWorkerFrame is
 * called; the frame call picks the next buffer slot and enters Kick, which returns after every
 * worker has finished its share. Main thread and workers share one mutex, a phase and a check-in
 * count: the workers add to the count, the main thread waits for it, resets it and then changes
 * the phase. Teardown uses the same count to be sure that the running workers are parked before it
 * sends them away.
 */
#include "effects/effect_workers.h"

#include <fmt/format.h>

#include <string>

#include "effects/background_grid.h"
#include "effects/effect_pool.h"
#include "effects/particle_system.h"
#include "effects/popup_texts.h"
#include "effects/starfield.h"
#include "shaders/gpu_resources.h"
#include "shaders/graphics_device_handle.h"
#include "vos/gpu/graphics_device.h"
#include "vos/kernel/system_library.h"
#include "vos/memory/guest_heap.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

namespace k = vos::kernel;

VOS_GUEST_GLOBAL(be<uint32_t>, g_particle_system);
VOS_GUEST_GLOBAL(gptr<ParticleBufferTable>, g_particle_streak_buffers);
VOS_GUEST_GLOBAL(gptr<ParticleBufferTable>, g_particle_sprite_buffers);
VOS_GUEST_GLOBAL(be<int32_t>, g_frame_buffer_index);
VOS_GUEST_GLOBAL(ParticleCountTable, g_particle_vertex_counts);

namespace {

// Without its buffers or its six workers the frame hand-over would write through null buffers or wait for ever.
[[noreturn]] void StartupFailed(const char* what) {
  std::string text = fmt::format("Particle system: {}; the game cannot run without it", what);
  k::ShowFatalErrorAndExit(text.c_str());
}

}  // namespace

// Adds 1 to a big-endian counter atomically and returns the new value, so a counter reset to 0
// hands out 1 first, not 0. Two threads cannot get the same number between resets.
int32_t ClaimNext(be<int32_t>* counter) {
  auto* word = reinterpret_cast<uint32_t*>(counter);
  uint32_t raw = __atomic_load_n(word, __ATOMIC_RELAXED);
  for (;;) {
    // The add has to be done in host order: the stored bytes 00 00 00 FF must become 00 00 01 00.
    // When the exchange fails, it reloads raw with the current word, so the next round starts from
    // the fresh value.
    uint32_t next = vos::ByteSwap(uint32_t(vos::ByteSwap(raw) + 1));
    if (__atomic_compare_exchange_n(word, &raw, next, true, __ATOMIC_ACQ_REL, __ATOMIC_RELAXED))
      return int32_t(vos::ByteSwap(next));
  }
}

void CreateParticleSystem() {
  uint32_t streak = vos::GuestNew(sizeof(ParticleBufferTable));
  uint32_t sprite = vos::GuestNew(sizeof(ParticleBufferTable));
  if (!streak || !sprite) StartupFailed("no memory for the vertex-buffer tables");
  *g_particle_streak_buffers = streak;
  *g_particle_sprite_buffers = sprite;
  for (be<uint32_t>& entry : **g_particle_streak_buffers) {
    entry = CreateVertexBuffer(kStreakBufferBytes);
    if (entry == 0u) StartupFailed("a streak vertex buffer cannot be created");
  }
  for (be<uint32_t>& entry : **g_particle_sprite_buffers) {
    entry = CreateVertexBuffer(kSpriteBufferBytes);
    if (entry == 0u) StartupFailed("a sprite vertex buffer cannot be created");
  }
  ParticleSystem::Startup();
  // Startup reports nothing itself; a failed Create leaves 0 in the global, and this is where that
  // is noticed.
  if (*g_particle_system == 0u) StartupFailed("the manager, its storage or its workers cannot be created");
}

void ParticleSystem::Startup() { *g_particle_system = Create(kParticleBlockCount); }

// Zeroes the handles and pointers that Destruct looks at, so a system given up half-way through
// Create can still be torn down. The phase must be parked before the first thread starts, because
// a worker reads it right after its first check-in.
void ParticleSystem::Construct(ParticleSystem* self) {
  self->block_count = 0;
  self->blocks = 0u;
  self->order = 0u;
  self->last_active = 0;
  ParticleForceSet::Construct(&self->forces);
  self->work_counter = 0;
  for (ParticleWorkerRecord& w : self->workers) {
    w.thread = 0u;
    w.index = 0;
    w.owner = 0u;
  }
  self->mutex = 0u;
  SemaphoreEventPair::Clear(&self->checkin_signal);
  SemaphoreEventPair::Clear(&self->phase_signal);
  self->phase = kPhaseParked;
  self->checkin_count = 0;
}

// Returns the guest address, or 0 after undoing whatever had been built. Each step runs only while
// ok holds, so the first failure skips the rest and ends in Delete.
uint32_t ParticleSystem::Create(int32_t block_count) {
  uint32_t address = vos::GuestNew(sizeof(ParticleSystem));
  if (!address) return 0;
  auto* self = vos::GuestToHost<ParticleSystem>(address);
  Construct(self);
  uint32_t blocks = vos::GuestNew(uint32_t(block_count) * sizeof(ParticleBlock));
  if (blocks) {
    auto* b = vos::GuestToHost<ParticleBlock>(blocks);
    for (int32_t i = 0; i < block_count; ++i) {
      for (Particle& p : b[i].particles)
        for (int j = 0; j < 3; ++j) {
          p.position[j] = 0.0f;
          p.velocity[j] = 0.0f;
        }
      b[i].count = 0;
    }
  }
  self->blocks = blocks;
  bool ok = blocks != 0;
  if (ok) {
    uint32_t order = vos::GuestNew(uint32_t(block_count) * 4);
    self->order = order;
    ok = order != 0;
  }
  uint32_t mutex_slot = vos::HostToGuest(&self->mutex);
  ok = ok && MutexCreate(&self->mutex) && SemaphoreEventPair::Init(&self->checkin_signal, mutex_slot) &&
       SemaphoreEventPair::Init(&self->phase_signal, mutex_slot);
  if (ok) {
    self->block_count = block_count;
    self->last_active = 0;
    be<int32_t>* order = self->order.get();
    order[0] = 0;
    // With 4 blocks the order list starts as 0, 5, 6, 7: block 0 is entered plainly, the others
    // with block_count added.
    for (int32_t i = 1; i < block_count; ++i) order[i] = i + block_count;
    uint32_t entry = vos::GuestAddressOf<&WorkerThreadMain>();
    for (uint32_t i = 0; i < kEffectWorkerCount && ok; ++i) {
      ParticleWorkerRecord& w = self->workers[i];
      w.index = int32_t(i);
      // Index and owner must be written before the thread starts. The worker finds the system
      // through this record, since g_particle_system is not set until Create has returned.
      w.owner = address;
      ThreadCreateOnce(&w.thread, entry, vos::HostToGuest(&w), 0);
      // A handle of 0 ends the loop; Destruct counts the non-zero handles and so waits for just
      // the workers that did start.
      ok = w.thread != 0u;
    }
  }
  if (ok) return address;
  Delete(self);
  return 0;
}

// Must not overlap Kick, because both wait on and depend on the same check-in count. With no
// thread started the mutex is left alone, as it may never have been created.
void ParticleSystem::Destruct(ParticleSystem* self) {
  // Workers that run are asked to leave once all of them have parked, and joined before anything they use goes.
  bool any = false;
  for (const ParticleWorkerRecord& w : self->workers) any = any || w.thread != 0u;
  if (any) {
    int32_t running = 0;
    // If thread creation stopped after 3 of the workers, waiting for the full number would never
    // end, so the target here is 3.
    for (const ParticleWorkerRecord& w : self->workers) running += w.thread != 0u ? 1 : 0;
    MutexLock(&self->mutex);
    while (self->checkin_count < running) SemaphoreEventPair::WaitInfinite(&self->checkin_signal);
    self->phase = kPhaseLeave;
    SemaphoreEventPair::Release(&self->phase_signal);
    MutexUnlock(&self->mutex);
    // Joined after the mutex is released: a leaving worker needs that mutex to get out of its wait
    // and to reach its own unlock.
    for (const ParticleWorkerRecord& w : self->workers)
      if (w.thread != 0u) k::WaitForObjectWrapper(w.thread, k::kWaitInfinite, 0);
  }
  vos::GuestDelete(self->blocks.guest());
  vos::GuestDelete(self->order.guest());
  self->blocks = 0u;
  self->order = 0u;
  SemaphoreEventPair::Destroy(&self->phase_signal);
  SemaphoreEventPair::Destroy(&self->checkin_signal);
  CloseHandleSlot(&self->mutex);
  for (int i = int(kEffectWorkerCount) - 1; i >= 0; --i) ThreadCloseNoWait(&self->workers[i].thread);
}

void ParticleSystem::Delete(ParticleSystem* self) {
  if (!self) return;
  Destruct(self);
  vos::GuestDelete(vos::HostToGuest(self));
}

void StartWorkerFrame() {
  *g_frame_buffer_index = (*g_frame_buffer_index + 1) % int32_t(kFrameSlots);
  ParticleSystem::Kick(vos::GuestToHost<ParticleSystem>(*g_particle_system));
}

// One frame as the main thread sees it: wait until all are parked, release them, wait until all
// are done, park them again. It blocks for the whole of the workers' frame.
void ParticleSystem::Kick(ParticleSystem* self) {
  vos::gpu::GraphicsDevice::SubmitPendingCommands(GraphicsDeviceHandle());
  CollectForces(&self->forces);
  // No worker is inside RunWorkerFrame at this point, as the previous Kick waited for the second
  // check-in. Forces and counter are therefore complete before anyone is released.
  self->work_counter = 0;
  MutexLock(&self->mutex);
  while (self->checkin_count < int32_t(kEffectWorkerCount)) SemaphoreEventPair::WaitInfinite(&self->checkin_signal);
  // Zeroed under the mutex before the phase changes; a count left at its full value would let the
  // second wait pass before any work was done.
  self->checkin_count = 0;
  self->phase = kPhaseReleased;
  SemaphoreEventPair::Release(&self->phase_signal);
  while (self->checkin_count < int32_t(kEffectWorkerCount)) SemaphoreEventPair::WaitInfinite(&self->checkin_signal);
  self->checkin_count = 0;
  self->phase = kPhaseParked;
  SemaphoreEventPair::Release(&self->phase_signal);
  MutexUnlock(&self->mutex);
  // Runs without the mutex: every worker has finished its frame work and cannot start more until
  // the next Kick.
  SortOrder(self->order.get(), self->block_count);
  self->last_active = FindLastActive(self);
}

// Each round checks in twice, once when ready and once when done. The mutex is held around the
// phase and the count but not during the frame's work, so the workers run side by side.
void WorkerThreadMain(ParticleWorkerRecord* record) {
  k::SetThreadAffinityWrapper(k::kCurrentThreadHandle, uint32_t(int32_t(record->index)));
  ParticleSystem* owner = record->owner.get();
  MutexLock(&owner->mutex);
  for (;;) {
    owner->checkin_count = owner->checkin_count + 1;
    SemaphoreEventPair::Release(&owner->checkin_signal);
    while (owner->phase == kPhaseParked) SemaphoreEventPair::WaitInfinite(&owner->phase_signal);
    if (owner->phase == kPhaseLeave) break;
    MutexUnlock(&owner->mutex);
    RunWorkerFrame(owner, record);
    MutexLock(&owner->mutex);
    // The second check-in is followed by a wait for the phase to leave released. Without it a
    // quick worker would come round, still find the phase released and run the same frame twice.
    owner->checkin_count = owner->checkin_count + 1;
    SemaphoreEventPair::Release(&owner->checkin_signal);
    while (owner->phase == kPhaseReleased) SemaphoreEventPair::WaitInfinite(&owner->phase_signal);
    if (owner->phase == kPhaseLeave) break;
    MutexUnlock(&owner->mutex);
    MutexLock(&owner->mutex);
  }
  MutexUnlock(&owner->mutex);
}

void RunWorkerFrame(ParticleSystem* owner, ParticleWorkerRecord* record) {
  ParticleSystem::Update(owner, record);
  BackgroundGrid::WorkerUpdate();
  // The steps below take no share index, so a single worker runs them, once a frame, while the
  // others may still be busy with particles and grid.
  if (record->index == 0) {
    UpdateEffectPool();
    PopupTexts::AdvanceRing();
    Starfield::Update();
  }
}

VOS_GUEST_FUNCTION(CreateParticleSystem);
VOS_GUEST_FUNCTION(ParticleSystem::Startup);
VOS_GUEST_FUNCTION(ParticleSystem::Create);
VOS_GUEST_FUNCTION(ParticleSystem::Construct);
VOS_GUEST_FUNCTION(ParticleSystem::Destruct);
VOS_GUEST_FUNCTION(ParticleSystem::Delete);
VOS_GUEST_FUNCTION(ParticleSystem::Kick);
VOS_GUEST_FUNCTION(StartWorkerFrame);
VOS_GUEST_FUNCTION(WorkerThreadMain);
VOS_GUEST_FUNCTION(RunWorkerFrame);

}  // namespace ozu
