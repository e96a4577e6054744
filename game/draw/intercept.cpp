/*
 * Solves a quadratic for the time at which shot and target meet, working in the shooter's moving
 * frame, and falls back to the target's position.
 */
#include "draw/intercept.h"

#include <cmath>

#include "vos/ppc/guest_call.h"

namespace ozu {

void ComputeInterceptPoint(be<float>* out, const be<float>* shooter_pos, const be<float>* shooter_vel,
                           const be<float>* target_pos, const be<float>* target_vel, float speed, float scale) {
  const float tx = target_pos[0], ty = target_pos[1];
  const float dx = float(shooter_vel[0]) - float(target_vel[0]), dy = float(shooter_vel[1]) - float(target_vel[1]);
  const float ex = tx - float(shooter_pos[0]), ey = ty - float(shooter_pos[1]);
  const float d2 = dx * dx + dy * dy;
  const float c = -std::fma(speed, speed, -d2);
  const float a = ex * ex + ey * ey;
  const float b = dx * ex + dy * ey;
  const float q = a * c;
  const float disc = std::fma(b, b, -q);
  // No meeting, or a relative speed exactly the shot's (the roots would be infinite): aim at the target.
  if (disc < 0.0f || c == 0.0f) {
    out[0] = tx;
    out[1] = ty;
    return;
  }
  const float s = float(std::sqrt(double(disc)));
  const float k = 1.0f / c;
  // The roots are negated times, so a future meeting is a negative root. Shooter at rest at (0,
  // 0), target at (10, 0) moving (1, 0), speed 2: the roots are 3.33 and -10, and with scale 1 the
  // aim is (20, 0).
  const float u1 = (-b - s) * k, u2 = (s - b) * k;
  if (u1 < 0.0f && u2 < 0.0f) {
    out[0] = tx;
    out[1] = ty;
    return;
  }
  const float m1 = (-u1 >= 0.0f) ? u1 : 0.0f;
  const float m2 = (-u2 >= 0.0f) ? u2 : 0.0f;
  const float m = (m2 - m1 >= 0.0f) ? m1 : m2;
  const float t = m * scale;
  out[0] = tx + t * dx;
  out[1] = ty + t * dy;
}

VOS_GUEST_FUNCTION(ComputeInterceptPoint);

}  // namespace ozu
