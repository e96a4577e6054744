#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sound/common/sound_hooks.h"
#include "sound/common/sound_kinds.h"
#include "tests/game/sound/players/player_fixture.h"
#include "sound/streams/output_stage.h"

namespace ozu::test {
namespace {

// A stage over a looping stereo PCM player of constant 0.5 (no resampling, so the player's output is the data).
class OutputStageTest : public PlayerTest {
 protected:
  static constexpr uint32_t kStageOffset = 0;
  static constexpr uint32_t kPlayerOffset = 256;

  OutputStageTest() {
    std::vector<int16_t> half(2 * 1024, 16384);
    player = PcmPlayerAt<PcmPlayerStereo>(kPlayerOffset, Samples(half), 1024, 2, 1, 0);
    stage = vos::GuestToHost<TypedNode>(arena + kStageOffset);
    TypedNode::InitObject(stage, 0, 2, 1, 0);
    stage->base.buffer_index = 0u;
    stage->entries[0] = {kEmptyKernelEntry, 0u};
    TypedNode::SetSource(stage, 0, kPlayerOffset);
  }
  void Start() {
    TypedNode::Start(ctx, stage, context, 0);
    TypedNode::Play(ctx, stage, context);
  }
  uint8_t Run() {
    NextFrame();
    return TypedNode::Process(ctx, stage, context, 1);
  }

