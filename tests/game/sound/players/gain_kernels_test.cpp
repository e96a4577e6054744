/*
 * Checks the block gain kernels sample by sample, comparing each output with a formula or with
 * another kernel's result. The fixture's numbered blocks serve as inputs and outputs and keep
 * their contents between the steps of a test, so an in-place call uses up its input for later
 * lines.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "sound/streams/gain_kernels.h"
#include "tests/game/sound/players/player_fixture.h"

namespace ozu::test {
namespace {

class GainKernelTest : public PlayerTest {
 protected:
  // Writes a sawtooth of period 17: with scale 1, sample 0 is -1, sample 8 is 0 and sample 16 is
  // 1. The odd period shifts against groups of four samples, so swapped lanes would show.
  void Signal(uint32_t block, float scale) {
    auto* f = vos::GuestToHost<be<float>>(block);
    for (uint32_t i = 0; i < kBlockSamples; ++i) f[i] = scale * float(int32_t(i % 17) - 8) / 8.0f;
  }
  // Returns a guest address because RampScaleAddBlock256 takes its gains by address, unlike
  // RampScaleBlock256.
  uint32_t FloatAt(float v) {
    uint32_t a = Zeroed(16);
    *vos::GuestToHost<be<float>>(a) = v;
    return a;
  }
};

TEST_F(GainKernelTest, ConstantGainIsExactInPlaceOrApart) {
  Signal(Block(0), 1.0f);
  ScaleBlock256(Block(1), Block(0), 1.0f);
  for (uint32_t i = 0; i < kBlockSamples; ++i) EXPECT_EQ(At(Block(1), i), At(Block(0), i));
  ScaleBlock256(Block(2), Block(0), 0.0f);
  for (uint32_t i = 0; i < kBlockSamples; ++i) {
    EXPECT_EQ(At(Block(2), i), 0.0f);
    // 0.0 and -0.0 compare equal, so the sign is checked apart: a negative input times zero gives
    // -0.0, which a plain clear would not.
    EXPECT_EQ(std::signbit(At(Block(2), i)), At(Block(0), i) < 0.0f) << i;
  }
  ScaleBlock256(Block(3), Block(0), 0.3f);
  ScaleBlock256(Block(0), Block(0), 0.3f);
  for (uint32_t i = 0; i < kBlockSamples; ++i) EXPECT_EQ(At(Block(0), i), At(Block(3), i));
}

TEST_F(GainKernelTest, QuarterWorkerAppliesOneLaneGainPerSample) {
  Signal(Block(0), 1.0f);
  uint32_t gains = Zeroed(16);
  auto* g = vos::GuestToHost<be<float>>(gains);
  g[0] = 1.0f, g[1] = 2.0f, g[2] = 3.0f, g[3] = 4.0f;
  Fill(Block(1), kBlockSamples, 9.0f);
  ScaleBlock64(Block(1), Block(0), gains);
  for (uint32_t i = 0; i < 64; ++i) EXPECT_EQ(At(Block(1), i), At(Block(0), i) * float(i % 4 + 1));
  // The filler 9 surviving here shows that the write stops after 64 samples.
  EXPECT_EQ(At(Block(1), 64), 9.0f);
}

TEST_F(GainKernelTest, RampRunsFromStartByTheStep) {
  Fill(Block(0), kBlockSamples, 1.0f);
  Fill(Block(1), kBlockSamples, 7.0f);
  RampScaleBlock256(Block(1), Block(0), 0.0f, 1.0f);
  EXPECT_EQ(At(Block(1), 0), 0.0f);
  // The step is (1 - 0) / 256, so sample 255 gets 255/256 and the end gain itself is not reached
  // within the block.
  for (uint32_t i = 0; i < kBlockSamples; ++i) EXPECT_EQ(At(Block(1), i), float(i) / 256.0f);
  Signal(Block(2), 1.0f);
  RampScaleBlock256(Block(3), Block(2), 0.5f, 0.5f);
  RampScaleBlock256(Block(2), Block(2), 0.5f, 0.5f);
  for (uint32_t i = 0; i < kBlockSamples; ++i) EXPECT_EQ(At(Block(3), i), At(Block(2), i));
  // The in-place ramp overwrote Block(2), so the expected values need a fresh signal.
  Signal(Block(4), 1.0f);
  for (uint32_t i = 0; i < kBlockSamples; ++i) EXPECT_EQ(At(Block(3), i), At(Block(4), i) * 0.5f);
}

TEST_F(GainKernelTest, RampedAddFollowsThePlainRampAndCarriesIntoTheNextBlock) {
  // Two blocks ramping 0.2 -> 0.6 -> 1.0 added onto a base: each sample's gain is the plain ramp's.
  Fill(Block(0), kBlockSamples, 1.0f);
  Signal(Block(1), 1.0f);
  Fill(Block(2), kBlockSamples, 0.0f);
  uint32_t g0 = FloatAt(0.2f), g1 = FloatAt(0.6f), g2 = FloatAt(1.0f);
  RampScaleAddBlock256(Block(2), Block(2), Block(0), g0, g1);
  RampScaleBlock256(Block(3), Block(0), 0.2f, 0.6f);
  for (uint32_t i = 0; i < kBlockSamples; ++i) EXPECT_NEAR(At(Block(2), i), At(Block(3), i), 1e-7f) << i;
  Fill(Block(4), kBlockSamples, 0.0f);
  RampScaleAddBlock256(Block(4), Block(4), Block(0), g1, g2);
  // One step is 0.4 / 256, about 0.00156; the same distance across the block boundary means no
  // gain is repeated or skipped.
  float step = At(Block(2), 255) - At(Block(2), 254);
  EXPECT_NEAR(At(Block(4), 0) - At(Block(2), 255), step, 1e-6f);
  EXPECT_EQ(At(Block(4), 0), 0.6f);

  // dst = a accumulates; zero gains leave a alone.
  Signal(Block(5), 1.0f);
  Signal(Block(6), 1.0f);
  uint32_t zero = FloatAt(0.0f);
  RampScaleAddBlock256(Block(5), Block(5), Block(1), zero, zero);
  for (uint32_t i = 0; i < kBlockSamples; ++i) EXPECT_EQ(At(Block(5), i), At(Block(6), i));
  uint32_t half = FloatAt(0.5f);
  RampScaleAddBlock256(Block(5), Block(5), Block(1), half, half);
  for (uint32_t i = 0; i < kBlockSamples; ++i) EXPECT_EQ(At(Block(5), i), At(Block(6), i) + At(Block(1), i) * 0.5f);

  // A separate destination keeps nothing of what it held.
  Fill(Block(7), kBlockSamples, 123.0f);
  // Block(6) still holds the plain signal, so this repeats the in-place sum: sample 0 is -1 + -1 x
  // 0.5 = -1.5 in both.
  RampScaleAddBlock256(Block(7), Block(6), Block(1), half, half);
  for (uint32_t i = 0; i < kBlockSamples; ++i) EXPECT_EQ(At(Block(7), i), At(Block(5), i));
}

}  // namespace
}  // namespace ozu::test
