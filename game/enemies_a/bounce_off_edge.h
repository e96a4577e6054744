// The arena-edge operation most enemy classes keep in slot 5: the part of the velocity along the edge's normal is
// reflected, the part along the edge kept.
#pragma once

#include "entities/world_object.h"

namespace ozu {

// v -= k (v . n) n: 2.0 is a mirror bounce.
constexpr float kEdgeReflection = 2.0f;

// Slot 5 (this, normal: two floats pointing back into the arena).
void BounceOffEdge(WorldObject* self, const be<float>* normal);

// The same reflection of any two-float vector, for classes that bounce more than their velocity.
void ReflectAlong(be<float>* vector, const be<float>* normal, float k);

}  // namespace ozu
