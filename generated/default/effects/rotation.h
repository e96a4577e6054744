// A transform from a scale, three rotation angles and a translation: the tilt of ring bursts and the angle steps
// of shape trees.
#pragma once

#include <cstddef>

#include "foundation/matrix.h"

namespace ozu {

struct AngleTransform {
  /* 0x00 */ Vector4 scale;        // only x is read
  /* 0x10 */ Vector4 angles;       // radians about x, then y, then z; w not read
  /* 0x20 */ Vector4 translation;  // w not read
};
static_assert(offsetof(AngleTransform, angles) == 16);
static_assert(offsetof(AngleTransform, translation) == 32);
static_assert(sizeof(AngleTransform) == 48);

// p x out rotates p about x by a, then y by b, then z by c, scales it by scale.x and adds the translation.
void RotationFromThreeAngles(Matrix* out, const AngleTransform* in);

}  // namespace ozu
