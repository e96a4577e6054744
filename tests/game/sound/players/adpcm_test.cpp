#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <string>

#include "adpcm_encoder.h"
#include "sound/players/adpcm_codec.h"
#include "sound/players/sample_player_constants.h"
#include "tests/game/sound/players/player_fixture.h"
#include "tests/game/sound/voice_support.h"

namespace ozu::test {
namespace {

using sound_banks::DecodeAdpcm;
using sound_banks::EncodeAdpcm;

std::vector<int16_t> Tone(uint32_t frames, uint32_t channels, double hz, double rate, double amplitude) {
  std::vector<int16_t> s;
  for (uint32_t f = 0; f < frames; ++f)
    for (uint32_t c = 0; c < channels; ++c)
      s.push_back(int16_t(std::lround(amplitude * 32767.0 * std::sin(2 * std::numbers::pi * hz * f / rate +
                                                                       0.7 * c))));
  return s;
}

TEST(AdpcmDecoder, BlockCases) {
  uint8_t block[kAdpcmBlockBytes] = {};
  float out[kAdpcmBlockFrames];
  const float scale = kAdpcmScaleTable[9];

  // No prediction: each frame is its code's value times the scale; the low nibble comes first.
  block[0] = 0x09;
  block[1] = 0x21;
  block[2] = 0xF8;
  AdpcmHistory h{0.7f, -0.3f};
  DecodeAdpcmBlock(block, out, h);
  EXPECT_EQ(out[0], 1 * scale);
  EXPECT_EQ(out[1], 2 * scale);
  EXPECT_EQ(out[2], -8 * scale);
  EXPECT_EQ(out[3], -1 * scale);
  EXPECT_EQ(out[4], 0.0f);
  EXPECT_EQ(h.s1, out[63]);
  EXPECT_EQ(h.s2, out[62]);

  // An undefined predictor index decodes without prediction too.
  block[0] = 0x79;
  h = {0.7f, -0.3f};
  DecodeAdpcmBlock(block, out, h);
  EXPECT_EQ(out[0], 1 * scale);

  // All codes 0 without prediction: 64 zeros, history 0.
  uint8_t silent[kAdpcmBlockBytes] = {};
  h = {};
  DecodeAdpcmBlock(silent, out, h);
  for (float v : out) EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(h.s1, 0.0f);
  EXPECT_EQ(h.s2, 0.0f);

  // Hold (c2 = 0): each frame is the one before plus the code's step.
  block[0] = 0x19;
  h = {0.5f, 9.0f};
  DecodeAdpcmBlock(block, out, h);
  EXPECT_EQ(out[0], 0.5f + scale);
  EXPECT_EQ(out[1], out[0] + 2 * scale);

  // All codes 0: the predictor's own continuation of the history.
  for (uint8_t predictor = 2; predictor < kAdpcmPredictorCount; ++predictor) {
    silent[0] = uint8_t(predictor << 4);
    h = {0.25f, 0.5f};
    DecodeAdpcmBlock(silent, out, h);
    float c1 = kAdpcmPredictorTable[predictor][0], c2 = kAdpcmPredictorTable[predictor][1];
    float s1 = 0.25f, s2 = 0.5f;
    for (uint32_t i = 0; i < kAdpcmBlockFrames; ++i) {
      float v = c1 * s1 + c2 * s2;
      EXPECT_NEAR(out[i], v, 1e-6f) << int(predictor) << " " << i;
      s2 = s1;
      s1 = out[i];
    }
  }
}

// The encoder and the decoder agree on a tone: after the first block (whose step must cover the jump from
// silence) every sample lies within 1/128 of full scale, the onset within 1/16, and the tone 40 dB or more above
// the error.
TEST(AdpcmDecoder, EncoderRoundTripsATone) {
  for (uint32_t channels : {1u, 2u}) {
    std::vector<int16_t> tone = Tone(4800 + 17, channels, 997.0, 48000.0, 0.6);
    std::vector<uint8_t> data = EncodeAdpcm(tone, channels);
    EXPECT_EQ(data.size(), 8 + 76 * 33 * channels);
    std::vector<std::vector<float>> back = DecodeAdpcm(data, channels);
    ASSERT_EQ(back.size(), channels);
    double signal = 0, noise = 0, worst = 0, worst_after_onset = 0;
    for (uint32_t c = 0; c < channels; ++c) {
      ASSERT_EQ(back[c].size(), 4817u);
      for (size_t f = 0; f < back[c].size(); ++f) {
        double x = tone[f * channels + c] / 32768.0;
        double e = back[c][f] - x;
        signal += x * x;
        noise += e * e;
        worst = std::max(worst, std::fabs(e));
        if (f >= kAdpcmBlockFrames) worst_after_onset = std::max(worst_after_onset, std::fabs(e));
      }
    }
    EXPECT_LT(worst, 1.0 / 16) << channels;
    EXPECT_LT(worst_after_onset, 1.0 / 128) << channels;
    EXPECT_GT(10 * std::log10(signal / noise), 40.0) << channels;
  }
}

class AdpcmPlayerTest : public PlayerTest {
 protected:
  uint8_t Render(void* player, uint32_t out) { return player_call::Process(ctx, Guest(player), out, context); }
  void SkipBlock(void* player) { player_call::Skip(ctx, Guest(player), context); }
  template <typename P>
  P* Encoded(uint32_t offset, const std::vector<int16_t>& samples, uint8_t channels, uint8_t loop, uint8_t resample,
             std::vector<std::vector<float>>* decoded = nullptr) {
    std::vector<uint8_t> data = EncodeAdpcm(samples, channels);
    if (decoded) *decoded = DecodeAdpcm(data, channels);
    P* p = AdpcmPlayerAt<P>(offset, Bytes(data), uint32_t(data.size()), channels, loop, resample);
    player_call::Start(ctx, Guest(p));
    return p;
  }
};

TEST_F(AdpcmPlayerTest, ControlOperations) {
  uint32_t data = Bytes({8, 0, 0, 0, 64, 1, 0, 0});
  auto* p = AdpcmPlayerAt<AdpcmPlayerMono>(0, data, 2000, 2, 0, 1);
  uint32_t g = Guest(p);
  EXPECT_EQ(AdpcmPlayer::ComputeRate(&p->adpcm, 2.0f), 2.0f);
  EXPECT_EQ(AdpcmPlayer::ComputeRate(&p->adpcm, 1000.0f), 4.0f);
  EXPECT_EQ(AdpcmPlayer::ComputeRate(&p->adpcm, 0.0f), kRateRatioMin);
  player_call::SetRate(ctx, g, 1000.0f);
  EXPECT_EQ(float(p->adpcm.rate_pending), 4.0f);
  p->adpcm.rate_start = 3.0f;
  player_call::Start(ctx, g);
  EXPECT_EQ(uint32_t(p->adpcm.first_block), 8u);
  EXPECT_EQ(uint32_t(p->adpcm.total_length), 320u);
  EXPECT_EQ(float(p->adpcm.rate_start), 1.0f);
  EXPECT_EQ(float(p->adpcm.rate_end), 1.0f);
  EXPECT_EQ(uint32_t(*g_active_adpcm_players), 1u);
  be<float> b, a;
  DesignAntiAliasFilter(kPlayerCutoffScale * kDefaultCutoffFraction, &b, &a);
  EXPECT_EQ(float(p->adpcm.filter_b), float(b));

  p->adpcm.block_offset = 250;
  EXPECT_EQ(player_call::GetPosition(ctx, g), 0.25f);
  p->adpcm.block_offset = -10;
  EXPECT_EQ(player_call::GetPosition(ctx, g), -0.01f);
  AdpcmPlayer::Seek(&p->adpcm, 999);
  EXPECT_EQ(int32_t(p->adpcm.block_offset), 999);
  EXPECT_EQ(AdpcmPlayer::IsFinished(ctx, &p->adpcm), 0);
  AdpcmPlayer::Seek(&p->adpcm, 1000);
  EXPECT_EQ(int32_t(p->adpcm.block_offset), 999);
  p->adpcm.block_offset = 1000;
  EXPECT_EQ(AdpcmPlayer::IsFinished(ctx, &p->adpcm), 1);
  EXPECT_EQ(AdpcmPlayer::IsStreamReady(ctx, &p->adpcm), 1);

  p->adpcm.rate_end = 0.75f;
  p->adpcm.history[0] = 0.5f;
  player_call::Rewind(ctx, g, 12345);
  EXPECT_EQ(int32_t(p->adpcm.block_offset), 0);
  EXPECT_EQ(float(p->adpcm.rate_start), 0.75f);
  EXPECT_EQ(float(p->adpcm.history[0]), 0.0f);
  EXPECT_EQ(p->adpcm.active, 1);

  // Frame size 0: no length.
  p->adpcm.frame_size = 0;
  EXPECT_EQ(player_call::GetPosition(ctx, g), 0.0f);
  AdpcmPlayer::Seek(&p->adpcm, 3);
  EXPECT_EQ(int32_t(p->adpcm.block_offset), 0);
  EXPECT_EQ(AdpcmPlayer::IsFinished(ctx, &p->adpcm), 1);

  // The active count moves only between start and stop.
  player_call::Start(ctx, g);
  EXPECT_EQ(uint32_t(*g_active_adpcm_players), 1u);
  player_call::Stop(ctx, g);
  player_call::Stop(ctx, g);
  EXPECT_EQ(uint32_t(*g_active_adpcm_players), 0u);

  // Data in memory: the counter grows by the frames asked for.
  uint32_t counter = Zeroed(16);
  *vos::GuestToHost<be<uint32_t>>(counter) = 100u;
  EXPECT_EQ(AdpcmPlayer::GetData(ctx, &p->adpcm, 256, counter), data);
  EXPECT_EQ(uint32_t(*vos::GuestToHost<be<uint32_t>>(counter)), 356u);
  EXPECT_EQ(AdpcmPlayer::GetData(ctx, &p->adpcm, 256, 0), data);
}

// The frame count through the player interface: a mono player's is its data in frames; a stereo player's is half
// its data size, read unsigned, whatever its frame size.
TEST_F(AdpcmPlayerTest, TheFrameCountOfMonoAndStereoPlayers) {
  struct Case {
    bool stereo;
    uint8_t frame_size;
    uint32_t bytes, frames;
  } cases[] = {
      {false, 1, 2001, 2001}, {false, 4, 2000, 500},        {false, 4, 2003, 500},
      {true, 4, 2001, 1000},  {true, 1, 2000, 1000},        {true, 2, 0xFFFFFFFFu, 0x7FFFFFFFu},
      {true, 4, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.stereo) + " " + std::to_string(c.frame_size) + " " + std::to_string(c.bytes));
    const uint32_t player =
        c.stereo ? Guest(AdpcmPlayerAt<AdpcmPlayerStereo>(0, 0, c.bytes, c.frame_size, 0, 0))
                 : Guest(AdpcmPlayerAt<AdpcmPlayerMono>(0, 0, c.bytes, c.frame_size, 0, 0));
    EXPECT_EQ(player_call::GetFrameCount(ctx, player), c.frames);
  }
}

TEST_F(AdpcmPlayerTest, FullRateWithoutResamplingPlaysTheDecodedFrames) {
  std::vector<std::vector<float>> decoded;
  auto* p = Encoded<AdpcmPlayerStereo>(0, Tone(1000, 2, 440.0, 48000.0, 0.5), 2, 0, 0, &decoded);
  for (uint32_t block = 0; block < 3; ++block) {
    ASSERT_EQ(Render(p, Block(0)), 1);
    for (uint32_t i = 0; i < 256; ++i) {
      ASSERT_EQ(At(Block(0), i), decoded[0][256 * block + i]) << block << " " << i;
      ASSERT_EQ(At(Block(1), i), decoded[1][256 * block + i]) << block << " " << i;
    }
  }
}

TEST_F(AdpcmPlayerTest, ShortSoundEndsOnceAndThenStaysEnded) {
  std::vector<std::vector<float>> decoded;
  auto* p = Encoded<AdpcmPlayerMono>(0, Tone(100, 1, 440.0, 48000.0, 0.5), 1, 0, 0, &decoded);
  NotifyEndsTo(Guest(p), 16, '4');
  Fill(Block(0), 256, 9.0f);
  EXPECT_EQ(Render(p, Block(0)), 0);
  EXPECT_EQ(uint32_t(p->adpcm.decoded_count), 36u);
  for (uint32_t i = 0; i < 100; ++i) ASSERT_EQ(At(Block(0), i), decoded[0][i]) << i;
  for (uint32_t i = 100; i < 256; ++i) ASSERT_EQ(At(Block(0), i), 0.0f) << i;
  EXPECT_EQ(EndMessages(), (std::vector<std::pair<int64_t, int64_t>>{{'4', 16}}));
  EXPECT_EQ(int32_t(p->adpcm.block_end), -1);
  EXPECT_EQ(p->adpcm.active, 0);
  EXPECT_EQ(uint32_t(*g_active_adpcm_players), 0u);
  Fill(Block(0), 256, 9.0f);
  EXPECT_EQ(Render(p, Block(0)), 0);
  EXPECT_EQ(At(Block(0), 0), 9.0f);
  SkipBlock(p);
  EXPECT_EQ(EndMessages().size(), 1u);
}

TEST_F(AdpcmPlayerTest, AShortSoundPlaysExactlyItsFramesInMonoAndStereo) {
  for (uint8_t channels : {uint8_t(1), uint8_t(2)}) {
    SCOPED_TRACE(int(channels));
    std::vector<std::vector<float>> decoded;
    void* p = channels == 1 ? static_cast<void*>(Encoded<AdpcmPlayerMono>(0, Tone(100, 1, 440.0, 48000.0, 0.5), 1, 0, 0,
                                                                           &decoded))
                            : static_cast<void*>(Encoded<AdpcmPlayerStereo>(
                                  4096, Tone(100, 2, 440.0, 48000.0, 0.5), 2, 0, 0, &decoded));
    for (uint32_t c = 0; c < channels; ++c) Fill(Block(c), 256, 9.0f);
    EXPECT_EQ(Render(p, Block(0)), 0);
    for (uint32_t c = 0; c < channels; ++c) {
      for (uint32_t i = 0; i < 100; ++i) ASSERT_EQ(At(Block(c), i), decoded[c][i]) << c << " " << i;
      for (uint32_t i = 100; i < 256; ++i) ASSERT_EQ(At(Block(c), i), 0.0f) << c << " " << i;
    }
  }
}

TEST_F(AdpcmPlayerTest, LoopShorterThanABlockMultipleGoesOnFromTheStart) {
  std::vector<std::vector<float>> decoded;
  auto* p = Encoded<AdpcmPlayerMono>(0, Tone(100, 1, 440.0, 48000.0, 0.5), 1, 1, 0, &decoded);
  NotifyEndsTo(Guest(p), 4, '4');
  EXPECT_EQ(Render(p, Block(0)), 1);
  for (uint32_t i = 0; i < 256; ++i) ASSERT_EQ(At(Block(0), i), decoded[0][i % 100]) << i;
  EXPECT_EQ(EndMessages().size(), 2u);
  EXPECT_EQ(p->adpcm.active, 1);
}

// Every player kind tells its owner of each pass of a looping sound, whether the blocks are rendered or skipped:
// the owner counts passes the same way for a sound it hears and one it does not.
TEST_F(AdpcmPlayerTest, EveryPassOfALoopIsToldRenderedOrSkipped) {
  constexpr uint32_t kFrames = 1000, kBlocks = 12;  // 3072 frames: three passes, the fourth under way
  const std::vector<int16_t> mono = Tone(kFrames, 1, 440.0, 48000.0, 0.5);
  const std::vector<int16_t> stereo = Tone(kFrames, 2, 440.0, 48000.0, 0.5);
  struct Case {
    const char* what;
    std::function<void*()> make;
  } cases[] = {
      {"compressed mono", [&] { return static_cast<void*>(Encoded<AdpcmPlayerMono>(0, mono, 1, 1, 0)); }},
      {"compressed stereo", [&] { return static_cast<void*>(Encoded<AdpcmPlayerStereo>(0, stereo, 2, 1, 0)); }},
      {"pcm mono", [&] { return static_cast<void*>(PcmPlayerAt<PcmPlayerMono>(0, Samples(mono), kFrames, 1, 1, 0)); }},
      {"pcm stereo",
       [&] { return static_cast<void*>(PcmPlayerAt<PcmPlayerStereo>(0, Samples(stereo), kFrames, 2, 1, 0)); }},
  };
  for (const Case& c : cases) {
    for (bool skip : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (skip ? " skipped" : " rendered"));
      void* p = c.make();
      player_call::Start(ctx, Guest(p));
      NotifyEndsTo(Guest(p), 4, '4');
      for (uint32_t block = 0; block < kBlocks; ++block) {
        if (skip) SkipBlock(p);
        else Render(p, Block(0));
      }
      EXPECT_EQ(EndMessages().size(), kBlocks * 256 / kFrames);
      EXPECT_EQ(player_call::IsActive(ctx, Guest(p)), 1u);
    }
  }
}

