/*
 * Runs a zone as a state machine driven by Update, which first steps the radius, then handles the
 * current state, then may push entities out. Construct links the zone into the zone list through
 * its own node; Place reads that list to keep new zones apart, and Destruct takes the node out
 * again. Just before a zone starts closing, Update builds its successor, so the old zone is still
 * listed while the new centre is chosen. The zones share one outline of the unit circle, built by
 * the first Construct and sized through each zone's scale.
 */
#include "pickups/zone_entity.h"

#include <cmath>

#include "cue/cue_playback.h"
#include "draw/shape_models.h"
#include "draw/video_mode.h"
#include "effects/arena_bounds.h"
#include "enemies_a/tunables.h"
#include "entities/enemy_kinds.h"
#include "entities/entity_lists.h"
#include "entities/player_records.h"
#include "entities/player_ship.h"
#include "entities/spatial_cells.h"
#include "foundation/random.h"
#include "foundation/shared_routines.h"
#include "state/game_object.h"
#include "vos/crt/startup.h"
#include "vos/memory/guest_heap.h"

namespace ozu {

using vos::GuestEntry;

namespace {
constexpr uint32_t kCueZoneCreated = 54;
constexpr uint32_t kCueZoneExpired = 55;
constexpr uint32_t kCueZoneEntered = 74;
constexpr float kZoneLifetime = 10.0f;
constexpr float kZoneLifetimeMax = 60.0f;
constexpr char kZoneClassName[] = "zone";
}  // namespace

VOS_GUEST_GLOBAL(ZoneOutline, g_zone_outline);
VOS_GUEST_GLOBAL(uint8_t, g_zone_outline_ready);

namespace {
void InitZoneOutline() {
  for (be<float>& v : *g_zone_outline) v = 0.0f;
}
}  // namespace
VOS_GUEST_FUNCTION(InitZoneOutline);
VOS_STATIC_INITIALIZER("09.pickups.zone.0", InitZoneOutline);
OZU_FLOAT_RANGE_VARIABLE("09.pickups.zone.1", g_zone_lifetime, "ZoneLifetime", kZoneLifetime, 0.0f,
                         kZoneLifetimeMax);
OZU_INT_RANGE_VARIABLE("09.pickups.zone.2", g_zone_unused_int, "ZoneUnusedInt", 12, 4, 100);

// A virtual call picks its entry by position, so entries must keep their order and count; slots
// with no behaviour here hold EmptyFunction.
VOS_GUEST_VTABLE(kZoneEntityVTable,
                 &GuestEntry<&ZoneEntity::DeletingDestructor>,  // 0
                 &GuestEntry<&Entity::DrawGlow>,                // 1
                 &GuestEntry<&ZoneEntity::DrawCustom>,          // 2
                 &GuestEntry<&ZoneEntity::Update>,              // 3
                 &GuestEntry<&Entity::UpdateCell>,              // 4
                 &GuestEntry<&EmptyFunction>,                   // 5
                 &GuestEntry<&Entity::GetCustomMatrix>,         // 6
                 &GuestEntry<&Entity::SendMessage>,             // 7: on to 9
                 &GuestEntry<&EmptyFunction>,                   // 8
                 &GuestEntry<&ZoneEntity::Remove>,              // 9
                 &GuestEntry<&Entity::ClaimByPlayer>,           // 10
                 &GuestEntry<&EmptyFunction>);                  // 11

namespace {

// Each call closes a tenth of the remaining gap, whatever the frame time, so the fade's speed
// follows the update rate. Blue going from 1.0 towards 0.1 passes 0.91, then 0.829.
void EaseColour(WorldObject* o, float r, float g, float b) {
  const float target[4] = {r, g, b, 1.0f};
  for (int i = 0; i < 4; ++i) o->colour[i] = o->colour[i] + kZoneColourLevel * (target[i] - o->colour[i]);
}

// First and last cell (0..31) along one axis for [lo, hi]; a span that would wrap onto itself covers the axis
// once instead, so no cell is visited twice and none is skipped.
void CellSpan(float lo, float hi, int32_t* first, int32_t* last) {
  // Cells are 32 units wide and the shift rounds negative values down. For lo = -40 and hi = 70
  // the cells are -2 and 2, giving first 30 and last 2: the caller walks 30, 31, 0, 1, 2.
  const int32_t a = vos::GuestFctiwz(lo) >> 5, b = vos::GuestFctiwz(hi) >> 5;
  *first = a & 31;
  *last = int64_t(b) - int64_t(a) >= 31 ? (a + 31) & 31 : b & 31;
}

// Moves every live non-player entity overlapping the zone out to its rim; velocities and cells stay.
void PushOut(ZoneEntity* self) {
  CellNode* table = g_spatial_cells->get();
  if (!table) return;
  const WorldObject& z = self->base.base;
  const float zx = z.x, zy = z.y, radius = z.radius;
  // The scan finds entities by the cell of their centre, so the margin must be at least as large
  // as the largest entity radius that should be pushed.
  const float q = radius + kZonePushMargin;
  int32_t col0, col1, row0, row1;
  CellSpan(zx - q, zx + q, &col0, &col1);
  CellSpan(zy - q, zy + q, &row0, &row1);
  // The end test sits after the body because a wrapped span has its first index above its last; a
  // plain less-than loop would visit nothing.
  for (int32_t row = row0;; row = (row + 1) & 31) {
    for (int32_t col = col0;; col = (col + 1) & 31) {
      CellNode* head = &table[row * int32_t(kCellColumns) + col];
      for (CellNode* node = head->next.get(); node != head && node->owner; node = node->next.get()) {
        WorldObject* e = node->owner.get();
        if (e->Has(kFlagDead | kFlagPlayerShip)) continue;
        const float dx = e->x - zx, dy = e->y - zy;
        const float d2 = dx * dx + dy * dy;
        // Near the centre there is no usable direction and the division below could be by zero.
        // This also skips the zone itself should it be in the table.
        if (d2 < 1.0f) continue;
        const float reach = radius + e->radius;
        if (d2 <= reach * reach) {
          // Scales the offset so that its length becomes reach. With zone radius 60 and an entity
          // of radius 10 at offset (30, 40), the distance is 50, reach 70 and k 1.4, so it lands
          // at (42, 56), exactly touching the rim.
          const float k = reach / std::sqrt(d2);
          e->x = zx + dx * k;
          e->y = zy + dy * k;
        }
      }
      if (col == col1) break;
    }
    if (row == row1) break;
  }
}

}  // namespace

ZoneEntity* ZoneEntity::Construct(ZoneEntity* self, const be<float>* position) {
  Entity::Construct(&self->base, position, kKindZone, kZoneClassName);
  WorldObject& o = self->base.base;
  // Has to follow Entity::Construct, so that the zone's own table is the one left in place.
  o.vtable = kZoneEntityVTable.guest();
  self->zone_node.owner = &o;
  ListNode::LinkAtTail(&self->zone_node, EntityListHead(kListZones));
  o.radius = 1.0f;
  o.flags |= 0x400040u;
  self->state = kZoneWaiting;
  o.scale_x = 1.0f;
  o.scale_y = 1.0f;
  // Copied once here, so a later change of the variable affects only zones built after it.
  self->time_left = g_zone_lifetime->value;
  o.colour[0] = kZoneColourLevel;
  o.colour[1] = kZoneColourLevel;
  o.colour[2] = 1.0f;
  o.colour[3] = 1.0f;
  // The points are stored as separate start and end pairs, four floats per segment. Segment 16
  // starts at a quarter turn, about (0, 1), and segment 63 ends back at the start.
  if (*g_zone_outline_ready == 0) {
    ZoneOutline& points = *g_zone_outline;
    const float step = kZoneAngleStepA * kZoneAngleStepB;
    for (int32_t i = 0; i < kZoneOutlinePoints / 2; ++i) {
      const float a0 = float(i) * step, a1 = float(i + 1) * step;
      points[4 * i + 0] = float(std::cos(double(a0)));
      points[4 * i + 1] = float(std::sin(double(a0)));
      points[4 * i + 2] = float(std::cos(double(a1)));
      points[4 * i + 3] = float(std::sin(double(a1)));
    }
    *g_zone_outline_ready = 1;
  }
  o.line_count = uint32_t(kZoneOutlinePoints);
  o.line_points = g_zone_outline.guest();
  PlaySoundCue(kCueZoneCreated);
  return self;
}

void ZoneEntity::Destruct(ZoneEntity* self) {
  self->base.base.vtable = kZoneEntityVTable.guest();
  // The node lives inside the zone, so it must leave the list before the memory can be freed.
  ListNode::Unlink(&self->zone_node);
  Entity::Destruct(&self->base);
}

uint32_t ZoneEntity::DeletingDestructor(ZoneEntity* self, uint32_t options) {
  Destruct(self);
  const uint32_t address = vos::HostToGuest(self);
  // Bit 0 of options decides whether the memory is freed as well; the address is returned in both
  // cases, as a plain number.
  if (options & 1) vos::GuestDelete(address);
  return address;
}

void ZoneEntity::Update(ZoneEntity* self) {
  WorldObject& o = self->base.base;
  const float dt = *g_frame_delta;
  const float full = g_zone_radius->value;
  float radius = o.radius;
  if (self->state == kZoneClosing) {
    radius = radius > 1.0f ? radius - dt * full * kZoneShrinkRate : 1.0f;
  } else {
    // A growing step may overshoot once and is corrected on the next update. With full 60, radius
    // 59 and a frame of 1/60 second, the step is 2: the radius becomes 61, then 60.
    radius = full > radius ? radius + dt * full * kZoneGrowRate : full;
  }
  o.radius = radius;
  // The outline has radius 1, so the scale must equal the radius for the drawn circle to match the
  // one tested for overlap.
  o.scale_x = radius;
  o.scale_y = radius;

  switch (int32_t(self->state)) {
    case kZoneWaiting: {
      bool entered = false;
      ForEachInList(kListPlayerShips, [&](WorldObject* ship) {
        // The flag lets one ship at most enter the zone, even if several overlap it in the same
        // frame: the first in list order gets the award.
        if (entered || ship->Has(kFlagDead)) return;
        const float dx = ship->x - o.x, dy = ship->y - o.y;
        const float reach = o.radius + ship->radius;
        if (!(reach * reach > dx * dx + dy * dy)) return;
        entered = true;
        // A slot without a stats record gets no count, but the zone is still entered.
        if (ScoreRecord* stats = PlayerStatsOf(AsPlayerShip(ship)->slot))
          stats->award_counter = stats->award_counter + 1;  // the slot's zones entered
        self->state = kZoneEntered;
        PlaySoundCue(kCueZoneEntered);
      });
      break;
    }
    case kZoneEntered:
      EaseColour(&o, kZoneColourLevel, 1.0f, kZoneColourLevel);
      self->time_left = self->time_left - dt;
      // The last second is spent in the expiring state. A lifetime of 10 gives about nine seconds
      // easing to green and one easing to red.
      if (!(self->time_left > 1.0f)) self->state = kZoneExpiring;
      break;
    case kZoneExpiring:
      EaseColour(&o, 1.0f, kZoneColourLevel, kZoneColourLevel);
      self->time_left = self->time_left - dt;
      if (!(self->time_left > 0.0f)) {
        // If the allocation fails, no successor appears, yet this zone still closes. Place runs
        // before the body of Construct, so the new zone is not among its own exclusions.
        if (uint32_t memory = vos::GuestNew(kZoneBytes)) {
          be<float> point[2];
          Construct(vos::GuestToHost<ZoneEntity>(memory), Place(point));
        }
        PlaySoundCue(kCueZoneExpired);
        self->state = kZoneClosing;
      }
      break;
    case kZoneClosing:
      EaseColour(&o, 1.0f, kZoneColourLevel, kZoneColourLevel);
      if (!(o.radius > 1.0f)) EntityManager::Kill(&o);
      break;
    default:
      break;
  }

  // Runs after the switch, whatever the state, and so uses the radius set in this update.
  if (g_zone_repels_entities->value != 0) PushOut(self);
}

// Bypasses the expiring state, the one that makes a successor, so a zone removed this way is not
// replaced by Update.
void ZoneEntity::Remove(ZoneEntity* self) { EntityManager::Kill(&self->base.base); }

void ZoneEntity::DrawCustom(vos::PPCContext& ctx, ZoneEntity* self) {
  const EntityClassRecord* record = self->base.ClassRecord();
  if (!record) return;
  Matrix transform;
  Entity::BuildShapeTransform(ctx, &transform, &self->base);
  const auto* model = vos::GuestToHost<const ShapeRecord>(record->model.Resolve());
  if (!model) return;
  DrawShapeModel(&transform, model, self->base.base.colour, 0);
}

be<float>* ZoneEntity::Place(be<float>* out) {
  struct Exclusion {
    float x, y, clearance;
  };
  Exclusion exclusions[kZonePlaceExclusions] = {};
  int32_t n = 0;
  float radius = g_zone_radius->value;
  // Both clearances are kept squared to compare with squared distances. For a radius of 60, ships
  // need 180 units (32400) and zones 150 (22500).
  const float player_clearance = (kZonePlayerClearance * radius) * (kZonePlayerClearance * radius);
  const float zone_clearance = (kZoneZoneClearance * radius) * (kZoneZoneClearance * radius);
  ForEachInList(kListPlayerShips, [&](WorldObject* ship) {
    // Ships are added before zones, so when the table is full it is zones that are left out.
    if (n == kZonePlaceExclusions || ship->Has(kFlagDead)) return;
    exclusions[n++] = {ship->x + ship->vx * kZoneLookAhead, ship->y + ship->vy * kZoneLookAhead, player_clearance};
  });
  ForEachInList(kListZones, [&](WorldObject* zone) {
    if (n == kZonePlaceExclusions) return;
    exclusions[n++] = {zone->x, zone->y, zone_clearance};
  });
  out[0] = 0.0f;
  out[1] = 0.0f;
  for (int32_t k = 1;; ++k) {
    if (k > 1) radius = g_zone_radius->value;
    const float hy = float(*g_arena_bounds) - radius;
    // y takes the first random draw and x the second; swapping them would change the positions
    // that a given generator sequence yields.
    const float y = std::fma(float(RandomGenerator::Next(g_random.get())), kRandomUnitScale, -1.0f) * hy;
    const float hx = float(*g_arena_extent) - radius;
    const float x = std::fma(float(RandomGenerator::Next(g_random.get())), kRandomUnitScale, -1.0f) * hx;
    out[0] = x;
    out[1] = y;
    bool clear = true;
    for (int32_t i = 0; i < n && clear; ++i) {
      const float dx = x - exclusions[i].x, dy = y - exclusions[i].y;
      if (dx * dx + dy * dy < exclusions[i].clearance) clear = false;
    }
    if (clear || k == kZonePlaceTries) return out;
  }
}

VOS_GUEST_FUNCTION(ZoneEntity::Construct);
VOS_GUEST_FUNCTION(ZoneEntity::Destruct);
VOS_GUEST_FUNCTION(ZoneEntity::DeletingDestructor);
VOS_GUEST_FUNCTION(ZoneEntity::Update);
VOS_GUEST_FUNCTION(ZoneEntity::Remove);
VOS_GUEST_FUNCTION(ZoneEntity::DrawCustom);
VOS_GUEST_FUNCTION(ZoneEntity::Place);

}  // namespace ozu
