// The free view from the first pad: the toggle, the radial dead zone, movement and turning factors, the
// levelling and the write-back of the view matrix.
#include "effects/view_from_pad.h"

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/registered_variable.h"
#include "render/camera.h"
#include "state/game_flow.h"
#include "state/pad_input.h"
#include "support/guest_fixture.h"
#include "vos/crt/startup.h"

namespace ozu::test {
namespace {

using namespace vos::input;

// Fixture with four pads at rest and an unrotated view at (10, 20, 30). Tests of the view fill the
// first pad, call UpdateViewFromPad once per frame and read the matrix or the state back.
class ViewFromPadTest : public GuestTest {
 protected:
  void SetUp() override {
    vos::crt::RunStaticInitializers(ctx);
    g_pad_input->count = 4;
    // The array must hold as many pads as the count says. Zeroed memory means no buttons and
    // centred sticks, including the right stick, which Hold never writes.
    g_pad_input->pads = machine.heap().AllocZeroed(4 * sizeof(PadState));
    SetView({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {10, 20, 30});
  }
  static XInputState& Pad() { return g_pad_input->pads.get()[0].state; }
  // Each call replaces all five inputs, so an argument left out releases that trigger or centres
  // that stick axis.
  static void Hold(uint16_t buttons, uint8_t lt = 0, uint8_t rt = 0, int16_t lx = 0, int16_t ly = 0) {
    Pad().buttons = buttons;
    Pad().left_trigger = lt;
    Pad().right_trigger = rt;
    Pad().thumb_lx = lx;
    Pad().thumb_ly = ly;
  }
  static void SetView(std::array<float, 3> x, std::array<float, 3> y, std::array<float, 3> z, std::array<float, 3> p) {
    Matrix& m = *g_free_camera_frame;
    const std::array<float, 3>* rows[4] = {&x, &y, &z, &p};
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 3; ++j) m.m[4 * i + j] = (*rows[i])[size_t(j)];
      // The fourth column is 0 for the three axes and 1 for the position, which sits in row 3;
      // M(3, 1) is therefore the view's y position.
      m.m[4 * i + 3] = i == 3 ? 1.0f : 0.0f;
    }
  }
  static float M(int i, int j) { return g_free_camera_frame->m[4 * i + j]; }
  static void SwitchOn() {
    // Sets the state directly instead of playing a button press, with the latch cleared as if
    // nothing were held.
    g_view_state->value = 1;
    *g_view_toggle_latch = 0;
  }
};

TEST_F(ViewFromPadTest, BackWithTheRightShoulderTogglesOncePerPress) {
  struct Frame {
    uint16_t buttons;
    uint8_t state;
  } frames[] = {
      {kBack, 0},
      {kRightShoulder, 0},
      {kBack | kRightShoulder, 1},
      {kBack | kRightShoulder, 1},
      {kBack | kRightShoulder, 1},
      {kBack, 1},
      {kBack | kRightShoulder, 0},
      {0, 0},
      {kBack | kRightShoulder, 1},
  };
  *g_variable_values_changed = 0;
  g_view_state->base.flags = 0u;
  // The rows are consecutive frames and share state, so their order matters. Holding both buttons
  // flips the state once; letting go of just the shoulder is enough to arm the next flip.
  for (const Frame& f : frames) {
    Hold(f.buttons);
    UpdateViewFromPad();
    EXPECT_EQ(g_view_state->value, f.state) << f.buttons;
  }
  EXPECT_EQ(uint32_t(g_view_state->base.flags) & RegisteredVariable::kModifiedFlag, RegisteredVariable::kModifiedFlag);
  // The state flipped three times (0, 1, 0, 1) yet this reads 1, so it marks that something
  // changed and does not count changes.
  EXPECT_EQ(*g_variable_values_changed, 1);
}

TEST_F(ViewFromPadTest, WhileOffTheViewIsNotTouched) {
  g_view_state->value = 0;
  // With the view on, this trigger and stick would both move and turn it, so an unchanged matrix
  // shows that the input was ignored.
  Hold(kLeftShoulder, 255, 0, 32767, 32767);
  UpdateViewFromPad();
  EXPECT_EQ(M(3, 1), 20.0f);
  EXPECT_EQ(M(0, 0), 1.0f);
}

TEST_F(ViewFromPadTest, TheDeadZoneCutsAtItsEdgeAndRescalesBeyondIt) {
  struct Case {
    float x, y, out_x, out_y;
  } cases[] = {
      {0.0f, 0.0f, 0.0f, 0.0f},
      {0.1f, -0.1f, 0.0f, 0.0f},
      {kStickDeadZone, 0.0f, 0.0f, 0.0f},
      {0.0f, -1.0f, 0.0f, -(1.0f - kStickDeadZone) * kStickDeadZoneScale},
      {3.0f, 4.0f, 0.6f * (1.0f - kStickDeadZone) * kStickDeadZoneScale,
       0.8f * (1.0f - kStickDeadZone) * kStickDeadZoneScale},
  };
  for (const Case& c : cases) {
    be<float> out[2];
    // The cut goes by the length of the stick vector, not by each axis. For (3, 4) the length 5 is
    // limited to 1 and the direction (0.6, 0.8) is kept, so both axes get the same factor.
    ApplyRadialDeadZone(c.x, c.y, out);
    EXPECT_FLOAT_EQ(out[0], c.out_x) << c.x << "," << c.y;
    EXPECT_FLOAT_EQ(out[1], c.out_y) << c.x << "," << c.y;
  }
}

TEST_F(ViewFromPadTest, TriggersMoveAlongYByTheFastAndSlowFactors) {
  struct Case {
    uint16_t buttons;
    uint8_t lt, rt;
    float step;  // along y
  } cases[] = {
      {0, 255, 0, -0.5f * kViewMoveSpeed},
      {0, 255, 255, 0.0f},
      {0, 0, 255, 0.5f * kViewMoveSpeed},
      {kRightShoulder, 255, 0, -0.5f * kViewMoveSpeed * kViewMoveSpeed},
      {kLeftShoulder, 255, 0, -0.5f * kViewMoveSpeed * kViewSlowMove},
      {kLeftShoulder | kRightShoulder, 255, 0, -0.5f * kViewMoveSpeed * kViewMoveSpeed * kViewSlowMove},
  };
  SwitchOn();
  for (const Case& c : cases) {
    // Movement adds to the position, so each case starts again from y = 20.
    SetView({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {10, 20, 30});
    Hold(c.buttons, c.lt, c.rt);
    UpdateViewFromPad();
    EXPECT_FLOAT_EQ(M(3, 1), 20.0f + c.step) << c.buttons << " " << int(c.lt) << " " << int(c.rt);
    EXPECT_FLOAT_EQ(M(3, 0), 10.0f);
    EXPECT_FLOAT_EQ(M(3, 2), 30.0f);
    EXPECT_FLOAT_EQ(M(3, 3), 1.0f);
  }
}

TEST_F(ViewFromPadTest, SlowScalesTurningAndFastDoesNot) {
  SwitchOn();
  struct Case {
    uint16_t buttons;
    // Expected yaw after one update; only the left shoulder changes it.
    float angle;
  } cases[] = {{0, kViewTurnRate}, {kRightShoulder, kViewTurnRate}, {kLeftShoulder, kViewTurnRate * kViewSlowTurn}};
  for (const Case& c : cases) {
    SetView({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0});
    Hold(c.buttons, 0, 0, 32767, 0);  // full left stick right: a yaw about Y
    UpdateViewFromPad();
    // The levelling turns only about Z, so Z shows the yaw alone.
    EXPECT_NEAR(std::acos(M(2, 2)), c.angle, 1e-4f) << c.buttons;
    for (int i = 0; i < 3; ++i) {
      // The fourth element is included, so a stray value there would also spoil the unit length.
      float n = std::sqrt(M(i, 0) * M(i, 0) + M(i, 1) * M(i, 1) + M(i, 2) * M(i, 2) + M(i, 3) * M(i, 3));
      EXPECT_NEAR(n, 1.0f, 1e-6f) << c.buttons << " row " << i;
    }
  }
}

TEST_F(ViewFromPadTest, TheLevellingRollsYTowardTheWorldZWithinItsLimit) {
  SwitchOn();
  // With the sticks centred, the levelling is the only thing that can turn the view.
  Hold(0);
  struct Case {
    float tilt;   // of Y from the levelled direction, about Z
    float after;  // tilt left after one update
  } cases[] = {
      {0.005f, 0.005f},                  // within the threshold: left alone
      {0.015f, 0.0f},                    // levelled at once
      {0.5f, 0.5f + kViewRollMinValue},  // limited
      {-0.5f, 0.5f - kViewRollMaxValue},
  };
  for (const Case& c : cases) {
    // Y becomes (-s, 0, k), so its z component is the cosine of the tilt; the check below turns
    // that back into an angle.
    float s = std::sin(c.tilt), k = std::cos(c.tilt);
    // Z along -y; Y tilted by `tilt` from +z toward x.
    SetView({k, 0, s}, {-s, 0, k}, {0, -1, 0}, {0, 0, 0});
    UpdateViewFromPad();
    // Rounding can push the cosine just above 1, where acos gives NaN, hence the min. The cosine
    // also loses the sign, so the -0.5 case expects a positive remainder.
    EXPECT_NEAR(std::acos(std::min(1.0f, M(1, 2))), c.after, 2e-4f) << c.tilt;
    // The roll is about Z, so Z itself must stay put.
    EXPECT_NEAR(M(2, 1), -1.0f, 1e-6f);
  }
}

}  // namespace
}  // namespace ozu::test
