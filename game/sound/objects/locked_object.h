// A sound definition: the template built once from a sound data file. It holds one module per record of the
// file's module stream, files the modules into the role lists the passes walk, lays out every module's slot and
// state in an instance, and makes the instances.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sound/core/ptr_array.h"
#include "vos/base/byte_order.h"
#include "vos/kernel/critical_section.h"
#include "vos/memory/guest_global.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;

struct SoundData;
struct SoundObject;

// The definition's table (docs/sound.md, "LockedObject"). Slots not listed answer with the base class's trace.
enum class LockedObjectSlot : uint32_t {
  DeletingDestructor = 0,
  CreateInstance = 1,
  FreeInstance = 2,
  Play = 3,
  Stop = 4,
  SetUpdatePeriod = 5,
  BusyTest = 6,
  AfterInstanceSetUp = 7,
  FindFloatParameter = 8,
  FindOutputValue = 9,
  FindTrigger = 10,
  FindEventCounter = 11,
  FindVectorParameter = 12,
  FindValueInput = 13,
  FindEventInput = 14,
  FindAudioInput1 = 15,
  FindAudioInput2 = 16,
  FindAudioInput5 = 17,
  FindAudioInput6 = 18,
  FindValueOutput = 19,
  FindEventOutput = 20,
  FindAudioOutput1 = 21,
  FindAudioOutput2 = 22,
  FindAudioOutput5 = 23,
  FindAudioOutput6 = 24,
  Update = 25,
  PeriodicUpdate = 26,
  UpdateActive = 27,
  VisitAllModules = 28,
  VisitTypedModules = 29,
  ReleaseData = 30,
  Teardown = 31,
  Build = 32,
  Count = 33,
};

struct LockedObject {
  /* 0x00 */ be<uint32_t> table;
  /* 0x04 */ be<uint32_t> name;  // a private copy, or 0
  /* 0x08 */ be<uint32_t> update_period;
  /* 0x0C */ be<uint32_t> records;  // the first module record
  /* 0x10 */ be<uint32_t> state_area_size;
  /* 0x14 */ be<uint32_t> manager;
  /* 0x18 */ be<uint32_t> build_argument;
  /* 0x1C */ be<uint32_t> started_count;
  /* 0x20 */ be<uint32_t> instance_count;
  /* 0x24 */ be<uint32_t> arena_size;
  /* 0x28 */ uint8_t data_released;
  /* 0x29 */ uint8_t pad_a[3];
  /* 0x2C */ be<uint32_t> streamed_sample_count;  // samples its typed nodes found in streamed banks
  /* 0x30 */ be<uint32_t> reserved_b;
  /* 0x34 */ be<uint32_t> paused_count;
  /* 0x38 */ be<uint32_t> arena;
  /* 0x3C */ be<uint32_t> sample_float_count;
  /* 0x40 */ PtrArray modules;
  /* 0x50 */ PtrArray modules_flag28;     // periodic, run second
  /* 0x60 */ PtrArray dsp_modules;        // own a DSP object; the active pass
  /* 0x70 */ PtrArray modules_flag30;     // pre-active, run first by the active pass
  /* 0x80 */ PtrArray modules_flag31;     // early periodic, run first
  /* 0x90 */ PtrArray modules_flag_pair;  // event outputs and value inputs: the per-update pass
  /* 0xA0 */ be<uint32_t> view;           // the SoundData built from
  /* 0xA4 */ be<uint32_t> debug_name;     // the view's section A
  /* 0xA8 */ be<uint32_t> reserved_c;
  /* 0xAC */ vos::kernel::CriticalSection lock;  // instance creation

  static LockedObject* Construct(vos::PPCContext& ctx, LockedObject* self, uint32_t name, uint32_t update_period);
  static void Destruct(vos::PPCContext& ctx, LockedObject* self);
  static LockedObject* DeletingDestructor(vos::PPCContext& ctx, LockedObject* self, uint32_t flags);
  static uint32_t Build(vos::PPCContext& ctx, LockedObject* self, SoundData* view, uint32_t build_argument);
  static uint32_t MeasureRecords(vos::PPCContext& ctx, LockedObject* self, SoundData* view);
  static void SetUpdatePeriod(LockedObject* self, uint32_t period);
  static void ReleaseData(vos::PPCContext& ctx, LockedObject* self);
  static uint32_t Play(vos::PPCContext& ctx, LockedObject* self, uint32_t instance);
  static uint32_t Stop(vos::PPCContext& ctx, LockedObject* self, uint32_t instance);
  static uint32_t CreateInstance(vos::PPCContext& ctx, LockedObject* self);
  static void AfterInstanceSetUp(vos::PPCContext& ctx, LockedObject* self, uint32_t instance);

  // The engine's passes over the role lists, each calling one module slot with the instance: the per-update
  // pass, the periodic pass (early periodic list, then periodic) and the active pass (pre-active list, then the
  // DSP list).
  static void Update(vos::PPCContext& ctx, LockedObject* self, uint32_t instance);
  static void PeriodicUpdate(vos::PPCContext& ctx, LockedObject* self, uint32_t instance);
  static void UpdateActive(vos::PPCContext& ctx, LockedObject* self, uint32_t instance);
  static void UpdateFlag30Modules(vos::PPCContext& ctx, LockedObject* self, uint32_t instance);
  static void VisitAllModules(vos::PPCContext& ctx, LockedObject* self, uint32_t argument);
  // The typed nodes among the modules get (argument, 1) through their slot 5.
  static void VisitTypedModules(vos::PPCContext& ctx, LockedObject* self, uint32_t argument);
  // The end of a stopped instance: every module gives its share back, then its memory goes.
  static void FreeInstance(vos::PPCContext& ctx, LockedObject* self, uint32_t instance);
  // Non-zero while the definition must not be torn down: started instances, or instances not yet freed.
  static uint32_t IsBusy(vos::PPCContext& ctx, LockedObject* self);
  // The final release before the deleting destructor: waits (1 s at most) for started instances to stop, tears
  // the modules down and gives back the arena, the module list and the loaded data.
  static uint32_t Teardown(vos::PPCContext& ctx, LockedObject* self);

