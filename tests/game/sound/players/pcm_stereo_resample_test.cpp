// The stereo PCM player's resampling path, channel by channel the mono player's: each channel's output, its
// anti-alias filter and its carry across blocks, the frames it fetches, and its wrap at the end of looping data.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/game/sound/players/player_fixture.h"

namespace ozu::test {
namespace {

class PcmStereoResampleTest : public PlayerTest {
 protected:
  uint8_t Render(void* player, uint32_t out) { return player_call::Process(ctx, Guest(player), out, context); }
};

TEST_F(PcmStereoResampleTest, EachChannelPlaysAsAMonoPlayerOverItsOwnSamples) {
  constexpr uint32_t kFrames = 700;
  // Two unlike channels, so a channel read for the other or a shared filter state shows.
  std::vector<int16_t> left, right, both;
  for (uint32_t i = 0; i < kFrames; ++i) {
    left.push_back(int16_t(std::lround(12000.0 * std::sin(0.05 * i))));
    right.push_back(int16_t(int32_t(i % 97) * 200 - 9000));
    both.push_back(left.back());
    both.push_back(right.back());
  }
  for (float ratio : {1.0f, 0.75f, 1.5f}) {
    for (uint8_t loop : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "ratio " << ratio << " loop " << int(loop));
      auto* stereo = PcmPlayerAt<PcmPlayerStereo>(0, Samples(both), kFrames, 2, loop, 1);
      auto* mono_left = PcmPlayerAt<PcmPlayerMono>(1024, Samples(left), kFrames, 1, loop, 1);
      auto* mono_right = PcmPlayerAt<PcmPlayerMono>(2048, Samples(right), kFrames, 1, loop, 1);
      for (uint32_t p : {Guest(stereo), Guest(mono_left), Guest(mono_right)}) {
        player_call::Start(ctx, p);
        auto* pcm = &vos::GuestToHost<PcmPlayerMono>(p)->pcm;
        pcm->rate_start = pcm->rate_end = pcm->rate_pending = ratio;
      }
      // Three blocks: the carries run across them, and at 1.5 the data's end comes in the third.
      for (int block = 0; block < 3; ++block) {
        SCOPED_TRACE(block);
        EXPECT_EQ(Render(stereo, Block(0)), Render(mono_left, Block(2)));
        Render(mono_right, Block(3));
        for (uint32_t i = 0; i < 256; ++i) {
          ASSERT_NEAR(At(Block(0), i), At(Block(2), i), 1e-6f) << "left " << i;
          ASSERT_NEAR(At(Block(1), i), At(Block(3), i), 1e-6f) << "right " << i;
        }
        EXPECT_EQ(int32_t(stereo->pcm.position), int32_t(mono_left->pcm.position));
      }
    }
  }
}

}  // namespace
}  // namespace ozu::test