// A looping sound of no samples has nothing to go on with: it ends once, as one that does not loop, and leaves the
// active count (stereo too).
TEST_F(AdpcmPlayerTest, ALoopOfLengthZeroEndsAndStopsBeingActive) {
  for (uint8_t channels : {uint8_t(1), uint8_t(2)}) {
    SCOPED_TRACE(int(channels));
    const uint32_t data = Bytes({8, 0, 0, 0, 0, 0, 0, 0});  // the first block at 8, a length of 0
    void* p = channels == 1 ? static_cast<void*>(AdpcmPlayerAt<AdpcmPlayerMono>(0, data, 8, 1, 1, 0))
                            : static_cast<void*>(AdpcmPlayerAt<AdpcmPlayerStereo>(1024, data, 8, 2, 1, 0));
    auto* adpcm = reinterpret_cast<AdpcmPlayer*>(p);
    NotifyEndsTo(Guest(p), 4, '4');
    player_call::Start(ctx, Guest(p));
    ASSERT_EQ(uint32_t(*g_active_adpcm_players), 1u);
    EXPECT_EQ(Render(p, Block(0)), 0);
    EXPECT_EQ(EndMessages().size(), 1u);
    EXPECT_EQ(adpcm->active, 0);
    EXPECT_EQ(player_call::IsActive(ctx, Guest(p)), 0u);
    EXPECT_EQ(uint32_t(*g_active_adpcm_players), 0u);
    Render(p, Block(0));
    EXPECT_EQ(EndMessages().size(), 1u);
  }
}

