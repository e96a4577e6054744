// The handles through which the game talks to a playing sound: float and vector parameters it sets, output values
// it reads, event counters it reads and clears, triggers it fires. Writes travel through the engine's command ring
// (set float, set vector, trigger) and are carried out by the engine's update; reads go to the instance's slots.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sound/objects/sound_module.h"
#include "vos/base/byte_order.h"
#include "vos/kernel/critical_section.h"
#include "vos/memory/guest_global.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;

// Their record codes: the order of their type-flag bits.
enum class ParameterModuleCode : uint32_t {
  FloatParameter = 0,
  OutputValue = 1,
  Trigger = 2,
  EventCounter = 3,
  VectorParameter = 4,
};

constexpr uint32_t kNoSourceModule = 0xFFFFFFFF;

// Data records (the payload after the record code; word 0 names the module in the definition's section A).
struct FloatParameterRecord {
  /* 0x00 */ be<uint32_t> name;
  /* 0x04 */ be<float> default_value;
};
static_assert(sizeof(FloatParameterRecord) == 8);
struct OutputValueRecord {
  /* 0x00 */ be<uint32_t> name;
  /* 0x04 */ be<uint32_t> source;  // module index, or kNoSourceModule
  /* 0x08 */ be<uint32_t> value_index;
  /* 0x0C */ be<float> default_value;
};
static_assert(sizeof(OutputValueRecord) == 16);
struct TriggerRecord {
  /* 0x00 */ be<uint32_t> name;
  /* 0x04 */ be<uint32_t> target;  // module index
};
static_assert(sizeof(TriggerRecord) == 8);
struct EventCounterRecord {
  /* 0x00 */ be<uint32_t> name;
};
static_assert(sizeof(EventCounterRecord) == 4);
struct VectorParameterRecord {
  /* 0x00 */ be<uint32_t> name;
  /* 0x04 */ be<float> x;
  /* 0x08 */ be<float> y;
  /* 0x0C */ be<float> z;
};
static_assert(sizeof(VectorParameterRecord) == 16);

// Per-instance slots.
struct OutputValueSlot {
  /* 0x00 */ be<float> value;
  /* 0x04 */ vos::kernel::CriticalSection lock;  // guards value between the engine and the game
};
static_assert(offsetof(OutputValueSlot, lock) == 4);
static_assert(sizeof(OutputValueSlot) == 32);
struct VectorParameterSlot {
  /* 0x00 */ be<float> x;
  /* 0x04 */ be<float> y;
  /* 0x08 */ be<float> z;
  /* 0x0C */ be<float> length;
};
static_assert(sizeof(VectorParameterSlot) == 16);

// Command payloads; the target address is resolved on the posting thread.
struct SetFloatCommand {
  /* 0x00 */ be<uint32_t> module;
  /* 0x04 */ be<uint32_t> target;
  /* 0x08 */ be<float> value;
};
static_assert(sizeof(SetFloatCommand) == 12);
struct SetVectorCommand {
  /* 0x00 */ be<uint32_t> module;
  /* 0x04 */ be<uint32_t> target;
  /* 0x08 */ be<float> x;
  /* 0x0C */ be<float> y;
  /* 0x10 */ be<float> z;
};
static_assert(sizeof(SetVectorCommand) == 20);
struct TriggerCommand {
  /* 0x00 */ be<uint32_t> module;
  /* 0x04 */ be<uint32_t> slot_area;
};
static_assert(sizeof(TriggerCommand) == 8);

// The length of (x, y, z): fused sums, a refined reciprocal square root; 0 for the zero vector.
float VectorLength(float x, float y, float z);

