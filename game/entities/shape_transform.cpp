#include <cmath>

#include "cue/cue_playback.h"
#include "effects/delete_if_not_null.h"
#include "effects/effect_pool.h"
#include "entities/death_marker.h"
#include "entities/entity.h"
#include "entities/entity_constants.h"
#include "entities/entity_lists.h"
#include "entities/game_events.h"
#include "vos/memory/guest_heap.h"

namespace ozu {

namespace {

// The larger of d and c, as the transform compares them: d when d - c is not negative (a NaN gives c).
float AtLeast(float d, float c) { return d - c >= 0.0f ? d : c; }

// rotation about z by the heading, times the frame from the position, forward and the record's up.
void OrientedMatrix(Matrix* result, const WorldObject& o, const EntityClassRecord& record, const Vector4& forward) {
  const Vector4 position{o.x, o.y, 0.0f, 1.0f};
  const Vector4 up{record.up[0], record.up[1], record.up[2], 0.0f};
  const Vector4 axis{0.0f, 0.0f, 1.0f, 0.0f};
  Matrix frame, rotation;
  Matrix::Orthonormalize(&frame, &position, &forward, &up);
  Matrix::FromAngle(&rotation, &axis, o.angle);
  MultiplyMatrix4(result, &rotation, &frame);
}

}  // namespace

Matrix* Entity::BuildShapeTransform(vos::PPCContext& ctx, Matrix* result, Entity* self) {
  const WorldObject& o = self->base;
  const EntityClassRecord* record = self->ClassRecord();
  const uint32_t mode = record ? uint32_t(record->orientation) : uint32_t(kOrientationHeading);
  if (mode == kOrientationCustom) {
    // The class's slot is guest code: it writes a guest matrix, and callers may pass a host one.
    vos::GuestLocal<Matrix> custom(ctx);
    CallGetCustomMatrix(ctx, custom.get(), &self->base);
    *result = *custom;
  } else if (mode == kOrientationFollowVelocity) {
    OrientedMatrix(result, o, *record, Vector4{o.vx, o.vy, kForwardTilt, 0.0f});
  } else if (mode == kOrientationFaceTarget) {
    Vector4 forward{0.0f, 0.0f, 1.0f, 0.0f};
    if (const WorldObject* target = GetTargetPlayer(self)) {
      const float dx = target->x - o.x, dy = target->y - o.y;
      const float d = std::sqrt(dx * dx + dy * dy);
      const float q = AtLeast(d, kForwardTilt) / AtLeast(d, kMinimumDistance);
      forward = Vector4{dx * q, dy * q, kForwardTilt, 0.0f};
    }
    OrientedMatrix(result, o, *record, forward);
  } else {
    const Vector4 axis{0.0f, 0.0f, 1.0f, 0.0f};
    const Vector4 position{o.x, o.y, 0.0f, 0.0f};
    Matrix rotation;
    Matrix::FromAngle(&rotation, &axis, o.angle);
    Matrix::Translate(result, &rotation, &position);
  }
  return result;
}

void Entity::Die(vos::PPCContext& ctx, Entity* self, EntityMessage* message, uint32_t options) {
  WorldObject* me = &self->base;
  if (me->Has(kFlagDead)) return;
  if (!(options & kDieNoEffects)) {
    if (const EntityClassRecord* record = self->ClassRecord()) {
      vos::GuestLocal<Vector4> death_point(ctx);
      *death_point = Vector4{me->x, me->y, 0.0f, 0.0f};
      DeleteIfNotNull(ctx, record->death_handler, death_point.guest());

      // The burst starts on the rim towards the hit's source, or at the source when it sits on the centre.
      const WorldObject* source = message ? message->source.get() : nullptr;
      be<float> point[2] = {me->x, me->y};
      be<float> velocity[2] = {0.0f, 0.0f};
      if (source) {
        const float dx = source->x - me->x, dy = source->y - me->y;
        const float length = std::sqrt(dx * dx + dy * dy);
        if (length > kMinimumDistance) {
          point[0] = me->x + ((dx / length) * me->radius) * kRimFactor;
          point[1] = me->y + ((dy / length) * me->radius) * kRimFactor;
        } else {
          point[0] = source->x;
          point[1] = source->y;
        }
        velocity[0] = source->vx;
        velocity[1] = source->vy;
      }
      be<float> colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
      if (options & kDieOwnColour)
        for (int i = 0; i < 4; ++i) colour[i] = me->colour[i];
      const auto* model = vos::GuestToHost<ShapeRecord>(record->model.Resolve());
      vos::GuestLocal<Matrix> matrix(ctx);
      BuildShapeTransform(ctx, matrix.get(), self);
      EffectPool::Spawn(matrix.get(), model, point, velocity, 1.0f, colour);
    }
    // The marker is left whether or not the class has a record; without memory there is none.
    if (uint32_t marker = vos::GuestNew(kDeathMarkerBytes))
      EntityKind25::Construct(vos::GuestToHost<EntityKind25>(marker), &me->x);
  }
  if (!(options & kDieNoAward)) {
    AnnounceKill(message, me);
    AnnounceDrops(message, me);
  }
  if (!(options & kDieSilent)) PlaySoundCue(2);
  if (!(options & kDieKeepAlive)) EntityManager::Kill(me);
}

VOS_GUEST_FUNCTION(Entity::BuildShapeTransform);
VOS_GUEST_FUNCTION(Entity::Die);

}  // namespace ozu
