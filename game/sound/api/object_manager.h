// The sound object manager, embedded in the engine: the playing and tick lists of instances, the stopped
// instances waiting for release, the definitions waiting for destruction, the lock of every instance's state
// word, the update profiler; the object commands the engine's update carries out and the public operations that
// post them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sound/api/profiler.h"
#include "sound/common/sound_kinds.h"
#include "vos/base/byte_order.h"
#include "vos/kernel/critical_section.h"
#include "vos/memory/guest_global.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;

struct LockedObject;

// A growable array of guest pointers whose storage comes from the guest operator new[].
struct PointerArray {
  /* 0x00 */ be<uint32_t> data;
  /* 0x04 */ be<int32_t> capacity;
  /* 0x08 */ be<int32_t> count;

  // 1, or 0 when the storage could not be had (the array is unchanged). Never shrinks; 0 or less frees it.
  static uint32_t Reserve(vos::PPCContext& ctx, PointerArray* self, int32_t capacity, int32_t count);
};
static_assert(sizeof(PointerArray) == 12);

// Object command codes (opcode 4) and their payload sizes.
enum class ObjectCommand : uint32_t {
  Start = 0,
  Stop = 1,
  ConnectStateA = 2,
  ConnectStateB = 3,
  ConnectStateC = 4,
  ConnectStateD = 5,
  ConnectValue = 6,
  ConnectEvent = 7,
  DisconnectStateA = 8,
  DisconnectStateB = 9,
  DisconnectStateC = 10,
  DisconnectStateD = 11,
  DisconnectValue = 12,
  DisconnectEvent = 13,
  Pause = 14,
  Resume = 15,
};
constexpr uint32_t kObjectCommandOpcode = uint32_t(SoundOpcode::kObjectCommand);
constexpr uint32_t kObjectCommandCount = 16;
constexpr uint32_t ObjectCommandSize(uint32_t code) { return code <= 1 || code >= 14 ? 8 : code <= 7 ? 24 : 16; }

// The manager's table: the cue layer's operations in its order.
enum class SoundObjectManagerSlot : uint32_t {
  DeletingDestructor = 0,
  LoadDefinition = 1,
  DestroyBank = 2,  // QueueRelease
  SetPaused = 3,
  ConnectMain = 4,      // ConnectStateA
  ConnectAux = 5,       // ConnectStateB
  DisconnectMain = 6,   // DisconnectStateA
  DisconnectAux = 7,    // DisconnectStateB
};

constexpr uint32_t kEventRingSize = 1024;
constexpr uint32_t kReleaseRingSize = 128;
constexpr int32_t kStoppedInitialCapacity = 1024;

struct SoundObjectManager {
  /* 0x0000 */ be<uint32_t> table;
  /* 0x0004 */ be<uint32_t> playing_head;
  /* 0x0008 */ be<uint32_t> playing_tail;
  /* 0x000C */ be<uint32_t> tick_head;
  /* 0x0010 */ be<uint32_t> tick_tail;
  /* 0x0014 */ be<uint32_t> event_ring[kEventRingSize];
  /* 0x1014 */ PointerArray stopped;
  /* 0x1020 */ be<uint32_t> release_ring[kReleaseRingSize];
  /* 0x1220 */ be<uint32_t> event_read;
  /* 0x1224 */ be<uint32_t> event_write;
  /* 0x1228 */ be<uint32_t> release_read;
  /* 0x122C */ be<uint32_t> release_write;
  /* 0x1230 */ be<uint32_t> current_update_object;
  /* 0x1234 */ be<uint32_t> current_release_object;
  /* 0x1238 */ be<uint32_t> activity_count;
  /* 0x123C */ be<uint32_t> statistics[3];
  /* 0x1248 */ be<uint32_t> render_block_size;
  /* 0x124C */ vos::kernel::CriticalSection release_lock;
  /* 0x1268 */ vos::kernel::CriticalSection state_lock;
  /* 0x1284 */ uint8_t profiling_enabled;
  /* 0x1285 */ uint8_t pad_a[3];
  /* 0x1288 */ Profiler profiler;
  /* 0x9698 */ vos::kernel::CriticalSection queue_lock;
  /* 0x96B4 */ uint8_t pad_b[4];

  static void Construct(vos::PPCContext& ctx, SoundObjectManager* self);
  static void Destruct(vos::PPCContext& ctx, SoundObjectManager* self);
  static SoundObjectManager* DeletingDestructor(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t flags);
  // Clears the rings, makes the process-wide render scratch block once and keeps the block size.
  static void InitRenderState(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t block_size);

  // The engine's update: object commands (opcode 4).
  static void ExecuteObjectCommand(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t payload, uint32_t size);
  static void StartObject(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t instance);
  static void StopObject(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t instance);
  static void PauseObject(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t instance);
  static void ResumeObject(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t instance);
  static void AddToTickList(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t instance);
  static void RemoveFromTickList(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t instance);
  // With release_lock held. 0, or 1 when the array could not grow and the instance was not kept.
  static uint32_t PushStopped(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t instance);

