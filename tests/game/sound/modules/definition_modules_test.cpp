// DSP modules in a definition file the sound builder writes: the loader builds them by code, places their slots
// and kernels, an instance sets their kernels up, and the definition's periodic pass drives them.
#include <gtest/gtest.h>

#include "sound/common/guest_virtual.h"
#include "sound/kernels/dynamics_kernels.h"
#include "sound/kernels/lowpass_kernels.h"
#include "sound/modules/param_module.h"
#include "tests/game/sound/sound_definition_fixture.h"
#include "tests/game/sound/sound_hook_recorder.h"

namespace ozu::test {
namespace {

using DefinitionModulesTest = SoundDefinitionTest;

TEST_F(DefinitionModulesTest, ALoadedDefinitionDrivesItsModulesKernels) {
  // A float parameter feeds a compressor's threshold; a low-pass takes the compressor's published gain as its
  // gain multiplier.
  LockedObject* d = Load(
      "definition chain\n"
      "float_parameter level 0.25\n"
      "code:127 meter -1 0 0.05 -1 0 0.25 0 0 0 -1 0 0.5 -1 0 1.0\n"
      "code:133 lowpass -1 0 1000.0 -1 0 0.0 -1 0 1.0 -1 0 0.0 -1 0 0.0 1 0 0.0 -1 0 1.0\n");
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->modules.count, 3u);
  EXPECT_EQ(List(d->modules_flag28).size(), 2u);  // both modules run in the periodic pass
  auto* meter = reinterpret_cast<ParamModule*>(Module(d, 1));
  auto* lowpass = reinterpret_cast<ParamModule*>(Module(d, 2));
  EXPECT_EQ(uint32_t(meter->kernel_offset), 0u);
  EXPECT_EQ(uint32_t(lowpass->kernel_offset), 96u);
  EXPECT_EQ(d->state_area_size, 96u + 368u);
  EXPECT_EQ(lowpass->state_offset - meter->state_offset, 32u);  // six slots, 16-aligned

  SoundObject* a = Create(d);
  ASSERT_NE(a, nullptr);
  auto* compressor = vos::GuestToHost<CompressorKernel>(a->state_area + meter->kernel_offset);
  auto* filter = vos::GuestToHost<BiquadLowpassKernel>(a->state_area + lowpass->kernel_offset);
  EXPECT_EQ(KernelKind(compressor->header.kind), KernelKind::kCompressor);
  EXPECT_EQ(KernelKind(filter->header.kind), KernelKind::kBiquadLowpass);
  EXPECT_EQ(uint32_t(filter->header.owner), uint32_t(lowpass->object_id));

  CallVirtual<void>(ctx, Guest(d), LockedObjectSlot::PeriodicUpdate, Guest(a));
  EXPECT_EQ(float(compressor->threshold), 0.25f);
  EXPECT_EQ(float(compressor->attack_time), 0.05f);
  EXPECT_EQ(float(filter->target_cutoff), 1000.0f);
  EXPECT_EQ(float(filter->gain), 1.0f);  // the meter's gain after set-up
  compressor->reduction = 0.5f;
  CallVirtual<void>(ctx, Guest(d), LockedObjectSlot::PeriodicUpdate, Guest(a));
  EXPECT_EQ(float(filter->gain), 0.5f);
  EXPECT_EQ(g_test_traces.count + g_test_warnings.count, 0u);
}

}  // namespace
}  // namespace ozu::test
