/*
 * Grows a circle frame by frame and acts on what lies inside it. Construct links the object into
 * its list, takes the first growth step and sweeps at once; Update repeats step and sweep until
 * the radius reaches its maximum, and a further update ends the object. Both go through Dispatch,
 * which builds one message and picks the variant's sweep. A sweep covers the whole disc, not only
 * the newly gained ring, and keeps no record of earlier hits, so an entity that survives can be
 * messaged again by later sweeps.
 */
#include "entities/blast.h"

#include <cmath>

#include "draw/glow_lines.h"
#include "draw/video_mode.h"
#include "entities/cell_walk.h"
#include "entities/enemy_kinds.h"
#include "entities/entity_lists.h"
#include "entities/spatial_cells.h"
#include "foundation/shared_routines.h"
#include "vos/crt/startup.h"
#include "vos/memory/guest_heap.h"

namespace ozu {

using vos::GuestEntry;

VOS_GUEST_GLOBAL(be<int32_t>, g_blast_hit_count);

// Keyed with the second enemy family's tunables, whose order they keep; the extra float is that of every enemy
// colour tunable.
constexpr float kBombBlastColour[2] = {0.3f, 1.0f};   // red, blue
constexpr float kEnemyBlastColour[2] = {1.0f, 0.2f};  // red, blue
constexpr float kBlastColourSetting = 1.0f;
// The arrays hold only red and blue; green 0.5 and alpha 1.0 are written out here, giving (0.3,
// 0.5, 1.0, 1.0) for the bomb and (1.0, 0.5, 0.2, 1.0) for the enemies.
OZU_VECTOR4_VARIABLE("10.enemies_b.tunables.19", g_bomb_blast_colour, "BombBlastColour", kBombBlastColour[0], 0.5f,
                     kBombBlastColour[1], 1.0f, kBlastColourSetting);
OZU_VECTOR4_VARIABLE("10.enemies_b.tunables.20", g_enemy_blast_colour, "EnemyBlastColour", kEnemyBlastColour[0],
                     0.5f, kEnemyBlastColour[1], 1.0f, kBlastColourSetting);

VOS_GUEST_VTABLE(kBlastVTable,
                 &GuestEntry<&Blast::DeletingDestructor>,  // 0
                 &GuestEntry<&Entity::DrawGlow>,           // 1 (never flagged for it)
                 &GuestEntry<&Blast::DrawCustom>,          // 2
                 &GuestEntry<&Blast::Update>,              // 3
                 &GuestEntry<&EmptyFunction>,              // 4
                 &GuestEntry<&EmptyFunction>);             // 5

namespace {

// The smaller of limit and value as the blast compares them: limit once value passes it, else value (a NaN
// value is kept, and the next update then ends the blast).
float CapAt(float limit, float value) { return limit - value < 0.0f ? limit : value; }

// Inside the reach: variant 0 needs the object's centre within the radius, the others circles that touch.
bool Reaches(bool centre_inside, const WorldObject* o, float cx, float cy, float radius) {
  const float dx = o->x - cx, dy = o->y - cy;
  const float d2 = dx * dx + dy * dy;
  // With radius 100, an object of radius 10 whose centre is 105 away is missed by variant 0 (105 >
  // 100) but reached by the others (105 <= 110).
  const float reach = centre_inside ? radius : radius + float(o->radius);
  return !(d2 > reach * reach);
}

// The centre points into the blast itself, so it is copied before any handler runs; the whole
// sweep then uses one circle whatever the handlers do to the blast.
void Sweep(vos::PPCContext& ctx, int32_t variant, EntityMessage* message, const be<float>* centre, float radius) {
  const float cx = centre[0], cy = centre[1];
  const bool centre_inside = variant == kBlastBomb;
  const uint32_t message_address = vos::HostToGuest(message);
  // The walk visits cells under a square, so Reaches still has to reject objects in its corners.
  WalkCells(g_spatial_cells->get(), cx, cy, radius, [&](WorldObject* e) {
    if (e->Has(kFlagDead | kFlagPlayerShip | kFlagMaterialising)) return;
    const int32_t kind = e->kind;
    if (kind == kKindZone || (variant == kBlastTether && kind == kKindEnemyType15)) return;
    if (!Reaches(centre_inside, e, cx, cy, radius)) return;
    // Slot 7 (OnHit) is the enemy classes' OnStruck, slot 9 (OnKilled) their OnMessage.
    if (variant == kBlastVortex && kind == kKindEnemyType4) {
      CallOnHit(ctx, e, message_address);  // a strike, as a shot would; not counted
      return;
    }
    // The counter is read only after the handler returns, so hits added by a blast that the
    // handler itself sets off are kept.
    CallOnKilled(ctx, e, message_address);
    *g_blast_hit_count = *g_blast_hit_count + 1;
  });
  // Only enemy shots: player bullets fly through every blast.
  WalkCells(g_bullet_cells->get(), cx, cy, radius, [&](WorldObject* b) {
    if (b->Has(kFlagDead) || !b->Has(kFlagHostileShot)) return;
    if (Reaches(centre_inside, b, cx, cy, radius)) EntityManager::Kill(b);
  });
}

}  // namespace

// The sweep comes last because Dispatch reads the variant, the owner and the radius from the
// object. Entity handlers therefore run before Construct returns.
void Blast::Construct(vos::PPCContext& ctx, Blast* self, const be<float>* position, WorldObject* player,
                      int32_t variant, float max_radius, float growth_rate) {
  WorldObject::Construct(&self->base, position, kKindBlast);
  self->base.vtable = kBlastVTable.guest();
  self->list_node.owner = &self->base;
  ListNode::LinkAtTail(&self->list_node, EntityListHead(kListBlasts));
  self->current_radius = 0.0f;
  self->max_radius = max_radius;
  self->growth_rate = growth_rate;
  self->variant = variant;
  self->base.owner_player = player;
  self->base.flags |= kFlagCustomDraw;
  // The first radius is already one step, not zero: a rate of 2250 and a delta of 1/60 give 37.5.
  self->current_radius = CapAt(max_radius, float(*g_frame_delta) * growth_rate);
  Dispatch(ctx, self);
}

void Blast::Destruct(Blast* self) {
  self->base.vtable = kBlastVTable.guest();
  // The node must leave the list before the memory can be freed, or its neighbours would still
  // point at it.
  ListNode::Unlink(&self->list_node);
  WorldObject::Destruct(&self->base);
}

uint32_t Blast::DeletingDestructor(Blast* self, uint32_t options) {
  Destruct(self);
  const uint32_t address = vos::HostToGuest(self);
  // Bit 0 of the options asks for the memory to be freed as well; the address returned afterwards
  // is then only a number.
  if (options & 1) vos::GuestDelete(address);
  return address;
}

void Blast::Dispatch(vos::PPCContext& ctx, Blast* self) {
  const int32_t variant = self->variant;
  // Handlers receive the message by guest address, so it has to live in guest memory; it lasts
  // only for this call and must not be kept.
  vos::GuestLocal<EntityMessage> message(ctx);
  message->source = &self->base;
  message->instigator = self->base.owner_player;
  message->code = variant == kBlastBomb ? kMessageBomb : kMessageBlast;
  const be<float>* centre = &self->base.x;
  const float radius = self->current_radius;
  switch (uint32_t(variant)) {
    case kBlastBomb:
      SweepVariant0(ctx, message.get(), centre, radius);
      break;
    case kBlastTether:
      SweepVariant1(ctx, message.get(), centre, radius);
      break;
    case kBlastVortex:
      SweepVariant2(ctx, message.get(), centre, radius);
      break;
    default:
      break;
  }
}

void Blast::SweepVariant0(vos::PPCContext& ctx, EntityMessage* message, const be<float>* centre, float radius) {
  Sweep(ctx, kBlastBomb, message, centre, radius);
}

void Blast::SweepVariant1(vos::PPCContext& ctx, EntityMessage* message, const be<float>* centre, float radius) {
  Sweep(ctx, kBlastTether, message, centre, radius);
}

void Blast::SweepVariant2(vos::PPCContext& ctx, EntityMessage* message, const be<float>* centre, float radius) {
  Sweep(ctx, kBlastVortex, message, centre, radius);
}

void Blast::Update(vos::PPCContext& ctx, Blast* self) {
  const float max_radius = self->max_radius, radius = self->current_radius;
  if (max_radius > radius) {
    // At radius 1480 with a step of 37.5 the sum 1517.5 is cut to 1500. That full radius is still
    // swept here, and the next update finds 1500 > 1500 false and ends the blast.
    self->current_radius = CapAt(max_radius, radius + float(self->growth_rate) * float(*g_frame_delta));
    Dispatch(ctx, self);
  } else {
    EntityManager::Kill(&self->base);
  }
}

void Blast::DrawCustom(Blast* self) {
  const Vector4Variable& tint = self->variant == kBlastBomb ? *g_bomb_blast_colour : *g_enemy_blast_colour;
  // The tunable's four floats are read directly as a colour record, so they must stay in red,
  // green, blue, alpha order.
  const auto* colour = reinterpret_cast<const ColourRecord*>(tint.value);
  const float x = self->base.x, y = self->base.y;
  const float max_radius = self->max_radius, radius = self->current_radius;
  const float step = kBlastAngleStep * kBlastFullTurn;
  for (int32_t i = 0; i < kBlastRingSegments; ++i) {
    // Both ends use the same formula, so segment i ends exactly where segment i + 1 starts and the
    // ring has no gaps.
    const float a0 = float(i) * step, a1 = float(i + 1) * step;
    const float c0 = float(std::cos(double(a0))), s0 = float(std::sin(double(a0)));
    const float c1 = float(std::cos(double(a1))), s1 = float(std::sin(double(a1)));
    for (int32_t j = 0; j < kBlastRings; ++j) {
      // Ring 0 lies on the swept circle and the others run ahead of it, up to the maximum. At
      // radius 1400 of 1500 the rings are 1400, 1484, 1500 and 1500, so the outer ones merge as
      // the blast ends.
      const float r = CapAt(max_radius, radius * (1.0f + float(j) * kBlastRingSpacing));
      const be<float> p0[3] = {x + r * c0, y + r * s0, 0.0f};
      const be<float> p1[3] = {x + r * c1, y + r * s1, 0.0f};
      DrawGlowLine3D(p0, p1, colour, kBlastLineCap);
    }
  }
}

VOS_GUEST_FUNCTION(Blast::Construct);
VOS_GUEST_FUNCTION(Blast::Destruct);
VOS_GUEST_FUNCTION(Blast::DeletingDestructor);
VOS_GUEST_FUNCTION(Blast::Dispatch);
VOS_GUEST_FUNCTION(Blast::Update);
VOS_GUEST_FUNCTION(Blast::DrawCustom);
VOS_GUEST_FUNCTION(Blast::SweepVariant0);
VOS_GUEST_FUNCTION(Blast::SweepVariant1);
VOS_GUEST_FUNCTION(Blast::SweepVariant2);

}  // namespace ozu
