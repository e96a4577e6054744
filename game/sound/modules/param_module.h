// The DSP modules (`ParamModule` family): children of a sound definition that each drive one sample kernel (three
// for the shelf pair) in an instance's kernel memory. A module never touches samples: once per update it reads its
// inputs (constants or linked children's values), finds which changed since the last update, and writes only the
// kernel fields that depend on them. This header holds the record, the shared operations, the input reading with
// its change test, the conversion laws and the class-table machinery every kind uses.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "sound/common/sound_kinds.h"
#include "sound/kernels/controllers/controller_base.h"
#include "sound/modules/module_constants.h"
#include "sound/objects/sound_module.h"
#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"
#include "vos/memory/guest_memory.h"
#include "vos/ppc/guest_call.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;

// A module input: a constant (source -1) or a linked child's value (child index, selector).
using ParamInput = ControllerInput;

// The module record: the module base with the kernel's offset in the instance's kernel memory behind it.
struct ParamModule {
  /* 0x00 */ be<uint32_t> table;
  /* 0x04 */ be<uint32_t> object_id;      // the name; handed to the kernel as its owner word
  /* 0x08 */ be<uint32_t> module;         // the owning definition
  /* 0x0C */ be<uint32_t> param_offset;   // of the parameter block, from the definition's records
  /* 0x10 */ be<uint32_t> state_offset;   // of the input slots, in the instance's slot area
  /* 0x14 */ be<uint32_t> kernel_offset;  // in the instance's kernel memory

  static ParamModule* Of(SoundModule* self) { return reinterpret_cast<ParamModule*>(self); }
  static SoundModule* Base(ParamModule* self) { return reinterpret_cast<SoundModule*>(self); }

  // Names the module from the block's first word, keeps the block's offset and answers the next block.
  static uint32_t PlaceParameters(ParamModule* self, uint32_t block, uint32_t block_bytes);
  static uint32_t PlaceKernel(ParamModule* self, uint32_t offset, uint32_t kernel_bytes);
  // The kernel at `offset` of the instance's kernel memory; 0 when the instance has no kernel memory.
  static uint32_t KernelAddress(uint32_t instance, uint32_t offset);
  static be<float>* Slots(ParamModule* self, uint32_t instance);
  static uint32_t ParameterBlock(ParamModule* self);
  // The input's value for this instance. A child index outside the owner's children is reported and the
  // input's constant stands in, so nothing past the child table is read.
  static float ReadInput(vos::PPCContext& ctx, ParamModule* self, uint32_t instance, const ParamInput& input);
  // Ends a kernel in place through its class table (slot 0, flags 1); its memory stays the instance's.
  static void DestroyKernel(vos::PPCContext& ctx, uint32_t kernel);

  // Slots every single-kernel class shares.
  static void Release(vos::PPCContext& ctx, SoundModule* self, uint32_t instance);
  static uint32_t TypeFlags(vos::PPCContext& ctx, SoundModule* self);
  static uint32_t KernelOffset(vos::PPCContext& ctx, SoundModule* self, uint32_t slot_area, uint32_t output);
  static uint32_t OneOutput(vos::PPCContext& ctx, SoundModule* self, uint32_t slot_area);
};
static_assert(offsetof(ParamModule, object_id) == offsetof(SoundModule, name));
static_assert(offsetof(ParamModule, module) == offsetof(SoundModule, owner));
static_assert(offsetof(ParamModule, param_offset) == offsetof(SoundModule, record_offset));
static_assert(offsetof(ParamModule, state_offset) == offsetof(SoundModule, slot_offset));
static_assert(offsetof(ParamModule, kernel_offset) == 20);
static_assert(sizeof(ParamModule) == 24);

// The shelf pair keeps three kernel offsets: first shelf, middle stage, second shelf.
struct ShelfPairRecord {
  /* 0x00 */ ParamModule base;
  /* 0x18 */ be<uint32_t> middle_kernel_offset;
  /* 0x1C */ be<uint32_t> second_kernel_offset;
};
static_assert(offsetof(ShelfPairRecord, middle_kernel_offset) == 24);
static_assert(sizeof(ShelfPairRecord) == 32);

// One update's reading of a module's inputs: each read value is compared with its slot and, when it differs or
// either is NaN, stored there. Groups of inputs feeding one field read all members before testing any change.
class ModuleInputs {
 public:
  ModuleInputs(vos::PPCContext& ctx, ParamModule* self, uint32_t instance, uint32_t first_input = 4);

  // Reads input `input`, tests it against slot `slot`, keeps it when changed; true when it changed.
  bool Take(uint32_t input, uint32_t slot);
  // The same for an input raised to 0.0 when negative before the test (a NaN stays NaN).
  bool TakeRaised(uint32_t input, uint32_t slot);
  // The value read for `input` in this update.
  float operator[](uint32_t input) const { return values_[input]; }

 private:
  bool Keep(uint32_t input, uint32_t slot, float value);

  static constexpr uint32_t kMaxInputs = 10;
  vos::PPCContext& ctx_;
  ParamModule* self_;
  uint32_t instance_;
  const ParamInput* inputs_;
  be<float>* slots_;
  float values_[kMaxInputs] = {};
};

// ---- Conversion laws (single precision each step; pow, exp and log10 in double, rounded) ----

