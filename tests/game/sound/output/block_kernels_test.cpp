/*
 * Runs the 256-float block kernels on guest memory: clear, add, scaled add, copy, and the mix of a
 * bus into a device's channel layout. Each test fills its blocks with ramps through F and Fill,
 * calls a kernel by guest address, and compares lanes with values worked out on the host. Several
 * calls alias the destination with a source, because the kernels must also give the right result
 * in place.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sound/core/block_kernels.h"
#include "tests/game/sound/sound_hook_recorder.h"
#include "support/guest_fixture.h"
#include "vos/memory/guest_heap.h"

namespace {

using namespace ozu;
using vos::be;

class BlockKernelTest : public ozu::test::GuestTest {
 protected:
  // A 128-byte aligned set of `blocks` channel blocks plus one guard block behind it.
  uint32_t Blocks(uint32_t blocks) {
    // Rounding up skips at most 127 bytes, so the extra 128 keep the guard block inside the
    // allocation. The unrounded address is not kept.
    uint32_t raw = machine.heap().AllocZeroed((blocks + 1) * kChannelBlockSize + 128);
    return (raw + 127) & ~127u;
  }
  be<float>* F(uint32_t address) { return vos::GuestToHost<be<float>>(address); }
  void Fill(uint32_t block, float base, float step) {
    for (uint32_t i = 0; i < kChannelBlockFloats; ++i) F(block)[i] = base + step * float(i);
  }
};

TEST_F(BlockKernelTest, ClearTouchesExactlyTheCountedBlocks) {
  uint32_t set = Blocks(6);
  // Seven blocks are set, the guard included, so a clear that runs too far shows up as a lost 1.0.
  for (uint32_t i = 0; i < 7 * kChannelBlockFloats; ++i) F(set)[i] = 1.0f;
  ClearChannelBuffers(set, 0);
  EXPECT_EQ(float(F(set)[0]), 1.0f);
  ClearChannelBuffers(set, 6);
  for (uint32_t i = 0; i < 6 * kChannelBlockFloats; ++i) ASSERT_EQ(float(F(set)[i]), 0.0f) << i;
  EXPECT_EQ(float(F(set)[6 * kChannelBlockFloats]), 1.0f);  // the 6145th byte on is untouched
}

TEST_F(BlockKernelTest, AddAndScaleAddAreExactInPlace) {
  uint32_t x = Blocks(1), y = Blocks(1), x2 = Blocks(1), y2 = Blocks(1), g = Blocks(1);
  // Steps of 0.25 and 0.5 make every sum exact in a float, for example 64.75 + 124.5 = 189.25 in
  // lane 255, so equality is a fair check.
  Fill(x, 1.0f, 0.25f);
  Fill(y, -3.0f, 0.5f);
  Fill(x2, 1.0f, 0.25f);
  Fill(y2, -3.0f, 0.5f);
  AddBlock256(x, x, y);    // x = x + y
  AddBlock256(y2, x2, y2);  // y = x + y
  for (uint32_t i = 0; i < kChannelBlockFloats; ++i) {
    float expect = (1.0f + 0.25f * float(i)) + (-3.0f + 0.5f * float(i));
    ASSERT_EQ(float(F(x)[i]), expect);
    ASSERT_EQ(float(F(y2)[i]), expect);
  }
  // The gain word is y's first element: every lane uses its value from before the call.
  Fill(x, 1.0f, 0.25f);
  Fill(y, 0.5f, 1.0f);
  // Lane 0 becomes 1.0 + 0.5 * 0.5 = 1.25 and overwrites the gain word. Lane 1 must still use 0.5
  // and give 1.25 + 1.5 * 0.5 = 2.0; reading the gain again would give 3.125.
  ScaleAddBlock256(y, x, y, y);
  for (uint32_t i = 0; i < kChannelBlockFloats; ++i) {
    float b = 0.5f + float(i);
    ASSERT_EQ(float(F(y)[i]), (1.0f + 0.25f * float(i)) + b * 0.5f) << i;
  }
  // Gain 1.0 is the plain add.
  Fill(x, 1.0f, 0.3f);
  Fill(y, 2.0f, -0.7f);
  Fill(x2, 1.0f, 0.3f);
  F(g)[0] = 1.0f;
  ScaleAddBlock256(x, x, y, g);
  AddBlock256(x2, x2, y);
  for (uint32_t i = 0; i < kChannelBlockFloats; ++i) ASSERT_EQ(float(F(x)[i]), float(F(x2)[i]));
}

TEST_F(BlockKernelTest, VectorModeFlushesDenormalsAndCopyOntoItselfIsReported) {
  uint32_t x = Blocks(1), y = Blocks(1), z = Blocks(1);
  float tiny = std::numeric_limits<float>::denorm_min();
  F(x)[0] = tiny;
  F(y)[0] = 1.0f;
  AddBlock256(z, x, y);
  EXPECT_EQ(float(F(z)[0]), 1.0f);
  // Both inputs are normal floats, but their sum of about 1e-39 lies below the smallest normal,
  // about 1.18e-38, so the zero comes from flushing the result rather than an input.
  F(x)[1] = 1.5e-38f;
  F(y)[1] = -1.4e-38f;  // the sum is denormal
  AddBlock256(z, x, y);
  EXPECT_EQ(float(F(z)[1]), 0.0f);

  test::InstallSoundRecorders();
  Fill(x, 1.0f, 1.0f);
  CopyBlock256(ctx, y, x);
  EXPECT_EQ(test::g_test_traces.count.load(), 0u);
  EXPECT_EQ(float(F(y)[255]), 256.0f);
  CopyBlock256(ctx, x, x);
  EXPECT_EQ(test::g_test_traces.count.load(), 1u);
  EXPECT_EQ(float(F(x)[255]), 256.0f);
}

// One row per (device, bus) pair: which output channel receives which bus channel.
struct LayoutCase {
  uint32_t device;
  uint32_t bus;
  std::vector<std::pair<uint32_t, uint32_t>> map;  // {output, bus}
};

TEST_F(BlockKernelTest, LayoutMixFollowsItsTable) {
  // A five-channel bus skips output 3, so its channels 3 and 4 land on outputs 4 and 5. An empty
  // map means the mix must leave all six outputs as they were.
  const LayoutCase cases[] = {
      {6, 1, {{2, 0}}},
      {6, 2, {{0, 0}, {1, 1}}},
      {6, 5, {{0, 0}, {1, 1}, {2, 2}, {4, 3}, {5, 4}}},
      {6, 6, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}},
      {1, 1, {{0, 0}}},
      {1, 2, {}},
      {2, 2, {}},
      {2, 1, {}},
      {4, 6, {}},
  };
  uint32_t out = Blocks(6), bus = Blocks(6);
  for (const LayoutCase& c : cases) {
    for (uint32_t ch = 0; ch < 6; ++ch) {
      // The mix accumulates into the output, so both sets are refilled for each case. Every bus
      // channel starts at a different value, which exposes a wrong routing.
      Fill(out + ch * kChannelBlockSize, 10.0f * float(ch), 1.0f);
      Fill(bus + ch * kChannelBlockSize, float(ch + 1), 0.5f);
    }
    MixToOutputLayout(out, c.device, bus, c.bus, kMixModeScaleAdd, 0.25f);
    for (uint32_t ch = 0; ch < 6; ++ch) {
      int from = -1;
      for (auto [o, b] : c.map) {
        if (o == ch) from = int(b);
      }
      // A stride of 51 checks six lanes, with the first (0) and the last (255) among them.
      for (uint32_t i = 0; i < kChannelBlockFloats; i += 51) {
        float before = 10.0f * float(ch) + float(i);
        // For device 6, bus 5, output 4 is fed by bus channel 3: at i = 51 that is (4 + 25.5) *
        // 0.25 + 91 = 98.375.
        float expect = from < 0 ? before : (float(from + 1) + 0.5f * float(i)) * 0.25f + before;
        ASSERT_EQ(float(F(out + ch * kChannelBlockSize)[i]), expect)
            << "device " << c.device << " bus " << c.bus << " channel " << ch;
      }
    }
  }
  // A gain of 0 still multiplies: an infinite bus sample makes a NaN.
  Fill(out, 0.0f, 0.0f);
  F(bus)[7] = std::numeric_limits<float>::infinity();
  MixToOutputLayout(out, 1, bus, 1, kMixModeScaleAdd, 0.0f);
  EXPECT_TRUE(std::isnan(float(F(out)[7])));
  EXPECT_EQ(float(F(out)[8]), 0.0f);
}

}  // namespace