struct FloatParameter {
  static SoundModule* DeletingDestructor(vos::PPCContext& ctx, SoundModule* self, uint32_t flags);
  static uint32_t Parse(vos::PPCContext& ctx, SoundModule* self, uint32_t payload);
  static uint32_t SlotSize(vos::PPCContext& ctx, SoundModule* self);
  static void InitInstance(vos::PPCContext& ctx, SoundModule* self, uint32_t instance);
  static float GetValue(vos::PPCContext& ctx, SoundModule* self, uint32_t instance, uint32_t index);
  static float GetDefault(vos::PPCContext& ctx, SoundModule* self);
  static uint32_t ClassName(vos::PPCContext& ctx, SoundModule* self);
  static uint32_t TypeFlags(vos::PPCContext& ctx, SoundModule* self);
};
struct OutputValue {
  static SoundModule* DeletingDestructor(vos::PPCContext& ctx, SoundModule* self, uint32_t flags);
  static uint32_t Parse(vos::PPCContext& ctx, SoundModule* self, uint32_t payload);
  static uint32_t SlotSize(vos::PPCContext& ctx, SoundModule* self);
  static void InitInstance(vos::PPCContext& ctx, SoundModule* self, uint32_t instance);
  // The periodic work: pulls the source's value into the slot.
  static void Update(vos::PPCContext& ctx, SoundModule* self, uint32_t instance);
  static uint32_t ClassName(vos::PPCContext& ctx, SoundModule* self);
  static uint32_t TypeFlags(vos::PPCContext& ctx, SoundModule* self);
};
struct Trigger {
  static uint32_t Parse(vos::PPCContext& ctx, SoundModule* self, uint32_t payload);
  static uint32_t SlotSize(vos::PPCContext& ctx, SoundModule* self);
  static uint32_t ClassName(vos::PPCContext& ctx, SoundModule* self);
  static uint32_t TypeFlags(vos::PPCContext& ctx, SoundModule* self);
};
struct EventCounter {
  static uint32_t Parse(vos::PPCContext& ctx, SoundModule* self, uint32_t payload);
  static uint32_t SlotSize(vos::PPCContext& ctx, SoundModule* self);
  static void InitInstance(vos::PPCContext& ctx, SoundModule* self, uint32_t instance);
  // A trigger aimed here: one more event in the slot of the instance whose slot area is given.
  static void Increment(vos::PPCContext& ctx, SoundModule* self, uint32_t slot_area);
  static uint32_t ClassName(vos::PPCContext& ctx, SoundModule* self);
  static uint32_t TypeFlags(vos::PPCContext& ctx, SoundModule* self);
};
struct VectorParameter {
  static uint32_t Parse(vos::PPCContext& ctx, SoundModule* self, uint32_t payload);
  static uint32_t SlotSize(vos::PPCContext& ctx, SoundModule* self);
  static void InitInstance(vos::PPCContext& ctx, SoundModule* self, uint32_t instance);
  // 0 length, 1 x, 2 y, 3 z.
  static float GetValue(vos::PPCContext& ctx, SoundModule* self, uint32_t instance, uint32_t index);
  // (x, y, z, 0.0) of the slot in the instance whose slot area is given, to a 16-byte destination.
  static void GetVector(vos::PPCContext& ctx, SoundModule* self, uint32_t slot_area, uint32_t destination);
  static uint32_t ClassName(vos::PPCContext& ctx, SoundModule* self);
  static uint32_t TypeFlags(vos::PPCContext& ctx, SoundModule* self);
};

// Nothing to set up or give back for an instance.
void ParameterModuleNothing(vos::PPCContext& ctx, SoundModule* self, uint32_t instance);

extern vos::GuestVTable kFloatParameterVTable;
extern vos::GuestVTable kOutputValueVTable;
extern vos::GuestVTable kTriggerVTable;
extern vos::GuestVTable kEventCounterVTable;
extern vos::GuestVTable kVectorParameterVTable;

// The engine's handlers of opcodes 1 to 3: (first payload word, payload address, payload size).
void ExecuteSetFloatCommand(vos::PPCContext& ctx, uint32_t first, uint32_t payload, uint32_t size);
void ExecuteSetVectorCommand(vos::PPCContext& ctx, uint32_t first, uint32_t payload, uint32_t size);
void ExecuteModuleCommand(vos::PPCContext& ctx, uint32_t first, uint32_t payload, uint32_t size);

// The game's side. Posts return 1 when the command went into the ring, 0 when refused (no instance or module,
// a module of another definition) or dropped by a full ring.
struct SoundApi {
  static uint32_t PostParameterCommand(vos::PPCContext& ctx, uint32_t parameter, uint32_t instance, float value);
  static uint32_t PostVectorCommand(vos::PPCContext& ctx, uint32_t parameter, uint32_t instance, uint32_t values);
  static uint32_t PostTriggerCommand(vos::PPCContext& ctx, uint32_t trigger, uint32_t instance);
  // The output value's latest value, read under its slot's lock; 0.0 without an instance or module.
  static float ReadObjectValue(vos::PPCContext& ctx, uint32_t output, uint32_t instance);
  // The counter's events; cleared when `clear` is non-zero. 0 without an instance or module.
  static uint32_t ReadCounter(vos::PPCContext& ctx, uint32_t counter, uint32_t instance, uint32_t clear);
};

}  // namespace ozu
