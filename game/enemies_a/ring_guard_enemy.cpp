/*
 * Runs an enemy that is either bare or ringed, with one outline shared by all instances. The
 * body's points come first in that outline and the ring's follow, so the line count alone decides
 * which shape is drawn. A static initializer writes the body, and the first Construct adds the
 * ring. From then on Update derives ring_shown, the line count and the radius from the distance to
 * the nearest player, and OnHit goes by the ring_shown that the last Update left.
 */
#include "enemies_a/ring_guard_enemy.h"

#include <cmath>

#include "enemies_a/enemy_support.h"
#include "enemies_a/tunables.h"
#include "entities/player_ship.h"
#include "foundation/shared_routines.h"
#include "vos/crt/startup.h"
#include "vos/memory/guest_heap.h"

namespace ozu {

using vos::GuestEntry;

namespace {
constexpr int32_t kKindEnemyType19 = 31;
constexpr float kStartRadius = 16.0f;
constexpr float kScale = 1.0f;
// The ring's angle step before the scale, and the scale (a full turn).
constexpr float kRingStep = 1.0f / 12.0f;
constexpr float kRingScale = 6.2831855f;
constexpr float kColourRed = 0.2f;
}  // namespace

OZU_FLOAT_RANGE_VARIABLE("09.enemies_a.enemy19.0", g_enemy19_ring_distance, "Enemy19RingDistance", 120.0f, 0.0f,
                         1000.0f);
OZU_VECTOR4_VARIABLE("09.enemies_a.enemy19.1", g_enemy19_colour, "Enemy19Colour", kColourRed, 0.5f, 1.0f, 1.0f,
                     kEnemyColourSetting);
VOS_GUEST_GLOBAL(EnemyType19Outline, g_enemy19_outline);
VOS_GUEST_GLOBAL(uint8_t, g_enemy19_ring_ready);

namespace {
// The body from the class data (a square inside a diamond); the ring's points start at zero.
void InitEnemy19Ring() {
  // Every four values make one segment, as two x, y points. The first sixteen values run round the
  // diamond, starting with (16, 0) to (0, 16); the last sixteen run round the square with corners
  // at 8.
  constexpr float b = 16.0f, s = 8.0f;
  constexpr float kBody[32] = {b,  0.0f, 0.0f, b,  0.0f, b,  -b, 0.0f, -b, 0.0f, 0.0f, -b, 0.0f, -b, b,  0.0f,
                               s,  s,    -s,   s,  -s,   s,  -s, -s,   -s, -s,   s,    -s, s,    -s, s,  s};
  be<float>* t = g_enemy19_outline->data();
  for (int i = 0; i < 32; ++i) t[i] = kBody[i];
  for (uint32_t i = 32; i < 2 * kEnemyType19RingPoints; ++i) t[i] = 0.0f;
}
}  // namespace
VOS_GUEST_FUNCTION(InitEnemy19Ring);
VOS_STATIC_INITIALIZER("09.enemies_a.enemy19.2", InitEnemy19Ring);

VOS_GUEST_VTABLE(kEnemyType19VTable,
                 &GuestEntry<&EnemyType19::DeletingDestructor>,  // 0
                 &GuestEntry<&Entity::DrawGlow>,                 // 1
                 &GuestEntry<&Entity::DrawDefault>,              // 2
                 &GuestEntry<&EnemyType19::Update>,              // 3
                 &GuestEntry<&Entity::UpdateCell>,               // 4
                 &GuestEntry<&BounceOffEdge>,                    // 5
                 &GuestEntry<&Entity::GetCustomMatrix>,          // 6
                 &GuestEntry<&EnemyType19::OnHit>,               // 7
                 &GuestEntry<&EmptyFunction>,                    // 8
                 &GuestEntry<&Entity::OnKilled>,                 // 9
                 &GuestEntry<&Entity::ClaimByPlayer>,            // 10
                 &GuestEntry<&EmptyFunction>);                   // 11

void EnemyType19::Construct(vos::PPCContext&, EnemyType19* self, const be<float>* position) {
  WorldObject& o = self->base.base;
  Entity::Construct(&self->base, position, kKindEnemyType19, "EnemyType19");
  o.vtable = kEnemyType19VTable.guest();
  o.radius = kStartRadius;
  o.flags |= kFlagMaterialising | kFlagHostile;
  o.scale_x = kScale;
  o.scale_y = kScale;
  // Zero agrees with the body-only line count and the radius of 16 set in this method, so the
  // object is consistent before its first Update.
  self->ring_shown = 0;
  for (int i = 0; i < 4; ++i) o.colour[i] = g_enemy19_colour->value[i];
  // The flag belongs to the shared outline, not to the instance, so the trigonometry runs once and
  // later instances reuse the points.
  if (!*g_enemy19_ring_ready) {
    // The ring starts at value 2 * 16 = 32, and twelve segments of four values fill the array
    // exactly to its 80th value. Changing either point count means changing the loop bound too.
    be<float>* ring = g_enemy19_outline->data() + 2 * kEnemyType19BodyPoints;
    for (int32_t k = 0; k < 12; ++k) {
      // The end angle of segment k is computed as the start angle of segment k + 1, so
      // neighbouring segments meet without a gap. For k = 3 the start is 0.25 of a turn, about
      // 1.5708, which puts the point near (0, 28).
      const float a0 = (kRingStep * float(k)) * kRingScale, a1 = (kRingStep * float(k + 1)) * kRingScale;
      ring[4 * k + 0] = float(std::cos(double(a0))) * kEnemyType19RingRadius;
      ring[4 * k + 1] = float(std::sin(double(a0))) * kEnemyType19RingRadius;
      ring[4 * k + 2] = float(std::cos(double(a1))) * kEnemyType19RingRadius;
      ring[4 * k + 3] = float(std::sin(double(a1))) * kEnemyType19RingRadius;
    }
    *g_enemy19_ring_ready = 1;
  }
  o.line_points = g_enemy19_outline.guest();
  o.line_count = kEnemyType19BodyPoints;
  Entity::AddToEnemyCount(&self->base);
}

void EnemyType19::Destruct(EnemyType19* self) {
  // The table is set back to this class's own before the base teardown, as a C++ destructor does,
  // so virtual calls made meanwhile do not land in a derived class.
  self->base.base.vtable = kEnemyType19VTable.guest();
  Entity::Destruct(&self->base);
}

uint32_t EnemyType19::DeletingDestructor(EnemyType19* self, uint32_t options) {
  Destruct(self);
  const uint32_t address = vos::HostToGuest(self);
  // Bit 0 of the options asks for the memory to be freed as well. The address is returned in both
  // cases and must not be used as an object afterwards.
  if (options & 1) vos::GuestDelete(address);
  return address;
}

void EnemyType19::Update(EnemyType19* self) {
  WorldObject& o = self->base.base;
  // Copying the colour again on each update lets a change to the tunable reach guards that already
  // exist.
  for (int i = 0; i < 4; ++i) o.colour[i] = g_enemy19_colour->value[i];
  // With no player found, ring_shown keeps its last value, so a guard that was ringed stays
  // ringed.
  if (const WorldObject* ship = FindNearestPlayer(&o)) {
    const float dx = o.x - ship->x, dy = o.y - ship->y;
    const float d = g_enemy19_ring_distance->value;
    // Comparing squares avoids a square root, and the test is strict: with a distance of 120,
    // offsets of 72 and 96 give 14400 against 14400, and the ring stays hidden.
    self->ring_shown = (dx * dx + dy * dy) < d * d ? 1 : 0;
  }
  if (!self->ring_shown) {
    o.line_count = kEnemyType19BodyPoints;
    o.radius = kEnemyType19BodyRadius;
  } else {
    o.line_count = kEnemyType19RingPoints;
    o.radius = kEnemyType19GuardRadius;
  }
  o.vx = o.vx * 0.5f;
  o.vy = o.vy * 0.5f;
  // The radius passed here is the one just chosen, so a guard starts to claim the wider space of
  // 30 in the same update that shows its ring.
  Entity::PushApartFromNeighbours(&self->base, o.radius, 1.0f);
}

void EnemyType19::OnHit(vos::PPCContext& ctx, EnemyType19* self, EntityMessage* message) {
  // Returning here drops the message before the base handler sees it, so the strike has no effect
  // through this path.
  if (self->ring_shown) return;
  Entity::SendMessage(ctx, &self->base, message);
}

VOS_GUEST_FUNCTION(EnemyType19::Construct);
VOS_GUEST_FUNCTION(EnemyType19::Destruct);
VOS_GUEST_FUNCTION(EnemyType19::DeletingDestructor);
VOS_GUEST_FUNCTION(EnemyType19::Update);
VOS_GUEST_FUNCTION(EnemyType19::OnHit);

}  // namespace ozu
