// The swept delay with its oscillator running: an impulse at the start of each block comes back later or sooner
// as the sweep moves through its cycle.
#include <gtest/gtest.h>

#include <cmath>

#include "kernel_fixture.h"
#include "sound/kernels/delay_kernels.h"
#include "sound/kernels/kernel_constants.h"

namespace ozu::test {
namespace {

using ModulatedDelaySweepTest = SoundKernelTest;

TEST_F(ModulatedDelaySweepTest, TheEchoOfEachBlockFollowsTheOscillator) {
  auto* k = NewKernel<ModulatedDelayKernel>(1584);
  ModulatedDelayKernel::Init(k, 0, 1);
  for (auto& ring : k->delay_ring)
    for (auto& v : ring) v = 0.0f;
  k->lfo_phase = 0.0f;
  k->lfo_rate = 1.0f / (4.0f * kModDelayBlockDuration);  // a quarter turn a block
  k->depth = 1.0f;
  k->feedback = 0.0f;
  k->dry_gain = 0.0f;
  k->wet_gain = 1.0f;
  // Delay 2 + (1 + sin phase) / 2 x 20, heard 2 samples after it: phases pi/2, pi, 3pi/2, 2pi (kept), then pi/2.
  const int echoes[] = {24, 14, 4, 14, 24};
  SampleBlock* b = Blocks();
  for (int block = 0; block < 5; ++block) {
    Fill(b, [](uint32_t n) { return n == 0 ? 1.0f : 0.0f; });
    ModulatedDelayKernel::Process(k, b, context, 1);
    std::vector<float> out = Read(b);
    int loudest = 0;
    for (int n = 1; n < int(out.size()); ++n)
      if (std::fabs(out[n]) > std::fabs(out[loudest])) loudest = n;
    EXPECT_EQ(loudest, echoes[block]) << "block " << block;
    EXPECT_NEAR(out[loudest], 1.0f, 2e-3f) << "block " << block;
  }
}

}  // namespace
}  // namespace ozu::test
