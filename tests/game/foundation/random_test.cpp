/*
 * Checks the raw generator against std::mt19937 and the float draws built on it for order and
 * range. The tests work on the one global g_random, so each of them seeds or constructs it before
 * drawing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "foundation/random.h"
#include "support/guest_fixture.h"

namespace {

using namespace ozu;
using ozu::test::GuestTest;
using vos::CallGuest;
using vos::GuestAddressOf;

TEST_F(GuestTest, Seed5489GivesTheReferenceSequenceThroughTheContract) {
  CallGuest(ctx, GuestAddressOf<&RandomGenerator::Seed>(), g_random.guest(), 5489u);
  uint32_t next = GuestAddressOf<&RandomGenerator::Next>();
  EXPECT_EQ(CallGuest<uint32_t>(ctx, next, g_random.guest()), 3499211612u);
  // Well past the first regeneration of the state.
  std::mt19937 reference(5489u);
  // The first number was already drawn and checked against a literal, so the reference drops its
  // own to stay in step.
  reference();
  for (int i = 1; i < 2000; ++i) ASSERT_EQ(CallGuest<uint32_t>(ctx, next, g_random.guest()), reference()) << i;
}

TEST_F(GuestTest, UnseededGeneratorDrawsZeros) {
  RandomGenerator::Construct(g_random.get());
  // 700 draws go past the 624 words of one state, so the regenerated state must be all zeros too.
  for (int i = 0; i < 700; ++i) ASSERT_EQ(RandomGenerator::Next(g_random.get()), 0u) << i;
}

TEST_F(GuestTest, RandomVectorFillsFromTheLastDrawToTheFirst) {
  RandomGenerator::Seed(g_random.get(), 1234);
  auto* copy = machine.New<RandomGenerator>();
  // Copied before anything is drawn, so the copy and the global produce the same numbers.
  std::memcpy(copy, g_random.get(), sizeof(RandomGenerator));
  float draws[3];
  for (float& d : draws) d = RandomUnit(copy, 3.0f);

  auto* out = machine.New<vos::be<float>[4]>();
  (*out)[3] = 7.0f;
  // The first draw lands in [2] and the last in [0]. The 7 put in [3] shows that the call itself
  // writes the 0 found there.
  CallGuest(ctx, GuestAddressOf<&RandomVector>(), vos::HostToGuest(out), g_random.guest(), 3.0f);
  EXPECT_EQ(float((*out)[2]), draws[0]);
  EXPECT_EQ(float((*out)[1]), draws[1]);
  EXPECT_EQ(float((*out)[0]), draws[2]);
  EXPECT_EQ(float((*out)[3]), 0.0f);
}

TEST_F(GuestTest, FloatDrawsStayInTheirRanges) {
  RandomGenerator::Seed(g_random.get(), 99);
  for (int i = 0; i < 1000; ++i) {
    float u = CallGuest<float>(ctx, GuestAddressOf<&RandomUnit>(), g_random.guest(), 2.0f);
    ASSERT_GE(u, -2.0f);
    ASSERT_LE(u, 2.0f);
    float f = RandomFloat(g_random.get(), 5.0f);
    ASSERT_GE(f, 0.0f);
    ASSERT_LE(f, 5.0f);
  }
}

TEST_F(GuestTest, PointInBallLiesInTheBallAndScalesToZero) {
  RandomGenerator::Seed(g_random.get(), 7);
  vos::be<float> p[4];
  for (int i = 0; i < 200; ++i) {
    RandomPointInBall(p, g_random.get(), 1.0f);
    // With radius 1 the squared length can be compared directly, without a square root.
    float q = float(p[0]) * p[0] + float(p[1]) * p[1] + float(p[2]) * p[2];
    ASSERT_LE(q, 1.0f);
  }
  RandomPointInBall(p, g_random.get(), 0.0f);
  for (auto& c : p) EXPECT_EQ(std::fabs(float(c)), 0.0f);
}

}  // namespace
