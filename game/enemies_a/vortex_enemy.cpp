/*
 * Runs a vortex that sleeps until it is first hit, then drags nearby objects in and grows on the
 * hostile ones it swallows. hit_points serves as health, size and fill level at once: OnHit lowers
 * it, Pull raises it, and Update derives spin, pulse, radius and warnings from it. Passing the
 * limit marks the vortex overloaded, throws out rings of EnemyType13 and ends it at the next
 * update. A world_spawned vortex is awake from the start and skips the warning sounds, the rings
 * and the mode 7 stop.
 */
#include "enemies_a/vortex_enemy.h"

#include <algorithm>
#include <cmath>

#include "cue/cue_playback.h"
#include "draw/glow_lines.h"
#include "draw/video_mode.h"
#include "effects/bursts.h"
#include "effects/colour_cycle.h"
#include "effects/effect_pool.h"
#include "enemies_a/enemy_support.h"
#include "enemies_a/tunables.h"
#include "enemies_b/drone_enemy.h"
#include "entities/blast.h"
#include "entities/bullet.h"
#include "entities/entity_lists.h"
#include "entities/game_events.h"
#include "foundation/shared_routines.h"
#include "pickups/collectible.h"
#include "state/game_object.h"
#include "vos/memory/guest_heap.h"

