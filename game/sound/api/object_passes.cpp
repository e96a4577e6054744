/*
 * Runs the per-update work on instances and the two-stage disposal of instances and definitions.
 * TickObjects and UpdateActiveObjects walk the same tick list through tick_next and hand each
 * eligible instance to its owner definition, which does the actual work. Stopped instances go back
 * to their owner through ReleaseOne, while definitions pass through a 128-slot ring that
 * QueueRelease fills and ProcessReleaseQueue drains, both under queue_lock. The event ring is read
 * one word at a time by PopEvent.
 */
#include <vector>

#include "sound/api/object_manager.h"
#include "sound/common/diagnostics.h"
#include "sound/common/guest_virtual.h"
#include "sound/core/sound_engine.h"
#include "sound/objects/locked_object.h"
#include "sound/objects/sound_object.h"
#include "vos/memory/guest_memory.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

namespace k = vos::kernel;

VOS_GUEST_GLOBAL(be<uint32_t>, g_activity_counter);
VOS_GUEST_GLOBAL(uint8_t, g_trace_update_once);
VOS_GUEST_GLOBAL(uint8_t, g_periodic_every_tick);
VOS_GUEST_TEXT(kEmptyName, "");

namespace {

// An uninitialised definition pointer as the console's debug heap fills it.
constexpr uint32_t kUninitialisedFill = 0xCDCDCDCD;
constexpr uint32_t kReleaseRingMask = kReleaseRingSize - 1;
constexpr uint32_t kEventRingMask = kEventRingSize - 1;

SoundObject* Obj(uint32_t instance) { return vos::GuestToHost<SoundObject>(instance); }
LockedObject* Definition(uint32_t definition) { return vos::GuestToHost<LockedObject>(definition); }

// A period of 0 would divide by zero: it counts as 1, every update a period boundary.
uint32_t Period(uint32_t period) { return period ? period : 1; }

// One slot stays empty so that equal indices can only mean an empty ring. With read 0 and write
// 127, (127 + 1) & 127 is 0, so the ring counts as full with 127 entries.
bool RingFull(SoundObjectManager* self) {
  return ((self->release_write + 1u) & kReleaseRingMask) == self->release_read;
}

// The owner frees the instance, and current_release_object names it only while that call runs. The
// instance should already carry kStateStopped.
void ReleaseOne(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t instance) {
  self->current_release_object = instance;
  SoundCheck(ctx, (Obj(instance)->state & kStateStopped) != 0);
  CallVirtual<void>(ctx, uint32_t(Obj(instance)->owner), LockedObjectSlot::FreeInstance, instance);
  self->current_release_object = 0u;
}

}  // namespace

uint32_t GetEmptyName() { return kEmptyName.guest(); }

// Held instances still get these passes; only paused ones are skipped. tick_next is read after the
// owner's calls, so those calls must leave the instance readable.
void SoundObjectManager::TickObjects(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t tick) {
  for (uint32_t instance = self->tick_head; instance;) {
    SoundObject* obj = Obj(instance);
    if (!obj->paused) {
      self->current_update_object = instance;
      LockedObject* owner = Definition(obj->owner);
      LockedObject::Update(ctx, owner, instance);
      // With a period of 4 the periodic pass runs on ticks 0, 4, 8 and so on.
      if (tick % Period(owner->update_period) == 0 || *g_periodic_every_tick)
        LockedObject::PeriodicUpdate(ctx, owner, instance);
    }
    instance = obj->tick_next;
  }
}

void SoundObjectManager::UpdateActiveObjects(vos::PPCContext& ctx, SoundObjectManager* self) {
  *g_activity_counter = 0u;
  for (uint32_t instance = self->tick_head; instance;) {
    SoundObject* obj = Obj(instance);
    LockedObject* owner = Definition(obj->owner);
    self->current_update_object = instance;
    if (self->profiling_enabled) Profiler::Begin(&self->profiler, owner->debug_name, 1);
    uint8_t paused = obj->paused != 0, held = obj->hold != 0;
    uint8_t was_paused = obj->was_paused != 0, was_held = obj->was_held != 0;
    // Each edge flag compares this pass with the previous one and so lasts a single pass. They are
    // worked out for paused and held instances too; otherwise the first pass after a resume would
    // have no earlier state to compare with.
    obj->hold_released = was_held && !held;
    obj->hold_set = !was_held && held;
    obj->resumed_edge = was_paused && !paused;
    obj->paused_edge = !was_paused && paused;
    obj->was_paused = paused;
    obj->was_held = held;
    if (!paused && !held) {
      obj->tick = vos::GuestToHost<SoundEngine>(*g_sound_engine)->update_tick;
      // Only the low 16 bits count, and the mask comes before Period so that 0x10000 becomes 1
      // rather than a zero divisor.
      uint16_t period = uint16_t(Period(owner->update_period & 0xFFFF));
      obj->period = period;
      uint16_t counter = uint16_t(obj->tick_counter + 1);
      // The counter stays in 0 to period - 1, and >= also brings it back after the period has
      // shrunk. With a period of 4, starting from 0, the phase runs 0.25, 0.5, 0.75, 0.
      if (counter >= period) counter = 0;
      obj->tick_counter = counter;
      float inverse = 1.0f / float(double(period));
      obj->inverse_period = inverse;
      obj->phase = float(double(counter)) * inverse;
      obj->render_kernel_memory = uint32_t(obj->state_area);
      // This scratch block is shared by every instance, so nothing left in it can be relied on
      // once another instance has been updated.
      obj->render_sample_memory = uint32_t(*g_render_scratch);
      obj->render_kernel_scratch = uint32_t(obj->kernel_scratch);
      LockedObject::UpdateActive(ctx, owner, instance);
    }
    if (self->profiling_enabled) Profiler::End(&self->profiler, owner->debug_name, 1);
    instance = obj->tick_next;
  }
  self->activity_count = uint32_t(*g_activity_counter);
  *g_trace_update_once = 0;
}

