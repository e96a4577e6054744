/*
 * Runs a chain enemy: a head that steers at a player and segments that each trail the one in
 * front. The head builds the chain from the tail forward and keeps only last_segment, the one
 * directly behind it; previous_segment leads from there to the tail, next_segment back towards the
 * head. A segment finds its head through owner_player. ReleaseSegments clears that link, which
 * switches the segment's Update from following to counting down to its own death. A lethal message
 * to an attached segment goes to the head first, and the head releases the chain before it dies.
 */
#include "enemies_b/snake_enemy.h"

#include <cmath>

#include "cue/cue_playback.h"
#include "draw/shape_models.h"
#include "draw/video_mode.h"
#include "effects/bursts.h"
#include "effects/effect_pool.h"
#include "entities/entity_lists.h"
#include "foundation/random_spawn_position.h"
#include "foundation/shared_routines.h"
#include "pickups/collectible.h"
#include "vos/crt/startup.h"
#include "vos/memory/guest_heap.h"

namespace ozu {

using vos::GuestEntry;

VOS_GUEST_GLOBAL(OutlineTable<kEnemyType7HeadPoints>, g_enemy_type7_outline);
VOS_GUEST_GLOBAL(OutlineTable<kEnemyType7SegmentPoints>, g_enemy_type7_segment_outline);

VOS_GUEST_VTABLE(kEnemyType7VTable,
                 &GuestEntry<&EnemyType7::DeletingDestructor>,  // 0
                 &GuestEntry<&Entity::DrawGlow>,                // 1
                 &GuestEntry<&Entity::DrawDefault>,             // 2
                 &GuestEntry<&EnemyType7::Update>,              // 3
                 &GuestEntry<&Entity::UpdateCell>,              // 4
                 &GuestEntry<&EmptyFunction>,                   // 5
                 &GuestEntry<&Entity::GetCustomMatrix>,         // 6
                 &GuestEntry<&Entity::SendMessage>,             // 7
                 &GuestEntry<&EmptyFunction>,                   // 8
                 &GuestEntry<&EnemyType7::OnMessage>,           // 9
                 &GuestEntry<&Entity::ClaimByPlayer>,           // 10
                 &GuestEntry<&EmptyFunction>);                  // 11

VOS_GUEST_VTABLE(kEnemyType7SegmentVTable,
                 &GuestEntry<&EnemyType7Segment::DeletingDestructor>,  // 0
                 &GuestEntry<&Entity::DrawGlow>,                       // 1
                 &GuestEntry<&EnemyType7Segment::DrawCustom>,          // 2
                 &GuestEntry<&EnemyType7Segment::Update>,              // 3
                 &GuestEntry<&Entity::UpdateCell>,                     // 4
                 &GuestEntry<&EnemyType7Segment::OnArenaEdge>,         // 5
                 &GuestEntry<&EnemyType7Segment::GetModelTransform>,   // 6
                 &GuestEntry<&EnemyType7Segment::OnStruck>,            // 7
                 &GuestEntry<&EmptyFunction>,                          // 8
                 &GuestEntry<&EnemyType7Segment::OnMessage>,           // 9
                 &GuestEntry<&Entity::ClaimByPlayer>,                  // 10
                 &GuestEntry<&EmptyFunction>);                         // 11

namespace {

// The head: a hexagon with a chevron and two eyes, pointing along +x.
constexpr float kHeadOutline[2 * kEnemyType7HeadPoints] = {
    16.0f, 0.0f,   8.0f,  10.0f,  8.0f,  10.0f,  -8.0f, 10.0f,  -8.0f, 10.0f, -14.0f, 0.0f,  -14.0f, 0.0f,
    -8.0f, -10.0f, -8.0f, -10.0f, 8.0f,  -10.0f, 8.0f,  -10.0f, 16.0f, 0.0f,  10.0f,  0.0f,  2.0f,   6.0f,
    2.0f,  6.0f,   -6.0f, 4.0f,   10.0f, 0.0f,   2.0f,  -6.0f,  2.0f,  -6.0f, -6.0f,  -4.0f, 4.0f,   4.0f,
    6.0f,  2.0f,   6.0f,  2.0f,   2.0f,  2.0f,   4.0f,  -4.0f,  6.0f,  -2.0f, 6.0f,   -2.0f, 2.0f,   -2.0f};
// A segment: a chevron pointing to its leader, and its back edge.
constexpr float kSegmentOutline[2 * kEnemyType7SegmentPoints] = {-10.0f, 12.0f,  8.0f,   0.0f,   8.0f,   0.0f,
                                                                 -10.0f, -12.0f, -10.0f, -12.0f, -10.0f, 12.0f};
// Scale factor, brightness and radius factor of the six segments at the tail; the rest use 1.0.
constexpr float kTailTaper[6][3] = {{0.4f, 0.5f, 0.4f}, {0.5f, 0.6f, 0.5f}, {0.6f, 0.7f, 0.6f},
                                    {0.7f, 0.8f, 0.7f}, {0.8f, 0.9f, 0.8f}, {0.9f, 0.95f, kEnemy7LastTaperRadius}};

void InitEnemyType7Data() {
  for (uint32_t i = 0; i < 2 * kEnemyType7HeadPoints; ++i) (*g_enemy_type7_outline)[i] = kHeadOutline[i];
  for (uint32_t i = 0; i < 2 * kEnemyType7SegmentPoints; ++i) (*g_enemy_type7_segment_outline)[i] = kSegmentOutline[i];
}

float RandomAngle() { return (float(RandomGenerator::Next(g_random.get())) * kRandomFloatScale) * kEnemy7AngleRange; }

}  // namespace

// ---- The head ----

void EnemyType7::Construct(vos::PPCContext& ctx, EnemyType7* self, const be<float>* position) {
  WorldObject* o = &self->base.base;
  Entity::Construct(&self->base, position, kKindEnemyType7, "enemy_type7");
  o->vtable = kEnemyType7VTable.guest();
  self->segment_count = 0;
  self->last_segment = 0u;
  self->reserved_94 = 0u;
  o->flags |= kFlagMaterialising | kFlagHostile;
  CopyColour(o, g_enemy_type7_colour->value);
  o->angle = RandomAngle();
  o->radius = kEnemy7HeadRadius;
  o->scale_x = kEnemy7HeadScale;
  o->scale_y = kEnemy7HeadScale;
  // The segments are all built at this saved point, on top of one another; their Update spreads
  // them out as the head moves off.
  self->spawn_position[0] = position[0];
  self->spawn_position[1] = position[1];
  SetOutline(o, g_enemy_type7_outline.guest(), kEnemyType7HeadPoints);
  self->wobble_phase = RandomAngle();
  while (self->segment_count < kEnemyType7SegmentCount) {
    const int32_t i = self->segment_count;
    // Segment 0 is the tip of the tail, so indices 0 to 5 take the taper rows and get wider and
    // brighter towards the head.
    const float* taper = i <= 5 ? kTailTaper[i] : nullptr;
    const float s = taper ? taper[0] : 1.0f, b = taper ? taper[1] : 1.0f, r = taper ? taper[2] : 1.0f;
    // The tail gets the longest countdown, kEnemyType7SegmentCount times the base delay, and the
    // segment behind the head gets one delay, so a released chain goes off from front to back.
    const float countdown = (float(kEnemyType7SegmentCount - i) * kEnemy7CountdownSteps) * kEnemy7CountdownStep;
    EnemyType7Segment* segment = nullptr;
    // A failed allocation leaves a gap: the next segment starts a chain of its own and follows the head.
    if (const uint32_t memory = vos::GuestNew(kEnemyType7SegmentBytes)) {
      segment = vos::GuestToHost<EnemyType7Segment>(memory);
      EnemyType7Segment::Construct(ctx, segment, self->spawn_position, self, self->last_segment.get(), s, b, countdown,
                                   o->angle, r, i);
    }
    self->last_segment = segment;
    if (segment && (i & 1)) segment->base.base.flags |= kFlagOddSegment;
    self->segment_count = i + 1;
  }
  Entity::AddToEnemyCount(&self->base);
}

void EnemyType7::Destruct(EnemyType7* self) {
  self->base.base.vtable = kEnemyType7VTable.guest();
  // After a death through OnMessage, last_segment is already empty, so this walk finds nothing and
  // the drop marks set there survive. For a head destroyed in another way, it stops the segments
  // from keeping a pointer to it.
  ReleaseSegments(self, 0);
  Entity::Destruct(&self->base);
}

uint32_t EnemyType7::DeletingDestructor(EnemyType7* self, uint32_t options) {
  Destruct(self);
  const uint32_t address = vos::HostToGuest(self);
  if (options & 1) vos::GuestDelete(address);
  return address;
}

void EnemyType7::Update(EnemyType7* self) {
  WorldObject* o = &self->base.base;
  CopyColour(o, g_enemy_type7_colour->value);
  self->wobble_phase = self->wobble_phase + *g_frame_delta;
  const float angle = o->angle;
  o->vx = (o->vx + kEnemy7Thrust * float(std::cos(double(angle)))) * kEnemy7Damping;
  o->vy = (o->vy + kEnemy7Thrust * float(std::sin(double(angle)))) * kEnemy7Damping;
  const float phase = self->wobble_phase;
  const float wobble = std::fma(kEnemy7WobbleAmount, float(std::cos(double(kEnemy7WobbleFrequency * phase))),
                                float(std::cos(double(phase))));
  if (const WorldObject* target = Entity::GetTargetPlayer(&self->base)) {
    const float wanted = float(std::atan2(double(target->y - o->y), double(target->x - o->x)));
    // The wobble enters only the error, so the head is steered until angle plus wobble points at
    // the target. As the wobble swings, the real heading weaves from side to side of the direct
    // line.
    const float error = WrapAngle(double(wanted - (angle + wobble)));
    // Only the error is wrapped, so angle itself may run past a full turn. Without a target the
    // head keeps its angle and thrusts straight on.
    o->angle = std::fma(error, kEnemy7TurnGain, angle);
  }
}

// Detaches the chain without killing it: each segment loses its head link, remembers in
// drops_on_death whether it will leave collectibles, and starts its countdown at its next Update.
// The links between segments stay, since each segment's Destruct still needs them to clear its
// neighbours' pointers.
void EnemyType7::ReleaseSegments(EnemyType7* self, uint8_t mark) {
  for (EnemyType7Segment* s = self->last_segment.get(); s; s = s->previous_segment.get()) {
    s->base.base.owner_player = 0u;
    s->drops_on_death = mark;
    s->base.base.flags |= kFlagNoPlayerContact;
  }
  self->last_segment = 0u;
}

void EnemyType7::OnMessage(vos::PPCContext& ctx, EnemyType7* self, EntityMessage* message) {
  // A further lethal message to a head that is already dead stops here, so the release, the death
  // and the cue happen once.
  if (self->base.base.Has(kFlagDead)) return;
  const int32_t code = message->code;
  ReleaseSegments(self, code != kMessageScreenClear && code != kMessagePlayerContact ? 1 : 0);
  Entity::Die(ctx, &self->base, message, 0);
  PlaySoundCue(kCueEnemyType7Destroyed);
}

// ---- The segments ----

EnemyType7* EnemyType7Segment::Head() const {
  WorldObject* head = base.base.owner_player.get();
  // The kind test keeps the cast valid: an owner of any other kind reads as no head, and the
  // segment then counts down.
  return head && head->kind == kKindEnemyType7 ? reinterpret_cast<EnemyType7*>(head) : nullptr;
}

void EnemyType7Segment::Construct(vos::PPCContext&, EnemyType7Segment* self, const be<float>* position,
                                  EnemyType7* head, EnemyType7Segment* previous, float scale, float brightness,
                                  float countdown, float angle, float radius_factor, int32_t index) {
  WorldObject* o = &self->base.base;
  Entity::Construct(&self->base, position, kKindEnemyType7Segment, "enemy_type7_segment");
  o->vtable = kEnemyType7SegmentVTable.guest();
  self->list_node.owner = o;
  ListNode::LinkAtTail(&self->list_node, EntityListHead(kListEnemyType7Segments));
  self->countdown = countdown;
  self->flash = 0.0f;
  self->drops_on_death = 0;
  self->pad_99[0] = self->pad_99[1] = self->pad_99[2] = 0;
  self->index = index;
  self->next_segment = 0u;
  self->previous_segment = previous;
  o->flags |= kFlagNoSpawnRings | kFlagNotAbsorbable | kFlagMaterialising | kFlagHostile;
  // The previous segment lies towards the tail and from now on follows this one. The newest
  // segment has no next_segment yet and follows the head itself.
  if (previous) previous->next_segment = self;
  o->angle = angle;
  self->brightness = brightness;
  o->owner_player = head ? &head->base.base : nullptr;
  o->scale_x = 0.5f;
  // Only the width tapers: the tail tip's factor of 0.4 gives a scale_y of 0.2, while scale_x
  // stays at 0.5.
  o->scale_y = 0.5f * scale;
  const be<float>* c = g_enemy_type7_segment_colour->value;
  const be<float> colour[4] = {c[0] * brightness, c[1] * brightness, c[2] * brightness, c[3]};
  CopyColour(o, colour);
  SetOutline(o, g_enemy_type7_segment_outline.guest(), kEnemyType7SegmentPoints);
  const float r = kEnemy7SegmentRadius * radius_factor;
  o->radius = r - kEnemy7SegmentMinRadius >= 0.0f ? r : kEnemy7SegmentMinRadius;
}

void EnemyType7Segment::Destruct(EnemyType7Segment* self) {
  self->base.base.vtable = kEnemyType7SegmentVTable.guest();
  // Going while attached (a conversion, the world's clearing): the whole chain is released first, without drops.
  if (EnemyType7* head = self->Head(); head && head->last_segment != 0u) EnemyType7::ReleaseSegments(head, 0);
  // Both neighbours must forget this segment, or the one behind would keep a pointer to a
  // destroyed leader. The gap is not closed, because a released chain no longer follows anything.
  if (EnemyType7Segment* next = self->next_segment.get()) next->previous_segment = 0u;
  if (EnemyType7Segment* previous = self->previous_segment.get()) previous->next_segment = 0u;
  ListNode::Unlink(&self->list_node);
  Entity::Destruct(&self->base);
}

uint32_t EnemyType7Segment::DeletingDestructor(EnemyType7Segment* self, uint32_t options) {
  Destruct(self);
  const uint32_t address = vos::HostToGuest(self);
  if (options & 1) vos::GuestDelete(address);
  return address;
}

void EnemyType7Segment::Update(vos::PPCContext& ctx, EnemyType7Segment* self) {
  WorldObject* o = &self->base.base;
  const float t = self->flash;
  // Cubing makes the flash drop fast and then linger: at t = 0.5 only 0.125 of the flash colour is
  // left. Alpha moves towards 1 by the same weight but is not dimmed by brightness.
  const float t3 = t * t * t;
  const be<float>* c = g_enemy_type7_segment_colour->value;
  const float brightness = self->brightness;
  const float flash_colour[3] = {kEnemy7FlashRed, kEnemy7FlashGreen, kEnemy7FlashBlue};
  for (int i = 0; i < 3; ++i) o->colour[i] = (c[i] + (flash_colour[i] - c[i]) * t3) * brightness;
  o->colour[3] = c[3] + (1.0f - c[3]) * t3;
  const float faded = t - kEnemy7FadeStep;
  self->flash = faded < 0.0f ? 0.0f : faded;

  if (EnemyType7* head = self->Head()) {
    const WorldObject* leader = self->next_segment ? &self->next_segment->base.base : &head->base.base;
    const float dx = leader->x - o->x, dy = leader->y - o->y;
    const float q = dx * dx + dy * dy;
    const float inverse = 1.0f / std::sqrt(kEnemy7DistanceEpsilon + q);
    const float distance = 1.0f / inverse;
    // This close there is no useful direction, so the segment copies its leader's angle and leaves
    // its velocity alone. A freshly built chain, stacked on one point, unrolls this way as each
    // leader moves off.
    if (distance <= 1.0f) {
      o->angle = leader->angle;
      return;
    }
    const float ux = dx * inverse, uy = dy * inverse;
    // The pull grows with the square of the distance: twice as far gives four times the spring. A
    // spring of 0.5 or less is replaced by kEnemy7PullLow, and one at or above kEnemy7PullLimit by
    // kEnemy7PullHigh. The second test reads spring, not g, so the low value cannot trip it.
    const float spring = kEnemy7Spring * q;
    float g = spring;
    if (0.5f - g >= 0.0f) g = float(kEnemy7PullLow);
    if (spring - kEnemy7PullLimit >= 0.0f) g = float(kEnemy7PullHigh);
    const float pull = kEnemy7Thrust * g;
    o->vx = (o->vx + pull * ux) * kEnemy7Damping;
    o->vy = (o->vy + pull * uy) * kEnemy7Damping;
    // Taking over part of the leader's velocity lets the segment slow down and turn with it,
    // instead of swinging past on the pull alone.
    o->vx = o->vx + kEnemy7VelocityMatch * (leader->vx - o->vx);
    o->vy = o->vy + kEnemy7VelocityMatch * (leader->vy - o->vy);
    o->angle = float(std::atan2(double(uy), double(ux)));
    return;
  }
  // Reached only without a head. At zero the segment sends the death message with itself as
  // source, and its code reflects the drop mark. The damping below still writes to o afterwards,
  // so the kill must leave its memory in place for the rest of this call.
  self->countdown = self->countdown - *g_frame_delta;
  if (self->countdown <= 0.0f)
    SendEntityMessage(ctx, EntitySlot::kOnKilled, o, o, o, self->drops_on_death ? kMessageBlast : kMessageScreenClear);
  o->vx = o->vx * kEnemy7Damping;
  o->vy = o->vy * kEnemy7Damping;
}

void EnemyType7Segment::OnArenaEdge(EnemyType7Segment* self, const be<float>* normal) {
  WorldObject* o = &self->base.base;
  const float nx = normal[0], ny = normal[1];
  // k is the speed along the wall, and the two lines below rebuild the velocity from it alone,
  // dropping the part into the wall. With normal (-1, 0) and velocity (3, 4), k is 4 and the
  // result is (0, 4). The normal must have length 1, or the speed is scaled by its square.
  const float k = o->vx * ny - o->vy * nx;
  o->vx = k * ny;
  o->vy = -k * nx;
}

void EnemyType7Segment::GetModelTransform(Matrix* result, EnemyType7Segment* self) {
  const WorldObject* o = &self->base.base;
  const Vector4 axis{0.0f, 0.0f, 1.0f, 0.0f};
  Matrix rotation, identity, scale;
  Matrix::FromAngle(&rotation, &axis, o->angle);
  rotation.m[12] = rotation.m[12] + o->x;
  rotation.m[13] = rotation.m[13] + o->y;
  const float m = o->scale_y * kEnemy7ModelStretch;
  for (int i = 0; i < 16; ++i) identity.m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
  const Vector4 factors{1.0f, m, m, 0.0f};
  Matrix::ScaleByVector(&scale, &identity, &factors);
  MultiplyMatrix4(result, &scale, &rotation);
}

void EnemyType7Segment::OnStruck(vos::PPCContext& ctx, EnemyType7Segment* self, EntityMessage* message) {
  if (message->code == kMessageBulletHit) {
    self->flash = 1.0f;
    PlaySoundCue(kCueEnemyType7SegmentShot);
    return;
  }
  CallOnKilled(ctx, &self->base.base, vos::HostToGuest(message));
}

void EnemyType7Segment::OnMessage(vos::PPCContext& ctx, EnemyType7Segment* self, EntityMessage* message) {
  WorldObject* o = &self->base.base;
  // The head takes the message first; it releases every segment, this one included, and dies.
  if (EnemyType7* head = self->Head(); head && !head->base.base.Has(kFlagDead))
    CallOnKilled(ctx, &head->base.base, vos::HostToGuest(message));
  const Vector4 centre{o->x, o->y, 0.0f, 0.0f};
  const ColourRecord unused{};
  EmitBurst(&centre, kEnemyType7ShatterParticles, &unused, &unused, kEnemy7ShatterSpread);
  // The head may have set drops_on_death for this very message a moment ago, so the check has to
  // come after the forwarding above.
  if (self->drops_on_death) DropCollectibles(message, o);
  const ShapeRecord* model = ClassModel(&self->base);
  WorldObject* source = message->source.get();
  if (model && source) {
    const float dx = source->x - o->x, dy = source->y - o->y;
    const float length = std::sqrt(dx * dx + dy * dy);
    be<float> origin[2] = {source->x, source->y};
    // A distant source sets the origin on the side of the segment that faces it: with the segment
    // at (0, 0), radius 10 and the source at (100, 0), the origin is (10 * kEnemy7RimFactor, 0). A
    // near source's own position is used as it is, which also avoids dividing by a zero length.
    if (length > kEnemy7NearDistance) {
      origin[0] = o->x + (dx / length) * o->radius * kEnemy7RimFactor;
      origin[1] = o->y + (dy / length) * o->radius * kEnemy7RimFactor;
    }
    // A countdown death names the segment as its own source: the length is 0, the origin starts at
    // its centre and the pieces take its own velocity.
    const float scale = source == o ? kEnemy7SelfScale : 1.0f;
    be<float> offset[2];
    RandomSpawnPosition(offset, g_random.get(), 1.0f);
    origin[0] = origin[0] + offset[0];
    origin[1] = origin[1] + offset[1];
    vos::GuestLocal<Matrix> matrix(ctx);
    Entity::BuildShapeTransform(ctx, matrix.get(), &self->base);
    const be<float> velocity[2] = {source->vx, source->vy};
    EffectPool::Spawn(matrix.get(), model, origin, velocity, scale, o->colour);
  }
  // The kill comes last because the burst, the drops and the shatter effect all read this
  // segment's position, colour or transform.
  EntityManager::Kill(o);
}

void EnemyType7Segment::DrawCustom(vos::PPCContext& ctx, EnemyType7Segment* self) {
  if (!self->base.ClassRecord()) return;
  Matrix m;
  Entity::BuildShapeTransform(ctx, &m, &self->base);
  const ShapeRecord* model = ClassModel(&self->base);
  const WorldObject* o = &self->base.base;
  if (!o->Has(kFlagMaterialising)) {
    DrawShapeModel(&m, model, o->colour, 0);
    return;
  }
  // Each copy starts again from m, so the scales do not build up from one copy to the next, and
  // only the alpha of the tint varies.
  ForEachMaterialiseCopy(o->fade, kEnemy7Materialise, [&](float scale, float alpha) {
    Matrix n;
    ScaledFirst(&n, &m, scale);
    const be<float> tint[4] = {o->colour[0], o->colour[1], o->colour[2], o->colour[3] * alpha};
    DrawShapeModel(&n, model, tint, 0);
  });
}

VOS_GUEST_FUNCTION(EnemyType7::Construct);
VOS_GUEST_FUNCTION(EnemyType7::Destruct);
VOS_GUEST_FUNCTION(EnemyType7::DeletingDestructor);
VOS_GUEST_FUNCTION(EnemyType7::Update);
VOS_GUEST_FUNCTION(EnemyType7::ReleaseSegments);
VOS_GUEST_FUNCTION(EnemyType7::OnMessage);
VOS_GUEST_FUNCTION(EnemyType7Segment::Construct);
VOS_GUEST_FUNCTION(EnemyType7Segment::Destruct);
VOS_GUEST_FUNCTION(EnemyType7Segment::DeletingDestructor);
VOS_GUEST_FUNCTION(EnemyType7Segment::DrawCustom);
VOS_GUEST_FUNCTION(EnemyType7Segment::Update);
VOS_GUEST_FUNCTION(EnemyType7Segment::OnArenaEdge);
VOS_GUEST_FUNCTION(EnemyType7Segment::GetModelTransform);
VOS_GUEST_FUNCTION(EnemyType7Segment::OnStruck);
VOS_GUEST_FUNCTION(EnemyType7Segment::OnMessage);
VOS_GUEST_FUNCTION(InitEnemyType7Data);
VOS_STATIC_INITIALIZER("10.enemies_b.enemy_type7.data", InitEnemyType7Data);

}  // namespace ozu