  // Public operations: each posts its command and returns the post's result (0 when refused).
  static uint32_t Play(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t instance);
  static uint32_t Stop(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t instance);
  static uint32_t SetPaused(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t instance, uint8_t paused);
  static uint32_t ConnectStateA(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t a, uint32_t b, uint32_t c,
                                uint32_t d);
  static uint32_t ConnectStateB(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t a, uint32_t b, uint32_t c,
                                uint32_t d);
  static uint32_t ConnectStateC(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t a, uint32_t b, uint32_t c,
                                uint32_t d);
  static uint32_t ConnectStateD(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t a, uint32_t b, uint32_t c,
                                uint32_t d);
  static uint32_t ConnectValue(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t a, uint32_t b, uint32_t c,
                               uint32_t d);
  static uint32_t ConnectEvent(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t a, uint32_t b, uint32_t c,
                               uint32_t d);
  static uint32_t DisconnectStateA(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t x, uint32_t y);
  static uint32_t DisconnectStateB(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t x, uint32_t y);
  static uint32_t DisconnectStateC(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t x, uint32_t y);
  static uint32_t DisconnectStateD(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t x, uint32_t y);
  static uint32_t DisconnectValue(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t x, uint32_t y);
  static uint32_t DisconnectEvent(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t x, uint32_t y);
  // The same work at once, on the engine's thread.
  static void ConnectStateNowA(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t a, uint32_t b, uint32_t c,
                               uint32_t d);
  static void ConnectStateNowB(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t a, uint32_t b, uint32_t c,
                               uint32_t d);
  static void ConnectStateNowC(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t a, uint32_t b, uint32_t c,
                               uint32_t d);
  static void ConnectStateNowD(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t a, uint32_t b, uint32_t c,
                               uint32_t d);
  static void ConnectValueNow(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t a, uint32_t b, uint32_t c,
                              uint32_t d);
  static void ConnectEventNow(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t a, uint32_t b, uint32_t c,
                              uint32_t d);
  static void DisconnectStateNow(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t x, uint32_t y);
  static void DisconnectValueNow(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t x, uint32_t y);
  static void DisconnectEventNow(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t x, uint32_t y);
  static uint8_t IsPaused(SoundObjectManager* self, uint32_t instance);
  static uint8_t SetHold(SoundObjectManager* self, uint32_t instance, uint8_t value);
  static uint8_t GetHold(SoundObjectManager* self, uint32_t instance);

  // Definitions.
  static uint32_t CreateDefinition(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t name,
                                   uint32_t update_period);
  static uint32_t LoadDefinition(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t file_name, uint32_t name,
                                 uint32_t build_argument, uint32_t update_period);

  // The update passes over the tick list: the per-update and (on period boundaries) periodic passes of every
  // instance not paused, then the active pass of every instance neither paused nor held.
  static void TickObjects(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t tick);
  static void UpdateActiveObjects(vos::PPCContext& ctx, SoundObjectManager* self);
  // With release_lock held: every stopped instance goes back to its definition.
  static void ReleaseStoppedObjects(vos::PPCContext& ctx, SoundObjectManager* self);
  static void ReleaseObject(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t instance);
  // Definitions waiting for destruction: queued after they gave up their data, destroyed by the first service
  // pass that finds them idle. A full ring (127 waiting) refuses the definition, which stays as it was.
  static uint32_t QueueRelease(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t definition);
  static uint32_t EnqueueRelease(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t definition);
  static void ProcessReleaseQueue(vos::PPCContext& ctx, SoundObjectManager* self);
  // 1 with the next event word stored at `out`, 0 when the ring is empty.
  static uint32_t PopEvent(vos::PPCContext& ctx, SoundObjectManager* self, be<uint32_t>* out);
  static uint32_t GetActivityCount(SoundObjectManager* self);
  static uint32_t GetStatistic1(SoundObjectManager* self);
  static uint32_t GetStatistic2(SoundObjectManager* self);
  static uint32_t GetStatistic3(SoundObjectManager* self);
};
static_assert(offsetof(SoundObjectManager, playing_head) == 4);
static_assert(offsetof(SoundObjectManager, tick_head) == 12);
static_assert(offsetof(SoundObjectManager, event_ring) == 20);
static_assert(offsetof(SoundObjectManager, stopped) == 4116);
static_assert(offsetof(SoundObjectManager, release_ring) == 4128);
static_assert(offsetof(SoundObjectManager, event_read) == 4640);
static_assert(offsetof(SoundObjectManager, release_write) == 4652);
static_assert(offsetof(SoundObjectManager, current_update_object) == 4656);
static_assert(offsetof(SoundObjectManager, activity_count) == 4664);
static_assert(offsetof(SoundObjectManager, render_block_size) == 4680);
static_assert(offsetof(SoundObjectManager, release_lock) == 4684);
static_assert(offsetof(SoundObjectManager, state_lock) == 4712);
static_assert(offsetof(SoundObjectManager, profiling_enabled) == 4740);
static_assert(offsetof(SoundObjectManager, profiler) == 4744);
static_assert(offsetof(SoundObjectManager, queue_lock) == 38552);
static_assert(sizeof(SoundObjectManager) == 38584);
static_assert(alignof(SoundObjectManager) == 4);

extern vos::GuestGlobal<be<uint32_t>> g_render_scratch;
// DSP objects processed in the current active update (the signal-processing layer counts them).
extern vos::GuestGlobal<be<uint32_t>> g_activity_counter;
// Debug switches set only from outside the engine: a one-update trace, and every tick a period boundary.
extern vos::GuestGlobal<uint8_t> g_trace_update_once;
extern vos::GuestGlobal<uint8_t> g_periodic_every_tick;
// More stopped instances than this in one release pass is reported.
constexpr int32_t kStoppedWarningCount = 50;
// The engine's constant empty name.
uint32_t GetEmptyName();
// Read only by the debug line of instance creation.
extern vos::GuestGlobal<be<uint32_t>> g_instance_debug_word;
extern vos::GuestVTable kSoundObjectManagerVTable;

}  // namespace ozu
