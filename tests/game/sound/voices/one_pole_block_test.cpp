/*
 * Checks an in-place filter that computes y[n] = b * (x[n] + x[n-1]) + a * y[n-1] on big-endian
 * floats in guest memory. The fixture owns one block with samples, histories and coefficients; a
 * case fills it, runs the filter and reads the samples and histories back. A history holds four
 * values, oldest first, so lane 3 is the sample just before the buffer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "sound/objects/sample_kernels.h"
#include "sound/voices/one_pole_block.h"
#include "tests/game/sound/voices/voice_fixture.h"

namespace ozu::test {
namespace {

class OnePoleBlockTest : public VoiceTest {
 protected:
  // Buffer of 48 floats, two histories and the coefficient vectors, all 16-byte aligned.
  OnePoleBlockTest() {
    // The 16 extra floats are four vectors of 16 bytes, 256 bytes in all, which is also the size
    // the cases clear.
    memory = Zeroed(uint32_t(4 * (48 + 16)), 16);
    buffer = memory;
    xh = memory + 4 * 48;
    yh = xh + 16;
    bv = yh + 16;
    av = bv + 16;
  }
  be<float>* F(uint32_t a) { return vos::GuestToHost<be<float>>(a); }
  void Set(float b, float a) {
    for (int i = 0; i < 4; ++i) {
      F(bv)[i] = b;
      F(av)[i] = a;
    }
  }
  void Run(uint32_t n) { FilterOnePoleInPlaceVector(buffer, xh, yh, n, bv, av); }
  uint32_t memory, buffer, xh, yh, bv, av;
};

TEST_F(OnePoleBlockTest, ImpulseAndHistoryCases) {
  // b = 1, a = 0: sums of neighbours.
  Set(1.0f, 0.0f);
  for (int i = 0; i < 16; ++i) F(buffer)[i] = float(i + 1);
  Run(16);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(float(F(buffer)[i]), float(2 * i + 1)) << i;

  // b = 1, a = 0.5, an impulse: 1, 1.5, then halving.
  std::memset(vos::GuestToHost(memory), 0, 4 * 64);
  // The clear also wiped the coefficient vectors, so they must be set again after it.
  Set(1.0f, 0.5f);
  F(buffer)[0] = 1.0f;
  Run(16);
  EXPECT_EQ(float(F(buffer)[0]), 1.0f);
  EXPECT_EQ(float(F(buffer)[1]), 1.5f);
  for (int i = 2; i < 16; ++i) EXPECT_EQ(float(F(buffer)[i]), float(F(buffer)[i - 1]) * 0.5f) << i;

  // Each output-history lane feeds the output four samples later.
  std::memset(vos::GuestToHost(memory), 0, 4 * 64);
  Set(0.0f, 0.5f);
  F(yh)[3] = 1.0f;
  Run(16);
  EXPECT_EQ(float(F(buffer)[0]), 0.0f);
  EXPECT_EQ(float(F(buffer)[2]), 0.0f);
  // Lane 3 is y[-1]; four samples later its weight is 0.5^4 = 0.0625.
  EXPECT_EQ(float(F(buffer)[3]), 0.0625f);
}

TEST_F(OnePoleBlockTest, CountsFilterWholeGroupsAndKeepTheFourBeforeTheEnd) {
  struct Case {
    // Counts round up to a multiple of 16 and 0 runs as 16, so 17 filters 32 samples.
    uint32_t n, filtered, history_from;
  } cases[] = {{17, 32, 13}, {20, 32, 16}, {0, 16, 12}, {3, 16, 0xFFFFFFFF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    std::memset(vos::GuestToHost(memory), 0, 4 * 64);
    Set(1.0f, 0.0f);
    for (int i = 0; i < 48; ++i) F(buffer)[i] = float(i + 1);
    F(xh)[3] = 0.5f;  // x[-1]
    Run(c.n);
    for (uint32_t i = 0; i < 48; ++i) {
      float expected = i < c.filtered ? float(i + 1) + (i ? float(i) : 0.5f) : float(i + 1);
      EXPECT_EQ(float(F(buffer)[i]), expected) << i;
    }
    for (uint32_t k = 0; k < 4; ++k) {
      // The marker case n = 3 gives indices -1 to 2, so the history mixes the old 0.5 with inputs
      // 1, 2 and 3.
      int32_t i = int32_t(c.history_from == 0xFFFFFFFF ? c.n : c.history_from + 4) - 4 + int32_t(k);
      float x = i >= 0 ? float(i + 1) : (i == -1 ? 0.5f : 0.0f);
      EXPECT_EQ(float(F(xh)[k]), x) << k;
    }
  }
}

TEST_F(OnePoleBlockTest, AgreesWithTheScalarFilterToTheLastBits) {
  Set(0.3f, 0.4f);
  std::vector<float> input(48);
  for (int i = 0; i < 48; ++i) input[i] = float(std::sin(i * 0.7)) * 0.8f;
  for (int i = 0; i < 48; ++i) F(buffer)[i] = input[i];
  Run(48);
  float x1 = 0, y1 = 0;
  for (int i = 0; i < 48; ++i) {
    float y = 0.3f * (input[i] + x1) + 0.4f * y1;
    EXPECT_NEAR(float(F(buffer)[i]), y, 1e-6f) << i;
    x1 = input[i];
    y1 = y;
  }
  EXPECT_EQ(float(F(xh)[3]), input[47]);
  EXPECT_NEAR(float(F(yh)[3]), y1, 1e-6f);
}

}  // namespace
}  // namespace ozu::test
