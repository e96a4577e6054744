/*
 * Runs a mother enemy and the members that trail it. ReleaseMember is the one path by which the
 * mother makes members, both in its constructor and at its timed releases. The member's
 * constructor raises the mother's child_count and the member's destructor lowers it, so the cap
 * checks read a figure that neither loop has to maintain. A member reaches the mother through
 * owner_player, steers by it at each update and dies once that link is null. Each class shares one
 * outline table, built by the first object constructed.
 */
#include "enemies_a/swarm_enemy.h"

#include <cmath>

#include "draw/video_mode.h"
#include "enemies_a/enemy_support.h"
#include "enemies_a/tunables.h"
#include "entities/entity_lists.h"
#include "foundation/random_spawn_position.h"
#include "foundation/shared_routines.h"
#include "vos/memory/guest_heap.h"

namespace ozu {

using vos::GuestEntry;

namespace {
constexpr int32_t kKindEnemyType10 = 20;
constexpr int32_t kKindEntityKind21 = 21;
constexpr float kFullTurn = 6.2831855f;
// Mother: red and green, the outline's angle step (16 segments), the spread of the first members, the wander
// kick, the cruising speed and the easing toward it.
constexpr float kMotherRed = 0.3f;
constexpr float kMotherGreen = 0.6f;
constexpr float kMotherSegmentFactor = 1.0f / 16.0f;
constexpr float kInitialSpread = 60.0f;
constexpr float kWanderStrength = 10.0f;
constexpr float kCruiseSpeed = 60.0f;
constexpr float kEasingRate = 0.05f;
// Member: red and green, the random phase's scale, the outline's angle step (8 segments) and the separation.
constexpr float kMemberRed = 1.0f;
constexpr float kMemberGreen = 0.6f;
constexpr float kMemberSegmentFactor = 1.0f / 8.0f;
constexpr float kSeparationFactor = 2.0f;
constexpr float kSeparationStrength = 0.3f;

// Places one member at the mother's position plus a random offset scaled by spread. It leaves
// child_count to the member's constructor, so a failed allocation changes nothing and the callers'
// loops simply go on to their next try.
void ReleaseMember(vos::PPCContext& ctx, EnemyType10* self, float spread, bool active) {
  const uint32_t memory = vos::GuestNew(kEntityKind21Bytes);
  if (!memory) return;
  be<float> d[2];
  RandomSpawnPosition(d, g_random.get(), spread);
  const be<float> at[2] = {self->base.base.x + d[0], self->base.base.y + d[1]};
  auto* member = vos::GuestToHost<EntityKind21>(memory);
  EntityKind21::Construct(ctx, member, at, self);
  // The member's constructor sets the materialising flag, so it can only be cleared after that
  // call. Members of the first batch keep the flag, those of timed releases start without it.
  if (active) member->base.base.flags &= ~uint32_t(kFlagMaterialising);
}
}  // namespace

OZU_FLOAT_RANGE_VARIABLE("09.enemies_a.swarm.0", g_kind21_damping, "Kind21Damping", 0.9f, 0.5f, 1.0f);
OZU_FLOAT_RANGE_VARIABLE("09.enemies_a.swarm.1", g_kind21_pull, "Kind21Pull", 0.5f, 0.0f, 5.0f);
OZU_FLOAT_RANGE_VARIABLE("09.enemies_a.swarm.2", g_kind21_pulse_rate, "Kind21PulseRate", 4.0f, 0.0f, 40.0f);
// The lower limit of 0 is usable: the timer then meets the interval at each update, so a release
// is tried every time.
OZU_FLOAT_RANGE_VARIABLE("09.enemies_a.swarm.3", g_enemy10_release_interval, "Enemy10ReleaseInterval", 2.0f, 0.0f,
                         30.0f);
OZU_INT_RANGE_VARIABLE("09.enemies_a.swarm.4", g_enemy10_release_count, "Enemy10ReleaseCount", 1, 1, 100);
// With the defaults the first batch of 40 already fills the cap of 40, so timed releases add
// nothing until a member has been destroyed.
OZU_INT_RANGE_VARIABLE("09.enemies_a.swarm.5", g_enemy10_initial_children, "Enemy10InitialChildren", 40, 1, 500);
OZU_INT_RANGE_VARIABLE("09.enemies_a.swarm.6", g_enemy10_max_children, "Enemy10MaxChildren", 40, 0, 500);
VOS_GUEST_GLOBAL(EnemyType10Outline, g_enemy10_outline);
VOS_GUEST_GLOBAL(uint8_t, g_enemy10_outline_ready);
VOS_GUEST_GLOBAL(EntityKind21Outline, g_kind21_outline);
VOS_GUEST_GLOBAL(uint8_t, g_kind21_outline_ready);

// The position in the table is what selects a function, so entries must keep their slots. The
// mother uses the base's matrix function in slot 6, where the member's table has its own.
VOS_GUEST_VTABLE(kEnemyType10VTable,
                 &GuestEntry<&EnemyType10::DeletingDestructor>,  // 0
                 &GuestEntry<&Entity::DrawGlow>,                 // 1
                 &GuestEntry<&Entity::DrawDefault>,              // 2
                 &GuestEntry<&EnemyType10::Update>,              // 3
                 &GuestEntry<&Entity::UpdateCell>,               // 4
                 &GuestEntry<&BounceOffEdge>,                    // 5
                 &GuestEntry<&Entity::GetCustomMatrix>,          // 6
                 &GuestEntry<&Entity::SendMessage>,              // 7
                 &GuestEntry<&EmptyFunction>,                    // 8
                 &GuestEntry<&Entity::OnKilled>,                 // 9
                 &GuestEntry<&Entity::ClaimByPlayer>,            // 10
                 &GuestEntry<&EmptyFunction>);                   // 11

VOS_GUEST_VTABLE(kEntityKind21VTable,
                 &GuestEntry<&EntityKind21::DeletingDestructor>,  // 0
                 &GuestEntry<&Entity::DrawGlow>,                  // 1
                 &GuestEntry<&Entity::DrawDefault>,               // 2
                 &GuestEntry<&EntityKind21::Update>,              // 3
                 &GuestEntry<&Entity::UpdateCell>,                // 4
                 &GuestEntry<&BounceOffEdge>,                     // 5
                 &GuestEntry<&EntityKind21::GetModelTransform>,   // 6
                 &GuestEntry<&Entity::SendMessage>,               // 7
                 &GuestEntry<&EmptyFunction>,                     // 8
                 &GuestEntry<&Entity::OnKilled>,                  // 9
                 &GuestEntry<&Entity::ClaimByPlayer>,             // 10
                 &GuestEntry<&EmptyFunction>);                    // 11

void EnemyType10::Construct(vos::PPCContext& ctx, EnemyType10* self, const be<float>* position) {
  WorldObject& o = self->base.base;
  Entity::Construct(&self->base, position, kKindEnemyType10, "EnemyType10");
  // The table is set after the base constructor has run, and the flags are added with |= so that
  // those the base has set survive.
  o.vtable = kEnemyType10VTable.guest();
  o.flags |= kFlagOwnerReferences | kFlagMaterialising | kFlagHostile;
  self->release_timer = 0.0f;
  const float colour[4] = {kMotherRed, kMotherGreen, 1.0f, 1.0f};
  for (int i = 0; i < 4; ++i) o.colour[i] = colour[i];
  o.radius = kEnemyType10Radius;
  self->child_count = 0;
  // The points are built once at the full radius of 24 and later mothers point at the same table,
  // so nothing may alter it for a single mother. The member's table has radius 1 instead and gets
  // its size from scale_x and scale_y.
  if (!*g_enemy10_outline_ready) {
    BuildCircleOutline(g_enemy10_outline->data(), kEnemyType10OutlinePoints / 2, kEnemyType10Radius,
                       kFullTurn * kMotherSegmentFactor);
    *g_enemy10_outline_ready = 1;
  }
  o.line_count = kEnemyType10OutlinePoints;
  o.line_points = g_enemy10_outline.guest();
  Entity::AddToEnemyCount(&self->base);
  // The cap is tested before each release because every member constructed raises child_count.
  // With 40 wanted and a cap of 25, the loop stops after 25 members.
  for (int32_t n = 0; n < int32_t(g_enemy10_initial_children->value); ++n) {
    if (int32_t(self->child_count) >= int32_t(g_enemy10_max_children->value)) break;
    ReleaseMember(ctx, self, kInitialSpread, false);
  }
}

void EnemyType10::Destruct(EnemyType10* self) {
  // Flag 0x4000: the base clears every member's parent link before the memory goes.
  self->base.base.vtable = kEnemyType10VTable.guest();
  Entity::Destruct(&self->base);
}

// Bit 0 of options decides whether the memory is freed; without it the object is only torn down.
// The guest address is taken before the delete and returned purely as a value.
uint32_t EnemyType10::DeletingDestructor(EnemyType10* self, uint32_t options) {
  Destruct(self);
  const uint32_t address = vos::HostToGuest(self);
  if (options & 1) vos::GuestDelete(address);
  return address;
}

void EnemyType10::Update(vos::PPCContext& ctx, EnemyType10* self) {
  WorldObject& o = self->base.base;
  self->release_timer = self->release_timer + *g_frame_delta;
  if (float(self->release_timer) >= float(g_enemy10_release_interval->value)) {
    // The timer restarts from 0 instead of keeping the excess: reaching 2.03 with an interval of
    // 2.0 drops the 0.03. It also restarts when the cap blocks the release, so a freed place waits
    // for the next interval.
    self->release_timer = 0.0f;
    for (int32_t n = 0; n < int32_t(g_enemy10_release_count->value); ++n) {
      if (int32_t(self->child_count) >= int32_t(g_enemy10_max_children->value)) break;
      ReleaseMember(ctx, self, kEnemyType10Radius, true);
    }
  }
  be<float> kick[2];
  RandomSpawnPosition(kick, g_random.get(), kWanderStrength);
  o.vx = o.vx + kick[0];
  o.vy = o.vy + kick[1];
  const float length = std::sqrt(o.vx * o.vx + o.vy * o.vy);
  // A standing mother has no direction to ease along; the next kick gives it one.
  if (length > 0.0f) {
    // Closes 5% of the gap to the cruising speed and keeps the direction. A speed of 100 becomes
    // 100 + (60 - 100) * 0.05 = 98, and a speed of 20 becomes 22.
    const float eased = length + (kCruiseSpeed - length) * kEasingRate;
    const float k = eased / length;
    o.vx = o.vx * k;
    o.vy = o.vy * k;
  }
}

// Maps the cosine from -1..1 to a share from 0 to 1 of the span between the two sizes. With sizes
// 6 and 12 and rate 4, phase 0 gives 12, phase 0.393 gives about 9 and phase 0.785 gives 6. A rate
// of 0 holds the radius at the largest size.
float EntityKind21::RadiusAt(float phase) {
  const float lo = g_entity_kind21_min_size->value, hi = g_entity_kind21_max_size->value;
  const float w = g_kind21_pulse_rate->value;
  return lo + ((hi - lo) * (1.0f + float(std::cos(double(w * phase))))) * 0.5f;
}

void EntityKind21::Construct(vos::PPCContext&, EntityKind21* self, const be<float>* position, EnemyType10* parent) {
  WorldObject& o = self->base.base;
  Entity::Construct(&self->base, position, kKindEntityKind21, "EntityKind21");
  o.flags |= kFlagMaterialising | kFlagHostile;
  o.vtable = kEntityKind21VTable.guest();
  const float colour[4] = {kMemberRed, kMemberGreen, 0.0f, 1.0f};
  for (int i = 0; i < 4; ++i) o.colour[i] = colour[i];
  o.owner_player = parent ? &parent->base.base : nullptr;
  // A random starting phase lets members released in the same frame pulse out of step. It must be
  // set before RadiusAt is asked for the first radius.
  self->pulse_phase = RandomFraction() * kFullTurn;
  const float r = RadiusAt(self->pulse_phase);
  o.radius = r;
  o.scale_x = r;
  o.scale_y = r;
  if (!*g_kind21_outline_ready) {
    BuildCircleOutline(g_kind21_outline->data(), kEntityKind21OutlinePoints / 2, 1.0f,
                       kFullTurn * kMemberSegmentFactor);
    *g_kind21_outline_ready = 1;
  }
  o.line_count = kEntityKind21OutlinePoints;
  o.line_points = g_kind21_outline.guest();
  Entity::AddToEnemyCount(&self->base);
  // Counted here and not in ReleaseMember, to match the decrement in the destructor. A member
  // without a parent touches no count.
  if (parent) parent->child_count = parent->child_count + 1;
}

void EntityKind21::Destruct(EntityKind21* self) {
  self->base.base.vtable = kEntityKind21VTable.guest();
  // The link must be read before the base destructor runs. It is null once the mother is gone,
  // which keeps the decrement off released memory. The cast checks no kind, so owner_player must
  // never name anything but an EnemyType10.
  if (auto* parent = reinterpret_cast<EnemyType10*>(self->base.base.owner_player.get()))
    parent->child_count = parent->child_count - 1;
  Entity::Destruct(&self->base);
}

uint32_t EntityKind21::DeletingDestructor(EntityKind21* self, uint32_t options) {
  Destruct(self);
  const uint32_t address = vos::HostToGuest(self);
  if (options & 1) vos::GuestDelete(address);
  return address;
}

void EntityKind21::Update(vos::PPCContext& ctx, EntityKind21* self) {
  WorldObject& o = self->base.base;
  self->pulse_phase = self->pulse_phase + *g_frame_delta;
  WorldObject* parent = o.owner_player.get();
  // An orphan has nothing to steer by, so it dies with itself as source and instigator, and the
  // return keeps the null parent away from the code below.
  if (!parent) {
    vos::GuestLocal<EntityMessage> message(ctx);
    message->source = &o;
    message->instigator = &o;
    message->code = kMessageScreenClear;
    Entity::Die(ctx, &self->base, message.get(), kDieNoAward | kDieSilent);
    return;
  }
  const float p = g_kind21_pull->value;
  // The order matters: the pull changes the velocity, the matching step works on that result, and
  // damping scales the sum. From rest, 100 units left of a mother moving at 60, the defaults give
  // 50, then 50 + 0.04 * 10 = 50.4, then 45.36.
  o.vx = o.vx + p * (parent->x - o.x);
  o.vy = o.vy + p * (parent->y - o.y);
  const float m = g_entity_kind21_velocity_match->value;
  o.vx = o.vx + m * (parent->vx - o.vx);
  o.vy = o.vy + m * (parent->vy - o.vy);
  const float damping = g_kind21_damping->value;
  o.vx = o.vx * damping;
  o.vy = o.vy * damping;
  const float r = RadiusAt(self->pulse_phase);
  o.radius = r;
  o.scale_x = r;
  o.scale_y = r;
  // The separation distance follows the pulse: with sizes 6 to 12 it swings between 12 and 24.
  Entity::PushApartFromNeighboursVariant3(&self->base, kSeparationFactor * r, kSeparationStrength, parent);
}

void EntityKind21::GetModelTransform(Matrix* result, EntityKind21* self) {
  RotatingModelMatrix(result, &self->base.base);
}

VOS_GUEST_FUNCTION(EnemyType10::Construct);
VOS_GUEST_FUNCTION(EnemyType10::Destruct);
VOS_GUEST_FUNCTION(EnemyType10::DeletingDestructor);
VOS_GUEST_FUNCTION(EnemyType10::Update);
VOS_GUEST_FUNCTION(EntityKind21::Construct);
VOS_GUEST_FUNCTION(EntityKind21::Destruct);
VOS_GUEST_FUNCTION(EntityKind21::DeletingDestructor);
VOS_GUEST_FUNCTION(EntityKind21::Update);
VOS_GUEST_FUNCTION(EntityKind21::GetModelTransform);

}  // namespace ozu
