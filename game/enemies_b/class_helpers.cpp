/*
 * Supplies the angle wrap, random draws, unit vectors and the outline and colour setters that the
 * enemy classes use to construct, steer and react to strikes.
 */
#include "enemies_b/class_helpers.h"

#include <cmath>

#include "vos/memory/guest_ptr.h"

namespace ozu {

float WrapAngle(double a) {
  const double w = a * kWrapInverseTurn;
  return float((w - std::nearbyint(w)) * kWrapTurn);
}

float RandomSignedFraction() { return RandomDrawFused(double(kRandomUnitScale), -1.0); }

float RandomDrawFused(double mul, double add) {
  const double n = double(RandomGenerator::Next(g_random.get()));
  return float(std::fma(n, mul, add));
}

void UnitOrZero(float x, float y, float* ux, float* uy) {
  const float length = std::sqrt(x * x + y * y);
  // Written as a negated test so that a NaN length also yields zeros.
  if (!(length > 0.0f)) {
    *ux = 0.0f;
    *uy = 0.0f;
    return;
  }
  *ux = x / length;
  *uy = y / length;
}

// Stores only the table's address, so the table must outlive the object.
void SetOutline(WorldObject* object, uint32_t table, uint32_t points) {
  object->line_points = table;
  object->line_count = points;
}

void CopyColour(WorldObject* object, const be<float>* rgba) {
  for (int i = 0; i < 4; ++i) object->colour[i] = rgba[i];
}

}  // namespace ozu
