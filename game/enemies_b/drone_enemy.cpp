/*
 * Drives the drone through its virtual table. Construct sets the launch velocity and, the first
 * time it runs, fills the one circle outline that all drones share. Update then moves the drone in
 * two phases split by harmless_time: while it runs the launch velocity is left alone, and
 * afterwards homing, drift and damping reshape it. Update also computes pulse, which gives the
 * glow and the settled model their alpha. OnMessage ends the drone with a burst and then
 * Entity::Die.
 */
#include "enemies_b/drone_enemy.h"

#include <cmath>

#include "draw/glow_lines.h"
#include "draw/shape_models.h"
#include "draw/video_mode.h"
#include "effects/bursts.h"
#include "entities/entity_constants.h"
#include "foundation/random_spawn_position.h"
#include "foundation/shared_routines.h"

namespace ozu {

using vos::GuestEntry;

VOS_GUEST_GLOBAL(uint8_t, g_enemy_type13_outline_built);

VOS_GUEST_VTABLE(kEnemyType13VTable,
                 &GuestEntry<&Entity::DeletingDestructor>,  // 0
                 &GuestEntry<&EnemyType13::DrawOverlay>,    // 1
                 &GuestEntry<&EnemyType13::DrawCustom>,     // 2
                 &GuestEntry<&EnemyType13::Update>,         // 3
                 &GuestEntry<&Entity::UpdateCell>,          // 4
                 &GuestEntry<&EmptyFunction>,               // 5
                 &GuestEntry<&Entity::GetCustomMatrix>,     // 6
                 &GuestEntry<&Entity::SendMessage>,         // 7
                 &GuestEntry<&EmptyFunction>,               // 8
                 &GuestEntry<&EnemyType13::OnMessage>,      // 9
                 &GuestEntry<&Entity::ClaimByPlayer>,       // 10
                 &GuestEntry<&EmptyFunction>);              // 11

void EnemyType13::Construct(vos::PPCContext&, EnemyType13* self, const be<float>* position, float heading,
                            float speed) {
  WorldObject* o = &self->base.base;
  // The base is constructed first, so the table, flags, velocity, colour and radius written below
  // are the values that stay.
  Entity::Construct(&self->base, position, kKindEnemyType13, "enemy_type13");
  o->vtable = kEnemyType13VTable.guest();
  self->harmless_time = kEnemy13HarmlessTime;
  // The random start phase keeps drones built together from pulsing in step.
  self->pulse_phase = RandomFraction() * kFullTurnF;
  self->pulse = 1.0f;
  // A zero timer makes the first homing update draw a drift at once, so the zero drift below is
  // never the one applied.
  self->drift_timer = 0.0f;
  self->drift[0] = 0.0f;
  self->drift[1] = 0.0f;
  o->flags |= kFlagHostile | kFlagNoPlayerContact;
  o->vx = kEnemy13LaunchFactor * (speed * float(std::cos(double(heading))));
  o->angle = heading;
  o->vy = kEnemy13LaunchFactor * (speed * float(std::sin(double(heading))));
  const be<float> colour[4] = {kEnemy13Red, kEnemy13Green, 1.0f, 1.0f};
  CopyColour(o, colour);
  o->radius = kEnemy13Radius;
  self->spin_sign = (RandomGenerator::Next(g_random.get()) & 1) ? -1.0f : 1.0f;
  // The flag lets only the first drone fill the table; later ones just point at it. Each segment
  // takes four floats, its start and end points, and its end angle is the next segment's start
  // angle. Segment 0 runs from (10, 0) to about (8.66, 5).
  if (FirstOutlineBuild(g_enemy_type13_outline_built.get())) {
    auto& table = *EnemyType13OutlineTable;
    for (uint32_t i = 0; i < kEnemyType13OutlinePoints / 2; ++i) {
      const float a0 = float(i) * kFullTurnF * kEnemy13OutlineStep;
      const float a1 = float(i + 1) * kFullTurnF * kEnemy13OutlineStep;
      table[4 * i] = kEnemy13OutlineRadius * float(std::cos(double(a0)));
      table[4 * i + 1] = kEnemy13OutlineRadius * float(std::sin(double(a0)));
      table[4 * i + 2] = kEnemy13OutlineRadius * float(std::cos(double(a1)));
      table[4 * i + 3] = kEnemy13OutlineRadius * float(std::sin(double(a1)));
    }
  }
  SetOutline(o, EnemyType13OutlineTable.guest(), kEnemyType13OutlinePoints);
  Entity::AddToEnemyCount(&self->base);
}

void EnemyType13::Update(EnemyType13* self) {
  WorldObject* o = &self->base.base;
  const WorldObject* target = Entity::GetTargetPlayer(&self->base);
  if (self->harmless_time > 0.0f) {
    // The update that ends the harmless time only clears the flag: homing starts with the next one.
    self->harmless_time = self->harmless_time - *g_frame_delta;
    if (self->harmless_time <= 0.0f) o->flags &= ~uint32_t(kFlagNoPlayerContact);
  } else if (target) {
    // With no target this whole branch is skipped, so the drone coasts undamped and its drift
    // timer stands still.
    const float dx = target->x - o->x, dy = target->y - o->y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // Inside this distance only the drift steers. The test also keeps the division below away from
    // a zero length.
    if (length > kEnemy13FarDistance) {
      const float inverse = 1.0f / length;
      o->vx = o->vx + (dx * inverse) * kEnemy13Acceleration;
      o->vy = o->vy + (dy * inverse) * kEnemy13Acceleration;
    }
    self->drift_timer = self->drift_timer - *g_frame_delta;
    if (self->drift_timer <= 0.0f) {
      RandomSpawnPosition(self->drift, g_random.get(), kEnemy13Drift);
      self->drift_timer = kEnemy13Retime * (RandomFloat(g_random.get(), 1.0f) + 1.0f);
    }
    // Drift is added on every update, not once per draw, and damping bounds the sum. A steady pull
    // of 9 settles where v = (v + 9) x 0.95, at 171, and a drift component of 5 alone at 95.
    o->vx = (o->vx + self->drift[0]) * kEnemy13Damping;
    o->vy = (o->vy + self->drift[1]) * kEnemy13Damping;
  }
  // Pulse and roll run in both phases. A step of 0.15 makes one pulse cycle last about 42 updates,
  // with pulse between 0.5 and 1.5.
  self->pulse_phase = self->pulse_phase + kEnemy13PhaseStep;
  self->pulse = 0.5f * float(std::cos(double(float(self->pulse_phase)))) + 1.0f;
  const float speed = std::sqrt(o->vx * o->vx + o->vy * o->vy);
  // The roll is scaled by frame time, unlike the pull and damping. At speed 160 and a frame of
  // 1/60 s it adds 160 x 0.05 / 60, about 0.13 radians, in the direction of spin_sign.
  o->angle = std::fma(*g_frame_delta * (speed * self->spin_sign), kEnemy13Roll, float(o->angle));
}

void EnemyType13::DrawOverlay(EnemyType13* self) {
  const EntityClassRecord* record = self->base.ClassRecord();
  if (!record) return;
  const WorldObject* o = &self->base.base;
  const float intensity = record->glow_brightness;
  float r = record->glow_colour[0] * intensity, g = record->glow_colour[1] * intensity,
        b = record->glow_colour[2] * intensity;
  // While materialising, fmod makes the brightness climb from its base value and snap back each
  // time fade x rate passes a period. Only the colour flickers; alpha stays at pulse.
  if (o->Has(kFlagMaterialising)) {
    const float p =
        1.0f + 0.5f * float(std::fmod(double(o->fade * kEnemy13Materialise.rate), kEnemy13Materialise.period));
    r *= p;
    g *= p;
    b *= p;
  }
  ColourRecord colour;
  colour.red = r;
  colour.green = g;
  colour.blue = b;
  colour.alpha = self->pulse;
  const be<float> centre[4] = {o->x, o->y, 0.0f, 1.0f};
  DrawGlowSprite(centre, 0, &colour, record->glow_size);
}

void EnemyType13::DrawCustom(vos::PPCContext& ctx, EnemyType13* self) {
  const ShapeRecord* model = ClassModel(&self->base);
  if (!model) return;
  Matrix m;
  Entity::BuildShapeTransform(ctx, &m, &self->base);
  const WorldObject* o = &self->base.base;
  if (!o->Has(kFlagMaterialising)) {
    const be<float> tint[4] = {1.0f, 1.0f, 1.0f, self->pulse};
    DrawShapeModel(&m, model, tint, 0);
    return;
  }
  // Each copy scales into its own matrix, so m stays unscaled for the next copy. The alpha here
  // comes from the materialise timing, not from pulse.
  ForEachMaterialiseCopy(o->fade, kEnemy13Materialise, [&](float scale, float alpha) {
    Matrix n;
    ScaledFirst(&n, &m, scale);
    const be<float> tint[4] = {1.0f, 1.0f, 1.0f, alpha};
    DrawShapeModel(&n, model, tint, 0);
  });
}

void EnemyType13::OnMessage(vos::PPCContext& ctx, EnemyType13* self, EntityMessage* message) {
  const WorldObject* o = &self->base.base;
  const Vector4 centre{o->x, o->y, 0.0f, 0.0f};
  const ColourRecord unused{};
  // The burst uses the drone's position and is emitted before Die, so nothing here reads the drone
  // once Die has been called.
  EmitBurst(&centre, kEnemyType13DeathParticles, &unused, &unused, kEnemy13BurstSpeed);
  Entity::Die(ctx, &self->base, message, 0);
}

VOS_GUEST_FUNCTION(EnemyType13::Construct);
VOS_GUEST_FUNCTION(EnemyType13::DrawOverlay);
VOS_GUEST_FUNCTION(EnemyType13::DrawCustom);
VOS_GUEST_FUNCTION(EnemyType13::Update);
VOS_GUEST_FUNCTION(EnemyType13::OnMessage);

}  // namespace ozu
