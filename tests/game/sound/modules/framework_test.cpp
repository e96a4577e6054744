// What every DSP module class shares: placement of its parameter block and kernel, the kernel it sets up and
// how it primes its slots, the outputs it offers a node's chain, its release, and the input reading rule.
#include <gtest/gtest.h>

#include "sound/objects/inert_module.h"
#include "sound/kernels/delay_kernels.h"
#include "sound/kernels/dynamics_kernels.h"
#include "sound/kernels/equaliser_kernels.h"
#include "sound/kernels/lowpass_kernels.h"
#include "sound/kernels/pitch_tracker_kernel.h"
#include "sound/kernels/shaping_kernels.h"
#include "tests/game/sound/modules/module_fixture.h"

namespace ozu::test {
namespace {

using C = ModuleRecordCode;
using K = KernelKind;

struct ClassCase {
  C code;
  uint32_t param_bytes, kernel_bytes, slot_bytes;
  K kernel;
  uint16_t channels;
  std::vector<float> primed;  // the slots CreateKernel writes, in slot order
};

constexpr float U = kParamUnset;
const ClassCase kClasses[] = {
    {C::kGainRampModuleMono, 16, 32, 4, K::kGainRamp, 1, {U}},
    {C::kResamplerModuleMono, 16, 48, 4, K::kResampler, 1, {0.0f}},
    {C::kKernel09ModuleMono, 52, 48, 16, K::kSoftClip, 1, {U, U, U, U}},
    {C::kKernel09ModuleStereo, 52, 48, 16, K::kSoftClip, 2, {U, U, U, U}},
    {C::kKernel09Module5ch, 52, 48, 16, K::kSoftClip, 5, {U, U, U, U}},
    {C::kBlockDelayModuleMono, 56, 48, 16, K::kBlockDelay, 1, {0.0f, 0.0f, 1.0f, 1.0f}},
    {C::kBlockDelayModuleStereo, 56, 48, 16, K::kBlockDelay, 2, {0.0f, 0.0f, 1.0f, 1.0f}},
    {C::kModulatedDelayModuleMono, 76, 1584, 24, K::kModulatedDelay, 1, {1.0f, U, 0.0f, kModDelayDefaultRate, 0.5f, 0.0f}},
    {C::kGainMeterModuleMono, 64, 96, 24, K::kCompressor, 1, {U, U, U, U, U}},
    {C::kGainMeterModuleStereo, 64, 96, 20, K::kCompressor, 2, {U, U, U, U, U}},
    {C::kGainMeterModule5ch, 64, 96, 20, K::kCompressor, 5, {U, U, U, U, U}},
    {C::kGainMeterModule6ch, 64, 96, 20, K::kCompressor, 6, {U, U, U, U, U}},
    {C::kOnePoleLowpassModuleMono, 64, 96, 20, K::kOnePoleLowpass, 1, {0.0f, 0.0f, 1.0f, 0.0f, 1.0f}},
    {C::kOnePoleLowpassModuleStereo, 64, 96, 20, K::kOnePoleLowpass, 2, {0.0f, 0.0f, 1.0f, 0.0f, 1.0f}},
    {C::kOnePoleLowpassModule5ch, 64, 96, 20, K::kOnePoleLowpass, 5, {0.0f, 0.0f, 1.0f, 0.0f, 1.0f}},
    {C::kFirstOrderFilterModuleMono, 64, 272, 20, K::kFirstOrderFilter, 1, {1.0f, 0.0f, 1.0f, 0.0f, 1.0f}},
    {C::kFirstOrderFilterModuleStereo, 64, 272, 20, K::kFirstOrderFilter, 2, {1.0f, 0.0f, 1.0f, 0.0f, 1.0f}},
    {C::kBiquadLowpassModuleMono, 88, 368, 28, K::kBiquadLowpass, 1, {U, U, U, U, U, U, U}},
    {C::kBiquadLowpassModuleStereo, 88, 368, 28, K::kBiquadLowpass, 2, {U, U, U, U, U, U, U}},
    {C::kBiquadLowpassModule5ch, 88, 368, 28, K::kBiquadLowpass, 5, {U, U, U, U, U, U, U}},
    {C::kPeakingEqModuleMono, 88, 160, 28, K::kPeakingEq, 1, {U, U, U, U, U, U, U}},
    {C::kPeakingEqModuleStereo, 88, 160, 28, K::kPeakingEq, 2, {U, U, U, U, U, U, U}},
    {C::kPeakingEqModule5ch, 88, 160, 28, K::kPeakingEq, 5, {U, U, U, U, U, U, U}},
    {C::kHighShelfModuleMono, 88, 160, 28, K::kLowShelf, 1, {U, U, U, U, U, U, U}},
    {C::kHighShelfModule5ch, 88, 160, 28, K::kLowShelf, 5, {U, U, U, U, U, U, U}},
    {C::kLowShelfModuleMono, 88, 160, 28, K::kHighShelf, 1, {U, U, U, U, U, U, U}},
    {C::kLowShelfModule5ch, 88, 160, 28, K::kHighShelf, 5, {U, U, U, U, U, U, U}},
    {C::kShelfPairModuleMono, 124, 368, 40, K::kLowShelf, 1, {U, U, U, U, U, U, U, U, U, U}},
    {C::kShelfPairModuleStereo, 124, 368, 40, K::kLowShelf, 2, {U, U, U, U, U, U, U, U, U, U}},
};

// A record of `code` with every input a constant 0.5 (and a maximum delay of 0.1 s for the block delays).
RecordWriter Record(C code) {
  RecordWriter r;
  r.Begin(uint32_t(code));
  uint32_t payload = ModuleCode(uint32_t(code)).payload_bytes;
  uint32_t at = 4;
  if (code == C::kBlockDelayModuleMono || code == C::kBlockDelayModuleStereo) {
    r.F(0.1f);
    at = 8;
  }
  for (; at < payload; at += 12) r.Const(0.5f);
  return r;
}

using ModuleFrameworkTest = ModuleTest;

TEST_F(ModuleFrameworkTest, EveryClassPlacesSetsUpOffersAndReleasesItsKernel) {
  for (const ClassCase& c : kClasses) {
    SCOPED_TRACE(uint32_t(c.code));
    ASSERT_NE(ModuleClassFor(uint32_t(c.code)), &kInertModuleVTable);
    ASSERT_EQ(ModuleCode(uint32_t(c.code)).payload_bytes, c.param_bytes);  // the loader's measure agrees
    Reset();
    Build(Record(c.code));
    ParamModule* m = Module();
    EXPECT_EQ(uint32_t(m->param_offset), 4u);  // behind the record's code word
    EXPECT_EQ(uint32_t(m->module), definition_);
    EXPECT_EQ(Call(0, SoundModuleSlot::SlotSize), c.slot_bytes);
    auto* offsets = reinterpret_cast<be<uint32_t>*>(m) + 5;
    uint32_t placed[3] = {offsets[0], 0, 0};
    bool pair = c.code == C::kShelfPairModuleMono || c.code == C::kShelfPairModuleStereo;
    if (pair) placed[1] = offsets[1], placed[2] = offsets[2];
    EXPECT_EQ(Call(0, SoundModuleSlot::PlaceState, 1000u), 1000u + c.kernel_bytes);
    EXPECT_EQ(uint32_t(m->kernel_offset), 1000u);
    for (uint32_t i = 0; i < (pair ? 3u : 1u); ++i) offsets[i] = placed[i];
    EXPECT_EQ(Call(0, SoundModuleSlot::Parse, records_ + 4), records_ + 4 + c.param_bytes);

    // The kernel: its kind, channel count and owner word; the slots primed as the class primes them.
    auto* header = Kernel<DspKernel>();
    EXPECT_EQ(KernelKind(header->kind), c.kernel);
    EXPECT_EQ(uint32_t(header->channel_count), c.channels);
    EXPECT_EQ(uint32_t(header->owner), uint32_t(m->object_id));
    for (size_t i = 0; i < c.primed.size(); ++i) EXPECT_EQ(float(Slots()[i]), c.primed[i]) << "slot " << i;

    // The outputs a node links into its chain.
    EXPECT_EQ(Call(0, SoundModuleSlot::OutputCount, 0u), pair ? 3u : 1u);
    EXPECT_EQ(Call(0, SoundModuleSlot::OutputKind, 0u, 0u), uint32_t(c.kernel));
    EXPECT_EQ(Call(0, SoundModuleSlot::OutputOffset, 0u, 0u), 0u);
    EXPECT_NE(Call(0, SoundModuleSlot::ClassName), 0u);

    // Release ends the kernel through its class table (a copy here), which writes the shared one back.
    uint32_t copy = machine.heap().AllocZeroed(4);
    *vos::GuestToHost<be<uint32_t>>(copy) = vos::GuestAddressOf<&DspKernel::Destroy>();
    header->class_word = copy;
    Release();
    EXPECT_EQ(uint32_t(header->class_word), DspKernelClassWord());
    EXPECT_EQ(TakeAssertions(), 0u);
  }
}

TEST_F(ModuleFrameworkTest, ShelfPairPlacesThreeKernelsAndOffersEach) {
  RecordWriter r = Record(C::kShelfPairModuleStereo);
  Build(r);
  EXPECT_EQ(Call(0, SoundModuleSlot::PlaceState, 1000u), 1368u);
  auto* words = reinterpret_cast<be<uint32_t>*>(Module()) + 5;
  EXPECT_EQ(uint32_t(words[0]), 1000u);
  EXPECT_EQ(uint32_t(words[1]), 1160u);
  EXPECT_EQ(uint32_t(words[2]), 1208u);
  const uint32_t codes[] = {9, 12, 9};
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(Call(0, SoundModuleSlot::OutputOffset, 0u, i), 1000u + (i == 0 ? 0u : i == 1 ? 160u : 208u));
    EXPECT_EQ(Call(0, SoundModuleSlot::OutputKind, 0u, i), codes[i]);
  }
  EXPECT_EQ(TakeAssertions(), 0u);
  EXPECT_EQ(Call(0, SoundModuleSlot::OutputOffset, 0u, 3u), 0u);  // nothing read past the record
  EXPECT_EQ(TakeAssertions(), 1u);

