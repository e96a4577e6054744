/*
 * Changes the state bits of a sound instance under its manager's lock, clears the header of a
 * fresh instance, and keeps a definition's started and paused counts with atomic adds.
 */
#include "sound/objects/sound_object.h"

#include "sound/api/object_manager.h"
#include "sound/core/sound_thread.h"
#include "sound/objects/locked_object.h"
#include "vos/memory/guest_memory.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

namespace {
// The lock is reached from instance to definition to manager, so instances under one manager share
// it. It is looked up again on leaving, so owner and manager must not change in between.
vos::kernel::CriticalSection* StateLock(SoundObject* self) {
  auto* owner = vos::GuestToHost<LockedObject>(self->owner);
  return &vos::GuestToHost<SoundObjectManager>(owner->manager)->state_lock;
}
}  // namespace

void SoundObject::SetStateFlags(vos::PPCContext& ctx, SoundObject* self, uint32_t bits) {
  vos::kernel::RtlEnterCriticalSection(StateLock(self));
  // Reading and writing back are separate steps; without the lock, a concurrent change to another
  // bit could be lost.
  self->state = self->state | bits;
  vos::kernel::RtlLeaveCriticalSection(StateLock(self));
}

void SoundObject::ClearStateFlags(vos::PPCContext& ctx, SoundObject* self, uint32_t bits) {
  vos::kernel::RtlEnterCriticalSection(StateLock(self));
  // Clears only the given bits: state 6 with bits 2 becomes 4.
  self->state = self->state & ~bits;
  vos::kernel::RtlLeaveCriticalSection(StateLock(self));
}

// Takes no lock. Tick, period, phase, edge bytes and render words also keep their contents.
void SoundObject::ResetHeader(SoundObject* self) {
  self->reserved_a = 0;
  self->hold_released = 0;
  self->hold_set = 0;
  self->paused = 0;
  self->was_paused = 0;
  self->hold = 0;
  self->was_held = 0;
  self->in_tick_list = 0;
  self->slot_area = 0u;
  self->state_area = 0u;
  self->kernel_scratch = 0u;
  self->slot_area_size = 0u;
  self->state_area_size = 0u;
  self->kernel_scratch_size = 0u;
  self->reserved_b = 0u;
}

void LockedObject::IncRef(vos::PPCContext& ctx, LockedObject* self) {
  AtomicAdd(ctx, vos::HostToGuest(&self->started_count), 1);
}
void LockedObject::DecRef(vos::PPCContext& ctx, LockedObject* self) {
  // Adding 0xFFFFFFFF subtracts one by unsigned wraparound: 3 becomes 2.
  AtomicAdd(ctx, vos::HostToGuest(&self->started_count), uint32_t(-1));
}
void LockedObject::IncUseCount(vos::PPCContext& ctx, LockedObject* self) {
  AtomicAdd(ctx, vos::HostToGuest(&self->paused_count), 1);
}
void LockedObject::DecUseCount(vos::PPCContext& ctx, LockedObject* self) {
  // A count read as zero is left alone, where DecRef would wrap it to 0xFFFFFFFF.
  if (self->paused_count == 0u) return;
  AtomicAdd(ctx, vos::HostToGuest(&self->paused_count), uint32_t(-1));
}

VOS_GUEST_FUNCTION(SoundObject::SetStateFlags);
VOS_GUEST_FUNCTION(SoundObject::ClearStateFlags);
VOS_GUEST_FUNCTION(SoundObject::ResetHeader);
VOS_GUEST_FUNCTION(LockedObject::IncRef);
VOS_GUEST_FUNCTION(LockedObject::DecRef);
VOS_GUEST_FUNCTION(LockedObject::IncUseCount);
VOS_GUEST_FUNCTION(LockedObject::DecUseCount);

}  // namespace ozu
