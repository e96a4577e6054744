/*
 * Writes the product of the three rotations straight into one 3x3 block instead of multiplying
 * matrices, with the scale and translation applied around it.
 */
#include "effects/rotation.h"

#include <cmath>

#include "vos/ppc/guest_call.h"

namespace ozu {

// out is written before in is read, so the two must not overlap.
void RotationFromThreeAngles(Matrix* out, const AngleTransform* in) {
  for (int k = 0; k < 16; ++k) out->m[k] = (k % 5 == 0) ? 1.0f : 0.0f;
  const float a = in->angles.x, b = in->angles.y, c = in->angles.z;
  const float sa = float(std::sin(double(a))), ca = float(std::cos(double(a)));
  const float sb = float(std::sin(double(b))), cb = float(std::cos(double(b)));
  const float sc = float(std::sin(double(c))), cc = float(std::cos(double(c)));
  const float rows[3][3] = {
      {cb * cc, cb * sc, -sb},
      {sa * sb * cc - ca * sc, sa * sb * sc + ca * cc, sa * cb},
      {ca * sb * cc + sa * sc, ca * sb * sc - sa * cc, ca * cb},
  };
  // The scale reaches the 3x3 block but not the translation: with zero angles and scale 2 the
  // diagonal becomes 2, 2, 2, 1.
  const float scale = in->scale.x;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) out->m[4 * i + j] = rows[i][j] * scale;
    out->m[4 * i + 3] = 0.0f * scale;
  }
  out->m[12] = float(in->translation.x);
  out->m[13] = float(in->translation.y);
  out->m[14] = float(in->translation.z);
  out->m[15] = 1.0f;
}

VOS_GUEST_FUNCTION(RotationFromThreeAngles);

}  // namespace ozu
