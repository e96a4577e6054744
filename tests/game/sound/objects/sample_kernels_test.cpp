/*
 * Checks the scalar and vector forms of the sample kernels against each other and against values
 * worked out on the host, then the arena allocator and the engine's registered variables. Buffers
 * lie in guest memory as big-endian values and start out filled with a guard byte, so a stray
 * write or a skipped output shows up. Conversions must agree bit for bit, while the linear
 * resamplers may differ by one unit in the last place. The tests that use the global switches or
 * the variable registry run the static initializers first, because those give the variables their
 * defaults.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <utility>

#include "sound/objects/engine_globals.h"
#include "sound/objects/growable_arena.h"
#include "sound/objects/sample_kernels.h"
#include "support/guest_fixture.h"
#include "vos/crt/startup.h"

namespace ozu::test {
namespace {

// Four of these bytes read as a float give about -3.7e28, far outside any sample range, so an
// output that a kernel never wrote also fails its value check.
constexpr uint8_t kGuard = 0xEE;

class SampleKernelTest : public GuestTest {
 protected:
  // A 64-byte-aligned block with `offset` bytes of guard before the run.
  uint32_t Block(uint32_t bytes, uint32_t offset = 0) {
    // The spare 64 bytes become the guard behind the run: with the offset in front, exactly 64
    // guard bytes follow the last byte of the run.
    uint32_t block = machine.heap().Alloc(bytes + offset + 64, 64);
    std::memset(vos::GuestToHost(block), kGuard, bytes + offset + 64);
    // The result is the run and not the start of the allocation, so its address modulo 64 equals
    // the offset. A test that wants the leading guard has to subtract the offset again.
    return block + offset;
  }
  static be<float>* F(uint32_t a) { return vos::GuestToHost<be<float>>(a); }
  // Comparing bit patterns is stricter than comparing floats: it tells -0 from +0, and it would
  // let identical NaNs match.
  static uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }
  // Every byte from `from` for `bytes` still holds the guard.
  static bool Guarded(uint32_t from, uint32_t bytes) {
    const uint8_t* p = vos::GuestToHost<uint8_t>(from);
    // An empty range counts as guarded, and a stray write of the guard value itself goes
    // unnoticed.
    for (uint32_t i = 0; i < bytes; ++i)
      if (p[i] != kGuard) return false;
    return true;
  }
  uint32_t Pcm(uint32_t count, uint32_t offset) {
    uint32_t source = Block(2 * count, offset);
    auto* s = vos::GuestToHost<be<int16_t>>(source);
    // The seed depends only on the count and the offset, so a failing case gets the same input on
    // every run.
    std::mt19937 random(count * 31 + offset);
    static constexpr int16_t kEdges[] = {-32768, 32767, 0, 1, -1, 128};
    // The extremes come first so that even short runs meet them: a count of 3 yields -32768, 32767
    // and 0. The switch test also relies on samples 2 and 3 being 0 and 1.
    for (uint32_t i = 0; i < count; ++i) s[i] = i < 6 ? kEdges[i] : int16_t(random());
    return source;
  }
  uint32_t Samples(uint32_t count, uint32_t seed) {
    uint32_t source = Block(4 * count);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    for (uint32_t i = 0; i < count; ++i) F(source)[i] = value(random);
    return source;
  }
  // Within one unit in the last place of the larger sample the output lies between: the vector variants round
  // the product before the sum, which the scalar ones fuse.
  static bool WithinOneUlp(float a, float b, float s0, float s1) {
    // The unit is taken at the larger sample because a result near zero, left by cancellation, has
    // a much finer spacing than the operands that made it. For samples 0.5 and -0.25 the allowed
    // difference is 2^-24, about 6e-8.
    float scale = std::max(std::fabs(s0), std::fabs(s1));
    float ulp = std::nextafter(scale, std::numeric_limits<float>::infinity()) - scale;
    return std::fabs(a - b) <= ulp;
  }
};

TEST_F(SampleKernelTest, ConversionIsExactAndTheVectorVariantMatchesOverCountsAndAlignments) {
  const uint8_t bytes[][2] = {{0x80, 0x00}, {0x7F, 0xFF}, {0x00, 0x01}, {0x00, 0x80}};
  const float expected[] = {-1.0f, 0.999969482421875f, 3.0517578125e-05f, 0.00390625f};
  uint32_t source = Block(8);
  // The input is laid down as raw bytes, which pins the byte order without relying on the be
  // wrapper: 0x00 0x80 must read as 128 and give 128 / 32768 = 0.00390625, where swapped bytes
  // would give -1.
  std::memcpy(vos::GuestToHost(source), bytes, 8);
  uint32_t out = Block(16);
  ConvertPcm16ToFloatScalar(4, source, out);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(float(F(out)[i]), expected[i]) << i;

  // The counts fall on both sides of 8 and 32 to exercise leftover samples, and stop at 1024
  // because one sample more raises the trap tested further down.
  for (uint32_t count : {0u, 1u, 2u, 3u, 7u, 8u, 9u, 31u, 32u, 33u, 45u, 100u, 256u, 1024u}) {
    // These offsets place the first float in each of the four slots of a 16-byte vector.
    for (uint32_t destination_offset : {0u, 4u, 8u, 12u}) {
      for (uint32_t source_offset : {0u, 2u, 6u, 14u}) {
        SCOPED_TRACE(std::to_string(count) + " samples, destination +" + std::to_string(destination_offset) +
                     ", source +" + std::to_string(source_offset));
        uint32_t pcm = Pcm(count, source_offset);
        uint32_t scalar = Block(4 * count, destination_offset);
        uint32_t vector = Block(4 * count, destination_offset);
        ConvertPcm16ToFloatScalar(count, pcm, scalar);
        ConvertPcm16ToFloatVector(ctx, count, pcm, vector);
        ASSERT_EQ(std::memcmp(vos::GuestToHost(scalar), vos::GuestToHost(vector), 4 * count), 0);
        // The comparison above only proves that the variants agree, so this one ties them to the
        // right value. Equality is fair here: a 16-bit integer fits a float exactly, and dividing
        // by a power of two loses nothing.
        for (uint32_t i = 0; i < count; ++i)
          ASSERT_EQ(float(F(scalar)[i]), float(vos::GuestToHost<be<int16_t>>(pcm)[i]) / 32768.0f) << i;
        // Catches a vector store that begins at the 16-byte boundary below an unaligned
        // destination. At offset 0 there are no leading bytes and the check passes trivially.
        EXPECT_TRUE(Guarded(vector - destination_offset, destination_offset));
        EXPECT_TRUE(Guarded(vector + 4 * count, 64));
      }
    }
  }
}

// Only the first plane is brought to a 16-byte boundary before the vector stores: the second may stay off one.
TEST_F(SampleKernelTest, StereoSplitMatchesOverFramesAndPlanePhases) {
  for (uint32_t frames : {0u, 1u, 3u, 4u, 5u, 8u, 13u, 256u}) {
    // Both planes advance four bytes per frame, so the distance between their phases never
    // changes. With {4, 12}, three frames bring the first plane to 16 but the second to 24, still
    // 8 off a boundary.
    const std::pair<uint32_t, uint32_t> phases[] = {{0, 0}, {4, 4}, {8, 8}, {12, 12},
                                                    {0, 8}, {0, 4}, {4, 12}, {12, 8}, {8, 0}};
    for (auto [plane_offset, other_offset] : phases) {
      for (uint32_t source_offset : {0u, 2u}) {
        SCOPED_TRACE(std::to_string(frames) + " frames, planes +" + std::to_string(plane_offset) + " and +" +
                     std::to_string(other_offset) + ", source +" + std::to_string(source_offset));
        uint32_t pcm = Pcm(2 * frames, source_offset);
        uint32_t a0 = Block(4 * frames, plane_offset), a1 = Block(4 * frames, other_offset);
        uint32_t b0 = Block(4 * frames, plane_offset), b1 = Block(4 * frames, other_offset);
        SplitPcm16StereoToFloatScalar(frames, pcm, a0, a1);
        SplitPcm16StereoToFloatVector(frames, pcm, b0, b1);
        const auto* s = vos::GuestToHost<be<int16_t>>(pcm);
        for (uint32_t i = 0; i < frames; ++i) {
          ASSERT_EQ(Bits(F(a0)[i]), Bits(F(b0)[i])) << i;
          ASSERT_EQ(Bits(F(a1)[i]), Bits(F(b1)[i])) << i;
          // The source is interleaved: even samples belong to the first plane and odd ones to the
          // second, so swapped channels would fail here even if both variants swapped them.
          ASSERT_EQ(float(F(a0)[i]), float(s[2 * i]) / 32768.0f);
          ASSERT_EQ(float(F(a1)[i]), float(s[2 * i + 1]) / 32768.0f);
        }
        EXPECT_TRUE(Guarded(b0 + 4 * frames, 64));
        EXPECT_TRUE(Guarded(b1 + 4 * frames, 64));
      }
    }
  }
}

TEST_F(SampleKernelTest, ATooLongVectorConversionBreaksAndConvertsEverything) {
  uint32_t pcm = Pcm(1025, 0);
  uint32_t out = Block(4 * 1025);
  LogCapture log;
  ConvertPcm16ToFloatVector(ctx, 1025, pcm, out);
  EXPECT_TRUE(log.Contains("trap hit (type 22)"));
  // Index 1024 is the one sample beyond the limit. The trap is reported but must not cut the
  // conversion short.
  EXPECT_EQ(float(F(out)[1024]), float(vos::GuestToHost<be<int16_t>>(pcm)[1024]) / 32768.0f);
}

TEST_F(SampleKernelTest, ResamplerVariantsAgreeWithinOneUlpOverSteps) {
  // At the largest step the last position is 255 * 65793 = 16777215, which is sample 65535 with
  // fraction 255. Interpolation then also reads sample 65536, which this length covers.
  constexpr uint32_t kSource = 65793 + 2;
  uint32_t s0 = Samples(kSource, 1), s1 = Samples(kSource, 2);
  for (uint32_t step : {0u, 1u, 100u, 128u, 255u, 256u, 257u, 300u, 512u, 1000u, 4096u, 65793u}) {
    // None of these ratios equals 1, which would select the plain copy; NaN compares unequal to
    // everything. The expected values below depend on the step alone, so the ratio must not move
    // the positions.
    for (float ratio : {1.0000001f, 0.5f, std::numeric_limits<float>::quiet_NaN()}) {
      SCOPED_TRACE(std::to_string(step) + " at ratio " + std::to_string(ratio));
      uint32_t scalar = Block(1024), vector = Block(1024);
      ResampleLinearMonoScalar(0, step, s0, scalar, ratio);
      ResampleLinearMonoVector(0, step, s0, vector, ratio);
      uint32_t sa = Block(1024), sb = Block(1024), va = Block(1024), vb = Block(1024);
      ResampleLinearStereoScalar(0, step, s0, s1, sa, sb, ratio);
      ResampleLinearStereoVector(0, step, s0, s1, va, vb, ratio);
      for (uint32_t k = 0; k < 256; ++k) {
        // Positions carry 8 fraction bits. With step 100, output 5 lies at 500, which is sample 1
        // plus 244 / 256 = 0.953125 of the way to sample 2.
        uint32_t p = k * step;
        uint32_t n = p >> 8;
        float f = float(p & 255) / 256.0f;
        float a = F(s0)[n], b = F(s0)[n + 1];
        // Working in double keeps the rounding of the reference far below the tolerance. Only the
        // scalar result is held to it; the vector result is then held to the scalar one.
        double exact = double(a) + (double(b) - double(a)) * double(f);
        ASSERT_NEAR(float(F(scalar)[k]), exact, 1e-6) << k;
        float c = F(s1)[n], d = F(s1)[n + 1];
        ASSERT_TRUE(WithinOneUlp(F(scalar)[k], F(vector)[k], a, b)) << k;
        ASSERT_EQ(Bits(F(scalar)[k]), Bits(F(sa)[k])) << k;  // both channels of a pair use the same positions
        ASSERT_TRUE(WithinOneUlp(F(sa)[k], F(va)[k], a, b)) << k;
        ASSERT_TRUE(WithinOneUlp(F(sb)[k], F(vb)[k], c, d)) << k;
      }
      EXPECT_TRUE(Guarded(vector + 1024, 64));
      EXPECT_TRUE(Guarded(vb + 1024, 64));
    }
  }
}

TEST_F(SampleKernelTest, ResamplerPositionsAndTheUnityCopy) {
  uint32_t s = Samples(1024, 3);
  auto run = [&](uint32_t step, float ratio, bool vector) {
    uint32_t out = Block(1024);
    if (vector) ResampleLinearMonoVector(0, step, s, out, ratio);
    else ResampleLinearMonoScalar(0, step, s, out, ratio);
    return out;
  };
  for (bool vector : {false, true}) {
    SCOPED_TRACE(vector ? "vector" : "scalar");
    // The ratio, not the step, selects the copy: step 300 would otherwise put output 1 between
    // samples 1 and 2.
    uint32_t copy = run(300, 1.0f, vector);
    EXPECT_EQ(std::memcmp(vos::GuestToHost(copy), vos::GuestToHost(s), 1024), 0);
    // Just off unity the interpolation really runs, and with step 256 each fraction is 0, so it
    // has to return the samples unchanged.
    uint32_t same = run(256, 1.0000001f, vector);
    uint32_t half = run(128, 0.5f, vector);
    uint32_t twice = run(512, 2.0f, vector);
    uint32_t odd = run(300, 300.0f / 256.0f, vector);
    for (uint32_t k = 0; k < 256; ++k) {
      EXPECT_EQ(float(F(same)[k]), float(F(s)[k]));
      EXPECT_EQ(float(F(twice)[k]), float(F(s)[2 * k]));
    }
    auto lerp = [&](uint32_t n, float f) {
      float a = F(s)[n], b = F(s)[n + 1];
      return std::make_tuple(float(double(a) + (double(b) - double(a)) * f), a, b);
    };
    // At step 128 the even outputs land on samples and must be exact, while the odd ones lie
    // halfway to the next sample and may be rounded.
    for (uint32_t m = 0; m < 128; ++m) {
      EXPECT_EQ(float(F(half)[2 * m]), float(F(s)[m]));
      auto [expected, a, b] = lerp(m, 0.5f);
      EXPECT_TRUE(WithinOneUlp(F(half)[2 * m + 1], expected, a, b)) << m;
    }
    // Output 1 lies at 300 = 1 * 256 + 44, and 44 / 256 = 0.171875.
    auto [first, a1, b1] = lerp(1, 0.171875f);
    EXPECT_TRUE(WithinOneUlp(F(odd)[1], first, a1, b1));
    // Output 255 lies at 76500 = 298 * 256 + 212, and 212 / 256 = 0.828125. An error that builds
    // up over the block would show here.
    auto [last, a2, b2] = lerp(298, 0.828125f);
    EXPECT_TRUE(WithinOneUlp(F(odd)[255], last, a2, b2));
    uint32_t still = run(0, 0.5f, vector);
    for (uint32_t k = 0; k < 256; ++k) EXPECT_EQ(float(F(still)[k]), float(F(s)[0]));
  }
  // At unity the pair copies channel 1 first: a first destination that is the second source sees the copy after.
  uint32_t a = Samples(256, 4), b = Samples(256, 5), b_copy = Block(1024);
  // The call below overwrites b, so its samples are saved first for the comparison.
  std::memcpy(vos::GuestToHost(b_copy), vos::GuestToHost(b), 1024);
  uint32_t out1 = Block(1024);
  ResampleLinearStereoScalar(0, 256, a, b, b, out1, 1.0f);
  EXPECT_EQ(std::memcmp(vos::GuestToHost(out1), vos::GuestToHost(b_copy), 1024), 0);
  EXPECT_EQ(std::memcmp(vos::GuestToHost(b), vos::GuestToHost(a), 1024), 0);
}

TEST_F(SampleKernelTest, TheSwitchesPickTheVariantAtEveryCall) {
  vos::crt::RunStaticInitializers(ctx);
  // Denormal samples tell the variants apart: the vector variant flushes them.
  uint32_t s = Block(1024 + 8);
  // 1e-39 is below the smallest normal float, about 1.18e-38. Since neighbours are equal,
  // interpolation has to give the same value back unless the denormals are flushed to 0.
  for (uint32_t i = 0; i < 258; ++i) F(s)[i] = 1e-39f;
  auto resample = [&] {
    uint32_t out = Block(1024);
    DispatchSampleKernel1(0, 0, 128, s, out, 0.5f);
    return float(F(out)[1]);
  };
  EXPECT_EQ(resample(), 0.0f);
  // The switch is changed between calls with no other set-up, so a choice made once and remembered
  // would fail.
  g_vector_resample_switch->value = 0;
  EXPECT_EQ(resample(), 1e-39f);
  g_vector_resample_switch->value = 1;
  EXPECT_EQ(resample(), 0.0f);

  uint32_t a = Samples(256, 6), b = Samples(256, 7);
  for (uint32_t i = 0; i < 258; ++i) F(a)[i] = 1e-39f;
  uint32_t o0 = Block(1024), o1 = Block(1024);
  g_vector_resample_switch->value = 0;
  DispatchSampleKernel2(0, 0, 128, a, b, o0, o1, 0.5f);
  EXPECT_EQ(float(F(o0)[1]), 1e-39f);

  // The vector conversion alone reports a run above its limit.
  uint32_t pcm = Pcm(1025, 0), out = Block(4 * 1025);
  {
    // Each capture has its own scope, so the trap line logged here cannot be found by the second
    // check.
    LogCapture log;
    DispatchSampleKernel3(ctx, 0, 1025, pcm, out);
    EXPECT_TRUE(log.Contains("trap hit (type 22)"));
  }
  g_vector_convert_switch->value = 0;
  {
    LogCapture log;
    DispatchSampleKernel3(ctx, 0, 1025, pcm, out);
    EXPECT_FALSE(log.Contains("trap hit (type 22)"));
  }
  uint32_t p0 = Block(16), p1 = Block(16);
  // Frame 1 is made of samples 2 and 3 of the edge list, whose values are 0 and 1.
  DispatchSampleKernel4(0, 2, pcm, p0, p1);
  EXPECT_EQ(float(F(p0)[1]), 0.0f);  // frame 1: samples 0 and 1
  EXPECT_EQ(float(F(p1)[1]), 1.0f / 32768.0f);
}

TEST_F(SampleKernelTest, OnePoleFiltersFollowTheRecurrenceAndCarryTheLookAhead) {
  const float b = 0.25f, a = 0.5f;
  // The outputs are compared for equality, so the rounding has to match too: a * y1 is rounded
  // first, then the product with b is fused into the sum. For x = 0.5, x1 = 0.125 and y1 = -0.25
  // this gives 0.15625 - 0.125 = 0.03125.
  auto step = [&](float x, float x1, float y1) { return std::fma(x + x1, b, a * y1); };
  for (uint32_t count : {0u, 1u, 3u, 4u, 5u, 8u}) {
    SCOPED_TRACE(count);
    // The filter reads and writes one sample past the count, so the buffer needs count + 1. With a
    // count of 0 that look-ahead is the only output.
    uint32_t buffer = Samples(count + 1, count);
    // The filter works in place, so the raw input has to be kept for the reference.
    std::vector<float> x(count + 1);
    for (uint32_t n = 0; n <= count; ++n) x[n] = F(buffer)[n];
    auto* state = machine.New<OnePoleState>();
    state->x1 = 0.125f;
    state->y1 = -0.25f;
    FilterOnePoleInPlace(0, count, state, buffer, b, a);
    float x1 = 0.125f, y1 = -0.25f;
    for (uint32_t n = 0; n < count; ++n) {
      float y = step(x[n], x1, y1);
      ASSERT_EQ(float(F(buffer)[n]), y) << n;
      x1 = x[n];
      y1 = y;
    }
    // The state stops at the last counted sample and leaves the look-ahead out, because the next
    // block filters that sample again from its raw value.
    EXPECT_EQ(float(state->x1), x1);
    EXPECT_EQ(float(state->y1), y1);
    EXPECT_EQ(float(F(buffer)[count]), step(x[count], x1, y1));
    EXPECT_EQ(float(state->lookahead_out), float(F(buffer)[count]));
  }

  // The next block starts with the raw sample the look-ahead filtered: its first output is that look-ahead.
  uint32_t first = Samples(9, 20), second = Samples(9, 21);
  // This copy must come before the first filter call, which replaces sample 8 with its filtered
  // value.
  F(second)[0] = float(F(first)[8]);
  auto* state = machine.New<OnePoleState>();
  FilterOnePoleInPlace(0, 8, state, first, b, a);
  // Read before the second call, which stores a new look-ahead in the same state.
  float ahead = state->lookahead_out;
  FilterOnePoleInPlace(0, 8, state, second, b, a);
  EXPECT_EQ(float(F(second)[0]), ahead);

  // The stereo form is two independent channels.
  uint32_t left = Samples(6, 30), right = Samples(6, 31);
  uint32_t left_mono = Block(24), right_mono = Block(24);
  std::memcpy(vos::GuestToHost(left_mono), vos::GuestToHost(left), 24);
  std::memcpy(vos::GuestToHost(right_mono), vos::GuestToHost(right), 24);
  auto* pair = machine.New<OnePoleStereoState>();
  // Each channel starts with a different field set, so state that leaked from one channel to the
  // other would change the output.
  pair->x1_a = 0.5f;
  pair->y1_b = -0.5f;
  auto* mono_a = machine.New<OnePoleState>();
  auto* mono_b = machine.New<OnePoleState>();
  mono_a->x1 = 0.5f;
  mono_b->y1 = -0.5f;
  FilterOnePoleStereo(0, 5, pair, left, right, b, a);
  FilterOnePoleInPlace(0, 5, mono_a, left_mono, b, a);
  FilterOnePoleInPlace(0, 5, mono_b, right_mono, b, a);
  // 24 bytes are the five filtered samples plus the look-ahead slot.
  EXPECT_EQ(std::memcmp(vos::GuestToHost(left), vos::GuestToHost(left_mono), 24), 0);
  EXPECT_EQ(std::memcmp(vos::GuestToHost(right), vos::GuestToHost(right_mono), 24), 0);
  EXPECT_EQ(float(pair->lookahead_out_a), float(mono_a->lookahead_out));
  EXPECT_EQ(float(pair->y1_b), float(mono_b->y1));
  EXPECT_EQ(float(pair->x1_b), float(mono_b->x1));
}

TEST_F(SampleKernelTest, ArenaBumpsAndGrowsGeometrically) {
  auto* arena = machine.New<GrowableArena>();
  arena->allocation_alignment = 16u;
  arena->block_alignment = 128u;
  // The request is rounded up to the allocation alignment, 10 to 16, and the first block to the
  // block alignment, 128.
  uint32_t first = ArenaAllocate(10, arena);
  EXPECT_EQ(uint32_t(arena->capacity), 128u);
  EXPECT_EQ(uint32_t(arena->used), 16u);
  EXPECT_EQ(first, uint32_t(arena->data));
  EXPECT_EQ(first % 128, 0u);

  // Exactly filling the block keeps it.
  uint32_t data = arena->data;
  // 96 is already a multiple of 16, so the mark moves from 16 to 112, still within 128, and the
  // block keeps its address.
  ArenaAllocate(96, arena);
  EXPECT_EQ(uint32_t(arena->data), data);
  EXPECT_EQ(uint32_t(arena->used), 112u);

  // With 112 of 128 bytes used: doubling when that is enough, else just enough at the block alignment.
  struct Case {
    // A request of 100 rounds to 112, and 112 + 112 = 224 fits the doubled 256. A request of 300
    // rounds to 304, and 112 + 304 = 416 does not, so the capacity becomes 416 rounded up to a
    // multiple of 128, which is 512.
    uint32_t size, capacity, used;
  } cases[] = {{100, 256, 224}, {300, 512, 416}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    auto* grown = machine.New<GrowableArena>();
    grown->allocation_alignment = 16u;
    grown->block_alignment = 128u;
    uint32_t start = ArenaAllocate(112, grown);
    // The pattern differs from what a new block would plausibly hold, so the loop at the end
    // proves that growth carried the used bytes over.
    std::memset(vos::GuestToHost(start), 0x5A, 112);
    uint32_t old_data = grown->data;
    uint32_t p = ArenaAllocate(c.size, grown);
    EXPECT_EQ(uint32_t(grown->capacity), c.capacity);
    EXPECT_EQ(uint32_t(grown->used), c.used);
    // Growth moves the block, so addresses handed out earlier no longer point into the arena; the
    // new run starts at the old mark within the new block.
    EXPECT_EQ(p, uint32_t(grown->data) + 112);
    EXPECT_NE(uint32_t(grown->data), old_data);
    EXPECT_EQ(uint32_t(grown->data) % 128, 0u);
    EXPECT_EQ(uint32_t(grown->live_count), 2u);
    for (uint32_t i = 0; i < 112; ++i) ASSERT_EQ(vos::GuestToHost<uint8_t>(grown->data)[i], 0x5A) << i;
  }

  // A request of 0 at an aligned mark hands out the mark and only counts.
  auto* fresh = machine.New<GrowableArena>();
  fresh->allocation_alignment = 16u;
  fresh->block_alignment = 128u;
  ArenaAllocate(32, fresh);
  uint32_t mark = fresh->data + 32;
  EXPECT_EQ(ArenaAllocate(0, fresh), mark);
  EXPECT_EQ(uint32_t(fresh->used), 32u);
  EXPECT_EQ(uint32_t(fresh->live_count), 2u);
  // Releasing lowers the live count but does not move the mark back while another allocation is
  // live.
  ArenaRelease(mark, fresh);
  EXPECT_EQ(uint32_t(fresh->live_count), 1u);
  EXPECT_EQ(uint32_t(fresh->used), 32u);

  // A block the heap cannot give, or one too small for what is used, leaves the arena as it was.
  GrowableArena before = *fresh;
  // Even with the 32 bytes in use added and rounded up, the size stays below 2^31, so the refusal
  // comes from the heap and not from a sum that wraps.
  EXPECT_EQ(ArenaAllocate(0x7FFFFF00u, fresh), 0u);
  EXPECT_EQ(std::memcmp(&before, fresh, sizeof(before)), 0);
  // 200 rounds to 208, and 32 + 208 = 240 fits the doubled 256.
  ArenaAllocate(200, fresh);
  EXPECT_EQ(uint32_t(fresh->capacity), 256u);
  before = *fresh;
  // 240 bytes are in use, so a block for 16 could not hold them, and growth must refuse before
  // changing a field.
  EXPECT_EQ(ArenaGrow(fresh, 16), 0u);
  EXPECT_EQ(std::memcmp(&before, fresh, sizeof(before)), 0);
}

TEST_F(SampleKernelTest, EngineGlobalsAreRegisteredAtStartUpAndGoneAfterExit) {
  vos::crt::RunStaticInitializers(ctx);
  auto named = [&](const char* name) -> RegisteredVariable* {
    RegisteredVariable* head = g_variable_registry.get();
    // The registry is a ring whose head is only a marker: the walk starts after it and ends on
    // reaching it again, so an empty registry gives null at once.
    for (RegisteredVariable* v = head->next.get(); v != head; v = v->next.get())
      if (v->name != 0u && std::string(vos::GuestToHost<const char>(v->name)) == name) return v;
    return nullptr;
  };
  struct Flag {
    const char* name;
    FlagVariable* variable;
    uint8_t value;
  } flags[] = {{"SoundXmaTrace", g_xma_trace_switch.get(), 0},
               {"SoundStreamReads", g_stream_reads_enabled.get(), 1},
               {"SoundVectorResample", g_vector_resample_switch.get(), 1},
               {"SoundVectorConvert", g_vector_convert_switch.get(), 1},
               {"SoundSpareSwitch", g_sound_spare_switch.get(), 0}};
  for (const Flag& f : flags) {
    SCOPED_TRACE(f.name);
    // The registry must link the variable's own embedded base, not a copy, or a lookup by name
    // would not reach the value the kernels read.
    EXPECT_EQ(named(f.name), &f.variable->base);
    EXPECT_EQ(f.variable->value, f.value);
    EXPECT_EQ(f.variable->default_value, f.value);
  }
  EXPECT_EQ(named("SoundXmaBufferBytes"), &g_xma_buffer_setting->base);
  EXPECT_EQ(int32_t(g_xma_buffer_setting->value), 2048);
  EXPECT_EQ(int32_t(g_xma_buffer_setting->default_value), 2048);
  EXPECT_EQ(int32_t(g_xma_buffer_setting->max), 0);
  EXPECT_EQ(named("SoundOutputRmsLimit"), &g_output_rms_limit->base);
  EXPECT_EQ(float(g_output_rms_limit->value), kOutputRmsLimitDefault);
  EXPECT_NE(uint32_t(*g_sound_spare_event), 0u);
  // The locks work.
  vos::kernel::RtlEnterCriticalSection(g_xma_pool_lock.get());
  vos::kernel::RtlLeaveCriticalSection(g_xma_pool_lock.get());

  // The lookups below walk the ring again, so the exit handlers must unlink the variables and
  // still leave the head usable.
  vos::crt::RunAtexit(ctx);
  for (const char* name : {"SoundXmaTrace", "SoundStreamReads", "SoundVectorResample", "SoundVectorConvert",
                           "SoundSpareSwitch", "SoundXmaBufferBytes", "SoundOutputRmsLimit"})
    EXPECT_EQ(named(name), nullptr) << name;
}

}  // namespace
}  // namespace ozu::test
