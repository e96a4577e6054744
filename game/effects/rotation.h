// A 4x4 transform (row-vector convention, translation in the last row) from a scale, three angles and a
// translation: the shape trees place their points with it and the ring bursts tilt their rings.
#pragma once

#include <cstddef>

#include "foundation/matrix.h"

namespace ozu {

struct RotationInput {
  /* 0x00 */ Vector4 scale;        // only x is read
  /* 0x10 */ Vector4 angles;       // a, b, c in radians
  /* 0x20 */ Vector4 translation;  // x, y, z
};
static_assert(offsetof(RotationInput, angles) == 16);
static_assert(offsetof(RotationInput, translation) == 32);
static_assert(sizeof(RotationInput) == 48);

// p x out turns p about x by a, then about y by b, then about z by c (fixed axes), scales by scale.x and adds
// the translation.
void RotationFromThreeAngles(Matrix* out, const RotationInput* in);

}  // namespace ozu
