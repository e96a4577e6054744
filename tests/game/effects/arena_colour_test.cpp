// The arena's limits and points, the rotation from three angles and the colour field.
#include <gtest/gtest.h>

#include <cmath>

#include "effects/arena_bounds.h"
#include "effects/colour_cycle.h"
#include "draw/video_mode.h"
#include "effects/rotation.h"
#include "foundation/random.h"
#include "support/guest_fixture.h"
#include "vos/crt/startup.h"

namespace {

using namespace ozu;
using ozu::test::GuestTest;

// The limits are half sizes around the origin: x runs from -10 to 10 and y from -8 to 8. They are
// set after the static initialisers have run, so these values are the ones the tests see.
class ArenaTest : public GuestTest {
 protected:
  void SetUp() override {
    vos::crt::RunStaticInitializers(ctx);
    *g_arena_extent = 10.0f;
    *g_arena_bounds = 8.0f;
  }
};

const float kFactor1 = 1.0f;
// When both axes are crossed, each component of the normal has this size, in place of the single 1
// for one wall.
const float kFactor2 = float(kCornerNormalScale);

// The centre may go as far as the limit minus the radius: for r = 1, x = 9 is accepted and 9.01 is
// put back to 9. The normal points back inside, so crossing on the positive side gives a negative
// component. In a corner both coordinates are moved, as with (12, 9), which becomes (9, 7).
TEST_F(ArenaTest, ConstrainKeepsACircleInsideWithStrictLimits) {
  struct Case {
    float x, y, r;
    bool crossed;
    float px, py, nx, ny;
  } cases[] = {
      {9.0f, 0.0f, 1.0f, false, 9.0f, 0.0f, 7.0f, 7.0f},     // touching the limit is inside
      {9.01f, 0.0f, 1.0f, true, 9.0f, 0.0f, -kFactor1, 0.0f},
      {-9.5f, 0.0f, 1.0f, true, -9.0f, 0.0f, kFactor1, 0.0f},
      {0.0f, -7.5f, 1.0f, true, 0.0f, -7.0f, 0.0f, kFactor1},  // the caller's normal is overwritten
      {12.0f, 9.0f, 1.0f, true, 9.0f, 7.0f, -kFactor2, -kFactor2},
      {-12.0f, -9.0f, 0.0f, true, -10.0f, -8.0f, kFactor2, kFactor2},
  };
  for (const Case& c : cases) {
    // The normal starts at 7 to tell an untouched value from a written zero: without a crossing it
    // stays 7, and with one both components are replaced.
    be<float> p[2] = {c.x, c.y}, n[2] = {7.0f, 7.0f};
    EXPECT_EQ(ArenaBounds::Constrain(p, n, c.r), c.crossed) << c.x << "," << c.y;
    EXPECT_FLOAT_EQ(float(p[0]), c.px) << c.x << "," << c.y;
    EXPECT_FLOAT_EQ(float(p[1]), c.py) << c.x << "," << c.y;
    EXPECT_FLOAT_EQ(float(n[0]), c.nx) << c.x << "," << c.y;
    EXPECT_FLOAT_EQ(float(n[1]), c.ny) << c.x << "," << c.y;
  }
  // A point has no radius, so it may reach the full limit of 10.
  be<float> p[2] = {11.0f, 0.0f}, n[2] = {0.0f, 0.0f};
  EXPECT_TRUE(ArenaBounds::ConstrainPoint(p, n));
  EXPECT_FLOAT_EQ(float(p[0]), 10.0f);
}

// The box replaces the arena's limits and need not be centred on the origin. With radius 1, x is
// held between -2 and 4 and y between -1 and 3, so (-9, 9) ends at (-2, 3).
TEST_F(ArenaTest, ConstrainVariantUsesTheBox) {
  be<float> lo[2] = {-3.0f, -2.0f}, hi[2] = {5.0f, 4.0f};
  struct Case {
    float x, y, px, py;
  } cases[] = {{-9.0f, 9.0f, -2.0f, 3.0f}, {9.0f, -9.0f, 4.0f, -1.0f}, {0.0f, 0.0f, 0.0f, 0.0f}};
  for (const Case& c : cases) {
    be<float> p[2] = {c.x, c.y}, n[2] = {0.0f, 0.0f};
    ArenaBounds::ConstrainVariant(p, n, 1.0f, lo, hi);
    EXPECT_FLOAT_EQ(float(p[0]), c.px);
    EXPECT_FLOAT_EQ(float(p[1]), c.py);
  }
}

// Neighbouring indices differ in one coordinate, so 0 to 3 walk along the sides and never across
// the diagonal. The index is unsigned: 0xFFFFFFFF is a large number and not -1, and gives the
// origin like any other index above 3.
TEST_F(ArenaTest, CornersGoRoundARectangleAndOtherIndicesGiveTheOrigin) {
  struct Case {
    uint32_t index;
    float x, y;
  } cases[] = {{0, kArenaCornerXA, kArenaCornerYA}, {1, kArenaCornerXB, kArenaCornerYA},
               {2, kArenaCornerXB, kArenaCornerYB}, {3, kArenaCornerXA, kArenaCornerYB},
               {4, 0.0f, 0.0f},  {7, 0.0f, 0.0f}, {0xFFFFFFFFu, 0.0f, 0.0f}, {0x80000000u, 0.0f, 0.0f}};
  for (const Case& c : cases) {
    // Starting from (5, 5) shows that the origin is really written for a bad index and not just
    // left in place.
    be<float> p[2] = {5.0f, 5.0f};
    GetArenaCorner(p, c.index);
    EXPECT_EQ(float(p[0]), c.x) << c.index;
    EXPECT_EQ(float(p[1]), c.y) << c.index;
  }
}

TEST_F(ArenaTest, RandomArenaPointTakesYFirstAndStaysInside) {
  RandomGenerator::Seed(g_random.get(), 99);
  // The copy starts from the same state, so it can predict the draws without advancing the game's
  // generator.
  RandomGenerator copy = *g_random;
  be<float> p[2];
  RandomArenaPoint(p);
  // The order of these two draws matters: y takes the first output and x the second, and swapping
  // them would change every later position for a given seed.
  float y = 8.0f * (float(RandomGenerator::Next(&copy)) * kRandomUnitScale - 1.0f);
  float x = 10.0f * (float(RandomGenerator::Next(&copy)) * kRandomUnitScale - 1.0f);
  EXPECT_FLOAT_EQ(float(p[1]), y);
  EXPECT_FLOAT_EQ(float(p[0]), x);
  for (int i = 0; i < 1000; ++i) {
    RandomArenaPoint(p);
    ASSERT_LE(std::fabs(float(p[0])), 10.0f);
    ASSERT_LE(std::fabs(float(p[1])), 8.0f);
  }
}

// Matrices are written row by row with the translation in the last row. Only scale.x counts, so a
// scale of (2, 5, 7) puts 2 on all three axes, and the translation's w of 9 is ignored in favour
// of 1.
TEST_F(ArenaTest, RotationFromThreeAngles) {
  // A quarter turn in radians. Its cosine is not exactly zero in floating point, hence the
  // tolerance in the comparison below.
  const float h = 1.57079633f;
  struct Case {
    float scale[4], angles[3], translation[4];
    float rows[16];
  } cases[] = {
      {{2, 5, 7, 1}, {0, 0, 0}, {3, 4, 5, 9}, {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 3, 4, 5, 1}},
      {{1, 1, 1, 1}, {0, h, 0}, {0, 0, 0, 1}, {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1}},
      {{1, 1, 1, 1}, {0, 0, 0.5f}, {0, 0, 0, 1},
       {std::cos(0.5f), std::sin(0.5f), 0, 0, -std::sin(0.5f), std::cos(0.5f), 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
      {{1, 1, 1, 1}, {h, 0, 0}, {0, 0, 0, 1}, {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    auto* in = machine.New<RotationInput>();
    // The input is read as one run of floats: scale at 0 to 3, angles at 4 to 7 and translation
    // from 8. Reordering the fields of RotationInput would break the f[8 + i] writes.
    be<float>* f = &in->scale.x;
    for (int i = 0; i < 4; ++i) f[i] = c.scale[i];
    in->angles.x = c.angles[0];
    in->angles.y = c.angles[1];
    in->angles.z = c.angles[2];
    in->angles.w = 123.0f;  // not read
    for (int i = 0; i < 4; ++i) f[8 + i] = c.translation[i];
    auto* m = machine.New<Matrix>();
    RotationFromThreeAngles(m, in);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(float(m->m[i]), c.rows[i], 1e-6f) << "entry " << i;
  }
}

TEST_F(ArenaTest, RandomPaletteColourTakesTheRemainderBySix) {
  // Untempered state words, so the generator's next output is the value we want.
  auto untemper = [](uint32_t y) {
    // The steps undo the generator's tempering in reverse order. This shift and the next are their
    // own inverses, because the shifted bits do not overlap a second time.
    y ^= y >> 18;
    y ^= (y << 15) & 0xEFC60000u;
    uint32_t x = y;
    // Each round makes seven more low bits correct, so five rounds cover the word. The loop below
    // does the same from the top, eleven bits at a time.
    for (int i = 0; i < 5; ++i) x = y ^ ((x << 7) & 0x9D2C5680u);
    y = x;
    x = y;
    for (int i = 0; i < 3; ++i) x = y ^ (x >> 11);
    return x;
  };
  // The remainder is taken on the unsigned value: 4294967295 gives 3 and 4294967290 gives 4, where
  // a signed reading (-1 and -6) would give -1 and 0.
  struct Case {
    uint32_t output;
    int colour;
  } cases[] = {{0, 0}, {5, 5}, {6, 0}, {4294967295u, 3}, {4294967290u, 4}};
  for (const Case& c : cases) {
    g_random->state[0] = untemper(c.output);
    g_random->index = 0;
    // Checking on a copy proves the prepared output without using it up before RandomPaletteColour
    // draws it.
    RandomGenerator probe = *g_random;
    ASSERT_EQ(RandomGenerator::Next(&probe), c.output);
    ColourRecord out;
    RandomPaletteColour(&out, 0.25f);
    EXPECT_EQ(float(out.red), float(g_colour_palette->red[c.colour])) << c.output;
    EXPECT_EQ(float(out.green), float(g_colour_palette->green[c.colour])) << c.output;
    EXPECT_EQ(float(out.blue), float(g_colour_palette->blue[c.colour])) << c.output;
    EXPECT_EQ(float(out.alpha), 0.25f);
  }
}

// From a million units away the points are practically equally distant, so no colour dominates and
// the result is the palette's mean. Right on a point the distance is zero, and that point's colour
// must win without a division spoiling the result.
TEST_F(ArenaTest, TheColourFieldBlendsThePaletteAndStaysFiniteOnItsPoints) {
  Vector4 far;
  far.x = 1e6f;
  far.y = 1e6f;
  far.z = 0.0f;
  far.w = 1.0f;
  ColourRecord c;
  CycleColour(&c, &far, 0.0f);
  float mean = 0.0f;
  for (int k = 0; k < kPaletteColours; ++k) mean += float(g_colour_palette->red[k]) / kPaletteColours;
  EXPECT_NEAR(float(c.red), mean, 1e-3f);
  EXPECT_NEAR(float(c.alpha), 1.0f, 1e-6f);

  // On point 0 (phase 0, offset 0: at (R, H)) the colour is point 0's, not NaN.
  Vector4 on;
  on.x = g_colour_field_radius->value;
  on.y = g_colour_field_offset->value;
  on.z = 0.0f;
  on.w = 1.0f;
  *g_colour_phase = 0.0f;
  CycleColour(&c, &on, 0.0f);
  EXPECT_NEAR(float(c.red), float(g_colour_palette->red[0]), 1e-4f);
  EXPECT_NEAR(float(c.blue), float(g_colour_palette->blue[0]), 1e-4f);

  // The phase moves by rate x frame time, fused.
  *g_colour_phase = 1.0f;
  // 1 + 0.5 * 0.25 = 1.125, which a float holds exactly, so the check can ask for equality.
  // Starting at 1 also shows that the step is added to the old phase.
  g_colour_phase_rate->value = 0.5f;
  *ozu::g_frame_delta = 0.25f;
  AdvanceColourPhase();
  EXPECT_EQ(float(*g_colour_phase), 1.125f);
}

}  // namespace
