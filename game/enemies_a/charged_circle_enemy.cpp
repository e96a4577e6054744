/*
 * Drives an enemy whose charge decides its colour and whether the arena edge destroys it. Each
 * bullet takes charge, adds spin and pushes the enemy, while each update gives a little charge
 * back, so only hits in quick succession bring it low. Below the break threshold, touching the
 * edge kills it and credits the ship recorded by the latest bullet from a player; otherwise it
 * bounces. Mode 7 drops the steering, the drag and the edge death, and uses its own regeneration
 * and push strength.
 */
#include "enemies_a/charged_circle_enemy.h"

#include <cmath>

#include "draw/intercept.h"
#include "enemies_a/enemy_support.h"
#include "enemies_a/tunables.h"
#include "entities/player_ship.h"
#include "foundation/shared_routines.h"
#include "state/game_object.h"
#include "vos/crt/startup.h"
#include "vos/memory/guest_heap.h"

namespace ozu {

using vos::GuestEntry;

namespace {
constexpr int32_t kKindEnemyType9 = 19;
constexpr float kRadius = 18.0f;
constexpr float kAngleRange = 3.1415927f;
constexpr float kGreen = 0.3f;
// Steering: the closing speed of the aim, the distance inside which it stops thrusting, the thrust and drag.
constexpr float kAimSpeed = 300.0f;
// Also keeps the division by the distance away from zero.
constexpr float kNearDistance = 10.0f;
constexpr float kThrust = 3.0f;
// Drag follows thrust in each update, so under steady thrust the speed settles where v = (v + 3) *
// 0.97, at 97.
constexpr float kDrag = 0.97f;
// The angle takes the spin before it is reduced, so a kick turns the enemy by 1 / (1 - 0.95) = 20
// times its first step in all.
constexpr float kSpinDrag = 0.95f;
// Charge: regeneration per frame (mode 7, other modes), the clamp's results.
constexpr float kRegenMode7 = 0.01f;
// One bullet costs 1.0 of charge, which takes 50 updates to win back, or 100 in mode 7.
constexpr float kRegen = 0.02f;
constexpr float kChargeTop = 5.0f;
constexpr float kChargeFloor = 0.0f;
constexpr float kUnitLow = 0.0f;
constexpr float kUnitHigh = 1.0f;
// Colour: red grows as the charge falls below kRedCharge, blue as it rises above kBlueCharge.
constexpr float kRedCharge = 5.0f;
// Red and blue cross over between charge 5 and 3: at 5 they are 0 and 1, at 4 both are 0.5, at 3
// they are 1 and 0.
constexpr float kBlueCharge = 3.0f;
// Applied once per update: a flash of 1.0 is down to about 0.2 after ten.
constexpr float kFlashDecay = 0.85f;
// The edge bounce: reflection and restitution.
constexpr float kReflect = 2.0f;
constexpr float kRestitution = 0.8f;
constexpr int32_t kMode7 = 7;

// The upper test uses kEnemyType9ChargeMax but the result is kChargeTop, so changing one without
// the other would make the charge jump at the limit.
float ClampCharge(float v) {
  if (v - kEnemyType9ChargeMax >= 0.0f) return kChargeTop;
  if (v <= 0.0f) return kChargeFloor;
  return v;
}
float ClampUnit(float v) {
  if (v <= 0.0f) return kUnitLow;
  if (v - 1.0f >= 0.0f) return kUnitHigh;
  return v;
}
bool Mode7() { return int32_t(g_game_object->rules.mode) == kMode7; }
}  // namespace

// Live enemies of this class: raised by Construct, lowered by Destruct.
VOS_GUEST_GLOBAL(be<int32_t>, g_enemy_type9_count);
OZU_FLOAT_RANGE_VARIABLE("09.enemies_a.enemy9.0", g_enemy9_unused_float, "Enemy9UnusedFloat", 1.0f, 0.0f, 10.0f);
VOS_GUEST_GLOBAL(EnemyType9Outline, g_enemy9_outline);

namespace {
// The class's outline data: a ring of sixteen segments with eight spokes reaching in from it.
void InitEnemy9Outline() {
  be<float>* t = g_enemy9_outline->data();
  BuildCircleOutline(t, 16, kRadius, 6.2831855f / 16.0f);
  for (int32_t k = 0; k < 8; ++k) {
    const double a = double(k) * (6.2831855 / 8.0);
    // The ring takes the first 64 floats, 16 segments of two points with two floats each. Every
    // spoke adds four more and runs from radius 18 in to 9.
    be<float>* s = t + 64 + 4 * k;
    s[0] = kRadius * float(std::cos(a));
    s[1] = kRadius * float(std::sin(a));
    s[2] = 0.5f * kRadius * float(std::cos(a));
    s[3] = 0.5f * kRadius * float(std::sin(a));
  }
}
}  // namespace
VOS_GUEST_FUNCTION(InitEnemy9Outline);
VOS_STATIC_INITIALIZER("09.enemies_a.enemy9.1", InitEnemy9Outline);

VOS_GUEST_VTABLE(kEnemyType9VTable,
                 &GuestEntry<&EnemyType9::DeletingDestructor>,  // 0
                 &GuestEntry<&Entity::DrawGlow>,                // 1
                 &GuestEntry<&Entity::DrawDefault>,             // 2
                 &GuestEntry<&EnemyType9::Update>,              // 3
                 &GuestEntry<&Entity::UpdateCell>,              // 4
                 &GuestEntry<&EnemyType9::OnArenaEdge>,         // 5
                 &GuestEntry<&EnemyType9::GetModelMatrix>,      // 6
                 &GuestEntry<&EnemyType9::OnStruck>,            // 7
                 &GuestEntry<&EmptyFunction>,                   // 8
                 &GuestEntry<&Entity::OnKilled>,                // 9
                 &GuestEntry<&Entity::ClaimByPlayer>,           // 10
                 &GuestEntry<&EnemyType9::OnBulletHit>);        // 11

void EnemyType9::Construct(vos::PPCContext&, EnemyType9* self, const be<float>* position) {
  WorldObject& o = self->base.base;
  Entity::Construct(&self->base, position, kKindEnemyType9, "EnemyType9");
  o.vtable = kEnemyType9VTable.guest();
  o.flags |= kFlagMaterialising | kFlagHostile;
  self->flash = 0.0f;
  o.radius = kRadius;
  o.angle = RandomSigned() * kAngleRange;
  const float colour[4] = {0.0f, kGreen, 1.0f, 1.0f};
  // The same colour that Update works out for a charge of 5 without flash, so the first frame
  // shows no jump.
  for (int i = 0; i < 4; ++i) o.colour[i] = colour[i];
  o.line_count = kEnemyType9OutlinePoints;
  o.line_points = g_enemy9_outline.guest();
  self->spin = 0.0f;
  self->charge = kEnemyType9ChargeMax;
  Entity::AddToEnemyCount(&self->base);
  *g_enemy_type9_count = *g_enemy_type9_count + 1;
}

void EnemyType9::Destruct(EnemyType9* self) {
  // Puts this class's table back before the teardown, as a C++ destructor does.
  self->base.base.vtable = kEnemyType9VTable.guest();
  *g_enemy_type9_count = *g_enemy_type9_count - 1;
  Entity::Destruct(&self->base);
}

uint32_t EnemyType9::DeletingDestructor(EnemyType9* self, uint32_t options) {
  Destruct(self);
  const uint32_t address = vos::HostToGuest(self);
  if (options & 1) vos::GuestDelete(address);
  return address;
}

void EnemyType9::Update(EnemyType9* self) {
  WorldObject& o = self->base.base;
  const bool mode7 = Mode7();
  // In mode 7 the velocity is left as it is here, so the enemy drifts on what bullets, bounces and
  // neighbours give it.
  if (!mode7) {
    if (WorldObject* ship = FindNearestPlayer(&o)) {
      be<float> aim[2];
      const be<float> pos[2] = {o.x, o.y}, vel[2] = {o.vx, o.vy};
      const be<float> ship_pos[2] = {ship->x, ship->y}, ship_vel[2] = {ship->vx, ship->vy};
      // Aims at where the ship is heading rather than where it is, from both positions and
      // velocities.
      ComputeInterceptPoint(aim, pos, vel, ship_pos, ship_vel, kAimSpeed, 1.0f);
      const float dx = aim[0] - o.x, dy = aim[1] - o.y;
      const float d = std::sqrt(dx * dx + dy * dy);
      if (d > kNearDistance) {
        o.vx = o.vx + (dx / d) * kThrust;
        o.vy = o.vy + (dy / d) * kThrust;
      }
    }
    // Outside the test for a ship, so without a target the enemy slows to a stop.
    o.vx = o.vx * kDrag;
    o.vy = o.vy * kDrag;
  }
  o.angle = o.angle + self->spin;
  self->spin = self->spin * kSpinDrag;
  self->charge = ClampCharge(self->charge + (mode7 ? kRegenMode7 : kRegen));
  const float flash = self->flash, charge = self->charge;
  o.colour[3] = 1.0f;
  o.colour[1] = kGreen + flash;
  // The flash is added after the clamp, so right after a hit the channels go above 1 and the enemy
  // looks overbright whatever its charge.
  o.colour[0] = ClampUnit(0.5f * (kRedCharge - charge)) + flash;
  o.colour[2] = ClampUnit(0.5f * (charge - kBlueCharge)) + flash;
  // Reduced only after the colours are set, so the first update after a hit shows the flash at
  // full strength.
  self->flash = flash * kFlashDecay;
  Entity::PushApartFromNeighboursVariant2(&self->base, o.radius, 1.0f);
}

void EnemyType9::OnArenaEdge(vos::PPCContext& ctx, EnemyType9* self, const be<float>* normal) {
  WorldObject& o = self->base.base;
  if (!Mode7() && float(self->charge) < kEnemyType9BreakThreshold) {
    WorldObject* target = o.owner_player.get();
    // Without a recorded player the enemy stands in as its own instigator, so the message never
    // carries a null one.
    SendEntityMessage(ctx, EntitySlot::kOnKilled, &o, &o, target ? target : &o, kMessageBulletHit);
    return;
  }
  const float nx = normal[0], ny = normal[1];
  const float d = o.vx * nx + o.vy * ny;
  // Restitution scales the whole velocity, along the edge as well as across it: (5, -10) against
  // normal (0, 1) becomes (4, 8).
  o.vx = kRestitution * (o.vx - kReflect * d * nx);
  o.vy = kRestitution * (o.vy - kReflect * d * ny);
}

// A uniform scale by the radius with the position in the last row. The angle is not part of it, so
// the spin does not show in this matrix.
void EnemyType9::GetModelMatrix(Matrix* result, EnemyType9* self) {
  const WorldObject& o = self->base.base;
  const float r = o.radius;
  for (int i = 0; i < 16; ++i) result->m[i] = 0.0f;
  result->m[0] = r;
  result->m[5] = r;
  result->m[10] = r;
  result->m[12] = o.x;
  result->m[13] = o.y;
  result->m[15] = 1.0f;
}

void EnemyType9::OnStruck(vos::PPCContext& ctx, EnemyType9* self, EntityMessage* message) {
  WorldObject& o = self->base.base;
  if (int32_t(message->code) == kMessageBulletHit) {
    WorldObject* player = message->instigator.get();
    // Remembered for a later death at the edge. An instigator that is null or not a player ship
    // leaves the earlier owner in place.
    if (player && player->kind == kKindPlayerShip) o.owner_player = player;
    // A bullet does not kill here; it is handed on to be turned into spin, push and lost charge.
    // Any other message kills at once.
    CallOnBulletContact(ctx, &o, message->source.get());
    return;
  }
  CallOnKilled(ctx, &o, vos::HostToGuest(message));
}

void EnemyType9::OnBulletHit(EnemyType9* self, WorldObject* bullet) {
  WorldObject& o = self->base.base;
  const float bx = bullet->vx, by = bullet->vy;
  const float dx = o.x - bullet->x, dy = o.y - bullet->y;
  const float dl = std::sqrt(dx * dx + dy * dy), bl = std::sqrt(bx * bx + by * by);
  // A bullet on the centre or without speed gives no direction: no spin from it.
  const float cross = (dl > 0.0f && bl > 0.0f) ? (bx / bl) * (dy / dl) - (by / bl) * (dx / dl) : 0.0f;
  self->spin = self->spin + cross * kEnemyType9SpinKick;
  const float theta = 0.5f * cross;
  // Blends the bullet's velocity with the same vector turned a quarter left, so an off-centre hit
  // pushes sideways too. A bullet at (10, 0) with cross 0.6 gives theta 0.3 and a push along (7,
  // 3).
  const float px = (1.0f - theta) * bx + theta * -by;
  const float py = (1.0f - theta) * by + theta * bx;
  const float strength = Mode7() ? float(g_enemy_type9_strike_response->value) : kEnemyType9Push;
  o.vx = o.vx + strength * px;
  o.vy = o.vy + strength * py;
  self->flash = 1.0f;
  // Stops at 0, so further hits on an empty enemy do not lengthen its recovery.
  self->charge = ClampCharge(self->charge - 1.0f);
}

VOS_GUEST_FUNCTION(EnemyType9::Construct);
VOS_GUEST_FUNCTION(EnemyType9::Destruct);
VOS_GUEST_FUNCTION(EnemyType9::DeletingDestructor);
VOS_GUEST_FUNCTION(EnemyType9::Update);
VOS_GUEST_FUNCTION(EnemyType9::OnArenaEdge);
VOS_GUEST_FUNCTION(EnemyType9::GetModelMatrix);
VOS_GUEST_FUNCTION(EnemyType9::OnStruck);
VOS_GUEST_FUNCTION(EnemyType9::OnBulletHit);

}  // namespace ozu
