// The filter modules: the three-target soft clip, the one-pole and biquad low-passes, the first-order section,
// the equaliser bands and the shelf pair. Their laws turn octaves, decibels and fractions into kernel fields.
#include "sound/common/diagnostics.h"
#include "sound/kernels/equaliser_kernels.h"
#include "sound/kernels/lowpass_kernels.h"
#include "sound/kernels/shaping_kernels.h"
#include "sound/modules/param_module.h"

#include <initializer_list>
#include <utility>

namespace ozu {

namespace {

// The result is usable only when the instance has kernel memory, as KernelAddress returns 0
// otherwise.
template <typename T>
T* KernelOf(uint32_t instance, uint32_t offset) {
  return vos::GuestToHost<T>(ParamModule::KernelAddress(instance, offset));
}
// Starts a kernel of type T in place at the offset, or does nothing when the instance has no
// kernel memory. The slots are primed separately and do not depend on this test.
template <typename T>
void InitKernel(ParamModule* self, uint32_t instance, uint32_t offset, uint16_t channels) {
  if (uint32_t kernel = ParamModule::KernelAddress(instance, offset))
    T::Init(vos::GuestToHost<T>(kernel), self->object_id, channels);
}
// Fills the slots from slot 0 upwards in list order. There is no bounds check, so the list must
// not be longer than the module's kSlotCount.
void Prime(ParamModule* self, uint32_t instance, std::initializer_list<float> values) {
  be<float>* slots = ParamModule::Slots(self, instance);
  for (float v : values) *slots++ = v;
}
// With each slot at -1, a first input of any other value counts as changed and reaches the kernel
// on the first Process.
void PrimeUnset(ParamModule* self, uint32_t instance, uint32_t count) {
  be<float>* slots = ParamModule::Slots(self, instance);
  for (uint32_t i = 0; i < count; ++i) slots[i] = kParamUnset;
}

// [kMinAmplitude, 1]: the shelf kernels divide by the width.
float ShelfWidth(float w) {
  // Written as a negated test so that NaN also becomes the minimum. A width of 0 gives 0.001, and
  // 3 gives 1.
  if (!(w >= kMinAmplitude)) w = kMinAmplitude;
  return w > 1.0f ? 1.0f : w;
}

// The three targets from a decibel gain, a fraction and a decibel level with its multiplier.
struct Kernel09Targets {
  // The arguments serve as both input and slot numbers, which lets the plain soft clip use 0 to 3
  // and the shelf pair 6 to 9 with the same code.
  static void Update(ModuleInputs& in, SoftClipKernel* k, uint32_t gain, uint32_t fraction, uint32_t level,
                     uint32_t multiplier) {
    // The gain is in decibels: 20 gives a drive of 10, and -20 gives 0.1.
    if (in.Take(gain, gain)) k->drive_target = ExponentialTarget(in[gain]);
    if (in.Take(fraction, fraction)) k->threshold_target = UnitFraction(in[fraction]);
    // The two inputs are joined with |= and not ||, because both must be read in each pass.
    // LevelLaw needs both values even if just one changed, and in[] holds a value only after its
    // Take.
    bool changed = in.Take(multiplier, multiplier);
    changed |= in.Take(level, level);
    if (changed) k->output_gain_target = LevelLaw(in[level], in[multiplier]);
  }
};

// N is the channel count given to the kernel. The parameter size grows by 12 bytes an input across
// these modules: 52 for four inputs, 64 for five, 88 for seven.
template <uint32_t N>
struct Kernel09 {
  static constexpr uint32_t kParamBytes = 52, kKernelBytes = 48, kSlotCount = 4;
  static constexpr KernelKind kKernel = KernelKind::kSoftClip;

