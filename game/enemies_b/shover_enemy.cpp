/*
 * Runs one enemy kind through the entity vtable: Construct sets it up, Update handles its motion
 * and OnStruck decides whether a hit kills it. OnStruck sends bullets through
 * SegmentCircleEntryPoint and compares the entry point with the facing, while a hit from any other
 * source kills outright. A deflected bullet raises flash and radius; the next Update shows the
 * flash, lets it decay and shoves with the larger radius. The outline comes from a guest table
 * that a static initializer fills.
 */
#include "enemies_b/shover_enemy.h"

#include <cmath>

#include "cue/cue_playback.h"
#include "draw/video_mode.h"
#include "enemies_b/bow_tie_fragment.h"
#include "enemies_b/class_helpers.h"
#include "entities/bullet.h"
#include "entities/cell_walk.h"
#include "entities/entity_lists.h"
#include "entities/game_events.h"
#include "foundation/random_spawn_position.h"
#include "foundation/shared_routines.h"
#include "pickups/collectible.h"
#include "vos/crt/startup.h"

namespace ozu {

using vos::GuestEntry;

VOS_GUEST_GLOBAL(OutlineTable<kEnemyType16OutlinePoints>, g_enemy_type16_outline);

VOS_GUEST_VTABLE(kEnemyType16VTable,
                 &GuestEntry<&EntityDeletingDestructor>,  // 0
                 &GuestEntry<&Entity::DrawGlow>,          // 1
                 &GuestEntry<&Entity::DrawDefault>,       // 2
                 &GuestEntry<&EnemyType16::Update>,       // 3
                 &GuestEntry<&Entity::UpdateCell>,        // 4
                 &GuestEntry<&EmptyFunction>,             // 5
                 &GuestEntry<&Entity::GetCustomMatrix>,   // 6
                 &GuestEntry<&EnemyType16::OnStruck>,     // 7
                 &GuestEntry<&EmptyFunction>,             // 8
                 &GuestEntry<&Entity::OnKilled>,          // 9
                 &GuestEntry<&Entity::ClaimByPlayer>,     // 10
                 &GuestEntry<&EmptyFunction>);            // 11

namespace {
// A shield ring open at the front (+x), with a spike pointing into the gap: the weak spot.
constexpr float kOutline[2 * kEnemyType16OutlinePoints] = {
    11.491f,  9.642f,  3.882f,   14.489f,  3.882f,   14.489f,  -5.130f,  14.095f,  -5.130f,  14.095f,
    -12.287f, 8.604f,  -12.287f, 8.604f,   -15.000f, 0.000f,   -15.000f, 0.000f,   -12.287f, -8.604f,
    -12.287f, -8.604f, -5.130f,  -14.095f, -5.130f,  -14.095f, 3.882f,   -14.489f, 3.882f,   -14.489f,
    11.491f,  -9.642f, 0.000f,   0.000f,   10.000f,  0.000f,   7.000f,   3.000f,   10.000f,  0.000f};
void InitEnemyType16Data() {
  for (uint32_t i = 0; i < 2 * kEnemyType16OutlinePoints; ++i) (*g_enemy_type16_outline)[i] = kOutline[i];
}

void SetColour(WorldObject* o, float flash) {
  const be<float> colour[4] = {kEnemy16ColourBase + flash, 1.0f + flash, kEnemy16ColourBase + flash, 1.0f};
  CopyColour(o, colour);
}

}  // namespace

void EnemyType16::Construct(vos::PPCContext&, EnemyType16* self, const be<float>* position) {
  WorldObject* o = &self->base.base;
  Entity::Construct(&self->base, position, kKindEnemyType16, "enemy_type16");
  o->vtable = kEnemyType16VTable.guest();
  o->flags |= kFlagHostile | kFlagMaterialising;
  self->flash = 0.0f;
  o->radius = kEnemy16Radius;
  o->scale_x = kEnemy16Scale;
  o->scale_y = kEnemy16Scale;
  SetColour(o, 0.0f);
  SetOutline(o, g_enemy_type16_outline.guest(), kEnemyType16OutlinePoints);
  // Nothing in this class turns the enemy later, so this random facing fixes where its weak arc
  // lies.
  o->angle = kEnemy16AngleSpread * RandomSignedFraction();
  Entity::AddToEnemyCount(&self->base);
}

void EnemyType16::Update(EnemyType16* self) {
  WorldObject* o = &self->base.base;
  const float flash = self->flash;
  SetColour(o, flash);
  // The colour above uses the value before the decay, so the first update after a hit shows the
  // full flash of 1, the next 0.9, then 0.81.
  self->flash = flash * kEnemy16FlashDecay;
  o->vx = o->vx * kEnemy16Damping;
  o->vy = o->vy * kEnemy16Damping;
  ShoveNeighbours(self, o->radius, kEnemy16ShoveStrength);
}

void EnemyType16::ShoveNeighbours(EnemyType16* self, float radius, float strength) {
  WorldObject* me = &self->base.base;
  const float x = me->x, y = me->y;
  WalkCells(g_spatial_cells->get(), x, y, radius, [&](WorldObject* e) {
    if (e == me) return;
    const float reach = me->radius + e->radius;
    const float dx = e->x - x, dy = e->y - y;
    const float d2 = dx * dx + dy * dy;
    if (!(d2 < reach * reach)) return;
    // Centres closer than 0.01 give no usable direction, and dx / d could divide by zero, so both
    // bodies get separate random kicks instead. This is the one case in which the shove moves this
    // enemy itself.
    if (d2 < kEnemy16Coincident) {
      be<float> kick[2];
      RandomSpawnPosition(kick, g_random.get(), 1.0f);
      me->vx = me->vx + kick[0];
      me->vy = me->vy + kick[1];
      RandomSpawnPosition(kick, g_random.get(), 1.0f);
      e->vx = e->vx + kick[0];
      e->vy = e->vy + kick[1];
      return;
    }
    const float d = std::sqrt(d2);
    // Half the overlap times the strength: with both radii 16, centres 20 apart and strength 0.5,
    // the overlap is 12 and the neighbour gains a speed of 3, directed away from this enemy.
    const float push = 0.5f * strength * (reach - d);
    e->vx = e->vx + push * (dx / d);
    e->vy = e->vy + push * (dy / d);
  });
}

void EnemyType16::OnStruck(vos::PPCContext&, EnemyType16* self, EntityMessage* message) {
  WorldObject* o = &self->base.base;
  // Already destroyed this frame: a second award would score the kill twice.
  if (o->Has(kFlagDead)) return;
  WorldObject* source = message->source.get();
  bool destroy = true;
  if (source && source->kind == kKindBullet) {
    const auto* bullet = reinterpret_cast<const Bullet*>(source);
    const be<float> start[2] = {bullet->prev_x, bullet->prev_y};
    const float delta = *g_frame_delta;
    const be<float> end[2] = {start[0] + source->vx * delta, start[1] + source->vy * delta};
    be<float> point[2] = {0.0f, 0.0f};
    destroy = false;
    // The radii are added so that the bullet can be treated as a point. &o->x is read as two
    // floats, which needs y to follow x directly in memory. When the path does not meet the
    // circle, destroy stays false and the bullet is handled as deflected.
    if (SegmentCircleEntryPoint(&o->x, start, end, source->radius + o->radius, point)) {
      const float a = float(std::atan2(double(point[1] - o->y), double(point[0] - o->x)));
      // The wrap matters where angles jump: with a facing of 3.0 and an entry at -3.0 the raw
      // difference is -6.0, but the real gap is about 0.28, inside the 0.6 arc, so the bullet
      // kills.
      destroy = !(std::fabs(WrapAngle(double(a - o->angle))) > kEnemy16VulnerableHalfArc);
    }
  }
  if (!destroy) {
    self->flash = 1.0f;
    o->radius = o->radius + g_enemy_type16_growth->value;
    // The scale follows the radius so that the drawn shield matches the hit circle: a radius of 20
    // gives a scale of 1.25.
    o->scale_x = kEnemy16ScalePerRadius * o->radius;
    o->scale_y = kEnemy16ScalePerRadius * o->radius;
    return;
  }
  AnnounceKill(message, o);
  DropCollectibles(message, o);
  EntityManager::Kill(o);
  PlaySoundCue(2);
}

bool SegmentCircleEntryPoint(const be<float>* centre, const be<float>* start, const be<float>* end, float radius,
                             be<float>* result) {
  const float sx = start[0], sy = start[1], ox = centre[0], oy = centre[1];
  const float dx = end[0] - sx, dy = end[1] - sy;
  const float a = dx * dx + dy * dy;
  const float b = 2.0f * ((sx - ox) * dx + (sy - oy) * dy);
  const float q = (sx * sx + sy * sy) + (ox * ox + oy * oy) - 2.0f * (sx * ox + sy * oy) - radius * radius;
  const float disc = b * b - 4.0f * a * q;
  // A zero-length segment has a = 0 and b = 0, so disc is 0 and it leaves here, before the
  // divisions by 2a. A path that only grazes the circle also counts as a miss.
  if (!(disc > 0.0f)) return false;
  const float s = std::sqrt(disc);
  const float t1 = (-b - s) / (2.0f * a), t2 = (-b + s) / (2.0f * a);
  const bool in1 = t1 >= 0.0f && t1 <= 1.0f, in2 = t2 >= 0.0f && t2 <= 1.0f;
  if (in1 || in2) {
    const float lo = t1 <= t2 ? t1 : t2, hi = t1 <= t2 ? t2 : t1;
    // From (-20, 0) to (20, 0) against radius 10 at the origin, t1 is 0.25 and t2 is 0.75, so lo
    // gives the entry (-10, 0). A negative lo means that the start is inside, and hi is then the
    // exit.
    const float t = lo >= 0.0f ? lo : hi;
    result[0] = sx + t * dx;
    result[1] = sy + t * dy;
    return true;
  }
  if ((t1 < 0.0f && t2 < 0.0f) || (t1 > 1.0f && t2 > 1.0f)) return false;
  result[0] = (sx + end[0]) * 0.5f;
  result[1] = (sy + end[1]) * 0.5f;
  return true;
}

VOS_GUEST_FUNCTION(EnemyType16::Construct);
VOS_GUEST_FUNCTION(EnemyType16::Update);
VOS_GUEST_FUNCTION(EnemyType16::OnStruck);
VOS_GUEST_FUNCTION(EnemyType16::ShoveNeighbours);
VOS_GUEST_FUNCTION(SegmentCircleEntryPoint);
VOS_GUEST_FUNCTION(InitEnemyType16Data);
VOS_STATIC_INITIALIZER("10.enemies_b.enemy_type16.data", InitEnemyType16Data);

}  // namespace ozu
