// The gain modules: the gain ramp (one linear gain, no conversion) and the compressors, whose mono variant
// publishes the kernel's present gain to linked children.
#include "sound/common/diagnostics.h"
#include "sound/kernels/dynamics_kernels.h"
#include "sound/modules/param_module.h"

namespace ozu {

namespace {

template <typename T>
T* KernelOf(ParamModule* self, uint32_t instance, uint32_t offset) {
  return vos::GuestToHost<T>(ParamModule::KernelAddress(instance, offset));
}

// The input is already a linear gain and goes to the kernel's target as it is, without decibel
// conversion or bounds.
struct GainRamp {
  static constexpr uint32_t kParamBytes = 16, kKernelBytes = 32, kSlotCount = 1;
  static constexpr KernelKind kKernel = KernelKind::kGainRamp;

  static void CreateKernel(vos::PPCContext&, ParamModule* self, uint32_t instance) {
    if (uint32_t kernel = ParamModule::KernelAddress(instance, self->kernel_offset))
      GainRampKernel::Init(vos::GuestToHost<GainRampKernel>(kernel), self->object_id, 1);
    // The unset marker makes a first gain of 0 count as a change, so silence is written as well.
    ParamModule::Slots(self, instance)[0] = kParamUnset;
  }
  static void Process(vos::PPCContext& ctx, ParamModule* self, uint32_t instance) {
    ModuleInputs in(ctx, self, instance);
    // The target is written only on a change, so a steady input leaves the kernel's field alone.
    if (in.Take(0, 0)) KernelOf<GainRampKernel>(self, instance, self->kernel_offset)->target = in[0];
  }
};

// N is the channel count. All variants take the same five inputs; the mono one also copies a
// kernel value out to its sixth slot.
template <uint32_t N>
struct GainMeter {
  static constexpr uint32_t kParamBytes = 64, kKernelBytes = 96;
  static constexpr uint32_t kSlotCount = N == 1 ? 6 : 5;  // the mono variant publishes its gain in slot 5
  static constexpr KernelKind kKernel = KernelKind::kCompressor;
  static_assert(sizeof(CompressorKernel) <= kKernelBytes);

  static void CreateKernel(vos::PPCContext&, ParamModule* self, uint32_t instance) {
    if (uint32_t kernel = ParamModule::KernelAddress(instance, self->kernel_offset))
      CompressorKernel::Init(vos::GuestToHost<CompressorKernel>(kernel), self->object_id, N);
    be<float>* slots = ParamModule::Slots(self, instance);
    // The loop covers just the five input slots. Slot 5 of the mono variant is an output, filled
    // by Process.
    for (uint32_t i = 0; i < 5; ++i) slots[i] = kParamUnset;
  }
  static void Process(vos::PPCContext& ctx, ParamModule* self, uint32_t instance) {
    auto* k = KernelOf<CompressorKernel>(self, instance, self->kernel_offset);
    ModuleInputs in(ctx, self, instance);
    // Below 0.0 before the test, so -2 and -5 are one value.
    if (in.TakeRaised(0, 0)) k->attack_time = in[0] >= kMinAttackTime ? in[0] : kMinAttackTime;
    // The kernel divides by the time, so it is held at the minimum or above, and NaN takes the
    // minimum too. There is no raising before the comparison here: going from -2 to -5 counts as a
    // change but writes the same minimum.
    if (in.Take(1, 1)) k->release_time = in[1] >= kMinReleaseTime ? in[1] : kMinReleaseTime;
    // Threshold and slope are both held to [0, 1], with NaN as 0.
    if (in.Take(2, 2)) k->threshold = UnitFraction(in[2]);
    if (in.Take(3, 3)) k->slope = UnitFraction(in[3]);
    // The output gain is linear, with a floor of 0 and no upper bound.
    if (in.Take(4, 4)) k->output_gain = in[4] >= 0.0f ? in[4] : 0.0f;
    // The copy is made on each Process, whether or not an input changed, because the kernel
    // changes this value by itself.
    if constexpr (N == 1) {
      // A plain word copy: whatever the kernel holds, NaN patterns included.
      auto* from = reinterpret_cast<be<uint32_t>*>(&k->reduction);
      reinterpret_cast<be<uint32_t>*>(ParamModule::Slots(self, instance))[5] = uint32_t(*from);
    }
  }
};

// The published gain, for the instance the caller is processing.
float GainMeterModuleMonoGetValue(vos::PPCContext& ctx, SoundModule* self, uint32_t instance, uint32_t selector) {
  // Selector 0 is the one published value. Any other is reported and reads as 0.
  if (selector != 0) {
    SoundAssert(ctx, 0, 0);
    return 0.0f;
  }
  // Slot 5 exists only in the mono variant, so this function must stay out of the other variants'
  // tables.
  return ParamModule::Slots(ParamModule::Of(self), instance)[5];
}
VOS_GUEST_FUNCTION(GainMeterModuleMonoGetValue);

using S = SoundModuleSlot;
using vos::GuestEntry;

OZU_PARAM_MODULE_CLASS(GainRampModuleMono, GainRamp);
// The extra entry puts the getter into the mono table.
OZU_PARAM_MODULE_CLASS(GainMeterModuleMono, GainMeter<1>, {S::GetValue, &GuestEntry<&GainMeterModuleMonoGetValue>});
OZU_PARAM_MODULE_CLASS(GainMeterModuleStereo, GainMeter<2>);
OZU_PARAM_MODULE_CLASS(GainMeterModule5ch, GainMeter<5>);
OZU_PARAM_MODULE_CLASS(GainMeterModule6ch, GainMeter<6>);

// The classes are registered while this constant is initialised, each code with the table of the
// same module.
const bool kGainModulesRegistered = [] {
  using C = ModuleRecordCode;
  RegisterModuleClass(uint32_t(C::kGainRampModuleMono), &kGainRampModuleMonoVTable);
  RegisterModuleClass(uint32_t(C::kGainMeterModuleMono), &kGainMeterModuleMonoVTable);
  RegisterModuleClass(uint32_t(C::kGainMeterModuleStereo), &kGainMeterModuleStereoVTable);
  RegisterModuleClass(uint32_t(C::kGainMeterModule5ch), &kGainMeterModule5chVTable);
  RegisterModuleClass(uint32_t(C::kGainMeterModule6ch), &kGainMeterModule6chVTable);
  return true;
}();

}  // namespace

}  // namespace ozu
