/*
 * Prepares a render-graph object's memory. Construct fills the base record with both one-time
 * flags clear; later AssignMemory gives the object its range of sample memory and
 * ReserveKernelScratch adds up what its kernels need. Both take a cursor and return the advanced
 * one, so a caller chains them over its objects and reads the total from the last result.
 */
#include "sound/objects/dsp_object.h"

#include "sound/common/sound_kinds.h"
#include "vos/memory/guest_heap.h"
#include "vos/memory/guest_memory.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

using vos::GuestEntry;

VOS_GUEST_GLOBAL(be<uint32_t>, g_live_dsp_objects);

namespace {
constexpr uint32_t kResamplerKernelCode = uint32_t(KernelKind::kResampler);
// The scratch pass stores a scratch index only in kernels of this kind.
constexpr uint32_t kChannelMixKernelCode = uint32_t(KernelKind::kBlockDelay);
}  // namespace

void SoundDspObject::Construct(SoundDspObject* self, uint32_t name, uint32_t channel_count) {
  self->table = kSoundDspObjectVTable.guest();
  *g_live_dsp_objects = *g_live_dsp_objects + 1;
  self->reserved_b = 1;
  // With a count of 0 the kernel table is not read, so its offset may stay unset until kernels are
  // added.
  self->kernel_count = 0;
  self->memory_assigned = 0;
  self->scratch_reserved = 0;
  self->frame_stamp = kInitialFrameStamp;
  self->reserved_c = 0u;
  self->channel_count = channel_count;
  self->buffer_index = 0u;
  self->name = name;
  self->sounding = 0;
  self->block_cleared = 0;
}

void SoundDspObject::Destruct(SoundDspObject* self) {
  // The base table goes back in, so a slot call from here on reaches the base functions.
  self->table = kSoundDspObjectVTable.guest();
  *g_live_dsp_objects = *g_live_dsp_objects - 1;
}

SoundDspObject* SoundDspObject::DeletingDestructor(vos::PPCContext& ctx, SoundDspObject* self, uint32_t flags) {
  Destruct(self);
  // Bit 0 asks for the memory to be freed too; the object must then come from the guest heap, and
  // the returned pointer no longer refers to a live object.
  if (flags & 1) vos::GuestDelete(vos::HostToGuest(self));
  return self;
}

uint32_t SoundDspObject::AssignMemory(vos::PPCContext& ctx, SoundDspObject* self, uint32_t context,
                                      uint32_t cursor) {
  // An object reached a second time keeps its first range and leaves the cursor alone.
  if (self->memory_assigned) return cursor;
  self->buffer_index = cursor;
  self->memory_assigned = 1;
  // A channel takes 256 floats: with the cursor at 512, a 2-channel object starts at 512 and
  // returns 1024.
  return cursor + (uint32_t(self->channel_count) << 8);
}

uint32_t SoundDspObject::ReserveKernelScratch(vos::PPCContext& ctx, SoundDspObject* self, uint32_t context,
                                              uint32_t cursor) {
  if (self->scratch_reserved) return cursor;
  uint32_t kernel_memory = *vos::GuestToHost<be<uint32_t>>(context + 20);
  uint32_t table = vos::HostToGuest(self) + self->kernel_table_offset;
  for (uint32_t i = 0; i < self->kernel_count; ++i) {
    auto* entry = vos::GuestToHost<KernelChainEntry>(table + 8 * i);
    // An empty entry is skipped before its state offset is used.
    if (entry->code == kEmptyKernelEntry) continue;
    auto* kernel = vos::GuestToHost<DspKernelHeader>(kernel_memory + entry->state_offset);
    uint32_t blocks = kernel->block_count + 1;
    uint32_t channels = kernel->channel_count;
    if (kernel->code == kResamplerKernelCode) {
      cursor = 2 * (cursor + 128 * blocks * channels);
    } else if (kernel->code == kChannelMixKernelCode) {
      // The index is stored before the cursor moves, so it marks the start of this kernel's share,
      // counted in floats.
      kernel->scratch_index = cursor;
      cursor = 2 * (cursor + 512 * blocks * channels);
    }
  }
  self->scratch_reserved = 1;
  return cursor;
}

VOS_GUEST_FUNCTION(SoundDspObject::DeletingDestructor);
VOS_GUEST_FUNCTION(SoundDspObject::AssignMemory);
VOS_GUEST_FUNCTION(SoundDspObject::ReserveKernelScratch);

// The order must match the numbers in SoundDspObjectSlot, since calls pick a function by its
// position.
VOS_GUEST_VTABLE(kSoundDspObjectVTable,
                 &GuestEntry<&SoundDspObject::DeletingDestructor>,
                 &GuestEntry<&SoundDspObject::AssignMemory>,
                 &GuestEntry<&SoundDspObject::ReserveKernelScratch>);

}  // namespace ozu
