// The render-graph object through which sound gathered outside the graph enters it: an input buffer of one
// 256-sample block per channel that its owner's sources mix into during a frame, moved into the object's output
// blocks (and cleared) once per frame.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sound/objects/dsp_object.h"
#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;

// Its table: the DSP-object slots, then its own operations.
enum class VoiceObjectSlot : uint32_t {
  DeletingDestructor = 0,
  AssignMemory = 1,
  ReserveKernelScratch = 2,
  ReadInputs = 3,
  StampFrame = 4,
  DebugDump = 5,
};

constexpr uint32_t kVoiceObjectKernelTableOffset = 44;

struct VoiceObject {
  /* 0x00 */ SoundDspObject base;
  /* 0x28 */ be<uint32_t> input_buffer;  // channel_count x 1024 bytes; set by the creator
  // 0x2C: kernel_count KernelChainEntry records

  // (44 + 8 x kernels) rounded up to 16; the channel count does not matter.
  static uint32_t GetSize(uint32_t channel_count, uint32_t kernel_count);
  static VoiceObject* Init(VoiceObject* self, uint32_t name, uint32_t channel_count, uint32_t kernel_count);
  // Moves the input buffer into the output blocks at the context's block pool and clears it; then sounding.
  static void ReadInputs(VoiceObject* self, uint32_t context);
  static uint8_t StampFrame(VoiceObject* self, uint32_t context);
  // Counts the object in a statistics record ({objects, ..., sounding objects at +12}) when one is given.
  static void DebugDump(VoiceObject* self, uint32_t context, uint32_t value, uint32_t statistics);
  static VoiceObject* DeletingDestructor(vos::PPCContext& ctx, VoiceObject* self, uint32_t flags);
};
static_assert(offsetof(VoiceObject, input_buffer) == 40);
static_assert(sizeof(VoiceObject) == kVoiceObjectKernelTableOffset);

// Operations of the system layer that only report (reached through class tables).
void SystemLayerUnsupported(vos::PPCContext& ctx);
float SystemLayerUnsupportedFloat(vos::PPCContext& ctx);
uint32_t SystemLayerUnsupportedWord(vos::PPCContext& ctx);

extern vos::GuestVTable kVoiceObjectVTable;

}  // namespace ozu