  // Counts of started and paused instances, changed atomically.
  static void IncRef(vos::PPCContext& ctx, LockedObject* self);
  static void DecRef(vos::PPCContext& ctx, LockedObject* self);
  static void IncUseCount(vos::PPCContext& ctx, LockedObject* self);
  static void DecUseCount(vos::PPCContext& ctx, LockedObject* self);

  // The first module in `modules` that has every bit of `bits` and the name `name`, or 0.
  static uint32_t FindModule(vos::PPCContext& ctx, LockedObject* self, uint32_t name, const uint32_t* bits,
                             uint32_t bit_count);
  static uint32_t FindFloatParameter(vos::PPCContext& ctx, LockedObject* self, uint32_t name);
  static uint32_t FindOutputValue(vos::PPCContext& ctx, LockedObject* self, uint32_t name);
  static uint32_t FindTrigger(vos::PPCContext& ctx, LockedObject* self, uint32_t name);
  static uint32_t FindEventCounter(vos::PPCContext& ctx, LockedObject* self, uint32_t name);
  static uint32_t FindVectorParameter(vos::PPCContext& ctx, LockedObject* self, uint32_t name);
  static uint32_t FindValueInput(vos::PPCContext& ctx, LockedObject* self, uint32_t name);
  static uint32_t FindEventInput(vos::PPCContext& ctx, LockedObject* self, uint32_t name);
  static uint32_t FindAudioInput1(vos::PPCContext& ctx, LockedObject* self, uint32_t name);
  static uint32_t FindAudioInput2(vos::PPCContext& ctx, LockedObject* self, uint32_t name);
  static uint32_t FindAudioInput5(vos::PPCContext& ctx, LockedObject* self, uint32_t name);
  static uint32_t FindAudioInput6(vos::PPCContext& ctx, LockedObject* self, uint32_t name);
  static uint32_t FindValueOutput(vos::PPCContext& ctx, LockedObject* self, uint32_t name);
  static uint32_t FindEventOutput(vos::PPCContext& ctx, LockedObject* self, uint32_t name);
  static uint32_t FindAudioOutput1(vos::PPCContext& ctx, LockedObject* self, uint32_t name);
  static uint32_t FindAudioOutput2(vos::PPCContext& ctx, LockedObject* self, uint32_t name);
  static uint32_t FindAudioOutput5(vos::PPCContext& ctx, LockedObject* self, uint32_t name);
  static uint32_t FindAudioOutput6(vos::PPCContext& ctx, LockedObject* self, uint32_t name);

  // Module `index` of `modules`: its type flags, and a value handed to it; an index past the count is reported
  // and reaches nothing.
  static uint32_t ChildTypeFlags(vos::PPCContext& ctx, LockedObject* self, uint32_t index);
  static void ChildSetValue(vos::PPCContext& ctx, LockedObject* self, uint32_t index, uint32_t value);

  // The base class's answer for the slots the definition does not fill.
  static uint32_t TraceDefault(vos::PPCContext& ctx, LockedObject* self);
};
static_assert(offsetof(LockedObject, update_period) == 8);
static_assert(offsetof(LockedObject, records) == 12);
static_assert(offsetof(LockedObject, state_area_size) == 16);
static_assert(offsetof(LockedObject, manager) == 20);
static_assert(offsetof(LockedObject, started_count) == 28);
static_assert(offsetof(LockedObject, instance_count) == 32);
static_assert(offsetof(LockedObject, arena_size) == 36);
static_assert(offsetof(LockedObject, data_released) == 40);
static_assert(offsetof(LockedObject, paused_count) == 52);
static_assert(offsetof(LockedObject, arena) == 56);
static_assert(offsetof(LockedObject, sample_float_count) == 60);
static_assert(offsetof(LockedObject, modules) == 64);
static_assert(offsetof(LockedObject, modules_flag28) == 80);
static_assert(offsetof(LockedObject, dsp_modules) == 96);
static_assert(offsetof(LockedObject, modules_flag30) == 112);
static_assert(offsetof(LockedObject, modules_flag31) == 128);
static_assert(offsetof(LockedObject, modules_flag_pair) == 144);
static_assert(offsetof(LockedObject, view) == 160);
static_assert(offsetof(LockedObject, debug_name) == 164);
static_assert(offsetof(LockedObject, lock) == 172);
static_assert(sizeof(LockedObject) == 200);

extern vos::GuestVTable kLockedObjectVTable;
// Debug switches of the periodic and the active pass (set only from outside, by a debugger): while set, the
// passes print a line per definition (and per module in the active pass).
extern vos::GuestGlobal<uint8_t> g_definition_periodic_trace;
extern vos::GuestGlobal<uint8_t> g_definition_active_trace;
// The teardown's wait for started instances: steps of one millisecond.
constexpr uint32_t kTeardownWaitSteps = 1000;

// SoundAlloc (size, 16): the creators' allocation of a definition.
uint32_t AllocateAligned16(vos::PPCContext& ctx, uint32_t size);

}  // namespace ozu
