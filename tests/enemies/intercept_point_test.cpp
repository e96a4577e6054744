// The interception point the charger leads its charge with.
#include <gtest/gtest.h>

#include <cmath>

#include "draw/intercept.h"

namespace ozu::test {
namespace {

// Along x only. Only a root below zero moves the point: by the relative velocity times that root times the scale.
TEST(InterceptPointTest, TheTargetUnlessARootIsNegative) {
  struct Case {
    const char* name;
    float svx, tvx, speed, expected;
  };
  const Case cases[] = {
      {"no meeting (negative discriminant)", 0.0f, 50.0f, 0.0f, 100.0f},
      {"both roots negative", 100.0f, 0.0f, 10.0f, 100.0f},
      {"both roots positive", -100.0f, 0.0f, 10.0f, 100.0f},
      {"roots -2.5 and 1.67", 0.0f, 10.0f, 50.0f, 100.0f + (-10.0f) * (-2.5f * 2.0f)},
      // The quadratic's leading coefficient is 0: no division by it, the target itself.
      {"closing speed equals the relative speed", 0.0f, 10.0f, 10.0f, 100.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const be<float> s[2] = {0.0f, 0.0f}, sv[2] = {c.svx, 0.0f}, t[2] = {100.0f, 0.0f}, tv[2] = {c.tvx, 0.0f};
    be<float> r[2] = {-1.0f, -1.0f};
    ComputeInterceptPoint(r, s, sv, t, tv, c.speed, 2.0f);
    ASSERT_TRUE(std::isfinite(float(r[0])));
    EXPECT_FLOAT_EQ(float(r[0]), c.expected);
    EXPECT_FLOAT_EQ(float(r[1]), 0.0f);
  }
}

}  // namespace
}  // namespace ozu::test
