// The filter modules: the frequency, gain, width, resonance, clip and level laws with their bounds, the groups
// that recompute from stored inputs, the neutral priming of the first-order filters, and a cutoff that really
// moves the filter's -3 dB point.
#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>

#include "sound/kernels/equaliser_kernels.h"
#include "sound/kernels/lowpass_kernels.h"
#include "sound/kernels/shaping_kernels.h"
#include "tests/game/sound/modules/module_fixture.h"

namespace ozu::test {
namespace {

using C = ModuleRecordCode;
// Written into kernel fields before an update. A field that still holds it afterwards was not
// written by the module, which works because no case here expects 42 as a result.
constexpr float kSentinel = 42.0f;
constexpr float kInf = std::numeric_limits<float>::infinity();

// Writes a record for a single module whose inputs are all constants, in input order, so the list
// position is the input index.
RecordWriter Constants(C code, std::initializer_list<float> inputs) {
  RecordWriter r;
  r.Begin(uint32_t(code));
  for (float v : inputs) r.Const(v);
  return r;
}

// The tolerance is relative, so a wanted 0 must match exactly. NaN needs its own branch because it
// compares unequal even to itself.
void ExpectFloat(float got, float want) {
  if (std::isnan(want)) {
    EXPECT_TRUE(std::isnan(got)) << got;
  } else {
    EXPECT_NEAR(got, want, 1e-5 * std::fabs(want)) << got;  // exp in single precision: a few units off
  }
}

using FilterModuleTest = ModuleTest;

// The law is base x 2^octaves x multiplier, held between kMinFrequency and kMaxFrequency. For
// example 1000 x 2^-2 x 2 = 500, while 1000 x 2^100 stops at the maximum. 2^1000 overflows to
// infinity, and infinity x 0 is NaN, which lands on the minimum like a NaN input does.
TEST_F(FilterModuleTest, FrequencyLawBoundsEveryFilterCutoff) {
  struct Case {
    float base, octaves, multiplier, want;
  };
  const Case cases[] = {
      {1000, 1, 0.5f, 1000},      {1000, -1, 0.5f, 250},        {1000, -2, 2, 500},
      {0, 0, 1, kMinFrequency},  {1000, 100, 1, kMaxFrequency}, {0, 1000, 1, kMinFrequency},  // inf x 0
      {kNaN, 0, 1, kMinFrequency}, {1000, kNaN, 1, kMinFrequency}, {-500, 0, 1, kMinFrequency},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.base << " " << c.octaves << " " << c.multiplier);
    Reset();
    // One record holds three modules fed the same base, octaves and multiplier, so a single update
    // checks the law in three filter kinds. The later index 0, 1 or 2 is the order in which they
    // were written here.
    RecordWriter r = Constants(C::kBiquadLowpassModule5ch, {c.base, c.octaves, c.multiplier, 0, 0, 1, 1});
    r.Begin(uint32_t(C::kPeakingEqModuleStereo));
    for (float v : {c.base, c.octaves, c.multiplier, 0.5f, 0.0f, 1.0f, 1.0f}) r.Const(v);
    r.Begin(uint32_t(C::kOnePoleLowpassModuleMono));
    for (float v : {c.base, c.octaves, c.multiplier, 0.0f, 1.0f}) r.Const(v);
    Build(r);
    Update();
    EXPECT_EQ(float(Kernel<BiquadLowpassKernel>(0)->target_cutoff), c.want);
    EXPECT_EQ(float(Kernel<PeakingEqKernel>(1)->frequency), c.want);
    // Neutral data writes nothing to a one-pole filter (below).
    if (c.base != 0 || c.octaves != 0 || c.multiplier != 1) {
      // Only the row {0, 0, 1} is skipped. A NaN base passes the condition, since NaN != 0 is
      // true, and must still give the minimum.
      EXPECT_EQ(float(Kernel<OnePoleLowpassKernel>(2)->target_cutoff), c.want);
    }
  }
}

// Resonance is held to 0..1 and clip has only an upper bound of 1, so -0.25 passes through. Gain
// is 10^(log_gain / 20) times the multiplier, with a negative multiplier counted as 0: 20 dB x 1
// gives 10, and -20 dB x 2 gives 0.2. NaN turns into 0 for resonance and gain, but into 1 for
// clip.
TEST_F(FilterModuleTest, BiquadLawsClampAndKeepTheRawInputs) {
  struct Case {
    float resonance, log_gain, gain, clip;
    float want_resonance, want_gain, want_clip;
  };
  const Case cases[] = {
      {-0.3f, 0.0f, 0.5f, 2.0f, 0.0f, 0.5f, 1.0f},
      {1.7f, 0.0f, 0.0f, -0.25f, 1.0f, 0.0f, -0.25f},
      {kNaN, 0.0f, -1.0f, kNaN, 0.0f, 0.0f, 1.0f},
      {0.25f, 20.0f, 1.0f, 0.5f, 0.25f, 10.0f, 0.5f},
      {0.5f, -20.0f, 2.0f, 0.0f, 0.5f, 0.2f, 0.0f},
      {0.5f, kNaN, 1.0f, 1.0f, 0.5f, 0.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.resonance);
    Reset();
    Build(Constants(C::kBiquadLowpassModuleMono, {1000, 0, 1, c.resonance, c.log_gain, c.gain, c.clip}));
    auto* k = Kernel<BiquadLowpassKernel>();
    Update();
    ExpectFloat(k->resonance, c.want_resonance);
    ExpectFloat(k->gain, c.want_gain);
    ExpectFloat(k->spare_constant, c.want_clip);
    // The slot keeps 1.7 where the kernel gets 1.0, so change detection compares unclamped inputs.
    // NaN is left out because an equality check on it cannot succeed.
    if (!std::isnan(c.resonance)) {
      EXPECT_EQ(float(Slots()[1]), c.resonance);  // the raw input
    }
    // The inputs are the same in the second update, so a field is rewritten only if its stored
    // input is NaN, which differs from itself each time. The checks also show that the groups are
    // separate: the row with NaN resonance and NaN clip leaves gain at the sentinel.
    k->resonance = kSentinel;
    k->gain = kSentinel;
    k->spare_constant = kSentinel;
    k->target_cutoff = kSentinel;
    Update();
    EXPECT_EQ(float(k->target_cutoff), kSentinel);
    EXPECT_EQ(float(k->resonance), std::isnan(c.resonance) ? 0.0f : kSentinel);
    EXPECT_EQ(float(k->spare_constant), std::isnan(c.clip) ? 1.0f : kSentinel);
    EXPECT_EQ(float(k->gain) != kSentinel, std::isnan(c.log_gain));
  }
}

// Only one input of each group is a live source; the others are constants that do not change after
// the first update. When octaves goes from 0 to -1, the result must fall from 1000 x 1 x 2 = 2000
// to 1000 x 0.5 x 2 = 1000, which needs the stored base and multiplier.
TEST_F(FilterModuleTest, GroupsRecomputeFromTheStoredInputs) {
  int32_t octaves = AddSource(0.0f);
  int32_t gain = AddSource(0.5f);
  RecordWriter r;
  r.Begin(uint32_t(C::kBiquadLowpassModuleStereo))
      .Const(1000).Input(octaves).Const(2).Const(0).Const(0).Input(gain).Const(1);
  r.Begin(uint32_t(C::kLowShelfModule5ch))
      .Const(1000).Input(octaves).Const(2).Const(0.5f).Const(0).Input(gain).Const(1);
  Build(r);
  Update();
  EXPECT_EQ(float(Kernel<BiquadLowpassKernel>(0)->target_cutoff), 2000.0f);
  EXPECT_EQ(float(Kernel<BiquadLowpassKernel>(0)->gain), 0.5f);
  // The second module is a low shelf read through HighShelfKernel, so these checks rely on
  // frequency and amplitude lying at the same offsets in both.
  EXPECT_EQ(float(Kernel<HighShelfKernel>(1)->amplitude), 0.5f);
  SetSource(octaves, -1.0f);
  SetSource(gain, 0.25f);
  Update();
  EXPECT_EQ(float(Kernel<BiquadLowpassKernel>(0)->target_cutoff), 1000.0f);
  EXPECT_EQ(float(Kernel<HighShelfKernel>(1)->frequency), 1000.0f);
  EXPECT_EQ(float(Kernel<BiquadLowpassKernel>(0)->gain), 0.25f);
  EXPECT_EQ(float(Kernel<HighShelfKernel>(1)->amplitude), 0.25f);
  // Slots: input 3 in slot 1, inputs 1 and 2 in slots 2 and 3.
  EXPECT_EQ(float(Slots(0)[1]), 0.0f);
  EXPECT_EQ(float(Slots(0)[2]), -1.0f);
  EXPECT_EQ(float(Slots(0)[3]), 2.0f);
  // Two modules read the source once in each of two updates.
  EXPECT_EQ(Reads(octaves), 4u);
  EXPECT_EQ(TakeAssertions(), 0u);
}

// A first input equal to kParamUnset looks unchanged and writes nothing. Log gain 0 and gain 1 are
// ordinary values, so the amplitude still comes out as 10^0 x 1 = 1.
TEST_F(FilterModuleTest, AFirstValueEqualToTheUnsetMarkerLeavesTheKernelDefault) {
  Build(Constants(C::kPeakingEqModuleMono, {kParamUnset, kParamUnset, kParamUnset, kParamUnset, 0, 1, kParamUnset}));
  auto* k = Kernel<PeakingEqKernel>();
  // Taken before the update, while the kernel still holds the values from its own set-up.
  float frequency = k->frequency, width = k->width, clip = k->output_limit;
  Update();
  EXPECT_EQ(float(k->frequency), frequency);
  EXPECT_EQ(float(k->width), width);
  EXPECT_EQ(float(k->output_limit), clip);
  EXPECT_EQ(float(k->amplitude), 1.0f);
}

// The width floor is 0 for the peaking band but kMinAmplitude for both shelves; the ceiling is 1
// for all three. Amplitude has the floor kMinAmplitude and no such ceiling, so 200 dB gives 10^10.
// A NaN width or log gain falls to the floor.
TEST_F(FilterModuleTest, EqualiserWidthsAndAmplitudesHaveTheirKindsFloors) {
  struct Case {
    C code;
    float width, log_gain, gain, clip;
    float want_width, want_amplitude, want_clip;
  };
  const Case cases[] = {
      {C::kPeakingEqModule5ch, -0.5f, 0, 0, 2.0f, 0.0f, kMinAmplitude, 1.0f},
      {C::kPeakingEqModuleMono, 1.5f, 200, 1, -0.25f, 1.0f, 1e10f, -0.25f},
      {C::kHighShelfModuleMono, 0.0f, 0, -1, kNaN, kMinAmplitude, kMinAmplitude, 1.0f},
      {C::kHighShelfModule5ch, 0.5f, 0, 0.5f, 0.75f, 0.5f, 0.5f, 0.75f},
      {C::kLowShelfModuleMono, kNaN, kNaN, 1, 1, kMinAmplitude, kMinAmplitude, 1.0f},
      {C::kLowShelfModule5ch, 2.0f, -20, 1, 0, 1.0f, 0.1f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(uint32_t(c.code));
    Reset();
    Build(Constants(c.code, {1000, 0, 1, c.width, c.log_gain, c.gain, c.clip}));
    auto* k = Kernel<ShelfKernel>();  // the peaking band's four fields lie at the same offsets
    Update();
    ExpectFloat(k->q, c.want_width);
    ExpectFloat(k->amplitude, c.want_amplitude);
    ExpectFloat(k->output_limit, c.want_clip);
  }
}

TEST_F(FilterModuleTest, NeutralPrimingAndTheMultiplierZeroRule) {
  // Neutral data writes nothing: the kernels keep their own corner and a gain of 1.
  Build(Constants(C::kOnePoleLowpassModuleMono, {0, 0, 1, 0, 1}));
  auto* one_pole = Kernel<OnePoleLowpassKernel>();
  float corner = one_pole->target_cutoff;
  // If the base of 0 were written, the cutoff would become kMinFrequency. The default must differ
  // from that, or the check after the update would prove nothing.
  EXPECT_NE(corner, kMinFrequency);
  Update();
  EXPECT_EQ(float(one_pole->target_cutoff), corner);
  EXPECT_EQ(float(one_pole->gain), 1.0f);
  Reset();
  Build(Constants(C::kFirstOrderFilterModuleStereo, {500, 0, 1, 0, 1}));
  auto* first = Kernel<FirstOrderFilterKernel>();
  // Set before the first update: log gain 0 and gain 1 already match the primed inputs, so the
  // gain is not written, while the base of 500 differs from the primed 0 and is.
  first->output_gain = kSentinel;
  Update();
  EXPECT_EQ(float(first->frequency), 500.0f);
  EXPECT_EQ(float(first->output_gain), kSentinel);

  // A multiplier going from 1 to exactly 0 (either sign): mono variants fall to the floor, the others ignore it.
  struct Case {
    C code;
    float zero;
    float want;
  };
  const Case cases[] = {
      {C::kOnePoleLowpassModuleMono, 0.0f, kMinFrequency}, {C::kOnePoleLowpassModuleStereo, 0.0f, 800},
      {C::kOnePoleLowpassModule5ch, -0.0f, 800},            {C::kFirstOrderFilterModuleMono, -0.0f, kMinFrequency},
      {C::kFirstOrderFilterModuleStereo, 0.0f, 800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(uint32_t(c.code));
    Reset();
    int32_t multiplier = AddSource(1.0f);
    RecordWriter r;
    r.Begin(uint32_t(c.code)).Const(800).Const(0).Input(multiplier).Const(0).Const(0.25f);
    Build(r);
    Update();
    // Both pointers view the same kernel; the kind in its header decides which one's fields are
    // meaningful.
    auto* op = Kernel<OnePoleLowpassKernel>();
    auto* fo = Kernel<FirstOrderFilterKernel>();
    bool is_one_pole = KernelKind(op->header.kind) == KernelKind::kOnePoleLowpass;
    EXPECT_EQ(is_one_pole ? float(op->target_cutoff) : float(fo->frequency), 800.0f);
    EXPECT_EQ(is_one_pole ? float(op->gain) : float(fo->output_gain), 0.25f);
    SetSource(multiplier, c.zero);
    Update();
    EXPECT_EQ(is_one_pole ? float(op->target_cutoff) : float(fo->frequency), c.want);
  }
}

// Gain is 10^(log_gain / 20) x gain with no upper bound: 40 dB gives 100 and an infinite gain
// stays infinite. A negative gain or a NaN log gain gives 0.
TEST_F(FilterModuleTest, OnePoleGainLawAndNaNInputs) {
  struct Case {
    float log_gain, gain, want;
  };
  const Case cases[] = {{0, 0.5f, 0.5f}, {20, -1, 0.0f}, {kNaN, 1, 0.0f}, {40, 1, 100.0f}, {0, kInf, kInf}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log_gain);
    Reset();
    Build(Constants(C::kOnePoleLowpassModule5ch, {kNaN, 0, 1, c.log_gain, c.gain}));
    auto* k = Kernel<OnePoleLowpassKernel>();
    for (int i = 0; i < 2; ++i) {
      k->target_cutoff = kSentinel;
      Update();
      EXPECT_EQ(float(k->target_cutoff), kMinFrequency);  // a NaN base is a change on every update
      EXPECT_FLOAT_EQ(float(k->gain), c.want);
    }
  }
}

// The first target is 10^(gain / 20), with NaN giving 0, and the second is the fraction held to
// 0..1. The third is 20 x log10(level) x multiplier: level 10 gives 20, which equals
// kMinFrequency, and level 1 gives 0. Level 0 does not go through the logarithm and yields the
// multiplier, 0.75, while level -1 gives a NaN that is passed on.
TEST_F(FilterModuleTest, Kernel09TargetsFollowTheirThreeLaws) {
  struct Case {
    float gain, fraction, level, multiplier;
    float want[3];
  };
  const Case cases[] = {
      {0, -0.3f, 0, 0.75f, {1.0f, 0.0f, 0.75f}},
      {kNaN, 1.7f, 1, 2, {0.0f, 1.0f, 0.0f}},
      {20, kNaN, 10, 1, {10.0f, 0.0f, kMinFrequency}},
      {-20, 0.5f, -1, 1, {0.1f, 0.5f, kNaN}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gain);
    Reset();
    Build(Constants(C::kKernel09ModuleStereo, {c.gain, c.fraction, c.level, c.multiplier}));
    auto* k = Kernel<SoftClipKernel>();
    Update();
    ExpectFloat(k->drive_target, c.want[0]);
    ExpectFloat(k->threshold_target, c.want[1]);
    ExpectFloat(k->output_gain_target, c.want[2]);
  }
  // A later change of the multiplier alone recomputes with the stored level.
  Reset();
  int32_t multiplier = AddSource(1.0f);
  RecordWriter r;
  r.Begin(uint32_t(C::kKernel09Module5ch)).Const(0).Const(0.5f).Const(10).Input(multiplier);
  Build(r);
  auto* k = Kernel<SoftClipKernel>();
  Update();
  EXPECT_EQ(float(k->output_gain_target), kMinFrequency);
  k->drive_target = kSentinel;
  // The stored level of 10 gives 20 x 1 x 2 = 40, twice the earlier result. The first target does
  // not depend on the multiplier and keeps the sentinel.
  SetSource(multiplier, 2.0f);
  Update();
  EXPECT_EQ(float(k->output_gain_target), 2.0f * kMinFrequency);
  EXPECT_EQ(float(k->drive_target), kSentinel);
}

// Inputs 0 and 1 set the first shelf's amplitude, 2 and 3 the shared frequency and width, 4 and 5
// the second shelf's amplitude, and 6 to 9 the middle stage. Here the frequency of 0 rises to its
// floor, and the width of 2 and the fraction of 1.5 both drop to 1.
TEST_F(FilterModuleTest, ShelfPairSharesFrequencyAndWidthAndDrivesItsMiddleStage) {
  int32_t first_gain = AddSource(0.5f);
  int32_t first_db = AddSource(0.0f);
  RecordWriter r;
  r.Begin(uint32_t(C::kShelfPairModuleStereo))
      .Input(first_db).Input(first_gain).Const(0).Const(2).Const(6).Const(-2)
      .Const(0).Const(1.5f).Const(100).Const(0.5f);
  Build(r);
  // The second argument picks a kernel within the one module: the shelves are 0 and 2, with the
  // middle stage between them.
  auto* a = Kernel<LowShelfKernel>(0, 0);
  auto* mid = Kernel<SoftClipKernel>(0, 1);
  auto* b = Kernel<LowShelfKernel>(0, 2);
  Update();
  EXPECT_EQ(float(a->frequency), kMinFrequency);
  EXPECT_EQ(float(b->frequency), kMinFrequency);
  EXPECT_EQ(float(a->q), 1.0f);
  EXPECT_EQ(float(b->q), 1.0f);
  EXPECT_EQ(float(a->amplitude), 0.5f);
  EXPECT_EQ(float(b->amplitude), kMinAmplitude);  // a multiplier of -2 counts as 0
  EXPECT_EQ(float(mid->drive_target), 1.0f);
  EXPECT_EQ(float(mid->threshold_target), 1.0f);
  EXPECT_FLOAT_EQ(float(mid->output_gain_target), kMinFrequency);  // log10(100) x 0.5 x 20
  EXPECT_EQ(float(Slots()[0]), 0.5f);
  EXPECT_EQ(float(Slots()[4]), 0.0f);  // the raised multiplier

  // Steady inputs write nothing; one amplitude input recomputes with the other's stored value.
  for (auto* k : {a, b}) {
    k->frequency = kSentinel;
    k->q = kSentinel;
    k->amplitude = kSentinel;
  }
  mid->output_gain_target = kSentinel;
  Update();
  for (auto* k : {a, b}) {
    EXPECT_EQ(float(k->frequency), kSentinel);
    EXPECT_EQ(float(k->q), kSentinel);
    EXPECT_EQ(float(k->amplitude), kSentinel);
  }
  EXPECT_EQ(float(mid->output_gain_target), kSentinel);
  // The first shelf recomputes with its stored 0 dB, giving 0.25, and the second shelf's amplitude
  // stays untouched. The 20 dB step below then uses the stored 0.25: 10 x 0.25 = 2.5.
  SetSource(first_gain, 0.25f);
  Update();
  EXPECT_EQ(float(a->amplitude), 0.25f);
  EXPECT_EQ(float(b->amplitude), kSentinel);
  SetSource(first_db, 20.0f);
  Update();
  EXPECT_FLOAT_EQ(float(a->amplitude), 2.5f);
  EXPECT_EQ(TakeAssertions(), 0u);

  // Raised negatives: -2 then -3 is no change; a NaN frequency or width falls to its floor.
  Reset();
  int32_t negative = AddSource(-2.0f);
  RecordWriter s;
  s.Begin(uint32_t(C::kShelfPairModuleMono))
      .Const(0).Input(negative).Const(kNaN).Const(0).Const(0).Const(1)
      .Const(kNaN).Const(-0.5f).Const(1).Const(3);
  Build(s);
  // The pointers are fetched again because the module was rebuilt after the reset.
  a = Kernel<LowShelfKernel>(0, 0);
  mid = Kernel<SoftClipKernel>(0, 1);
  Update();
  EXPECT_EQ(float(a->amplitude), kMinAmplitude);
  EXPECT_EQ(float(a->frequency), kMinFrequency);
  EXPECT_EQ(float(a->q), kMinAmplitude);
  EXPECT_EQ(float(mid->drive_target), 0.0f);
  EXPECT_EQ(float(mid->threshold_target), 0.0f);
  EXPECT_EQ(float(mid->output_gain_target), 0.0f);
  a->amplitude = kSentinel;
  // The multiplier is raised to 0 before it is compared and stored, so -2 and -3 look the same.
  // The biquad modules differ here, since they store the raw input.
  SetSource(negative, -3.0f);
  Update();
  EXPECT_EQ(float(a->amplitude), kSentinel);
}

// Checks the audible effect and not just the target field: both filters share one base source, and
// their corners are measured from impulse responses.
TEST_F(FilterModuleTest, ACutoffInputMovesTheKernelsMinus3dBPoint) {
  int32_t base = AddSource(1000.0f);
  RecordWriter r;
  r.Begin(uint32_t(C::kOnePoleLowpassModuleMono)).Input(base).Const(0).Const(1).Const(0).Const(1);
  r.Begin(uint32_t(C::kBiquadLowpassModuleMono)).Input(base).Const(0).Const(1).Const(0).Const(0).Const(1).Const(1);
  Build(r);
  SampleBlock* block = Blocks();
  // The -3 dB point of a kernel's response once its cutoff has settled.
  auto corner = [&](auto* k) {
    using K = std::remove_pointer_t<decltype(k)>;
    // K comes from the pointer's type, so one lambda can call the static Process of either kernel.
    auto run = [&](SampleBlock* b) { K::Process(k, b, context, 1); };
    for (int i = 0; i < 200; ++i) {
      // The block is refilled with zeros for each pass. The silent passes let the cutoff reach its
      // target before the response is measured.
      Fill(block, [](uint32_t) { return 0.0f; });
      run(block);
    }
    std::vector<float> h = ImpulseResponse(run);
    // The threshold is sqrt(0.5), about 0.707, of the response at DC, searched for between 5 and
    // 20000 Hz.
    return Crossing(h, std::sqrt(0.5) * Dc(h), 5.0, 20000.0);
  };
  // The cutoff goes up and then down on the same kernels, so each measurement starts from the
  // state the last one left. At 4000 Hz the one-pole corner may be off by 200 Hz and the biquad's
  // by 120 Hz.
  for (float f : {1000.0f, 4000.0f, 250.0f}) {
    SCOPED_TRACE(f);
    SetSource(base, f);
    Update();
    // The one-pole design's corner lies a little below the cutoff toward the top of the band.
    EXPECT_NEAR(corner(Kernel<OnePoleLowpassKernel>(0)), f, 0.05 * f);
    EXPECT_NEAR(corner(Kernel<BiquadLowpassKernel>(1)), f, 0.03 * f);
  }
}

}  // namespace
}  // namespace ozu::test