  static void CreateKernel(vos::PPCContext&, ParamModule* self, uint32_t instance) {
    InitKernel<SoftClipKernel>(self, instance, self->kernel_offset, N);
    PrimeUnset(self, instance, kSlotCount);
  }
  static void Process(vos::PPCContext& ctx, ParamModule* self, uint32_t instance) {
    ModuleInputs in(ctx, self, instance);
    // Inputs 0 to 3 are the gain, the fraction, the level and the level's multiplier.
    Kernel09Targets::Update(in, KernelOf<SoftClipKernel>(instance, self->kernel_offset), 0, 1, 2, 3);
  }
};

// Frequency from inputs 0 (base), 1 (octaves), 2 (multiplier), read in the order 0, 2, 1, into the slots given;
// true when one of them changed.
bool TakeFrequency(ModuleInputs& in, uint32_t base_slot, uint32_t octave_slot, uint32_t multiplier_slot) {
  // Each input is taken whatever the earlier ones returned, so in[0], in[1] and in[2] are all
  // current when the caller applies the frequency law. This also covers an octave input of exactly
  // -1 on unset slots: a changed base triggers the law, which then uses the -1.
  bool changed = in.Take(0, base_slot);
  changed |= in.Take(2, multiplier_slot);
  changed |= in.Take(1, octave_slot);
  return changed;
}
// A multiplier of exactly 0 (either sign) leaves the frequency unscaled in the multichannel variants.
template <uint32_t N, uint32_t Unscaled>
float Multiplier(float m) {
  // With Unscaled at 2, a multiplier of 0 becomes 1 for two or five channels. In mono it stays 0,
  // so the product is 0 and the frequency law raises it to 20 Hz.
  return N >= Unscaled && m == 0.0f ? 1.0f : m;
}

template <uint32_t N>
struct OnePoleLowpass {
  static constexpr uint32_t kParamBytes = 64, kKernelBytes = 96, kSlotCount = 5;
  static constexpr KernelKind kKernel = KernelKind::kOnePoleLowpass;
  static_assert(sizeof(OnePoleLowpassKernel) <= kKernelBytes);

  static void CreateKernel(vos::PPCContext&, ParamModule* self, uint32_t instance) {
    InitKernel<OnePoleLowpassKernel>(self, instance, self->kernel_offset, N);
    // In slot order these are base 0, octaves 0, multiplier 1, gain 0 dB and gain multiplier 1.
    // Inputs equal to them leave the values set by the kernel's Init in place.
    Prime(self, instance, {0.0f, 0.0f, 1.0f, 0.0f, 1.0f});  // neutral: an unchanged group writes nothing
  }
  static void Process(vos::PPCContext& ctx, ParamModule* self, uint32_t instance) {
    auto* k = KernelOf<OnePoleLowpassKernel>(instance, self->kernel_offset);
    ModuleInputs in(ctx, self, instance);
    // The cutoff is computed again from all three inputs when one of them changes: base 1000,
    // octaves 1 and multiplier 0.5 give 1000 Hz.
    if (TakeFrequency(in, 0, 1, 2)) k->target_cutoff = FrequencyLaw(in[0], in[1], Multiplier<N, 2>(in[2]));
    // The multiplier is read before the decibel gain, and both are read each pass because GainLaw
    // combines them. A gain of 20 dB with multiplier 0.5 gives 5, and a negative multiplier ends
    // at the floor of 0.
    bool gain = in.Take(4, 4);
    gain |= in.Take(3, 3);
    if (gain) k->gain = GainLaw(in[3], in[4], 0.0f);
  }
};

template <uint32_t N>
struct FirstOrderFilter {
  static constexpr uint32_t kParamBytes = 64, kKernelBytes = 272, kSlotCount = 5;
  static constexpr KernelKind kKernel = KernelKind::kFirstOrderFilter;
  static_assert(sizeof(FirstOrderFilterKernel) <= kKernelBytes);

