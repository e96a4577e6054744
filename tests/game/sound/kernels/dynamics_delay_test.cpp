// The compressor, the gain ramp, the block echo, the resampler and the swept delay.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "kernel_fixture.h"
#include "sound/kernels/delay_kernels.h"
#include "sound/kernels/dynamics_kernels.h"

namespace ozu::test {
namespace {

class DynamicsDelayTest : public SoundKernelTest {
 protected:
  static float Rms(const SampleBlock* b) {
    double s = 0;
    for (uint32_t n = 0; n < kBlockSamples; ++n) s += double(b[n]) * double(b[n]);
    return float(std::sqrt(s / kBlockSamples));
  }
  static float Tone(uint32_t n) { return std::sin(2.0f * kPi * 1500.0f * float(n) / 48000.0f); }
};

TEST_F(DynamicsDelayTest, CompressorPullsALoudToneTowardItsThresholdAndReleasesOnSilence) {
  auto* k = NewKernel<CompressorKernel>(96);
  CompressorKernel::Init(k, 0, 2);
  k->threshold = 0.1f;
  k->slope = 0.0f;  // hold the level at the threshold
  SampleBlock* b = Blocks();
  float out_rms = 0;
  for (uint32_t i = 0; i < 60; ++i) {
    for (uint32_t c = 0; c < 2; ++c) Fill(ChannelBlock(b, c), [&](uint32_t n) { return Tone(256 * i + n); });
    CompressorKernel::Process(k, b, context, 1);
    out_rms = Rms(b);
  }
  EXPECT_NEAR(float(k->rms), std::sqrt(0.5f), 0.02f);
  EXPECT_NEAR(out_rms, 0.1f, 0.01f);
  float held = k->reduction;
  EXPECT_NEAR(held, 0.1f / std::sqrt(0.5f), 0.01f);

  float previous = held;
  for (uint32_t i = 0; i < 200; ++i) {
    Fill(b, [](uint32_t) { return 0.0f; });
    Fill(ChannelBlock(b, 1), [](uint32_t) { return 0.0f; });
    CompressorKernel::Process(k, b, context, 1);
    EXPECT_GE(float(k->reduction), previous);
    previous = k->reduction;
  }
  EXPECT_EQ(float(k->reduction), 1.0f);
  EXPECT_LT(float(k->rms), 1e-6f);
}

TEST_F(DynamicsDelayTest, CompressorThresholdIsStrictAndBypassLeavesEverything) {
  auto* k = NewKernel<CompressorKernel>(96);
  CompressorKernel::Init(k, 0, 1);
  k->slope = 0.5f;
  k->reduction = 1.0f;
  k->ramp_start = 1.0f;
  SampleBlock* b = Blocks();
  uint8_t saved[96];
  std::memcpy(saved, k, 96);
  Fill(b, [](uint32_t n) { return 0.5f * Tone(n); });
  CompressorKernel::Process(k, b, context, 1);
  float level = k->rms;

  // The same block against a threshold exactly at its level: no reduction.
  std::memcpy(k, saved, 96);
  k->threshold = level;
  Fill(b, [](uint32_t n) { return 0.5f * Tone(n); });
  CompressorKernel::Process(k, b, context, 1);
  EXPECT_EQ(float(k->rms), level);
  EXPECT_EQ(float(k->reduction), 1.0f);
  // Just below it: reduction.
  std::memcpy(k, saved, 96);
  k->threshold = 0.99f * level;
  Fill(b, [](uint32_t n) { return 0.5f * Tone(n); });
  CompressorKernel::Process(k, b, context, 1);
  EXPECT_LT(float(k->reduction), 1.0f);

  *g_dynamics_bypass = 1;
  std::memcpy(saved, k, 96);
  Fill(b, [](uint32_t n) { return 0.5f * Tone(n); });
  auto before = Read(b);
  CompressorKernel::Process(k, b, context, 1);
  EXPECT_EQ(Read(b), before);
  EXPECT_EQ(std::memcmp(saved, k, 96), 0);
  *g_dynamics_bypass = 0;
}

// Attack stops at the desired reduction, release at 1.0, which may lie above the desired value.
TEST_F(DynamicsDelayTest, CompressorAttackAndReleaseLimits) {
  auto* k = NewKernel<CompressorKernel>(96);
  SampleBlock* b = Blocks();
  // Release from 0.999 by a step larger than the gap ends at exactly 1.0.
  CompressorKernel::Init(k, 0, 1);
  k->reduction = 0.999f;
  k->release_time = 0.001f;
  Fill(b, [](uint32_t) { return 0.0f; });
  CompressorKernel::Process(k, b, context, 1);
  EXPECT_EQ(float(k->reduction), 1.0f);
  EXPECT_EQ(float(k->ramp_start), 0.999f);
  // A fast attack lands exactly on the desired reduction, never below.
  CompressorKernel::Init(k, 0, 1);
  k->attack_time = 0.0001f;
  k->threshold = 0.01f;
  k->slope = 0.0f;
  for (int i = 0; i < 4; ++i) {
    Fill(b, [](uint32_t) { return 1.0f; });
    CompressorKernel::Process(k, b, context, 1);
  }
  float desired = 0.01f / float(k->rms);
  EXPECT_FLOAT_EQ(float(k->reduction), desired);
}

// The output gain scales both ends of the block's ramp, and only the output: the level is measured before it, so
// it changes neither the measured level nor the reduction the next block aims at.
TEST_F(DynamicsDelayTest, CompressorOutputGainScalesTheRampButNotTheMeasuredLevel) {
  auto* plain = NewKernel<CompressorKernel>(96);
  auto* loud = NewKernel<CompressorKernel>(96);
  SampleBlock* b = Blocks();
  for (auto* k : {plain, loud}) {
    CompressorKernel::Init(k, 0, 1);
    k->threshold = 0.1f;
    k->slope = 0.5f;
    k->ramp_start = 0.5f;
    k->reduction = 1.0f;
  }
  loud->output_gain = 2.5f;
  Fill(b, [](uint32_t n) { return 0.5f * Tone(n); });
  CompressorKernel::Process(plain, b, context, 1);
  const std::vector<float> low = Read(b);
  Fill(b, [](uint32_t n) { return 0.5f * Tone(n); });
  CompressorKernel::Process(loud, b, context, 1);
  const std::vector<float> high = Read(b);
  // The ramp runs from 0.5 to (nearly) 1.0 of the input, times the output gain.
  for (uint32_t n = 0; n < kBlockSamples; ++n) {
    const float g = 0.5f + float(n) * (0.5f / 256.0f);
    ASSERT_NEAR(low[n], g * 0.5f * Tone(n), 1e-5f) << n;
    ASSERT_NEAR(high[n], 2.5f * low[n], 1e-5f) << n;
  }
  EXPECT_EQ(float(loud->rms), float(plain->rms));
  EXPECT_EQ(float(loud->reduction), float(plain->reduction));
  EXPECT_LT(float(loud->reduction), 1.0f);
  EXPECT_EQ(float(loud->output_gain), 2.5f);
}

TEST_F(DynamicsDelayTest, GainRampFadesAcrossOneBlock) {
  auto* k = NewKernel<GainRampKernel>(32);
  GainRampKernel::Init(k, 0, 1);
  SampleBlock* b = Blocks();
  Fill(b, [](uint32_t) { return 1.0f; });
  GainRampKernel::Process(k, b);
  for (uint32_t n = 0; n < kBlockSamples; ++n) EXPECT_EQ(float(b[n]), float(n) / 256.0f) << n;
  EXPECT_EQ(float(k->current), 1.0f);
  Fill(b, [](uint32_t) { return 1.0f; });
  GainRampKernel::Process(k, b);
  EXPECT_EQ(Read(b), std::vector<float>(256, 1.0f));

  k->target = 0.5f;
  k->current = 0.5f;
  Fill(b, [](uint32_t) { return 2.0f; });
  GainRampKernel::Process(k, b);
  EXPECT_EQ(Read(b), std::vector<float>(256, 1.0f));

  k->header.channel_count = 0;
  k->target = 0.25f;
  GainRampKernel::Process(k, b);
  EXPECT_EQ(float(k->current), 0.5f);
  EXPECT_EQ(Read(b), std::vector<float>(256, 1.0f));
}

class BlockDelayTest : public DynamicsDelayTest {
 protected:
  BlockDelayKernel* Make(uint32_t ring_length, uint32_t channels) {
    auto* k = NewKernel<BlockDelayKernel>(48);
    BlockDelayKernel::Init(k, 0, uint16_t(channels), ring_length);
    uint32_t bytes = BlockDelayKernel::RingBytes(ring_length, channels);
    ring_ = machine.heap().Alloc(bytes + 8, 16);
    std::memset(vos::GuestToHost(ring_), 0x7F, bytes + 8);  // garbage the first clear must remove
    context->delay_memory = ring_ - 64;
    k->ring_index = 16;
    ring_end_ = ring_ + bytes;
    return k;
  }
  // Runs `blocks` blocks of one channel, an impulse of 1 at sample 5 of block 0; returns sample 5 of each.
  std::vector<float> Echoes(BlockDelayKernel* k, uint32_t blocks) {
    std::vector<float> out;
    SampleBlock* b = Blocks();
    for (uint32_t i = 0; i < blocks; ++i) {
      Fill(b, [&](uint32_t n) { return i == 0 && n == 5 ? 1.0f : 0.0f; });
      BlockDelayKernel::Process(k, b, context, 1);
      out.push_back(b[5]);
    }
    return out;
  }
  bool GuardIntact() const {
    const uint8_t* p = vos::GuestToHost<uint8_t>(ring_end_);
    for (int i = 0; i < 8; ++i)
      if (p[i] != 0x7F) return false;
    return true;
  }
  uint32_t ring_ = 0, ring_end_ = 0;
};

TEST_F(BlockDelayTest, EchoesEveryDelayWithItsFeedbackDecay) {
  auto* k = Make(8, 1);
  k->delay = 2;
  k->feed = 0.5f;
  std::vector<float> expected = {1, 0, 0.5f, 0, 0.25f, 0, 0.125f, 0, 0.0625f, 0};
  EXPECT_EQ(Echoes(k, 10), expected);
  EXPECT_TRUE(GuardIntact());

  // Feed 1 repeats without decay; feed 0 stores silence, so nothing comes back.
  k = Make(8, 1);
  k->delay = 3;
  k->feed = 1.0f;
  EXPECT_EQ(Echoes(k, 10), (std::vector<float>{1, 0, 0, 1, 0, 0, 1, 0, 0, 1}));
  k = Make(8, 1);
  k->delay = 3;
  k->feed = 0.0f;
  EXPECT_EQ(Echoes(k, 7), (std::vector<float>{1, 0, 0, 0, 0, 0, 0}));
  // Dry 0 with wet 1 gives only the delayed signal.
  k = Make(8, 2);
  k->delay = 1;
  k->feed = 0.5f;
  k->dry = 0.0f;
  EXPECT_EQ(Echoes(k, 4), (std::vector<float>{0, 0.5f, 0.25f, 0.125f}));
  EXPECT_TRUE(GuardIntact());
}

TEST_F(BlockDelayTest, DelayChangesAndBounds) {
  // A change of delay clears the ring once: the first echo after it is silence.
  auto* k = Make(8, 1);
  k->delay = 2;
  k->feed = 1.0f;
  Echoes(k, 3);
  k->delay = 4;
  SampleBlock* b = Blocks();
  for (int i = 0; i < 4; ++i) {
    Fill(b, [](uint32_t) { return 0.0f; });
    BlockDelayKernel::Process(k, b, context, 1);
    EXPECT_EQ(float(b[5]), 0.0f) << i;
  }

  // Delay 0: the dry gain only; the position still advances.
  k = Make(4, 1);
  k->delay = 0;
  k->dry = 0.5f;
  EXPECT_EQ(Echoes(k, 3), (std::vector<float>{0.5f, 0, 0}));
  EXPECT_EQ(uint32_t(k->position), 3u);

  // Delay R: the write slot is the read slot, so the current input comes back through the feed.
  k = Make(4, 1);
  k->delay = 4;
  k->feed = 0.5f;
  EXPECT_EQ(Echoes(k, 2)[0], 1.0f + 0.5f * 1.5f);

  // The unset delay of a fresh kernel and a delay beyond the ring only pass the dry path and touch no ring.
  for (uint32_t delay : {0xFFFFFFFFu, 5u, 1000u}) {
    k = Make(4, 1);
    k->delay = delay;
    k->dry = 0.5f;
    EXPECT_EQ(Echoes(k, 6), (std::vector<float>{0.5f, 0, 0, 0, 0, 0})) << delay;
    EXPECT_EQ(vos::GuestToHost<uint8_t>(ring_)[0], 0x7F) << delay;
    EXPECT_TRUE(GuardIntact());
  }
}

class ResamplerTest : public DynamicsDelayTest {
 protected:
  ResamplerKernel* Make(uint32_t ring_blocks) {
    auto* k = NewKernel<ResamplerKernel>(48);
    ResamplerKernel::Init(k, 0, 1, ring_blocks);
    k->ring = machine.heap().AllocZeroed((ring_blocks + 1) * 1024);
    return k;
  }
  void Run(ResamplerKernel* k, uint32_t block_number) {
    SampleBlock* b = Blocks();
    Fill(b, [&](uint32_t n) { return float(block_number * 256 + n); });
    ResamplerKernel::Process(k, b);
  }
};

TEST_F(ResamplerTest, EqualCountsPassTheSignalOneSampleLate) {
  auto* k = Make(96);
  for (uint32_t i = 0; i < 3; ++i) {
    Run(k, i);
    SampleBlock* b = Blocks();
    for (uint32_t n = 0; n < kBlockSamples; ++n)
      EXPECT_EQ(float(b[n]), i == 0 && n == 0 ? 0.0f : float(i * 256 + n) - 1.0f) << i << " " << n;
  }
  EXPECT_EQ(uint32_t(k->produced_count), 0u);
  EXPECT_EQ(float(k->last_sample), 767.0f);
}

TEST_F(ResamplerTest, OutputCountClampsAndRingWraps) {
  struct Case {
    uint32_t target, produced, n;
  };
  for (const Case& c : {Case{10000, 0, 4096}, Case{0, 10000, 64}, Case{0xFFFFFF00u, 0, 64}, Case{100, 0, 356}}) {
    auto* k = Make(96);
    k->target_count = c.target;
    k->produced_count = c.produced;
    Run(k, 0);
    EXPECT_EQ(uint32_t(k->write_position), c.n) << c.target;
    EXPECT_EQ(uint32_t(k->produced_count), c.produced + c.n - 256) << c.target;
  }
  // Squeezing to 64 samples takes every fourth sample.
  auto* k = Make(96);
  k->target_count = 0;
  k->produced_count = 1000;
  Run(k, 0);
  SampleBlock* b = Blocks();
  EXPECT_EQ(float(b[0]), 0.0f);
  EXPECT_EQ(float(b[1]), 3.0f);
  EXPECT_EQ(float(b[63]), 251.0f);

  // Ring of 2 x 256: four writes of 128 samples land the write position exactly on 0.
  k = Make(1);
  for (int i = 0; i < 4; ++i) {
    k->target_count = uint32_t(k->produced_count) - 128;
    Run(k, uint32_t(i));
  }
  EXPECT_EQ(uint32_t(k->write_position), 0u);
  EXPECT_EQ(uint32_t(k->read_position), 0u);
}

TEST_F(ResamplerTest, NoRingLeavesTheBlock) {
  auto* k = NewKernel<ResamplerKernel>(48);
  ResamplerKernel::Init(k, 0, 1, 96);
  Run(k, 2);
  EXPECT_EQ(float(Blocks()[10]), 522.0f);
  EXPECT_EQ(uint32_t(k->produced_count), 0u);
}

class ModulatedDelayTest : public DynamicsDelayTest {
 protected:
  ModulatedDelayKernel* Make(float phase, float depth, uint32_t channels = 1) {
    auto* k = NewKernel<ModulatedDelayKernel>(1584);
    ModulatedDelayKernel::Init(k, 0, uint16_t(channels));
    for (auto& ring : k->delay_ring)
      for (auto& v : ring) v = 0.0f;
    k->lfo_rate = 0.0f;
    k->lfo_phase = phase;
    k->depth = depth;
    k->dry_gain = 0.0f;
    k->wet_gain = 1.0f;
    return k;
  }
  std::vector<float> Impulse(ModulatedDelayKernel* k) {
    SampleBlock* b = Blocks();
    Fill(b, [](uint32_t n) { return n == 0 ? 1.0f : 0.0f; });
    ModulatedDelayKernel::Process(k, b, context, 1);
    return Read(b);
  }
};

TEST_F(ModulatedDelayTest, DelaySplitsAnImpulseBetweenNeighbours) {
  struct Case {
    float phase, depth;
    int at;
    float weight_at, weight_next;
  };
  // d = 2 + ((1 + sin phase) / 2) x depth x 20; the impulse comes out d + 2 samples later.
  const Case cases[] = {{0.0f, 0.0f, 4, 1.0f, 0.0f}, {kPi / 2, 1.0f, 24, 1.0f, 0.0f}, {0.3f, 1.0f, 16, 0.045f, 0.955f}};
  for (const Case& c : cases) {
    auto out = Impulse(Make(c.phase, c.depth));
    for (int n = 0; n < 256; ++n) {
      float expected = n == c.at ? c.weight_at : n == c.at + 1 ? c.weight_next : 0.0f;
      EXPECT_NEAR(out[n], expected, 2e-3f) << c.phase << " " << n;
    }
  }
  // A depth that would read outside the ring is held at the longest delay the ring allows.
  auto out = Impulse(Make(kPi / 2, 100.0f));
  for (int n = 0; n < 256; ++n) EXPECT_EQ(out[n], n == 63 ? 1.0f : 0.0f) << n;
}

TEST_F(ModulatedDelayTest, FeedbackChannelsAndPhase) {
  auto* k = Make(0.0f, 0.0f, 2);
  k->feedback = 0.5f;
  k->wet_gain = -1.0f;
  k->dry_gain = 1.0f;
  SampleBlock* b = Blocks();
  for (uint32_t c = 0; c < 2; ++c) Fill(ChannelBlock(b, c), [](uint32_t n) { return n == 0 ? 1.0f : 0.0f; });
  ModulatedDelayKernel::Process(k, b, context, 1);
  EXPECT_EQ(float(b[0]), 1.0f);
  EXPECT_EQ(float(b[4]), -1.0f);
  EXPECT_EQ(float(b[8]), -1.0f * 0.5f * -1.0f);
  EXPECT_EQ(float(b[12]), -1.0f * 0.5f * 0.5f);
  EXPECT_EQ(Read(ChannelBlock(b, 0)), Read(ChannelBlock(b, 1)));
  EXPECT_EQ(int32_t(k->write_index), 0);

  // Dry 1, wet 0 passes the block while the ring records it.
  k = Make(0.0f, 0.0f);
  k->dry_gain = 1.0f;
  k->wet_gain = 0.0f;
  Fill(b, [](uint32_t n) { return float(n); });
  ModulatedDelayKernel::Process(k, b, context, 1);
  EXPECT_EQ(float(b[200]), 200.0f);
  EXPECT_EQ(float(k->delay_ring[0][63]), 255.0f);

  // The phase wraps once it passes 2 pi, not when it reaches it.
  const float two_pi = 2.0f * kPi;
  k->lfo_phase = two_pi;
  ModulatedDelayKernel::Process(k, b, context, 1);
  EXPECT_EQ(float(k->lfo_phase), two_pi);
  float above = std::nextafter(two_pi, 10.0f);
  k->lfo_phase = above;
  ModulatedDelayKernel::Process(k, b, context, 1);
  EXPECT_EQ(float(k->lfo_phase), above - two_pi);
}

}  // namespace
}  // namespace ozu::test