  // Set up at offset 0: shelf, soft clip, shelf, each with the pair's channel count.
  words[0] = 0u;
  words[1] = 160u;
  words[2] = 208u;
  Call<void>(0, SoundModuleSlot::SetUpInstance, instance_);
  const K kinds[] = {K::kLowShelf, K::kSoftClip, K::kLowShelf};
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(KernelKind(Kernel<DspKernel>(0, i)->kind), kinds[i]);
    EXPECT_EQ(uint32_t(Kernel<DspKernel>(0, i)->channel_count), 2u);
  }
  for (uint32_t i = 0; i < 3; ++i) Kernel<DspKernel>(0, i)->class_word = 0u;
  uint32_t copy = machine.heap().AllocZeroed(4);
  *vos::GuestToHost<be<uint32_t>>(copy) = vos::GuestAddressOf<&DspKernel::Destroy>();
  for (uint32_t i = 0; i < 3; ++i) Kernel<DspKernel>(0, i)->class_word = copy;
  Release();
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(uint32_t(Kernel<DspKernel>(0, i)->class_word), DspKernelClassWord());
}

TEST_F(ModuleFrameworkTest, PitchTrackerModuleTakesItsPlaceAmongTheModules) {
  const vos::GuestVTable* table = ModuleClassFor(uint32_t(C::kPitchTrackerModule));
  ASSERT_NE(table, &kInertModuleVTable);
  RecordWriter r;
  r.Begin(uint32_t(C::kPitchTrackerModule));
  for (int i = 0; i < 5; ++i) r.Const(0.5f);
  Build(r);
  EXPECT_EQ(Call(0, SoundModuleSlot::OutputKind, 0u, 0u), uint32_t(K::kPitchTracker));
  EXPECT_EQ(KernelKind(Kernel<DspKernel>()->kind), K::kPitchTracker);
  EXPECT_TRUE(Call(0, SoundModuleSlot::TypeFlags) & TypeListPeriodic);
}