TEST_F(AdpcmPlayerTest, CountRoundingToZeroInterpolatesTheCarryAlone) {
  auto* p = Encoded<AdpcmPlayerMono>(0, Tone(1000, 1, 440.0, 48000.0, 0.5), 1, 0, 1);
  p->adpcm.rate_start = p->adpcm.rate_end = 1.0f / 1024;
  p->filter.lookahead_out = 0.5f;
  Fill(Block(0), 256, 9.0f);
  EXPECT_EQ(Render(p, Block(0)), 1);
  EXPECT_EQ(uint32_t(p->adpcm.read_index), 64u);  // nothing decoded
  EXPECT_EQ(int32_t(p->adpcm.block_end), 0);
  for (uint32_t i = 0; i < 256; ++i) ASSERT_EQ(At(Block(0), i), float(p->filter.lookahead_out)) << i;
}

TEST_F(AdpcmPlayerTest, RenderingAndSkippingAgreeOnPositions) {
  for (uint8_t loop : {0, 1}) {
    auto* rm = Encoded<AdpcmPlayerMono>(0, Tone(3000, 1, 300.0, 48000.0, 0.4), 1, loop, 1);
    auto* sm = Encoded<AdpcmPlayerMono>(1024, Tone(3000, 1, 300.0, 48000.0, 0.4), 1, loop, 1);
    auto* rs = Encoded<AdpcmPlayerStereo>(2048, Tone(3000, 2, 300.0, 48000.0, 0.4), 2, loop, 1);
    auto* ss = Encoded<AdpcmPlayerStereo>(3072, Tone(3000, 2, 300.0, 48000.0, 0.4), 2, loop, 1);
    for (uint32_t block = 0; block < 20; ++block) {
      Render(rm, Block(0));
      SkipBlock(sm);
      Render(rs, Block(0));
      SkipBlock(ss);
      for (auto [r, s] : {std::pair{&rm->adpcm, &sm->adpcm}, std::pair{&rs->adpcm, &ss->adpcm}}) {
        ASSERT_EQ(uint32_t(r->read_index), uint32_t(s->read_index)) << block;
        ASSERT_EQ(int32_t(r->block_end), int32_t(s->block_end)) << block;
        ASSERT_EQ(uint32_t(r->decoded_count), uint32_t(s->decoded_count)) << block;
        ASSERT_EQ(int32_t(r->block_offset), int32_t(s->block_offset)) << block;
      }
    }
  }
  // A stereo skip has no rounding term: at 256 x ratio = 256.5 it takes one frame fewer than the render.
  auto* r = Encoded<AdpcmPlayerStereo>(0, Tone(3000, 2, 300.0, 48000.0, 0.4), 2, 0, 1);
  auto* s = Encoded<AdpcmPlayerStereo>(1024, Tone(3000, 2, 300.0, 48000.0, 0.4), 2, 0, 1);
  for (auto* p : {r, s}) p->adpcm.rate_start = p->adpcm.rate_end = 256.5f / 256.0f;
  Render(r, Block(0));
  SkipBlock(s);
  EXPECT_EQ(uint32_t(r->adpcm.read_index), 257u - 256u);
  EXPECT_EQ(uint32_t(s->adpcm.read_index), 64u);
}

