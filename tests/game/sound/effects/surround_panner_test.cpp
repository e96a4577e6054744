#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/game/sound/effects/effect_fixture.h"
#include "sound/effects/surround_panner.h"

namespace ozu::test {
namespace {

// The engine's speaker that feeds each column.
constexpr uint32_t kMap03[5] = {1, 3, 2, 0, 4};

BlockWriter PannerBlock(uint32_t k, std::vector<float> operands, std::vector<float> levels) {
  BlockWriter b;
  for (float f : operands) b.Const(f);
  b.U(0).U(uint32_t(levels.size()));
  for (float v : levels) b.Out(-1, v);
  (void)k;
  return b;
}

TEST(WrapHalfTurnsTest, Values) {
  struct Case {
    float x, wrapped;
  } cases[] = {{1.5f, -0.5f}, {-1.5f, 0.5f}, {-2.5f, -0.5f}, {3.0f, -1.0f}, {-3.0f, 1.0f},
               {-1.0f, -1.0f}, {1.0f, 1.0f}, {0.25f, 0.25f}, {5.25f, -0.75f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(WrapHalfTurns(c.x), c.wrapped) << c.x;
}

using SurroundPannerTest = EffectTest;

TEST_F(SurroundPannerTest, FocusedPanBetweenTheBracketingSpeakers) {
  struct Case {
    float azimuth;
    float g[5];
  } cases[] = {
      {-0.6f, {1, 0, 0, 0, 0}},
      {0.6f, {0, 0, 0, 0, 1}},
      {0.0f, {0, 0, 1, 0, 0}},
      {-0.15f, {0, 0.8660254f, 0.5f, 0, 0}},                          // a quarter of the way from a[1] to a[2]
      {0.9f, {std::sqrt(0.375f), 0, 0, 0, std::sqrt(0.625f)}},        // behind: between the last and the first
      {-0.9f, {std::sqrt(0.625f), 0, 0, 0, std::sqrt(0.375f)}},
      {0.6001f, {0.0111803f, 0, 0, 0, 0.9999375f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.azimuth);
    SizedEffect* e = AddEffect(3, PannerBlock(3, {2.0f, c.azimuth, 0.0f, 5.0f}, {0.5f}));
    Finish();
    Start(e);
    Process(e);
    EXPECT_EQ(SlotWord(e, 2), 1.0f);  // fully focused
    EXPECT_EQ(SlotWord(e, 3), 0.0f);
    for (uint32_t k = 0; k < 5; ++k) EXPECT_NEAR(SlotWord(e, 5 + k), c.g[k], 2e-5f) << k;
    for (uint32_t col = 0; col < 5; ++col) EXPECT_NEAR(Gain(e, 0, 0, col), c.g[kMap03[col]], 2e-5f) << col;
  }
}

TEST_F(SurroundPannerTest, DistanceElevationAndRearAttenuation) {
  Engine()->layout_gain = 0.5f;
  SizedEffect* near = AddEffect(3, PannerBlock(3, {1.0f, 0.0f, 0.0f, 0.0f}, {1.0f}));
  SizedEffect* below = AddEffect(3, PannerBlock(3, {1.0f, 0.0f, 0.75f, 2.0f}, {1.0f}));
  SizedEffect* behind = AddEffect(3, PannerBlock(3, {2.0f, 1.0f, 0.0f, 2.0f}, {1.0f}));
  Finish();
  for (SizedEffect* e : {near, below, behind}) {
    Start(e);
    Process(e);
  }
  // Distance 0 and a negative elevation cosine: fully diffuse, the columns carry d[k] only.
  for (SizedEffect* e : {near, below}) {
    EXPECT_EQ(SlotWord(e, 2), 0.0f);
    EXPECT_EQ(SlotWord(e, 4), 0.0f);
    for (uint32_t col = 0; col < 5; ++col)
      EXPECT_FLOAT_EQ(Gain(e, 0, 0, col), 0.1f * float(kMap03[col] + 1)) << col;
  }
  // Straight behind: the rear gain scales everything; the pan lies between the last speaker and the first.
  EXPECT_NEAR(Gain(behind, 0, 0, 3), std::sqrt(0.5f) * 2.0f * 0.5f, 1e-5f);
  EXPECT_NEAR(Gain(behind, 0, 0, 4), std::sqrt(0.5f) * 2.0f * 0.5f, 1e-5f);
}

TEST_F(SurroundPannerTest, RearPositionsFoldToTheFrontWithoutRearSpeakers) {
  Engine()->layout_mode = 0;
  Engine()->layout_gain = 0.5f;
  SizedEffect* e = AddEffect(3, PannerBlock(3, {1.0f, 0.8f, 0.0f, 2.0f}, {1.0f}));
  Finish();
  Start(e);
  Process(e);
  EXPECT_FLOAT_EQ(SlotWord(e, 0), 0.8f);  // kept unmirrored
  // Panned as 0.2, the fourth speaker; attenuated as 0.8 behind.
  EXPECT_NEAR(SlotWord(e, 5 + 3), 1.0f, 1e-6f);
  EXPECT_NEAR(Gain(e, 0, 0, 1), 1.0f - 0.8f * 0.5f, 1e-6f);
}

TEST_F(SurroundPannerTest, RecomputesOnlyOnChangeOrANewLayout) {
  int32_t azimuth = AddChild({.value = 0.25f});
  BlockWriter b;
  b.Const(1.0f).Linked(azimuth, 0).Const(0.0f).Const(2.0f).U(0).U(0);
  SizedEffect* e = AddEffect(3, b);
  Finish();
  Start(e);
  Process(e);
  const float g3 = std::sqrt(0.875f);
  EXPECT_NEAR(SlotWord(e, 5 + 3), g3, 1e-6f);
  SetSlotWord(e, 5 + 3, std::bit_cast<uint32_t>(7.0f));
  Process(e);
  EXPECT_EQ(SlotWord(e, 5 + 3), 7.0f);  // unchanged operands: nothing recomputed
  Engine()->layout_changed = 1;
  Process(e);
  EXPECT_NEAR(SlotWord(e, 5 + 3), g3, 1e-6f);
  Engine()->layout_changed = 0;
  SetSlotWord(e, 5 + 3, std::bit_cast<uint32_t>(7.0f));
  Child(azimuth).value = 2.25f;  // wraps onto the same angle
  Process(e);
  EXPECT_EQ(SlotWord(e, 5 + 3), 7.0f);
}

TEST_F(SurroundPannerTest, LowFrequencyColumnIsUnscaled) {
  SizedEffect* e = AddEffect(13, PannerBlock(13, {0.0f, 0.2f, 0.4f, 4.0f, 0.75f}, {1.0f, 0.0f}));
  Finish();
  Start(e);
  Process(e);
  for (uint32_t j = 0; j < 2; ++j) {
    for (uint32_t col = 0; col < 6; ++col) EXPECT_EQ(Gain(e, j, 0, col), col == 3 ? 0.75f : 0.0f) << j << col;
  }
  EXPECT_FLOAT_EQ(SlotWord(e, 1), 0.4f);
  EXPECT_FLOAT_EQ(SlotWord(e, 5 + 3), 1.0f);
}

TEST_F(SurroundPannerTest, SecondAngleOfTheSixColumnPannerRecomputesToTheSameGains) {
  int32_t second = AddChild({.value = 0.1f});
  BlockWriter b;
  b.Const(1.0f).Const(-0.2f).Linked(second, 0).Const(1.0f).Const(0.0f).U(0).U(1).Out(-1, 1.0f);
  SizedEffect* e = AddEffect(13, b);
  Finish();
  Start(e);
  Process(e);
  std::vector<float> first;
  for (uint32_t col = 0; col < 6; ++col) first.push_back(Gain(e, 0, 0, col));
  SetSlotWord(e, 5 + 1, std::bit_cast<uint32_t>(7.0f));
  Child(second).value = 0.3f;
  Process(e);
  for (uint32_t col = 0; col < 6; ++col) EXPECT_EQ(Gain(e, 0, 0, col), first[col]) << col;
  EXPECT_GT(first[0], first[2]);  // speaker 1, on the azimuth, over the front
}

TEST_F(SurroundPannerTest, AMovingSourcePansAcrossTheFiveSpeakers) {
  int32_t azimuth = AddChild({.value = -0.6f});
  BlockWriter b;
  b.Const(1.0f).Linked(azimuth, 0).Const(0.0f).Const(2.0f).U(0).U(1).Out(-1, 1.0f);
  SizedEffect* e = AddEffect(3, b);
  Finish();
  Start(e);
  const float angles[5] = {-0.6f, -0.2f, 0.0f, 0.2f, 0.6f};
  // Column of each speaker in the mixer's table.
  const uint32_t column_of[5] = {3, 0, 2, 1, 4};
  for (int step = 0; step < 24; ++step) {
    float p = -0.6f + 0.05f * float(step);
    Child(azimuth).value = p;
    Process(e);
    uint32_t i = 1;
    while (i < 4 && angles[i] <= p) ++i;
    float power = 0.0f;
    for (uint32_t k = 0; k < 5; ++k) {
      float g = Gain(e, 0, 0, column_of[k]);
      if (k != i && k != i - 1) {
        EXPECT_EQ(g, 0.0f) << "step " << step << " speaker " << k;
      }
      power += g * g;
    }
    EXPECT_NEAR(power, 1.0f, 1e-5f) << "step " << step;
  }
  Child(azimuth).value = 0.6f;
  Process(e);
  EXPECT_EQ(Gain(e, 0, 0, column_of[4]), 1.0f);  // arrived on the last speaker
  EXPECT_EQ(Gain(e, 0, 0, column_of[0]), 0.0f);
}

// SizedEffect08: each of the two source channels is a point of its own, wrapped before use and before it is
// stored, panned between the speakers around it (behind the listener: between the last and the first).
TEST_F(SurroundPannerTest, StereoSurroundPlacesEachChannelOnItsOwn) {
  const float h = std::sqrt(0.5f);
  struct Case {
    float left, right, stored_left;
    float gl[5], gr[5];
  } cases[] = {
      {-0.15f, 0.9f, -0.15f, {0, 0.8660254f, 0.5f, 0, 0}, {std::sqrt(0.375f), 0, 0, 0, std::sqrt(0.625f)}},
      {1.5f, -0.6f, -0.5f, {0.8660254f, 0.5f, 0, 0, 0}, {1, 0, 0, 0, 0}},
      {0.6f, -3.0f, 0.6f, {0, 0, 0, 0, 1}, {h, 0, 0, 0, h}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.left);
    SizedEffect* e = AddEffect(8, PannerBlock(8, {2.0f, c.left, c.right, 0.0f, 0.0f, 5.0f, 5.0f}, {0.5f}));
    Finish();
    Init(e);
    const float start[10] = {-2, -2, 1, 0, 1, 2, 2, 1, 0, 1};
    for (uint32_t w = 0; w < 10; ++w) EXPECT_EQ(SlotWord(e, w), start[w]) << w;
    Connect(e);
    Process(e);
    EXPECT_FLOAT_EQ(SlotWord(e, 0), c.stored_left);
    for (uint32_t col = 0; col < 5; ++col) {
      EXPECT_NEAR(Gain(e, 0, 0, col), c.gl[kMap03[col]], 2e-5f) << col;  // scale 0.5 x 2
      EXPECT_NEAR(Gain(e, 0, 1, col), c.gr[kMap03[col]], 2e-5f) << col;
    }
  }
}

TEST_F(SurroundPannerTest, StereoSurroundFocusRearAndMirroring) {
  // Left at distance 0: fully diffuse. Right below the listener: the cosine makes the focus negative, so the
  // diffuse weight passes 1.
  SizedEffect* e = AddEffect(8, PannerBlock(8, {1.0f, 0.0f, 0.0f, 0.0f, 0.75f, 0.0f, 4.0f}, {1.0f}));
  Finish();
  Start(e);
  Process(e);
  EXPECT_EQ(SlotWord(e, 2), 0.0f);
  EXPECT_EQ(SlotWord(e, 4), 0.0f);
  EXPECT_EQ(SlotWord(e, 3), 1.0f);
  float focus = float(std::cos(double(kElevationScale * 0.75f)));
  EXPECT_FLOAT_EQ(SlotWord(e, 7), focus);
  EXPECT_EQ(SlotWord(e, 9), 0.0f);
  EXPECT_FLOAT_EQ(SlotWord(e, 8), std::sqrt(1.0f - focus));
  for (uint32_t col = 0; col < 5; ++col) {
    float d = 0.1f * float(kMap03[col] + 1);
    EXPECT_FLOAT_EQ(Gain(e, 0, 0, col), d) << col;
    EXPECT_FLOAT_EQ(Gain(e, 0, 1, col), d * std::sqrt(1.0f - focus)) << col;
  }

  // Without rear speakers 0.75 is panned as 0.25 and -0.75 as -0.25; the rear gain still sees 0.75.
  EffectTest::TearDown();
  children_.clear(), effects_.clear(), next_block_.clear(), cursor_ = 0;
  Engine()->layout_mode = 0;
  Engine()->layout_gain = 0.5f;
  SizedEffect* rear = AddEffect(8, PannerBlock(8, {1.0f, 0.75f, -0.75f, 0.0f, 0.0f, 2.0f, 2.0f}, {1.0f}));
  Finish();
  Start(rear);
  Process(rear);
  EXPECT_FLOAT_EQ(SlotWord(rear, 0), 0.75f);
  EXPECT_FLOAT_EQ(SlotWord(rear, 5), -0.75f);
  const float r = 1.0f - 0.75f * 0.5f;
  EXPECT_NEAR(Gain(rear, 0, 0, 1), std::sqrt(0.875f) * r, 1e-5f);  // speaker 3
  EXPECT_NEAR(Gain(rear, 0, 0, 4), std::sqrt(0.125f) * r, 1e-5f);  // speaker 4
  EXPECT_NEAR(Gain(rear, 0, 1, 0), std::sqrt(0.875f) * r, 1e-5f);  // speaker 1
  EXPECT_NEAR(Gain(rear, 0, 1, 3), std::sqrt(0.125f) * r, 1e-5f);  // speaker 0
}

// One channel's change recomputes that channel only; both rows leave for every output, left first.
TEST_F(SurroundPannerTest, StereoSurroundChannelsRecomputeApart) {
  int32_t distance = AddChild({.value = 2.0f});
  BlockWriter b;
  b.Const(1.0f).Const(-0.1f).Const(0.1f).Const(0.0f).Const(0.0f).Const(2.0f).Linked(distance, 0);
  b.U(0).U(2).Out(-1, 1.0f).Out(-1, 0.5f);
  SizedEffect* e = AddEffect(8, b);
  Finish();
  Start(e);
  Process(e);
  RecordNodeCalls(e);
  SetSlotWord(e, 10 + 1, std::bit_cast<uint32_t>(7.0f));  // a left gain
  SetSlotWord(e, 18 + 3, std::bit_cast<uint32_t>(7.0f));  // a right gain
  Child(distance).value = 0.0f;
  Process(e);
  EXPECT_EQ(SlotWord(e, 10 + 1), 7.0f);
  EXPECT_NEAR(SlotWord(e, 18 + 3), std::sqrt(0.5f), 1e-6f);
  EXPECT_EQ(SlotWord(e, 7), 0.0f);
  EXPECT_EQ(SlotWord(e, 9), 0.0f);
  const std::vector<std::string>& calls = NodeCalls();
  ASSERT_EQ(calls.size(), 20u);
  for (uint32_t i = 0; i < 20; ++i) {
    std::string head = "gain " + std::to_string(i / 10) + " " + std::to_string(i % 10 / 5) + " " +
                       std::to_string(i % 5) + " ";
    EXPECT_EQ(calls[i].rfind(head, 0), 0u) << calls[i];
  }
}

// SizedEffect09: four points; a NaN azimuth lies between no speakers and a NaN distance counts as no focus.
TEST_F(SurroundPannerTest, FourChannelSurroundPlacesFourPoints) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  SizedEffect* e = AddEffect(9, PannerBlock(9, {1.0f, 0.0f, 0.0f, 2.0f, 1.5f, 0.0f, 4.0f, kNaN, 0.0f, 2.0f,
                                                 0.3f, 0.0f, kNaN},
                                             {1.0f}));
  Finish();
  Init(e);
  for (uint32_t r = 0; r < 4; ++r) {
    EXPECT_EQ(SlotWord(e, 5 * r), r % 2 ? 2.0f : -2.0f) << r;
    EXPECT_EQ(SlotWord(e, 5 * r + 1), r % 2 ? 2.0f : -2.0f) << r;
    EXPECT_EQ(SlotWord(e, 5 * r + 2), 1.0f) << r;
    EXPECT_EQ(SlotWord(e, 5 * r + 3), 0.0f) << r;
    EXPECT_EQ(SlotWord(e, 5 * r + 4), 1.0f) << r;
  }
  Connect(e);
  Process(e);
  EXPECT_FLOAT_EQ(SlotWord(e, 5), -0.5f);  // 1.5 wrapped before it is stored
  EXPECT_EQ(SlotWord(e, 15 + 2), 0.0f);
  const float rows[4][5] = {
      {0, 0, 1, 0, 0},
      {0.5f, 0, 0, 0.8660254f, 0},
      {0, 0, 0, 0, 0},
      {0.2f, 0.4f, 0.3f, 0.1f, 0.5f},  // only the diffuse part: d of each column's speaker
  };
  for (uint32_t r = 0; r < 4; ++r) {
    for (uint32_t col = 0; col < 5; ++col) EXPECT_NEAR(Gain(e, 0, r, col), rows[r][col], 2e-6f) << r << " " << col;
    for (uint32_t k = 0; k < 5; ++k) EXPECT_FALSE(std::isnan(SlotWord(e, 20 + 8 * r + k))) << r << " " << k;
  }
}

// Targets that are audio ports are linked afresh on every update (even one the link-up refused); other targets
// are asked for their flags only, and an output without a target not even that.
TEST_F(SurroundPannerTest, FourChannelSurroundRefreshesAudioPortLinks) {
  int32_t plain = AddChild({.flags = TypeLayoutExtra | kTypeMixTarget, .kind = 3, .offset = 64});
  int32_t port = AddChild({.flags = TypeAudioPort, .kind = 2, .offset = 320});
  int32_t distance = AddChild({.value = 2.0f});
  BlockWriter b;
  b.Const(1.0f);
  for (uint32_t r = 0; r < 4; ++r) {
    b.Const(-0.4f + 0.3f * float(r)).Const(0.0f);
    if (r == 1) b.Linked(distance, 0);
    else b.Const(2.0f);
  }
  b.U(0).U(3).Out(-1, 1.0f).Out(plain, 1.0f).Out(port, 1.0f);
  SizedEffect* e = AddEffect(9, b);
  Finish();
  Init(e);
  Connect(e);
  EXPECT_EQ(TakeTraces().size(), 1u);  // the port lacks the mix-target bits
  EXPECT_EQ(uint32_t(Node(e)->Links()[2].kind), 0xFFFFFFFFu);
  Process(e);
  RecordNodeCalls(e);
  uint32_t plain_reads = Child(plain).flag_reads;
  Child(port).offset = 400;
  SetSlotWord(e, 20 + 0 * 8 + 1, std::bit_cast<uint32_t>(7.0f));  // a gain of channel 0
  Child(distance).value = 0.0f;
  Process(e);
  EXPECT_EQ(Child(plain).flag_reads, plain_reads + 1);
  EXPECT_EQ(uint32_t(Node(e)->Links()[2].kind), 2u);
  EXPECT_EQ(uint32_t(Node(e)->Links()[2].source_offset), 400u);
  EXPECT_EQ(uint32_t(Node(e)->Links()[1].source_offset), 64u);
  std::vector<std::string> calls = NodeCalls();
  ASSERT_EQ(calls.size(), 61u);
  EXPECT_EQ(calls[40], "link 2 2 400");
  EXPECT_EQ(calls[0].rfind("gain 0 0 0 ", 0), 0u);
  EXPECT_EQ(calls[39].rfind("gain 1 3 4 ", 0), 0u);
  // Only channel 1 moved: channel 0 keeps its gains, channel 1 is now fully diffuse.
  EXPECT_EQ(SlotWord(e, 20 + 1), 7.0f);
  EXPECT_EQ(SlotWord(e, 5 + 2), 0.0f);
  EXPECT_EQ(SlotWord(e, 5 + 4), 0.0f);
  for (uint32_t col = 0; col < 5; ++col) EXPECT_FLOAT_EQ(Gain(e, 0, 1, col), 0.1f * float(kMap03[col] + 1)) << col;
  EXPECT_EQ(TakeAssertions(), 0u);
}

// The second angle of every panner (an elevation for some) is kept wrapped into -1..1, as the azimuth is: one and a
// quarter turns is kept as a quarter turn.
TEST_F(SurroundPannerTest, EachPannerKeepsItsSecondAngleWrapped) {
  struct Case {
    const char* what;
    uint32_t type;
    std::vector<float> operands;
    std::vector<uint32_t> words;  // the state words of the second angles
  } cases[] = {
      {"the five-column panner", 3, {1.0f, 0.2f, 2.5f, 2.0f}, {1}},
      {"the six-column panner", 13, {1.0f, 0.2f, 2.5f, 2.0f, 0.0f}, {1}},
      {"stereo", 8, {1.0f, 0.2f, -0.2f, 2.5f, 2.5f, 2.0f, 2.0f}, {1, 6}},
      {"four channels", 9, {1.0f, 0.2f, 2.5f, 2.0f, 0.2f, 2.5f, 2.0f, 0.2f, 2.5f, 2.0f, 0.2f, 2.5f, 2.0f},
       {1, 6, 11, 16}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SizedEffect* e = AddEffect(c.type, PannerBlock(c.type, c.operands, {1.0f}));
    Finish();
    Init(e);
    Connect(e);
    Process(e);
    for (uint32_t w : c.words) EXPECT_FLOAT_EQ(SlotWord(e, w), 0.5f) << w;
  }
}

// No gain of the four-channel panner follows a channel's second angle, yet a change of it alone pans that channel
// afresh: a gain spoilt in the state comes back, and the new angle is kept.
TEST_F(SurroundPannerTest, AChangedSecondAngleAlonePansItsChannelAfresh) {
  int32_t second = AddChild({.value = 0.1f});
  BlockWriter b;
  b.Const(1.0f);
  for (uint32_t r = 0; r < 4; ++r) {
    b.Const(-0.4f + 0.3f * float(r));
    if (r == 2) b.Linked(second, 0);
    else b.Const(0.0f);
    b.Const(2.0f);
  }
  b.U(0).U(1).Out(-1, 1.0f);
  SizedEffect* e = AddEffect(9, b);
  Finish();
  Init(e);
  Connect(e);
  Process(e);
  std::vector<float> first;
  for (uint32_t col = 0; col < 5; ++col) first.push_back(Gain(e, 0, 2, col));
  for (uint32_t k = 0; k < 5; ++k) SetSlotWord(e, 20 + 8 * 2 + k, std::bit_cast<uint32_t>(7.0f));
  Process(e);  // nothing changed: the spoilt gains stand
  EXPECT_NE(Gain(e, 0, 2, 0), first[0]);
  Child(second).value = 0.3f;
  Process(e);
  for (uint32_t col = 0; col < 5; ++col) EXPECT_EQ(Gain(e, 0, 2, col), first[col]) << col;
  EXPECT_FLOAT_EQ(SlotWord(e, 11), 0.3f);
}

}  // namespace
}  // namespace ozu::test
