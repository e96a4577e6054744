/*
 * Builds and runs a render-graph object that feeds externally mixed sound into the graph. Init
 * lays out the object and its trailing kernel table in memory sized by GetSize. Then, each frame,
 * ReadInputs moves the input buffer into the context's block pool and marks the object sounding,
 * which StampFrame and DebugDump later read. Graph code reaches these operations through the guest
 * table at the end.
 */
#include "sound/api/voice_object.h"

#include <cstring>

#include "sound/common/diagnostics.h"
#include "sound/common/run_context.h"
#include "vos/memory/guest_heap.h"
#include "vos/memory/guest_memory.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

using vos::GuestEntry;

namespace {
BlockContext* Context(uint32_t context) { return vos::GuestToHost<BlockContext>(context); }
}  // namespace

uint32_t VoiceObject::GetSize(uint32_t channel_count, uint32_t kernel_count) {
  // 59 is the 44-byte header plus 15 for rounding up: 2 kernels give 16 + 59 = 75, masked to 64.
  return (8 * (kernel_count & 0xFFFF) + 59) & ~15u;
}

VoiceObject* VoiceObject::Init(VoiceObject* self, uint32_t name, uint32_t channel_count, uint32_t kernel_count) {
  SoundDspObject::Construct(&self->base, name, channel_count);
  self->base.kernel_count = uint16_t(kernel_count);
  self->base.table = kVoiceObjectVTable.guest();
  self->base.kernel_table_offset = kVoiceObjectKernelTableOffset;
  auto* kernels = vos::GuestToHost<KernelChainEntry>(vos::HostToGuest(self) + kVoiceObjectKernelTableOffset);
  // The table lies directly behind the struct, so the caller's memory must cover GetSize bytes for
  // the same kernel count.
  for (uint32_t i = 0; i < uint16_t(kernel_count); ++i) kernels[i] = {kEmptyKernelEntry, 0u};
  self->base.object_code = 0u;
  // ReadInputs uses this address unchecked, so it must be set before the first frame.
  self->input_buffer = 0u;
  return self;
}

void VoiceObject::ReadInputs(VoiceObject* self, uint32_t context) {
  // buffer_index counts floats, not bytes: index 512 lands 2048 bytes in, two blocks on.
  uint32_t output = Context(context)->block_pool + 4 * self->base.buffer_index;
  uint32_t input = self->input_buffer;
  for (uint32_t c = 0; c < self->base.channel_count; ++c) {
    std::memcpy(vos::GuestToHost(output + kChannelBlockBytes * c), vos::GuestToHost(input + kChannelBlockBytes * c),
                kChannelBlockBytes);
    // Sources add into this buffer, so it must restart from silence; a second call in the same
    // frame would overwrite the output with zeros.
    std::memset(vos::GuestToHost(input + kChannelBlockBytes * c), 0, kChannelBlockBytes);
  }
  self->base.sounding = 1;
}

uint8_t VoiceObject::StampFrame(VoiceObject* self, uint32_t context) {
  self->base.frame_stamp = uint32_t(Context(context)->frame_stamp);
  return self->base.sounding;
}

// The line it would format goes to a print routine that prints nothing; only the counting shows.
void VoiceObject::DebugDump(VoiceObject* self, uint32_t context, uint32_t value, uint32_t statistics) {
  if (!statistics) return;
  auto* words = vos::GuestToHost<be<uint32_t>>(statistics);
  words[0] = words[0] + 1u;
  if (self->base.sounding) words[3] = words[3] + 1u;
}

VoiceObject* VoiceObject::DeletingDestructor(vos::PPCContext& ctx, VoiceObject* self, uint32_t flags) {
  SoundDspObject::DeletingDestructor(ctx, &self->base, flags);
  return self;
}

// Condition 0 always fails the assertion; execution then continues, so the variants below return
// zero.
void SystemLayerUnsupported(vos::PPCContext& ctx) { SoundAssert(ctx, 0, 0); }
float SystemLayerUnsupportedFloat(vos::PPCContext& ctx) {
  SoundAssert(ctx, 0, 0);
  return 0.0f;
}
uint32_t SystemLayerUnsupportedWord(vos::PPCContext& ctx) {
  SoundAssert(ctx, 0, 0);
  return 0;
}

VOS_GUEST_FUNCTION(VoiceObject::GetSize);
VOS_GUEST_FUNCTION(VoiceObject::Init);
VOS_GUEST_FUNCTION(VoiceObject::ReadInputs);
VOS_GUEST_FUNCTION(VoiceObject::StampFrame);
VOS_GUEST_FUNCTION(VoiceObject::DebugDump);
VOS_GUEST_FUNCTION(VoiceObject::DeletingDestructor);
VOS_GUEST_FUNCTION(SystemLayerUnsupported);
VOS_GUEST_FUNCTION(SystemLayerUnsupportedFloat);
VOS_GUEST_FUNCTION(SystemLayerUnsupportedWord);

// Entry order must match VoiceObjectSlot, since callers fetch slot n at table + 4n.
VOS_GUEST_VTABLE(kVoiceObjectVTable,
                 &GuestEntry<&VoiceObject::DeletingDestructor>,
                 &GuestEntry<&SoundDspObject::AssignMemory>,
                 &GuestEntry<&SoundDspObject::ReserveKernelScratch>,
                 &GuestEntry<&VoiceObject::ReadInputs>,
                 &GuestEntry<&VoiceObject::StampFrame>,
                 &GuestEntry<&VoiceObject::DebugDump>);

}  // namespace ozu