namespace ozu {

using vos::GuestEntry;

namespace {
// Constructor: the angle range, the phase range (a full turn, which also spaces the outline and the rings) and
// the outline's segment factor (24 segments).
constexpr float kAngleRange = 3.1415927f;
constexpr float kFullTurn = 6.2831855f;
constexpr float kSegmentFactor = 1.0f / 24.0f;
constexpr int32_t kOutlineSegments = 24;
// Glow: the pulse rate at the limit, the colour's phase offset and the pulse's gain.
constexpr float kPulseRate = 0.15f;
constexpr float kColourPhase = 1.0f;
constexpr float kPulseGain = 0.5f;
constexpr float kHurtBurstFactor = 6.0f;
// Update: spin and phase steps per update (a part per hit point plus a base), the pulse amplitude and its share
// of the size, the chase (distance, acceleration) and the damping.
constexpr float kSpinPerPoint = 0.004f;
constexpr float kSpinBase = 0.02f;
constexpr float kPhasePerPoint = 0.01f;
constexpr float kPhaseBase = 0.06f;
constexpr float kPulseAmplitude = 1.0f;
constexpr float kPulseSize = 1.5f;
constexpr float kChaseDistance = 5.0f;
constexpr float kChaseAcceleration = 4.0f;
// Sets the top speed of the chase along with the acceleration of 4: with no other force the speed
// settles near 129, where (129.3 + 4) * 0.97 gives 129.3 again.
constexpr float kDamping = 0.97f;
// Pull and repel: the scale, the near factor, the kind-14 cap, the flagged rule's spiral and strength factors,
// the spiral of the kind rules, their constants and the cap of other kinds; for bullets the near factor, the
// push and the flip of the sideways direction. Repel's near distance.
constexpr float kPullScale = 20.0f;
constexpr float kNearFactor = 20.0f;
constexpr float kKind14Cap = 0.3f;
constexpr float kFlaggedSpiral = 1.0f;
constexpr float kFlaggedStrength = 1.0f;
constexpr float kKindSpiral = 0.5f;
constexpr float kKind13Pull = 2000.0f;
constexpr float kKind19Pull = 2000.0f;
constexpr float kOtherPull = 1500.0f;
constexpr float kOtherCap = 0.5f;
constexpr float kBulletNear = 20.0f;
constexpr float kBulletPush = 1.0f;  // times the shot's grid push radius: 8 for a player shot at most
constexpr float kBulletFlip = -1.0f;
constexpr float kRepelNear = 60.0f;
// Death: the shortest distance to the source that still places the burst on the rim, the rim factor and the
// tint of the burst and of the model drawing.
constexpr float kMinSourceDistance = 1.0f;
constexpr float kRimFactor = 1.0f;
constexpr float kTint = 0.8f;
constexpr int32_t kWarningPeriod = 30;
constexpr uint32_t kFlagNotRepelled = 0x80;
constexpr int32_t kKindVortex = 3;
constexpr int32_t kKind14 = 14;
constexpr int32_t kKind13 = 13;
constexpr int32_t kKind19 = 19;
}  // namespace

// Start value and limit are separate settings. A start above the limit makes the vortex overload
// in its first update.
OZU_INT_RANGE_VARIABLE("09.enemies_a.vortex.0", g_vortex_start_hit_points, "VortexStartHitPoints", 6, 0, 50);
OZU_INT_RANGE_VARIABLE("09.enemies_a.vortex.1", g_vortex_hit_point_limit, "VortexHitPointLimit", 12, 0, 50);
OZU_FLOAT_RANGE_VARIABLE("09.enemies_a.vortex.2", g_vortex_active_glow_scale, "VortexActiveGlowScale", 3.0f, 0.0f,
                         10.0f);
OZU_FLOAT_RANGE_VARIABLE("09.enemies_a.vortex.3", g_vortex_unused_float, "VortexUnusedFloat", 1.0f, 0.0f, 10.0f);
OZU_VECTOR4_VARIABLE("09.enemies_a.vortex.4", g_vortex_unused_vector_a, "VortexUnusedVectorA", 1.0f, 1.0f, 1.0f,
                     1.0f, kEnemyColourSetting);
OZU_VECTOR4_VARIABLE("09.enemies_a.vortex.5", g_vortex_unused_vector_b, "VortexUnusedVectorB", 1.0f, 1.0f, 1.0f,
                     1.0f, kEnemyColourSetting);
VOS_GUEST_GLOBAL(uint8_t, g_vortex_outline_ready);

// Slot 9 holds OnMessage where the swarm classes have Entity::OnKilled, so OnMessage is the
// handler for a kill. Slot 5 is empty where they bounce off the edge.
VOS_GUEST_VTABLE(kEnemyType4VTable,
                 &GuestEntry<&EnemyType4::DeletingDestructor>,  // 0
                 &GuestEntry<&EnemyType4::DrawGlow>,            // 1
                 &GuestEntry<&EnemyType4::DrawCustom>,          // 2
                 &GuestEntry<&EnemyType4::Update>,              // 3
                 &GuestEntry<&Entity::UpdateCell>,              // 4
                 &GuestEntry<&EmptyFunction>,                   // 5
                 &GuestEntry<&EnemyType4::GetModelTransform>,   // 6
                 &GuestEntry<&EnemyType4::OnHit>,               // 7
                 &GuestEntry<&EnemyType4::OnHurt>,              // 8
                 &GuestEntry<&EnemyType4::OnMessage>,           // 9
                 &GuestEntry<&Entity::ClaimByPlayer>,           // 10
                 &GuestEntry<&EmptyFunction>);                  // 11

namespace {

// The colour depends on position and angle, so a spinning or moving vortex shifts through the
// cycle. Both must be set before the call.
ColourRecord CycledColour(const EnemyType4* self) {
  const Vector4 point{self->base.base.x, self->base.base.y, 0.0f, 1.0f};
  ColourRecord c;
  CycleColour(&c, &point, kColourPhase + float(self->base.base.angle));
  return c;
}

// Caps a strength at 0.5. Multiplied by kPullScale, that limits the velocity gained in one update
// to 10.
float MinHalf(float v) { return std::min(0.5f, v); }

}  // namespace

void EnemyType4::Construct(vos::PPCContext&, EnemyType4* self, const be<float>* position) {
  WorldObject& o = self->base.base;
  Entity::Construct(&self->base, position, kKindVortex, "EnemyType4");
  o.vtable = kEnemyType4VTable.guest();
  // The node needs its owner before it joins the list, because a walk over the list gets from node
  // to object through that field.
  self->vortex_node.owner = &o;
  ListNode::LinkAtTail(&self->vortex_node, EntityListHead(kListEnemyType4));
  o.flags |= kVortexConstructorFlags;
  self->hit_points = g_vortex_start_hit_points->value;
  self->pulse_counter = 0;
  self->active = 0;
  self->world_spawned = 0;
  o.angle = kAngleRange * RandomSigned();
  const ColourRecord colour = CycledColour(self);
  for (int i = 0; i < 4; ++i) o.colour[i] = (&colour.red)[i];
  self->phase = kFullTurn * RandomFraction();
  // Each hit point adds one unit of radius. Update repeats this sum with the pulse added, so the
  // two must agree or the vortex jumps in size at its first update.
  const float size = kVortexSizeBase + float(int32_t(self->hit_points));
  o.radius = size;
  o.scale_x = size;
  o.scale_y = size;
  self->repel_event = 0;
  self->wobble = 0.0f;
  self->absorb_event = 0;
  self->overloaded = 0;
  self->absorbed_count = 0;
  // The table has radius 1 and is shared by the whole class; scale_x and scale_y bring it to size.
  // Its 24 segments use two points each, which makes the 48 in line_count.
  if (!*g_vortex_outline_ready) {
    BuildCircleOutline(g_enemy_type4_outline->data(), kOutlineSegments, 1.0f, kFullTurn * kSegmentFactor);
    *g_vortex_outline_ready = 1;
  }
  o.line_count = kEnemyType4OutlinePoints;
  o.line_points = g_enemy_type4_outline.guest();
  Entity::AddToEnemyCount(&self->base);
}

// Must follow Construct, which clears both flags and sets the outline that is removed here.
void EnemyType4::InitWorldSpawned(EnemyType4* self) {
  self->active = 1;
  self->world_spawned = 1;
  self->base.base.line_count = 0u;
  self->base.base.line_points = 0u;
}

void EnemyType4::Destruct(EnemyType4* self) {
  self->base.base.vtable = kEnemyType4VTable.guest();
  // The class list must let go of the node while the object's memory is still valid.
  ListNode::Unlink(&self->vortex_node);
  Entity::Destruct(&self->base);
}

uint32_t EnemyType4::DeletingDestructor(EnemyType4* self, uint32_t options) {
  Destruct(self);
  const uint32_t address = vos::HostToGuest(self);
  if (options & 1) vos::GuestDelete(address);
  return address;
}

void EnemyType4::DrawGlow(EnemyType4* self) {
  WorldObject& o = self->base.base;
  ColourRecord colour = CycledColour(self);
  // Pulses only at exactly the limit. The sine adds up to 0.5 to all four channels: at counter 10
  // it is sin(1.5) = 0.997, so about 0.499. Update never advances the counter of a world_spawned
  // vortex, so its addition stays 0.
  if (int32_t(self->hit_points) == int32_t(g_vortex_hit_point_limit->value)) {
    const float p = std::fabs(float(std::sin(double(float(int32_t(self->pulse_counter)) * kPulseRate))));
    for (int i = 0; i < 4; ++i) (&colour.red)[i] = (&colour.red)[i] + kPulseGain * p;
  }
  // Stored as well as drawn, because DrawCustom and the burst in OnMessage take their tint from
  // this colour.
  for (int i = 0; i < 4; ++i) o.colour[i] = (&colour.red)[i];
  const float g = self->active ? float(g_vortex_active_glow_scale->value) : float(g_enemy_type4_glow_scale->value);
  const be<float> centre[4] = {o.x, o.y, 0.0f, 1.0f};
  DrawGlowSprite(centre, 0, &colour, o.radius * g);
}

void EnemyType4::DrawCustom(vos::PPCContext& ctx, EnemyType4* self) {
  const ShapeRecord* model = ClassModel(&self->base);
  if (!model) return;
  const WorldObject& o = self->base.base;
  // The class's own transform is reached through its table: the matrix lives on the guest stack.
  vos::GuestLocal<Matrix> m(ctx);
  Entity::BuildShapeTransform(ctx, m.get(), &self->base);
  be<float> tint[4];
  for (int i = 0; i < 4; ++i) tint[i] = o.colour[i] * kTint;
  DrawMaterialisingModel(m.get(), model, tint, o.Has(kFlagMaterialising), o.fade);
}

void EnemyType4::Update(vos::PPCContext& ctx, EnemyType4* self) {
  WorldObject& o = self->base.base;
  // Both event marks last until the next update at most; clearing them before Pull lets a swallow
  // in this update show.
  self->repel_event = 0;
  self->absorb_event = 0;
  // An overloaded vortex gets through the rest of the update that marked it and is removed here
  // one update later. This path goes straight to Kill, so the awards, burst and blast of OnMessage
  // do not happen.
  if (self->overloaded) {
    EntityManager::Kill(&o);
    return;
  }
  if (self->active) {
    Pull(ctx, self);
    o.angle = std::fma(float(int32_t(self->hit_points)), kSpinPerPoint, kSpinBase) + float(o.angle);
  }
  self->phase = std::fma(float(int32_t(self->hit_points)), kPhasePerPoint, kPhaseBase) + float(self->phase);
  const float pulse = kPulseAmplitude * float(std::cos(double(float(self->phase))));
  self->wobble = pulse;

  // Read after Pull, so anything swallowed in this update already counts toward the warning, the
  // overload and the radius.
  const int32_t size = self->hit_points, limit = g_vortex_hit_point_limit->value;
  if (size == limit) {
    if (!self->world_spawned) {
      // The cue plays at counts 0, 30, 60 and so on. Leaving the limit resets the count, so a
      // return to it sounds at once.
      if (int32_t(self->pulse_counter) % kWarningPeriod == 0) PlaySoundCue(18);
      self->pulse_counter = self->pulse_counter + 1;
    }
  } else {
    self->pulse_counter = 0;
  }
  if (size > limit) {
    o.flags |= kFlagNoPlayerContact;
    self->overloaded = 1;
    self->absorb_event = 1;
    PlaySoundCue(17);
    if (!self->world_spawned) {
      for (int ring = 0; ring < 3; ++ring) {
        for (int32_t i = 0; i < kVortexRingCounts[ring]; ++i) {
          const uint32_t memory = vos::GuestNew(kEnemyType13Bytes);
          // A failed allocation leaves out one drone and the ring goes on.
          if (!memory) continue;
          // The ring closes evenly only if its step is one divided by its count: with 8 drones and
          // a step of 1/8, drone 2 heads off at a quarter turn.
          const float heading = (float(i) * kFullTurn) * kVortexRingSteps[ring];
          EnemyType13::Construct(ctx, vos::GuestToHost<EnemyType13>(memory), &o.x, heading, kVortexRingSpeeds[ring]);
        }
      }
    }
  } else if (!self->world_spawned && self->active) {
    SetCueSlot(vos::HostToGuest(self), size);
  }

  if (WorldObject* target = Entity::GetTargetPlayer(&self->base)) {
    const float dx = target->x - o.x, dy = target->y - o.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // Inside 5 units the vortex coasts, which also keeps the division below away from a length of
    // 0.
    if (length > kChaseDistance) {
      const float inv = 1.0f / length;
      o.vx = o.vx + (dx * inv) * kChaseAcceleration;
      o.vy = o.vy + (dy * inv) * kChaseAcceleration;
    }
  }
  o.vx = o.vx * kDamping;
  o.vy = o.vy * kDamping;
  float s = float(size);
  // The pulse moves the radius by up to 1.5 either way, and only while active. At 6 hit points the
  // part above the base swings between 4.5 and 7.5.
  if (self->active) s = s + kPulseSize * pulse;
  const float r = kVortexSizeBase + s;
  o.radius = r;
  o.scale_x = r;
  o.scale_y = r;
  // The chase and damping have run by now, so clearing the velocity here discards whatever they
  // built up in this update.
  if (int32_t(g_game_object->rules.mode) == 7 && !self->world_spawned) {
    o.vx = o.vx * 0.0f;
    o.vy = o.vy * 0.0f;
  }
  Entity::PushApartFromNeighbours(&self->base, o.radius, 1.0f);
}

void EnemyType4::GetModelTransform(Matrix* result, EnemyType4* self) { RotatingModelMatrix(result, &self->base.base); }

// The push comes first and happens even on the last hit. Hit points are lowered before either
// handler is called, so a vortex shot down from 1 arrives in the kill handler with 0, which rules
// out the blast there.
void EnemyType4::OnHit(vos::PPCContext& ctx, EnemyType4* self, EntityMessage* message) {
  Repel(self);
  self->hit_points = self->hit_points - 1;
  self->active = 1;
  const uint32_t address = vos::HostToGuest(message);
  if (int32_t(self->hit_points) > 0)
    CallOnDamaged(ctx, &self->base.base, address);
  else
    CallOnKilled(ctx, &self->base.base, address);
}

void EnemyType4::OnHurt(EnemyType4* self, EntityMessage*) {
  PlaySoundCue(15);
  const Vector4 point{self->base.base.x, self->base.base.y, 0.0f, 0.0f};
  EmitBurst(&point, kVortexHurtParticles, nullptr, nullptr, kHurtBurstFactor);
}

void EnemyType4::OnMessage(vos::PPCContext& ctx, EnemyType4* self, EntityMessage* message) {
  WorldObject& o = self->base.base;
  // A second kill message in the same frame must not announce the kill or drop collectibles again.
  if (o.Has(kFlagDead)) return;
  AnnounceKill(message, &o);
  DropCollectibles(message, &o);
  const WorldObject* source = message ? message->source.get() : nullptr;
  if (const ShapeRecord* model = ClassModel(&self->base)) {
    // Without a source the burst starts at the vortex's own centre and carries no velocity.
    be<float> centre[2] = {o.x, o.y};
    be<float> velocity[2] = {0.0f, 0.0f};
    if (source) {
      centre[0] = source->x;
      centre[1] = source->y;
      velocity[0] = source->vx;
      velocity[1] = source->vy;
      const float dx = source->x - o.x, dy = source->y - o.y;
      const float dist = std::sqrt(dx * dx + dy * dy);
      // Moves the burst to the rim on the source's side: with radius 20 and a source 30 units to
      // the right, it starts 20 to the right. At 1 unit or less the direction means little and the
      // source's own position stays.
      if (dist > kMinSourceDistance) {
        centre[0] = o.x + ((dx / dist) * o.radius) * kRimFactor;
        centre[1] = o.y + ((dy / dist) * o.radius) * kRimFactor;
      }
    }
    be<float> colour[4];
    for (int i = 0; i < 4; ++i) colour[i] = o.colour[i] * kTint;
    vos::GuestLocal<Matrix> m(ctx);
    Entity::BuildShapeTransform(ctx, m.get(), &self->base);
    EffectPool::Spawn(m.get(), model, centre, velocity, 1.0f, colour);
  }
  // Position and hit points are still read below, so this relies on Kill leaving the object's
  // memory in place for now.
  EntityManager::Kill(&o);
  if (!self->world_spawned) PlaySoundCue(16);
  const int32_t code = message ? int32_t(message->code) : kMessageScreenClear;
  // Only a vortex with points left explodes, so the kill must have come here without OnHit using
  // them up. A null message gets the screen-clear code and fails this test, which guards the read
  // of message->instigator.
  if (int32_t(self->hit_points) > 0 && (code == kMessageBulletHit || code == kMessageBlast)) {
    if (const uint32_t memory = vos::GuestNew(kBlastBytes)) {
      // Dividing by the frame delta turns a distance per frame into a rate: at a delta of 1/60 the
      // growth is 60 times the radius times kVortexBlastGrowth.
      Blast::Construct(ctx, vos::GuestToHost<Blast>(memory), &o.x, message->instigator.get(), kBlastVortex,
                       kVortexBlastRadius, kVortexBlastGrowth * (kVortexBlastRadius / float(*g_frame_delta)));
    }
  }
}

// Pushes listed objects straight away from the vortex by a one-time change of velocity. The unit
// vector points toward the vortex, hence the subtraction.
void EnemyType4::Repel(EnemyType4* self) {
  WorldObject* me = &self->base.base;
  ForEachInList(kListWorldObjects, [&](WorldObject* o) {
    if (o == me || o->Has(kFlagDead | kFlagNotRepelled | kFlagIgnoredByVortex) || o->kind == kKind14) return;
    const float dx = me->x - o->x, dy = me->y - o->y;
    const float dist = std::sqrt(dx * dx + dy * dy);
    // An object on the centre has no direction to be pushed along: it is left alone.
    if (!(dist > 0.0f) || dist > kVortexReach) return;
    const float inv = 1.0f / dist;
    const float ux = dx * inv, uy = dy * inv;
    const float near = kRepelNear / dist;
    // Full strength up to 60 units, then falling with distance: 20 * 1 at 50 units, 20 * 0.5 = 10
    // at 120.
    const float strength = kPullScale * (1.0f - near >= 0.0f ? near : 1.0f);
    o->vx = o->vx - ux * strength;
    o->vy = o->vy - uy * strength;
  });
  self->repel_event = 1;
}

// Makes two passes, one over the entity cells and one over the bullet cells; a null table skips
// its pass. Inside the lambdas, return ends the work for one object and the scan continues.
void EnemyType4::Pull(vos::PPCContext& ctx, EnemyType4* self) {
  WorldObject* me = &self->base.base;
  const float x = me->x, y = me->y;
  if (CellNode* table = g_spatial_cells->get()) {
    ForEachInCellRange(table, x, y, kVortexReach, [&](WorldObject* e) {
      if (e == me || e->Has(kFlagDead | kFlagMaterialising | kFlagIgnoredByVortex)) return;
      const float dx = x - e->x, dy = y - e->y;
      const float d = std::sqrt(dx * dx + dy * dy);
      // Keeps the effect to a circle around the vortex, whatever the cell walk hands over.
      if (d > kVortexReach) return;
      // At distance 0 this yields no usable direction, but objects within the radius are swallowed
      // or turned away below before it is used.
      const float inv = 1.0f / d;
      const float ux = dx * inv, uy = dy * inv;
      if (d < float(me->radius)) {
        if ((e->flags & (kFlagNotSwallowed | kFlagHostile)) == kFlagHostile) {
          // Testing with > lets a vortex at exactly the limit take one more: at 12 of 12 it goes
          // to 13, which is what starts the overload in Update. Further ones in the same scan are
          // left alone.
          if (int32_t(self->hit_points) > int32_t(g_vortex_hit_point_limit->value)) return;
          SendEntityMessage(ctx, EntitySlot::kOnKilled, e, me, me, kMessagePlayerContact);
          self->absorbed_count = self->absorbed_count + 1;
          self->absorb_event = 1;
          self->hit_points = self->hit_points + 1;
          return;
        }
        if (d < 1.0f) return;
      }
      float tx = ux, ty = uy, s;
      float q = -1.0f;  // no spiral
      const int32_t kind = e->kind;
      // Ships are drawn straight in. The strength is 0.5 up to 40 units and then 20 / d: at 80
      // units 0.25, a gain of 5 per update.
      if (e->Has(kFlagPlayerShip)) {
        s = MinHalf(kNearFactor / d);
      } else if (e->Has(kFlagVortexPulled)) {
        const float near = MinHalf(kNearFactor / d);
        q = near * kFlaggedSpiral;
        s = near * kFlaggedStrength;
      } else if (kind == kKind14) {
        s = std::min(kKind14Cap, kNearFactor / d);
      } else {
        // These fall with the square of the distance. At 100 units kinds 13 and 19 get 2000 /
        // 10000 = 0.2 and others 0.15, so their velocity changes by 4 and 3. The cap of 0.5 holds
        // up to about 63 and 55 units.
        const float d2 = d * d;
        if (kind == kKind13)
          s = MinHalf(kKind13Pull / d2);
        else if (kind == kKind19)
          s = MinHalf(kKind19Pull / d2);
        else
          s = std::min(kOtherCap, kOtherPull / d2);
        q = s * kKindSpiral;
      }
      // Blends the inward direction with its perpendicular, then restores unit length so that the
      // spiral changes direction but not strength. With q = 0.25 the mix is 0.75 inward and 0.25
      // sideways, or 0.949 and 0.316 once normalised. The -1 default skips this.
      if (q >= 0.0f) {
        const float px = uy, py = -ux;
        const float wx = ux + q * (px - ux), wy = uy + q * (py - uy);
        const float w = std::sqrt(wx * wx + wy * wy);
        tx = wx / w;
        ty = wy / w;
      }
      e->vx = e->vx + (kPullScale * s) * tx;
      e->vy = e->vy + (kPullScale * s) * ty;
    });
  }
  if (CellNode* bullets = g_bullet_cells->get()) {
    ForEachInCellRange(bullets, x, y, kVortexReach, [&](WorldObject* b) {
      if (b->Has(kFlagIgnoredByVortex)) return;
      const float dx = x - b->x, dy = y - b->y;
      const float d = std::sqrt(dx * dx + dy * dy);
      if (d < 1.0f || d > kVortexReach) return;
      const float inv = 1.0f / d;
      const float ux = dx * inv, uy = dy * inv;
      // Bullets are pushed sideways, never inward, to the side they already drift toward. With the
      // vortex to the right and velocity (10, 5), the first choice is (0, -1); its product with
      // the velocity is negative, so it flips to (0, 1). A bullet at rest gives 0 / 0, which
      // compares false and keeps the first choice.
      float nx = uy, ny = -ux;
      const float vx = b->vx, vy = b->vy;
      const float speed = std::sqrt(vx * vx + vy * vy);
      if ((uy * vx - ux * vy) / speed < 0.0f) {
        nx = nx * kBulletFlip;
        ny = ny * kBulletFlip;
      }
      const float m = MinHalf(kBulletNear / d) * kBulletPush;
      // The cast relies on the bullet cells holding nothing but Bullet objects. With a push radius
      // of 8, a bullet within 40 units gains 0.5 * 8 = 4 per update.
      const float factor = reinterpret_cast<const Bullet*>(b)->grid_push_radius;
      b->vx = b->vx + (m * factor) * nx;
      b->vy = b->vy + (m * factor) * ny;
    });
  }
}

VOS_GUEST_FUNCTION(EnemyType4::Construct);
VOS_GUEST_FUNCTION(EnemyType4::InitWorldSpawned);
VOS_GUEST_FUNCTION(EnemyType4::Destruct);
VOS_GUEST_FUNCTION(EnemyType4::DeletingDestructor);
VOS_GUEST_FUNCTION(EnemyType4::DrawGlow);
VOS_GUEST_FUNCTION(EnemyType4::DrawCustom);
VOS_GUEST_FUNCTION(EnemyType4::Update);
VOS_GUEST_FUNCTION(EnemyType4::GetModelTransform);
VOS_GUEST_FUNCTION(EnemyType4::OnHit);
VOS_GUEST_FUNCTION(EnemyType4::OnHurt);
VOS_GUEST_FUNCTION(EnemyType4::OnMessage);
VOS_GUEST_FUNCTION(EnemyType4::Repel);
VOS_GUEST_FUNCTION(EnemyType4::Pull);

}  // namespace ozu
