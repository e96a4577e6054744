// The gain ramp, resampler, block delay, modulated delay and compressor modules: which kernel fields an update
// writes, with which conversions and bounds, and when it writes nothing.
#include <gtest/gtest.h>

#include <bit>

#include "sound/kernels/delay_kernels.h"
#include "sound/kernels/dynamics_kernels.h"
#include "tests/game/sound/modules/module_fixture.h"

namespace ozu::test {
namespace {

using C = ModuleRecordCode;
constexpr float kSentinel = 42.0f;

using GainDelayModuleTest = ModuleTest;

TEST_F(GainDelayModuleTest, GainRampHandsTheGainOnUnchangedAndOnlyWhenItChanges) {
  int32_t source = AddSource(0.5f);
  RecordWriter r;
  r.Begin(uint32_t(C::kGainRampModuleMono)).Input(source);
  Build(r);
  auto* k = Kernel<GainRampKernel>();
  EXPECT_EQ(float(k->target), 1.0f);
  EXPECT_EQ(float(k->current), 0.0f);
  struct Step {
    float input;
    float written;  // kSentinel: nothing written
  };
  const Step steps[] = {{0.5f, 0.5f}, {0.5f, kSentinel}, {0.25f, 0.25f}, {0.25f, kSentinel},
                        {-2.0f, -2.0f}, {3.0f, 3.0f},    {kNaN, kNaN},    {kNaN, kNaN}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.input);
    SetSource(source, s.input);
    k->target = kSentinel;
    Update();
    if (std::isnan(s.written)) {
      EXPECT_TRUE(std::isnan(float(k->target)));
    } else {
      EXPECT_EQ(float(k->target), s.written);
    }
  }
  EXPECT_EQ(float(k->current), 0.0f);  // the module writes only the target
}

TEST_F(GainDelayModuleTest, ResamplerScalesTruncatesAndBoundsTheTarget) {
  struct Case {
    float scaled;  // input x kResamplerScale
    uint32_t target;
    bool written;
  };
  const Case cases[] = {
      {0.0f, 0, false}, {1000.7f, 1000, true}, {30000.0f, 24576, true}, {24575.5f, 24575, true},
      {-3.0f, 24576, true}, {-0.5f, 0, true}, {1e30f, 24576, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scaled);
    Reset();
    RecordWriter r;
    r.Begin(uint32_t(C::kResamplerModuleMono)).Const(c.scaled / kResamplerScale);
    Build(r);
    auto* k = Kernel<ResamplerKernel>();
    EXPECT_EQ(uint32_t(k->ring_blocks), 96u);
    k->target_count = 7u;
    Update();
    EXPECT_EQ(uint32_t(k->target_count), c.written ? c.target : 7u);
    k->target_count = 7u;
    Update();
    EXPECT_EQ(uint32_t(k->target_count), 7u);  // a constant is written once
  }
  // NaN: a target of 0, written on every update.
  Reset();
  RecordWriter r;
  r.Begin(uint32_t(C::kResamplerModuleMono)).Const(kNaN);
  Build(r);
  for (int i = 0; i < 2; ++i) {
    Kernel<ResamplerKernel>()->target_count = 7u;
    Update();
    EXPECT_EQ(uint32_t(Kernel<ResamplerKernel>()->target_count), 0u);
  }
}

// A block delay whose maximum delay and delay scale to `max_blocks` and `delay_blocks` blocks.
RecordWriter BlockDelay(float max_blocks, float delay_blocks, float feedback = 0.0f, float wet = 1.0f,
                        float dry = 1.0f) {
  float blocks_per_unit = kDelayBlockScale * kDelayBlockFactor;
  RecordWriter r;
  r.Begin(uint32_t(C::kBlockDelayModuleStereo)).F(max_blocks / blocks_per_unit);
  r.Const(delay_blocks / blocks_per_unit).Const(feedback).Const(wet).Const(dry);
  return r;
}

TEST_F(GainDelayModuleTest, BlockDelaySizesItsRingAndBoundsTheDelay) {
  struct Case {
    float max_blocks, delay_blocks;
    uint32_t capacity, delay;
  };
  const Case cases[] = {
      {7.9f, 20.5f, 7, 6}, {7.9f, 3.99f, 7, 3}, {7.9f, -3.5f, 7, 6}, {7.9f, -0.5f, 7, 0},
      {7.9f, kNaN, 7, 0},  {-2.0f, 2.5f, 0, 2}, {kNaN, 5.5f, 0, 5},  // no ring: the delay is not bounded
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.max_blocks << " " << c.delay_blocks);
    Reset();
    Build(BlockDelay(c.max_blocks, c.delay_blocks));
    auto* k = Kernel<BlockDelayKernel>();
    EXPECT_EQ(uint32_t(k->ring_length), c.capacity);
    EXPECT_EQ(uint32_t(k->header.channel_count), 2u);
    EXPECT_EQ(uint32_t(k->delay), 0xFFFFFFFFu);
    Update();
    EXPECT_EQ(uint32_t(k->delay), c.delay);
  }
}

