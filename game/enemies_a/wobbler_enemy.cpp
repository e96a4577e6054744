/*
 * Steers a chaser by adding a slowly growing pull to its velocity, and turns one cosine per update
 * into a stretch on one axis and a squeeze on the other. Construct prepares the object and then
 * counts it as an enemy; Update writes the velocity and scale that GetModelTransform later reads
 * to build the model matrix. The outline table is shared by all instances, so the static
 * initializer has to fill it before one is drawn.
 */
#include "enemies_a/wobbler_enemy.h"

#include <cmath>
#include <iterator>

#include "draw/video_mode.h"
#include "entities/enemy_kinds.h"
#include "foundation/random.h"
#include "foundation/shared_routines.h"
#include "vos/crt/startup.h"

namespace ozu {

using vos::GuestEntry;

VOS_GUEST_GLOBAL(EnemyType1Outline, g_enemy_type1_outline);

VOS_GUEST_VTABLE(kEnemyType1VTable,
                 &GuestEntry<&Entity::DeletingDestructor>,    // 0
                 &GuestEntry<&Entity::DrawGlow>,              // 1
                 &GuestEntry<&Entity::DrawDefault>,           // 2
                 &GuestEntry<&EnemyType1::Update>,            // 3
                 &GuestEntry<&Entity::UpdateCell>,            // 4
                 &GuestEntry<&EmptyFunction>,                 // 5
                 &GuestEntry<&EnemyType1::GetModelTransform>,  // 6
                 &GuestEntry<&Entity::SendMessage>,           // 7
                 &GuestEntry<&EmptyFunction>,                 // 8
                 &GuestEntry<&Entity::OnKilled>,              // 9
                 &GuestEntry<&Entity::ClaimByPlayer>,         // 10
                 &GuestEntry<&EmptyFunction>);                // 11

namespace {

// A squat diamond, four segments.
constexpr float kOutline[2 * kEnemyType1OutlinePoints] = {
    0.0f, -14.0f, 14.0f, 0.0f, 14.0f, 0.0f, 0.0f, 14.0f, 0.0f, 14.0f, -14.0f, 0.0f, -14.0f, 0.0f, 0.0f, -14.0f,
};

void InitEnemyType1Outline() {
  for (size_t i = 0; i < std::size(kOutline); ++i) (*g_enemy_type1_outline)[i] = kOutline[i];
}

}  // namespace

VOS_GUEST_FUNCTION(InitEnemyType1Outline);
VOS_STATIC_INITIALIZER("09.enemies_a.enemy_type1", InitEnemyType1Outline);

// The base constructor has to run first: the flags are OR-ed into what it left, and the vtable is
// set after it.
void EnemyType1::Construct(vos::PPCContext&, EnemyType1* self, const be<float>* position) {
  Entity::Construct(&self->base, position, kKindEnemyType1, "EnemyType1");
  WorldObject& o = self->base.base;
  o.flags |= kFlagHostile | kFlagMaterialising;
  o.radius = kEnemyType1Radius;
  o.vtable = kEnemyType1VTable.guest();
  o.scale_x = 1.0f;
  o.scale_y = 1.0f;
  self->pull = kEnemyType1StartPull;
  const uint32_t n = RandomGenerator::Next(g_random.get());
  self->wobble = 0.0f;
  o.line_count = kEnemyType1OutlinePoints;
  o.line_points = g_enemy_type1_outline.guest();
  // Spreads the starting phases so that enemies made together do not wobble in step. A draw of
  // 0x80000000 gives 0.5; the largest draws round up to exactly 1.0, so the range includes both
  // ends.
  self->phase = float(n) * kEnemyType1UnitFraction;
  Entity::AddToEnemyCount(&self->base);
}

void EnemyType1::Update(vos::PPCContext&, EnemyType1* self) {
  WorldObject& o = self->base.base;
  self->phase = std::fma(float(*g_frame_delta), kEnemyType1WobbleRate, float(self->phase));
  const float wobble = float(std::cos(double(float(self->phase))));
  self->wobble = wobble;
  if (const WorldObject* target = Entity::GetTargetPlayer(&self->base)) {
    const float dx = target->x - o.x, dy = target->y - o.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // At length 0 this is infinite and ux, uy are NaN, but the distance test below keeps them out
    // of the velocity.
    const float inverse = 1.0f / length;
    const float ux = dx * inverse, uy = dy * inverse;
    if (length > kEnemyType1NearDistance) {
      o.vx = o.vx + ux * self->pull;
      o.vy = o.vy + uy * self->pull;
    }
    // Damping limits the speed: a steady pull p settles at 0.92p / 0.08, so the starting 6 tends
    // to 69 and rises as the pull grows. Without a target neither damping nor growth runs, and the
    // velocity is kept.
    o.vx = o.vx * kEnemyType1Damping;
    o.vy = o.vy * kEnemyType1Damping;
    self->pull = self->pull + kEnemyType1PullGrowth;
  }
  Entity::PushApartFromNeighbours(&self->base, o.radius, 1.0f);
  // The two scales always sum to 2: a wobble of 1 gives 1.18 by 0.82, and -1 the reverse.
  o.scale_x = 1.0f + kEnemyType1Squash * wobble;
  o.scale_y = 1.0f - kEnemyType1Squash * wobble;
}

void EnemyType1::GetModelTransform(Matrix* result, EnemyType1* self) {
  const WorldObject& o = self->base.base;
  // The constant depth keeps this vector from being zero, even at rest or on top of the target. A
  // target 300 to the side gives (300, 0, 400), a lean of about 37 degrees.
  Vector4 forward{o.vx, o.vy, kEnemyType1ForwardTilt, 0.0f};
  if (const WorldObject* target = Entity::GetTargetPlayer(&self->base))
    forward = Vector4{target->x - o.x, target->y - o.y, kEnemyType1ForwardTilt, 0.0f};
  Vector4 up{0.0f, 1.0f, 0.0f, 0.0f};
  if (const EntityClassRecord* record = self->base.ClassRecord())
    up = Vector4{record->up[0], record->up[1], record->up[2], 0.0f};
  const Vector4 position{o.x, o.y, 0.0f, 1.0f};
  const Vector4 axis{0.0f, 0.0f, 1.0f, 0.0f};
  const Vector4 scale{o.scale_x, o.scale_y, 1.0f, 0.0f};
  Matrix frame, rotation, identity, squash, turned;
  Matrix::Orthonormalize(&frame, &position, &forward, &up);
  Matrix::FromAngle(&rotation, &axis, o.angle);
  for (int i = 0; i < 16; ++i) identity.m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
  Matrix::ScaleByVector(&squash, &identity, &scale);
  // The order matters: squash, then rotation, then frame. Swapping the first two would squash
  // along different axes once the angle is not zero.
  MultiplyMatrix4(&turned, &squash, &rotation);
  MultiplyMatrix4(result, &turned, &frame);
}

VOS_GUEST_FUNCTION(EnemyType1::Construct);
VOS_GUEST_FUNCTION(EnemyType1::Update);
VOS_GUEST_FUNCTION(EnemyType1::GetModelTransform);

}  // namespace ozu
