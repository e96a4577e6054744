/*
 * Turns the first pad's state into a new camera matrix. The toggle is handled first, and while the
 * view is off the matrix is left alone. Otherwise the old axes and position are copied out of
 * g_free_camera_frame, the new position is worked out from those old axes, the axes are turned by
 * yaw, pitch and a levelling roll, and all four rows are written back at the end. No frame time
 * enters the steps, so speed follows the call rate.
 */
#include "effects/view_from_pad.h"

#include <cmath>

#include "foundation/matrix.h"
#include "foundation/registered_variable.h"
#include "render/camera.h"
#include "state/game_flow.h"
#include "state/pad_input.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

VOS_GUEST_GLOBAL(uint8_t, g_view_toggle_latch);

namespace {

struct Row {
  float v[4];
};

// Squares but keeps the sign, which makes small deflections finer: -0.5 becomes -0.25.
float Ssq(float v) { return v * std::fabs(v); }

Row RowOf(const Matrix& m, int i) { return {{m.m[4 * i], m.m[4 * i + 1], m.m[4 * i + 2], m.m[4 * i + 3]}}; }
void SetRow(Matrix& m, int i, const Row& r) {
  for (int j = 0; j < 4; ++j) m.m[4 * i + j] = r.v[j];
}
float Dot(const Row& a, const Row& b) {
  return ((a.v[0] * b.v[0] + a.v[1] * b.v[1]) + a.v[2] * b.v[2]) + a.v[3] * b.v[3];
}
Vector4 AxisOf(const Row& r) {
  Vector4 a;
  a.x = r.v[0];
  a.y = r.v[1];
  a.z = r.v[2];
  a.w = r.v[3];
  return a;
}

float Control(PadState* pad, PadControl control) { return pad ? PadState::GetControl(pad, control) : 0.0f; }

}  // namespace

// Small inputs return before the division, so a centred stick never divides by zero. The direction
// uses the unclamped length and the size the clamped one, which keeps the result within length 1:
// (0.62, 0) gives (0.62 - 0.24) / 0.76 = 0.5.
void ApplyRadialDeadZone(float x, float y, be<float>* out) {
  float mag = std::sqrt(x * x + y * y);
  float m = mag < 0.0f ? 0.0f : mag > 1.0f ? 1.0f : mag;
  if (m < kStickDeadZone) {
    out[0] = 0.0f;
    out[1] = 0.0f;
    return;
  }
  float s = (m - kStickDeadZone) * kStickDeadZoneScale;
  out[0] = x / mag * s;
  out[1] = y / mag * s;
}

