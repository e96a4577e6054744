/*
 * Gathers small maths and field-setting helpers, of which the random ones draw from the shared
 * generator g_random.
 */
#include "enemies_b/class_helpers.h"

#include <cmath>

#include "vos/memory/guest_ptr.h"

namespace ozu {

// Works in turns and takes off the nearest whole number: 0.75 of a turn comes back as minus a
// quarter.
float WrapAngle(double a) {
  const double w = a * kWrapInverseTurn;
  return float((w - std::nearbyint(w)) * kWrapTurn);
}

float RandomSignedFraction() { return RandomDrawFused(double(kRandomUnitScale), -1.0); }

// Each call advances g_random by one number, so an added or dropped call shifts later draws.
float RandomDrawFused(double mul, double add) {
  const double n = double(RandomGenerator::Next(g_random.get()));
  return float(std::fma(n, mul, add));
}

void UnitOrZero(float x, float y, float* ux, float* uy) {
  const float length = std::sqrt(x * x + y * y);
  // Written as a negation so that a NaN length also gives zero.
  if (!(length > 0.0f)) {
    *ux = 0.0f;
    *uy = 0.0f;
    return;
  }
  *ux = x / length;
  *uy = y / length;
}

void SetOutline(WorldObject* object, uint32_t table, uint32_t points) {
  object->line_points = table;
  object->line_count = points;
}

void ScaledModelMatrix(Matrix* out, const Matrix* m, float s) {
  Matrix identity, scale;
  for (int i = 0; i < 16; ++i) identity.m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
  const Vector4 v{s, s, s, s};
  Matrix::ScaleByVector(&scale, &identity, &v);
  MultiplyMatrix4(out, &scale, m);
}

void CopyColour(WorldObject* object, const be<float>* rgba) {
  for (int i = 0; i < 4; ++i) object->colour[i] = rgba[i];
}

}  // namespace ozu
