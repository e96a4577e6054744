/*
 * Reduces the chase to one relative velocity and offset, solves a quadratic for the time, and
 * shifts the target point by the root it keeps.
 */
#include "draw/segment_circle_test.h"

#include <algorithm>
#include <cmath>

#include "vos/ppc/guest_call.h"

namespace ozu {

be<float>* SegmentCircleTest(be<float>* result, const be<float>* shooter, const be<float>* shooter_velocity,
                             const be<float>* target, const be<float>* target_velocity, float speed, float scale) {
  const float dx = target[0] - shooter[0], dy = target[1] - shooter[1];
  const float vx = shooter_velocity[0] - target_velocity[0], vy = shooter_velocity[1] - target_velocity[1];
  const float a = (vx * vx + vy * vy) - speed * speed;
  const float b = dx * vx + dy * vy;
  const float c = dx * dx + dy * dy;
  const float disc = b * b - a * c;
  result[0] = target[0];
  result[1] = target[1];
  // Written as a negated test so that a NaN discriminant also leaves the target position as the
  // result.
  if (!(disc >= 0.0f)) return result;
  const float root = float(std::sqrt(double(disc)));
  const float t1 = (-b - root) / a, t2 = (root - b) / a;
  if (t1 < 0.0f && t2 < 0.0f) return result;
  // A NaN root (a = 0 with b = 0) loses every comparison and leaves the other candidates.
  float t = 0.0f;
  // Kept times are zero or negative: offset (10, 0), relative velocity (0, -3) and speed 5 give
  // roots 2.5 and -2.5, so at scale 1 the point moves by (0, 7.5).
  if (t1 < t) t = t1;
  if (t2 < t) t = t2;
  const float k = t * scale;
  result[0] = target[0] + vx * k;
  result[1] = target[1] + vy * k;
  return result;
}

VOS_GUEST_FUNCTION(SegmentCircleTest);

}  // namespace ozu
