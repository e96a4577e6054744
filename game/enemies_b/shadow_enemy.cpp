/*
 * Runs an enemy that copies the facing of the nearest player, turned by an offset, while it closes
 * in and thrusts along a heading of its own. Update steers the angle through turn_rate, which
 * carries over between updates, and OnStruck uses that angle to sort shots: those flying into the
 * front cone go on to Entity::SendMessage, the others only shove the body. The shared outline is
 * filled in two parts, the fixed front by the static initializer and the arc by the first
 * Construct.
 */
#include "enemies_b/shadow_enemy.h"

#include <cmath>

#include "enemies_b/class_helpers.h"
#include "entities/player_ship.h"
#include "foundation/shared_routines.h"
#include "vos/crt/startup.h"
#include "vos/memory/guest_heap.h"

namespace ozu {

using vos::GuestEntry;

VOS_GUEST_GLOBAL(uint8_t, g_enemy_type24_outline_built);

VOS_GUEST_VTABLE(kEnemyType24VTable,
                 &GuestEntry<&EnemyType24::DeletingDestructor>,  // 0
                 &GuestEntry<&Entity::DrawGlow>,                 // 1
                 &GuestEntry<&Entity::DrawDefault>,              // 2
                 &GuestEntry<&EnemyType24::Update>,              // 3
                 &GuestEntry<&Entity::UpdateCell>,               // 4
                 &GuestEntry<&EmptyFunction>,                    // 5
                 &GuestEntry<&Entity::GetCustomMatrix>,          // 6
                 &GuestEntry<&EnemyType24::OnStruck>,            // 7
                 &GuestEntry<&EmptyFunction>,                    // 8
                 &GuestEntry<&Entity::OnKilled>,                 // 9
                 &GuestEntry<&Entity::ClaimByPlayer>,            // 10
                 &GuestEntry<&EmptyFunction>);                   // 11

namespace {
// The fixed front: an open visor (eight strokes) across the front cone, +x forward; the computed arc closes
// the body behind it.
constexpr float kFront[2 * kEnemyType24FixedPoints] = {
    14.8f, -6.1f, 20.0f, -3.0f, 20.0f, -3.0f, 20.0f, 3.0f, 20.0f, 3.0f, 14.8f, 6.1f, 14.8f, -6.1f, 8.0f,  0.0f,
    8.0f,  0.0f,  14.8f, 6.1f,  8.0f,  0.0f,  0.0f,  0.0f, 0.0f,  0.0f, -4.0f, 4.0f, 0.0f,  0.0f,  -4.0f, -4.0f};
// Fills only the head of the table. The floats after it belong to the arc that Construct computes.
void InitEnemyType24Data() {
  for (uint32_t i = 0; i < 2 * kEnemyType24FixedPoints; ++i) (*EnemyType24OutlineTable)[i] = kFront[i];
}
}  // namespace

void EnemyType24::Construct(vos::PPCContext&, EnemyType24* self, const be<float>* position) {
  WorldObject* o = &self->base.base;
  Entity::Construct(&self->base, position, kKindEnemyType24, "enemy_type24");
  o->vtable = kEnemyType24VTable.guest();
  o->flags |= kFlagMaterialising | kFlagHostile;
  o->radius = kEnemy24Radius;
  o->scale_x = kEnemy24Scale;
  o->scale_y = kEnemy24Scale;
  o->angle = RandomSignedFraction() * kEnemy24OffsetAngle;
  self->turn_rate = 0.0f;
  CopyColour(o, g_enemy_type24_colour->value);
  // The arc is computed once for all instances. Neighbouring segments share an angle, theta(i +
  // 1), so the strokes join. Writing starts past the fixed points: with 16 of them, segment 0
  // begins at float 32 and segment 1 at 36.
  if (FirstOutlineBuild(g_enemy_type24_outline_built.get())) {
    auto& table = *EnemyType24OutlineTable;
    auto theta = [](uint32_t i) {
      const float step = float(i) * kEnemy24OutlineIndexStep;
      return kEnemy24OutlineTurn * std::fma(step, kEnemy24OutlineFraction, kEnemy24OutlineStart);
    };
    for (uint32_t i = 0; i < kEnemyType24ComputedSegments; ++i) {
      const float a0 = theta(i), a1 = theta(i + 1);
      const uint32_t k = 2 * kEnemyType24FixedPoints + 4 * i;
      table[k] = kEnemy24OutlineRadius * float(std::cos(double(a0)));
      table[k + 1] = kEnemy24OutlineRadius * float(std::sin(double(a0)));
      table[k + 2] = kEnemy24OutlineRadius * float(std::cos(double(a1)));
      table[k + 3] = kEnemy24OutlineRadius * float(std::sin(double(a1)));
    }
  }
  // The low random bit picks the factor that multiplies the heading offset in every later Update.
  self->spin_direction = (RandomGenerator::Next(g_random.get()) & 1) ? 1.0f : kEnemy24Reverse;
  SetOutline(o, EnemyType24OutlineTable.guest(), kEnemyType24OutlinePoints);
  Entity::AddToEnemyCount(&self->base);
}

void EnemyType24::Destruct(EnemyType24* self) {
  // The table is set back to this class before the base is torn down, as a C++ destructor does, so
  // a virtual call made at this stage finds this class's methods.
  self->base.base.vtable = kEnemyType24VTable.guest();
  Entity::Destruct(&self->base);
}

uint32_t EnemyType24::DeletingDestructor(EnemyType24* self, uint32_t options) {
  Destruct(self);
  const uint32_t address = vos::HostToGuest(self);
  // Bit 0 of options asks for the memory to be freed as well. The address is returned either way,
  // and after a free it must not be used to reach the object.
  if (options & 1) vos::GuestDelete(address);
  return address;
}

void EnemyType24::Update(EnemyType24* self) {
  WorldObject* o = &self->base.base;
  CopyColour(o, g_enemy_type24_colour->value);
  if (const WorldObject* target = FindNearestPlayer(o)) {
    const float offset = g_enemy_type24_heading_offset->value * self->spin_direction;
    // The goal is the player's own angle plus the offset, not the direction toward the player.
    const float wanted = std::fma(offset, kEnemy24OffsetAngle, float(target->angle));
    // The error is wrapped so the turn takes the short way round: from -3.1 to 3.1 the raw
    // difference is 6.2, but the wrapped one is about -0.08. It adds to the old rate before
    // damping, so the turn builds up and dies away gradually. With a gain of 0.1 and a damping of
    // 0.5, an error of 1.0 from rest gives a rate of 0.05.
    float rate =
        std::fma(WrapAngle(double(wanted - o->angle)), g_enemy_type24_turn_gain->value, float(self->turn_rate));
    rate = rate * g_enemy_type24_turn_damping->value;
    self->turn_rate = rate;
    o->angle = WrapAngle(double(float(o->angle + rate)));
    const float dx = target->x - o->x, dy = target->y - o->y;
    const float distance = std::sqrt(dx * dx + dy * dy);
    // The strict test also keeps the division below away from zero, provided the threshold is not
    // negative.
    if (distance > kChasePullDistance) {
      const float inverse = 1.0f / distance;
      const float chase = g_enemy_type24_chase_accel->value;
      o->vx = o->vx + (dx * inverse) * chase;
      o->vy = o->vy + (dy * inverse) * chase;
    }
    // The offset is applied a second time, to the angle just updated. Once the body has settled at
    // the player's angle plus h, the thrust points along the player's angle plus 2h.
    const float heading = std::fma(offset, kEnemy24OffsetAngle, float(o->angle));
    const float thrust = g_enemy_type24_thrust->value;
    o->vx = o->vx + thrust * float(std::cos(double(heading)));
    o->vy = o->vy + thrust * float(std::sin(double(heading)));
  }
  // Without a player only this damping and the neighbour push run, and angle and turn_rate keep
  // their values.
  const float damping = g_enemy_type24_damping->value;
  o->vx = o->vx * damping;
  o->vy = o->vy * damping;
  Entity::PushApartFromNeighbours(&self->base, o->radius, 1.0f);
}

void EnemyType24::OnStruck(vos::PPCContext& ctx, EnemyType24* self, EntityMessage* message) {
  WorldObject* o = &self->base.base;
  const WorldObject* shot = message->source.get();
  // A message without a source is dropped here and never reaches Entity::SendMessage.
  if (!shot) return;
  const float bearing = float(std::atan2(double(shot->y - o->y), double(shot->x - o->x)));
  const float error = WrapAngle(double(o->angle - bearing));
  // The facing test: the shot must fly against the heading, into the face rather than glancing off its back.
  const float facing =
      float(std::cos(double(float(o->angle)))) * shot->vx + float(std::sin(double(float(o->angle)))) * shot->vy;
  // Both tests must hold. With angle 0, a shot straight ahead moving at (-300, 0) has error 0 and
  // facing -300, so it counts as a hit; the same shot coming from behind at (300, 0) fails both.
  if (std::fabs(error) < kEnemy24ConeHalfAngle && facing < 0.0f) {
    Entity::SendMessage(ctx, &self->base, message);
    return;
  }
  // A shot at rest or on the centre has no direction: that share of the push is zero.
  float dx, dy, ux, uy;
  UnitOrZero(o->x - shot->x, o->y - shot->y, &dx, &dy);
  UnitOrZero(shot->vx, shot->vy, &ux, &uy);
  // Half the cross product of the flight direction and the direction from shot to centre, so it
  // lies between -0.5 and 0.5 and is 0 for a shot aimed at the centre.
  const float c = 0.5f * (dy * ux - dx * uy);
  const float push = g_enemy_type24_shot_push->value;
  const float vx = shot->vx, vy = shot->vy;
  // Blends the shot's velocity with the same velocity turned by 90 degrees, weighted by c. A shot
  // at (100, 0) aimed at the centre pushes along (100, 0); with the centre directly to its +y side
  // c is 0.5 and the push follows (50, 50). The tunable scales the result.
  o->vx = o->vx + push * (vx + c * (-vy - vx));
  o->vy = o->vy + push * (vy + c * (vx - vy));
}

VOS_GUEST_FUNCTION(EnemyType24::Construct);
VOS_GUEST_FUNCTION(EnemyType24::Destruct);
VOS_GUEST_FUNCTION(EnemyType24::DeletingDestructor);
VOS_GUEST_FUNCTION(EnemyType24::Update);
VOS_GUEST_FUNCTION(EnemyType24::OnStruck);
VOS_GUEST_FUNCTION(InitEnemyType24Data);
VOS_STATIC_INITIALIZER("10.enemies_b.enemy_type24.data", InitEnemyType24Data);

}  // namespace ozu
