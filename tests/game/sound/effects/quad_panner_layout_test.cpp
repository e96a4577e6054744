// The four-point surround panner's matrix under a gain and an output level other than 1, and after the listener's
// speakers move: the gains follow the new layout only when the engine says it changed.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/game/sound/effects/effect_fixture.h"
#include "sound/effects/surround_panner.h"

namespace ozu::test {
namespace {

using QuadPannerLayoutTest = EffectTest;

TEST_F(QuadPannerLayoutTest, TheMatrixCarriesTheGainAndFollowsAChangedLayout) {
  // Points: on the centre speaker, halfway between centre and the next, and two fully diffuse ones; gain 0.5 and
  // an output level of 0.8 scale every cell by 0.4.
  BlockWriter b;
  b.Const(0.5f);
  const float points[4][3] = {{0.0f, 0.0f, 2.0f}, {0.1f, 0.0f, 2.0f}, {0.0f, 0.0f, 0.0f}, {-0.3f, 0.0f, 0.0f}};
  for (const auto& p : points) b.Const(p[0]).Const(p[1]).Const(p[2]);
  b.U(0).U(1).Out(-1, 0.8f);
  SizedEffect* e = AddEffect(9, b);
  Finish();
  Start(e);
  Process(e);

  const float h = std::sqrt(0.5f);
  const float diffuse[5] = {0.2f, 0.4f, 0.3f, 0.1f, 0.5f};  // the weight of each column's speaker
  auto expect = [&](const float (&rows)[2][5], const char* when) {
    for (uint32_t r = 0; r < 4; ++r)
      for (uint32_t col = 0; col < 5; ++col)
        EXPECT_NEAR(Gain(e, 0, r, col), 0.4f * (r < 2 ? rows[r][col] : diffuse[col]), 1e-5f)
            << when << ": point " << r << " column " << col;
  };
  const float before[2][5] = {{0, 0, 1, 0, 0}, {0, h, h, 0, 0}};
  expect(before, "first update");

  // The centre speaker moves to 0.1: nothing is panned again until the engine flags the new layout.
  Engine()->speaker_positions[2] = 0.1f;
  Process(e);
  expect(before, "layout moved, not flagged");
  Engine()->layout_changed = 1;
  Process(e);
  const float after[2][5] = {{std::sqrt(1.0f / 3.0f), 0, std::sqrt(2.0f / 3.0f), 0, 0}, {0, 0, 1, 0, 0}};
  expect(after, "layout flagged");
}

}  // namespace
}  // namespace ozu::test
