/*
 * Advances one object by one frame: fade-in, update and movement, arena limits, then contact with
 * the player ships. The order matters, since the limits correct the position just moved to and the
 * contact test uses the corrected one.
 */
#include <array>
#include <cmath>

#include "draw/video_mode.h"
#include "effects/arena_bounds.h"
#include "entities/entity.h"
#include "entities/entity_constants.h"
#include "entities/entity_lists.h"
#include "entities/entity_tunables.h"
#include "entities/player_records.h"
#include "entities/player_ship.h"

namespace ozu {

void Entity::Tick(vos::PPCContext& ctx, WorldObject* object) {
  // Kept from the start of the tick: an object whose fade ends now already updates and moves, but
  // can touch a ship only from its next tick.
  const bool materialising_at_entry = object->Has(kFlagMaterialising);
  if (materialising_at_entry) {
    float fade = std::fma(float(*g_frame_delta), kMaterialiseRate, float(object->fade));
    if (!(fade < 1.0f)) {  // a NaN ends the fade too
      fade = 1.0f;
      object->flags &= ~uint32_t(kFlagMaterialising);
    }
    object->fade = fade;
  }

  if (!object->Has(kFlagMaterialising)) {
    CallUpdate(ctx, object);
    if (g_freeze_enemies->value == 0 || object->Has(kFlagPlayerShip | kFlagKeptInArena)) {
      const float dt = *g_frame_delta;
      object->x = object->x + object->vx * dt;
      object->y = object->y + object->vy * dt;
    }
    if (object->Has(kFlagPostMove)) CallPostMove(ctx, object);
  }

  // In guest memory because the edge handler receives its guest address.
  vos::GuestLocal<std::array<be<float>, 2>> correction(ctx);
  (*correction)[0] = 0.0f;
  (*correction)[1] = 0.0f;
  // Read again, since the update may have changed the flags.
  const uint32_t flags = object->flags;
  bool crossed = false;
  if (flags & kFlagPlayerShip) {
    PlayerRecord* record = PlayerRecordOf(AsPlayerShip(object)->user);
    if (record && record->confined != 0)
      crossed = ArenaBounds::ConstrainVariant(&object->x, correction->data(), object->radius, &record->zone_min.x,
                                              &record->zone_max.x);
    else
      crossed = ArenaBounds::Constrain(&object->x, correction->data(), object->radius);
  } else if ((flags & kFlagKeptInArena) || !(flags & kFlagNotKeptInArena)) {
    // Only an object marked not kept, and not also marked kept, may leave the arena.
    crossed = ArenaBounds::Constrain(&object->x, correction->data(), object->radius);
  }
  if (crossed) CallOnArenaEdge(ctx, object, correction.guest());

  if (materialising_at_entry) return;
  if ((object->flags & (kFlagEntity | kFlagHostile | kFlagNoPlayerContact)) != (kFlagEntity | kFlagHostile)) return;
  // Every live ship is tested, in list order, even when an earlier contact has killed the object.
  ForEachInList(kListPlayerShips, [&](WorldObject* ship) {
    if (ship->Has(kFlagDead)) return;
    const float dx = ship->x - object->x, dy = ship->y - object->y;
    const float s = object->radius + ship->radius;
    // Touching circles count: radii 12 and 8 meet at a distance of exactly 20.
    if (dx * dx + dy * dy <= s * s) CallOnContact(ctx, ship, object);
  });
}

VOS_GUEST_FUNCTION(Entity::Tick);

}  // namespace ozu
