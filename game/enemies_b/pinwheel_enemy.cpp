/*
 * Moves a chaser whose velocity is bent a little on every update and whose speed is then pulled
 * back toward the cruise speed, so homing and jitter mostly change its direction. Construct
 * chooses the spin, and its sign is settled there for life: it sets the turning direction and the
 * mirroring of both the outline and the model. Update advances the angle, and GetModelTransform
 * combines that angle with a frame built from position and velocity. The outline table is shared
 * and filled by the static initializer.
 */
#include "enemies_b/pinwheel_enemy.h"

#include <cmath>

#include "enemies_b/bow_tie_fragment.h"
#include "enemies_b/class_helpers.h"
#include "foundation/random_spawn_position.h"
#include "foundation/shared_routines.h"
#include "vos/crt/startup.h"

namespace ozu {

using vos::GuestEntry;

VOS_GUEST_GLOBAL(OutlineTable<kEnemyType0OutlinePoints>, g_enemy_type0_outline);

VOS_GUEST_VTABLE(kEnemyType0VTable,
                 &GuestEntry<&EntityDeletingDestructor>,       // 0
                 &GuestEntry<&Entity::DrawGlow>,               // 1
                 &GuestEntry<&Entity::DrawDefault>,            // 2
                 &GuestEntry<&EnemyType0::Update>,             // 3
                 &GuestEntry<&Entity::UpdateCell>,             // 4
                 &GuestEntry<&EmptyFunction>,                  // 5
                 &GuestEntry<&EnemyType0::GetModelTransform>,  // 6
                 &GuestEntry<&Entity::SendMessage>,            // 7
                 &GuestEntry<&EmptyFunction>,                  // 8
                 &GuestEntry<&Entity::OnKilled>,               // 9
                 &GuestEntry<&Entity::ClaimByPlayer>,          // 10
                 &GuestEntry<&EmptyFunction>);                 // 11

namespace {
// A pinwheel: a hexagon with a hooked blade on every other corner (so a mirrored one reads the other way).
constexpr float kOutline[2 * kEnemyType0OutlinePoints] = {
    12.0f,  0.0f, 6.0f,  10.4f,  6.0f,   10.4f,  -6.0f,  10.4f,  -6.0f, 10.4f,  -12.0f, 0.0f,
    -12.0f, 0.0f, -6.0f, -10.4f, -6.0f,  -10.4f, 6.0f,   -10.4f, 6.0f,  -10.4f, 12.0f,  0.0f,
    12.0f,  0.0f, 15.0f, 6.0f,   -6.0f,  10.4f,  -12.7f, 10.0f,  -6.0f, -10.4f, -2.3f,  -16.0f,
    15.0f,  6.0f, 9.0f,  5.0f,   -12.7f, 10.0f,  -8.8f,  5.3f,   -2.3f, -16.0f, -0.2f,  -10.3f};
// The points pair up into 12 strokes: six hexagon sides of radius 12 (12 x cos 60 degrees = 6, 12
// x sin 60 degrees = 10.4), then three blades from alternate corners, then the three hooks at
// their tips. Keep the pairs intact when editing.
void InitEnemyType0Data() {
  for (uint32_t i = 0; i < 2 * kEnemyType0OutlinePoints; ++i) (*g_enemy_type0_outline)[i] = kOutline[i];
}
}  // namespace

void EnemyType0::Construct(vos::PPCContext&, EnemyType0* self, const be<float>* position) {
  WorldObject* o = &self->base.base;
  Entity::Construct(&self->base, position, kKindEnemyType0, "enemy_type0");
  o->vtable = kEnemyType0VTable.guest();
  o->flags |= kFlagMaterialising | kFlagHostile;
  o->radius = kChaserRadius;
  CopyColour(o, g_enemy_type0_colour->value);
  o->scale_x = kEnemy0Scale;
  o->scale_y = kEnemy0Scale;
  SetOutline(o, g_enemy_type0_outline.guest(), kEnemyType0OutlinePoints);
  // The size of the spin lies between 0.35 and 0.45 radians per update, before the sign is chosen.
  self->spin = std::fma(RandomFraction(), kEnemy0SpinRange, kEnemy0SpinBase);
  if (RandomFraction() > 0.5f) {
    // Both signs flip together: scale_x mirrors the outline, while GetModelTransform reads the
    // sign of spin for the model. Flipping one alone would make the two drawings disagree with the
    // turning direction.
    self->spin = -self->spin;
    o->scale_x = -o->scale_x;
  }
  if (const WorldObject* target = Entity::GetTargetPlayer(&self->base)) {
    float ux, uy;
    UnitOrZero(target->x - o->x, target->y - o->y, &ux, &uy);
    o->vx = ux * kEnemy0LaunchSpeed;
    o->vy = uy * kEnemy0LaunchSpeed;
  }
  // The random offset is added to the aimed launch, so a pinwheel without a target still gets a
  // starting velocity from it.
  be<float> offset[2];
  RandomSpawnPosition(offset, g_random.get(), kEnemy0LaunchSpeed);
  o->vx = o->vx + offset[0];
  o->vy = o->vy + offset[1];
  Entity::AddToEnemyCount(&self->base);
}

void EnemyType0::Update(EnemyType0* self) {
  WorldObject* o = &self->base.base;
  CopyColour(o, g_enemy_type0_colour->value);
  o->angle = o->angle + self->spin;
  if (const WorldObject* target = Entity::GetTargetPlayer(&self->base)) {
    float ux, uy;
    UnitOrZero(target->x - o->x, target->y - o->y, &ux, &uy);
    // The pull shares its constant with the base spin, so retuning one changes the other.
    o->vx = o->vx + ux * kEnemy0SpinBase;
    o->vy = o->vy + uy * kEnemy0SpinBase;
  }
  be<float> jitter[2];
  RandomSpawnPosition(jitter, g_random.get(), kEnemy0Jitter);
  o->vx = o->vx + jitter[0];
  o->vy = o->vy + jitter[1];
  const float speed = std::sqrt(o->vx * o->vx + o->vy * o->vy);
  // At rest there is no direction to keep, so the speed stays 0 rather than turning into NaN.
  if (speed > 0.0f) {
    // Closes a tenth of the gap to the cruise speed on each update, from either side: 90 becomes
    // 92 and 210 becomes 200. Scaling both components by the same factor keeps the direction.
    const float eased = std::fma(kEnemy0CruiseSpeed - speed, kEnemy0SpinRange, speed);
    const float factor = eased / speed;
    o->vx = o->vx * factor;
    o->vy = o->vy * factor;
  }
  Entity::PushApartFromNeighbours(&self->base, o->radius, 1.0f);
}

void EnemyType0::GetModelTransform(Matrix* result, EnemyType0* self) {
  const WorldObject* o = &self->base.base;
  const Vector4 axis{0.0f, 0.0f, 1.0f, 0.0f};
  Matrix rotation, frame;
  Matrix::FromAngle(&rotation, &axis, o->angle);
  // Scales all four rows of the rotation for positive spin only. This must happen before the
  // product below, so that the flip touches the spin and not the frame's position.
  if (self->spin > 0.0f)
    for (int i = 0; i < 4; ++i) rotation.m[i] = rotation.m[i] * kSpinFlip;
  Vector4 up{0.0f, 1.0f, 0.0f, 0.0f};
  // The class record's up vector replaces the default +y when there is a record.
  if (const EntityClassRecord* record = self->base.ClassRecord())
    up = Vector4{record->up[0], record->up[1], record->up[2], 0.0f};
  const Vector4 position{o->x, o->y, 0.0f, 1.0f};
  const Vector4 forward{o->vx, o->vy, kModelForwardDepth, 0.0f};
  Matrix::Orthonormalize(&frame, &position, &forward, &up);
  // The spin is the first operand and the placing frame the second. Matrix products do not
  // commute, so swapping them would change the result.
  MultiplyMatrix4(result, &rotation, &frame);
}

VOS_GUEST_FUNCTION(EnemyType0::Construct);
VOS_GUEST_FUNCTION(EnemyType0::Update);
VOS_GUEST_FUNCTION(EnemyType0::GetModelTransform);
VOS_GUEST_FUNCTION(InitEnemyType0Data);
VOS_STATIC_INITIALIZER("10.enemies_b.enemy_type0.data", InitEnemyType0Data);

}  // namespace ozu
