#include <gtest/gtest.h>

#include <cmath>

#include "sound/common/sound_kinds.h"
#include "tests/game/sound/players/player_fixture.h"
#include "sound/streams/matrix_mix_node.h"
#include "sound/streams/output_stage.h"

namespace {

// A test source: a DSP object whose blocks hold channel c at value + c, answering its sound byte (+44) and keeping
// the audible flag it was told (+45) and how often it ran (+46).
struct TestSource {
  ozu::SoundDspObject base;
  vos::be<float> value;
  uint8_t sounds;
  uint8_t told_audible;
  uint8_t runs;
  uint8_t pad;
};
static_assert(sizeof(TestSource) == 48);

uint8_t TestSourceProcess(TestSource* self, uint32_t context, uint32_t audible) {
  auto* c = vos::GuestToHost<ozu::BlockContext>(context);
  uint32_t first = uint32_t(c->block_pool) + 4 * uint32_t(self->base.buffer_index);
  for (uint32_t ch = 0; ch < self->base.channel_count; ++ch) {
    auto* f = vos::GuestToHost<vos::be<float>>(first + ozu::kChannelBlockBytes * ch);
    for (uint32_t i = 0; i < 256; ++i) f[i] = float(self->value) + float(ch);
  }
  self->told_audible = uint8_t(audible);
  self->runs = uint8_t(self->runs + 1);
  return self->sounds;
}
void TestSourceNothing() {}

}  // namespace

VOS_GUEST_FUNCTION(TestSourceProcess);
VOS_GUEST_FUNCTION(TestSourceNothing);
VOS_GUEST_VTABLE(kTestMixSourceVTable, &vos::GuestEntry<&TestSourceNothing>,
                 &vos::GuestEntry<&ozu::SoundDspObject::AssignMemory>,
                 &vos::GuestEntry<&ozu::SoundDspObject::ReserveKernelScratch>, &vos::GuestEntry<&TestSourceNothing>,
                 &vos::GuestEntry<&TestSourceProcess>);

namespace ozu::test {
namespace {

class MatrixMixNodeTest : public PlayerTest {
 protected:
  static constexpr uint32_t kNodeOffset = 0x1000;

  MatrixMixNodeTest() {
    ResetMixPassCount();
    *g_matrix_node_count = 0u;
    *g_matrix_node_active_count = 0u;
    *g_active_node_count = 0u;
  }

