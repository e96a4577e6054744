/*
 * Pushes entities away from a point by adding outward velocity that fades to zero at the edge of a
 * radius. Apply reads its radius and strength from one global object, which the static initializer
 * fills in, so the object must be initialised before its first use.
 */
#include "entities/death_handlers.h"

#include <cmath>

#include "entities/entity_constants.h"
#include "entities/spatial_cells.h"
#include "foundation/named_value_table.h"
#include "vos/crt/startup.h"

namespace ozu {

namespace {
constexpr float kShockwaveRadius = 96.0f;
constexpr float kShockwaveStrength = 240.0f;
}  // namespace

VOS_GUEST_VTABLE(kDeathShockwaveVTable, &vos::GuestEntry<&DeathShockwave::Apply>);
VOS_GUEST_GLOBAL(DeathShockwave, g_death_shockwave);
OZU_DEATH_HANDLER("shockwave", g_death_shockwave);

void DeathShockwave::Apply(DeathShockwave* self, const Vector4* point) {
  CellNode* table = g_spatial_cells->get();
  if (!table) return;
  const float px = point->x, py = point->y, radius = self->radius, strength = self->strength;
  ForEachInCellRange(table, px, py, radius, [&](WorldObject* n) {
    // Player ships are never pushed.
    if (n->Has(kFlagDead | kFlagPlayerShip)) return;
    const float dx = n->x - px, dy = n->y - py;
    const float d2 = dx * dx + dy * dy;
    // The dying entity itself sits on the point: no direction, no push.
    if (d2 < kCoincidenceThreshold || !(d2 < radius * radius)) return;
    const float d = std::sqrt(d2);
    // The push falls off linearly: with radius 96 and strength 240, a distance of 24 gives 180 and
    // 48 gives 120. It adds to the current velocity, so several shockwaves add up.
    const float push = strength * (1.0f - d / radius);
    n->vx += (dx / d) * push;
    n->vy += (dy / d) * push;
  });
}

namespace {
void InitDeathHandlers() {
  g_death_shockwave->vtable = kDeathShockwaveVTable.guest();
  g_death_shockwave->radius = kShockwaveRadius;
  g_death_shockwave->strength = kShockwaveStrength;
}
}  // namespace

VOS_GUEST_FUNCTION(DeathShockwave::Apply);
VOS_GUEST_FUNCTION(InitDeathHandlers);
VOS_STATIC_INITIALIZER("07.entities.2.death_handlers", InitDeathHandlers);

}  // namespace ozu
