// The interception point: where a shooter closing at a given speed meets a moving target, for aiming and for
// leading a charge.
#pragma once

#include "vos/base/byte_order.h"

namespace ozu {

using vos::be;

// Points and velocities are two floats. With d = target - shooter and v = shooter velocity - target velocity,
// solves (v.v - s^2) t^2 + 2 (d.v) t + d.d = 0; with a negative discriminant or both roots negative the result
// is the target position, else the target position + v x (t x k) with t the smallest of the roots and 0.0.
// Single precision except the square root. Returns result.
be<float>* SegmentCircleTest(be<float>* result, const be<float>* shooter, const be<float>* shooter_velocity,
                             const be<float>* target, const be<float>* target_velocity, float speed, float scale);

}  // namespace ozu
