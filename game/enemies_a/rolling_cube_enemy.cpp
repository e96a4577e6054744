/*
 * Drives a cube that walks in steps, each step pairing a direction of travel with a quarter-turn
 * roll. Update advances a timer, and when the period runs out it draws a direction, which moves a
 * roll target and sets the walk vector. TrackedFloat then brings the two roll angles toward their
 * targets a little per update. The sines of those angles set both the radius in Update and the
 * height in GetModelMatrix, so the space claimed and the model drawn stay in step.
 */
#include "enemies_a/rolling_cube_enemy.h"

#include <cmath>
#include <iterator>

#include "cue/cue_playback.h"
#include "draw/video_mode.h"
#include "enemies_a/bounce_off_edge.h"
#include "enemies_a/tunables.h"
#include "entities/enemy_kinds.h"
#include "entities/player_ship.h"
#include "foundation/random.h"
#include "foundation/shared_routines.h"
#include "vos/crt/startup.h"

namespace ozu {

using vos::GuestEntry;

VOS_GUEST_GLOBAL(EnemyType21Outline, g_enemy21_outline);

VOS_GUEST_VTABLE(kEnemyType21VTable,
                 &GuestEntry<&Entity::DeletingDestructor>,    // 0
                 &GuestEntry<&Entity::DrawGlow>,              // 1
                 &GuestEntry<&Entity::DrawDefault>,           // 2
                 &GuestEntry<&EnemyType21::Update>,           // 3
                 &GuestEntry<&Entity::UpdateCell>,            // 4
                 &GuestEntry<&BounceOffEdge>,                 // 5
                 &GuestEntry<&EnemyType21::GetModelMatrix>,   // 6
                 &GuestEntry<&Entity::SendMessage>,           // 7
                 &GuestEntry<&EmptyFunction>,                 // 8
                 &GuestEntry<&Entity::OnKilled>,              // 9
                 &GuestEntry<&Entity::ClaimByPlayer>,         // 10
                 &GuestEntry<&EmptyFunction>);                // 11

namespace {

// A cube seen from the front: the outer square and an inner square, eight segments.
constexpr float kOutline[2 * kEnemyType21OutlinePoints] = {
    -16.0f, -16.0f, 16.0f, -16.0f, 16.0f, -16.0f, 16.0f, 16.0f, 16.0f, 16.0f, -16.0f, 16.0f, -16.0f, 16.0f,
    -16.0f, -16.0f, -8.0f,  -8.0f,  8.0f,  -8.0f,  8.0f,  -8.0f,  8.0f,  8.0f,  8.0f,  8.0f,  -8.0f, 8.0f,
    -8.0f,  8.0f,   -8.0f,  -8.0f,
};

// Copies the constant table into the shared global that every instance's line_points refers to, so
// it has to run before any cube is drawn.
void InitEnemyType21Outline() {
  for (size_t i = 0; i < std::size(kOutline); ++i) (*g_enemy21_outline)[i] = kOutline[i];
}

void CopyColour(WorldObject& o) {
  for (int i = 0; i < 4; ++i) o.colour[i] = g_enemy_type21_colour->value[i];
}

// The walk's strength at time t of the period.
float Gait(float t) { return std::fabs(float(std::sin(double(kEnemyType21QuarterTurn * t)))); }

// The direction of a draw: 0..3 as drawn; 4 and 5 toward the nearest player along the longer axis.
int32_t ChooseDirection(EnemyType21* self) {
  // Six outcomes share the draw: four are plain directions and two chase the player, so about one
  // draw in three is a chase.
  const uint32_t r = RandomGenerator::Next(g_random.get()) % 6u;
  if (r < 4) return int32_t(r);
  const WorldObject* p = FindNearestPlayer(&self->base.base);
  // Without a player to chase, a second draw picks evenly among the four directions.
  if (!p) return int32_t(RandomGenerator::Next(g_random.get()) & 3u);
  const float dx = p->x - self->base.base.x, dy = p->y - self->base.base.y;
  // Only the longer axis counts, and a tie goes to the vertical one. With dx = 30 and dy = -40 the
  // result is kRollDown.
  if (std::fabs(dx) > std::fabs(dy)) return dx >= 0.0f ? kRollRight : kRollLeft;
  return dy < 0.0f ? kRollDown : kRollUp;
}

// Turns a direction into the state that Update uses: the reverse that the next draw must avoid,
// the roll target and the unit walk vector. Targets accumulate rather than being set, so a roll
// still under way is extended, not cut short.
void ApplyDirection(EnemyType21* self, int32_t d) {
  // Picks the sense of a horizontal roll. With roll_sign 0, j is -1, so a step left lowers
  // roll_a's target by a quarter turn and a step right raises it; with roll_sign 1 it is the other
  // way round.
  const float j = self->roll_sign == 1 ? 1.0f : kEnemyType21Negative;
  const float q = kEnemyType21QuarterTurn;
  switch (d) {
    case kRollLeft:
      self->forbidden = kRollRight;
      self->roll_a.target = self->roll_a.target + j * q;
      self->direction[0] = kEnemyType21Negative;
      self->direction[1] = 0.0f;
      break;
    case kRollRight:
      self->forbidden = kRollLeft;
      self->roll_a.target = self->roll_a.target - j * q;
      self->direction[0] = 1.0f;
      self->direction[1] = 0.0f;
      break;
    case kRollDown:
      self->forbidden = kRollUp;
      self->roll_sign = self->roll_sign ^ 1;
      self->roll_b.target = self->roll_b.target + q;
      self->direction[0] = 0.0f;
      self->direction[1] = kEnemyType21Negative;
      break;
    default:
      self->forbidden = kRollDown;
      self->roll_sign = self->roll_sign ^ 1;
      self->roll_b.target = self->roll_b.target - q;
      self->direction[0] = 0.0f;
      self->direction[1] = 1.0f;
      break;
  }
}

}  // namespace

VOS_GUEST_FUNCTION(InitEnemyType21Outline);
VOS_STATIC_INITIALIZER("09.enemies_a.enemy_type21.0", InitEnemyType21Outline);
OZU_FLOAT_RANGE_VARIABLE("09.enemies_a.enemy_type21.1", g_enemy21_action_period, "EnemyType21ActionPeriod", 1.0f,
                         0.0f, kEnemyType21ActionPeriodMax);

void TrackedFloat::Step(TrackedFloat* self) {
  const float dt = *g_frame_delta;
  const float up = kEnemyType21QuarterTurn * dt, down = kEnemyType21FallRate * dt;
  // The remaining distance is clamped between the two rates, and inside them the whole of it is
  // taken, so the value lands on its target without overshooting. With a delta of 0.5 the limit is
  // about 0.785, so a quarter turn of 1.571 takes two steps.
  const float d = self->target - self->value;
  float step = d;
  if (d - up >= 0.0f)
    step = up;
  else if (down - d >= 0.0f)
    step = down;
  self->step = step;
  self->value = self->value + step;
}

void EnemyType21::Construct(vos::PPCContext&, EnemyType21* self, const be<float>* position) {
  Entity::Construct(&self->base, position, kKindEnemyType21, "EnemyType21");
  WorldObject& o = self->base.base;
  o.vtable = kEnemyType21VTable.guest();
  self->target_heading = 0.0f;
  self->turn_rate = 0.0f;
  for (TrackedFloat* t : {&self->roll_a, &self->roll_b}) {
    t->value = 0.0f;
    t->target = 0.0f;
    t->step = 0.0f;
  }
  self->direction[0] = 0.0f;
  self->direction[1] = 0.0f;
  // kRollNone is -1, which no draw returns, so the first choice is free. Until then the zero
  // direction keeps the cube from walking.
  self->forbidden = kRollNone;
  self->roll_sign = 0;
  o.radius = kEnemyType21Radius;
  o.scale_x = kEnemyType21Scale;
  o.scale_y = kEnemyType21Scale;
  o.flags |= kFlagMaterialising | kFlagHostile;
  CopyColour(o);
  o.line_count = kEnemyType21OutlinePoints;
  o.line_points = g_enemy21_outline.guest();
  // Scaling the draw by 2^-32 and the period starts each cube at a random point in its period, so
  // cubes created together do not step in unison.
  const uint32_t r = RandomGenerator::Next(g_random.get());
  self->action_timer = float(r) * kEnemyType21RandomToUnit * g_enemy21_action_period->value;
  Entity::AddToEnemyCount(&self->base);
}

void EnemyType21::Update(EnemyType21* self) {
  WorldObject& o = self->base.base;
  CopyColour(o);
  // The old timer value is kept because it is the phase at which the previous update added its
  // walk velocity.
  const float t0 = self->action_timer;
  self->action_timer = t0 + float(*g_frame_delta);
  const float period = g_enemy21_action_period->value;
  if (self->action_timer >= period) {
    // Subtracting the period instead of zeroing the timer keeps the overshoot: with a period of
    // 1.0, a timer of 1.03 goes on from 0.03.
    self->action_timer = self->action_timer - period;
    int32_t d;
    // Draws again until the result is not the reverse of the current direction. A chase can be
    // rejected too, when the player is straight behind.
    do d = ChooseDirection(self);
    while (d == self->forbidden);
    ApplyDirection(self, d);
    PlaySoundCue(kEnemyType21StepCue);
  }
  // A damped spring, applied per update and not scaled by the frame delta. From angle 1.0 with
  // target 0 and no turn rate, the rate becomes -0.05 and the angle 0.95.
  self->turn_rate = (self->target_heading - o.angle) * kEnemyType21SpinSpring + self->turn_rate * kEnemyType21SpinDamping;
  o.angle = o.angle + self->turn_rate;
  TrackedFloat::Step(&self->roll_a);
  TrackedFloat::Step(&self->roll_b);
  // The walk is kept apart from the rest of the velocity. While the direction is unchanged, this
  // removes the share that the last update added, so the damping below does not wear the walk
  // down.
  o.vx = o.vx - kEnemyType21Walk * Gait(t0) * self->direction[0];
  o.vy = o.vy - kEnemyType21Walk * Gait(t0) * self->direction[1];
  o.vx = o.vx * kEnemyType21Damping;
  o.vy = o.vy * kEnemyType21Damping;
  // With one roll at a quarter turn and the other at zero the tilt is 1 and the radius 18 - 4 =
  // 14. With both at a quarter turn it falls to 10.
  const float tilt = float(std::sin(double(float(self->roll_a.value)))) + float(std::sin(double(float(self->roll_b.value))));
  o.radius = kEnemyType21Radius - kEnemyType21RadiusSwing * std::fabs(tilt);
  Entity::PushApartFromNeighbours(&self->base, o.radius, 1.0f);
  // The walk share returns at the new phase, after damping and separation. The gait is 0 at time 0
  // and peaks at time 1.0, so with a period of 1.0 each step starts slowly and ends at full
  // strength.
  const float g = Gait(self->action_timer);
  o.vx = o.vx + kEnemyType21Walk * g * self->direction[0];
  o.vy = o.vy + kEnemyType21Walk * g * self->direction[1];
}

void EnemyType21::GetModelMatrix(Matrix* result, EnemyType21* self) {
  const WorldObject& o = self->base.base;
  const float a = self->roll_a.value, b = self->roll_b.value;
  // The same sum of sines as in Update raises the model: one roll at a quarter turn lifts it by
  // 12, and both lift it by 24.
  const float lift = kEnemyType21Lift * std::fabs(float(std::sin(double(a))) + float(std::sin(double(b))));
  const Vector4 x_axis{1.0f, 0.0f, 0.0f, 0.0f}, y_axis{0.0f, 1.0f, 0.0f, 0.0f};
  Matrix rx, ry, m;
  Matrix::FromAngle(&rx, &x_axis, b);
  Matrix::FromAngle(&ry, &y_axis, a);
  MultiplyMatrix4(&m, &ry, &rx);
  for (int i = 0; i < 12; ++i) result->m[i] = m.m[i];
  // Elements 12 to 14 hold the translation, so position and lift are added after the rotations are
  // combined and are not rotated themselves.
  result->m[12] = m.m[12] + o.x;
  result->m[13] = m.m[13] + o.y;
  result->m[14] = m.m[14] + lift;
  result->m[15] = m.m[15];
}

VOS_GUEST_FUNCTION(EnemyType21::Construct);
VOS_GUEST_FUNCTION(EnemyType21::Update);
VOS_GUEST_FUNCTION(EnemyType21::GetModelMatrix);
VOS_GUEST_FUNCTION(TrackedFloat::Step);

}  // namespace ozu
