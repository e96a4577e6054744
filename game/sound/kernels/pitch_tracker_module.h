// The graph child that owns a pitch tracker: it places the kernel in each playing instance, feeds it five inputs
// (constants or values of linked children), switches it on and off by message and publishes its three outputs.
#pragma once

#include <cstdint>

#include "sound/kernels/pitch_tracker_kernel.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

struct PitchTrackerModule {
  /* 0x00 */ be<uint32_t> class_word;
  /* 0x04 */ be<uint32_t> name;   // the owner's string pool + the record's name offset; the kernel's owner word
  /* 0x08 */ be<uint32_t> owner;  // the owning definition
  /* 0x0C */ be<int32_t> record_offset;
  /* 0x10 */ be<int32_t> state_offset;
  /* 0x14 */ be<int32_t> kernel_offset;

  static uint32_t PlaceData(PitchTrackerModule* self, uint32_t record);
  static uint32_t GetStateSize(PitchTrackerModule* self);
  static uint32_t PlaceKernel(PitchTrackerModule* self, uint32_t offset);
  static void InitInstance(PitchTrackerModule* self, uint32_t sound_object);
  static void ReleaseInstance(vos::PPCContext& ctx, PitchTrackerModule* self, uint32_t sound_object);
  static void Process(vos::PPCContext& ctx, PitchTrackerModule* self, uint32_t sound_object);
  static float GetValue(vos::PPCContext& ctx, PitchTrackerModule* self, uint32_t sound_object, uint32_t output);
  static void HandleMessage(vos::PPCContext& ctx, PitchTrackerModule* self, uint32_t sound_object, uint32_t code);
};
static_assert(offsetof(PitchTrackerModule, record_offset) == 12);
static_assert(offsetof(PitchTrackerModule, kernel_offset) == 20);
static_assert(sizeof(PitchTrackerModule) == 24);

// The definition record: a name offset and five inputs, each a constant (source -1) or a linked child's output.
struct PitchTrackerRecord {
  struct Input {
    /* 0x00 */ be<int32_t> source;
    /* 0x04 */ be<int32_t> argument;
    /* 0x08 */ be<float> constant;
  };
  /* 0x00 */ be<uint32_t> name_offset;
  /* 0x04 */ Input inputs[5];
};
static_assert(sizeof(PitchTrackerRecord) == 64);

// The module's slice of an instance's state block: the inputs as last forwarded, and the enabled byte.
struct PitchTrackerState {
  /* 0x00 */ be<float> inputs[5];
  /* 0x14 */ uint8_t unused_14[12];
  /* 0x20 */ uint8_t enabled;
  /* 0x21 */ uint8_t unused_21[3];
};
static_assert(offsetof(PitchTrackerState, enabled) == 32);
static_assert(sizeof(PitchTrackerState) == 36);

constexpr uint32_t kPitchTrackerKernelReserve = 144;

}  // namespace ozu