  static void CreateKernel(vos::PPCContext&, ParamModule* self, uint32_t instance) {
    InitKernel<FirstOrderFilterKernel>(self, instance, self->kernel_offset, N);
    // The base slot starts at 1 here and not at 0 as in the one-pole module, so a base input of 0
    // counts as a change and one of 1 does not.
    Prime(self, instance, {1.0f, 0.0f, 1.0f, 0.0f, 1.0f});
  }
  static void Process(vos::PPCContext& ctx, ParamModule* self, uint32_t instance) {
    auto* k = KernelOf<FirstOrderFilterKernel>(instance, self->kernel_offset);
    ModuleInputs in(ctx, self, instance);
    // The multiplier rule is that of the one-pole module: 0 means unscaled for two channels, but
    // gives the 20 Hz minimum in mono.
    if (TakeFrequency(in, 0, 1, 2)) k->frequency = FrequencyLaw(in[0], in[1], Multiplier<N, 2>(in[2]));
    bool gain = in.Take(4, 4);
    gain |= in.Take(3, 3);
    if (gain) k->output_gain = GainLaw(in[3], in[4], 0.0f);
  }
};

// The seven-input filters' slots: input 3 in slot 1, inputs 1 and 2 in slots 2 and 3.
constexpr uint32_t kSevenInputSlots = 7;

// The slots start unset, so the inputs overwrite the kernel's starting fields on the first Process
// unless they equal -1.
template <uint32_t N>
struct BiquadLowpass {
  static constexpr uint32_t kParamBytes = 88, kKernelBytes = 368, kSlotCount = kSevenInputSlots;
  static constexpr KernelKind kKernel = KernelKind::kBiquadLowpass;

  static void CreateKernel(vos::PPCContext&, ParamModule* self, uint32_t instance) {
    InitKernel<BiquadLowpassKernel>(self, instance, self->kernel_offset, N);
    PrimeUnset(self, instance, kSlotCount);
  }
  static void Process(vos::PPCContext& ctx, ParamModule* self, uint32_t instance) {
    auto* k = KernelOf<BiquadLowpassKernel>(instance, self->kernel_offset);
    ModuleInputs in(ctx, self, instance);
    // The input numbers stay 0, 1 and 2, but octaves and multiplier are remembered in slots 2 and
    // 3, as slot 1 belongs to input 3. The multiplier is used as it is, so 0 gives 20 Hz for each
    // channel count.
    if (TakeFrequency(in, 0, 2, 3)) k->target_cutoff = FrequencyLaw(in[0], in[1], in[2]);
    // Resonance is held to [0, 1], with NaN as 0.
    if (in.Take(3, 1)) k->resonance = UnitFraction(in[3]);
    bool gain = in.Take(5, 5);
    gain |= in.Take(4, 4);
    if (gain) k->gain = GainLaw(in[4], in[5], 0.0f);
    if (in.Take(6, 6)) k->spare_constant = ClipLevel(in[6]);  // the clip level the kernel keeps
  }
};

// The two overloads give EqBand one name for a field that the peaking kernel calls width and the
// shelf kernels call q.
be<float>& WidthField(PeakingEqKernel* k) { return k->width; }
be<float>& WidthField(ShelfKernel* k) { return k->q; }

// One equaliser band: frequency, width, amplitude and clip level of a peaking or shelf kernel.
template <typename T, KernelKind Code, uint32_t N>
struct EqBand {
  // The size must hold either kernel type, which the assertion below checks for each
  // instantiation. Kernel type, kind code and channel count come from the template, and the input
  // layout is the same for all bands.
  static constexpr uint32_t kParamBytes = 88, kKernelBytes = 160, kSlotCount = kSevenInputSlots;
  static constexpr KernelKind kKernel = Code;
  static_assert(sizeof(T) <= kKernelBytes);

