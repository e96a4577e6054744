/*
 * Checks the panner's angle wrapping, then runs panner effects on the effect fixture and reads
 * back two stages of their result: the slot words, which hold the angles, the focus and five
 * speaker gains from slot 5 on, and the output gains for each column. Children and effects are
 * added first, then Finish, Start and Process run in that order. Slots persist between Process
 * calls, so some tests plant a value there to see whether the panner overwrites it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "sound/effects/effect_fixture.h"
#include "sound/effects/surround_panner.h"

namespace ozu::test {
namespace {

// The engine's speaker that feeds each column.
constexpr uint32_t kMap03[5] = {1, 3, 2, 0, 4};

// Operands are positional: volume, azimuth, second angle and distance, then a fifth for kind 13,
// the low frequency level. A zero word and the count of levels follow, and the count must match
// the outputs written after it.
BlockWriter PannerBlock(uint32_t k, std::vector<float> operands, std::vector<float> levels) {
  BlockWriter b;
  for (float f : operands) b.Const(f);
  b.U(0).U(uint32_t(levels.size()));
  for (float v : levels) b.Out(-1, v);
  (void)k;
  return b;
}

// Angles are in half turns, so 1 is straight behind. Values from -1 to 1 stay as they are, both
// ends included; others move by whole turns of 2, as in 5.25 - 6 = -0.75. That is why 3 lands on
// -1 and not on 1.
TEST(WrapHalfTurnsTest, Values) {
  struct Case {
    float x, wrapped;
  } cases[] = {{1.5f, -0.5f}, {-1.5f, 0.5f}, {-2.5f, -0.5f}, {3.0f, -1.0f}, {-3.0f, 1.0f},
               {-1.0f, -1.0f}, {1.0f, 1.0f}, {0.25f, 0.25f}, {5.25f, -0.75f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(WrapHalfTurns(c.x), c.wrapped) << c.x;
}

using SurroundPannerTest = EffectTest;

// Each gain is the square root of a linear share. The speakers stand at -0.6, -0.2, 0, 0.2 and
// 0.6, so the gap behind is 0.8 wide: 0.9 lies 0.3 past the last speaker, a share of 0.375 for the
// first and 0.625 for the last.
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
    // Volume 2 times level 0.5 is 1, so the column gains can be compared with the bare pan gains.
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
  // A second angle of 0.75 half turns is 135 degrees, whose cosine is negative.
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
  // Columns 3 and 4 carry speakers 0 and 4, the two beside the rear gap. Azimuth 1 is 0.4 into a
  // gap of 0.8, so each gets the root of one half, times volume 2 and layout gain 0.5.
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
  // Column 1 carries speaker 3, which stands exactly at 0.2, so only the attenuation is left: 1 -
  // 0.8 * 0.5 = 0.6.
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
  // 0.25 is an eighth of the way from 0.2 to 0.6, which leaves speaker 3 a share of 0.875.
  const float g3 = std::sqrt(0.875f);
  EXPECT_NEAR(SlotWord(e, 5 + 3), g3, 1e-6f);
  // 7 is no possible pan gain, so finding it later proves that the slot was not written again.
  SetSlotWord(e, 5 + 3, std::bit_cast<uint32_t>(7.0f));
  Process(e);
  EXPECT_EQ(SlotWord(e, 5 + 3), 7.0f);  // unchanged operands: nothing recomputed
  Engine()->layout_changed = 1;
  Process(e);
  EXPECT_NEAR(SlotWord(e, 5 + 3), g3, 1e-6f);
  Engine()->layout_changed = 0;
  // The forced pass overwrote the marker, so it is planted again. The flag is cleared first, or it
  // alone would cause a recompute.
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
    // Volume 0 silences the panned columns, yet column 3 keeps 0.75 even for the second output,
    // whose level is 0.
    for (uint32_t col = 0; col < 6; ++col) EXPECT_EQ(Gain(e, j, 0, col), col == 3 ? 0.75f : 0.0f) << j << col;
  }
  EXPECT_FLOAT_EQ(SlotWord(e, 1), 0.4f);
  // The speaker gains in the slots are held before volume, so they show the pan even at volume 0.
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
  // If the columns were rebuilt from this stale value, the exact comparison below would fail.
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
  // Stops at 0.55; the end at 0.6 is set exactly after the loop, since summed steps may round and
  // the checks there are exact.
  for (int step = 0; step < 24; ++step) {
    float p = -0.6f + 0.05f * float(step);
    Child(azimuth).value = p;
    Process(e);
    // Finds the first speaker beyond p, capped at the last, so i - 1 and i bracket the source. At
    // p = -0.4 that is speakers 0 and 1.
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
    // The two shares add up to 1, so the squared gains do too, and loudness holds steady between
    // speakers.
    EXPECT_NEAR(power, 1.0f, 1e-5f) << "step " << step;
  }
  Child(azimuth).value = 0.6f;
  Process(e);
  EXPECT_EQ(Gain(e, 0, 0, column_of[4]), 1.0f);  // arrived on the last speaker
  EXPECT_EQ(Gain(e, 0, 0, column_of[0]), 0.0f);
}

}  // namespace
}  // namespace ozu::test
