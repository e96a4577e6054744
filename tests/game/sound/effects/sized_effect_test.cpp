/*
 * Drives the control-rate effect classes through their guest tables and checks the placement of
 * their blocks, their links, the gains they write into the matrix node, the state they cache and
 * the release. The usual path is to write a block, add it, call Finish, then Start and Process,
 * and read back gains, slot words or the node's call log. Input and target numbers in a block are
 * positions in the child table, with -1 for no link. Many tests plant a marker in a cached word:
 * if it reaches the node, the effect reused its cache. The last test runs a real mix over audio
 * blocks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "sound/common/run_context.h"
#include "sound/common/sound_kinds.h"
#include "tests/game/sound/effects/effect_fixture.h"
#include "sound/kernels/controllers/controller_base.h"
#include "vos/memory/guest_heap.h"

namespace ozu::test {
namespace {

// NaN compares unequal even to itself, so a cached NaN position counts as new on every update.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// The flags a target must report before class 1 links to it.
constexpr uint32_t kStrictTarget = TypeLayout1 | kTypeMixTarget;

// A block: `operands`, then the counts, the input links and the outputs.
BlockWriter Block(std::initializer_list<float> operands, std::vector<int32_t> inputs,
                  std::vector<std::pair<int32_t, float>> outputs) {
  BlockWriter b;
  for (float f : operands) b.Const(f);
  b.U(uint32_t(inputs.size())).U(uint32_t(outputs.size()));
  for (int32_t i : inputs) b.I(i);
  for (auto [target, level] : outputs) b.Out(target, level);
  return b;
}

TEST(FastSqrtTest, Values) {
  struct Case {
    float v, root;
  } cases[] = {{0.25f, 0.5f},          {0.75f, 0.8660254f}, {0.5f, 0.70710677f}, {2.0f, 1.4142135f},
               {1.0f, 1.0f},           {0.0f, 0.0f},        {-0.0f, 0.0f},       {-1.0f, 0.0f},
               {1e-30f, 1e-15f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(FastSqrt(c.v), c.root) << c.v;
  // EXPECT_FLOAT_EQ takes -0 and +0 as equal, so the sign needs a check of its own.
  EXPECT_FALSE(std::signbit(FastSqrt(-0.0f)));
  EXPECT_TRUE(std::isnan(FastSqrt(kNaN)));
}

using SizedEffectTest = EffectTest;

TEST_F(SizedEffectTest, PlacementAndSizes) {
  // Two effects back to back: the second block starts where the first placement said.
  SizedEffect* gain = AddEffect(1, Block({1.0f}, {-1, -1}, {{-1, 1}, {-1, 1}, {-1, 1}}));
  SizedEffect* pan = AddEffect(2, Block({1.0f, 0.0f}, {-1, -1}, {{-1, 1}, {-1, 1}, {-1, 1}}));
  // The block is 20 words: the identifier, 3 for the operand, 2 counts, 2 links and 3 outputs of 4
  // words each, which makes 80 bytes.
  EXPECT_EQ(next_block_[0], records_ + 80);
  EXPECT_EQ(uint32_t(gain->base.record_offset), 0u);
  // 4 bytes of identifier, 12 of operand and 8 of counts come before the links; two links of 4
  // bytes then put the outputs at 32.
  EXPECT_EQ(uint32_t(gain->links_offset), 24u);
  EXPECT_EQ(uint32_t(gain->outputs_offset), 32u);
  EXPECT_EQ(uint32_t(pan->base.record_offset), 80u);
  // The offsets count from the start of the record area, not of the block. The second operand adds
  // 12 bytes to the 24 of the gain effect.
  EXPECT_EQ(uint32_t(pan->links_offset), 80u + 36);

  // Placing an effect again simply overwrites its object offset, so one effect can be tried at
  // several offsets.
  auto place = [&](SizedEffect* e, uint32_t offset) {
    return CallVirtual<uint32_t>(ctx, vos::HostToGuest(e), SoundModuleSlot::PlaceState, offset);
  };
  EXPECT_EQ(place(gain, 1000), 1128u);  // 56 + 8 x (2 + 3 + 3) = 120, raised to 128
  EXPECT_EQ(uint32_t(gain->object_offset), 1000u);
  EXPECT_EQ(place(pan, 1000), 1144u);  // 56 + 8 x (2 + 3 + 6) = 144

  struct Case {
    uint32_t k, slot_bytes, operands;
  } cases[] = {{1, 0, 1},  {2, 16, 2}, {5, 12, 1}, {7, 32, 9},  {8, 104, 7},
               {9, 208, 13}, {10, 0, 1}, {11, 0, 2}, {12, 0, 1}};
  for (const Case& c : cases) {
    // The operand count must be right for each class, or AddEffect reports that the block was
    // measured differently.
    std::vector<float> zeros(c.operands, 0.0f);
    BlockWriter b;
    for (float f : zeros) b.Const(f);
    b.U(0).U(1).Out(-1, 1.0f);
    SizedEffect* e = AddEffect(c.k, b);
    EXPECT_EQ(Call(e, SoundModuleSlot::SlotSize), c.slot_bytes) << c.k;
    const EffectShape& s = kEffectShapes[c.k];
    // The expected size comes from the class's rows and columns, for one output and no inputs.
    EXPECT_EQ(place(e, 16), 16 + ComputeDspObjectSize(1, s.rows, s.columns, 0)) << c.k;
  }
}

TEST_F(SizedEffectTest, NineInputsLeaveTheEffectInert) {
  SizedEffect* pan = AddEffect(2, Block({1.0f, 0.5f}, {-1, -1, -1, -1, -1, -1, -1, -1, -1}, {{-1, 1}}));
  Finish();  // places the effect at 0: it takes no room
  // Every attempt to use the effect reports the excess of inputs once: here the placement by
  // Finish, later the direct placement and the start.
  EXPECT_EQ(TakeTraces().size(), 1u);
  // Returning 64 unchanged means that no room was taken, although the offset itself is still
  // stored.
  EXPECT_EQ(CallVirtual<uint32_t>(ctx, vos::HostToGuest(pan), SoundModuleSlot::PlaceState, 64u), 64u);
  EXPECT_EQ(uint32_t(pan->object_offset), 64u);
  EXPECT_EQ(TakeTraces().size(), 1u);
  // Back to the start of the state area, so that the marker bytes below lie inside it.
  pan->object_offset = 0u;
  // With no room taken, the state area is just the 16 spare bytes that Finish adds, and the marker
  // fills them exactly. A node laid out here would overwrite it.
  std::memset(vos::GuestToHost(NodeAddress(pan)), 0xCD, 16);
  Start(pan);
  EXPECT_EQ(TakeTraces().size(), 1u);
  // The state is still set up; nothing is laid out, linked, written or destroyed.
  EXPECT_EQ(SlotWord(pan, 0), -1.0f);
  EXPECT_EQ(SlotWord(pan, 1), 0.0f);
  EXPECT_EQ(SlotWord(pan, 2), kEffectStartingGain);
  Process(pan);
  Release(pan);
  EXPECT_EQ(*vos::GuestToHost<uint8_t>(NodeAddress(pan) + 4), 0xCD);
  EXPECT_EQ(uint32_t(*g_matrix_node_count), 0u);
  EXPECT_EQ(SlotWord(pan, 1), 0.0f);  // the position was never read into it
  // Without a node the effect offers no source, so the kind is all ones; a working effect answers
  // 3.
  EXPECT_EQ(CallVirtual<uint32_t>(ctx, vos::HostToGuest(pan), SoundModuleSlot::SourceKind, instance_), 0xFFFFFFFFu);
}

// An output is linked when its target reports both the mix-target bit and the layout its class
// wants. Class 1 shows that either bit alone is not enough, while class 2 links without either.
TEST_F(SizedEffectTest, LinkUpVariants) {
  struct Case {
    uint32_t k;
    uint32_t flags;
    bool linked;
  } cases[] = {
      {1, TypeLayout1 | kTypeMixTarget, true},  {1, TypeLayout1, false},
      {1, kTypeMixTarget, false},               {5, TypeLayout1 | kTypeMixTarget, false},
      {5, TypeLayout2 | kTypeMixTarget, true},  {7, TypeLayout2 | kTypeMixTarget, true},
      {10, TypeLayout5 | kTypeMixTarget, true}, {11, TypeLayout5 | kTypeMixTarget, true},
      {12, TypeLayout5 | kTypeMixTarget, false}, {12, TypeLayout6 | kTypeMixTarget, true},
      {8, TypeLayout2 | kTypeMixTarget, true},  {8, TypeLayout5 | kTypeMixTarget, false},
      {9, TypeLayoutExtra | kTypeMixTarget, true}, {9, TypeLayout2 | kTypeMixTarget, false},
      {2, 0, true},  // the plain variant asks nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "class " << c.k << " flags " << std::hex << c.flags);
    // All cases run inside one test, so the lists are emptied by hand. With the cursor back at 0,
    // the next block overwrites the last one.
    EffectTest::TearDown();
    children_.clear();
    effects_.clear();
    next_block_.clear();
    cursor_ = 0;
    int32_t source = AddChild({.out_kind = 18, .out_offset = 96});
    int32_t target = AddChild({.flags = c.flags, .kind = 2, .offset = 320});
    // The header is 12 bytes plus 12 for each operand, so dividing by 12 and taking off 1 gives
    // the count: 24 bytes mean 1 operand, 120 mean 9.
    std::vector<float> operands(kEffectShapes[c.k].header / 12 - 1, 1.0f);
    BlockWriter b;
    for (float f : operands) b.Const(f);
    // The unlinked entry sits in the middle of both lists, which shows that the links after it
    // keep their own index.
    b.U(3).U(3).I(source).I(-1).I(source).Out(target, 1.0f).Out(-1, 1.0f).Out(target, 0.5f);
    SizedEffect* e = AddEffect(c.k, b);
    Finish();
    // Init and Connect are called apart so that traces of the set-up can be dropped and just those
    // of linking are counted.
    Init(e);
    TakeTraces();
    Connect(e);
    MatrixMixNode* node = Node(e);
    EXPECT_EQ(uint32_t(node->Entries()[0].code), 18u);
    EXPECT_EQ(uint32_t(node->Entries()[0].state_offset), 96u);
    EXPECT_EQ(uint32_t(node->Entries()[1].code), kEmptyKernelEntry);
    EXPECT_EQ(uint32_t(node->Entries()[2].code), 18u);
    EXPECT_EQ(uint32_t(node->Links()[1].kind), 0xFFFFFFFFu);
    // Outputs 0 and 2 name the same target and must be treated alike; a refused one keeps the
    // empty kind and offset 0.
    for (uint32_t j : {0u, 2u}) {
      EXPECT_EQ(uint32_t(node->Links()[j].kind), c.linked ? 2u : 0xFFFFFFFFu) << j;
      EXPECT_EQ(uint32_t(node->Links()[j].source_offset), c.linked ? 320u : 0u) << j;
    }
    EXPECT_EQ(TakeTraces().size(), c.linked ? 0u : 2u);  // one per refused output
    EXPECT_EQ(TakeAssertions(), 0u);
    // Unconnected outputs are written all the same.
    Process(e);
    // Looks at output 1, which has no target. Two corner cells are added because one may rightly
    // be 0: at position 1.0 class 2 sends everything to its second column.
    EXPECT_NE(Gain(e, 1, 0, 0) + Gain(e, 1, kEffectShapes[c.k].rows - 1, kEffectShapes[c.k].columns - 1), 0.0f);
  }
}

// The link table holds one child, so 5, -2 and 7 all lie outside it. Unlike -1, which means no
// link and passes quietly, these are reported, and linking goes on with the next entry.
TEST_F(SizedEffectTest, BadLinkIndicesAreReportedAndStandForTheirConstant) {
  int32_t child = AddChild({.value = 9.0f, .flags = kStrictTarget});
  BlockWriter b;
  b.I(5).U(0).U(std::bit_cast<uint32_t>(0.5f));  // level: a link outside the table, constant 0.5
  b.U(2).U(2).I(-2).I(child).Out(7, 1.0f).Out(child, 1.0f);
  SizedEffect* e = AddEffect(1, b);
  Finish();
  Start(e);
  EXPECT_EQ(TakeAssertions(), 2u);  // input -2, target 7
  EXPECT_EQ(uint32_t(Node(e)->Entries()[1].code), 17u);
  EXPECT_EQ(uint32_t(Node(e)->Links()[0].kind), 0xFFFFFFFFu);
  EXPECT_EQ(uint32_t(Node(e)->Links()[1].kind), 3u);
  // The level is read on each update, so its bad link is reported here and not while connecting.
  // The constant 0.5 times output level 1 is the gain.
  Process(e);
  EXPECT_EQ(TakeAssertions(), 1u);
  EXPECT_EQ(Gain(e, 0, 0, 0), 0.5f);
  // The child's 9.0 was never asked for, so the bad operand link did not fall on a neighbouring
  // entry.
  EXPECT_TRUE(Child(child).selectors.empty());
}

TEST_F(SizedEffectTest, SingleGainWritesLevelTimesOutputLevel) {
  int32_t level = AddChild({.value = 0.5f});
  BlockWriter b;
  b.Linked(level, 7).U(0).U(2).Out(-1, 1.0f).Out(-1, 0.25f);
  SizedEffect* e = AddEffect(1, b);
  SizedEffect* none = AddEffect(1, Block({1.0f}, {}, {}));
  Finish();
  Start(e);
  Start(none);
  RecordNodeCalls(e);
  for (int update = 0; update < 2; ++update) Process(e);
  // Class 1 caches nothing: the second update writes the same gains again, 0.5 x 1 and 0.5 x 0.25
  // = 0.125.
  EXPECT_EQ(NodeCalls(), (std::vector<std::string>{"gain 0 0 0 0.5", "gain 1 0 0 0.125", "gain 0 0 0 0.5",
                                                   "gain 1 0 0 0.125"}));
  // The selector from the operand reaches the child, once for each update and not once for each
  // output.
  EXPECT_EQ(Child(level).selectors, (std::vector<uint32_t>{7, 7}));
  RecordNodeCalls(none);
  Process(none);
  EXPECT_TRUE(NodeCalls().empty());
}

TEST_F(SizedEffectTest, PanGains) {
  struct Case {
    float x, left, right;
  } cases[] = {{0.0f, kEffectStartingGain, kEffectStartingGain},
               {-1.0f, 1.0f, 0.0f},
               {1.0f, 0.0f, 1.0f},
               {3.0f, 0.0f, 1.4142135f},
               {0.5f, 0.5f, 0.8660254f}};
  for (const Case& c : cases) {
    // A fresh effect for each case starts from its initial cache. At x = 0, which is the cached
    // starting position, the starting gains are used as they are.
    SizedEffect* e = AddEffect(2, Block({2.0f, c.x}, {}, {{-1, 0.5f}}));
    Finish();
    Start(e);
    Process(e);
    EXPECT_FLOAT_EQ(Gain(e, 0, 0, 0), c.left) << c.x;
    EXPECT_FLOAT_EQ(Gain(e, 0, 0, 1), c.right) << c.x;
  }
}

TEST_F(SizedEffectTest, PanRecomputesOnlyOnANewPosition) {
  int32_t position = AddChild({.value = 0.5f});
  BlockWriter b;
  b.Const(1.0f).Linked(position, 0).U(0).U(3).Out(-1, 1.0f).Out(-1, 0.5f).Out(-1, 0.0f);
  SizedEffect* e = AddEffect(2, b);
  Finish();
  Start(e);
  RecordNodeCalls(e);
  Process(e);
  EXPECT_EQ(NodeCalls(), (std::vector<std::string>{"gain 0 0 0 0.5", "gain 0 0 1 0.866025", "gain 1 0 0 0.25",
                                                   "gain 1 0 1 0.433013", "gain 2 0 0 0", "gain 2 0 1 0"}));
  // A marker in the cache shows whether the next update recomputes.
  SetSlotWord(e, 2, std::bit_cast<uint32_t>(4.0f));
  Process(e);
  // The position is still 0.5, as cached, so the planted 4.0 times output level 1 goes straight to
  // the node.
  EXPECT_EQ(Gain(e, 0, 0, 0), 4.0f);
  Child(position).value = kNaN;
  for (int update = 0; update < 2; ++update) {
    SetSlotWord(e, 2, std::bit_cast<uint32_t>(4.0f));
    Process(e);
    // The marker is gone on both updates, which shows that a NaN position is computed again each
    // time.
    EXPECT_TRUE(std::isnan(Gain(e, 0, 0, 0)));
    EXPECT_TRUE(std::isnan(Gain(e, 1, 0, 1)));
  }
  // A number after NaN brings the gains back: both are again computed from the position, here the
  // root of 0.5.
  Child(position).value = 0.0f;
  Process(e);
  EXPECT_FLOAT_EQ(Gain(e, 0, 0, 0), 0.70710677f);
  EXPECT_EQ(SlotWordBits(e, 0), std::bit_cast<uint32_t>(-1.0f));
}

TEST_F(SizedEffectTest, BalanceClampsBeforeItCompares) {
  int32_t position = AddChild({.value = -5.0f});
  BlockWriter b;
  b.Linked(position, 0).U(0).U(1).Out(-1, 2.0f);
  SizedEffect* e = AddEffect(5, b);
  Finish();
  Start(e);
  EXPECT_EQ(SlotWord(e, 0), 0.0f);
  EXPECT_EQ(SlotWord(e, 1), kEffectStartingGain);
  RecordNodeCalls(e);
  Process(e);
  // -5 is clamped to -1, so the first channel gets 1 x 2 and the second 0. Class 5 has one column,
  // and its two channels are the rows.
  EXPECT_EQ(NodeCalls(), (std::vector<std::string>{"gain 0 0 0 2", "gain 0 1 0 0"}));
  EXPECT_EQ(SlotWord(e, 0), -1.0f);
  SetSlotWord(e, 1, std::bit_cast<uint32_t>(4.0f));
  Child(position).value = -2.0f;
  Process(e);
  EXPECT_EQ(Gain(e, 0, 0, 0), 8.0f);  // -2 clamps to the cached -1: nothing recomputed
  Child(position).value = 0.5f;
  Process(e);
  // At 0.5 the roots are 0.5 and 0.866, doubled by the output level.
  EXPECT_FLOAT_EQ(Gain(e, 0, 0, 0), 1.0f);
  EXPECT_FLOAT_EQ(Gain(e, 0, 1, 0), 1.7320508f);
  Child(position).value = 7.0f;
  // 7 is clamped to 1, which gives 0 and 1 x 2. Class 2, given a position above 1, would let the
  // gain go past 1 instead.
  Process(e);
  EXPECT_FLOAT_EQ(Gain(e, 0, 0, 0), 0.0f);
  EXPECT_FLOAT_EQ(Gain(e, 0, 1, 0), 2.0f);
}

// Position 0 equals the one in the fresh slot, so nothing is computed and both channels show the
// starting gain times the level of 2.
TEST_F(SizedEffectTest, BalanceStartsFromTheStartingGain) {
  SizedEffect* e = AddEffect(5, Block({0.0f}, {}, {{-1, 2.0f}}));
  Finish();
  Start(e);
  Process(e);
  EXPECT_EQ(Gain(e, 0, 0, 0), 2.0f * kEffectStartingGain);
  EXPECT_EQ(Gain(e, 0, 1, 0), 2.0f * kEffectStartingGain);
}

TEST_F(SizedEffectTest, StereoPairPanner) {
  int32_t right_pan = AddChild({.value = 0.5f});
  BlockWriter b;
  // Level 2 times output level 0.5 is 1, so output 0 shows the cached gains directly. The other
  // output, at level 0, is still written.
  b.Const(2.0f).Const(-0.5f).Linked(right_pan, 0).U(0).U(2).Out(-1, 0.5f).Out(-1, 0.0f);
  SizedEffect* e = AddEffect(6, b);
  Finish();
  Start(e);
  RecordNodeCalls(e);
  Process(e);  // the stored pans: the identity routing stays
  EXPECT_EQ(NodeCalls(), (std::vector<std::string>{"gain 0 0 0 1", "gain 0 0 1 0", "gain 0 1 0 0", "gain 0 1 1 1",
                                                   "gain 1 0 0 0", "gain 1 0 1 0", "gain 1 1 0 0", "gain 1 1 1 0"}));
  struct Case {
    float pan, left, right;
  } cases[] = {{-1.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 1.0f}, {0.0f, 0.70710677f, 0.70710677f},
               {0.5f, 0.5f, 0.8660254f}, {2.0f, 0.0f, 1.2247449f}};
  // Just the second channel's pan changes, so its row is computed anew each time. At 2 the left
  // term is negative and gives 0, while the right one is the root of 1.5, so pans are not clamped
  // here either.
  for (const Case& c : cases) {
    Child(right_pan).value = c.pan;
    Process(e);
    EXPECT_FLOAT_EQ(Gain(e, 0, 1, 0), c.left) << c.pan;
    EXPECT_FLOAT_EQ(Gain(e, 0, 1, 1), c.right) << c.pan;
    EXPECT_EQ(SlotWord(e, 0), -0.5f);  // the other channel's pan and gains untouched
    EXPECT_EQ(SlotWord(e, 2), 1.0f);
    EXPECT_EQ(SlotWord(e, 3), 0.0f);
  }
}

// Class 10 and class 12 write a scaled diagonal. Class 11 spreads five channels over six columns,
// and column 3 takes its second operand instead of a direct channel.
TEST_F(SizedEffectTest, PassThroughMatrices) {
  SizedEffect* five = AddEffect(10, Block({0.5f}, {}, {{-1, 2.0f}}));
  SizedEffect* side = AddEffect(11, Block({1.0f, 0.25f}, {}, {{-1, 2.0f}, {-1, 0.0f}}));
  SizedEffect* six = AddEffect(12, Block({1.0f}, {}, {{-1, 3.0f}}));
  SizedEffect* empty = AddEffect(12, Block({1.0f}, {}, {}));
  Finish();
  for (SizedEffect* e : {five, side, six, empty}) Start(e);
  for (SizedEffect* e : {five, side, six}) Process(e);
  for (uint32_t r = 0; r < 5; ++r)
    for (uint32_t c = 0; c < 5; ++c) EXPECT_EQ(Gain(five, 0, r, c), r == c ? 1.0f : 0.0f) << r << c;
  for (uint32_t r = 0; r < 6; ++r)
    for (uint32_t c = 0; c < 6; ++c) EXPECT_EQ(Gain(six, 0, r, c), r == c ? 3.0f : 0.0f) << r << c;
  // The column for each of the five rows; it steps over 3, so rows 3 and 4 go to columns 4 and 5.
  const uint32_t direct[5] = {0, 1, 2, 4, 5};
  for (uint32_t j = 0; j < 2; ++j)
    for (uint32_t r = 0; r < 5; ++r)
      for (uint32_t c = 0; c < 6; ++c) {
        // Column 3 holds 0.25 in every row and for both outputs, even the one at level 0: the
        // output level scales the direct cells and not this one.
        float expected = c == 3 ? 0.25f : c == direct[r] ? (j == 0 ? 2.0f : 0.0f) : 0.0f;
        EXPECT_EQ(Gain(side, j, r, c), expected) << j << r << c;
      }
  RecordNodeCalls(empty);
  Process(empty);
  EXPECT_TRUE(NodeCalls().empty());
}

TEST_F(SizedEffectTest, CoefficientMatrix) {
  int32_t unread = AddChild({.value = 100.0f});
  BlockWriter b;
  // The first operand is linked to a child that answers 100. Class 7 does not ask for it, so
  // neither the log nor the selectors may show it.
  b.Linked(unread, 0);
  for (float c : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f}) b.Const(c);
  b.U(0).U(2).Out(-1, 2.0f).Out(-1, -1.0f);
  SizedEffect* e = AddEffect(7, b);
  BlockWriter nan_block;
  nan_block.Const(0.0f).Const(kNaN);
  // With the two operands above this makes the nine that class 7 parses.
  for (int k = 0; k < 7; ++k) nan_block.Const(1.0f);
  nan_block.U(0).U(0);
  SizedEffect* no_outputs = AddEffect(7, nan_block);
  Finish();
  Start(e);
  Start(no_outputs);
  RecordNodeCalls(e);
  Process(e);
  // The whole 4 by 2 matrix goes over in one call for each output, every coefficient times that
  // output's level.
  EXPECT_EQ(NodeCalls(), (std::vector<std::string>{"gains 0 2 4 6 8 10 12 14 16", "gains 1 -1 -2 -3 -4 -5 -6 -7 -8"}));
  EXPECT_TRUE(Child(unread).selectors.empty());
  // The slot keeps the coefficients before scaling by any output level.
  for (uint32_t k = 0; k < 8; ++k) EXPECT_EQ(SlotWord(e, k), float(k + 1));
  // No outputs: the state is still kept, and a NaN coefficient is stored again on every update.
  RecordNodeCalls(no_outputs);
  for (int update = 0; update < 2; ++update) {
    // Zeroing the word first makes the NaN found afterwards proof of a new store.
    SetSlotWord(no_outputs, 0, 0u);
    Process(no_outputs);
    EXPECT_TRUE(std::isnan(SlotWord(no_outputs, 0)));
    EXPECT_EQ(SlotWord(no_outputs, 7), 1.0f);
  }
  EXPECT_TRUE(NodeCalls().empty());
}

TEST_F(SizedEffectTest, ReleaseDestroysTheNodeOnce) {
  SizedEffect* e = AddEffect(1, Block({1.0f}, {}, {{-1, 1.0f}}));
  Finish();
  Start(e);
  EXPECT_EQ(uint32_t(*g_matrix_node_count), 1u);
  EXPECT_EQ(CallVirtual<uint32_t>(ctx, vos::HostToGuest(e), SoundModuleSlot::SourceKind, instance_), 3u);
  EXPECT_EQ(CallVirtual<uint32_t>(ctx, vos::HostToGuest(e), SoundModuleSlot::SourceOffset, instance_),
            uint32_t(e->object_offset));
  Release(e);
  EXPECT_EQ(uint32_t(*g_matrix_node_count), 0u);
  // A second release must find nothing to destroy; otherwise the count would drop below 0.
  Release(e);
  EXPECT_EQ(uint32_t(*g_matrix_node_count), 0u);
}

TEST_F(SizedEffectTest, AnInstanceWithoutStateAreaGetsNoNode) {
  SizedEffect* e = AddEffect(2, Block({1.0f, 0.5f}, {}, {{-1, 1.0f}}));
  // Without a state area there is no place for a node, so every later call has to pass quietly,
  // with no trace.
  Finish(false);
  Start(e);
  Process(e);
  Release(e);
  EXPECT_EQ(uint32_t(*g_matrix_node_count), 0u);
  EXPECT_EQ(SlotWord(e, 2), kEffectStartingGain);  // the state slot is still set up
  EXPECT_TRUE(TakeTraces().empty());
}

TEST_F(SizedEffectTest, ExternalObjectLink) {
  std::vector<int32_t> children;
  // The offsets differ for each child, so the log tells which one was used: child 5 answers 40 as
  // an input, child 7 answers 56, and child 2 answers 128 as a target.
  for (int i = 0; i < 8; ++i) children.push_back(AddChild({.offset = 64u * uint32_t(i), .out_offset = 8u * i}));
  BlockWriter b;
  b.U(3).U(2).I(5).I(-1).I(7).Out(2, 0.0f).Out(-1, 0.0f);
  SizedEffect* e = AddEffect(4, b);
  SizedEffect* missing = AddEffect(4, b);
  Finish();
  // The object is made outside the family: a matrix node on the heap, freed by the release.
  uint32_t object = vos::GuestNew(ComputeDspObjectSize(2, 1, 1, 3));
  LayOutDspObject(object, 0, 2, 1, 1, 3);
  vos::GuestToHost<MatrixMixNode>(object)->base.table = RecordingNodeTable();
  // Class 4 looks for its object's address in the first slot word. It has to be stored after
  // Finish has made the slot area and before Start.
  SetSlotWord(e, 0, object);
  NodeCalls().clear();
  Start(e);
  Start(missing);
  // The one trace comes from the second effect, whose slot word is still 0.
  EXPECT_EQ(TakeTraces().size(), 1u);
  // The -1 input and the -1 target lead to no call at all, and the other entries keep their own
  // index.
  EXPECT_EQ(NodeCalls(), (std::vector<std::string>{"entry 0 17 40", "entry 2 17 56", "link 0 3 128"}));
  EXPECT_EQ(Child(2).flag_reads, 0u);  // no type bits asked
  NodeCalls().clear();
  Release(e);
  EXPECT_EQ(NodeCalls(), (std::vector<std::string>{"destroy 1"}));
  // The address is cleared with the release, so the second one below finds no object to destroy.
  EXPECT_EQ(SlotWordBits(e, 0), 0u);
  Release(e);
  Release(missing);
  EXPECT_EQ(NodeCalls().size(), 1u);
  EXPECT_EQ(uint32_t(*g_matrix_node_count), 0u);
}

// A mono source: its one block holds `value`.
struct MonoSource {
  // The base comes first and the value right behind it, where MonoSourceProcess reads it at byte
  // 40.
  SoundDspObject base;
  be<float> value;
};

TEST_F(SizedEffectTest, PanSplitsAMonoNodeIntoAStereoBus) {
  constexpr uint32_t kSourceOffset = 256;
  // The child stands for the source when the pan is linked: it hands out the source's kind and its
  // offset in the state area.
  int32_t mono = AddChild({.kind = uint32_t(DspObjectKind::kOutputStage), .offset = kSourceOffset});
  BlockWriter b;
  b.Const(1.0f).Const(-0.5f).U(0).U(1).Out(mono, 1.0f);
  SizedEffect* pan = AddEffect(2, b);
  // The source at offset 256 lies behind the pan's own node, in the extra 512 bytes.
  Finish(true, 512);
  uint32_t arena = vos::GuestToHost<SoundObject>(instance_)->state_area;
  auto* source = vos::GuestToHost<MonoSource>(arena + kSourceOffset);
  SoundDspObject::Construct(&source->base, 0, 1);
  source->base.table = MonoSourceTable();
  source->value = 0.5f;
  Start(pan);
  Process(pan);

  auto* c = machine.New<BlockContext>();
  c->frame_stamp = 1u;
  c->blocks_per_interval = 1;
  c->position_step = 1.0f;
  c->object_arena = arena;
  // The engine's block storage is 128-byte aligned and the memory pass starts at block index 0, so every block set
  // starts on a 128-byte line, as the set clear needs.
  c->block_pool = machine.heap().Alloc(4 * kChannelBlockBytes, 128);
  std::memset(vos::GuestToHost(c->block_pool), 0, 4 * kChannelBlockBytes);
  uint32_t context = vos::HostToGuest(c);
  uint32_t node = NodeAddress(pan);
  // The memory pass returns the next free index, counted in floats: one block for the mono source
  // and two for the stereo bus.
  EXPECT_EQ(CallVirtual<uint32_t>(ctx, node, SoundDspObjectSlot::AssignMemory, context, 0u), 3 * kBlockSamples);
  for (int frame = 0; frame < 2; ++frame) {  // the first frame glides in from silence
    c->frame_stamp = uint32_t(c->frame_stamp) + 1u;
    // Entry 4 is the node's processing function, as in the fixture's recording table.
    EXPECT_EQ(CallVirtual<uint32_t>(ctx, node, 4u, context, 1u), 1u);
  }
  // The buffer index counts floats, so it is multiplied by 4 to give a byte offset in the pool.
  uint32_t out = uint32_t(c->block_pool) + 4 * uint32_t(Node(pan)->base.buffer_index);
  uint32_t in = uint32_t(c->block_pool) + 4 * uint32_t(source->base.buffer_index);
  for (uint32_t i = 0; i < kBlockSamples; ++i) {
    // Checked after the second frame, when the glide has ended. At pan -0.5 the left gain is the
    // root of 0.75 and the right one the root of 0.25; the right channel's block lies directly
    // behind the left one.
    ASSERT_FLOAT_EQ(float(vos::GuestToHost<be<float>>(out)[i]), 0.5f * 0.8660254f) << i;
    ASSERT_FLOAT_EQ(float(vos::GuestToHost<be<float>>(out + kChannelBlockBytes)[i]), 0.5f * 0.5f) << i;
    ASSERT_EQ(float(vos::GuestToHost<be<float>>(in)[i]), 0.5f) << i;  // the mix leaves its source whole
  }
}

}  // namespace
}  // namespace ozu::test
