/*
 * Update builds the velocity from a growing pull, a random kick and damping, while OnStruck only
 * adds to that velocity and passes nothing to Entity::SendMessage, so a strike never reaches the
 * default handling. The shove then wears off through Update's damping, which runs only while there
 * is a target. All objects draw one shared outline, filled by the first construction.
 */
#include "enemies_b/cog_enemy.h"

#include <cmath>

#include "draw/video_mode.h"
#include "enemies_b/bow_tie_fragment.h"
#include "enemies_b/class_helpers.h"
#include "foundation/random_spawn_position.h"
#include "foundation/shared_routines.h"

namespace ozu {

using vos::GuestEntry;

VOS_GUEST_GLOBAL(uint8_t, g_enemy_type20_outline_built);

VOS_GUEST_VTABLE(kEnemyType20VTable,
                 &GuestEntry<&EntityDeletingDestructor>,  // 0
                 &GuestEntry<&Entity::DrawGlow>,          // 1
                 &GuestEntry<&Entity::DrawDefault>,       // 2
                 &GuestEntry<&EnemyType20::Update>,       // 3
                 &GuestEntry<&Entity::UpdateCell>,        // 4
                 &GuestEntry<&EmptyFunction>,             // 5
                 &GuestEntry<&Entity::GetCustomMatrix>,   // 6
                 &GuestEntry<&EnemyType20::OnStruck>,     // 7
                 &GuestEntry<&EmptyFunction>,             // 8
                 &GuestEntry<&Entity::OnKilled>,          // 9
                 &GuestEntry<&Entity::ClaimByPlayer>,     // 10
                 &GuestEntry<&EmptyFunction>);            // 11

void EnemyType20::Construct(vos::PPCContext&, EnemyType20* self, const be<float>* position) {
  WorldObject* o = &self->base.base;
  Entity::Construct(&self->base, position, kKindEnemyType20, "enemy_type20");
  o->vtable = kEnemyType20VTable.guest();
  self->wander_kick[0] = 0.0f;
  self->wander_kick[1] = 0.0f;
  self->wander_countdown = 0.0f;
  o->radius = kEnemy20Radius;
  o->flags |= kFlagMaterialising | kFlagHostile;
  o->scale_x = kEnemy20Scale;
  o->scale_y = kEnemy20Scale;
  self->age = 0.0f;
  CopyColour(o, g_enemy_type20_colour->value);
  if (FirstOutlineBuild(g_enemy_type20_outline_built.get())) {
    auto& table = *EnemyType20OutlineTable;
    // Every fourth vertex lies at radius 19 and the rest at 14: vertex 0 is (19, 0) and vertex 1
    // about (13.73, 2.73).
    auto vertex = [](uint32_t j, float* x, float* y) {
      const float theta = (kEnemy20CogStep * float(j)) * kEnemy20CogTurn;
      const float rho = j % 4 == 0 ? kEnemy20ToothRadius : kEnemy20RimRadius;
      *x = rho * float(std::cos(double(theta)));
      *y = rho * float(std::sin(double(theta)));
    };
    // Each segment stores both its ends. The last one asks for vertex 32, a full turn on and again
    // at radius 19, which closes the outline on vertex 0.
    for (uint32_t i = 0; i < kEnemyType20Segments; ++i) {
      float x0, y0, x1, y1;
      vertex(i, &x0, &y0);
      vertex(i + 1, &x1, &y1);
      table[4 * i] = x0;
      table[4 * i + 1] = y0;
      table[4 * i + 2] = x1;
      table[4 * i + 3] = y1;
    }
  }
  SetOutline(o, EnemyType20OutlineTable.guest(), kEnemyType20OutlinePoints);
}

void EnemyType20::Update(EnemyType20* self) {
  WorldObject* o = &self->base.base;
  self->age = self->age + *g_frame_delta;
  const WorldObject* target = Entity::GetTargetPlayer(&self->base);
  // Without a target the velocity is left undamped and the kick countdown stands still, though the
  // age, and so the later pull, has already grown.
  if (!target) {
    Entity::PushApartFromNeighbours(&self->base, o->radius, 1.0f);
    return;
  }
  // At age 10 the pull is 10 x 0.4 + 3 = 7 per update.
  const float pull = std::fma(float(self->age), kEnemy20PullGrowth, kEnemy20BasePull);
  const float dx = target->x - o->x, dy = target->y - o->y;
  const float length = std::sqrt(dx * dx + dy * dy);
  // The distance test also keeps the division away from a zero length.
  if (length > kChasePullDistance) {
    const float inverse = 1.0f / length;
    o->vx = o->vx + (dx * inverse) * pull;
    o->vy = o->vy + (dy * inverse) * pull;
  }
  self->wander_countdown = self->wander_countdown - *g_frame_delta;
  // The countdown starts at 0, so the first update with a target draws a kick. That kick is added
  // again on each such update until the next draw; a scaled draw of 0.5 makes it last 0.75.
  if (!(self->wander_countdown > 0.0f)) {
    RandomSpawnPosition(self->wander_kick, g_random.get(), kEnemy20BasePull);
    self->wander_countdown = 0.5f * RandomDrawFused(double(kRandomFloatScale), 1.0);
  }
  o->vx = (o->vx + self->wander_kick[0]) * kEnemy20Damping;
  o->vy = (o->vy + self->wander_kick[1]) * kEnemy20Damping;
  Entity::PushApartFromNeighbours(&self->base, o->radius, 1.0f);
}

void EnemyType20::OnStruck(EnemyType20* self, EntityMessage* message) {
  WorldObject* o = &self->base.base;
  const WorldObject* striker = message->source.get();
  if (!striker) return;
  // A striker at rest or on the centre has no direction: the share along it is zero, so only its own velocity
  // (none at rest) pushes.
  float dx, dy, ux, uy;
  UnitOrZero(o->x - striker->x, o->y - striker->y, &dx, &dy);
  UnitOrZero(striker->vx, striker->vy, &ux, &uy);
  // s is half the sine of the angle between the striker's flight and the line to this object's
  // centre. A velocity of (10, 0) with (dx, dy) = (0.8, 0.6) gives s = 0.3 and a shove of (7, 3)
  // times push.
  const float s = 0.5f * (dy * ux - dx * uy);
  const float push = g_enemy_type20_push->value;
  const float vx = striker->vx, vy = striker->vy;
  o->vx = o->vx + (s * (-vy - vx) + vx) * push;
  o->vy = o->vy + (s * (vx - vy) + vy) * push;
}

VOS_GUEST_FUNCTION(EnemyType20::Construct);
VOS_GUEST_FUNCTION(EnemyType20::Update);
VOS_GUEST_FUNCTION(EnemyType20::OnStruck);

}  // namespace ozu
