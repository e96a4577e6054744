// The intercept aim point: where a shot of a given speed meets a target that keeps its velocity.
#include <gtest/gtest.h>

#include <cmath>

#include "draw/intercept.h"
#include "support/guest_fixture.h"

namespace {

using namespace ozu;

TEST(InterceptTest, AimPoints) {
  struct Case {
    const char* what;
    float shooter[2], shooter_vel[2], target[2], target_vel[2], speed, scale, out[2];
  } cases[] = {
      {"target at rest", {0, 0}, {0, 0}, {10, 0}, {0, 0}, 5, 1, {10, 0}},
      {"moving target", {0, 0}, {0, 0}, {10, 0}, {0, 3}, 5, 1, {10, 7.5f}},
      {"scaled time", {0, 0}, {0, 0}, {10, 0}, {0, 3}, 5, 0.5f, {10, 3.75f}},
      // The shooter's own motion counts: a shooter moving with the target sees it at rest.
      {"shooter moving along", {0, 0}, {0, 3}, {10, 0}, {0, 3}, 5, 1, {10, 0}},
      {"target faster and leaving", {0, 0}, {0, 0}, {10, 0}, {8, 0}, 5, 1, {10, 0}},
      {"target faster and approaching (two meetings)", {0, 0}, {0, 0}, {10, 0}, {-8, 0}, 5, 1, {10, 0}},
      {"target faster, passing by (no meeting)", {0, 0}, {0, 0}, {10, 0}, {-8, 20}, 5, 1, {10, 0}},
      {"relative speed equals the shot's", {0, 0}, {0, 0}, {10, 0}, {0, 5}, 5, 1, {10, 0}},
  };
  for (const Case& c : cases) {
    be<float> shooter[2] = {c.shooter[0], c.shooter[1]}, sv[2] = {c.shooter_vel[0], c.shooter_vel[1]};
    be<float> target[2] = {c.target[0], c.target[1]}, tv[2] = {c.target_vel[0], c.target_vel[1]};
    be<float> out[2] = {-1.0f, -1.0f};
    ComputeInterceptPoint(out, shooter, sv, target, tv, c.speed, c.scale);
    EXPECT_NEAR(float(out[0]), c.out[0], 1e-5f) << c.what;
    EXPECT_NEAR(float(out[1]), c.out[1], 1e-5f) << c.what;
    EXPECT_TRUE(std::isfinite(float(out[0])) && std::isfinite(float(out[1]))) << c.what;
    // The result may be written over the target's position: every input is read first.
    ComputeInterceptPoint(target, shooter, sv, target, tv, c.speed, c.scale);
    EXPECT_EQ(float(target[0]), float(out[0])) << c.what;
    EXPECT_EQ(float(target[1]), float(out[1])) << c.what;
  }
}

// Through the register contract: pointers in r3..r7, speed and scale in f1 and f2.
TEST(InterceptTest, RegisterCall) {
  ozu::test::GuestMachine machine;
  auto* p = vos::GuestToHost<be<float>>(machine.heap().AllocZeroed(40));
  p[4] = 10.0f;  // target
  p[7] = 3.0f;   // target velocity y
  uint32_t at = vos::HostToGuest(p);
  vos::CallGuest(machine.ctx(), vos::GuestAddressOf<&ComputeInterceptPoint>(), at + 32, at, at + 8, at + 16, at + 24,
                 5.0f, 1.0f);
  EXPECT_NEAR(float(p[8]), 10.0f, 1e-5f);
  EXPECT_NEAR(float(p[9]), 7.5f, 1e-5f);
}

}  // namespace
