// Where to aim a shot of a given speed, fired now, so that it meets a target that keeps its velocity.
#pragma once

#include "vos/base/byte_order.h"

namespace ozu {

using vos::be;

// Points and velocities are (x, y) pairs. Writes to `out` the target's position displaced by its velocity
// relative to the shooter times `scale` times the meeting time; the target's position when there is no single
// future meeting (or the relative speed equals the shot's exactly). `out` may be `target_pos`.
void ComputeInterceptPoint(be<float>* out, const be<float>* shooter_pos, const be<float>* shooter_vel,
                           const be<float>* target_pos, const be<float>* target_vel, float speed, float scale);

}  // namespace ozu