  static void CreateKernel(vos::PPCContext&, ParamModule* self, uint32_t instance) {
    InitKernel<T>(self, instance, self->kernel_offset, N);
    PrimeUnset(self, instance, kSlotCount);
  }
  static void Process(vos::PPCContext& ctx, ParamModule* self, uint32_t instance) {
    auto* k = KernelOf<T>(instance, self->kernel_offset);
    ModuleInputs in(ctx, self, instance);
    if (TakeFrequency(in, 0, 2, 3)) k->frequency = FrequencyLaw(in[0], in[1], in[2]);
    // The lower bound is where the kinds differ: an input of 0 stays 0 for a peaking band but
    // becomes 0.001 for a shelf, where a zero divisor must not occur.
    if (in.Take(3, 1)) {
      // The peaking kernel raises 2 to the width; the shelves divide by it.
      if constexpr (Code == KernelKind::kPeakingEq) WidthField(k) = UnitFraction(in[3]);
      else WidthField(k) = ShelfWidth(in[3]);
    }
    bool gain = in.Take(5, 5);
    gain |= in.Take(4, 4);
    // The floor keeps the amplitude above zero, as the kernels divide by it. A gain of -80 dB
    // would be 0.0001 and is raised to 0.001.
    if (gain) k->amplitude = GainLaw(in[4], in[5], kMinAmplitude);
    // The limit is at most 1, and NaN becomes 1. Lower values pass unchanged.
    if (in.Take(6, 6)) k->output_limit = ClipLevel(in[6]);
  }
};
template <uint32_t N>
struct PeakingEqBand : EqBand<PeakingEqKernel, KernelKind::kPeakingEq, N> {};
// The code-9 kernel is the design that scales the band below its corner, the code-10 kernel the one above.
template <uint32_t N>
struct HighShelfBand : EqBand<LowShelfKernel, KernelKind::kLowShelf, N> {};
template <uint32_t N>
struct LowShelfBand : EqBand<HighShelfKernel, KernelKind::kHighShelf, N> {};

// Two shelves sharing frequency and width around a soft-clip middle stage.
template <uint32_t N>
struct ShelfPair {
  static constexpr uint32_t kParamBytes = 124, kKernelBytes = 368, kSlotCount = 10;
  // The kernels lie one behind the other: the first shelf from 0, the soft clip from 160 and the
  // second shelf from 208, up to 368 in total. A change to one size moves the offsets behind it.
  static constexpr uint32_t kMiddleAt = 160, kSecondAt = 208;
  static constexpr KernelKind kKernel = KernelKind::kLowShelf;
  using Shelf = LowShelfKernel;

  // The cast is valid only for modules created as a ShelfPairRecord, whose ParamModule part must
  // stay at its start.
  static ShelfPairRecord* Pair(ParamModule* self) { return reinterpret_cast<ShelfPairRecord*>(self); }

  // The three offsets must already be set by PlaceKernels, since each kernel is started at its own
  // place in the instance's memory.
  static void CreateKernel(vos::PPCContext&, ParamModule* self, uint32_t instance) {
    InitKernel<Shelf>(self, instance, self->kernel_offset, N);
    InitKernel<SoftClipKernel>(self, instance, Pair(self)->middle_kernel_offset, N);
    InitKernel<Shelf>(self, instance, Pair(self)->second_kernel_offset, N);
    PrimeUnset(self, instance, kSlotCount);
  }
  static void Process(vos::PPCContext& ctx, ParamModule* self, uint32_t instance) {
    auto* first = KernelOf<Shelf>(instance, self->kernel_offset);
    auto* middle = KernelOf<SoftClipKernel>(instance, Pair(self)->middle_kernel_offset);
    auto* second = KernelOf<Shelf>(instance, Pair(self)->second_kernel_offset);
    ModuleInputs in(ctx, self, instance);
    // Input 1, the multiplier, is remembered in slot 0 and input 0, the decibel gain, in slot 1.
    // The multiplier is raised to 0 before the comparison, so even an input of -1 differs from the
    // unset slot and the amplitude is written on the first pass.
    bool a = in.TakeRaised(1, 0);
    a |= in.Take(0, 1);
    if (a) first->amplitude = GainLaw(in[0], in[1], kMinAmplitude);
    if (in.Take(2, 2)) {
      // This input is a plain frequency without octaves or multiplier, bounded to 20 to 20000 Hz.
      // Both shelves get the same value, so their corners stay together.
      float f = BoundFrequency(in[2]);
      first->frequency = f;
      second->frequency = f;
    }
    if (in.Take(3, 3)) {
      // One bounded width goes to both shelves, for the same reason as the frequency.
      float w = ShelfWidth(in[3]);
      first->q = w;
      second->q = w;
    }
    // The second shelf repeats the first one's pattern: input 5 is the multiplier in slot 4, and
    // input 4 the gain in slot 5.
    bool b = in.TakeRaised(5, 4);
    b |= in.Take(4, 5);
    if (b) second->amplitude = GainLaw(in[4], in[5], kMinAmplitude);
    Kernel09Targets::Update(in, middle, 6, 7, 8, 9);
  }