void UpdateViewFromPad() {
  PadState* pad = PadInput::GetPad(g_pad_input.get(), 0);
  FlagVariable* state = g_view_state.get();
  if (Control(pad, kPadBack) > kViewButtonThreshold && Control(pad, kPadRightShoulder) > kViewButtonThreshold) {
    if (*g_view_toggle_latch == 0) {
      state->value = state->value == 0 ? 1 : 0;
      state->base.flags = state->base.flags | RegisteredVariable::kModifiedFlag;
      *g_variable_values_changed = 1;
    }
    *g_view_toggle_latch = 1;
  } else {
    *g_view_toggle_latch = 0;
  }
  if (state->value == 0) return;

  Matrix* view = g_free_camera_frame.get();
  const Row x_axis = RowOf(*view, 0), y_axis = RowOf(*view, 1), z_axis = RowOf(*view, 2), p = RowOf(*view, 3);
  be<float> ls[2], rs[2];
  ApplyRadialDeadZone(Control(pad, kPadLeftStickX), Control(pad, kPadLeftStickY), ls);
  ApplyRadialDeadZone(Control(pad, kPadRightStickX), Control(pad, kPadRightStickY), rs);
  float lt = Control(pad, kPadLeftTrigger), rt = Control(pad, kPadRightTrigger);
  bool slow = Control(pad, kPadLeftShoulder) > kViewButtonThreshold;
  bool fast = Control(pad, kPadRightShoulder) > kViewButtonThreshold;

  // Movement along the axes as they were before this frame's turn, a fixed step per frame.
  float s = kViewMoveSpeed * (fast ? kViewMoveSpeed : 1.0f) * (slow ? kViewSlowMove : 1.0f);
  // At full deflection the right stick moves 4 * 2 = 8 units a frame, 32 in fast mode; a trigger
  // alone moves 4 * 0.5 = 2.
  float sx = Ssq(rs[0]), sy = Ssq(-float(rs[1])), sz = Ssq(rt - lt);
  Row moved;
  for (int j = 0; j < 4; ++j) {
    float step = (kViewPlaneRate * sx * x_axis.v[j] + 0.5f * sz * y_axis.v[j]) + kViewPlaneRate * sy * z_axis.v[j];
    moved.v[j] = p.v[j] + s * step;
  }

  float t = slow ? kViewSlowTurn : 1.0f;
  Matrix m;
  SetRow(m, 0, x_axis);
  SetRow(m, 1, y_axis);
  SetRow(m, 2, z_axis);
  // The position stays out of the rotation, so turning does not swing the camera around the world
  // origin.
  SetRow(m, 3, Row{{0.0f, 0.0f, 0.0f, 1.0f}});
  Vector4 x_dir = AxisOf(x_axis), y_dir = AxisOf(y_axis);
  Matrix pitch, yaw, r;
  Matrix::FromAngle(&pitch, &x_dir, kViewTurnRate * Ssq(-float(ls[1])) * t);
  Matrix::FromAngle(&yaw, &y_dir, kViewTurnRate * Ssq(ls[0]) * t);
  MultiplyMatrix4(&m, &m, &yaw);
  MultiplyMatrix4(&r, &m, &pitch);

  // Levelling: turn about the view's Z axis so that its Y axis leans toward the world's z.
  const Row rx = RowOf(r, 0), ry = RowOf(r, 1), rz = RowOf(r, 2);
  const Row reference{{0.0f, 0.0f, 1.0f, 0.0f}};
  float d = Dot(rz, reference);
  // The part of the world's z at right angles to the view's Z axis. When the two are parallel its
  // length is 0, the division gives NaN and levelling is skipped.
  Row v;
  for (int j = 0; j < 4; ++j) v.v[j] = reference.v[j] - d * rz.v[j];
  float length = std::sqrt(Dot(v, v));
  Row u;
  for (int j = 0; j < 4; ++j) u.v[j] = v.v[j] / length;
  float k = Dot(u, ry);
  k = k < -1.0f ? -1.0f : k > 1.0f ? 1.0f : k;  // a NaN stays NaN and fails the test below
  float angle = float(std::acos(double(k)));
  if (angle > kViewLevelThreshold) {
    float side = Dot(u, rx);
    float sign = side < 0.0f ? 1.0f : side > 0.0f ? -1.0f : 0.0f;
    float roll = sign * angle;
    float limited = roll;
    // Rolls inside 0.04 either way are taken whole, larger ones go at 0.02 a frame: 0.03 is done
    // at once, 0.5 is spread over many frames.
    if (!(roll > kViewRollMin)) limited = kViewRollMinValue;
    if (!(roll < kViewTurnRate)) limited = kViewRollMaxValue;
    Vector4 z_dir = AxisOf(rz);
    Matrix turn, rolled;
    Matrix::FromAngle(&turn, &z_dir, limited);
    MultiplyMatrix4(&rolled, &r, &turn);
    Matrix::Reset(&r, &rolled);
  }

  SetRow(*view, 3, moved);
  // Normalised on every update, so rounding in the repeated products does not build up into a
  // scale.
  for (int i = 0; i < 3; ++i) {
    Row axis = RowOf(r, i);
    float n = std::sqrt(Dot(axis, axis));
    for (int j = 0; j < 4; ++j) axis.v[j] = axis.v[j] / n;
    SetRow(*view, i, axis);
  }
}

VOS_GUEST_FUNCTION(ApplyRadialDeadZone);
VOS_GUEST_FUNCTION(UpdateViewFromPad);

}  // namespace ozu