TEST_F(ModuleFrameworkTest, WithoutKernelMemoryOnlyTheSlotsArePrimed) {
  int32_t source = AddSource(0.25f);
  RecordWriter r;
  r.Begin(uint32_t(C::kGainMeterModuleMono)).Input(source).Const(0.5f).Const(0.5f).Const(0.5f).Const(0.5f);
  Build(r, /*kernel_memory=*/false);
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(float(Slots()[i]), kParamUnset);
  Update();
  EXPECT_EQ(Reads(source), 0u);  // nothing to drive: no input is read
  EXPECT_EQ(float(Slots()[1]), kParamUnset);
  Release();  // no kernel to end: nothing is called at address 0
  EXPECT_EQ(TakeAssertions(), 0u);
}

TEST_F(ModuleFrameworkTest, InputsAreConstantsOrLinkedValuesAndBadLinksTakeTheConstant) {
  int32_t source = AddSource(0.5f);
  RecordWriter r;
  // Four gain ramps: a constant, a linked value, a source of -2 and one equal to the child count.
  r.Begin(uint32_t(C::kGainRampModuleMono)).Const(0.75f);
  r.Begin(uint32_t(C::kGainRampModuleMono)).I(source).I(3).F(9.0f);
  r.Begin(uint32_t(C::kGainRampModuleMono)).I(-2).I(0).F(0.125f);
  r.Begin(uint32_t(C::kGainRampModuleMono)).I(5).I(0).F(0.375f);
  Build(r);
  Update();
  EXPECT_EQ(float(Kernel<GainRampKernel>(0)->target), 0.75f);
  EXPECT_EQ(float(Kernel<GainRampKernel>(1)->target), 0.5f);
  EXPECT_EQ(float(Kernel<GainRampKernel>(2)->target), 0.125f);
  EXPECT_EQ(float(Kernel<GainRampKernel>(3)->target), 0.375f);
  EXPECT_EQ(Reads(source), 1u);
  EXPECT_EQ(TakeAssertions(), 2u);  // -2 and 5 fail the unsigned check against 5 children

  // Unchanged values write nothing; the checks are made on every update.
  for (uint32_t i = 0; i < 4; ++i) Kernel<GainRampKernel>(i)->target = 42.0f;
  Update();
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(float(Kernel<GainRampKernel>(i)->target), 42.0f);
  EXPECT_EQ(TakeAssertions(), 2u);
}

}  // namespace
}  // namespace ozu::test
