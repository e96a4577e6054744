/*
 * Launches a spinning shard from a given point, pushes it along a curving path while damping its
 * speed, and draws it with a matrix of its own. Construct sets the velocity, angle and spin once;
 * after that Update advances the angle, which steers the push and also turns the model in
 * DrawCustom. The deleting destructor defined here works on any Entity, and the bow tie enemy's
 * vtable uses it too.
 */
#include "enemies_b/bow_tie_fragment.h"

#include <cmath>

#include "draw/shape_models.h"
#include "draw/video_mode.h"
#include "enemies_b/class_helpers.h"
#include "foundation/shared_routines.h"
#include "vos/crt/startup.h"
#include "vos/memory/guest_heap.h"

namespace ozu {

using vos::GuestEntry;

VOS_GUEST_GLOBAL(OutlineTable<kEntityKind10OutlinePoints>, g_entity_kind10_outline);

VOS_GUEST_VTABLE(kEntityKind10VTable,
                 &GuestEntry<&EntityDeletingDestructor>,  // 0
                 &GuestEntry<&Entity::DrawGlow>,          // 1
                 &GuestEntry<&EntityKind10::DrawCustom>,  // 2
                 &GuestEntry<&EntityKind10::Update>,      // 3
                 &GuestEntry<&Entity::UpdateCell>,        // 4
                 &GuestEntry<&EmptyFunction>,             // 5
                 &GuestEntry<&Entity::GetCustomMatrix>,   // 6
                 &GuestEntry<&Entity::SendMessage>,       // 7
                 &GuestEntry<&EmptyFunction>,             // 8
                 &GuestEntry<&Entity::OnKilled>,          // 9
                 &GuestEntry<&Entity::ClaimByPlayer>,     // 10
                 &GuestEntry<&EmptyFunction>);            // 11

namespace {
// A bent shard: three strokes of a flattened Z, about one radius long.
constexpr float kOutline[2 * kEntityKind10OutlinePoints] = {-8.0f, 3.0f,  0.0f,  5.0f,  0.0f,  5.0f,  2.0f,  -1.0f,
                                                            2.0f,  -1.0f, 8.0f,  -3.0f, 8.0f,  -3.0f, 0.0f,  -5.0f,
                                                            0.0f,  -5.0f, -2.0f, 1.0f,  -2.0f, 1.0f,  -8.0f, 3.0f};
void InitEntityKind10Data() {
  for (uint32_t i = 0; i < 2 * kEntityKind10OutlinePoints; ++i) (*g_entity_kind10_outline)[i] = kOutline[i];
}
}  // namespace

// Bit 0 of options decides whether the memory is freed as well as destructed, so an object whose
// storage belongs to something else must be passed with it clear. The address is returned either
// way; after a free it is only a number and must not be followed.
uint32_t EntityDeletingDestructor(Entity* self, uint32_t options) {
  Entity::Destruct(self);
  const uint32_t address = vos::HostToGuest(self);
  if (options & 1) vos::GuestDelete(address);
  return address;
}

// source_velocity must point to two floats, x then y. Unlike the bow tie enemy, a fragment does
// not get the materialising flag.
void EntityKind10::Construct(vos::PPCContext&, EntityKind10* self, const be<float>* position,
                             const be<float>* source_velocity, float angle, float speed) {
  WorldObject* o = &self->base.base;
  Entity::Construct(&self->base, position, kKindEntityKind10, "entity_kind10");
  o->vtable = kEntityKind10VTable.guest();
  o->angle = angle;
  o->flags |= kFlagHostile;
  const float s = float(std::sin(double(angle))), c = float(std::cos(double(angle)));
  // The launch speed is added to the inherited velocity: with a source of (300, 0) and a speed of
  // 220, angle 0 gives 520 along x and a half turn gives 80.
  o->vx = source_velocity[0] + c * speed;
  o->vy = source_velocity[1] + s * speed;
  // Moves the fragment off the shared spawn point along its own launch direction. The inherited
  // velocity is left out, so siblings separate evenly around that point.
  const float step = float(*g_frame_delta) * kKind10LaunchOffset;
  o->x = o->x + step * (c * speed);
  o->y = o->y + step * (s * speed);
  o->scale_x = kKind10Scale;
  o->scale_y = kKind10Scale;
  CopyColour(o, g_kind10_colour->value);
  SetOutline(o, g_entity_kind10_outline.guest(), kEntityKind10OutlinePoints);
  o->radius = kKind10Radius;
  Entity::AddToEnemyCount(&self->base);
  // Two draws in a fixed order: the first sets the size of the spin, the low bit of the second
  // whether it is multiplied by kSpinFlip. Swapping them would change the results for the same
  // random sequence.
  self->spin = RandomFraction() * kKind10SpinRange + kKind10SpinBase;
  if ((RandomGenerator::Next(g_random.get()) & 1) == 0) self->spin = self->spin * kSpinFlip;
}

void EntityKind10::Update(EntityKind10* self) {
  WorldObject* o = &self->base.base;
  CopyColour(o, g_kind10_colour->value);
  const float angle = o->angle;
  // Sine on x and cosine on y: the push runs across the launch direction and turns with the spin.
  o->vx = o->vx + float(std::sin(double(angle))) * kKind10Thrust;
  o->vy = o->vy + float(std::cos(double(angle))) * kKind10Thrust;
  o->vx = o->vx * kKind10Damping;
  o->vy = o->vy * kKind10Damping;
  // Uses the angle read at the top, so this update's push follows the old angle and the spin shows
  // from the next one.
  o->angle = angle + float(self->spin);
  Entity::PushApartFromNeighbours(&self->base, o->radius, 1.0f);
}

void EntityKind10::DrawCustom(vos::PPCContext&, EntityKind10* self) {
  const WorldObject* o = &self->base.base;
  const ShapeRecord* model = ClassModel(&self->base);
  // A class without a model draws nothing here; there is no fallback to the outline.
  if (!model) return;
  const Vector4 position{o->x, o->y, 0.0f, 1.0f};
  const Vector4 forward{o->vx, o->vy, kModelForwardDepth, 0.0f};
  const Vector4 up{0.0f, 1.0f, 0.0f, 0.0f};
  const Vector4 axis{0.0f, 0.0f, 1.0f, 0.0f};
  Matrix frame, spin, m;
  Matrix::Orthonormalize(&frame, &position, &forward, &up);
  Matrix::FromAngle(&spin, &axis, o->angle);
  // Spin comes before frame, so the shard turns about its own z axis and not about the world's.
  MultiplyMatrix4(&m, &spin, &frame);
  // The tint is plain white: the colour that Update copies into the object is not passed to the
  // model.
  const be<float> tint[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  DrawShapeModel(&m, model, tint, 0);
}

VOS_GUEST_FUNCTION(EntityDeletingDestructor);
VOS_GUEST_FUNCTION(EntityKind10::Construct);
VOS_GUEST_FUNCTION(EntityKind10::Update);
VOS_GUEST_FUNCTION(EntityKind10::DrawCustom);
VOS_GUEST_FUNCTION(InitEntityKind10Data);
VOS_STATIC_INITIALIZER("10.enemies_b.kind10.data", InitEntityKind10Data);

}  // namespace ozu
