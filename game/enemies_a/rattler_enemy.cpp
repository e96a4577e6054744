/*
 * Moves an enemy by constant thrust along a stored heading that only an arena edge changes.
 * Construct picks the heading and points the object at one outline table shared by all instances,
 * which the first construction fills. Update then feeds the heading into the velocity, and
 * OnArenaEdge mirrors both together. Drawing, hits and death are left to the Entity entries in the
 * vtable.
 */
#include "enemies_a/rattler_enemy.h"

#include <cmath>

#include "enemies_a/bounce_off_edge.h"
#include "enemies_a/tunables.h"
#include "entities/enemy_kinds.h"
#include "foundation/random.h"
#include "foundation/shared_routines.h"
#include "vos/crt/startup.h"

namespace ozu {

using vos::GuestEntry;

VOS_GUEST_GLOBAL(EnemyType23Outline, g_enemy23_outline);
VOS_GUEST_GLOBAL(uint8_t, g_enemy23_outline_ready);

VOS_GUEST_VTABLE(kEnemyType23VTable,
                 &GuestEntry<&Entity::DeletingDestructor>,  // 0
                 &GuestEntry<&Entity::DrawGlow>,            // 1
                 &GuestEntry<&Entity::DrawDefault>,         // 2
                 &GuestEntry<&EnemyType23::Update>,         // 3
                 &GuestEntry<&Entity::UpdateCell>,          // 4
                 &GuestEntry<&EnemyType23::OnArenaEdge>,    // 5
                 &GuestEntry<&Entity::GetCustomMatrix>,     // 6
                 &GuestEntry<&Entity::SendMessage>,         // 7
                 &GuestEntry<&EmptyFunction>,               // 8
                 &GuestEntry<&Entity::OnKilled>,            // 9
                 &GuestEntry<&Entity::ClaimByPlayer>,       // 10
                 &GuestEntry<&EmptyFunction>);              // 11

namespace {

void InitEnemy23Outline() {
  for (be<float>& v : *g_enemy23_outline) v = 0.0f;
}

float CornerRadius(uint32_t j) { return j % 4 == 0 ? kEnemyType23OuterRadius : kEnemyType23Radius; }

// Stores each segment as two complete corners, four floats, so 32 segments fill all 128 values and
// inner corners appear twice. The last segment ends at corner 32, which is a multiple of 4 like
// corner 0, so the ring closes on the same outer radius.
void FillOutline() {
  const float a = kEnemyType23FullTurn * kEnemyType23SegmentFraction;
  EnemyType23Outline& table = *g_enemy23_outline;
  auto corner = [&](uint32_t j, be<float>* out) {
    const float angle = float(j) * a;
    out[0] = CornerRadius(j) * float(std::cos(double(angle)));
    out[1] = CornerRadius(j) * float(std::sin(double(angle)));
  };
  for (uint32_t i = 0; i < kEnemyType23OutlinePoints / 2; ++i) {
    corner(i, &table[4 * i]);
    corner(i + 1, &table[4 * i + 2]);
  }
}

void CopyColour(WorldObject& o) {
  for (int i = 0; i < 4; ++i) o.colour[i] = g_enemy_type23_colour->value[i];
}

}  // namespace

VOS_GUEST_FUNCTION(InitEnemy23Outline);
VOS_STATIC_INITIALIZER("09.enemies_a.enemy_type23", InitEnemy23Outline);

void EnemyType23::Construct(vos::PPCContext&, EnemyType23* self, const be<float>* position) {
  Entity::Construct(&self->base, position, kKindEnemyType23, "EnemyType23");
  WorldObject& o = self->base.base;
  o.vtable = kEnemyType23VTable.guest();
  self->heading[0] = 0.0f;
  self->heading[1] = 0.0f;
  o.radius = kEnemyType23Radius;
  o.flags |= kFlagMaterialising | kFlagHostile;
  o.scale_x = kEnemyType23Scale;
  o.scale_y = kEnemyType23Scale;
  CopyColour(o);
  // The low two bits give k from 0 to 3, so the heading is 45, 135, 225 or 315 degrees; k = 2
  // points to about (-0.707, -0.707).
  const uint32_t k = RandomGenerator::Next(g_random.get()) & 3u;
  const float theta = kEnemyType23FirstHeading + float(k) * kEnemyType23HeadingStep;
  self->heading[0] = float(std::cos(double(theta)));
  self->heading[1] = float(std::sin(double(theta)));
  if (*g_enemy23_outline_ready == 0) {
    FillOutline();
    *g_enemy23_outline_ready = 1;
  }
  o.line_points = g_enemy23_outline.guest();
  o.line_count = kEnemyType23OutlinePoints;
  Entity::AddToEnemyCount(&self->base);
}

void EnemyType23::Update(EnemyType23* self) {
  WorldObject& o = self->base.base;
  CopyColour(o);
  // Thrust is added before drag, so the speed levels off: at 0.99 a steady thrust t settles at
  // 0.99t / 0.01 = 99t.
  const float thrust = g_enemy_type23_thrust->value;
  o.vx = o.vx + thrust * self->heading[0];
  o.vy = o.vy + thrust * self->heading[1];
  o.vx = o.vx * kEnemyType23Drag;
  o.vy = o.vy * kEnemyType23Drag;
  Entity::PushApartFromNeighbours(&self->base, o.radius, 1.0f);
}

void EnemyType23::OnArenaEdge(EnemyType23* self, const be<float>* normal) {
  // The first call treats vx and vy as a two-element array, so they must stay adjacent. If the
  // heading were not mirrored too, the thrust would drive the enemy back towards the edge.
  ReflectAlong(&self->base.base.vx, normal, kEdgeReflection);
  ReflectAlong(self->heading, normal, kEdgeReflection);
}

VOS_GUEST_FUNCTION(EnemyType23::Construct);
VOS_GUEST_FUNCTION(EnemyType23::Update);
VOS_GUEST_FUNCTION(EnemyType23::OnArenaEdge);

}  // namespace ozu
