/*
 * Drives the mono and stereo PCM players in blocks of 256 frames and checks output, position, rate
 * ramp, end messages and player counts. A test places a player over a ramp whose sample values
 * name their frames, then renders or skips blocks, so the expected values follow from frame
 * numbers. SetRate writes a pending ratio, which the last block of an interval moves into the
 * ramp. The data comes from guest memory or from a voice of the voice manager.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sound/players/sample_player_constants.h"
#include "tests/game/sound/players/player_fixture.h"
#include "tests/game/sound/voice_support.h"

namespace ozu::test {
namespace {

// Render returns 1 for a block that was played, a stream still waiting included, and 0 when there
// was nothing to play. A stereo player writes its second channel to the block after `out`.
class PcmPlayerTest : public PlayerTest {
 protected:
  uint8_t Render(void* player, uint32_t out) { return player_call::Process(ctx, Guest(player), out, context); }
  void SkipBlock(void* player) { player_call::Skip(ctx, Guest(player), context); }
};

TEST_F(PcmPlayerTest, RateRatioIsClampedFromRateAndFactor) {
  // The ratio is source rate / 48000 x factor, then clamped: 24000 x 1.0 gives 0.5, while the
  // factors 1000 and 0 land on the two limits.
  struct Case {
    uint32_t rate;
    float factor, ratio;
  } cases[] = {{24000, 1.0f, 0.5f}, {96000, 1.0f, 2.0f}, {48000, 1000.0f, kRateRatioMax},
               {48000, 0.0f, kRateRatioMin}, {48000, 1.0f, 1.0f}};
  for (const Case& c : cases) {
    auto* p = PcmPlayerAt<PcmPlayerMono>(0, 0, 0, 1, 0, 1, c.rate);
    player_call::SetRate(ctx, Guest(p), c.factor);
    EXPECT_EQ(float(p->pcm.rate_pending), c.ratio) << c.rate << " x " << c.factor;
    EXPECT_EQ(float(p->pcm.rate_start), 1.0f);  // the blocks see it from the next interval on
  }
  auto* p = PcmPlayerAt<PcmPlayerMono>(0, 0, 0, 1, 0, 1);
  // NaN passes through the clamp and reaches the pending ratio as NaN instead of turning into one
  // of the limits.
  player_call::SetRate(ctx, Guest(p), std::numeric_limits<float>::quiet_NaN());
  EXPECT_TRUE(std::isnan(float(p->pcm.rate_pending)));
}

TEST_F(PcmPlayerTest, AntiAliasDesign) {
  be<float> b, a;
  DesignAntiAliasFilter(0.3f, &b, &a);
  EXPECT_NEAR(float(b), 0.225681f, 1e-6f);
  EXPECT_NEAR(float(a), 0.548639f, 1e-6f);
  // Whatever the cutoff, b must equal (1 - a) / 2, as in the pair above: (1 - 0.548639) / 2 =
  // 0.225681.
  for (float x : {0.01f, 0.3f, 1.0f, 3.0f, 1000.0f}) {
    DesignAntiAliasFilter(x, &b, &a);
    EXPECT_NEAR(float(b), (1.0f - float(a)) / 2.0f, 1e-6f);
    EXPECT_GT(float(b), 0.0f);
    EXPECT_LT(float(b), 0.62f);
  }
  // The fraction is 0.5 / ratio held to at most 1.0: ratio 2.0 gives 0.25, while 0.1 would give
  // 5.0 and is cut to 1.0.
  EXPECT_EQ(CutoffFraction(2.0f), 0.25f);
  EXPECT_EQ(CutoffFraction(1.0f), 0.5f);
  EXPECT_EQ(CutoffFraction(0.5f), 1.0f);
  EXPECT_EQ(CutoffFraction(0.1f), 1.0f);

  // A flat ramp designs in block 0 of the interval only; a gliding one in every block.
  auto* p = PcmPlayerAt<PcmPlayerMono>(0, 0, 0, 1, 0, 1);
  Interval(4, 1);
  PcmPlayer::UpdateFilter(&p->pcm, 2.0f, Ctx());
  EXPECT_EQ(float(p->pcm.filter_b), 0.0f);
  Interval(4, 0);
  PcmPlayer::UpdateFilter(&p->pcm, 2.0f, Ctx());
  be<float> eb, ea;
  DesignAntiAliasFilter(kPlayerCutoffScale * 0.25f, &eb, &ea);
  EXPECT_EQ(float(p->pcm.filter_b), float(eb));
  p->pcm.rate_end = 2.0f;
  Interval(4, 2);
  PcmPlayer::UpdateFilter(&p->pcm, 1.0f, Ctx());
  DesignAntiAliasFilter(kPlayerCutoffScale * 0.5f, &eb, &ea);
  EXPECT_EQ(float(p->pcm.filter_a), float(ea));
  p->pcm.resample = 0;
  PcmPlayer::UpdateFilter(&p->pcm, 2.0f, Ctx());
  EXPECT_EQ(float(p->pcm.filter_a), float(ea));
}

TEST_F(PcmPlayerTest, ControlOperations) {
  auto* p = PcmPlayerAt<PcmPlayerStereo>(0, Samples(Ramp(1000, 2)), 1000, 2, 0, 0);
  uint32_t g = Guest(p);
  EXPECT_EQ(uint32_t(*g_pcm_player_count), 1u);
  EXPECT_EQ(player_call::GetFrameCount(ctx, g), 1000u);
  p->pcm.position = 250;
  EXPECT_EQ(player_call::GetPosition(ctx, g), 0.25f);
  // Seek accepts frame 999 of the 1000, but the frame count itself is out of range and leaves the
  // position alone.
  PcmPlayer::Seek(&p->pcm, 999);
  EXPECT_EQ(int32_t(p->pcm.position), 999);
  EXPECT_EQ(PcmPlayer::IsFinished(ctx, &p->pcm), 0);
  PcmPlayer::Seek(&p->pcm, 1000);
  EXPECT_EQ(int32_t(p->pcm.position), 999);
  p->pcm.position = 1000;
  EXPECT_EQ(PcmPlayer::IsFinished(ctx, &p->pcm), 1);

  // Counted once however often it starts; a stop of an inactive player counts nothing.
  player_call::Stop(ctx, g);
  EXPECT_EQ(uint32_t(*g_active_pcm_players), 0u);
  player_call::Start(ctx, g);
  player_call::Start(ctx, g);
  EXPECT_EQ(uint32_t(*g_active_pcm_players), 1u);
  EXPECT_EQ(player_call::IsActive(ctx, g), 1);
  player_call::Stop(ctx, g);
  EXPECT_EQ(uint32_t(*g_active_pcm_players), 0u);

  // Rewind flattens the next ramp.
  p->pcm.rate_end = 0.5f;
  player_call::Rewind(ctx, g, 7);
  EXPECT_EQ(int32_t(p->pcm.position), 7);
  EXPECT_EQ(float(p->pcm.rate_start), 0.5f);

  // End of data: loop keeps the overshoot, otherwise the position pins and the player stops; code 0 sends nothing.
  player_call::Start(ctx, g);
  p->pcm.position = 1100;
  p->pcm.loop = 1;
  // With loop set the new position is 1100 - 1000 = 100: the overshoot counts as already played
  // from the start.
  PcmPlayer::OnEnd(ctx, &p->pcm, 1000);
  EXPECT_EQ(int32_t(p->pcm.position), 100);
  EXPECT_TRUE(EndMessages().empty());
  NotifyEndsTo(g, 44, '9');
  p->pcm.loop = 0;
  p->pcm.position = 1100;
  PcmPlayer::OnEnd(ctx, &p->pcm, 1000);
  EXPECT_EQ(int32_t(p->pcm.position), 1000);
  EXPECT_EQ(p->pcm.active, 0);
  EXPECT_EQ(EndMessages(), (std::vector<std::pair<int64_t, int64_t>>{{'9', 44}}));

  // Channels 0: no length, nothing to play.
  p->pcm.channels = 0;
  EXPECT_EQ(player_call::GetPosition(ctx, g), 0.0f);
  EXPECT_EQ(PcmPlayer::IsFinished(ctx, &p->pcm), 1);
  p->pcm.position = 0;
  PcmPlayer::Seek(&p->pcm, 0);
  // The fill puts a known value in both channel blocks, so the zero at the end of the second shows
  // that Render silences its output even when it returns 0.
  Fill(Block(0), 512, 9.0f);
  EXPECT_EQ(Render(p, Block(0)), 0);
  EXPECT_EQ(At(Block(1), 255), 0.0f);

  player_call::Destroy(ctx, g, 0);
  EXPECT_EQ(uint32_t(*g_pcm_player_count), 0u);
}

// Frame i holds i + 1 and the player puts its one-frame carry first, so output i equals Sample(i).
// The first block takes 256 of the 300 frames and carries the last one over; the second finds 44
// left, so the end or the wrap shows from output 45 on.
TEST_F(PcmPlayerTest, MonoWithoutResamplingDelaysOneFrameAndEndsOrLoops) {
  for (uint8_t loop : {0, 1}) {
    auto* p = PcmPlayerAt<PcmPlayerMono>(0, Samples(Ramp(300, 1)), 300, 1, loop, 0);
    NotifyEndsTo(Guest(p), 8, '8');
    player_call::Start(ctx, Guest(p));
    ASSERT_EQ(Render(p, Block(0)), 1);
    EXPECT_EQ(At(Block(0), 0), 0.0f);
    for (uint32_t i = 1; i < 256; ++i) ASSERT_EQ(At(Block(0), i), Sample(int32_t(i))) << i;
    EXPECT_EQ(float(p->filter.lookahead_out), Sample(256));
    EXPECT_EQ(int32_t(p->pcm.position), 256);
    ASSERT_EQ(Render(p, Block(0)), 1);
    EXPECT_EQ(At(Block(0), 0), Sample(256));
    for (uint32_t i = 1; i <= 44; ++i) ASSERT_EQ(At(Block(0), i), Sample(int32_t(256 + i))) << i;
    EXPECT_EQ(EndMessages().size(), 1u);
    if (!loop) {
      for (uint32_t i = 45; i < 256; ++i) ASSERT_EQ(At(Block(0), i), 0.0f) << i;
      EXPECT_EQ(int32_t(p->pcm.position), 300);
      EXPECT_EQ(p->pcm.active, 0);
      Fill(Block(0), 256, 5.0f);
      EXPECT_EQ(Render(p, Block(0)), 0);
      EXPECT_EQ(At(Block(0), 7), 0.0f);
      EXPECT_EQ(EndMessages().size(), 1u);
    } else {
      // Output 45 is Sample(1) again. The new pass supplies 256 - 44 = 212 frames, which gives
      // both the position and the carried value.
      for (uint32_t i = 45; i < 256; ++i) ASSERT_EQ(At(Block(0), i), Sample(int32_t(i - 44))) << i;
      EXPECT_EQ(float(p->filter.lookahead_out), Sample(212));
      EXPECT_EQ(int32_t(p->pcm.position), 212);
      ASSERT_EQ(Render(p, Block(0)), 1);
      EXPECT_EQ(At(Block(0), 0), Sample(212));
      EXPECT_EQ(At(Block(0), 1), Sample(213));
    }
  }
}

// One Render must wrap many times here: 256 frames over 10 are 25 full passes and 6 frames, hence
// position 6 and 25 messages. Stereo without resampling has no carry in front, so output 0 is
// already frame 0.
TEST_F(PcmPlayerTest, ShortLoopWrapsOncePerPassInsideItsData) {
  auto* p = PcmPlayerAt<PcmPlayerStereo>(0, Samples(Ramp(10, 2)), 10, 2, 1, 0);
  NotifyEndsTo(Guest(p), 12, '5');
  player_call::Start(ctx, Guest(p));
  ASSERT_EQ(Render(p, Block(0)), 1);
  for (uint32_t i = 0; i < 256; ++i) {
    ASSERT_EQ(At(Block(0), i), Sample(int32_t(i % 10 + 1))) << i;
    ASSERT_EQ(At(Block(1), i), Sample(-int32_t(i % 10 + 1))) << i;
  }
  EXPECT_EQ(int32_t(p->pcm.position), 6);
  EXPECT_EQ(EndMessages().size(), 25u);
}

TEST_F(PcmPlayerTest, ResamplingFetchesWhatTheRatioConsumes) {
  // A block uses 256 x ratio source frames, so 1.5 takes 384. Rendering and skipping must agree on
  // it.
  struct Case {
    float ratio;
    int32_t consumed;
  } cases[] = {{1.0f, 256}, {0.5f, 128}, {1.5f, 384}, {4.0f, 1024}};
  for (const Case& c : cases) {
    auto* p = PcmPlayerAt<PcmPlayerMono>(0, Samples(Ramp(4000, 1)), 4000, 1, 0, 1);
    player_call::Start(ctx, Guest(p));
    p->pcm.rate_start = p->pcm.rate_end = c.ratio;
    Render(p, Block(0));
    EXPECT_EQ(int32_t(p->pcm.position), c.consumed) << c.ratio;
    // Placed clear of p and not started: skipping advances the position without the player being
    // active.
    auto* q = PcmPlayerAt<PcmPlayerMono>(128, Samples(Ramp(4000, 1)), 4000, 1, 0, 1);
    q->pcm.rate_start = q->pcm.rate_end = c.ratio;
    SkipBlock(q);
    EXPECT_EQ(int32_t(q->pcm.position), c.consumed) << c.ratio;
    EXPECT_EQ(float(q->filter.lookahead_out), Sample(c.consumed));  // the last frame consumed
  }
  // Ratio 1.0: the output is the filtered scratch, carry first.
  auto* p = PcmPlayerAt<PcmPlayerMono>(0, Samples(std::vector<int16_t>(512, 8192)), 512, 1, 0, 1);
  player_call::Start(ctx, Guest(p));
  Render(p, Block(0));
  float b = p->pcm.filter_b, a = p->pcm.filter_a;
  // Repeats the filter by hand: 8192 / 32768 = 0.25 is the first real sample, after the carry of
  // 0. std::fma rounds once, which the exact comparison relies on.
  float y0 = std::fma(0.0f, b, a * 0.0f);
  float y1 = std::fma(0.25f, b, a * y0);
  EXPECT_EQ(At(Block(0), 0), y0);
  EXPECT_EQ(At(Block(0), 1), y1);
}

TEST_F(PcmPlayerTest, RampMovesOnTheIntervalsLastBlockOnly) {
  auto* p = PcmPlayerAt<PcmPlayerMono>(0, Samples(Ramp(4000, 1)), 4000, 1, 1, 1);
  player_call::Start(ctx, Guest(p));
  player_call::SetRate(ctx, Guest(p), 0.5f);
  // Block 3, which moves the ramp, is a skipped one, so this also shows that a skip advances the
  // ramp.
  for (uint16_t b = 0; b < 4; ++b) {
    Interval(4, b);
    if (b % 2) SkipBlock(p);
    else Render(p, Block(0));
    EXPECT_EQ(float(p->pcm.rate_end), b == 3 ? 0.5f : 1.0f) << b;
  }
  // Every block of the next interval runs at start + (end - start) x position step.
  for (uint16_t b = 0; b < 2; ++b) {
    Interval(4, b);
    int32_t before = p->pcm.position;
    Render(p, Block(0));
    // The ratio is 1.0 + (0.5 - 1.0) x 0.25 = 0.875, and 256 x 0.875 = 224 for both blocks; the
    // block's index does not enter into it.
    EXPECT_EQ(int32_t(p->pcm.position) - before, 224);
  }
  // A player past its end moves the ramp too, but sends nothing.
  p->pcm.position = 5000;
  p->pcm.rate_pending = 2.0f;
  Interval(4, 3);
  EXPECT_EQ(Render(p, Block(0)), 0);
  EXPECT_EQ(float(p->pcm.rate_end), 2.0f);
  EXPECT_TRUE(EndMessages().empty());
}

TEST_F(PcmPlayerTest, StereoPlaysTheLast256FramesAndEndsInTheSameBlock) {
  auto* p = PcmPlayerAt<PcmPlayerStereo>(0, Samples(Ramp(512, 2)), 512, 2, 0, 0);
  NotifyEndsTo(Guest(p), 20, '5');
  player_call::Start(ctx, Guest(p));
  // Exactly one block is left. The end must be noticed in the block that uses up the data, not in
  // an empty one after it.
  p->pcm.position = 256;
  ASSERT_EQ(Render(p, Block(0)), 1);
  EXPECT_EQ(At(Block(0), 0), Sample(257));
  EXPECT_EQ(At(Block(0), 255), Sample(512));
  EXPECT_EQ(At(Block(1), 255), Sample(-512));
  EXPECT_EQ(EndMessages().size(), 1u);
  EXPECT_EQ(p->pcm.active, 0);
}

TEST_F(PcmPlayerTest, StreamVoices) {
  VoiceManager* vm = MakeEngineVoices(ctx);
  std::vector<int16_t> frames = Ramp(1024, 1);
  std::vector<uint8_t> bytes(2 * 1024);
  // The voice serves raw bytes, so the samples are laid out high byte first, the guest's order.
  for (size_t i = 0; i < frames.size(); ++i) {
    bytes[2 * i] = uint8_t(uint16_t(frames[i]) >> 8);
    bytes[2 * i + 1] = uint8_t(frames[i]);
  }
  uint32_t waiting = BareVoice(ctx, vm, 0);
  auto* p = PcmPlayerAt<PcmPlayerMono>(0, 0, 1024, 1, 0, 0, 48000, int32_t(waiting));
  player_call::Start(ctx, Guest(p));
  // Not ready: silent, 1, nothing moves; the player gave the voice its buffers and started it.
  Fill(Block(0), 256, 4.0f);
  EXPECT_EQ(Render(p, Block(0)), 1);
  EXPECT_EQ(At(Block(0), 9), 0.0f);
  EXPECT_EQ(int32_t(p->pcm.position), 0);
  EXPECT_EQ(PcmPlayer::IsStreamReady(ctx, &p->pcm), 0);
  EXPECT_EQ(Voice::Flags(VoiceManager::VoiceAt(vm, waiting)) & 0x0202, 0x0202);

  // Ready: the voice's data, whatever the position.
  p->pcm.stream_voice = int32_t(ReadyVoice(ctx, vm, bytes, kVoicePlaying));
  EXPECT_EQ(PcmPlayer::IsStreamReady(ctx, &p->pcm), 1);
  EXPECT_EQ(PcmPlayer::IsFinished(ctx, &p->pcm), 0);
  EXPECT_EQ(Render(p, Block(0)), 1);
  EXPECT_EQ(At(Block(0), 1), Sample(1));
  EXPECT_EQ(int32_t(p->pcm.position), 256);

  // A voice that delivers nothing (stopping, no buffers): silent and nothing advances, in rendering and skipping.
  uint32_t empty = BareVoice(ctx, vm, kVoicePlaying | kVoiceStopRequested);
  Voice::ClearFlags(VoiceManager::VoiceAt(vm, empty), kVoiceIdle);
  p->pcm.stream_voice = int32_t(empty);
  EXPECT_EQ(Render(p, Block(0)), 1);
  SkipBlock(p);
  EXPECT_EQ(int32_t(p->pcm.position), 256);

  // The voice's end flag ends the sound.
  uint32_t drained = ReadyVoice(ctx, vm, bytes, kVoicePlaying | kVoiceDrained);
  // Position 256 of 1024 is far from the end, so the drained flag alone finishes the player; the
  // block in hand still returns 1.
  p->pcm.stream_voice = int32_t(drained);
  NotifyEndsTo(Guest(p), 24, '8');
  EXPECT_EQ(PcmPlayer::IsFinished(ctx, &p->pcm), 1);
  EXPECT_EQ(Render(p, Block(0)), 1);
  EXPECT_EQ(EndMessages().size(), 1u);
  EXPECT_EQ(p->pcm.active, 0);

  // Destroying the player releases its voice: the manager's next update frees the slot.
  uint32_t voices = VoiceManager::LiveVoiceCount();
  player_call::Destroy(ctx, Guest(p), 0);
  EXPECT_EQ(VoiceManager::IsVoiceReleasePending(ctx, vm, drained), 1u);
  vm->request_read_index = vm->request_write_index;
  VoiceManager::Update(ctx, vm);
  EXPECT_EQ(VoiceManager::LiveVoiceCount(), voices - 1);
}

// Four times faster than its rate (the highest ratio) a streamed stereo sound fetches 1024 frames, 4096 bytes, a
// block, and plays on from a voice whose staging block holds them (the system object's do:
// SoundSystemTest.AStereoPcmStreamVoiceServesThePlayersLargestFetch).
TEST_F(PcmPlayerTest, AStreamedStereoSoundPlaysOnAtFourTimesItsRate) {
  VoiceManager* vm = MakeEngineVoices(ctx);
  std::vector<int16_t> frames = Ramp(8192, 2);
  std::vector<uint8_t> bytes(2 * frames.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    bytes[2 * i] = uint8_t(uint16_t(frames[i]) >> 8);
    bytes[2 * i + 1] = uint8_t(frames[i]);
  }
  const uint32_t voice = ReadyVoice(ctx, vm, bytes, kVoicePlaying, 4096, 16, 4096);
  // 192000 / 48000 = 4 is the top ratio. Four blocks take 4096 of the 8192 frames, so the data's
  // end does not come into play.
  auto* p = PcmPlayerAt<PcmPlayerStereo>(0, 0, 8192, 2, 0, 1, 192000, int32_t(voice));
  player_call::Start(ctx, Guest(p));
  // The fixture's interval is one block long, so each Render also moves the ramp; the pending
  // ratio has to match or later blocks could run at another one.
  p->pcm.rate_start = p->pcm.rate_end = p->pcm.rate_pending = kRateRatioMax;
  for (int32_t block = 1; block <= 4; ++block) {
    SCOPED_TRACE(block);
    Fill(Block(0), 512, 0.0f);
    ASSERT_EQ(Render(p, Block(0)), 1);
    EXPECT_EQ(int32_t(p->pcm.position), 1024 * block);
    EXPECT_NE(At(Block(0), 255), 0.0f);
    EXPECT_NE(At(Block(1), 255), 0.0f);
  }
  EXPECT_EQ(Voice::Flags(VoiceManager::VoiceAt(vm, voice)) & kVoiceUnderrun, 0);
}

TEST_F(PcmPlayerTest, RenderingAndSkippingKeepTheSamePlace) {
  auto* r = PcmPlayerAt<PcmPlayerStereo>(0, Samples(Ramp(1000, 2)), 1000, 2, 1, 1, 24000);
  auto* s = PcmPlayerAt<PcmPlayerStereo>(128, Samples(Ramp(1000, 2)), 1000, 2, 1, 1, 24000);
  for (auto* p : {r, s}) {
    player_call::Start(ctx, Guest(p));
    // The ratio settles at 0.5 x 1.37 = 0.685, or 175.36 frames a block, so both paths must treat
    // the fraction alike, also across the loop's wraps and the ramp's glide.
    player_call::SetRate(ctx, Guest(p), 1.37f);
  }
  for (uint32_t block = 0; block < 40; ++block) {
    Interval(3, uint16_t(block % 3));
    Render(r, Block(0));
    SkipBlock(s);
    ASSERT_EQ(int32_t(r->pcm.position), int32_t(s->pcm.position)) << block;
    ASSERT_EQ(float(r->pcm.rate_end), float(s->pcm.rate_end));
  }
}

}  // namespace
}  // namespace ozu::test
