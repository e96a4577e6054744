/*
 * Runs a chaser that rocks by setting its angle to the sine of a steadily advancing phase, and
 * that breaks into fragments when a bullet strikes it. Update changes velocity, angle and colour,
 * and GetModelTransform combines that angle with a frame facing the target. OnStruck makes the
 * fragments from the object's position and the bullet's velocity, then passes the message to
 * Entity::Die whatever the source was.
 */
#include "enemies_b/bow_tie_enemy.h"

#include <cmath>

#include "cue/cue_playback.h"
#include "enemies_b/bow_tie_fragment.h"
#include "enemies_b/class_helpers.h"
#include "foundation/shared_routines.h"
#include "vos/crt/startup.h"
#include "vos/memory/guest_heap.h"

namespace ozu {

using vos::GuestEntry;

VOS_GUEST_GLOBAL(OutlineTable<kEnemyType3OutlinePoints>, g_enemy_type3_outline);

VOS_GUEST_VTABLE(kEnemyType3VTable,
                 &GuestEntry<&EntityDeletingDestructor>,       // 0
                 &GuestEntry<&Entity::DrawGlow>,               // 1
                 &GuestEntry<&Entity::DrawDefault>,            // 2
                 &GuestEntry<&EnemyType3::Update>,             // 3
                 &GuestEntry<&Entity::UpdateCell>,             // 4
                 &GuestEntry<&EmptyFunction>,                  // 5
                 &GuestEntry<&EnemyType3::GetModelTransform>,  // 6
                 &GuestEntry<&EnemyType3::OnStruck>,           // 7
                 &GuestEntry<&EmptyFunction>,                  // 8
                 &GuestEntry<&Entity::OnKilled>,               // 9
                 &GuestEntry<&Entity::ClaimByPlayer>,          // 10
                 &GuestEntry<&EmptyFunction>);                 // 11

namespace {
// A bow tie: two triangles meeting at the centre.
constexpr float kOutline[2 * kEnemyType3OutlinePoints] = {-14.0f, -10.0f, -14.0f, 10.0f, -14.0f, 10.0f, 14.0f,  -10.0f,
                                                          14.0f,  -10.0f, 14.0f,  10.0f, 14.0f,  10.0f, -14.0f, -10.0f,
                                                          -4.0f,  0.0f,   4.0f,   0.0f,  0.0f,   -4.0f, 0.0f,   4.0f};
// Each pair of points is one stroke, so the twelve points make six; the last two strokes form a
// small cross at the centre.
void InitEnemyType3Data() {
  for (uint32_t i = 0; i < 2 * kEnemyType3OutlinePoints; ++i) (*g_enemy_type3_outline)[i] = kOutline[i];
}
}  // namespace

// Every instance starts at phase 0, so those made in the same update rock together.
void EnemyType3::Construct(vos::PPCContext&, EnemyType3* self, const be<float>* position) {
  WorldObject* o = &self->base.base;
  Entity::Construct(&self->base, position, kKindEnemyType3, "enemy_type3");
  o->vtable = kEnemyType3VTable.guest();
  o->flags |= kFlagMaterialising | kFlagHostile;
  self->phase = 0.0f;
  o->radius = kChaserRadius;
  CopyColour(o, g_enemy_type3_colour->value);
  SetOutline(o, g_enemy_type3_outline.guest(), kEnemyType3OutlinePoints);
  Entity::AddToEnemyCount(&self->base);
}

void EnemyType3::Update(EnemyType3* self) {
  WorldObject* o = &self->base.base;
  // Copied again on each update, so a change to the colour tunable also reaches enemies already
  // alive.
  CopyColour(o, g_enemy_type3_colour->value);
  if (const WorldObject* target = Entity::GetTargetPlayer(&self->base)) {
    const float dx = target->x - o->x, dy = target->y - o->y;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length > kChasePullDistance) {
      const float inverse = 1.0f / length;
      o->vx = o->vx + (dx * inverse) * kEnemy3Pull;
      o->vy = o->vy + (dy * inverse) * kEnemy3Pull;
    }
    // With a steady pull of 9 the speed tends to 9 * 0.94 / 0.06 = 141. With no target the enemy
    // is not damped and keeps its velocity.
    o->vx = o->vx * kEnemy3Damping;
    o->vy = o->vy * kEnemy3Damping;
  }
  // The step is per update, not scaled by frame time: a full rock takes about 90 updates and
  // swings one radian, about 57 degrees, to each side.
  self->phase = self->phase + kEnemy3PhaseStep;
  o->angle = float(std::sin(double(float(self->phase))));
  Entity::PushApartFromNeighbours(&self->base, o->radius, 1.0f);
}

void EnemyType3::GetModelTransform(Matrix* result, EnemyType3* self) {
  const WorldObject* o = &self->base.base;
  // Without a target the model faces straight along z; the velocity is not used as a fallback.
  Vector4 forward{0.0f, 0.0f, 1.0f, 0.0f};
  if (const WorldObject* target = Entity::GetTargetPlayer(&self->base))
    forward = Vector4{target->x - o->x, target->y - o->y, kModelForwardDepth, 0.0f};
  const Vector4 position{o->x, o->y, 0.0f, 1.0f};
  const Vector4 up{0.0f, 1.0f, 0.0f, 0.0f};
  const Vector4 axis{0.0f, 0.0f, 1.0f, 0.0f};
  Matrix rotation;
  Matrix::Orthonormalize(result, &position, &forward, &up);
  Matrix::FromAngle(&rotation, &axis, o->angle);
  // The result is both an operand and the destination, so this relies on MultiplyMatrix4 accepting
  // that overlap.
  MultiplyMatrix4(result, &rotation, result);
}

void EnemyType3::OnStruck(vos::PPCContext& ctx, EnemyType3* self, EntityMessage* message) {
  WorldObject* o = &self->base.base;
  const WorldObject* source = message->source.get();
  // A missing source or one of another kind skips the burst, but the enemy still dies below.
  if (source && source->kind == kKindBullet) {
    const float base = RandomSignedFraction() * kEnemy3Scatter;
    // The fragments inherit the bullet's velocity, not this enemy's. One copy serves all three.
    const be<float> velocity[2] = {source->vx, source->vy};
    for (uint32_t i = 0; i < kEnemyType3Fragments; ++i) {
      const uint32_t memory = vos::GuestNew(kEntityKind10Bytes);
      if (!memory) continue;  // only this fragment is lost
      // One random base turns the whole fan, keeping the fragments a third of a turn apart: a base
      // of 0.5 gives 0.5, 2.59 and 4.69 before wrapping.
      const float a = (kEnemy3FanSpread * float(i)) * kEnemy3FanScale + base;
      EntityKind10::Construct(ctx, vos::GuestToHost<EntityKind10>(memory), &o->x, velocity, WrapAngle(double(a)),
                              kEnemy3FragmentSpeed);
    }
    PlaySoundCue(kCueEnemyType3Burst);
  }
  // Death comes last because the loop above still reads this object's position.
  Entity::Die(ctx, &self->base, message, 0);
}

VOS_GUEST_FUNCTION(EnemyType3::Construct);
VOS_GUEST_FUNCTION(EnemyType3::Update);
VOS_GUEST_FUNCTION(EnemyType3::GetModelTransform);
VOS_GUEST_FUNCTION(EnemyType3::OnStruck);
VOS_GUEST_FUNCTION(InitEnemyType3Data);
VOS_STATIC_INITIALIZER("10.enemies_b.enemy_type3.data", InitEnemyType3Data);

}  // namespace ozu
