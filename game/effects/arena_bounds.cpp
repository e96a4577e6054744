/*
 * Pushes circles back inside a rectangle and reports the inward normal, draws random points,
 * returns fixed corner points and sets up the arena's sizes. The three Constrain forms come down
 * to one box test, which clamps x and y separately and then joins the two results. The padded
 * sizes are computed at start-up from the half-sizes, which must be stored first.
 */
#include "effects/arena_bounds.h"

#include <cmath>

#include "foundation/random.h"
#include "vos/crt/startup.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

VOS_GUEST_GLOBAL(be<float>, g_arena_extent);
VOS_GUEST_GLOBAL(be<float>, g_arena_bounds);
VOS_GUEST_GLOBAL(be<float>, g_arena_padded_half_width);
VOS_GUEST_GLOBAL(be<float>, g_arena_padded_half_height);
VOS_GUEST_GLOBAL(be<float>, g_arena_padded_width);
VOS_GUEST_GLOBAL(be<float>, g_arena_padded_height);

namespace {

// One axis: the clamped coordinate and the inward normal component (0 when inside or on the limit).
float ClampAxis(float v, float low, float high, float* n) {
  // The normal component doubles as the crossing flag: ConstrainBox reads 0 as not crossed, so a
  // coordinate exactly on a limit has to leave it 0.
  if (v > high) {
    *n = -1.0f;
    return high;
  }
  if (v < low) {
    *n = 1.0f;
    return low;
  }
  *n = 0.0f;
  return v;
}

bool ConstrainBox(be<float>* p, be<float>* n, float low_x, float high_x, float low_y, float high_y) {
  float nx, ny;
  float x = ClampAxis(p[0], low_x, high_x, &nx);
  float y = ClampAxis(p[1], low_y, high_y, &ny);
  if (nx == 0.0f && ny == 0.0f) return false;
  float q = nx * nx + ny * ny;
  // q is 1 for one crossed edge and 2 for a corner, so 1.5 tells them apart. A corner normal of
  // (-1, -1) becomes about (-0.707, -0.707).
  float factor = (double(q) - kCornerNormalThreshold >= 0.0) ? float(kCornerNormalScale) : 1.0f;
  p[0] = x;
  p[1] = y;
  n[0] = nx * factor;
  n[1] = ny * factor;
  return true;
}

// One signed coordinate from a draw: (float(r) x scale - 1) fused, then times the half-size.
float SignedCoordinate(float half) {
  float r = float(RandomGenerator::Next(g_random.get()));
  // A draw of 0 lands on -half, and one that scales to 1 lands on the centre.
  float u = std::fmaf(r, kRandomUnitScale, -1.0f);
  return half * u;
}

}  // namespace

bool ArenaBounds::Constrain(be<float>* position, be<float>* normal, float radius) {
  // Shrinking the limits by the radius lets the centre be tested as a point: with half-width 640
  // and radius 10, a centre at x = 635 moves to 630 and, if y is inside, the normal is (-1, 0).
  float xr = *g_arena_extent - radius;
  float yr = *g_arena_bounds - radius;
  return ConstrainBox(position, normal, -xr, xr, -yr, yr);
}

bool ArenaBounds::ConstrainVariant(be<float>* position, be<float>* normal, float radius, const be<float>* box_min,
                                   const be<float>* box_max) {
  return ConstrainBox(position, normal, box_min[0] + radius, box_max[0] - radius, box_min[1] + radius,
                      box_max[1] - radius);
}

bool ArenaBounds::ConstrainPoint(be<float>* position, be<float>* normal) { return Constrain(position, normal, 0.0f); }

void RandomArenaPoint(be<float>* out) {
  // Swapping these two lines would hand each axis the other's draw and change the points a given
  // random state yields.
  out[1] = SignedCoordinate(*g_arena_bounds);
  out[0] = SignedCoordinate(*g_arena_extent);
}

void GetArenaCorner(be<float>* out, uint32_t index) {
  static constexpr float kCorners[4][2] = {
      {kArenaCornerXA, kArenaCornerYA}, {kArenaCornerXB, kArenaCornerYA},
      {kArenaCornerXB, kArenaCornerYB}, {kArenaCornerXA, kArenaCornerYB}};
  // The index is unsigned, so a negative number converted to it also ends here.
  if (index > 3) {
    out[0] = 0.0f;
    out[1] = 0.0f;
    return;
  }
  out[0] = kCorners[index][0];
  out[1] = kCorners[index][1];
}

namespace {
// The arena's half-sizes as the image holds them.
void InitArenaExtents() {
  *g_arena_extent = kArenaInitialHalfWidth;
  *g_arena_bounds = kArenaInitialHalfHeight;
}
// With the initial sizes the padded halves are 656 and 376, the full sizes 1312 and 752. They are
// stored results: a later change of g_arena_extent or g_arena_bounds does not reach them until
// these functions run again.
void InitArenaPaddedHalfWidth() { *g_arena_padded_half_width = *g_arena_extent + kArenaPadding; }
void InitArenaPaddedHalfHeight() { *g_arena_padded_half_height = *g_arena_bounds + kArenaPadding; }
void InitArenaPaddedWidth() { *g_arena_padded_width = (*g_arena_extent + kArenaPadding) * kGridLatticeScale; }
void InitArenaPaddedHeight() { *g_arena_padded_height = (*g_arena_bounds + kArenaPadding) * kGridLatticeScale; }
}  // namespace

VOS_GUEST_FUNCTION(ArenaBounds::Constrain);
VOS_GUEST_FUNCTION(ArenaBounds::ConstrainVariant);
VOS_GUEST_FUNCTION(ArenaBounds::ConstrainPoint);
VOS_GUEST_FUNCTION(RandomArenaPoint);
VOS_GUEST_FUNCTION(GetArenaCorner);
VOS_GUEST_FUNCTION(InitArenaExtents);
VOS_GUEST_FUNCTION(InitArenaPaddedHalfWidth);
VOS_GUEST_FUNCTION(InitArenaPaddedHalfHeight);
VOS_GUEST_FUNCTION(InitArenaPaddedWidth);
VOS_GUEST_FUNCTION(InitArenaPaddedHeight);
// Keyed so the padded sizes follow the image values and precede the grid buckets' initialisers.
VOS_STATIC_INITIALIZER("11.effects.arena.0", InitArenaExtents);
VOS_STATIC_INITIALIZER("11.effects.arena.1", InitArenaPaddedHalfWidth);
VOS_STATIC_INITIALIZER("11.effects.arena.2", InitArenaPaddedHalfHeight);
VOS_STATIC_INITIALIZER("11.effects.arena.3", InitArenaPaddedWidth);
VOS_STATIC_INITIALIZER("11.effects.arena.4", InitArenaPaddedHeight);

}  // namespace ozu
