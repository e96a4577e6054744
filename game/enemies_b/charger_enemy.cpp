/*
 * Runs the enemy as three states: Update goes from Aiming to Charging to Cooling and back, and
 * OnArenaEdge can cut a charge short. state_timer serves all three with a different meaning in
 * each, so every state change also zeroes it. OnStruck either passes the message to the entity
 * default or deflects it, setting flash and steer_lock, which Update runs down. The shared outline
 * is filled at the first construction, from data that the static initializer must have stored by
 * then.
 */
#include "enemies_b/charger_enemy.h"

#include <cmath>

#include "cue/cue_playback.h"
#include "draw/intercept.h"
#include "draw/shape_models.h"
#include "draw/video_mode.h"
#include "entities/entity_lists.h"
#include "foundation/shared_routines.h"
#include "vos/crt/startup.h"
#include "vos/kernel/system_library.h"
#include "vos/memory/guest_heap.h"

namespace ozu {

using vos::GuestEntry;

VOS_GUEST_GLOBAL(uint8_t, g_enemy_type5_outline_built);
VOS_GUEST_GLOBAL(be<uint32_t>, g_enemy_type5_last_shield_tick);
VOS_GUEST_GLOBAL(EnemyType5Source, EnemyType5OutlineSource);

VOS_GUEST_VTABLE(kEnemyType5VTable,
                 &GuestEntry<&EnemyType5::DeletingDestructor>,  // 0
                 &GuestEntry<&Entity::DrawGlow>,                // 1
                 &GuestEntry<&EnemyType5::DrawCustom>,          // 2
                 &GuestEntry<&EnemyType5::Update>,              // 3
                 &GuestEntry<&EnemyType5::AfterMove>,           // 4
                 &GuestEntry<&EnemyType5::OnArenaEdge>,         // 5
                 &GuestEntry<&Entity::GetCustomMatrix>,         // 6
                 &GuestEntry<&EnemyType5::OnStruck>,            // 7
                 &GuestEntry<&EmptyFunction>,                   // 8
                 &GuestEntry<&Entity::OnKilled>,                // 9
                 &GuestEntry<&Entity::ClaimByPlayer>,           // 10
                 &GuestEntry<&EmptyFunction>);                  // 11

namespace {

// An arrowhead behind a shield arc across its front.
constexpr float kSource[4 * kEnemyType5SourceSegments] = {
    -10.000f, -8.000f,  14.000f,  0.000f,   14.000f, 0.000f,   -10.000f, 8.000f,  -10.000f, 8.000f,   -6.000f, 0.000f,
    -6.000f,  0.000f,   -10.000f, -8.000f,  -6.000f, 0.000f,   6.000f,   0.000f,  9.000f,   -15.588f, 11.570f, -13.789f,
    11.570f,  -13.789f, 13.789f,  -11.570f, 13.789f, -11.570f, 15.588f,  -9.000f, 15.588f,  -9.000f,  16.914f, -6.156f,
    16.914f,  -6.156f,  17.727f,  -3.126f,  17.727f, -3.126f,  18.000f,  0.000f,  18.000f,  0.000f,   17.727f, 3.126f,
    17.727f,  3.126f,   16.914f,  6.156f,   16.914f, 6.156f,   15.588f,  9.000f,  15.588f,  9.000f,   13.789f, 11.570f,
    13.789f,  11.570f,  11.570f,  13.789f,  11.570f, 13.789f,  9.000f,   15.588f};
void InitEnemyType5Data() {
  for (uint32_t i = 0; i < 4 * kEnemyType5SourceSegments; ++i) (*EnemyType5OutlineSource)[i] = kSource[i];
}

float Clamp(float v, float lo, float hi) { return v <= lo ? lo : (v >= hi ? hi : v); }

// The intercept direction's error from the facing, through the target's motion.
float InterceptError(const WorldObject* o, const WorldObject* target) {
  be<float> point[2];
  ComputeInterceptPoint(point, &o->x, &o->vx, &target->x, &target->vx, kEnemy5ClosingSpeed, 1.0f);
  const float a = float(std::atan2(double(point[1] - o->y), double(point[0] - o->x)));
  // Wrapped so that steering takes the short way round: an intercept at 3.0 seen from a facing of
  // -3.0 differs by 6.0, which becomes about -0.283.
  return WrapAngle(double(a - o->angle));
}

}  // namespace

void EnemyType5::Construct(vos::PPCContext&, EnemyType5* self, const be<float>* position) {
  WorldObject* o = &self->base.base;
  Entity::Construct(&self->base, position, kKindEnemyType5, "enemy_type5");
  o->vtable = kEnemyType5VTable.guest();
  self->list_node.owner = o;
  ListNode::LinkAtTail(&self->list_node, EntityListHead(kListEnemyType5));
  o->flags |= kFlagMaterialising | kFlagHostile;
  const be<float> red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
  CopyColour(o, red);
  o->radius = kEnemy5Radius;
  self->state_timer = 0.0f;
  self->state = kEnemy5Aiming;
  o->angle = kEnemy5HalfTurn * RandomSignedFraction();
  self->flash = 0.0f;
  self->steer_lock = 0.0f;
  self->aim_time = kEnemy5AimTime * (RandomFraction() + 1.0f);
  // Runs once for the whole class; after the guard is set, a change to the source no longer
  // reaches the drawn table.
  if (FirstOutlineBuild(g_enemy_type5_outline_built.get()))
    for (uint32_t i = 0; i < 4 * kEnemyType5SourceSegments; ++i)
      (*EnemyType5OutlineTable)[i] = (*EnemyType5OutlineSource)[i] * kEnemy5OutlineScale;
  SetOutline(o, EnemyType5OutlineTable.guest(), kEnemyType5OutlinePoints);
  Entity::AddToEnemyCount(&self->base);
}

void EnemyType5::Destruct(EnemyType5* self) {
  self->base.base.vtable = kEnemyType5VTable.guest();
  // Unlinked before the base is torn down, because the list would otherwise still hold a node
  // inside a dead object.
  ListNode::Unlink(&self->list_node);
  Entity::Destruct(&self->base);
}

uint32_t EnemyType5::DeletingDestructor(EnemyType5* self, uint32_t options) {
  Destruct(self);
  const uint32_t address = vos::HostToGuest(self);
  if (options & 1) vos::GuestDelete(address);
  return address;
}

void EnemyType5::Update(EnemyType5* self) {
  WorldObject* o = &self->base.base;
  const float delta = *g_frame_delta;
  const WorldObject* target = Entity::GetTargetPlayer(&self->base);
  // flash falls by a fixed 0.05, so a full flash lasts about 20 updates whatever the frame delta,
  // whereas steer_lock below falls by the delta itself.
  const float flash = self->flash - kEnemy5FlashDecay;
  self->flash = flash < 0.0f ? 0.0f : flash;
  const float lock = self->steer_lock - delta;
  self->steer_lock = lock < 0.0f ? 0.0f : lock;

  // Aiming and charging both need a target. Without one an aiming object keeps its timer and
  // angle, a charging one coasts without thrust, and cooling still runs out.
  if (self->state == kEnemy5Aiming && target) {
    const float a = float(std::atan2(double(target->y - o->y), double(target->x - o->x)));
    const float e = WrapAngle(double(a - o->angle));
    // Half the error per update, limited to 0.08 radians: an error of 0.1 turns 0.05, an error of
    // 1.0 turns 0.08.
    o->angle = o->angle + Clamp(0.5f * e, kEnemy5AimStepMin, kEnemy5AimStepMax);
    // Tests the error from before this turn. Time off target drains the timer instead of clearing
    // it, so a brief slip does not cost the whole hold.
    if (std::fabs(e) < kEnemy5AimTolerance) {
      self->state_timer = self->state_timer + delta;
      if (self->state_timer > self->aim_time) {
        PlaySoundCue(kCueEnemyType5Charge);
        self->state_timer = 0.0f;
        self->state = kEnemy5Charging;
      }
    } else {
      const float t = self->state_timer - delta;
      self->state_timer = t < 0.0f ? 0.0f : t;
    }
  } else if (self->state == kEnemy5Cooling) {
    self->state_timer = self->state_timer + delta;
    if (self->state_timer > 1.0f) {
      self->state_timer = 0.0f;
      self->state = kEnemy5Aiming;
      self->aim_time = RandomFloat(g_random.get(), kEnemy5AimTime) + kEnemy5AimTime;
    }
  }

  // Taken before the charging turn, so thrust follows the facing from before this update's
  // steering. An object that entered Charging just above already thrusts in this update.
  const float s = float(std::sin(double(float(o->angle)))), c = float(std::cos(double(float(o->angle))));
  if (self->state == kEnemy5Charging && target) {
    const float e = InterceptError(o, target);
    if (self->steer_lock <= 0.0f) o->angle = o->angle + Clamp(e, kEnemy5SteerMin, kEnemy5SteerMax);
    // An error above 1 radian counts time up, a smaller one counts it down; past 0.5 the charge
    // ends, though the thrust below still applies in that last update.
    if (std::fabs(e) > 1.0f) {
      self->state_timer = self->state_timer + delta;
      if (self->state_timer > 0.5f) {
        self->state = kEnemy5Cooling;
        self->state_timer = 0.0f;
      }
    } else {
      const float t = self->state_timer - delta;
      self->state_timer = t < 0.0f ? 0.0f : t;
    }
    const float thrust = g_enemy_type5_thrust->value;
    o->vx = o->vx + c * thrust;
    o->vy = o->vy + s * thrust;
  }
  // Damping in every state bounds the speed: under a steady thrust T, v = 0.94 (v + T) settles at
  // about 15.7 T.
  o->vx = o->vx * kEnemy5Damping;
  o->vy = o->vy * kEnemy5Damping;
  Entity::PushApartFromNeighbours(&self->base, o->radius, 1.0f);
}

void EnemyType5::AfterMove(EnemyType5* self) { Entity::UpdateCell(&self->base); }

void EnemyType5::OnArenaEdge(EnemyType5* self, const be<float>* normal) {
  WorldObject* o = &self->base.base;
  const float nx = normal[0], ny = normal[1];
  if (self->state == kEnemy5Charging) {
    const float facing = float(std::cos(double(float(o->angle)))) * nx + float(std::sin(double(float(o->angle)))) * ny;
    // With a unit normal, facing straight into the wall gives -1; below -0.5 means within 60
    // degrees of that, so a glancing charge carries on.
    if (facing < kEnemy5WallCosine) {
      self->state = kEnemy5Cooling;
      self->state_timer = 0.0f;
    }
  }
  // With the factor 2 this mirrors the velocity: (3, -4) against the normal (0, 1) gives k = -8
  // and leaves (3, 4). The normal must have unit length.
  const float k = (o->vx * nx + o->vy * ny) * kEnemy5Bounce;
  o->vx = o->vx - nx * k;
  o->vy = o->vy - ny * k;
}

void EnemyType5::OnStruck(vos::PPCContext& ctx, EnemyType5* self, EntityMessage* message) {
  WorldObject* o = &self->base.base;
  const WorldObject* source = message->source.get();
  if (!source) return;
  float ux, uy;
  UnitOrZero(source->vx, source->vy, &ux, &uy);
  if (message->code == kMessageBulletHit) {
    // Take an object facing +x. A bullet 20 behind it and flying toward +x is inside the arc with
    // toward = -1, so the message goes on; one 20 in front is half a turn off and is deflected.
    const float behind = o->angle + kEnemy5HalfTurn;
    const float bearing = float(std::atan2(double(source->y - o->y), double(source->x - o->x)));
    const bool from_behind = std::fabs(WrapAngle(double(behind - bearing))) < kEnemy5BackArc;
    const float toward = float(std::cos(double(behind))) * ux + float(std::sin(double(behind))) * uy;
    if (from_behind && toward < 0.0f) {
      Entity::SendMessage(ctx, &self->base, message);
      return;
    }
  }
  // Deflected. A strike with no direction (a source at rest or on the centre) pushes nothing along it.
  float dx, dy;
  UnitOrZero(o->x - source->x, o->y - source->y, &dx, &dy);
  // The sign of cross tells which side of the flight line the object is on, and h bends the push
  // that way. A source velocity of (10, 0) with (dx, dy) = (0.8, 0.6) gives h = 0.3 and a push of
  // (7, 3) times knockback; a centred hit gives (10, 0).
  const float cross = ux * dy - dx * uy;
  const float side = cross <= 0.0f ? 1.0f : -1.0f;
  const float h = 0.5f * std::fabs(cross);
  const float vx = source->vx, vy = source->vy;
  const float knockback = g_enemy_type5_knockback->value;
  o->vx = o->vx + knockback * (vx + h * (side * vy - vx));
  o->vy = o->vy + knockback * (vy + h * (side * -vx - vy));
  self->steer_lock = g_enemy_type5_steer_lock_time->value;
  if (const WorldObject* target = Entity::GetTargetPlayer(&self->base)) {
    const float e = InterceptError(o, target);
    const float turn = g_enemy_type5_recoil_turn->value;
    // With a positive tunable the turn goes against the error's sign, so the object swings away
    // from its intercept line.
    const float r = e < 0.0f ? turn : -turn;
    o->angle = o->angle + r / (1.0f + g_enemy_type5_recoil_falloff->value * std::fabs(e));
  }
  self->flash = 1.0f;
  const uint32_t now = vos::kernel::ReadTickCount();
  // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x20 is 48,
  // which passes the limit of 35.
  if (now - uint32_t(*g_enemy_type5_last_shield_tick) >= kEnemyType5ShieldCueTicks) {
    PlaySoundCue(kCueEnemyType5Shield);
    *g_enemy_type5_last_shield_tick = now;
  }
}

void EnemyType5::DrawCustom(vos::PPCContext& ctx, EnemyType5* self) {
  const ShapeRecord* model = ClassModel(&self->base);
  if (!model) return;
  Matrix m;
  Entity::BuildShapeTransform(ctx, &m, &self->base);
  const WorldObject* o = &self->base.base;
  if (!o->Has(kFlagMaterialising)) {
    // Both tints return to 1 as flash decays; at flash 1.0 the body gets 7 and the shield 2.
    const float k = std::fma(float(self->flash), kEnemy5Materialise.rate, 1.0f);
    const be<float> body[4] = {k, k, k, 1.0f};
    DrawShapeModel(&m, model, body, 0);
    const float q = self->flash + 1.0f;
    const be<float> shield[4] = {q, q, q, 1.0f};
    DrawShapeModel(&m, model, shield, 1);
    return;
  }
  // At fade 0.2 the copies get alpha 0.2 at scale 0.8 and alpha 0.8 at scale 1.7.
  ForEachMaterialiseCopy(o->fade, kEnemy5Materialise, [&](float scale, float alpha) {
    Matrix n;
    ScaledFirst(&n, &m, scale);
    const be<float> tint[4] = {1.0f, 1.0f, 1.0f, alpha};
    DrawShapeModel(&n, model, tint, 0);
    DrawShapeModel(&n, model, tint, 1);
  });
}

VOS_GUEST_FUNCTION(EnemyType5::Construct);
VOS_GUEST_FUNCTION(EnemyType5::Destruct);
VOS_GUEST_FUNCTION(EnemyType5::DeletingDestructor);
VOS_GUEST_FUNCTION(EnemyType5::DrawCustom);
VOS_GUEST_FUNCTION(EnemyType5::Update);
VOS_GUEST_FUNCTION(EnemyType5::AfterMove);
VOS_GUEST_FUNCTION(EnemyType5::OnArenaEdge);
VOS_GUEST_FUNCTION(EnemyType5::OnStruck);
VOS_GUEST_FUNCTION(InitEnemyType5Data);
VOS_STATIC_INITIALIZER("10.enemies_b.enemy_type5.data", InitEnemyType5Data);

}  // namespace ozu
