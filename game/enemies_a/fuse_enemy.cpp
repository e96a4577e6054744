/*
 * Runs an enemy whose death is a countdown held in fuse_time and fuse_lit. OnHit starts or
 * restarts the countdown, Update advances it and sends the killing message when it runs out, and
 * Draw turns the time left into the size of the inner outline. All three depend on fuse_time being
 * 0 while the fuse is unlit, which Construct sets up. The fuse length is read from the tunable at
 * each use, so a change also affects fuses already burning.
 */
#include "enemies_a/fuse_enemy.h"

#include <iterator>

#include "draw/shape_models.h"
#include "draw/video_mode.h"
#include "enemies_a/bounce_off_edge.h"
#include "enemies_a/tunables.h"
#include "entities/enemy_kinds.h"
#include "foundation/shared_routines.h"
#include "vos/crt/startup.h"

namespace ozu {

using vos::GuestEntry;

VOS_GUEST_GLOBAL(EnemyType22Outline, g_enemy22_outline);

// The order of the entries is the slot number and must not change. Slot 0 is Entity's own, as
// Construct links no class list and raises no class counter that would need undoing.
VOS_GUEST_VTABLE(kEnemyType22VTable,
                 &GuestEntry<&Entity::DeletingDestructor>,  // 0
                 &GuestEntry<&Entity::DrawGlow>,            // 1
                 &GuestEntry<&EnemyType22::Draw>,           // 2
                 &GuestEntry<&EnemyType22::Update>,         // 3
                 &GuestEntry<&Entity::UpdateCell>,          // 4
                 &GuestEntry<&BounceOffEdge>,               // 5
                 &GuestEntry<&Entity::GetCustomMatrix>,     // 6
                 &GuestEntry<&EnemyType22::OnHit>,          // 7
                 &GuestEntry<&EmptyFunction>,               // 8
                 &GuestEntry<&Entity::OnKilled>,            // 9
                 &GuestEntry<&Entity::ClaimByPlayer>,       // 10
                 &GuestEntry<&EmptyFunction>);              // 11

namespace {

// A square standing on a corner.
constexpr float kOutline[2 * kEnemyType22OutlinePoints] = {
    15.0f, 0.0f, 0.0f, 15.0f, 0.0f, 15.0f, -15.0f, 0.0f, -15.0f, 0.0f, 0.0f, -15.0f, 0.0f, -15.0f, 15.0f, 0.0f,
};

// The 16 floats are 8 points taken in pairs as four separate edges, which is why each corner
// appears twice. They are copied to a guest global because line_points holds a guest address.
void InitEnemyType22Outline() {
  for (size_t i = 0; i < std::size(kOutline); ++i) (*g_enemy22_outline)[i] = kOutline[i];
}

ColourRecord ColourOf(const WorldObject& o) {
  ColourRecord c;
  c.red = o.colour[0];
  c.green = o.colour[1];
  c.blue = o.colour[2];
  c.alpha = o.colour[3];
  return c;
}

void CopyColour(WorldObject& o, const Vector4Variable& tunable) {
  for (int i = 0; i < 4; ++i) o.colour[i] = tunable.value[i];
}

}  // namespace

VOS_GUEST_FUNCTION(InitEnemyType22Outline);
VOS_STATIC_INITIALIZER("09.enemies_a.enemy_type22.0", InitEnemyType22Outline);
OZU_VECTOR4_VARIABLE("09.enemies_a.enemy_type22.1", g_enemy22_colour, "EnemyType22Colour", 1.0f, kEnemyType22Green,
                     0.5f, 1.0f, kEnemyColourSetting);
OZU_FLOAT_RANGE_VARIABLE("09.enemies_a.enemy_type22.2", g_enemy22_fuse, "EnemyType22Fuse", 0.5f, 0.0f,
                         kEnemyType22FuseMax);

void EnemyType22::Construct(vos::PPCContext&, EnemyType22* self, const be<float>* position) {
  Entity::Construct(&self->base, position, kKindEnemyType22, "EnemyType22");
  WorldObject& o = self->base.base;
  o.flags |= kFlagCustomDraw | kFlagMaterialising | kFlagHostile;
  self->fuse_time = 0.0f;
  self->fuse_lit = 0;
  // Set after Entity::Construct, so that this class's table is the one left in place.
  o.vtable = kEnemyType22VTable.guest();
  o.radius = kEnemyType22Radius;
  o.scale_x = kEnemyType22Scale;
  o.scale_y = kEnemyType22Scale;
  CopyColour(o, *g_enemy22_colour);
  o.line_points = g_enemy22_outline.guest();
  o.line_count = kEnemyType22OutlinePoints;
  Entity::AddToEnemyCount(&self->base);
}

void EnemyType22::OnHit(vos::PPCContext& ctx, EnemyType22* self, EntityMessage* message) {
  // Only a bullet hit is held back by the fuse; a message with another code kills at once, lit or
  // not. With a fuse of 0.5, a second hit at 0.3 sets the time back to 0, and the full 0.5 must
  // burn again.
  if (message->code == kMessageBulletHit) {
    self->fuse_time = 0.0f;
    self->fuse_lit = 1;
    return;
  }
  CallOnKilled(ctx, &self->base.base, vos::HostToGuest(message));
}

void EnemyType22::Update(vos::PPCContext& ctx, EnemyType22* self) {
  WorldObject& o = self->base.base;
  // Copied again on each update, so a change to the tunable shows on living enemies.
  CopyColour(o, *g_enemy22_colour);
  if (self->fuse_lit != 0) {
    self->fuse_time = self->fuse_time + float(*g_frame_delta);
    // With a fuse of 0.5 and a frame delta of 0.125, the fourth update after the hit reaches 0.5
    // and fires. The message goes to the kOnKilled slot, not through OnHit.
    if (self->fuse_time >= g_enemy22_fuse->value)
      SendEntityMessage(ctx, EntitySlot::kOnKilled, &o, &o, &o, kMessageBlast);
  }
  // The drag applies per call and is not scaled by the frame delta: speed halves in about 14
  // updates.
  o.vx = o.vx * kEnemyType22Drag;
  o.vy = o.vy * kEnemyType22Drag;
  Entity::PushApartFromNeighbours(&self->base, o.radius, 1.0f);
}

void EnemyType22::Draw(EnemyType22* self) {
  const WorldObject& o = self->base.base;
  const float fuse = g_enemy22_fuse->value;
  const float left = fuse - float(self->fuse_time);
  // A fuse of length 0 has always burned out: its inner outline is gone rather than undefined.
  const float f = fuse > 0.0f ? (left > 0.0f ? left : 0.0f) / fuse : 0.0f;
  const float q = kEnemyType22InnerScale * f;
  const be<float> position[2] = {o.x, o.y};
  const ColourRecord colour = ColourOf(o);
  const auto* points = vos::GuestToHost<const be<float>>(o.line_points);
  const int32_t count = int32_t(uint32_t(o.line_count));
  const be<float> outer[2] = {o.scale_x, o.scale_y};
  DrawTransformedLines(position, o.angle, outer, &colour, points, count);
  const be<float> inner[2] = {o.scale_x * q, o.scale_y * q};
  DrawTransformedLines(position, o.angle, inner, &colour, points, count);
}

VOS_GUEST_FUNCTION(EnemyType22::Construct);
VOS_GUEST_FUNCTION(EnemyType22::Draw);
VOS_GUEST_FUNCTION(EnemyType22::Update);
VOS_GUEST_FUNCTION(EnemyType22::OnHit);

}  // namespace ozu