  // Source i at arena offset 64 x i, `channels` channels of value.
  TestSource* Source(uint32_t i, uint32_t channels, float value, uint8_t sounds) {
    auto* s = vos::GuestToHost<TestSource>(arena + 64 * i);
    SoundDspObject::Construct(&s->base, 0, channels);
    s->base.table = kTestMixSourceVTable.guest();
    s->value = value;
    s->sounds = sounds;
    s->runs = 0;
    return s;
  }
  MatrixMixNode* Node(uint32_t a, uint32_t b, uint32_t c, uint32_t n) {
    return vos::GuestToHost<MatrixMixNode>(LayOutDspObject(arena + kNodeOffset, 0, a, b, c, n));
  }
  uint8_t Run(MatrixMixNode* node) {
    NextFrame();
    return uint8_t(MatrixMixNode::Process(ctx, node, context, 1));
  }
  float Out(MatrixMixNode* node, uint32_t channel, uint32_t i) {
    return At(pool + 4 * uint32_t(node->base.buffer_index) + kChannelBlockBytes * channel, i);
  }
};

TEST_F(MatrixMixNodeTest, SizesAndLayout) {
  struct Case {
    uint32_t a, b, c, n, size;
  } cases[] = {{0, 0, 0, 0, 64}, {1, 1, 1, 0, 80}, {2, 1, 1, 3, 112}, {4, 2, 2, 2, 240}, {8, 2, 2, 8, 448},
               {0x10001, 1, 1, 0, 80}};  // only the low 16 bits count
  for (const Case& c : cases) EXPECT_EQ(ComputeDspObjectSize(c.a, c.b, c.c, c.n), c.size) << c.a << c.n;

  MatrixMixNode* node = Node(2, 1, 2, 3);
  EXPECT_EQ(uint32_t(node->base.table), kMatrixMixNodeVTable.guest());
  EXPECT_EQ(uint32_t(node->base.object_code), 3u);
  EXPECT_EQ(uint32_t(node->base.kernel_table_offset), 56u);
  EXPECT_EQ(uint32_t(node->base.channel_count), 2u);
  EXPECT_EQ(uint32_t(node->base.kernel_count), 3u);
  EXPECT_EQ(uint32_t(node->source_link_offset), 24u);
  EXPECT_EQ(uint32_t(node->start_table_offset), 40u);
  EXPECT_EQ(uint32_t(node->target_table_offset), 56u);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(uint32_t(node->Entries()[i].code), kEmptyKernelEntry);
  for (uint32_t i = 0; i < 2; ++i) EXPECT_EQ(uint32_t(node->Links()[i].kind), 0xFFFFFFFFu);
  for (uint32_t g = 0; g < 4; ++g) EXPECT_EQ(float(node->TargetGains()[g]), 0.0f);
  EXPECT_EQ(uint32_t(*g_matrix_node_count), 1u);

  // No sources: both gain tables start where the links would, nothing past the entries is written.
  std::memset(vos::GuestToHost(arena + kNodeOffset), 0xAB, 128);
  MatrixMixNode* empty = Node(0, 2, 2, 1);
  EXPECT_EQ(uint32_t(empty->start_table_offset), 8u);
  EXPECT_EQ(uint32_t(empty->target_table_offset), 8u);
  EXPECT_EQ(*vos::GuestToHost<uint8_t>(arena + kNodeOffset + 64), 0xAB);

  MatrixMixNode::DeletingDestructor(ctx, node, 0);
  MatrixMixNode::DeletingDestructor(ctx, empty, 0);
  EXPECT_EQ(uint32_t(*g_matrix_node_count), 0u);
}

TEST_F(MatrixMixNodeTest, SettersCheckTheirIndices) {
  MatrixMixNode* node = Node(2, 2, 2, 1);
  g_test_traces.Clear();
  MatrixMixNode::SetSourceLink(ctx, node, 2, 2, 64);  // index = a
  EXPECT_EQ(g_test_traces.count.load(), 1u);
  EXPECT_EQ(uint32_t(node->Links()[1].kind), 0xFFFFFFFFu);
  MatrixMixNode::SetSourceLink(ctx, node, 1, 2, 64);
  EXPECT_EQ(uint32_t(node->Links()[1].kind), 2u);
  EXPECT_EQ(MatrixMixNode::SetEntry(node, 1, 3, 8), 0u);
  EXPECT_EQ(MatrixMixNode::SetEntry(node, 0, 3, 8), 1u);
  EXPECT_EQ(uint32_t(node->Entries()[0].state_offset), 8u);
  EXPECT_EQ(MatrixMixNode::SetGain(node, 1, 1, 0, 0.25f), 1u);
  EXPECT_EQ(float(node->TargetGains()[(1 * 2 + 1) * 2 + 0]), 0.25f);
  uint32_t gains = Zeroed(16);
  for (uint32_t i = 0; i < 4; ++i) vos::GuestToHost<be<float>>(gains)[i] = float(i + 1);
  EXPECT_EQ(MatrixMixNode::SetSourceGains(node, 0, gains), 1u);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(float(node->TargetGains()[i]), float(i + 1));
  EXPECT_EQ(float(node->TargetGains()[6]), 0.25f);  // the other source's untouched
  EXPECT_EQ(node->base.reserved_b, 1);
  MatrixMixNode::ClearConstructFlag(node);
  EXPECT_EQ(node->base.reserved_b, 0);
}

TEST_F(MatrixMixNodeTest, MemoryGoesToTheSourcesFirst) {
  Source(0, 1, 0.0f, 1);
  Source(1, 2, 0.0f, 1);
  MatrixMixNode* node = Node(3, 2, 2, 0);
  MatrixMixNode::SetSourceLink(ctx, node, 0, 2, 0);
  MatrixMixNode::SetSourceLink(ctx, node, 2, 2, 64);
  EXPECT_EQ(MatrixMixNode::AssignMemory(ctx, node, context, 8), 8u + 256 + 512 + 512);
  EXPECT_EQ(uint32_t(vos::GuestToHost<TestSource>(arena)->base.buffer_index), 8u);
  EXPECT_EQ(uint32_t(vos::GuestToHost<TestSource>(arena + 64)->base.buffer_index), 8u + 256);
  EXPECT_EQ(uint32_t(node->base.buffer_index), 8u + 256 + 512);
  EXPECT_EQ(MatrixMixNode::AssignMemory(ctx, node, context, 4000), 4000u);
  EXPECT_EQ(MatrixMixNode::WalkInputs(ctx, node, context, 5), 5u);
  EXPECT_EQ(node->base.scratch_reserved, 1);
}

// Two stereo sources into a stereo mix: the first block after they begin is silent but active, the next mixes them.
TEST_F(MatrixMixNodeTest, MixesFromTheBlockAfterTheSourcesBegin) {
  TestSource* s0 = Source(0, 2, 1.0f, 1);   // channels 1.0, 2.0
  TestSource* s1 = Source(1, 2, 10.0f, 1);  // channels 10.0, 11.0
  TestSource* s2 = Source(2, 2, 100.0f, 1);
  MatrixMixNode* node = Node(3, 2, 2, 0);
  MatrixMixNode::SetSourceLink(ctx, node, 0, 2, 0);
  MatrixMixNode::SetSourceLink(ctx, node, 1, 2, 64);
  MatrixMixNode::SetSourceLink(ctx, node, 2, 2, 128);
  MatrixMixNode::AssignMemory(ctx, node, context, 0);
  // Source 0 identity at 1.0 (plain add), source 1 cross-routed at 0.5 (scaled add), source 2 silent (gain 0.0).
  float g0[4] = {1.0f, 0.0f, 0.0f, 1.0f}, g1[4] = {0.0f, 0.5f, 0.5f, 0.0f};
  for (uint32_t g = 0; g < 4; ++g) {
    node->TargetGains()[g] = g0[g];
    node->StartGains()[g] = g0[g];
    node->TargetGains()[4 + g] = g1[g];
    node->StartGains()[4 + g] = g1[g];
  }
  EXPECT_EQ(Run(node), 1);
  EXPECT_EQ(Out(node, 0, 0), 0.0f);
  EXPECT_EQ(Out(node, 1, 255), 0.0f);
  EXPECT_EQ(uint32_t(*g_matrix_node_active_count), 1u);
  EXPECT_EQ(uint32_t(*g_active_node_count), 1u);
  EXPECT_EQ(uint32_t(node->base.frame_stamp), kInitialFrameStamp);  // the chain did not run
  EXPECT_EQ(s2->told_audible, 0);  // all its targets are below the threshold
  EXPECT_EQ(s0->told_audible, 1);

  EXPECT_EQ(Run(node), 1);
  EXPECT_EQ(Out(node, 0, 0), 1.0f + 0.5f * 11.0f);
  EXPECT_EQ(Out(node, 1, 17), 2.0f + 0.5f * 10.0f);
  EXPECT_EQ(uint32_t(node->base.frame_stamp), uint32_t(Ctx()->frame_stamp));
  EXPECT_EQ(GetMixPassCount(), 2u);

  // The same frame again: the stored flag, nothing pulled, nothing counted.
  uint8_t runs = s0->runs;
  EXPECT_EQ(MatrixMixNode::Process(ctx, node, context, 1), 1u);
  EXPECT_EQ(s0->runs, runs);
  EXPECT_EQ(GetMixPassCount(), 2u);

  // Every source falls silent: the chain runs once more over a cleared mix, then the node is idle.
  s0->sounds = s1->sounds = s2->sounds = 0;
  EXPECT_EQ(Run(node), 0);
  EXPECT_EQ(Out(node, 0, 0), 0.0f);
  EXPECT_EQ(uint32_t(node->base.frame_stamp), uint32_t(Ctx()->frame_stamp));
  EXPECT_EQ(uint32_t(*g_matrix_node_active_count), 0u);
  EXPECT_EQ(uint32_t(*g_active_node_count), 0u);
  EXPECT_EQ(Run(node), 0);
  EXPECT_NE(uint32_t(node->base.frame_stamp), uint32_t(Ctx()->frame_stamp));
}

TEST_F(MatrixMixNodeTest, GainsRampAcrossTheIntervalAndCatchUpOnItsLastBlock) {
  Source(0, 1, 1.0f, 1);
  MatrixMixNode* node = Node(1, 1, 1, 0);
  MatrixMixNode::SetSourceLink(ctx, node, 0, 2, 0);
  MatrixMixNode::AssignMemory(ctx, node, context, 0);
  MatrixMixNode::SetGain(node, 0, 0, 0, 1.0f);  // start 0.0, target 1.0
  Interval(4, 0);
  Run(node);  // the node becomes active
  Interval(4, 1);
  Run(node);
  // Block 1 of 4 ramps from 0.25 to 0.5.
  EXPECT_FLOAT_EQ(Out(node, 0, 0), 0.25f);
  EXPECT_FLOAT_EQ(Out(node, 0, 128), 0.375f);
  EXPECT_EQ(float(node->StartGains()[0]), 0.0f);
  Interval(4, 3);
  Run(node);
  EXPECT_FLOAT_EQ(Out(node, 0, 0), 0.75f);
  EXPECT_EQ(float(node->StartGains()[0]), 1.0f);  // the next interval starts from the reached value
  // A start flag begins the interval from silence, a stop flag ends it there.
  Interval(4, 0);
  Ctx()->stop_flag = 1;
  Run(node);
  EXPECT_FLOAT_EQ(Out(node, 0, 0), 1.0f);
  EXPECT_FLOAT_EQ(Out(node, 0, 128), 0.875f);
  EXPECT_EQ(float(node->TargetGains()[0]), 0.0f);
}

TEST_F(MatrixMixNodeTest, UnconnectedNodeStaysClearedAndIdle) {
  MatrixMixNode* node = Node(2, 1, 2, 0);
  MatrixMixNode::AssignMemory(ctx, node, context, 0);
  Fill(Block(0), 256, 3.0f);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Run(node), 0);
  EXPECT_EQ(At(Block(0), 0), 0.0f);
  EXPECT_EQ(uint32_t(node->base.frame_stamp), kInitialFrameStamp);
  EXPECT_EQ(uint32_t(*g_matrix_node_active_count), 0u);
}

// A mono source in a node that takes two channels from each: only the channel the source has is read.
TEST_F(MatrixMixNodeTest, SourceWithFewerChannelsIsReadOnlyAsFarAsItGoes) {
  Source(0, 1, 1.0f, 1);
  MatrixMixNode* node = Node(1, 2, 1, 0);
  MatrixMixNode::SetSourceLink(ctx, node, 0, 2, 0);
  MatrixMixNode::AssignMemory(ctx, node, context, 0);  // source block 0, node block 1
  MatrixMixNode::SetGain(node, 0, 0, 0, 1.0f);
  MatrixMixNode::SetGain(node, 0, 1, 0, 1.0f);
  node->StartGains()[0] = 1.0f;
  node->StartGains()[1] = 1.0f;
  Run(node);
  Run(node);
  EXPECT_EQ(Out(node, 0, 0), 1.0f);
}

}  // namespace
}  // namespace ozu::test