// base x multiplier x 2^octaves, in [kMinFrequency, kMaxFrequency]; NaN gives kMinFrequency.
float FrequencyLaw(float base, float octaves, float multiplier);
// [kMinFrequency, kMaxFrequency]; NaN gives kMinFrequency.
float BoundFrequency(float f);
// exp(factor x (scale x log_gain)) x multiplier, raised to `floor` when below it or NaN; no upper bound.
float GainLaw(float log_gain, float multiplier, float floor);
// exp(factor x (scale x log_gain)), 0.0 when NaN or negative.
float ExponentialTarget(float log_gain);
// [0, 1]; NaN gives 0.0.
float UnitFraction(float value);
// multiplier when the level is 0, else log10(level) x multiplier x kMinFrequency, unclamped.
float LevelLaw(float level, float multiplier);
// Lowered to 1.0 when above it or NaN; no lower bound.
float ClipLevel(float value);
// Truncated toward zero to 64 bits, low word kept: NaN gives 0, 2^63 or more 0xFFFFFFFF.
uint32_t BlockCount(float value);

// ---- Class tables ----

// The guest operations of one module class `K`. K gives kParamBytes, kKernelBytes, kSlotCount, kKernel (the
// code linked into a node's kernel chain), CreateKernel and Process.
template <typename K>
struct ParamModuleClass {
  static uint32_t Parse(vos::PPCContext&, SoundModule* self, uint32_t block) {
    return ParamModule::PlaceParameters(ParamModule::Of(self), block, K::kParamBytes);
  }
  static uint32_t SlotSize(vos::PPCContext&, SoundModule*) { return 4 * K::kSlotCount; }
  static uint32_t PlaceState(vos::PPCContext&, SoundModule* self, uint32_t offset) {
    return ParamModule::PlaceKernel(ParamModule::Of(self), offset, K::kKernelBytes);
  }
  static void SetUpInstance(vos::PPCContext& ctx, SoundModule* self, uint32_t instance) {
    K::CreateKernel(ctx, ParamModule::Of(self), instance);
  }
  // An instance without kernel memory has nothing to drive: no input is read and nothing is written.
  static void Process(vos::PPCContext& ctx, SoundModule* self, uint32_t instance) {
    ParamModule* m = ParamModule::Of(self);
    if (ParamModule::KernelAddress(instance, m->kernel_offset) == 0) return;
    K::Process(ctx, m, instance);
  }
  static uint32_t KernelCode(vos::PPCContext&, SoundModule*, uint32_t, uint32_t) { return uint32_t(K::kKernel); }
};

// The class's table: the family's shared slots, the class's own over them, its name in slot 15.
template <typename K>
std::vector<vos::PPCFunc*> ParamModuleTable(vos::PPCFunc* class_name,
                                            std::initializer_list<ModuleSlotEntry> own = {}) {
  using S = SoundModuleSlot;
  using C = ParamModuleClass<K>;
  using vos::GuestEntry;
  std::vector<vos::PPCFunc*> table = ModuleTable({{S::Parse, &GuestEntry<&C::Parse>},
                                                  {S::SlotSize, &GuestEntry<&C::SlotSize>},
                                                  {S::SetUpInstance, &GuestEntry<&C::SetUpInstance>},
                                                  {S::Periodic, &GuestEntry<&C::Process>},
                                                  {S::ReleaseInstance, &GuestEntry<&ParamModule::Release>},
                                                  {S::ClassName, class_name},
                                                  {S::TypeFlags, &GuestEntry<&ParamModule::TypeFlags>},
                                                  {S::OutputOffset, &GuestEntry<&ParamModule::KernelOffset>},
                                                  {S::OutputKind, &GuestEntry<&C::KernelCode>},
                                                  {S::OutputCount, &GuestEntry<&ParamModule::OneOutput>},
                                                  {S::PlaceState, &GuestEntry<&C::PlaceState>}});
  for (const ModuleSlotEntry& e : own) table[uint32_t(e.slot)] = e.entry;
  return table;
}

// Defines class `Name` of kind `Kind` (its name text, its operations and its table k<Name>VTable); the family
// registers the table under its record code.
#define OZU_PARAM_MODULE_FUNCTIONS(Kind)                   \
  VOS_GUEST_FUNCTION(ParamModuleClass<Kind>::Parse);       \
  VOS_GUEST_FUNCTION(ParamModuleClass<Kind>::SlotSize);    \
  VOS_GUEST_FUNCTION(ParamModuleClass<Kind>::PlaceState);  \
  VOS_GUEST_FUNCTION(ParamModuleClass<Kind>::SetUpInstance); \
  VOS_GUEST_FUNCTION(ParamModuleClass<Kind>::Process);     \
  VOS_GUEST_FUNCTION(ParamModuleClass<Kind>::KernelCode)
#define OZU_PARAM_MODULE_CLASS(Name, Kind, ...)                                                     \
  VOS_GUEST_TEXT(k##Name##Text, #Name);                                                             \
  uint32_t Name##ClassName(vos::PPCContext&, SoundModule*) { return k##Name##Text.guest(); }        \
  VOS_GUEST_FUNCTION(Name##ClassName);                                                              \
  OZU_PARAM_MODULE_FUNCTIONS(Kind);                                                                 \
  vos::GuestVTable k##Name##VTable("k" #Name "VTable",                                              \
                                   ParamModuleTable<Kind>(&vos::GuestEntry<&Name##ClassName>, {__VA_ARGS__}))

}  // namespace ozu
