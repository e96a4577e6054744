/*
 * Runs the compressed audio decoder against streams made by the project's own encoder, whose
 * reconstruction serves as the exact expected output. A test programs a context, optionally sets a
 * loop, submits input buffers and then drains decoded samples until none are ready. Programming
 * comes first in every run, because it puts a used set back to a fresh start. The cases cover
 * buffer handover, loops, seeking, the ring limit, release and damaged input.
 */
#include <gtest/gtest.h>

#include <random>

#include "tests/game/sound/voices/voice_fixture.h"
#include "tests/game/sound/voices/xma_test_util.h"
#include "vos/audio/xma_codec.h"

namespace ozu::test {
namespace {

namespace xma = vos::audio;
using sound_banks::CompressedStream;

class XmaDecoderTest : public VoiceTest {
 protected:
  XmaDecoderTest() {
    XmaVoicePool::CreateVoicePool(ctx);
    pool = vos::GuestToHost<XmaVoicePool>(*g_xma_voice_pool);
  }
  uint32_t NewSet(uint8_t channels) {
    uint32_t block;
    return MakeContextSet(ctx, pool, channels, &block);
  }
  // The record lives on the guest stack only until this returns, so the call must take its values
  // over at once. A count of 1 plays the data twice; 255 is used for a loop that is not meant to
  // end.
  void Loop(uint32_t set, const CompressedStream& s, uint8_t count) {
    vos::GuestStackFrame frame(ctx, 16);
    auto* loop = frame.host<xma::XmaLoopRecord>();
    loop->loop_start = s.loop_start;
    loop->loop_end = s.loop_end;
    loop->end_subframe = 0;
    loop->skip_subframes = 0;
    loop->loop_count = count;
    xma::XmaSetLoopData(set, 0, frame.guest());
  }
  // Everything the set hands out, up to `limit` frames, interleaved.
  std::vector<int16_t> Drain(uint32_t set, uint32_t channels, uint32_t limit = 1u << 30) {
    std::vector<int16_t> out;
    vos::GuestStackFrame frame(ctx, 16);
    // The limit counts frames while `out` counts samples, hence the division by the channels. The
    // ring holds only part of a longer stream, so ready and consume have to alternate.
    while (out.size() / channels < limit) {
      uint32_t ready = xma::XmaOutputFramesReady(set, 0);
      if (!ready) break;
      // Trims the last request so the result stops exactly at the limit: with 2304 of 3072 frames
      // taken and 1152 ready, it asks for 768.
      uint32_t got = xma::XmaConsumeOutput(set, 0, std::min<uint32_t>(ready, limit - uint32_t(out.size() / channels)),
                                           frame.guest());
      // The consume call writes the guest address of the samples into the frame. They are copied
      // right away, since the decoder may reuse consumed ring space.
      const auto* s = vos::GuestToHost<vos::be<int16_t>>(*frame.host<vos::be<uint32_t>>());
      for (uint32_t i = 0; i < got * channels; ++i) out.push_back(s[i]);
    }
    return out;
  }
  XmaVoicePool* pool = nullptr;
};

TEST_F(XmaDecoderTest, DecodesWhatTheEncoderReconstructsAcrossPacketsAndBuffers) {
  for (uint32_t channels : {1u, 2u}) {
    SCOPED_TRACE(channels);
    std::vector<int16_t> source = Signal(5000, channels);
    CompressedStream s = sound_banks::EncodeCompressed(source, channels);
    // A frame is 512 samples, so 5000 samples need 10 frames and decode to 5120; the last 120 have
    // no source to compare with.
    EXPECT_EQ(s.frame_count, 10u);
    EXPECT_EQ(s.data.size() % 2048, 0u);
    std::vector<int16_t> expected = sound_banks::DecodeCompressed(s, channels);
    ASSERT_EQ(expected.size(), 5120u * channels);
    // The encoder keeps close to the source (a smooth signal uses small shifts).
    for (size_t i = 0; i < source.size(); ++i) ASSERT_NEAR(expected[i], source[i], 64) << i;

    // Whole data in one buffer.
    uint32_t set = NewSet(uint8_t(channels));
    uint32_t data = Place(s.data);
    xma::XmaProgramContext(set, 0);
    ASSERT_EQ(xma::XmaSubmitInputBuffers(set, 0, data, uint32_t(s.data.size())), 0u);
    EXPECT_EQ(Drain(set, channels), expected);
    EXPECT_EQ(xma::XmaContextInputsEmpty(set, 0), 1u);

    // Fed 2048 bytes at a time, a buffer taken back as soon as it is used up.
    xma::XmaProgramContext(set, 0);
    std::vector<int16_t> got;
    size_t fed = 0;
    while (got.size() < expected.size()) {
      while (fed < s.data.size() && xma::XmaContextHasFreeInput(set, 0)) {
        ASSERT_EQ(xma::XmaSubmitInputBuffers(set, 0, data + uint32_t(fed), 2048), 0u);
        fed += 2048;
      }
      std::vector<int16_t> more = Drain(set, channels);
      // An empty drain alone is no end, because a frame may continue in a packet not yet fed. With
      // all data fed it is, and the comparison below then shows what is missing.
      if (more.empty() && fed >= s.data.size()) break;
      got.insert(got.end(), more.begin(), more.end());
    }
    EXPECT_EQ(got, expected);
    // Both buffers still valid refuse a third.
    xma::XmaProgramContext(set, 0);
    xma::XmaSubmitInputBuffers(set, 0, data, 2048);
    xma::XmaSubmitInputBuffers(set, 0, data + 2048, 2048);
    EXPECT_EQ(xma::XmaContextHasFreeInput(set, 0), 0u);
    EXPECT_NE(xma::XmaSubmitInputBuffers(set, 0, data + 4096, 2048), 0u);
  }
}

TEST_F(XmaDecoderTest, LoopsSeeksAndSkipsSubframes) {
  std::vector<int16_t> source = Signal(1024, 1);
  CompressedStream s = sound_banks::EncodeCompressed(source, 1);
  std::vector<int16_t> expected = sound_banks::DecodeCompressed(s, 1);
  uint32_t set = NewSet(1);
  uint32_t data = Place(s.data);
  xma::XmaProgramContext(set, 0);
  Loop(set, s, 255);
  xma::XmaSubmitInputBuffers(set, 0, data, uint32_t(s.data.size()));
  // The limit is needed here: with a count of 255 a drain to the end would go on past the three
  // passes compared below.
  std::vector<int16_t> three = Drain(set, 1, 3 * 1024);
  ASSERT_EQ(three.size(), 3u * 1024);
  for (uint32_t pass = 0; pass < 3; ++pass)
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), three.begin() + pass * 1024)) << pass;
  EXPECT_EQ(xma::XmaContextInputsEmpty(set, 0), 0u);  // a looping decoder keeps its data

  // One loop more, then the end.
  xma::XmaProgramContext(set, 0);
  Loop(set, s, 1);
  xma::XmaSubmitInputBuffers(set, 0, data, uint32_t(s.data.size()));
  EXPECT_EQ(Drain(set, 1).size(), 2u * 1024);

  // Frame 1, subframe 2: decoding starts 512 + 256 samples in.
  xma::XmaProgramContext(set, 0);
  xma::XmaSubmitInputBuffers(set, 0, data, uint32_t(s.data.size()));
  // A subframe is 128 samples, so frame 1, subframe 2 is 512 + 2 * 128 = 768, which leaves 256 of
  // the 1024 samples.
  xma::XmaSetContextAddressField(set, 0, s.seek[1], 2);
  std::vector<int16_t> tail = Drain(set, 1);
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), expected.begin() + 768));
  EXPECT_EQ(tail.size(), 256u);
}

