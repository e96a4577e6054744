/*
 * Moves an enemy in sudden lunges at its target player and kills its neighbours of the same class
 * along with it. One timer drives the motion: Update counts it down, sets a new velocity when it
 * runs out, and uses what is left of it as the turning rate. Construct links the object into a
 * class list that OnStruck searches for the group, and Destruct takes it out again, so the two
 * must stay paired, as must their changes to the class count.
 */
#include "enemies_a/hopper_enemy.h"

#include <cmath>

#include "cue/cue_playback.h"
#include "draw/shape_models.h"
#include "draw/video_mode.h"
#include "enemies_a/enemy_support.h"
#include "entities/entity_lists.h"
#include "entities/game_events.h"
#include "foundation/random_spawn_position.h"
#include "foundation/shared_routines.h"
#include "pickups/collectible.h"
#include "vos/crt/startup.h"
#include "vos/memory/guest_heap.h"

namespace ozu {

using vos::GuestEntry;

namespace {
constexpr int32_t kKindEnemyType6 = 12;
constexpr float kSize = 12.0f;         // the scale
constexpr float kRadiusFactor = 1.0f;  // radius = this x the scale
}  // namespace

VOS_GUEST_GLOBAL(be<int32_t>, g_enemy_type6_count);
VOS_GUEST_GLOBAL(EnemyType6Outline, g_enemy_type6_outline);

namespace {
// The class's outline data: a unit triangle, drawn when the class record has no model.
void InitEnemyType6Outline() {
  // Six points in pairs make three edges. The corners lie at distance 1 from the centre, so the
  // object's scale is its centre-to-corner size.
  constexpr float kPoints[12] = {1.0f, 0.0f, -0.5f, 0.866f, -0.5f, 0.866f, -0.5f, -0.866f, -0.5f, -0.866f, 1.0f, 0.0f};
  for (int i = 0; i < 12; ++i) (*g_enemy_type6_outline)[i] = kPoints[i];
}
}  // namespace
VOS_GUEST_FUNCTION(InitEnemyType6Outline);
VOS_STATIC_INITIALIZER("09.enemies_a.enemy6.0", InitEnemyType6Outline);

// OnStruck fills both slot 7 and slot 9, so a direct kill takes the group with it just as a hit
// does.
VOS_GUEST_VTABLE(kEnemyType6VTable,
                 &GuestEntry<&EnemyType6::DeletingDestructor>,  // 0
                 &GuestEntry<&Entity::DrawGlow>,                // 1
                 &GuestEntry<&EnemyType6::Draw>,                // 2
                 &GuestEntry<&EnemyType6::Update>,              // 3
                 &GuestEntry<&Entity::UpdateCell>,              // 4
                 &GuestEntry<&BounceOffEdge>,                   // 5
                 &GuestEntry<&Entity::GetCustomMatrix>,         // 6
                 &GuestEntry<&EnemyType6::OnStruck>,            // 7
                 &GuestEntry<&EmptyFunction>,                   // 8
                 &GuestEntry<&EnemyType6::OnStruck>,            // 9: board clears, bombs, shields
                 &GuestEntry<&Entity::ClaimByPlayer>,           // 10
                 &GuestEntry<&EmptyFunction>);                  // 11

void EnemyType6::Construct(vos::PPCContext&, EnemyType6* self, const be<float>* position) {
  WorldObject& o = self->base.base;
  Entity::Construct(&self->base, position, kKindEnemyType6, "EnemyType6");
  o.vtable = kEnemyType6VTable.guest();
  // The owner is set before linking, so the node is never in the list without its object.
  self->enemy6_node.owner = &o;
  ListNode::LinkAtTail(&self->enemy6_node, EntityListHead(kListEnemyType6));
  o.flags |= kFlagCustomDraw | kFlagMaterialising | kFlagHostile;
  const float colour[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  for (int i = 0; i < 4; ++i) o.colour[i] = colour[i];
  o.scale_x = kSize;
  o.scale_y = kSize;
  // With the timer at 0, the first update that finds a target lunges at once.
  self->hop_timer = 0.0f;
  o.radius = kRadiusFactor * kSize;
  self->spin = RandomFraction() > 0.5f ? 1.0f : kEnemyType6ReverseSpin;
  o.line_count = kEnemyType6OutlinePoints;
  o.line_points = g_enemy_type6_outline.guest();
  *g_enemy_type6_count = *g_enemy_type6_count + 1;
  Entity::AddToEnemyCount(&self->base);
}

void EnemyType6::Destruct(EnemyType6* self) {
  // Puts this class's table back for the time of its own teardown. The node is then unlinked
  // before Entity::Destruct ends the object it points to.
  self->base.base.vtable = kEnemyType6VTable.guest();
  *g_enemy_type6_count = *g_enemy_type6_count - 1;
  ListNode::Unlink(&self->enemy6_node);
  Entity::Destruct(&self->base);
}

uint32_t EnemyType6::DeletingDestructor(EnemyType6* self, uint32_t options) {
  Destruct(self);
  const uint32_t address = vos::HostToGuest(self);
  // Bit 0 of the options asks for the memory to be freed; without it the object is only destroyed
  // in place. When it is set, the returned address no longer points to a live object.
  if (options & 1) vos::GuestDelete(address);
  return address;
}

void EnemyType6::Draw(vos::PPCContext& ctx, EnemyType6* self) {
  if (!self->base.ClassRecord()) return;
  const ShapeRecord* model = ClassModel(&self->base);
  const WorldObject& o = self->base.base;
  vos::GuestLocal<Matrix> guest_m0(ctx);
  Entity::BuildShapeTransform(ctx, guest_m0.get(), &self->base);
  const Matrix m0 = *guest_m0;
  Matrix m1, rotation;
  const Vector4 axis{0.0f, 0.0f, 1.0f, 0.0f};
  const Vector4 at{o.x, o.y, 0.0f, 0.0f};
  Matrix::FromAngle(&rotation, &axis, o.angle);
  // Shape 1 gets only the angle and the position: neither scale_x nor scale_y enters m1, so it
  // keeps the model's own size. Shape 0 uses the transform from BuildShapeTransform.
  Matrix::Translate(&m1, &rotation, &at);
  if (!o.Has(kFlagMaterialising)) {
    const be<float> white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    DrawShapeModel(&m0, model, white, 0);
    DrawShapeModel(&m1, model, white, 1);
    return;
  }
  // Only the echoes while it appears, each with both parts.
  for (int32_t k = 0; k < 2; ++k) {
    float alpha, s;
    // A fade of 0.01 gives phase 0.02: copy 0 falls below the 0.05 limit and is skipped, while
    // copy 1 is drawn with alpha 0.98 at scale 1.72.
    if (!MaterialisingCopy(o.fade, k, &alpha, &s)) continue;
    Matrix e0, e1;
    ScaledFirst(&e0, &m0, s);
    ScaledFirst(&e1, &m1, s);
    const be<float> colour[4] = {1.0f, 1.0f, 1.0f, alpha};
    DrawShapeModel(&e0, model, colour, 0);
    DrawShapeModel(&e1, model, colour, 1);
  }
}

void EnemyType6::Update(EnemyType6* self) {
  WorldObject& o = self->base.base;
  if (WorldObject* target = Entity::GetTargetPlayer(&self->base)) {
    // The timer runs only while there is a target; without one it stands still and no lunge
    // starts.
    self->hop_timer = self->hop_timer - *g_frame_delta;
    if (float(self->hop_timer) <= 0.0f) {
      const float dx = target->x - o.x, dy = target->y - o.y;
      // An offset of (30, 40) has length 50 and gives the direction (0.6, 0.8).
      const float length = std::sqrt(dx * dx + dy * dy);
      // On top of the target there is no direction: the lunge is the jitter alone.
      const float inv = length > 0.0f ? 1.0f / length : 0.0f;
      be<float> jitter[2];
      RandomSpawnPosition(jitter, g_random.get(), kEnemyType6Jitter);
      // The velocity is replaced, not added to, so nothing of the last lunge carries over.
      o.vx = jitter[0] + (dx * inv) * kEnemyType6LungeSpeed;
      o.vy = jitter[1] + (dy * inv) * kEnemyType6LungeSpeed;
      self->spin = -float(self->spin);
      const float u = float(RandomGenerator::Next(g_random.get()));
      // The factor lies between 1 and 2, so the wait is one to two intervals and a group does not
      // lunge in step.
      self->hop_timer = kEnemyType6LungeInterval * float(std::fma(double(u), double(kRandomFloatScale), 1.0));
    }
  }
  // The turn per update is the time left on the timer: 0.5 left adds 0.5 to the angle, 0.1 left
  // adds 0.1. The spin slows towards the next lunge, which then reverses it.
  o.angle = std::fma(float(self->spin), float(self->hop_timer), float(o.angle));
}

void EnemyType6::OnStruck(vos::PPCContext&, EnemyType6* self, EntityMessage* message) {
  const float cx = self->base.base.x, cy = self->base.base.y;
  // The struck enemy is in this list too, at distance 0, so it dies by the same loop. Distance is
  // measured from it alone: an enemy close to another victim but out of its reach survives.
  ForEachInList(kListEnemyType6, [&](WorldObject* e) {
    // Those already killed can still be listed; skipping them keeps a kill from being announced
    // and paid out twice.
    if (e->Has(kFlagDead)) return;
    const float dx = e->x - cx, dy = e->y - cy;
    if (dx * dx + dy * dy <= kEnemyType6GroupRadius2) {
      AnnounceKill(message, e);
      DropCollectibles(message, e);
      EntityManager::Kill(e);
    }
  });
  // Outside the loop, so one strike plays one sound however many die.
  PlaySoundCue(2);
}

VOS_GUEST_FUNCTION(EnemyType6::Construct);
VOS_GUEST_FUNCTION(EnemyType6::Destruct);
VOS_GUEST_FUNCTION(EnemyType6::DeletingDestructor);
VOS_GUEST_FUNCTION(EnemyType6::Draw);
VOS_GUEST_FUNCTION(EnemyType6::Update);
VOS_GUEST_FUNCTION(EnemyType6::OnStruck);

}  // namespace ozu