TEST_F(AdpcmPlayerTest, StreamVoices) {
  VoiceManager* vm = MakeEngineVoices(ctx);
  std::vector<uint8_t> bytes = EncodeAdpcm(Tone(640, 1, 440.0, 48000.0, 0.5), 1);
  uint32_t data = Bytes(bytes);
  // Nothing delivered yet (a stopping voice without buffers): 0, no header read.
  uint32_t waiting = BareVoice(ctx, vm, kVoiceStopRequested);
  auto* p = AdpcmPlayerAt<AdpcmPlayerMono>(0, data, uint32_t(bytes.size()), 1, 0, 0, 48000, int32_t(waiting));
  EXPECT_EQ(AdpcmPlayer::GetData(ctx, &p->adpcm, 64, 0), 0u);
  EXPECT_EQ(p->adpcm.stream_started, 0);
  // Not ready: zeros, 1, nothing moves.
  player_call::Start(ctx, Guest(p));
  Fill(Block(0), 256, 9.0f);
  EXPECT_EQ(Render(p, Block(0)), 1);
  EXPECT_EQ(At(Block(0), 100), 0.0f);
  EXPECT_EQ(uint32_t(p->adpcm.read_index), 64u);
  // Ready: the first data brings the length (only while it is 0) and places the player at the start.
  p->adpcm.stream_voice = int32_t(ReadyVoice(ctx, vm, bytes, kVoicePlaying));
  p->adpcm.total_length = 0u;
  p->adpcm.block_end = 5;
  uint32_t got = AdpcmPlayer::GetData(ctx, &p->adpcm, 64, 0);
  ASSERT_NE(got, 0u);
  EXPECT_EQ(std::memcmp(vos::GuestToHost(got - 8), bytes.data(), 256), 0);
  EXPECT_EQ(p->adpcm.stream_started, 1);
  EXPECT_EQ(uint32_t(p->adpcm.total_length), 640u);
  EXPECT_EQ(int32_t(p->adpcm.block_end), 0);
  EXPECT_EQ(uint32_t(p->adpcm.first_block), 8u);
  EXPECT_EQ(AdpcmPlayer::IsFinished(ctx, &p->adpcm), 0);
  uint32_t drained = ReadyVoice(ctx, vm, bytes, kVoicePlaying | kVoiceDrained);
  p->adpcm.stream_voice = int32_t(drained);
  EXPECT_EQ(AdpcmPlayer::IsFinished(ctx, &p->adpcm), 1);
  player_call::Stop(ctx, Guest(p));
  EXPECT_EQ(VoiceManager::IsVoiceStopPending(ctx, vm, drained), 1u);
}

