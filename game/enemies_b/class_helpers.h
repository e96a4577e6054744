// Helpers every enemy class shares: the random draws as the classes take them, the angle wrap of the steering
// classes, the class outline tables that the first constructed object fills, and the two pulsing copies that a
// class drawing its own model shows while it materialises.
#pragma once

#include "enemies_a/enemy_support.h"

#include <cmath>
#include <cstdint>

#include "draw/shape_tree.h"
#include "entities/entity.h"
#include "foundation/matrix.h"
#include "foundation/random.h"

namespace ozu {

// One full turn and its reciprocal, in double precision, as the wraps use them.
constexpr double kWrapTurn = 6.283185307179586476925;
constexpr double kWrapInverseTurn = 1.0 / kWrapTurn;
constexpr float kFullTurnF = 6.2831855f;

// Title constants that several classes of the family share.
constexpr float kChaserRadius = 14.0f;        // EnemyType3, EnemyType14, EnemyType0
constexpr float kChasePullDistance = 8.0f;    // beyond it EnemyType3, 2, 20 and 24 are pulled to their target
constexpr float kModelForwardDepth = 400.0f;  // z of the forward vector of EntityKind10 and EnemyType3
constexpr float kSpinFlip = -1.0f;            // EntityKind10's spin flip, EnemyType0's mirror

// (a x W1 - nearest(a x W1)) x W2 in double, ties to even: a within half a turn of 0, as a float.
float WrapAngle(double a);

// A draw of g_random as a signed fraction in [-1, 1): draw x C - 1.0, fused, then single precision.
float RandomSignedFraction();
// A draw of g_random as draw x mul + add, one fused step, then single precision.
float RandomDrawFused(double mul, double add);

// (x, y) / |(x, y)| in single precision; a zero vector has no direction and gives (0, 0).
void UnitOrZero(float x, float y, float* ux, float* uy);

// The guard byte of a class outline: false (and the guard set) the first time, so the caller fills the table.
inline bool FirstOutlineBuild(uint8_t* guard) {
  if (*guard != 0) return false;
  *guard = 1;
  return true;
}
// The object's outline: the table (pairs of floats) and its point count.
void SetOutline(WorldObject* object, uint32_t table, uint32_t points);

// The pulsing copies of a materialising model: copy k = 0, 1 has L = fmod(timer x rate, period) + k, folded to
// fold - L at 1.0 or more; a copy below `minimum` is skipped; the copy is scaled by L x grow + base (fused) and
// drawn with alpha L.
struct MaterialiseTiming {
  float rate;
  double period;
  float fold;
  float minimum;
  float grow;
  float base;
};
template <typename Fn>
void ForEachMaterialiseCopy(float timer, const MaterialiseTiming& t, Fn&& fn) {
  for (int k = 0; k < 2; ++k) {
    float l = float(std::fmod(double(timer * t.rate), t.period) + double(k));
    if (l >= 1.0f) l = t.fold - l;
    if (l < t.minimum) continue;
    fn(std::fma(l, t.grow, t.base), l);
  }
}


// A class's colour tunable copied into the object's colour.
void CopyColour(WorldObject* object, const be<float>* rgba);

}  // namespace ozu