  PcmPlayerStereo* player = nullptr;
  TypedNode* stage = nullptr;
};

TEST_F(OutputStageTest, SizeRoundsEntriesToSixteen) {
  EXPECT_EQ(TypedNode::GetSize(2, 0), 80u);
  EXPECT_EQ(TypedNode::GetSize(2, 1), 80u);
  EXPECT_EQ(TypedNode::GetSize(2, 2), 96u);
  EXPECT_EQ(TypedNode::GetSize(2, 3), 96u);
  EXPECT_EQ(uint32_t(stage->base.object_code), uint32_t(DspObjectKind::kOutputStage));
  EXPECT_EQ(uint32_t(*g_typed_node_count), 1u);
}

TEST_F(OutputStageTest, BlockGainsSkipScaleOrRamp) {
  struct Case {
    float begin, end;
    float first, last;  // expected samples 0 and 255
  } cases[] = {{1.0f, 1.0f, 0.5f, 0.5f},
               {1.0f, 0.5f, 0.5f, 0.5f * (1.0f + 255.0f * (-0.5f / 256.0f))},
               {0.9f, 0.5f, 0.45f, 0.5f * std::fma(255.0f, (0.5f - 0.9f) / 256.0f, 0.9f)},
               {0.5f, 0.5f, 0.25f, 0.25f}};
  Start();
  for (const Case& c : cases) {
    // Immediate gain in block 0 of a one-block interval: begin = start gain, end = target.
    stage->immediate_gain = 1;
    stage->start_gain = c.begin;
    stage->target_gain = c.end;
    Interval(1, 0);
    ASSERT_EQ(Run(), 1);
    EXPECT_EQ(At(Block(0), 0), c.first) << c.begin << " " << c.end;
    EXPECT_NEAR(At(Block(0), 255), c.last, 1e-6f) << c.begin << " " << c.end;
    EXPECT_EQ(At(Block(1), 0), c.first);
  }
}

TEST_F(OutputStageTest, SmoothedGainMovesOnlyOverTheInterval) {
  Start();
  TypedNode::SetGain(ctx, stage, 1.0f);
  // Four blocks from 0 (Start) to 1: each ends at position (index / 4), the stage lagging one block.
  float ends[] = {0.0f, 0.25f, 0.5f, 0.75f};
  for (uint16_t b = 0; b < 4; ++b) {
    Interval(4, b);
    Run();
    EXPECT_EQ(float(stage->last_gain), ends[b]);
    EXPECT_EQ(float(stage->start_gain), b == 3 ? 1.0f : 0.0f);
  }
  // The same block again: nothing renders, flags and counters stay, last gain is set again; the interval's last
  // block still hands the target to the start.
  Fill(Block(0), 512, 7.0f);
  stage->start_gain = 0.0f;
  stage->target_gain = 0.5f;
  uint32_t active = *g_typed_node_active_count;
  EXPECT_EQ(TypedNode::Process(ctx, stage, context, 1), 1);
  EXPECT_EQ(At(Block(0), 0), 7.0f);
  EXPECT_EQ(float(stage->last_gain), 0.375f);
  EXPECT_EQ(float(stage->start_gain), 0.5f);
  EXPECT_EQ(uint32_t(*g_typed_node_active_count), active);
}

TEST_F(OutputStageTest, StartAndStopFlagsForceSilentEnds) {
  Start();
  stage->start_gain = 0.8f;
  stage->target_gain = 0.8f;
  stage->last_gain = 0.8f;
  Ctx()->start_flag = 1;
  Interval(2, 1);
  Run();
  EXPECT_EQ(float(stage->start_gain), 0.8f);  // took the target at the interval's last block
  EXPECT_EQ(At(Block(0), 0), 0.5f * 0.8f);
  Ctx()->start_flag = 0;
  Ctx()->stop_flag = 1;
  Interval(2, 1);
  Run();
  EXPECT_EQ(float(stage->target_gain), 0.0f);
  EXPECT_EQ(float(stage->last_gain), 0.4f);  // 0.8 + (0 - 0.8) x 0.5
}

TEST_F(OutputStageTest, ImmediateGainMovesInTheFirstBlockOnly) {
  Start();
  stage->immediate_gain = 1;
  stage->start_gain = 0.0f;
  TypedNode::SetGain(ctx, stage, 0.5f);
  Interval(2, 0);
  Run();
  EXPECT_EQ(At(Block(0), 0), 0.0f);
  EXPECT_GT(At(Block(0), 255), 0.24f);
  Interval(2, 1);
  Run();
  EXPECT_EQ(At(Block(0), 0), 0.25f);
  EXPECT_EQ(At(Block(0), 255), 0.25f);
}

TEST_F(OutputStageTest, EndedPlayerCountsItsLastBlockThenGoesSilentOnce) {
  // 256 frames, not looping: the first block reaches the end and still sounds.
  player->pcm.loop = 0;
  player->pcm.data_size = 256u * 4;
  Start();
  stage->start_gain = stage->target_gain = 1.0f;
  stage->last_gain = 1.0f;
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(uint32_t(*g_typed_node_active_count), 1u);
  EXPECT_EQ(uint32_t(*g_active_node_count), 1u);
  EXPECT_EQ(stage->source_active, 0);
  Fill(Block(0), 512, 3.0f);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(At(Block(1), 255), 0.0f);
  EXPECT_EQ(stage->base.block_cleared, 1);
  EXPECT_EQ(uint32_t(*g_typed_node_active_count), 0u);
  EXPECT_EQ(uint32_t(*g_active_node_count), 0u);
  // Cleared once: a silent stage then leaves its blocks alone.
  Fill(Block(0), 512, 3.0f);
  Run();
  EXPECT_EQ(At(Block(0), 0), 3.0f);
}

TEST_F(OutputStageTest, ControlOperations) {
  InstallSoundRecorders();
  TypedNode::SetGain(ctx, stage, 2.0f);
  EXPECT_EQ(g_test_traces.count.load(), 0u);
  TypedNode::SetGain(ctx, stage, std::numeric_limits<float>::quiet_NaN());
  TypedNode::SetGain(ctx, stage, std::numeric_limits<float>::infinity());
  EXPECT_EQ(g_test_traces.count.load(), 2u);
  EXPECT_TRUE(std::isinf(float(stage->target_gain)));

  // An entry index past the table changes nothing.
  TypedNode::LinkInput(stage, 0, 3, 40);
  TypedNode::LinkInput(stage, 1, 3, 48);
  EXPECT_EQ(uint32_t(stage->entries[0].code), 3u);
  EXPECT_EQ(uint32_t(stage->reserved_44), 0u);
  EXPECT_EQ(uint32_t(*vos::GuestToHost<be<uint32_t>>(arena + 80)), 0u);

  // Stop with no player address (arena + offset = 0) still clears source active.
  stage->source_active = 1;
  Ctx()->object_arena = 0u;
  stage->source_offset = 0u;
  TypedNode::Stop(ctx, stage, context);
  EXPECT_EQ(stage->source_active, 0);
  Ctx()->object_arena = arena;

  uint32_t stats = Zeroed(32);
  auto* words = vos::GuestToHost<be<uint32_t>>(stats);
  TypedNode::Describe(stage, context, 0, 0);
  TypedNode::Describe(stage, context, 0, stats);
  EXPECT_EQ(uint32_t(words[0]), 1u);
  EXPECT_EQ(uint32_t(words[2]), 1u);
  EXPECT_EQ(uint32_t(words[3]), 0u);
  EXPECT_EQ(uint32_t(words[5]), 0u);

  stage->base.sounding = 1;
  *g_typed_node_active_count = 1u;
  uint32_t live = *g_live_dsp_objects;
  TypedNode::DeletingDestructor(ctx, stage, 0);
  EXPECT_EQ(uint32_t(*g_typed_node_active_count), 0u);
  EXPECT_EQ(uint32_t(*g_typed_node_count), 0u);
  EXPECT_EQ(uint32_t(*g_live_dsp_objects), live - 1);
}

}  // namespace
}  // namespace ozu::test
