/*
 * Reflects a two-float vector in place; the normal must have unit length for the mirror bounce to
 * keep the speed.
 */
#include "enemies_a/bounce_off_edge.h"

namespace ozu {

void ReflectAlong(be<float>* vector, const be<float>* normal, float k) {
  const float nx = normal[0], ny = normal[1];
  // Taken before either write: (3, -4) against normal (0, 1) becomes (3, 4).
  const float d = vector[0] * nx + vector[1] * ny;
  vector[0] = vector[0] - k * d * nx;
  vector[1] = vector[1] - k * d * ny;
}

void BounceOffEdge(WorldObject* self, const be<float>* normal) { ReflectAlong(&self->vx, normal, kEdgeReflection); }

VOS_GUEST_FUNCTION(BounceOffEdge);

}  // namespace ozu
