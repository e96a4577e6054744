// The helpers the enemy classes share: the angle wrap at its half-turn ties, and the two pulsing copies of a
// materialising model.
#include "enemies_b/class_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace ozu::test {
namespace {

TEST(ClassHelpersTest, TheWrapRoundsHalfTurnsToEven) {
  struct Case {
    double in;
    float out;
  };
  const float pi = float(M_PI);
  for (const Case& c : {Case{0.25, 0.25f}, Case{M_PI, pi}, Case{-M_PI, -pi}, Case{3 * M_PI, -pi},
                        Case{2 * M_PI + 0.5, 0.5f}, Case{-2 * M_PI - 0.5, -0.5f}}) {
    SCOPED_TRACE(c.in);
    EXPECT_NEAR(WrapAngle(c.in), c.out, 1e-6f);
  }
}

TEST(ClassHelpersTest, MaterialisingCopiesFoldAtOneAndSkipTheFaintOnes) {
  const MaterialiseTiming t = {1.0f, 1.0, 2.0f, 0.1f, 2.0f, 0.5f};
  struct Case {
    float timer;
    std::vector<float> alphas;
  };
  // L = fmod(timer, 1) + k; at 1.0 or more it folds to 2 - L; below 0.1 it is skipped.
  for (const Case& c :
       {Case{0.25f, {0.25f, 0.75f}}, Case{0.05f, {0.95f}}, Case{0.95f, {0.95f}}, Case{0.5f, {0.5f, 0.5f}}}) {
    SCOPED_TRACE(c.timer);
    std::vector<float> alphas, scales;
    ForEachMaterialiseCopy(c.timer, t, [&](float scale, float alpha) {
      alphas.push_back(alpha);
      scales.push_back(scale);
    });
    ASSERT_EQ(alphas.size(), c.alphas.size());
    for (size_t i = 0; i < alphas.size(); ++i) {
      EXPECT_NEAR(alphas[i], c.alphas[i], 1e-6f);
      EXPECT_NEAR(scales[i], c.alphas[i] * 2.0f + 0.5f, 1e-6f);
    }
  }
}

}  // namespace
}  // namespace ozu::test
