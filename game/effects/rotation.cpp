/*
 * Builds a scaled rotation with a translation in one pass, with the product of the three axis
 * turns written out by hand instead of multiplying matrices.
 */
#include "effects/rotation.h"

#include <cmath>

#include "vos/ppc/guest_call.h"

namespace ozu {

void RotationFromThreeAngles(Matrix* out, const RotationInput* in) {
  // out is written before the angles are read, so it must not overlap in.
  for (int i = 0; i < 16; ++i) out->m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
  float a = in->angles.x, b = in->angles.y, c = in->angles.z;
  float sa = float(std::sin(double(a))), ca = float(std::cos(double(a)));
  float sb = float(std::sin(double(b))), cb = float(std::cos(double(b)));
  float sc = float(std::sin(double(c))), cc = float(std::cos(double(c)));
  float rows[3][3] = {
      {cb * cc, cb * sc, -sb},
      {sa * sb * cc - ca * sc, sa * sb * sc + ca * cc, sa * cb},
      {ca * sb * cc + sa * sc, ca * sb * sc - sa * cc, ca * cb},
  };
  // The scale multiplies the rotation rows alone; the translation goes in unscaled.
  float s = in->scale.x;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) out->m[4 * i + j] = rows[i][j] * s;
    out->m[4 * i + 3] = 0.0f * s;
  }
  out->m[12] = in->translation.x;
  out->m[13] = in->translation.y;
  out->m[14] = in->translation.z;
  out->m[15] = 1.0f;
}

VOS_GUEST_FUNCTION(RotationFromThreeAngles);

}  // namespace ozu
