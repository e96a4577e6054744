/*
 * Moves one enemy along a line fixed at construction, switching between two states held in
 * turning. While travelling, Update thrusts along travel_direction times travel_sign and probes
 * for the wall; a wall ahead flips the sign and sets remaining_turn, which later updates work off
 * in the turning state. Facing and path are separate: the turn changes only angle, which
 * GetModelTransform combines with the roll to place the model.
 */
#include "enemies_b/shuttle_enemy.h"

#include <cmath>

#include "cue/cue_playback.h"
#include "effects/arena_bounds.h"
#include "enemies_b/class_helpers.h"
#include "foundation/shared_routines.h"
#include "vos/crt/startup.h"

namespace ozu {

using vos::GuestEntry;

VOS_GUEST_GLOBAL(OutlineTable<kEnemyType11OutlinePoints>, EnemyType11OutlineTable);

VOS_GUEST_VTABLE(kEnemyType11VTable,
                 &GuestEntry<&Entity::DeletingDestructor>,      // 0
                 &GuestEntry<&Entity::DrawGlow>,                // 1
                 &GuestEntry<&Entity::DrawDefault>,             // 2
                 &GuestEntry<&EnemyType11::Update>,             // 3
                 &GuestEntry<&Entity::UpdateCell>,              // 4
                 &GuestEntry<&EmptyFunction>,                   // 5
                 &GuestEntry<&EnemyType11::GetModelTransform>,  // 6
                 &GuestEntry<&Entity::SendMessage>,             // 7
                 &GuestEntry<&EmptyFunction>,                   // 8
                 &GuestEntry<&Entity::OnKilled>,                // 9
                 &GuestEntry<&Entity::ClaimByPlayer>,           // 10
                 &GuestEntry<&EmptyFunction>);                  // 11

namespace {
// A long flat diamond along its travel axis.
constexpr float kOutline[2 * kEnemyType11OutlinePoints] = {18.0f,  0.0f, 0.0f, 8.0f,  0.0f, 8.0f,  -18.0f, 0.0f,
                                                           -18.0f, 0.0f, 0.0f, -8.0f, 0.0f, -8.0f, 18.0f,  0.0f};
void InitEnemyType11Data() {
  for (uint32_t i = 0; i < 2 * kEnemyType11OutlinePoints; ++i) (*EnemyType11OutlineTable)[i] = kOutline[i];
}
}  // namespace

void EnemyType11::Construct(vos::PPCContext&, EnemyType11* self, const be<float>* position, uint8_t variant,
                            float heading) {
  WorldObject* o = &self->base.base;
  Entity::Construct(&self->base, position, kKindEnemyType11, "enemy_type11");
  o->vtable = kEnemyType11VTable.guest();
  self->variant = variant;
  o->flags |= kFlagMaterialising | kFlagHostile;
  o->radius = kEnemy11Radius;
  o->scale_x = kEnemy11Scale;
  o->scale_y = kEnemy11Scale;
  o->angle = heading;
  self->turning = 0;
  // Update leaves this direction as it is and reverses by travel_sign alone, so rounding in the
  // turns cannot bend the path.
  self->travel_direction = heading;
  self->remaining_turn = 0.0f;
  self->travel_sign = 1.0f;
  self->roll = kEnemy11TurnB * RandomSignedFraction();
  CopyColour(o, g_enemy_type11_colour->value);
  SetOutline(o, EnemyType11OutlineTable.guest(), kEnemyType11OutlinePoints);
  Entity::AddToEnemyCount(&self->base);
}

void EnemyType11::Update(EnemyType11* self) {
  WorldObject* o = &self->base.base;
  CopyColour(o, g_enemy_type11_colour->value);
  if (self->turning) {
    // No probing while turning: a second wall waits until this turn is complete.
    const float limit = g_enemy_type11_max_turn_step->value;
    // Each step takes a share of what is left, so a turn runs at the capped rate while that share
    // exceeds the limit and then eases out. A gain or limit of zero would make no progress and
    // leave the enemy in this state.
    float step = self->remaining_turn * g_enemy_type11_turn_gain->value;
    if (step <= -limit)
      step = -limit;
    else if (step >= limit)
      step = limit;
    o->angle = WrapAngle(double(o->angle + step));
    self->remaining_turn = self->remaining_turn - step;
    const float damping = g_enemy_type11_turn_damping->value;
    o->vx = o->vx * damping;
    o->vy = o->vy * damping;
    // The steps shrink along with the remainder, so the last bit is added in one go; the facing
    // has then changed by half a turn in all.
    if (std::fabs(float(self->remaining_turn)) < kEnemy11TurnDone) {
      o->angle = o->angle + self->remaining_turn;
      self->remaining_turn = 0.0f;
      self->turning = 0;
    }
  } else {
    const float direction = self->travel_direction;
    const float dx = self->travel_sign * float(std::cos(double(direction)));
    const float dy = self->travel_sign * float(std::sin(double(direction)));
    const float accel = g_enemy_type11_accel->value, damping = g_enemy_type11_damping->value;
    o->vx = (o->vx + dx * accel) * damping;
    o->vy = (o->vy + dy * accel) * damping;
    const float lookahead = g_enemy_type11_lookahead->value;
    // The probe is a local copy, so Constrain cannot move the enemy itself through it.
    be<float> probe[2] = {o->x + dx * lookahead, o->y + dy * lookahead};
    be<float> normal[2] = {0.0f, 0.0f};
    // The dot product is -1 when heading straight at a wall, 0 when sliding along it and 1 when
    // leaving it. Below -0.5 means within 60 degrees of head-on, so an enemy that has just
    // reversed beside a wall does not turn again.
    if (ArenaBounds::Constrain(probe, normal, o->radius) && dx * normal[0] + dy * normal[1] < kEnemy11WallCosine) {
      self->turning = 1;
      // The new sign steers the thrust only once the turn is done; until then the old velocity
      // just decays.
      self->travel_sign = -1.0f * self->travel_sign;
      self->remaining_turn = RandomFloat(g_random.get(), 1.0f) <= 0.5f ? kEnemy11TurnA : kEnemy11TurnB;
      PlaySoundCue(kCueEnemyType11Turn);
    }
  }
  self->roll = WrapAngle(double(self->roll + kEnemy11RollStep));
}

void EnemyType11::GetModelTransform(Matrix* result, EnemyType11* self) {
  const WorldObject* o = &self->base.base;
  const Vector4 z_axis{0.0f, 0.0f, 1.0f, 0.0f};
  const Vector4 x_axis{1.0f, 0.0f, 0.0f, 0.0f};
  Matrix facing, roll;
  Matrix::FromAngle(&facing, &z_axis, o->angle);
  Matrix::FromAngle(&roll, &x_axis, self->roll);
  // The roll is about the model's own x axis, so it goes before the facing. The position is added
  // after the product, so neither rotation moves it.
  MultiplyMatrix4(result, &roll, &facing);
  result->m[12] = result->m[12] + o->x;
  result->m[13] = result->m[13] + o->y;
}

VOS_GUEST_FUNCTION(EnemyType11::Construct);
VOS_GUEST_FUNCTION(EnemyType11::Update);
VOS_GUEST_FUNCTION(EnemyType11::GetModelTransform);
VOS_GUEST_FUNCTION(InitEnemyType11Data);
VOS_STATIC_INITIALIZER("10.enemies_b.enemy_type11.data", InitEnemyType11Data);

}  // namespace ozu