TEST_F(GainDelayModuleTest, BlockDelayFeedbackAndLevelsAreBounded) {
  struct Case {
    float feedback, wet, dry;
    float want_feedback, want_wet, want_dry;
  };
  const Case cases[] = {
      {1.5f, -0.5f, 2.0f, 1.0f, 0.0f, 2.0f},
      {kNaN, kNaN, 0.25f, kParamUnset, 0.0f, 0.25f},
      {-0.5f, 0.0f, 0.0f, -0.5f, 0.0f, 0.0f},  // levels of 0 differ from the kernel's 1.0: written
      {-3.0f, 1.0f, 1.0f, kParamUnset, kSentinel, kSentinel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.feedback);
    Reset();
    Build(BlockDelay(8.0f, 2.0f, c.feedback, c.wet, c.dry));
    auto* k = Kernel<BlockDelayKernel>();
    k->wet = kSentinel;
    k->dry = kSentinel;
    Update();
    EXPECT_EQ(float(k->feed), c.want_feedback);
    EXPECT_EQ(float(k->wet), c.want_wet);
    EXPECT_EQ(float(k->dry), c.want_dry);
  }
  // The kernel's own starting values as data: the first update writes nothing, and the kernel keeps them.
  Reset();
  Build(BlockDelay(8.0f, 0.0f));
  auto* k = Kernel<BlockDelayKernel>();
  Update();
  EXPECT_EQ(uint32_t(k->delay), 0xFFFFFFFFu);  // no delay: the kernel runs its direct path only
  EXPECT_EQ(float(k->feed), 0.0f);
  EXPECT_EQ(float(k->wet), 1.0f);
  EXPECT_EQ(float(k->dry), 1.0f);
}

TEST_F(GainDelayModuleTest, ModulatedDelayWritesOnlyWhatDiffersFromTheKernelsDefaults) {
  int32_t phase = AddSource(0.0f);
  RecordWriter r;
  r.Begin(uint32_t(C::kModulatedDelayModuleMono))
      .Const(1.0f).Const(kParamUnset).Input(phase).Const(kModDelayDefaultRate).Const(0.5f).Const(0.0f);
  Build(r);
  auto* k = Kernel<ModulatedDelayKernel>();
  be<float>* fields[] = {&k->dry_gain, &k->wet_gain, &k->lfo_phase, &k->lfo_rate, &k->depth, &k->feedback};
  for (auto* f : fields) *f = kSentinel;
  Update();
  for (auto* f : fields) EXPECT_EQ(float(*f), kSentinel);

  // A phase of 1.0 is set once; the kernel's own advance then carries on.
  SetSource(phase, 1.0f);
  Update();
  EXPECT_EQ(float(k->lfo_phase), 1.0f);
  k->lfo_phase = 1.25f;
  Update();
  EXPECT_EQ(float(k->lfo_phase), 1.25f);

  // Passed unchanged, clamped nowhere; a NaN is written on every update.
  Reset();
  RecordWriter s;
  s.Begin(uint32_t(C::kModulatedDelayModuleMono))
      .Const(-0.5f).Const(2.0f).Const(0.0f).Const(kNaN).Const(0.5f).Const(1.5f);
  Build(s);
  k = Kernel<ModulatedDelayKernel>();
  Update();
  EXPECT_EQ(float(k->dry_gain), -0.5f);
  EXPECT_EQ(float(k->wet_gain), 2.0f);
  EXPECT_EQ(float(k->feedback), 1.5f);
  EXPECT_TRUE(std::isnan(float(k->lfo_rate)));
  k->lfo_rate = kSentinel;
  Update();
  EXPECT_TRUE(std::isnan(float(k->lfo_rate)));
}

RecordWriter Compressor(C code, float attack, float release, float threshold, float ratio, float gain) {
  RecordWriter r;
  r.Begin(uint32_t(code)).Const(attack).Const(release).Const(threshold).Const(ratio).Const(gain);
  return r;
}