// A player whose entry has a size but no data (a bank whose load failed part-way, a stream that hands this
// player no address) plays silence and reads nothing: guest address 0 is unmapped, so a read would fault. Its
// position is its start, a number.
TEST_F(AdpcmPlayerTest, PlayersWithoutDataReadNothing) {
  VoiceManager* vm = MakeEngineVoices(ctx);
  std::vector<uint8_t> bytes = EncodeAdpcm(Tone(2000, 1, 440.0, 48000.0, 0.5), 1);
  uint32_t stream = ReadyVoice(ctx, vm, bytes, kVoicePlaying);
  std::vector<void*> players = {
      AdpcmPlayerAt<AdpcmPlayerMono>(0, 0, 4000, 1, 0, 0),
      AdpcmPlayerAt<AdpcmPlayerStereo>(1024, 0, 4000, 2, 1, 1),
      AdpcmPlayerAt<AdpcmPlayerMono>(2048, 0, uint32_t(bytes.size()), 1, 0, 0, 48000, int32_t(stream)),
      PcmPlayerAt<PcmPlayerMono>(3072, 0, 1000, 1, 1, 0),
      PcmPlayerAt<PcmPlayerStereo>(4096, 0, 1000, 2, 0, 1),
      AdpcmPlayerAt<AdpcmPlayerStereo>(5120, 0, 1, 2, 0, 0),  // less than a frame
  };
  for (size_t i = 0; i < players.size(); ++i) {
    SCOPED_TRACE(i);
    player_call::Start(ctx, Guest(players[i]));
    EXPECT_EQ(player_call::GetPosition(ctx, Guest(players[i])), 0.0f);
    for (int block = 0; block < 3; ++block) {
      Fill(Block(0), 512, 9.0f);
      // An ended player leaves the block to its owner; one still playing writes silence.
      if (!Render(players[i], Block(0))) continue;
      SkipBlock(players[i]);
      for (uint32_t k = 0; k < 256; ++k) ASSERT_EQ(At(Block(0), k), 0.0f) << block << " " << k;
    }
  }
}

}  // namespace
}  // namespace ozu::test
