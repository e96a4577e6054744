// The filter kernels: responses read off impulse responses, slewing and coefficient caching, the clamp inside
// the recursion, the flag rule of the shelves, the first-order section and the soft-clip curve.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kernel_fixture.h"
#include "sound/kernels/equaliser_kernels.h"
#include "sound/kernels/lowpass_kernels.h"
#include "sound/kernels/shaping_kernels.h"

namespace ozu::test {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class FilterKernelTest : public SoundKernelTest {};

// Each kind's response: gains at 0 Hz and at the Nyquist frequency, and where the law puts the corner.
TEST_F(FilterKernelTest, FrequencyResponsePerKind) {
  {
    auto* k = NewKernel<OnePoleLowpassKernel>(96);
    OnePoleLowpassKernel::Init(k, 0, 1);
    k->target_cutoff = 1000.0f;
    k->cutoff = 1000.0f;
    auto h = ImpulseResponse([&](SampleBlock* b) { OnePoleLowpassKernel::Process(k, b, context, 1); });
    EXPECT_NEAR(Dc(h), 1.0, 1e-4);
    EXPECT_NEAR(Nyquist(h), 0.0, 1e-6);
    // Half power where tan(pi f / fs) = atan(pi fc / fs): the arc tangent bends the law slightly.
    double law = 48000.0 / M_PI * std::atan(std::atan(M_PI * 1000.0 / 48000.0));
    EXPECT_NEAR(Crossing(h, std::sqrt(0.5), 10.0, 20000.0), law, 1.0);
    EXPECT_LT(law, 1000.0);
  }
  {
    auto* k = NewKernel<BiquadLowpassKernel>(368);
    BiquadLowpassKernel::Init(k, 0, 1);
    k->target_cutoff = 2000.0f;
    k->cutoff = 2000.0f;
    k->gain = 0.5f;
    auto h = ImpulseResponse([&](SampleBlock* b) { BiquadLowpassKernel::Process(k, b, context, 1); });
    EXPECT_NEAR(Dc(h), 0.5, 1e-4);
    EXPECT_NEAR(Nyquist(h), 0.0, 1e-5);
    // Resonance 0 is a Butterworth section: half power exactly at the cutoff.
    EXPECT_NEAR(Crossing(h, 0.5 * std::sqrt(0.5), 10.0, 20000.0), 2000.0, 2.0);
  }
  for (bool high : {false, true}) {
    auto* k = NewKernel<ShelfKernel>(160);
    if (high)
      HighShelfKernel::Init(static_cast<HighShelfKernel*>(k), 0, 1);
    else
      LowShelfKernel::Init(static_cast<LowShelfKernel*>(k), 0, 1);
    k->frequency = 1000.0f;
    k->q = 0.707f;
    k->amplitude = 2.0f;
    k->output_limit = 1e30f;
    auto h = ImpulseResponse([&](SampleBlock* b) {
      if (high)
        HighShelfKernel::Process(static_cast<HighShelfKernel*>(k), b, context, 1);
      else
        LowShelfKernel::Process(static_cast<LowShelfKernel*>(k), b, context, 1);
    });
    EXPECT_NEAR(Dc(h), high ? 1.0 : 4.0, 1e-3) << high;
    EXPECT_NEAR(Nyquist(h), high ? 4.0 : 1.0, 1e-3) << high;
    EXPECT_NEAR(Magnitude(h, 1000.0), 2.0, 1e-3) << high;  // the corner sits halfway in decibels
  }
  {
    auto* k = NewKernel<PeakingEqKernel>(160);
    PeakingEqKernel::Init(k, 0, 1);
    k->frequency = 3000.0f;
    k->amplitude = 3.0f;
    k->output_limit = 1e30f;
    auto h = ImpulseResponse([&](SampleBlock* b) { PeakingEqKernel::Process(k, b, context, 1); }, 16);
    EXPECT_NEAR(Dc(h), 1.0, 1e-3);
    EXPECT_NEAR(Nyquist(h), 1.0, 1e-3);
    EXPECT_NEAR(Magnitude(h, 3000.0), 9.0, 1e-2);
  }
  {
    auto* k = NewKernel<FirstOrderFilterKernel>(272);
    FirstOrderFilterKernel::Init(k, 0, 1);
    k->frequency = 500.0f;
    auto h = ImpulseResponse([&](SampleBlock* b) { FirstOrderFilterKernel::Process(k, b, context, 1); }, 16);
    EXPECT_NEAR(Dc(h), 0.0, 1e-4);
    EXPECT_NEAR(Nyquist(h), -1.0, 1e-4);  // unit gain, sign inverted
    double law = 48000.0 / M_PI * std::atan(std::atan(M_PI * 500.0 / 48000.0));
    EXPECT_NEAR(Crossing(h, std::sqrt(0.5), 10.0, 20000.0), law, 1.0);
  }
}

TEST_F(FilterKernelTest, SlewedCutoffMovesByAFractionOfItselfAndZeroNeverMoves) {
  auto* k = NewKernel<OnePoleLowpassKernel>(96);
  OnePoleLowpassKernel::Init(k, 0, 2);
  EXPECT_EQ(float(k->cutoff), 24000.0f);
  k->target_cutoff = 1000.0f;
  OnePoleLowpassKernel::Process(k, Blocks(), context, 1);
  EXPECT_EQ(float(k->cutoff), 24000.0f - kSlewFraction * kOnePoleSlewRate * 24000.0f);
  for (int i = 0; i < 40; ++i) OnePoleLowpassKernel::Process(k, Blocks(), context, 1);
  EXPECT_EQ(float(k->cutoff), 1000.0f);
  k->cutoff = 0.0f;
  for (int i = 0; i < 3; ++i) OnePoleLowpassKernel::Process(k, Blocks(), context, 1);
  EXPECT_EQ(float(k->cutoff), 0.0f);

  // A NaN step counts as the largest step down.
  k->cutoff = 1000.0f;
  k->target_cutoff = kNaN;
  OnePoleLowpassKernel::Process(k, Blocks(), context, 1);
  EXPECT_EQ(float(k->cutoff), 1000.0f - kSlewFraction * kOnePoleSlewRate * 1000.0f);

  // Resonance slows the biquad's slew.
  auto* q = NewKernel<BiquadLowpassKernel>(368);
  BiquadLowpassKernel::Init(q, 0, 1);
  q->target_cutoff = 100.0f;
  q->resonance = 1.0f;
  BiquadLowpassKernel::Process(q, Blocks(), context, 1);
  float p1 = float(std::pow(kBiquadPowerBase, double(kBiquadSlewExponentScale)));
  EXPECT_NEAR(float(q->cutoff), 24000.0f - kSlewFraction * kBiquadSlewRate * 24000.0f / p1, 0.01f);
}

// The coefficients are recomputed only when a parameter moved: a coefficient overwritten behind the kernel's
// back survives every block whose parameters match their caches.
TEST_F(FilterKernelTest, CoefficientsRecomputedOnlyOnChange) {
  struct Case {
    const char* name;
    std::function<void()> init, process, poke, change;
    std::function<float()> probe;
  };
  auto* one = NewKernel<OnePoleLowpassKernel>(96);
  auto* bq = NewKernel<BiquadLowpassKernel>(368);
  auto* lo = NewKernel<LowShelfKernel>(160);
  auto* pk = NewKernel<PeakingEqKernel>(160);
  auto* fo = NewKernel<FirstOrderFilterKernel>(272);
  SampleBlock* b = Blocks();
  std::vector<Case> cases = {
      {"one-pole", [&] { OnePoleLowpassKernel::Init(one, 0, 1); },
       [&] { OnePoleLowpassKernel::Process(one, b, context, 1); }, [&] { one->b = 7.0f; },
       [&] { one->target_cutoff = 23000.0f; }, [&] { return float(one->b); }},
      {"biquad gain", [&] { BiquadLowpassKernel::Init(bq, 0, 1); },
       [&] { BiquadLowpassKernel::Process(bq, b, context, 1); }, [&] { bq->b0 = 7.0f; }, [&] { bq->gain = 0.5f; },
       [&] { return float(bq->b0); }},
      {"low shelf", [&] { LowShelfKernel::Init(lo, 0, 1); }, [&] { LowShelfKernel::Process(lo, b, context, 1); },
       [&] { lo->b1 = 7.0f; }, [&] { lo->q = 2.0f; }, [&] { return float(lo->b1); }},
      {"peaking", [&] { PeakingEqKernel::Init(pk, 0, 1); }, [&] { PeakingEqKernel::Process(pk, b, context, 1); },
       [&] { pk->b2 = 7.0f; }, [&] { pk->amplitude = 2.0f; }, [&] { return float(pk->b2); }},
      {"first order", [&] { FirstOrderFilterKernel::Init(fo, 0, 1); },
       [&] { FirstOrderFilterKernel::Process(fo, b, context, 1); }, [&] { fo->pole = 7.0f; },
       [&] { fo->frequency = 90.0f; }, [&] { return float(fo->pole); }},
  };
  for (Case& c : cases) {
    c.init();
    c.process();  // the first block always computes
    EXPECT_NE(c.probe(), 7.0f) << c.name;
    c.poke();
    c.process();
    c.process();
    EXPECT_EQ(c.probe(), 7.0f) << c.name << ": recomputed without a change";
    c.change();
    c.process();
    EXPECT_NE(c.probe(), 7.0f) << c.name << ": a change was not picked up";
  }
  // Setting a parameter to exactly its cached value changes nothing; a NaN recomputes every block.
  lo->b1 = 7.0f;
  lo->q = float(lo->cached_q);
  LowShelfKernel::Process(lo, b, context, 1);
  EXPECT_EQ(float(lo->b1), 7.0f);
  lo->amplitude = kNaN;
  LowShelfKernel::Process(lo, b, context, 1);
  lo->b1 = 7.0f;
  LowShelfKernel::Process(lo, b, context, 1);
  EXPECT_NE(float(lo->b1), 7.0f);
}

TEST_F(FilterKernelTest, ShelfFlagLowByteZeroOnlyRefreshesCoefficients) {
  auto* k = NewKernel<HighShelfKernel>(160);
  HighShelfKernel::Init(k, 0, 1);
  k->frequency = 2000.0f;
  k->q = 1.0f;
  k->amplitude = 2.0f;
  SampleBlock* b = Blocks();
  Fill(b, [](uint32_t n) { return n % 3 == 0 ? 0.25f : -0.125f; });
  auto before = Read(b);
  HighShelfKernel::Process(k, b, context, 0x100);
  EXPECT_EQ(Read(b), before);
  EXPECT_EQ(float(k->cached_frequency), 2000.0f);
  EXPECT_NE(float(k->b0), 1.0f);
  HighShelfKernel::Process(k, b, context, 1);
  EXPECT_NE(Read(b), before);

  // The peaking band filters whatever the flag.
  auto* p = NewKernel<PeakingEqKernel>(160);
  PeakingEqKernel::Init(p, 0, 1);
  p->amplitude = 2.0f;
  Fill(b, [](uint32_t n) { return n % 3 == 0 ? 0.25f : -0.125f; });
  PeakingEqKernel::Process(p, b, context, 0);
  EXPECT_NE(Read(b), before);
}

// A fresh high shelf passes its blocks through until its owner writes a parameter.
TEST_F(FilterKernelTest, FreshHighShelfPassesThrough) {
  auto* k = NewKernel<HighShelfKernel>(160);
  HighShelfKernel::Init(k, 0, 2);
  SampleBlock* b = Blocks();
  Fill(b, [](uint32_t n) { return std::sin(0.1f * float(n)); });
  auto before = Read(b);
  HighShelfKernel::Process(k, b, context, 1);
  EXPECT_EQ(Read(b), before);
}

// The clamp acts inside the recursion: later outputs follow from the clamped history, not from the unclamped.
TEST_F(FilterKernelTest, ClampActsInsideTheRecursion) {
  auto run = [&](float limit) {
    auto* k = NewKernel<HighShelfKernel>(160);
    HighShelfKernel::Init(k, 0, 1);
    k->frequency = 4000.0f;
    k->q = 0.707f;
    k->amplitude = 2.0f;
    k->output_limit = limit;
    return ImpulseResponse([&](SampleBlock* b) { HighShelfKernel::Process(k, b, context, 1); }, 1);
  };
  auto free = run(1e30f);
  auto clamped = run(0.3f);
  ASSERT_GT(std::fabs(free[0]), 0.3f);
  EXPECT_EQ(clamped[0], free[0] > 0 ? 0.3f : -0.3f);
  bool differs_from_outer_clamp = false;
  for (size_t n = 0; n < clamped.size(); ++n) {
    EXPECT_LE(std::fabs(clamped[n]), 0.3f);
    float outer = std::fmin(std::fmax(free[n], -0.3f), 0.3f);
    if (std::fabs(outer - clamped[n]) > 1e-4f) differs_from_outer_clamp = true;
  }
  EXPECT_TRUE(differs_from_outer_clamp);
}

// A NaN sample stays in the input history for two samples: three outputs of -L, and the history holds -L.
TEST_F(FilterKernelTest, NanSampleGivesMinusLimitThreeTimes) {
  auto* s = NewKernel<LowShelfKernel>(160);
  LowShelfKernel::Init(s, 0, 1);
  s->amplitude = 2.0f;
  auto* p = NewKernel<PeakingEqKernel>(160);
  PeakingEqKernel::Init(p, 0, 1);
  p->amplitude = 2.0f;
  for (int kind = 0; kind < 2; ++kind) {
    SampleBlock* b = Blocks();
    Fill(b, [](uint32_t n) { return n == 10 ? kNaN : 0.0f; });
    if (kind == 0)
      LowShelfKernel::Process(s, b, context, 1);
    else
      PeakingEqKernel::Process(p, b, context, 1);
    auto out = Read(b);
    for (int n = 10; n < 13; ++n) EXPECT_EQ(out[n], -kEqDefaultOutputLimit) << kind << " " << n;
    EXPECT_TRUE(std::isfinite(out[13])) << kind;
    EXPECT_NE(out[13], -kEqDefaultOutputLimit) << kind;
  }
}

TEST_F(FilterKernelTest, UnitAmplitudeIsFlatAndWidthZeroIsQOne) {
  auto* s = NewKernel<LowShelfKernel>(160);
  LowShelfKernel::Init(s, 0, 1);
  LowShelfKernel::Process(s, Blocks(), context, 1);
  EXPECT_NEAR(float(s->b0), 1.0f, 1e-6f);
  EXPECT_NEAR(float(s->b1), float(s->a1), 1e-6f);
  EXPECT_NEAR(float(s->b2), float(s->a2), 1e-6f);

  auto* p = NewKernel<PeakingEqKernel>(160);
  PeakingEqKernel::Init(p, 0, 1);
  p->frequency = 1000.0f;
  p->width = 0.0f;
  p->amplitude = 3.0f;
  PeakingEqKernel::Process(p, Blocks(), context, 1);
  double w0 = 2 * M_PI * 1000.0 / 48000.0, alpha = std::sin(w0) / 2.0, a0 = 1 + alpha / 3.0;
  EXPECT_NEAR(float(p->b0), (1 + alpha * 3.0) / a0, 1e-6);
  EXPECT_NEAR(float(p->a2), (1 - alpha / 3.0) / a0, 1e-6);
  EXPECT_NEAR(float(p->a1), -2 * std::cos(w0) / a0, 1e-6);
}

// Channels at or above the count are never touched; with count 0 the parameters still move.
TEST_F(FilterKernelTest, ChannelCountBoundsTheBlocks) {
  auto* k = NewKernel<OnePoleLowpassKernel>(96);
  OnePoleLowpassKernel::Init(k, 0, 0);
  k->target_cutoff = 100.0f;
  auto* s = NewKernel<LowShelfKernel>(160);
  LowShelfKernel::Init(s, 0, 1);
  s->amplitude = 3.0f;
  SampleBlock* b = Blocks();
  for (uint32_t c = 0; c < 2; ++c) Fill(ChannelBlock(b, c), [](uint32_t n) { return 0.5f; });
  OnePoleLowpassKernel::Process(k, b, context, 1);
  LowShelfKernel::Process(s, b, context, 1);
  EXPECT_LT(float(k->cutoff), 24000.0f);
  EXPECT_NE(Read(ChannelBlock(b, 0)), std::vector<float>(256, 0.5f));
  EXPECT_EQ(Read(ChannelBlock(b, 1)), std::vector<float>(256, 0.5f));

  // A gain of 0 silences the block while the history keeps running.
  k->header.channel_count = 1;
  k->gain = 0.0f;
  Fill(b, [](uint32_t n) { return 1.0f; });
  OnePoleLowpassKernel::Process(k, b, context, 1);
  EXPECT_EQ(Read(b), std::vector<float>(256, 0.0f));
  EXPECT_NEAR(float(k->y1[0]), 1.0f, 1e-3f);
}

TEST_F(FilterKernelTest, FirstOrderImpulseConstantAndAlternatingInputs) {
  auto* k = NewKernel<FirstOrderFilterKernel>(272);
  FirstOrderFilterKernel::Init(k, 0, 1);
  k->frequency = 200.0f;
  auto h = ImpulseResponse([&](SampleBlock* b) { FirstOrderFilterKernel::Process(k, b, context, 1); }, 2);
  float b0 = k->b0, pole = k->pole;
  EXPECT_NEAR(b0, 1.0f / (1.0f + std::atan(kPi * 200.0f / 48000.0f)), 1e-6f);
  EXPECT_FLOAT_EQ(h[0], -b0);
  // The four-lane form rounds differently from the one-sample recursion: compare to a few parts in 10^5.
  EXPECT_NEAR(h[1], b0 * (1.0f - pole), 1e-5f * h[1]);
  for (int n = 2; n < 300; ++n) EXPECT_NEAR(h[n], h[n - 1] * pole, 1e-5f * std::fabs(h[n])) << n;

  // 0 Hz decays to nothing; the Nyquist frequency comes out inverted at the output gain.
  k->output_gain = 0.5f;
  SampleBlock* b = Blocks();
  for (int i = 0; i < 40; ++i) {
    Fill(b, [](uint32_t n) { return 1.0f; });
    FirstOrderFilterKernel::Process(k, b, context, 1);
  }
  EXPECT_NEAR(float(b[255]), 0.0f, 1e-5f);
  for (int i = 0; i < 40; ++i) {
    Fill(b, [](uint32_t n) { return n % 2 ? -1.0f : 1.0f; });
    FirstOrderFilterKernel::Process(k, b, context, 1);
  }
  EXPECT_NEAR(float(b[254]), -0.5f, 1e-4f);
  EXPECT_NEAR(float(b[255]), 0.5f, 1e-4f);

  // However large the frequency, the coefficients stay inside their bounds.
  k->frequency = 1e30f;
  FirstOrderFilterKernel::Process(k, b, context, 1);
  EXPECT_GE(float(k->pole), (1 - kPi / 2) / (1 + kPi / 2));
  EXPECT_GE(float(k->b0), 1 / (1 + kPi / 2));
  EXPECT_LT(float(k->pole), 0.0f);
}

// Output gain 0 silences the block but not the history: raising it resumes without a transient.
TEST_F(FilterKernelTest, FirstOrderGainZeroKeepsHistory) {
  auto* muted = NewKernel<FirstOrderFilterKernel>(272);
  auto* open = NewKernel<FirstOrderFilterKernel>(272);
  FirstOrderFilterKernel::Init(muted, 0, 1);
  FirstOrderFilterKernel::Init(open, 0, 1);
  SampleBlock* a = Blocks(0);
  SampleBlock* b = Blocks(256);
  auto signal = [](uint32_t block) { return [block](uint32_t n) { return std::sin(0.05f * float(block * 256 + n)); }; };
  for (uint32_t i = 0; i < 3; ++i) {
    muted->output_gain = i == 0 ? 0.0f : 1.0f;
    Fill(a, signal(i));
    Fill(b, signal(i));
    FirstOrderFilterKernel::Process(muted, a, context, 1);
    FirstOrderFilterKernel::Process(open, b, context, 1);
    if (i == 0) {
      EXPECT_EQ(Read(a), std::vector<float>(256, 0.0f));
    }
  }
  EXPECT_EQ(Read(a), Read(b));
}

struct ClipCase {
  float drive, threshold, input, expected;
};

TEST_F(FilterKernelTest, SoftClipCurve) {
  const ClipCase cases[] = {
      {1, 1, 0.5f, 0.5f},      {1, 1, 2.0f, 1.0f},
      {1, 1, -3.0f, -1.0f},  // a hard clip at 1
      {1, 0.5f, 0.75f, 0.6f},  {1, 0.5f, 1.0f, 2.0f / 3},
      {1, 0.5f, 2.0f, 0.8f},   {1, 0.5f, -0.75f, -0.6f},
      {1, 0.5f, -2.0f, -0.8f}, {3, 0.25f, 0.25f, 0.5f},
      {1, 0, 1.0f, 0.5f},      {1, 0, 3.0f, 0.75f},
      {1, 0, 0.0f, 0.0f},      {1, 1.5f, 1.6875f, 1.4210526f},
      {1, 1.5f, 1.25f, 1.25f},
  };
  auto* k = NewKernel<SoftClipKernel>(48);
  SoftClipKernel::Init(k, 0, 1);
  SampleBlock* b = Blocks();
  for (const ClipCase& c : cases) {
    k->drive = k->drive_target = c.drive;
    k->threshold = k->threshold_target = c.threshold;
    k->output_gain = k->output_gain_target = 1.0f;
    Fill(b, [&](uint32_t n) { return c.input; });
    SoftClipKernel::Process(k, b, context, 0);
    EXPECT_NEAR(float(b[0]), c.expected, 1e-6f) << c.drive << " " << c.threshold << " " << c.input;
    EXPECT_EQ(float(b[255]), float(b[0]));
  }
  Fill(b, [](uint32_t n) { return kNaN; });
  SoftClipKernel::Process(k, b, context, 1);
  EXPECT_TRUE(std::isnan(float(b[7])));
}

// The targets are reached over exactly one block, on its last sample; with no channels they are just taken.
TEST_F(FilterKernelTest, SoftClipRampsAcrossTheBlock) {
  auto* k = NewKernel<SoftClipKernel>(48);
  SoftClipKernel::Init(k, 0, 2);
  k->drive = 1.0f;
  k->threshold = k->threshold_target = 1.0f;
  k->output_gain = 0.0f;
  k->output_gain_target = 2.0f;
  SampleBlock* b = Blocks();
  for (uint32_t c = 0; c < 2; ++c) Fill(ChannelBlock(b, c), [](uint32_t n) { return 0.5f; });
  SoftClipKernel::Process(k, b, context, 1);
  for (uint32_t c = 0; c < 2; ++c) {
    SampleBlock* s = ChannelBlock(b, c);
    EXPECT_FLOAT_EQ(float(s[255]), 1.0f);
    EXPECT_FLOAT_EQ(float(s[127]), 0.5f);
    EXPECT_FLOAT_EQ(float(s[0]), 1.0f / 256.0f);
  }
  EXPECT_EQ(float(k->output_gain), 2.0f);

  k->header.channel_count = 0;
  k->drive_target = 5.0f;
  Fill(b, [](uint32_t n) { return 0.5f; });
  SoftClipKernel::Process(k, b, context, 1);
  EXPECT_EQ(float(k->drive), 5.0f);
  EXPECT_EQ(float(b[3]), 0.5f);
}

}  // namespace
}  // namespace ozu::test