TEST_F(XmaDecoderTest, ARingHoldsAtMostItsSizeAndAReleasedSetAnswersNothing) {
  CompressedStream s = sound_banks::EncodeCompressed(Signal(8192, 2), 2);
  uint32_t set = NewSet(2);
  xma::XmaProgramContext(set, 0);
  xma::XmaSubmitInputBuffers(set, 0, Place(s.data), uint32_t(s.data.size()));
  EXPECT_EQ(xma::XmaOutputFramesReady(set, 0), 1152u);
  vos::GuestStackFrame frame(ctx, 16);
  // Asking for more than is ready is no error; the call answers with what it handed out.
  EXPECT_EQ(xma::XmaConsumeOutput(set, 0, 2000, frame.guest()), 1152u);
  EXPECT_EQ(xma::XmaReleaseVoiceContexts(set), 0u);
  EXPECT_EQ(xma::XmaTestSetFlag18(set), 0u);
  EXPECT_EQ(xma::XmaOutputFramesReady(set, 0), 0u);
  // A second release of the same set must be refused with a non-zero result.
  EXPECT_NE(xma::XmaReleaseVoiceContexts(set), 0u);
}

// Damaged streams: random bytes, flipped bits and cut packets. The decoder reads only its buffers (each ends at
// the last byte of a committed region, so a read past it is a guest memory fault), never hands out more than its
// ring, and once it faults it takes no more input.
TEST_F(XmaDecoderTest, DamagedStreamsStayInsideTheirBuffersAndEndInSilence) {
  CompressedStream good = sound_banks::EncodeCompressed(Signal(6000, 2), 2);
  // The fixed seed makes each round's damage the same on every run, so a failing round can be
  // repeated.
  std::mt19937 random(1234);
  // One set serves all rounds, so programming it must also clear a fault left by the round before.
  uint32_t set = NewSet(2);
  constexpr uint32_t kGuarded = 0x60000000, kGuardedBytes = 0x10000;
  ASSERT_TRUE(machine.memory().Commit(kGuarded, kGuardedBytes));
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> bytes = good.data;
    switch (round % 3) {
      case 0:
        for (auto& b : bytes) b = uint8_t(random());
        break;
      case 1:
        for (int i = 0; i < 8; ++i) bytes[random() % bytes.size()] ^= uint8_t(1u << (random() % 8));
        break;
      default:
        // The length runs from 1 to the full size, so a cut stream is never empty.
        bytes.resize(random() % bytes.size() + 1);
        break;
    }
    // Places the data flush with the region's end: 2048 bytes would start at 0x6000F800 and end
    // just below 0x60010000.
    uint32_t data = kGuarded + kGuardedBytes - uint32_t(bytes.size());
    std::memcpy(vos::GuestToHost(data), bytes.data(), bytes.size());
    xma::XmaProgramContext(set, 0);
    vos::GuestStackFrame frame(ctx, 16);
    auto* loop = frame.host<xma::XmaLoopRecord>();
    std::memset(loop, 0, 12);
    // Start and end are drawn independently, so the end may lie before the start or either beyond
    // the data.
    loop->loop_start = uint32_t(random() % 5000);
    loop->loop_end = uint32_t(random() % 5000);
    loop->loop_count = uint8_t(random() % 2 ? 255 : 0);
    xma::XmaSetLoopData(set, 0, frame.guest());
    xma::XmaSubmitInputBuffers(set, 0, data, uint32_t(bytes.size()));
    // Every fifth round also seeks to a random place. As 3 and 5 share no factor, each kind of
    // damage gets its turn with a seek.
    if (round % 5 == 0) xma::XmaSetContextAddressField(set, 0, uint32_t(random()), uint32_t(random()));
    uint32_t total = 0;
    // The step limit ends rounds whose loop would keep producing output.
    for (int step = 0; step < 64; ++step) {
      uint32_t ready = xma::XmaOutputFramesReady(set, 0);
      ASSERT_LE(ready, 1152u);
      // The loop record fills the first 12 bytes of the 16-byte frame, so the output address goes
      // into the last four.
      uint32_t got = xma::XmaConsumeOutput(set, 0, ready, frame.guest() + 12);
      total += got;
      if (!got) break;
    }
    if (xma::XmaContextFaulted(set)) {
      EXPECT_EQ(xma::XmaContextInputsEmpty(set, 0), 1u);
      // A faulted context still reports success for a submit, so a caller feeding it sees no
      // error; only the empty inputs and the missing output show the fault.
      EXPECT_EQ(xma::XmaSubmitInputBuffers(set, 0, data, uint32_t(bytes.size())), 0u);
      EXPECT_EQ(xma::XmaContextInputsEmpty(set, 0), 1u);  // taken and dropped
      EXPECT_EQ(xma::XmaOutputFramesReady(set, 0), 0u);
    }
  }
}

}  // namespace
}  // namespace ozu::test