void SoundObjectManager::ReleaseStoppedObjects(vos::PPCContext& ctx, SoundObjectManager* self) {
  int32_t n = self->stopped.count;
  if (n <= 0) return;
  if (n > kStoppedWarningCount) SoundWarningF(ctx, "Sound objects: %d stopped instances released at once", n);
  // Count and data are read afresh on each turn, so an entry appended during a release is handled
  // in the same pass.
  for (int32_t i = 0; i < self->stopped.count; ++i)
    ReleaseOne(ctx, self, vos::GuestToHost<be<uint32_t>>(self->stopped.data)[i]);
  // Only the count is reset; the storage is kept for the next stops.
  self->stopped.count = 0;
}

void SoundObjectManager::ReleaseObject(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t instance) {
  ReleaseOne(ctx, self, instance);
}

uint32_t SoundObjectManager::QueueRelease(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t definition) {
  k::RtlEnterCriticalSection(&self->queue_lock);
  // Both values must be caught before the virtual call below, which would read a table through
  // them.
  if (definition == 0 || definition == kUninitialisedFill) {
    SoundCheck(ctx, false);
  } else if (RingFull(self)) {
    // Storing now would make the full ring read as empty and lose every definition in it.
    SoundCheck(ctx, false);
  } else {
    CallVirtual<void>(ctx, definition, LockedObjectSlot::ReleaseData);
    EnqueueRelease(ctx, self, definition);
  }
  k::RtlLeaveCriticalSection(&self->queue_lock);
  return 0;
}

// Takes no lock itself; QueueRelease and ProcessReleaseQueue call it with queue_lock held.
uint32_t SoundObjectManager::EnqueueRelease(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t definition) {
  if (RingFull(self)) {
    SoundCheck(ctx, false);
    return 0;
  }
  self->release_ring[self->release_write] = definition;
  self->release_write = (self->release_write + 1u) & kReleaseRingMask;
  return 1;
}

void SoundObjectManager::ProcessReleaseQueue(vos::PPCContext& ctx, SoundObjectManager* self) {
  // The game queues under queue_lock; the service pass takes it too, so the two never move release_write at
  // once.
  k::RtlEnterCriticalSection(&self->queue_lock);
  // The mask keeps the difference right after a wrap: write 3 and read 125 give 6 waiting.
  if (uint32_t waiting = (self->release_write - self->release_read) & kReleaseRingMask)
    SoundWarningF(ctx, "Sound objects: %u definitions waiting for release", waiting);
  // Busy definitions are set aside and queued again after the loop, in their old order. Putting
  // them back inside it would keep the ring from emptying, and the loop would spin for as long as
  // one stayed busy.
  std::vector<uint32_t> busy;
  while (self->release_read != self->release_write) {
    uint32_t read = self->release_read;
    uint32_t definition = self->release_ring[read];
    if (!definition) {
      SoundCheck(ctx, false);
    } else if (CallVirtual<uint32_t>(ctx, definition, LockedObjectSlot::BusyTest)) {
      busy.push_back(definition);
    } else {
      CallVirtual<uint32_t>(ctx, definition, LockedObjectSlot::Teardown);
      CallVirtual<uint32_t>(ctx, definition, LockedObjectSlot::DeletingDestructor, 1u);
    }
    self->release_ring[read] = 0u;
    self->release_read = (read + 1u) & kReleaseRingMask;
  }
  for (uint32_t definition : busy) EnqueueRelease(ctx, self, definition);
  k::RtlLeaveCriticalSection(&self->queue_lock);
}

// On an empty ring `out` is left untouched. After slot 1023 the read index wraps to 0.
uint32_t SoundObjectManager::PopEvent(vos::PPCContext& ctx, SoundObjectManager* self, be<uint32_t>* out) {
  k::RtlEnterCriticalSection(&self->release_lock);
  bool empty = self->event_write == self->event_read;
  k::RtlLeaveCriticalSection(&self->release_lock);
  if (empty) return 0;
  uint32_t read = self->event_read;
  *out = uint32_t(self->event_ring[read & kEventRingMask]);
  self->event_read = (read + 1u) & kEventRingMask;
  return 1;
}

// The total of the last finished active pass, since the running counter is copied here only at the
// end of UpdateActiveObjects.
uint32_t SoundObjectManager::GetActivityCount(SoundObjectManager* self) { return self->activity_count; }
uint32_t SoundObjectManager::GetStatistic1(SoundObjectManager* self) { return self->statistics[0]; }
uint32_t SoundObjectManager::GetStatistic2(SoundObjectManager* self) { return self->statistics[1]; }
uint32_t SoundObjectManager::GetStatistic3(SoundObjectManager* self) { return self->statistics[2]; }

VOS_GUEST_FUNCTION(GetEmptyName);
VOS_GUEST_FUNCTION(SoundObjectManager::ReleaseObject);
VOS_GUEST_FUNCTION(SoundObjectManager::EnqueueRelease);
VOS_GUEST_FUNCTION(SoundObjectManager::PopEvent);
VOS_GUEST_FUNCTION(SoundObjectManager::GetActivityCount);
VOS_GUEST_FUNCTION(SoundObjectManager::GetStatistic1);
VOS_GUEST_FUNCTION(SoundObjectManager::GetStatistic2);
VOS_GUEST_FUNCTION(SoundObjectManager::GetStatistic3);

}  // namespace ozu
