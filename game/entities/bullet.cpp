/*
 * Moves a shot through its life from muzzle to impact. Construct files it in the bullet list and
 * grid and sets its velocity, colour and outline by mode. Update stores the position before the
 * shot moves, and CheckHits later tests the stretch from there to the new position, so a fast shot
 * can't jump over an entity between frames. On a hit the entity is told first and the bullet's own
 * handler second, which lets OnContact see whether the entity has just died. Touching the arena
 * edge only marks the bullet; the next Update turns the mark into a burst and a kill.
 */
#include "entities/bullet.h"

#include <cmath>

#include "cue/cue_playback.h"
#include "draw/glow_lines.h"
#include "draw/video_mode.h"
#include "effects/bursts.h"
#include "entities/entity.h"
#include "entities/entity_lists.h"
#include "entities/entity_tunables.h"
#include "entities/player_constants.h"
#include "entities/player_records.h"
#include "vos/crt/startup.h"
#include "vos/kernel/system_library.h"
#include "vos/memory/guest_heap.h"

namespace ozu {

using vos::GuestEntry;

VOS_GUEST_VTABLE(kBulletVTable,
                 &GuestEntry<&Bullet::DeletingDestructor>,  // 0
                 &GuestEntry<&Bullet::DrawGlow>,            // 1
                 &GuestEntry<&Entity::DrawDefault>,         // 2 never called: bullets have no model
                 &GuestEntry<&Bullet::Update>,              // 3
                 &GuestEntry<&Bullet::UpdateCell>,          // 4
                 &GuestEntry<&Bullet::OnArenaEdge>,         // 5
                 &GuestEntry<&Bullet::OnContact>);          // 6

VOS_GUEST_GLOBAL(BulletRingPoints, g_ring_bullet_points);
VOS_GUEST_GLOBAL(uint8_t, g_ring_bullet_points_ready);
VOS_GUEST_GLOBAL(BulletDartPoints, g_bullet_points);
VOS_GUEST_GLOBAL(be<uint32_t>, g_ricochet_tick);
VOS_GUEST_GLOBAL(uint8_t, g_ricochet_toggle);
VOS_GUEST_GLOBAL(be<uint32_t>, g_beam_ricochet_tick);
VOS_GUEST_GLOBAL(uint8_t, g_beam_ricochet_toggle);

namespace {

constexpr uint32_t kBulletFlags = kFlagKeptInArena | kFlagPostMove | kFlagGlow;  // 0x1000808
// Entities carrying these flags are passed over by CheckHits.
constexpr uint32_t kHitSkipFlags = 0x20011;

// A short dart along +x, drawn as three segments.
constexpr float kDartPoints[12] = {-3.0f, 0.0f, 5.0f, 0.0f, 5.0f, 0.0f, 1.0f, 1.5f, 5.0f, 0.0f, 1.0f, -1.5f};

// The image's initialised data: the dart outline; the ring outline starts zeroed.
void InitBulletData() {
  for (int i = 0; i < 12; ++i) (*g_bullet_points)[size_t(i)] = kDartPoints[i];
  for (be<float>& v : *g_ring_bullet_points) v = 0.0f;
}

// Each segment stores both its ends, four floats in all, so inner points appear twice: segment 1
// fills floats 4 to 7 and starts with the point that ended segment 0.
void BuildRingPoints() {
  auto point = [](int k, be<float>* out) {
    const float a = (kBulletRingAngleUnit * float(k)) * kBulletRingFactor;
    out[0] = kBulletRingRadius * float(std::cos(double(a)));
    out[1] = kBulletRingRadius * float(std::sin(double(a)));
  };
  for (int i = 0; i < 5; ++i) {
    point(i, &(*g_ring_bullet_points)[size_t(4 * i)]);
    point(i + 1, &(*g_ring_bullet_points)[size_t(4 * i + 2)]);
  }
}

void SetColour(WorldObject* o, float r, float g, float b, float a) {
  o->colour[0] = r;
  o->colour[1] = g;
  o->colour[2] = b;
  o->colour[3] = a;
}

}  // namespace

void RicochetCue(be<uint32_t>* tick, uint8_t* toggle, uint32_t cue_a, uint32_t cue_b) {
  // The unsigned difference stays right when the tick counter wraps: a last tick of 4294967286 and
  // a current one of 10 give 20. A call refused by the limit changes neither tick nor toggle, so
  // cues alternate by those played.
  const uint32_t now = vos::kernel::ReadTickCount();
  if (now - uint32_t(*tick) < kCueRateLimitMs) return;
  PlaySoundCue(*toggle == 0 ? cue_a : cue_b);
  *tick = now;
  *toggle = *toggle == 0 ? 1 : 0;
}

void Bullet::Construct(Bullet* self, const be<float>* position, const be<float>* base_velocity, float angle,
                       float speed, int32_t mode, int32_t style) {
  WorldObject* o = &self->base;
  WorldObject::Construct(o, position, kKindBullet);
  o->vtable = kBulletVTable.guest();
  self->node_bullets.owner = o;
  ListNode::LinkAtTail(&self->node_bullets, EntityListHead(kListBullets));
  self->grid_node.owner = o;
  CellNode::MakeEmpty(&self->grid_node);
  // No table cell has the number -1, so the first UpdateCell can't take its same-cell exit and
  // does link the bullet.
  self->grid_node.cell = -1;
  self->speed = speed;
  self->edge_hit = 0;
  self->bonus = 0;
  for (be<uint32_t>& word : self->reserved_90) word = 0u;
  self->grid_push_radius = mode == kBulletModeHostile ? kGridPushRadiusHostile : kGridPushRadius;
  self->mode = mode;
  if (*g_ring_bullet_points_ready == 0) {
    BuildRingPoints();
    *g_ring_bullet_points_ready = 1;
  }
  o->angle = angle;
  o->flags |= kBulletFlags;
  o->radius = kBulletRadius;
  o->scale_x = kBulletScale;
  o->scale_y = kBulletScale;
  const float c = float(std::cos(double(angle))), s = float(std::sin(double(angle)));
  // A hostile shot ignores the shooter's velocity and flies at exactly the given speed; it also
  // replaces the radius and scale set above.
  if (mode == kBulletModeHostile) {
    o->flags |= kFlagHostileShot;
    o->vx = c * speed;
    o->vy = s * speed;
    SetColour(o, kBulletColourC, kBulletColourD, kBulletColourE, kBulletColourC);
    o->radius = 1.0f;
    o->scale_x = 1.0f;
    o->scale_y = 1.0f;
  } else {
    o->vx = std::fma(speed, c, float(base_velocity[0]));
    o->vy = std::fma(speed, s, float(base_velocity[1]));
    // The shooter's velocity bends the path, so the heading is taken again from the sum. Speed 10
    // at angle 0 plus a base velocity of (0, 10) gives (10, 10) and a heading of about 0.785.
    o->angle = float(std::atan2(double(float(o->vy)), double(float(o->vx))));
    SetColour(o, 1.0f, kBulletColourA, kBulletColourB, 1.0f);
  }
  // The style comes after the mode, so styles 1 to 4 replace either mode's colour; other values
  // keep it.
  switch (style) {
    case 1: SetColour(o, 1.0f, kBulletColourF, kBulletColourB, 1.0f); break;
    case 2: SetColour(o, kBulletColourB, kBulletColourF, 1.0f, 1.0f); break;
    case 3: SetColour(o, 1.0f, 1.0f, kBulletColourB, 1.0f); break;
    case 4: SetColour(o, kBulletColourB, 1.0f, kBulletColourF, 1.0f); break;
    default: break;
  }
  if (mode != kBulletModeHostile) {
    // The offset follows the aim angle, not the corrected heading. It must precede the lines
    // below, so that the stored path start and the grid cell both belong to the muzzle position.
    o->x = o->x + kMuzzleOffset * c;
    o->y = o->y + kMuzzleOffset * s;
  }
  self->prev_x = o->x;
  self->prev_y = o->y;
  UpdateCell(self);
  if (mode == kBulletModeHostile) {
    // The count is of points, two floats each: 10 for the ring's five segments, 6 for the dart's
    // three.
    o->line_count = 10u;
    o->line_points = g_ring_bullet_points.guest();
  } else {
    o->line_count = 6u;
    o->line_points = g_bullet_points.guest();
  }
}

void Bullet::Destruct(Bullet* self) {
  self->base.vtable = kBulletVTable.guest();
  // Both nodes must be taken out before the memory can be freed, or the grid and the list would
  // keep pointers into it.
  CellNode::Unlink(&self->grid_node);
  ListNode::Unlink(&self->node_bullets);
  WorldObject::Destruct(&self->base);
}

uint32_t Bullet::DeletingDestructor(Bullet* self, uint32_t options) {
  Destruct(self);
  const uint32_t address = vos::HostToGuest(self);
  if (options & 1) vos::GuestDelete(address);
  return address;
}

void Bullet::DrawGlow(Bullet* self) {
  const WorldObject& o = self->base;
  ColourRecord colour;
  // kHitMargin also widens the search in CheckHits, so changing it alters both the glow's
  // brightness and the hit search.
  for (int i = 0; i < 4; ++i) (&colour.red)[i] = o.colour[i] * kHitMargin;
  const be<float> point[4] = {o.x, o.y, 0.0f, 1.0f};
  DrawGlowSprite(point, 0, &colour, g_bullet_sprite_scale->value * o.radius);
}

void Bullet::Update(Bullet* self) {
  WorldObject* o = &self->base;
  // The mark is handled before anything else, so a bullet that touched the edge ends where it now
  // stands, in a burst tinted from its own colour.
  if (self->edge_hit != 0) {
    ColourRecord first, second;
    for (int i = 0; i < 3; ++i) {
      const float c = std::fma(float(o->colour[i]), kBurstScale, kBurstBias);
      (&first.red)[i] = kFirstBurstFactor * c;
      (&second.red)[i] = kSecondBurstFactor * c;
    }
    first.alpha = 1.0f;
    second.alpha = 1.0f;
    const Vector4 point{o->x, o->y, 0.0f, 0.0f};
    EmitBurst(&point, 20, &first, &second, kBulletRingRadius);
    EntityManager::Kill(o);
    return;
  }
  self->prev_x = o->x;
  self->prev_y = o->y;
  // Hostile shots are pulled back to their set speed if something has changed it: velocity (3, 4)
  // with a set speed of 6 is scaled by 1.2 to (3.6, 4.8). Very slow ones are left alone, which
  // also avoids dividing by zero.
  if (self->mode == kBulletModeHostile) {
    const float vx = o->vx, vy = o->vy;
    const float s = std::sqrt(vx * vx + vy * vy);
    if (double(s) > kBulletMinimumSpeed) {
      const float k = float(self->speed) / s;
      o->vx = vx * k;
      o->vy = vy * k;
    }
  }
}

void Bullet::UpdateCell(Bullet* self) {
  CellNode* table = g_bullet_cells->get();
  if (!table) return;
  const int32_t cell = CellIndex(self->base.x, self->base.y);
  // Most of the work is skipped while the bullet stays in its cell; otherwise it must leave the
  // old ring before it joins the new one.
  if (cell == self->grid_node.cell) return;
  CellNode::Unlink(&self->grid_node);
  CellNode::LinkAtTail(&self->grid_node, &table[cell]);
  self->grid_node.cell = cell;
}

void Bullet::OnArenaEdge(Bullet* self, const be<float>*) {
  // A second touch before the next Update kills the bullet at once, without burst or sound.
  if (self->edge_hit != 0) {
    EntityManager::Kill(&self->base);
    return;
  }
  self->edge_hit = 1;
  PlaySoundCue(kCueBulletEdge);
}

void Bullet::OnContact(Bullet* self, WorldObject* entity) {
  WorldObject* o = &self->base;
  const int32_t kind = entity->kind;
  if (kind == kKindSplitterEnemy) return;
  // Only a living EnemyType19 reflects the shot; one that died from this same hit absorbs it like
  // other kinds.
  if (kind != kKindEnemyType19 || entity->Has(kFlagDead)) {
    EntityManager::Kill(o);
    return;
  }
  const float dx = o->x - entity->x, dy = o->y - entity->y;
  const float d2 = dx * dx + dy * dy;
  if (!(d2 > kSeparationMinimum)) {  // no direction to push along
    EntityManager::Kill(o);
    return;
  }
  const float d = std::sqrt(d2);
  const float nx = dx / d, ny = dy / d;
  // The extra 0.5 leaves a gap, so the two no longer overlap: radii 20 and 2 put the centres 22.5
  // apart.
  const float push = entity->radius + o->radius + 0.5f;
  o->x = entity->x + push * nx;
  o->y = entity->y + push * ny;
  const float vn = o->vx * nx + o->vy * ny;
  // A bullet already moving away keeps its velocity and makes no sound.
  if (!(vn < 0.0f)) return;
  // kBulletRadius serves here as the bounce factor k: the speed along the normal becomes vn * (1 -
  // k), while the sideways part is unchanged. Changing the shot's size therefore changes its
  // bounce.
  o->vx = o->vx - kBulletRadius * vn * nx;
  o->vy = o->vy - kBulletRadius * vn * ny;
  o->angle = float(std::atan2(double(float(o->vy)), double(float(o->vx))));
  RicochetCue(g_ricochet_tick.get(), g_ricochet_toggle.get(), kCueRicochetA, kCueRicochetB);
}

void Bullet::CheckHits(vos::PPCContext& ctx, Bullet* self) {
  CellNode* table = g_spatial_cells->get();
  if (!table) return;
  WorldObject* o = &self->base;
  const float px = self->prev_x, py = self->prev_y;
  const float dx = o->x - px, dy = o->y - py;
  const float length = std::sqrt(dx * dx + dy * dy);
  // A bullet that hasn't moved has length 0, so the direction is NaN and the comparison below
  // rejects each entity.
  const float ux = dx / length, uy = dy / length;
  const float mx = px + 0.5f * dx, my = py + 0.5f * dy;
  // Half the path plus the bullet's radius and a margin, measured from the midpoint, covers the
  // whole stretch.
  const float h = 0.5f * length + o->radius + kHitMargin;
  const bool hostile_shot = o->Has(kFlagHostileShot);
  WorldObject* owner = o->owner_player.get();
  WorldObject* hit = nullptr;
  float kx = 0.0f, ky = 0.0f;
  ForEachInCellRange(table, mx, my, h, [&](WorldObject* e) {
    // The first match in cell order wins, which need not be the nearest along the path. The owner
    // is never hit by its own shot.
    if (hit || e->Has(kHitSkipFlags) || e == owner) return;
    if (!e->Has(hostile_shot ? kFlagPlayerShip : kFlagHostile)) return;
    // Finds the point of the path closest to the entity. For a path from (0, 0) to (10, 0) and an
    // entity at (4, 3), t is 4 and the distance 3, a hit if the radii add up to more than 3. An
    // entity at (14, 0) has t cut to 10.
    float t = (e->x - px) * ux + (e->y - py) * uy;
    if (!(t > 0.0f))
      t = 0.0f;
    else if (t - length >= 0.0f)
      t = length;
    const float cx = px + t * ux, cy = py + t * uy;
    const float ex = cx - e->x, ey = cy - e->y;
    const float reach = e->radius + o->radius;
    if (ex * ex + ey * ey < reach * reach) {  // a NaN path hits nothing
      hit = e;
      kx = cx;
      ky = cy;
    }
  });
  if (!hit) return;
  // The bullet is set on the contact point before any handler runs, so handlers and OnContact work
  // from there and not from the end of the path.
  o->x = kx;
  o->y = ky;
  switch (BulletRule()) {
    case 0: SendEntityMessage(ctx, EntitySlot::kOnHit, hit, o, owner, kMessageBulletHit); break;
    case 1:
      // A shot without a player ship as owner claims nothing, yet the bullet's own handler below
      // still runs.
      if (owner && owner->kind == kKindPlayerShip) CallClaimByPlayer(ctx, hit, owner);
      break;
    case 2: CallOnBulletContact(ctx, hit, o); break;
    default: break;
  }
  vos::CallGuest(ctx, VirtualFunction(o, EntitySlot::kGetCustomMatrix), vos::HostToGuest(o), vos::HostToGuest(hit));
}

VOS_GUEST_FUNCTION(Bullet::Construct);
VOS_GUEST_FUNCTION(Bullet::Destruct);
VOS_GUEST_FUNCTION(Bullet::DeletingDestructor);
VOS_GUEST_FUNCTION(Bullet::DrawGlow);
VOS_GUEST_FUNCTION(Bullet::Update);
VOS_GUEST_FUNCTION(Bullet::UpdateCell);
VOS_GUEST_FUNCTION(Bullet::OnArenaEdge);
VOS_GUEST_FUNCTION(Bullet::OnContact);
VOS_GUEST_FUNCTION(Bullet::CheckHits);
VOS_GUEST_FUNCTION(InitBulletData);
VOS_STATIC_INITIALIZER("07.entities.bullet.data", InitBulletData);

}  // namespace ozu
