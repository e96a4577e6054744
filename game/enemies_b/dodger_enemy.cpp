/*
 * Chases a target while kicking away from a nearby bullet and swerving sideways. All of Update's
 * steering and damping depends on having a target; the spin and the push from neighbours run
 * regardless. The outline is fixed data that a static initializer stores, so Construct only points
 * at it and needs no first-build guard. Strikes go straight to Entity::SendMessage through the
 * vtable.
 */
#include "enemies_b/dodger_enemy.h"

#include <cmath>

#include "draw/video_mode.h"
#include "enemies_b/bow_tie_fragment.h"
#include "enemies_b/class_helpers.h"
#include "foundation/shared_routines.h"
#include "vos/crt/startup.h"

namespace ozu {

using vos::GuestEntry;

VOS_GUEST_GLOBAL(OutlineTable<kEnemyType2OutlinePoints>, g_enemy_type2_outline);

VOS_GUEST_VTABLE(kEnemyType2VTable,
                 &GuestEntry<&EntityDeletingDestructor>,  // 0
                 &GuestEntry<&Entity::DrawGlow>,          // 1
                 &GuestEntry<&Entity::DrawDefault>,       // 2
                 &GuestEntry<&EnemyType2::Update>,        // 3
                 &GuestEntry<&Entity::UpdateCell>,        // 4
                 &GuestEntry<&EmptyFunction>,             // 5
                 &GuestEntry<&Entity::GetCustomMatrix>,   // 6
                 &GuestEntry<&Entity::SendMessage>,       // 7
                 &GuestEntry<&EmptyFunction>,             // 8
                 &GuestEntry<&Entity::OnKilled>,          // 9
                 &GuestEntry<&Entity::ClaimByPlayer>,     // 10
                 &GuestEntry<&EmptyFunction>);            // 11

namespace {
// A square with a diamond inside it.
constexpr float kOutline[2 * kEnemyType2OutlinePoints] = {
    -12.0f, -12.0f, 12.0f, -12.0f, 12.0f,  -12.0f, 12.0f,  12.0f, 12.0f, 12.0f, -12.0f,
    12.0f,  -12.0f, 12.0f, -12.0f, -12.0f, 0.0f,   -12.0f, 12.0f, 0.0f,  12.0f, 0.0f,
    0.0f,   12.0f,  0.0f,  12.0f,  -12.0f, 0.0f,   -12.0f, 0.0f,  0.0f,  -12.0f};
void InitEnemyType2Data() {
  for (uint32_t i = 0; i < 2 * kEnemyType2OutlinePoints; ++i) (*g_enemy_type2_outline)[i] = kOutline[i];
}
}  // namespace

void EnemyType2::Construct(vos::PPCContext&, EnemyType2* self, const be<float>* position) {
  WorldObject* o = &self->base.base;
  Entity::Construct(&self->base, position, kKindEnemyType2, "enemy_type2");
  o->vtable = kEnemyType2VTable.guest();
  o->flags |= kFlagMaterialising | kFlagHostile;
  self->swerve_timer = 0.0f;
  self->swerve = 0.0f;
  CopyColour(o, g_enemy_type2_colour->value);
  SetOutline(o, g_enemy_type2_outline.guest(), kEnemyType2OutlinePoints);
  o->radius = kEnemy2Radius;
  Entity::AddToEnemyCount(&self->base);
}

void EnemyType2::Update(EnemyType2* self) {
  WorldObject* o = &self->base.base;
  // Copied again on every update, so a change to the tunable shows on objects already alive.
  CopyColour(o, g_enemy_type2_colour->value);
  if (const WorldObject* target = Entity::GetTargetPlayer(&self->base)) {
    if (const WorldObject* bullet = QueryNearbyCells(&o->x, kEnemy2DodgeRadius)) {
      // A bullet standing still or sitting on the centre has no direction: that part counts as zero.
      float dx, dy, ux, uy;
      UnitOrZero(o->x - bullet->x, o->y - bullet->y, &dx, &dy);
      UnitOrZero(bullet->vx, bullet->vy, &ux, &uy);
      // t measures how directly the bullet flies at the object: 1 straight at it, 0.5 crossing at
      // a right angle, 0 straight away. A bullet at rest also gives 0.5.
      const float t = 0.5f * (1.0f + (dx * ux + dy * uy));
      float strength = 0.0f;
      // Above the knee the strength is 1 - (t - knee) x slope, so it starts from 1 there and
      // changes linearly as the bullet's aim gets truer.
      if (t > kEnemy2AlignmentKnee)
        strength = -std::fma(t - kEnemy2AlignmentKnee, kEnemy2AlignmentSlope, -1.0f);
      else if (t > kEnemy2AlignmentFloor)
        strength = std::sqrt(t);
      const float kick = kEnemy2DodgeKick * strength;
      o->vx = o->vx + dx * kick;
      o->vy = o->vy + dy * kick;
    }
    self->swerve_timer = self->swerve_timer - *g_frame_delta;
    // The timer starts at 0, so the first update with a target draws a swerve; a scaled draw of
    // 0.5 holds it for 1.5 periods.
    if (self->swerve_timer <= 0.0f) {
      self->swerve = RandomUnit(g_random.get(), kEnemy2SwerveRange);
      self->swerve_timer = RandomDrawFused(double(kRandomFloatScale), 1.0) * kEnemy2SwervePeriod;
    }
    const float ex = target->x - o->x, ey = target->y - o->y;
    const float length = std::sqrt(ex * ex + ey * ey);
    if (length > kChasePullDistance) {
      const float inverse = 1.0f / length;
      const float ux = ex * inverse, uy = ey * inverse;
      o->vx = o->vx + ux * kEnemy2Chase;
      o->vy = o->vy + uy * kEnemy2Chase;
      // (uy, -ux) is the direction to the target turned by a quarter: with the target toward +x, a
      // swerve of 1 adds (0, -1).
      o->vx = o->vx + self->swerve * uy;
      o->vy = o->vy + self->swerve * -ux;
    }
    o->vx = o->vx * kEnemy2Damping;
    o->vy = o->vy * kEnemy2Damping;
  }
  const float speed = std::sqrt(o->vx * o->vx + o->vy * o->vy);
  const float step = *g_frame_delta * speed;
  // The turn grows with the square of the distance covered in this update, so double the speed
  // spins the object four times as fast.
  o->angle = std::fma(kEnemy2Spin, step * step, float(o->angle));
  Entity::PushApartFromNeighbours(&self->base, o->radius, 1.0f);
}

VOS_GUEST_FUNCTION(EnemyType2::Construct);
VOS_GUEST_FUNCTION(EnemyType2::Update);
VOS_GUEST_FUNCTION(InitEnemyType2Data);
VOS_STATIC_INITIALIZER("10.enemies_b.enemy_type2.data", InitEnemyType2Data);

}  // namespace ozu
