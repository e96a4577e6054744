// The pitch tracker: its transform, the block analysis and the smoothing, gating and frame averages.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>

#include "kernel_fixture.h"
#include "sound/kernels/pitch_tracker_kernel.h"

namespace ozu::test {
namespace {

class PitchTrackerTest : public SoundKernelTest {
 protected:
  PitchTrackerTest() {
    kernel = NewKernel<PitchTrackerKernel>(144);
    PitchTrackerKernel::Init(kernel, 0x1234, 1);
  }
  // Frequency and level of one block.
  std::pair<float, float> Analyse(const std::function<float(uint32_t)>& f) {
    SampleBlock* b = Blocks();
    Fill(b, f);
    be<float> out[2];
    PitchTrackerKernel::AnalyseBlock(kernel, b, 0, &out[0], &out[1], 48000.0f);
    return {out[0], out[1]};
  }
  PitchTrackerKernel* kernel;
};

TEST_F(PitchTrackerTest, RealFftMatchesTheDft) {
  be<float>* data = Blocks();
  Fill(data, [](uint32_t n) { return n == 0 ? 1.0f : 0.0f; });
  PitchTrackerKernel::RealFft(kernel, data, 256);
  for (uint32_t k = 0; k < 256; ++k) EXPECT_NEAR(float(data[k]), k <= 128 ? 1.0f : 0.0f, 1e-6f) << k;

  Fill(data, [](uint32_t m) { return std::cos(2.0f * kPi * 3.0f * float(m) / 256.0f); });
  PitchTrackerKernel::RealFft(kernel, data, 256);
  EXPECT_NEAR(float(data[3]), 128.0f, 1e-3f);
  EXPECT_NEAR(float(data[253]), 0.0f, 1e-3f);

  // An arbitrary signal against the DFT's definition, imaginary parts included.
  auto signal = [](uint32_t m) { return std::sin(0.3f * float(m)) + 0.25f * std::cos(1.7f * float(m) + 0.4f); };
  Fill(data, signal);
  PitchTrackerKernel::RealFft(kernel, data, 256);
  for (uint32_t k = 0; k <= 128; k += 7) {
    std::complex<double> x = 0;
    for (uint32_t m = 0; m < 256; ++m) x += double(signal(m)) * std::polar(1.0, -2.0 * M_PI * m * k / 256.0);
    EXPECT_NEAR(float(data[k]), x.real(), 2e-3) << k;
    if (k > 0 && k < 128) {
      EXPECT_NEAR(float(data[256 - k]), x.imag(), 2e-3) << k;
    }
  }
}

// A sine between bins is found within a small fraction of a bin (187.5 Hz) of its frequency.
TEST_F(PitchTrackerTest, SineGivesItsFrequencyAndLevel) {
  for (float f : {440.0f, 1000.0f, 1234.5f, 3100.0f, 9876.0f}) {
    auto [freq, level] = Analyse([&](uint32_t n) { return 0.5f * std::sin(2.0f * kPi * f * float(n) / 48000.0f); });
    EXPECT_NEAR(freq, f, 0.05f * 187.5f) << f;
    EXPECT_NEAR(level, 0.5f / std::sqrt(2.0f), 0.02f) << f;
  }
}

TEST_F(PitchTrackerTest, DegenerateBlocks) {
  // Zeros: every bin ties at 0, the peak is bin 0 and the frequency 0.
  auto [zf, zl] = Analyse([](uint32_t) { return 0.0f; });
  EXPECT_EQ(zf, 0.0f);
  EXPECT_EQ(zl, 0.0f);
  // An impulse at the window's centre has exactly equal magnitudes everywhere: the lowest bin wins.
  auto [tf, tl] = Analyse([](uint32_t n) { return n == 128 ? 1.0f : 0.0f; });
  EXPECT_EQ(tf, 0.0f);
  EXPECT_NEAR(tl, 1.0f / 16.0f, 1e-6f);
  // The Nyquist bin is never the peak, however strong: a weaker tone at bin 20 wins over it.
  auto [nf, nl] = Analyse(
      [](uint32_t n) { return (n % 2 ? -1.0f : 1.0f) + 1.5f * std::cos(2.0f * kPi * 20.0f * float(n) / 256.0f); });
  EXPECT_NEAR(nf, 20 * 187.5f, 1.0f);
  // A NaN sample reports frequency 0.
  auto [qf, ql] = Analyse([](uint32_t n) { return n == 7 ? std::nanf("") : 0.1f; });
  EXPECT_EQ(qf, 0.0f);
}

TEST_F(PitchTrackerTest, GuardedSqrt) {
  EXPECT_FLOAT_EQ(PitchTrackerKernel::GuardedSqrt(4.0f), 2.0f);
  EXPECT_FLOAT_EQ(PitchTrackerKernel::GuardedSqrt(0.02f), std::sqrt(0.02f));
  EXPECT_EQ(PitchTrackerKernel::GuardedSqrt(0.0f), 0.0f);
  EXPECT_EQ(PitchTrackerKernel::GuardedSqrt(-3.0f), 0.0f);
}

TEST_F(PitchTrackerTest, DisabledKernelWritesNothing) {
  kernel->enabled = 0;
  uint8_t before[136];
  std::memcpy(before, kernel, 136);
  Fill(Blocks(), [](uint32_t n) { return std::sin(0.2f * float(n)); });
  EXPECT_EQ(PitchTrackerKernel::Process(kernel, Blocks(), context, 1), 0u);
  EXPECT_EQ(std::memcmp(before, kernel, 136), 0);
}

TEST_F(PitchTrackerTest, FrameAveragesAndGates) {
  PitchTrackerKernel::SetEnabled(kernel, 0, 7);
  ASSERT_EQ(kernel->enabled, 1);
  // A tone of 2000 Hz: the pitch value moves toward sqrt(2000 / reference) = 1.
  context->blocks_per_interval = 1;
  context->block_index = 0;
  context->position_step = 1.0f;
  for (int i = 0; i < 100; ++i) {
    Fill(Blocks(), [&](uint32_t n) { return 0.5f * std::sin(2.0f * kPi * 2000.0f * float(256 * i + n) / 48000.0f); });
    EXPECT_EQ(PitchTrackerKernel::Process(kernel, Blocks(), context, 1), 1u);
  }
  EXPECT_NEAR(float(kernel->pitch_state), 1.0f, 0.05f);
  EXPECT_NEAR(float(kernel->level_state), 0.3535f, 0.01f);
  // With a count of 1 every pass is a whole frame: the outputs are that pass's values.
  EXPECT_EQ(PitchTrackerKernel::GetOutput(kernel, 0), float(kernel->level_state));
  EXPECT_EQ(PitchTrackerKernel::GetOutput(kernel, 1), float(kernel->pitch_state));
  EXPECT_EQ(PitchTrackerKernel::GetOutput(kernel, 2), 0.0f);
  EXPECT_EQ(float(kernel->acc_level), 0.0f);

  // Silence: the level falls to the floor and the sums take the floor and the resting pitch.
  context->blocks_per_interval = 4;
  context->position_step = 0.25f;
  for (uint16_t frame = 0; frame < 40; ++frame) {
    for (uint16_t sub = 0; sub < 4; ++sub) {
      context->block_index = sub;
      Fill(Blocks(), [](uint32_t) { return 0.0f; });
      PitchTrackerKernel::Process(kernel, Blocks(), context, 1);
    }
  }
  EXPECT_FLOAT_EQ(PitchTrackerKernel::GetOutput(kernel, 0), kPitchLevelFloor);
  EXPECT_FLOAT_EQ(PitchTrackerKernel::GetOutput(kernel, 1), kPitchPitchRest);
  EXPECT_EQ(PitchTrackerKernel::GetOutput(kernel, 2), 0.0f);

  // A count of 0 never completes a frame: the outputs hold and the sums keep growing.
  context->blocks_per_interval = 0;
  float held = PitchTrackerKernel::GetOutput(kernel, 0);
  for (int i = 0; i < 3; ++i) PitchTrackerKernel::Process(kernel, Blocks(), context, 1);
  EXPECT_EQ(PitchTrackerKernel::GetOutput(kernel, 0), held);
  EXPECT_FLOAT_EQ(float(kernel->acc_level), 3 * kPitchLevelFloor);
}

TEST_F(PitchTrackerTest, IndicesOutOfRangeChangeNothing) {
  uint8_t before[136];
  std::memcpy(before, kernel, 136);
  PitchTrackerKernel::SetParameter(kernel, 5, 9.0f);
  PitchTrackerKernel::SetParameter(kernel, 0xFFFFFFFFu, 9.0f);
  PitchTrackerKernel::SetEnabled(kernel, 1, 1);
  EXPECT_EQ(std::memcmp(before, kernel, 136), 0);
  EXPECT_EQ(PitchTrackerKernel::GetOutput(kernel, 3), 0.0f);
  for (uint32_t i = 0; i < 5; ++i) PitchTrackerKernel::SetParameter(kernel, i, float(i) + 0.5f);
  EXPECT_EQ(float(kernel->level_smoothing), 0.5f);
  EXPECT_EQ(float(kernel->pitch_smoothing), 1.5f);
  EXPECT_EQ(float(kernel->level_floor), 2.5f);
  EXPECT_EQ(float(kernel->pitch_rest), 3.5f);
  EXPECT_EQ(float(kernel->excess_gain), 4.5f);
}

}  // namespace
}  // namespace ozu::test