namespace ozu::test {
namespace {

// More sources than a fixed table of sounded flags would hold: every one is heard.
TEST_F(MatrixMixNodeTest, EverySourceOfALargeNodeIsMixed) {
  constexpr uint32_t kSources = 600;
  Source(0, 1, 0.5f, 1);
  uint32_t bytes = ComputeDspObjectSize(kSources, 1, 1, 0);
  uint32_t at = Zeroed(bytes);
  auto* node = vos::GuestToHost<MatrixMixNode>(LayOutDspObject(at, 0, kSources, 1, 1, 0));
  for (uint32_t i = 0; i < kSources; ++i) {
    MatrixMixNode::SetSourceLink(ctx, node, i, 2, 0);  // all the same source, arena offset 0
    MatrixMixNode::SetGain(node, i, 0, 0, 1.0f);
    node->StartGains()[i] = 1.0f;
  }
  // The node lies outside the arena: its links still count from the context's arena.
  MatrixMixNode::AssignMemory(ctx, node, context, 0);
  Run(node);
  Run(node);
  EXPECT_EQ(At(pool + 4 * uint32_t(node->base.buffer_index), 7), 300.0f);
}

}  // namespace
}  // namespace ozu::test

namespace ozu::test {
namespace {

// A source that is itself a matrix mix node (a node of several voices among a sum's sources) is processed while
// its parent pulls its sources: the parent still hears the sources it pulled before it, whatever the inner node's
// own sources did.
TEST_F(MatrixMixNodeTest, ANestedNodeLeavesItsParentsSourcesAlone) {
  constexpr uint32_t kInnerOffset = 0x800;
  Source(0, 1, 1.0f, 1);   // sounding, pulled before the inner node
  Source(1, 1, 10.0f, 0);  // the inner node's only source, silent
  auto* inner = vos::GuestToHost<MatrixMixNode>(LayOutDspObject(arena + kInnerOffset, 0, 1, 1, 1, 0));
  MatrixMixNode::SetSourceLink(ctx, inner, 0, 2, 64);
  MatrixMixNode::SetGain(inner, 0, 0, 0, 1.0f);
  MatrixMixNode* node = Node(2, 1, 1, 0);
  MatrixMixNode::SetSourceLink(ctx, node, 0, 2, 0);
  MatrixMixNode::SetSourceLink(ctx, node, 1, uint32_t(DspObjectKind::kMatrixMixNode), kInnerOffset);
  for (uint32_t i = 0; i < 2; ++i) {
    MatrixMixNode::SetGain(node, i, 0, 0, 1.0f);
    node->StartGains()[i] = 1.0f;
  }
  MatrixMixNode::AssignMemory(ctx, node, context, 0);
  Run(node);
  EXPECT_EQ(Run(node), 1);
  EXPECT_EQ(Out(node, 0, 0), 1.0f);
  EXPECT_EQ(Out(node, 0, 255), 1.0f);
}

}  // namespace
}  // namespace ozu::test