TEST_F(GainDelayModuleTest, CompressorClampsEachInputAndWritesOnlyChanges) {
  struct Case {
    float in[5];
    float want[5];  // attack, release, threshold, ratio, output gain
  };
  const float a = kMinAttackTime, r = kMinReleaseTime;
  const Case cases[] = {
      {{0.05f, 0.25f, 0.5f, 0.25f, 2.0f}, {0.05f, 0.25f, 0.5f, 0.25f, 2.0f}},
      {{-2.0f, r / 2, 1.5f, -0.25f, -2.0f}, {a, r, 1.0f, 0.0f, 0.0f}},
      {{0.05f, 0.25f, 0.5f, 0.5f, kParamUnset}, {0.05f, 0.25f, 0.5f, 0.5f, 1.0f}},  // the marker: not seen
      {{kNaN, kNaN, kNaN, kNaN, kNaN}, {a, r, 0.0f, 0.0f, 0.0f}},
      {{a / 2, 0.5f, 0.0f, 1.0f, 4.0f}, {a, 0.5f, 0.0f, 1.0f, 4.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in[0]);
    Reset();
    Build(Compressor(C::kGainMeterModule6ch, c.in[0], c.in[1], c.in[2], c.in[3], c.in[4]));
    auto* k = Kernel<CompressorKernel>();
    Update();
    be<float>* fields[] = {&k->attack_time, &k->release_time, &k->threshold, &k->slope, &k->output_gain};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(float(*fields[i]), c.want[i]) << i;
    for (auto* f : fields) *f = kSentinel;
    Update();
    for (int i = 0; i < 5; ++i) {
      bool nan = std::isnan(c.in[i]);
      EXPECT_EQ(float(*fields[i]), nan ? c.want[i] : kSentinel) << i;  // NaN is a change every time
    }
  }
  // Raw inputs are kept, except the attack's raise to 0.0: -2 then -5 is no change.
  Reset();
  int32_t attack = AddSource(-2.0f);
  RecordWriter w;
  w.Begin(uint32_t(C::kGainMeterModuleStereo)).Input(attack).Const(r / 2).Const(1.5f).Const(0.5f).Const(1.0f);
  Build(w);
  Update();
  EXPECT_EQ(float(Slots()[0]), 0.0f);
  EXPECT_EQ(float(Slots()[1]), r / 2);
  EXPECT_EQ(float(Slots()[2]), 1.5f);
  SetSource(attack, -5.0f);
  Kernel<CompressorKernel>()->attack_time = kSentinel;
  Update();
  EXPECT_EQ(float(Kernel<CompressorKernel>()->attack_time), kSentinel);
}

TEST_F(GainDelayModuleTest, MonoCompressorPublishesItsGainToLinkedChildren) {
  RecordWriter r = Compressor(C::kGainMeterModuleMono, 0.05f, 0.25f, 0.5f, 0.5f, 1.0f);
  r.Begin(uint32_t(C::kGainRampModuleMono)).Input(0);       // the meter is child 0
  r.Begin(uint32_t(C::kGainRampModuleMono)).Input(0, 1);    // an output the meter does not have
  r.Begin(uint32_t(C::kGainMeterModuleStereo)).Const(0.05f).Const(0.25f).Const(0.5f).Const(0.5f).Const(1.0f);
  r.Begin(uint32_t(C::kGainRampModuleMono)).Input(3);       // the stereo meter publishes nothing
  Build(r);
  auto* k = Kernel<CompressorKernel>();
  EXPECT_EQ(float(Slots()[5]), std::bit_cast<float>(0x7F7F7F7Fu));  // not primed
  Update();
  EXPECT_EQ(float(Slots()[5]), 1.0f);
  EXPECT_EQ(float(Kernel<GainRampKernel>(1)->target), 1.0f);
  EXPECT_EQ(float(Kernel<GainRampKernel>(2)->target), 0.0f);
  EXPECT_EQ(float(Kernel<GainRampKernel>(4)->target), 0.0f);
  EXPECT_EQ(TakeAssertions(), 1u);  // selector 1

  // The kernel's gain moves (as after a loud block); the next update publishes it, changed or not.
  k->reduction = 0.625f;
  Update();
  EXPECT_EQ(float(Call<float>(0, SoundModuleSlot::GetValue, instance_, 0u)), 0.625f);
  EXPECT_EQ(float(Kernel<GainRampKernel>(1)->target), 0.625f);
  EXPECT_EQ(float(Call<float>(0, SoundModuleSlot::GetValue, instance_, 1u)), 0.0f);
  EXPECT_EQ(TakeAssertions(), 2u);
}

}  // namespace
}  // namespace ozu::test
