#include <gtest/gtest.h>

#include <cmath>

#include "bank_writer.h"
#include "tests/game/sound/players/player_fixture.h"
#include "sound/streams/output_stage.h"

namespace ozu::test {
namespace {

// Tones written by the sound builder, played through an output stage with a smoothed gain block by block.
constexpr char kBank[] = R"(
name = "tones"
[[entry]]
name = "pcm48"
kind = 3
rate = 48000
channels = 1
tone_hz = 750.0
frames = 4800
amplitude = 0.5
[[entry]]
name = "pcm24"
kind = 3
rate = 24000
channels = 1
tone_hz = 375.0
frames = 2400
amplitude = 0.5
[[entry]]
name = "adpcm48"
kind = 7
rate = 48000
channels = 2
tone_hz = 750.0
frames = 4800
amplitude = 0.5
[[entry]]
name = "adpcm24"
kind = 7
rate = 24000
channels = 1
tone_hz = 375.0
frames = 2400
amplitude = 0.5
)";

class BankToneTest : public PlayerTest {
 protected:
  static constexpr uint32_t kPlayerOffset = 1024;

  BankToneTest() : bank(sound_banks::ReadBankSource(kBank, "tones")) {}

  // A stage over the entry's player, started at gain 0 and heading for `gain`.
  TypedNode* Stage(const sound_banks::EntrySource& e, uint8_t loop, float gain) {
    uint32_t data = Bytes(e.data);
    uint32_t rate = uint32_t(e.payload[0]) << 24 | uint32_t(e.payload[1]) << 16 | e.payload[2] << 8 | e.payload[3];
    uint8_t channels = e.payload[11];
    uint8_t resample = rate != 48000;
    uint32_t player;
    if (e.kind == 3) {
      player = channels == 2 ? Guest(PcmPlayerAt<PcmPlayerStereo>(kPlayerOffset, data, uint32_t(e.data.size()) / 4, 2,
                                                                  loop, resample, rate))
                             : Guest(PcmPlayerAt<PcmPlayerMono>(kPlayerOffset, data, uint32_t(e.data.size()) / 2, 1,
                                                                loop, resample, rate));
    } else {
      uint32_t bytes = uint32_t(e.data.size());
      player = channels == 2
                   ? Guest(AdpcmPlayerAt<AdpcmPlayerStereo>(kPlayerOffset, data, bytes, 2, loop, resample, rate))
                   : Guest(AdpcmPlayerAt<AdpcmPlayerMono>(kPlayerOffset, data, bytes, 1, loop, resample, rate));
    }
    NotifyEndsTo(player, 40, '9');
    TypedNode* stage = vos::GuestToHost<TypedNode>(arena);
    TypedNode::InitObject(stage, 0, channels, 0, 0);
    TypedNode::SetSource(stage, 0, kPlayerOffset);
    TypedNode::SetRate(stage, 1.0f);
    TypedNode::Start(ctx, stage, context, 0);
    TypedNode::Play(ctx, stage, context);
    TypedNode::SetGain(ctx, stage, gain);
    return stage;
  }

  // Renders `blocks` blocks (intervals of 4) into one channel's signal.
  std::vector<float> Render(TypedNode* stage, uint32_t blocks, uint32_t* sounding) {
    std::vector<float> out;
    *sounding = 0;
    for (uint32_t b = 0; b < blocks; ++b) {
      Interval(4, uint16_t(b % 4));
      NextFrame();
      *sounding += TypedNode::Process(ctx, stage, context, 1);
      for (uint32_t i = 0; i < kBlockSamples; ++i) out.push_back(At(Block(0), i));
    }
    return out;
  }

  // Rising zero crossings per second of the signal from `from` on.
  static double Frequency(const std::vector<float>& s, size_t from) {
    int crossings = 0;
    for (size_t i = from + 1; i < s.size(); ++i) crossings += s[i - 1] < 0.0f && s[i] >= 0.0f;
    return crossings * 48000.0 / double(s.size() - from);
  }
  static float Peak(const std::vector<float>& s, size_t from, size_t to) {
    float p = 0;
    for (size_t i = from; i < to; ++i) p = std::max(p, std::fabs(s[i]));
    return p;
  }

  sound_banks::BankSource bank;
};

TEST_F(BankToneTest, EveryToneSoundsAtItsPitchWithTheSmoothedGain) {
  for (const sound_banks::EntrySource& e : bank.entries) {
    SCOPED_TRACE(e.name);
    TypedNode* stage = Stage(e, 1, 0.5f);
    uint32_t sounding = 0;
    std::vector<float> s = Render(stage, 40, &sounding);
    EXPECT_EQ(sounding, 40u);
    // The gain rises over the first interval (four blocks) from silence, then holds at 0.5.
    EXPECT_LT(Peak(s, 0, 128), 0.05f);
    EXPECT_NEAR(Peak(s, 1024, s.size()), 0.25f, 0.01f);
    // A 24 kHz sound plays at half the rate: its tone keeps its pitch. (The PCM player's rate glides there over
    // the first two intervals; the compressed player starts at its ratio.)
    bool half = e.name.ends_with("24");
    EXPECT_NEAR(Frequency(s, 2048), half ? 375.0 : 750.0, 20.0);
    // Each sound is played through twice in 40 blocks, one message per pass.
    EXPECT_EQ(EndMessages().size(), 2u);
    TypedNode::Stop(ctx, stage, context);
    player_call::Destroy(ctx, uint32_t(arena) + kPlayerOffset, 0);
    TypedNode::DeletingDestructor(ctx, stage, 0);
  }
  EXPECT_EQ(uint32_t(*g_typed_node_count), 0u);
  EXPECT_EQ(uint32_t(*g_typed_node_active_count), 0u);
  EXPECT_EQ(uint32_t(*g_active_pcm_players), 0u);
  EXPECT_EQ(uint32_t(*g_pcm_player_count), 0u);
  EXPECT_EQ(uint32_t(*g_active_adpcm_players), 0u);
}

TEST_F(BankToneTest, ASoundThatDoesNotLoopEndsOnceAndTheStageFallsSilent) {
  for (const sound_banks::EntrySource& e : bank.entries) {
    SCOPED_TRACE(e.name);
    TypedNode* stage = Stage(e, 0, 1.0f);
    uint32_t sounding = 0;
    std::vector<float> s = Render(stage, 30, &sounding);
    EXPECT_EQ(EndMessages().size(), 1u);
    // The PCM player counts the block that reaches the end, the compressed one does not.
    uint32_t expected = e.name == "pcm48" ? 19 : e.name == "pcm24" ? 12 : 18;
    EXPECT_EQ(sounding, expected);
    EXPECT_EQ(Peak(s, 20 * 256, s.size()), 0.0f);
    EXPECT_EQ(stage->source_active, 0);
    EXPECT_EQ(uint32_t(*g_typed_node_active_count), 0u);
    player_call::Destroy(ctx, uint32_t(arena) + kPlayerOffset, 0);
    TypedNode::DeletingDestructor(ctx, stage, 0);
  }
}

}  // namespace
}  // namespace ozu::test
