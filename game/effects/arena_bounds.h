// The arena: a rectangle centred on the world origin, half-width g_arena_extent along x and half-height
// g_arena_bounds along y. Keeping circles inside it (with the inward normal of the crossed edge), random points in
// it, four fixed corner points, and the padded arena that sizes the grid's buckets.
#pragma once

#include <cstdint>

#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"

namespace ozu {

using vos::be;

// The arena's half-sizes before the first world reset, and the ones every world reset stores.
constexpr float kArenaInitialHalfWidth = 640.0f;
constexpr float kArenaInitialHalfHeight = 360.0f;
constexpr float kArenaResetHalfWidth = 640.0f;
constexpr float kArenaResetHalfHeight = 360.0f;
// Margin around the arena covered by the grid's buckets, and the lattice scale: twice a half-size is the full
// width or height that the grid's lattice and its texture coordinates span.
constexpr float kArenaPadding = 16.0f;
constexpr float kGridLatticeScale = 2.0f;
// A normal with both axes crossed (squared length 2) is scaled to unit length.
constexpr double kCornerNormalThreshold = 1.5;
constexpr double kCornerNormalScale = 0.70710678118654752440;
// The four fixed corner points, inside the initial arena.
constexpr float kArenaCornerXA = -600.0f;
constexpr float kArenaCornerXB = 600.0f;
constexpr float kArenaCornerYA = -320.0f;
constexpr float kArenaCornerYB = 320.0f;

extern vos::GuestGlobal<be<float>> g_arena_extent;  // half-width E
extern vos::GuestGlobal<be<float>> g_arena_bounds;  // half-height B
extern vos::GuestGlobal<be<float>> g_arena_padded_half_width;
extern vos::GuestGlobal<be<float>> g_arena_padded_half_height;
extern vos::GuestGlobal<be<float>> g_arena_padded_width;
extern vos::GuestGlobal<be<float>> g_arena_padded_height;

// Positions and normals are two floats (x, y).
struct ArenaBounds {
  // Keeps a circle of `radius` inside the arena: true when an edge was crossed, the position then clamped and
  // the normal written; false leaves both untouched. A circle touching a limit is inside.
  static bool Constrain(be<float>* position, be<float>* normal, float radius);
  // The same inside the box box_min .. box_max.
  static bool ConstrainVariant(be<float>* position, be<float>* normal, float radius, const be<float>* box_min,
                               const be<float>* box_max);
  static bool ConstrainPoint(be<float>* position, be<float>* normal);
};

// A uniformly random point of the arena: two draws of g_random, y first.
void RandomArenaPoint(be<float>* out);
// Corner point 0..3 (going round a rectangle); any other index gives (0, 0).
void GetArenaCorner(be<float>* out, uint32_t index);

}  // namespace ozu