  // Stores the three offsets and returns the first free one behind the block. From offset 1000 the
  // kernels get 1000, 1160 and 1208, and the next state starts at 1368.
  static uint32_t PlaceKernels(vos::PPCContext&, SoundModule* self, uint32_t offset) {
    ShelfPairRecord* pair = Pair(ParamModule::Of(self));
    pair->base.kernel_offset = offset;
    pair->middle_kernel_offset = offset + kMiddleAt;
    pair->second_kernel_offset = offset + kSecondAt;
    return offset + kKernelBytes;
  }
  // Each of the three kernels is destroyed on its own. Without kernel memory each address is 0 and
  // DestroyKernel does nothing.
  static void Release(vos::PPCContext& ctx, SoundModule* self, uint32_t instance) {
    ShelfPairRecord* pair = Pair(ParamModule::Of(self));
    ParamModule::DestroyKernel(ctx, ParamModule::KernelAddress(instance, pair->base.kernel_offset));
    ParamModule::DestroyKernel(ctx, ParamModule::KernelAddress(instance, pair->middle_kernel_offset));
    ParamModule::DestroyKernel(ctx, ParamModule::KernelAddress(instance, pair->second_kernel_offset));
  }
};
// These three checks keep a grown kernel from running into its neighbour or past the block. The
// mono offsets stand for both variants, as they do not depend on N.
static_assert(sizeof(LowShelfKernel) <= ShelfPair<1>::kMiddleAt);
static_assert(ShelfPair<1>::kMiddleAt + sizeof(SoftClipKernel) <= ShelfPair<1>::kSecondAt);
static_assert(ShelfPair<1>::kSecondAt + sizeof(LowShelfKernel) <= ShelfPair<1>::kKernelBytes);

// The shelf pair's three kernels as the outputs a node links into its chain: offsets +20, +24, +28.
uint32_t ShelfPairKernelOffset(vos::PPCContext& ctx, SoundModule* self, uint32_t, uint32_t output) {
  // The output number is unsigned, so this one test covers the whole range. A number of 3 or more
  // is reported and gives offset 0.
  bool inside = output < 3;
  SoundCheck(ctx, inside);
  if (!inside) return 0;
  // The three offsets are read as an array, so they must stay adjacent and in chain order in the
  // record: output 1 reads +24, the soft clip.
  return vos::GuestToHost<be<uint32_t>>(vos::HostToGuest(self) + 20)[output];
}
uint32_t ShelfPairOutputCount(vos::PPCContext&, SoundModule*, uint32_t) { return 3; }
VOS_GUEST_FUNCTION(ShelfPairKernelOffset);
VOS_GUEST_FUNCTION(ShelfPairOutputCount);
VOS_GUEST_FUNCTION(ShelfPair<1>::PlaceKernels);
VOS_GUEST_FUNCTION(ShelfPair<1>::Release);
VOS_GUEST_FUNCTION(ShelfPair<2>::PlaceKernels);
VOS_GUEST_FUNCTION(ShelfPair<2>::Release);

using S = SoundModuleSlot;
using vos::GuestEntry;

// The shelf pair needs its own entries because ParamModule's versions handle a single kernel:
// ParamModule::Release, for example, would leave the middle and second kernels undestroyed.
#define OZU_SHELF_PAIR_SLOTS(N)                                                                         \
  {S::PlaceState, &GuestEntry<&ShelfPair<N>::PlaceKernels>}, {S::ReleaseInstance, &GuestEntry<&ShelfPair<N>::Release>}, \
      {S::OutputOffset, &GuestEntry<&ShelfPairKernelOffset>}, {S::OutputKind, &GuestEntry<&ModuleIndexCode>},          \
      {S::OutputCount, &GuestEntry<&ShelfPairOutputCount>}

// The template argument must agree with the channel count in the module name, because it is what
// the kernel's Init receives.
OZU_PARAM_MODULE_CLASS(Kernel09ModuleMono, Kernel09<1>);
OZU_PARAM_MODULE_CLASS(Kernel09ModuleStereo, Kernel09<2>);
OZU_PARAM_MODULE_CLASS(Kernel09Module5ch, Kernel09<5>);
OZU_PARAM_MODULE_CLASS(OnePoleLowpassModuleMono, OnePoleLowpass<1>);
OZU_PARAM_MODULE_CLASS(OnePoleLowpassModuleStereo, OnePoleLowpass<2>);
OZU_PARAM_MODULE_CLASS(OnePoleLowpassModule5ch, OnePoleLowpass<5>);
OZU_PARAM_MODULE_CLASS(FirstOrderFilterModuleMono, FirstOrderFilter<1>);
OZU_PARAM_MODULE_CLASS(FirstOrderFilterModuleStereo, FirstOrderFilter<2>);
OZU_PARAM_MODULE_CLASS(BiquadLowpassModuleMono, BiquadLowpass<1>);
OZU_PARAM_MODULE_CLASS(BiquadLowpassModuleStereo, BiquadLowpass<2>);
OZU_PARAM_MODULE_CLASS(BiquadLowpassModule5ch, BiquadLowpass<5>);
OZU_PARAM_MODULE_CLASS(PeakingEqModuleMono, PeakingEqBand<1>);
OZU_PARAM_MODULE_CLASS(PeakingEqModuleStereo, PeakingEqBand<2>);
OZU_PARAM_MODULE_CLASS(PeakingEqModule5ch, PeakingEqBand<5>);
OZU_PARAM_MODULE_CLASS(HighShelfModuleMono, HighShelfBand<1>);
OZU_PARAM_MODULE_CLASS(HighShelfModule5ch, HighShelfBand<5>);
OZU_PARAM_MODULE_CLASS(LowShelfModuleMono, LowShelfBand<1>);
OZU_PARAM_MODULE_CLASS(LowShelfModule5ch, LowShelfBand<5>);
OZU_PARAM_MODULE_CLASS(ShelfPairModuleMono, ShelfPair<1>, OZU_SHELF_PAIR_SLOTS(1));
OZU_PARAM_MODULE_CLASS(ShelfPairModuleStereo, ShelfPair<2>, OZU_SHELF_PAIR_SLOTS(2));

// Registration happens as this constant is initialised. A new class needs both its class line
// above and an entry in this table, with the code and the virtual table of the same module.
const bool kFilterModulesRegistered = [] {
  using C = ModuleRecordCode;
  const std::pair<C, const vos::GuestVTable*> classes[] = {
      {C::kKernel09ModuleMono, &kKernel09ModuleMonoVTable},
      {C::kKernel09ModuleStereo, &kKernel09ModuleStereoVTable},
      {C::kKernel09Module5ch, &kKernel09Module5chVTable},
      {C::kOnePoleLowpassModuleMono, &kOnePoleLowpassModuleMonoVTable},
      {C::kOnePoleLowpassModuleStereo, &kOnePoleLowpassModuleStereoVTable},
      {C::kOnePoleLowpassModule5ch, &kOnePoleLowpassModule5chVTable},
      {C::kFirstOrderFilterModuleMono, &kFirstOrderFilterModuleMonoVTable},
      {C::kFirstOrderFilterModuleStereo, &kFirstOrderFilterModuleStereoVTable},
      {C::kBiquadLowpassModuleMono, &kBiquadLowpassModuleMonoVTable},
      {C::kBiquadLowpassModuleStereo, &kBiquadLowpassModuleStereoVTable},
      {C::kBiquadLowpassModule5ch, &kBiquadLowpassModule5chVTable},
      {C::kPeakingEqModuleMono, &kPeakingEqModuleMonoVTable},
      {C::kPeakingEqModuleStereo, &kPeakingEqModuleStereoVTable},
      {C::kPeakingEqModule5ch, &kPeakingEqModule5chVTable},
      {C::kHighShelfModuleMono, &kHighShelfModuleMonoVTable},
      {C::kHighShelfModule5ch, &kHighShelfModule5chVTable},
      {C::kLowShelfModuleMono, &kLowShelfModuleMonoVTable},
      {C::kLowShelfModule5ch, &kLowShelfModule5chVTable},
      {C::kShelfPairModuleMono, &kShelfPairModuleMonoVTable},
      {C::kShelfPairModuleStereo, &kShelfPairModuleStereoVTable},
  };
  for (const auto& [code, table] : classes) RegisterModuleClass(uint32_t(code), table);
  return true;
}();

}  // namespace

}  // namespace ozu
