// A render-graph object's kernel chain: table order, in place, once per frame stamp, and the codes it passes over.
#include <gtest/gtest.h>

#include <cmath>

#include "kernel_fixture.h"
#include "sound/kernels/dynamics_kernels.h"
#include "sound/kernels/equaliser_kernels.h"
#include "sound/kernels/lowpass_kernels.h"
#include "sound/kernels/shaping_kernels.h"

namespace ozu::test {
namespace {

class KernelChainTest : public SoundKernelTest {
 protected:
  // An object of `channels` blocks at pool index 512 with room for `entries` chain entries.
  SoundDspObject* NewObject(uint32_t channels, uint32_t entries) {
    uint32_t address = machine.heap().AllocZeroed(40 + 8 * entries);
    auto* object = vos::GuestToHost<SoundDspObject>(address);
    object->buffer_index = 512;
    object->kernel_table_offset = 40;
    object->frame_stamp = 0xFFFFFFFDu;
    object->channel_count = channels;
    object->kernel_count = uint16_t(entries);
    for (uint32_t i = 0; i < entries; ++i) object->KernelTable()[i] = {kKernelChainEmpty, 0};
    return object;
  }
  void SetEntry(SoundDspObject* object, uint32_t i, KernelKind code, uint32_t offset) {
    object->KernelTable()[i] = {uint32_t(code), offset};
  }
  static float Tone(uint32_t c, uint32_t n) { return 0.8f * std::sin(0.07f * float(n) * float(c + 1)); }
};

struct Chain {
  OnePoleLowpassKernel* one_pole;
  LowShelfKernel* shelf;
  PeakingEqKernel* peak;
  SoftClipKernel* clip;
};

TEST_F(KernelChainTest, ChainRunsItsKernelsInPlaceOncePerFrameStamp) {
  constexpr uint32_t kChannels = 2;
  auto make = [&](uint32_t offsets[4]) {
    Chain k;
    k.one_pole = NewKernel<OnePoleLowpassKernel>(96);
    offsets[0] = last_offset;
    k.shelf = NewKernel<LowShelfKernel>(160);
    offsets[1] = last_offset;
    k.peak = NewKernel<PeakingEqKernel>(160);
    offsets[2] = last_offset;
    k.clip = NewKernel<SoftClipKernel>(48);
    offsets[3] = last_offset;
    OnePoleLowpassKernel::Init(k.one_pole, 0, kChannels);
    LowShelfKernel::Init(k.shelf, 0, kChannels);
    PeakingEqKernel::Init(k.peak, 0, kChannels);
    SoftClipKernel::Init(k.clip, 0, kChannels);
    k.one_pole->target_cutoff = 3000.0f;
    k.shelf->amplitude = 1.5f;
    k.peak->amplitude = 0.5f;
    k.clip->threshold_target = 0.4f;
    return k;
  };
  uint32_t offsets[4], twin_offsets[4];
  make(offsets);
  Chain twin = make(twin_offsets);
  SoundDspObject* object = NewObject(kChannels, 4);
  const KernelKind codes[4] = {KernelKind::kOnePoleLowpass, KernelKind::kLowShelf, KernelKind::kPeakingEq,
                               KernelKind::kSoftClip};
  for (uint32_t i = 0; i < 4; ++i) SetEntry(object, i, codes[i], offsets[i]);

  SampleBlock* blocks = Blocks(512);
  SampleBlock* expected = Blocks(0);
  for (uint32_t frame = 1; frame <= 3; ++frame) {
    context->frame_stamp = frame;
    for (uint32_t c = 0; c < kChannels; ++c) {
      Fill(ChannelBlock(blocks, c), [&](uint32_t n) { return Tone(c, n + 256 * frame); });
      Fill(ChannelBlock(expected, c), [&](uint32_t n) { return Tone(c, n + 256 * frame); });
    }
    // The same kernels one after another by hand.
    OnePoleLowpassKernel::Process(twin.one_pole, expected, context, 1);
    LowShelfKernel::Process(twin.shelf, expected, context, 1);
    PeakingEqKernel::Process(twin.peak, expected, context, 1);
    SoftClipKernel::Process(twin.clip, expected, context, 1);

    EXPECT_EQ(KernelChainRun(object, context, 1), 1u);
    EXPECT_EQ(uint32_t(object->frame_stamp), frame);
    for (uint32_t c = 0; c < kChannels; ++c)
      EXPECT_EQ(Read(ChannelBlock(blocks, c)), Read(ChannelBlock(expected, c))) << frame << " " << c;

    // The same stamp again runs nothing.
    auto after = Read(blocks, 2 * 256);
    EXPECT_EQ(KernelChainRun(object, context, 1), 1u);
    EXPECT_EQ(Read(blocks, 2 * 256), after);
  }
}

// Empty slots and codes without a chain case are passed over; the entries behind them still run.
TEST_F(KernelChainTest, CodesWithoutAChainCaseArePassedOver) {
  // A soft clip with output gain 0 silences whatever it runs on: if any skipped code reached it, the block goes.
  auto* silencer = NewKernel<SoftClipKernel>(48);
  uint32_t offset = last_offset;
  SoftClipKernel::Init(silencer, 0, 1);
  silencer->output_gain_target = 0.0f;
  const uint32_t skipped[] = {0xFFFFFFFFu, 0, 1, 2, 6, 8, 11, 13, 15, 16, 19, 0x80000000u};
  SampleBlock* block = Blocks(512);
  uint32_t stamp = 10;
  for (uint32_t code : skipped) {
    SoundDspObject* object = NewObject(1, 1);
    SetEntry(object, 0, KernelKind(code), offset);
    Fill(block, [](uint32_t n) { return 0.5f; });
    context->frame_stamp = ++stamp;
    KernelChainRun(object, context, 1);
    EXPECT_EQ(Read(block), std::vector<float>(256, 0.5f)) << code;
    EXPECT_EQ(uint32_t(object->frame_stamp), stamp) << code;
  }
  SoundDspObject* object = NewObject(1, 3);
  SetEntry(object, 1, KernelKind::kModulatedDelay, offset);
  SetEntry(object, 2, KernelKind::kSoftClip, offset);
  Fill(block, [](uint32_t n) { return 0.5f; });
  context->frame_stamp = ++stamp;
  KernelChainRun(object, context, 1);
  EXPECT_EQ(float(block[255]), 0.0f);

  // No entries at all: nothing runs, the stamp is still taken.
  SoundDspObject* empty = NewObject(1, 0);
  context->frame_stamp = ++stamp;
  KernelChainRun(empty, context, 1);
  EXPECT_EQ(uint32_t(empty->frame_stamp), stamp);
}

// The flag reaches every kernel: 0 lets the shelves only refresh their coefficients.
TEST_F(KernelChainTest, FlagReachesEveryKernel) {
  auto* shelf = NewKernel<LowShelfKernel>(160);
  uint32_t shelf_offset = last_offset;
  LowShelfKernel::Init(shelf, 0, 1);
  shelf->amplitude = 2.0f;
  auto* comp = NewKernel<CompressorKernel>(96);
  uint32_t comp_offset = last_offset;
  CompressorKernel::Init(comp, 0, 1);
  SoundDspObject* object = NewObject(1, 2);
  SetEntry(object, 0, KernelKind::kLowShelf, shelf_offset);
  SetEntry(object, 1, KernelKind::kCompressor, comp_offset);
  SampleBlock* block = Blocks(512);
  Fill(block, [](uint32_t n) { return 0.25f; });
  KernelChainRun(object, context, 0);
  EXPECT_EQ(float(shelf->cached_amplitude), 2.0f);
  EXPECT_EQ(float(shelf->x1[0]), 0.0f);    // the shelf saw no sample
  EXPECT_GT(float(comp->level[0]), 0.0f);  // the compressor ran
}

}  // namespace
}  // namespace ozu::test
