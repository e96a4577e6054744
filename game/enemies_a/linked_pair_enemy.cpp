/*
 * Runs a two-member enemy from construction to death, plus the bullet pass its beam takes part in.
 * Each Update saves the member's old position and then steers by the partner; the old and current
 * positions of both ends let UpdateAll and ReflectBulletOffBeams test ships and bullets against a
 * beam that itself moves. The leader holds what the pair shares: spring, drift, spin sign and beam
 * flash. OnDestroyed passes a death on through the partner pointer, which Destruct clears on both
 * sides.
 */
#include "enemies_a/linked_pair_enemy.h"

#include <cmath>
#include <iterator>

#include "cue/cue_playback.h"
#include "draw/glow_lines.h"
#include "draw/shape_models.h"
#include "draw/video_mode.h"
#include "effects/delete_if_not_null.h"
#include "effects/effect_pool.h"
#include "enemies_a/tunables.h"
#include "entities/blast.h"
#include "entities/bullet.h"
#include "entities/enemy_kinds.h"
#include "entities/entity_lists.h"
#include "entities/player_constants.h"
#include "entities/player_records.h"
#include "entities/player_ship.h"
#include "foundation/random.h"
#include "foundation/random_spawn_position.h"
#include "foundation/shared_routines.h"
#include "state/game_object.h"
#include "vos/crt/startup.h"
#include "vos/memory/guest_heap.h"

namespace ozu {

using vos::GuestEntry;

VOS_GUEST_GLOBAL(PairOutline, g_linked_pair_outline);

VOS_GUEST_VTABLE(kEnemyType15VTable,
                 &GuestEntry<&EnemyType15::DeletingDestructor>,  // 0
                 &GuestEntry<&Entity::DrawGlow>,                 // 1
                 &GuestEntry<&EnemyType15::Draw>,                // 2
                 &GuestEntry<&EnemyType15::Update>,              // 3
                 &GuestEntry<&Entity::UpdateCell>,               // 4
                 &GuestEntry<&EnemyType15::OnArenaEdge>,         // 5
                 &GuestEntry<&EnemyType15::GetModelTransform>,   // 6
                 &GuestEntry<&EnemyType15::OnHit>,               // 7
                 &GuestEntry<&EmptyFunction>,                    // 8
                 &GuestEntry<&EnemyType15::OnDestroyed>,         // 9
                 &GuestEntry<&Entity::ClaimByPlayer>,            // 10
                 &GuestEntry<&EmptyFunction>);                   // 11

namespace {

float Cross(float ax, float ay, float bx, float by) { return ax * by - ay * bx; }

// A diamond with a cross-bar inside, eight segments.
constexpr float kOutline[2 * kPairOutlinePoints] = {
    12.0f, 0.0f,  0.0f,  12.0f, 0.0f,  12.0f, -12.0f, 0.0f,  -12.0f, 0.0f, 0.0f, -12.0f, 0.0f, -12.0f,
    12.0f, 0.0f,  6.0f,  0.0f,  0.0f,  6.0f,  0.0f,   6.0f,  -6.0f,  0.0f, -6.0f, 0.0f,  0.0f, -6.0f,
    0.0f,  -6.0f, 6.0f,  0.0f,
};

void InitPairOutline() {
  for (size_t i = 0; i < std::size(kOutline); ++i) (*g_linked_pair_outline)[i] = kOutline[i];
}

void CopyColour(WorldObject& o) {
  for (int i = 0; i < 4; ++i) o.colour[i] = g_linked_pair_colour->value[i];
}

float Decayed(float value) {
  const float v = value - kPairFlashDecay;
  return v < 0.0f ? 0.0f : v;
}

const ShapeRecord* ModelOf(const EntityClassRecord* record) {
  return record ? vos::GuestToHost<const ShapeRecord>(record->model.Resolve()) : nullptr;
}

void Identity(Matrix* m) {
  for (int i = 0; i < 16; ++i) m->m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

// The crossing streak lives in the player record: its time at +48, its count at +52.
be<float>& StreakTime(PlayerRecord& r) { return r.start_value; }
be<int32_t>& StreakCount(PlayerRecord& r) { return r.chain_count; }

// Both blasts are made before the kill messages go out, and a failed allocation only loses that
// blast. Killing a already reaches b through OnDestroyed, so the second message matters only if b
// is still alive.
void Crossed(vos::PPCContext& ctx, EnemyType15* a, EnemyType15* b, WorldObject* ship) {
  const float radius = kPairBlastRadius;
  // Dividing by the frame time makes one frame's growth a fixed share of the radius: a delta of
  // 1/60 gives 120 * 60 * 0.1 = 720, or 12 units in that frame. The delta must not be zero.
  const float rate = (radius / float(*g_frame_delta)) * kPairBlastGrowth;
  for (EnemyType15* member : {a, b}) {
    if (const uint32_t memory = vos::GuestNew(kBlastBytes))
      Blast::Construct(ctx, vos::GuestToHost<Blast>(memory), &member->base.base.x, ship, kBlastTether, radius, rate);
  }
  int32_t count = 1;
  if (PlayerRecord* record = PlayerRecordOf(AsPlayerShip(ship)->user)) {
    // A gap longer than the window restarts the streak, and so does a sixth crossing in time: the
    // count goes from 5 to 0 and then to 1. The window runs from the latest crossing, not the
    // first.
    const float now = g_game_object->play_clock;
    if (now - float(StreakTime(*record)) > float(g_linked_pair_streak_window->value))
      StreakCount(*record) = 0;
    else if (StreakCount(*record) > 4)
      StreakCount(*record) = 0;
    StreakCount(*record) = StreakCount(*record) + 1;
    StreakTime(*record) = now;
    count = StreakCount(*record);
  }
  PlaySoundCue(kPairFirstStreakCue + uint32_t(count < 5 ? count - 1 : 4));
  SendEntityMessage(ctx, EntitySlot::kOnKilled, &a->base.base, ship, ship, kMessagePairCrossed);
  SendEntityMessage(ctx, EntitySlot::kOnKilled, &b->base.base, ship, ship, kMessagePairCrossed);
}

}  // namespace

VOS_GUEST_FUNCTION(InitPairOutline);
VOS_STATIC_INITIALIZER("09.enemies_a.enemy_type15.0", InitPairOutline);
OZU_VECTOR4_VARIABLE("09.enemies_a.enemy_type15.1", g_linked_pair_colour, "LinkedPairColour", 1.0f, 0.5f, 0.1f, 1.0f,
                     kEnemyColourSetting);
OZU_FLOAT_RANGE_VARIABLE("09.enemies_a.enemy_type15.2", g_linked_pair_drift_kick, "LinkedPairDriftKick",
                         kPairDriftKick, 0.0f, 20.0f);
OZU_FLOAT_RANGE_VARIABLE("09.enemies_a.enemy_type15.3", g_linked_pair_streak_window, "LinkedPairStreakWindow",
                         kPairStreakWindow, 0.0f, 10.0f);
// Keyed with the spawner's tunables, whose order they keep.
OZU_FLOAT_RANGE_VARIABLE("08.spawner.linked_pair_length", g_linked_pair_length, "LinkedPairLength",
                         kLinkedPairLength, 0.0f, kLinkedPairLengthMax);
OZU_FLOAT_RANGE_VARIABLE("08.spawner.linked_pair_damping", g_linked_pair_damping, "LinkedPairDamping",
                         kLinkedPairDamping, 0.0f, 1.0f);

void EnemyType15::Construct(vos::PPCContext&, EnemyType15* self, const be<float>* position) {
  Entity::Construct(&self->base, position, kKindEnemyType15, "EnemyType15");
  WorldObject& o = self->base.base;
  o.vtable = kEnemyType15VTable.guest();
  self->pair_node.owner = &o;
  ListNode::LinkAtTail(&self->pair_node, EntityListHead(kListEnemyType15));
  self->hit_flash = 0.0f;
  self->beam_flash = 0.0f;
  // Update kills a member that has no partner, so whoever creates the pair must set both partner
  // pointers and mark one leader before the first Update.
  self->is_leader = 0;
  self->partner = 0u;
  self->drift_x = 0.0f;
  self->drift_y = 0.0f;
  self->spin_sign = 1.0f;
  o.flags |= kFlagCustomDraw | kFlagMaterialising | kFlagHostile;
  o.radius = kPairRadius;
  o.scale_x = kPairScale;
  o.scale_y = kPairScale;
  o.angle = 0.0f;
  CopyColour(o);
  // Scales the 32-bit draw to 0..1 for an even chance: 3000000000 gives about 0.70 and reverses
  // the spin, 1000000000 gives about 0.23 and keeps it. Update uses only the leader's sign.
  const uint32_t n = RandomGenerator::Next(g_random.get());
  if (float(n) * kPairUnitFraction > 0.5f) self->spin_sign = -1.0f;
  self->prev_x = o.x;
  self->prev_y = o.y;
  o.line_count = kPairOutlinePoints;
  o.line_points = g_linked_pair_outline.guest();
  Entity::AddToEnemyCount(&self->base);
}

void EnemyType15::ReleasePartner(EnemyType15* self) {
  if (EnemyType15* partner = self->partner.get()) {
    partner->partner = 0u;
    self->partner = 0u;
  }
}

void EnemyType15::Destruct(EnemyType15* self) {
  self->base.base.vtable = kEnemyType15VTable.guest();
  // Clears the pointers at both ends, so the other member is not left pointing at a destroyed
  // object. If it still lives, its next Update finds no partner and kills it.
  ReleasePartner(self);
  ListNode::Unlink(&self->pair_node);
  Entity::Destruct(&self->base);
}

uint32_t EnemyType15::DeletingDestructor(EnemyType15* self, uint32_t options) {
  Destruct(self);
  const uint32_t address = vos::HostToGuest(self);
  if (options & 1) vos::GuestDelete(address);
  return address;
}

void EnemyType15::Update(vos::PPCContext& ctx, EnemyType15* self) {
  WorldObject& o = self->base.base;
  // Must come before the velocities change or the member is pushed apart: the crossing tests need
  // the beam's ends as they were before this update.
  self->prev_x = o.x;
  self->prev_y = o.y;
  self->beam_flash = Decayed(self->beam_flash);
  self->hit_flash = Decayed(self->hit_flash);
  EnemyType15* p = self->partner.get();
  if (!p) {
    // The rest of Update still uses this object after the message, so handling it must not free
    // the memory.
    SendEntityMessage(ctx, EntitySlot::kOnKilled, &o, &o, &o, kMessageScreenClear);
  } else {
    const WorldObject& q = p->base.base;
    const float dx = q.x - o.x, dy = q.y - o.y;
    const float dist = std::sqrt(dx * dx + dy * dy);
    if (dist > kPairMinimumSeparation) {
      const float ux = dx / dist, uy = dy / dist;
      // The leader applies the spring to both ends with opposite signs, so it acts once and adds
      // no net motion. With a rest length of 140, a distance of 200 gives e = 60, drawing each end
      // inward; 500 gives 360, cut to 140.
      if (self->is_leader) {
        const float s = g_linked_pair_length->value;
        float e = dist - s;
        if (e > s) e = s;
        if (e < -s) e = -s;
        o.vx = o.vx + e * ux;
        o.vy = o.vy + e * uy;
        p->base.base.vx = q.vx - e * ux;
        p->base.base.vy = q.vy - e * uy;
      }
      // Each member pushes itself at right angles to the line to its partner. With the partner at
      // +x the leader gets (0, -spin) and the partner (0, +spin), so they circle; opposite signs
      // would shift the pair sideways instead.
      const EnemyType15* leader = self->is_leader ? self : p;
      const float spin = leader->spin_sign * g_enemy_type15_orbit_speed->value;
      o.vx = o.vx + spin * uy;
      o.vy = o.vy + spin * -ux;
    }
    // The follower reads the leader's drift, so both ends get the same push and the pair wanders
    // as one. A follower updated first uses the drift from the leader's previous update.
    if (!self->is_leader) {
      o.vx = o.vx + p->drift_x;
      o.vy = o.vy + p->drift_y;
    } else {
      be<float> kick[2];
      RandomSpawnPosition(kick, g_random.get(), g_linked_pair_drift_kick->value);
      self->drift_x = self->drift_x + kick[0];
      self->drift_y = self->drift_y + kick[1];
      const float decay = g_enemy_type15_drift_decay->value;
      self->drift_x = self->drift_x * decay;
      self->drift_y = self->drift_y * decay;
      o.vx = o.vx + self->drift_x;
      o.vy = o.vy + self->drift_y;
    }
  }
  // Damping comes after the pushes and limits the speed: under a steady push a, a factor of 0.96
  // settles at 0.96a / 0.04 = 24a.
  const float damping = g_linked_pair_damping->value;
  o.vx = o.vx * damping;
  o.vy = o.vy * damping;
  // Cubing makes the flash drop quickly: h = 0.5 leaves f = 0.125, which takes a green of 0.5 to
  // 0.5 + 11.5 * 0.125 = 1.9375. Blending from the tunable, not from o.colour, keeps the flash
  // from accumulating.
  const float h = self->hit_flash;
  const float f = h * h * h;
  const float flash[4] = {kPairFlashRed, kPairRadius, kPairFlashBlue, 1.0f};
  for (int i = 0; i < 4; ++i) {
    const float c = g_linked_pair_colour->value[i];
    o.colour[i] = c + (flash[i] - c) * f;
  }
  Entity::PushApartFromNeighbours(&self->base, o.radius, 1.0f);
}

void EnemyType15::OnHit(vos::PPCContext& ctx, EnemyType15* self, EntityMessage* message) {
  if (message->code == kMessageBulletHit) {
    self->hit_flash = 1.0f;
    return;
  }
  CallOnKilled(ctx, &self->base.base, vos::HostToGuest(message));
}

void EnemyType15::OnDestroyed(vos::PPCContext& ctx, EnemyType15* self, EntityMessage* message) {
  WorldObject& o = self->base.base;
  // Ends the recursion between the members: each passes its death to the other at the bottom, so
  // Entity::Die must have set kFlagDead before the partner calls back.
  if (o.Has(kFlagDead)) return;
  const EntityClassRecord* record = self->base.ClassRecord();
  if (message->code == kMessagePairCrossed) {
    if (record) {
      vos::GuestLocal<Vector4> point(ctx);
      *point = Vector4{o.x, o.y, 0.0f, 0.0f};
      DeleteIfNotNull(ctx, record->death_handler, point.guest());
    }
    Entity::Die(ctx, &self->base, message, kDieNoEffects | kDieSilent);
  } else {
    Entity::Die(ctx, &self->base, message, kDieNoEffects);
    if (record) {
      const WorldObject* sender = message->source.get();
      be<float> origin[2] = {o.x, o.y};
      be<float> velocity[2] = {0.0f, 0.0f};
      // The effect starts on the side facing the sender, 12 * 0.8 = 9.6 units from the centre. A
      // sender within 1 unit gives no usable direction, so its own position serves; without a
      // sender the effect starts at the centre, at rest.
      if (sender) {
        origin[0] = sender->x;
        origin[1] = sender->y;
        const float dx = sender->x - o.x, dy = sender->y - o.y;
        const float d = std::sqrt(dx * dx + dy * dy);
        if (d > kPairMinimumSeparation) {
          origin[0] = o.x + ((dx / d) * o.radius) * kPairRimFactor;
          origin[1] = o.y + ((dy / d) * o.radius) * kPairRimFactor;
        }
        velocity[0] = sender->vx;
        velocity[1] = sender->vy;
      }
      vos::GuestLocal<Matrix> transform(ctx);
      Entity::BuildShapeTransform(ctx, transform.get(), &self->base);
      const be<float> white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
      EffectPool::Spawn(transform.get(), ModelOf(record), origin, velocity, 1.0f, white);
    }
  }
  if (EnemyType15* partner = self->partner.get())
    CallOnKilled(ctx, &partner->base.base, vos::HostToGuest(message));
}

void EnemyType15::Draw(vos::PPCContext& ctx, EnemyType15* self) {
  const EntityClassRecord* record = self->base.ClassRecord();
  if (!record) return;
  const WorldObject& o = self->base.base;
  Matrix t;
  Entity::BuildShapeTransform(ctx, &t, &self->base);
  const ShapeRecord* model = ModelOf(record);
  if (!o.Has(kFlagMaterialising)) {
    const float b = 1.0f + self->hit_flash * kPairFlashBlue;
    const be<float> tint[4] = {b, b, b, 1.0f};
    DrawShapeModel(&t, model, tint, 0);
    return;
  }
  // The two ghosts are one unit apart in phase, and p rises to 1 and folds back, setting size and
  // alpha. A phase of 0.3 gives p = 0.3 at scale 1.15; the second ghost, at 1.3, folds to 0.7 at
  // scale 1.35. For a little over half of each period both fall below the visible limit.
  for (int i = 0; i < 2; ++i) {
    float p = float(double(i) + std::fmod(double(float(o.fade) * kPairRadius), kPairGhostPeriod));
    if (p >= 1.0f) p = kPairFlashBlue - p;
    if (!(p >= kPairGhostVisible)) continue;
    const float s = kPairMinimumSeparation + p * kPairGhostGrowth;
    Matrix identity, scale, scaled;
    Identity(&identity);
    const Vector4 v{s, s, s, s};
    Matrix::ScaleByVector(&scale, &identity, &v);
    MultiplyMatrix4(&scaled, &scale, &t);
    const be<float> tint[4] = {1.0f, 1.0f, 1.0f, p};
    DrawShapeModel(&scaled, model, tint, 0);
  }
}

// The factor 2 mirrors only with a unit normal: (3, -4) against (0, 1) becomes (3, 4). The drift
// turns too, or a leader's would keep pushing towards the edge. A second call with the same normal
// undoes the first.
void EnemyType15::OnArenaEdge(EnemyType15* self, const be<float>* normal) {
  const float nx = normal[0], ny = normal[1];
  WorldObject& o = self->base.base;
  const float dv = o.vx * nx + o.vy * ny;
  o.vx = o.vx - (kPairEdgeReflection * dv) * nx;
  o.vy = o.vy - (kPairEdgeReflection * dv) * ny;
  const float dd = self->drift_x * nx + self->drift_y * ny;
  self->drift_x = self->drift_x - (kPairEdgeReflection * dd) * nx;
  self->drift_y = self->drift_y - (kPairEdgeReflection * dd) * ny;
}

void EnemyType15::GetModelTransform(Matrix* result, EnemyType15* self) {
  const WorldObject& o = self->base.base;
  const Vector4 axis{0.0f, 0.0f, 1.0f, 0.0f};
  const EnemyType15* partner = self->partner.get();
  if (!partner) {
    Matrix rotation;
    Matrix::FromAngle(&rotation, &axis, o.angle);
    const Vector4 position{o.x, o.y, 0.0f, 0.0f};
    Matrix::Translate(result, &rotation, &position);
    return;
  }
  // With a partner, the model's own angle is combined with a frame built from the offset to that
  // partner, so the model stays lined up with the beam while the pair orbits.
  const Vector4 forward{partner->base.base.x - o.x, partner->base.base.y - o.y, 0.0f, 1.0f};
  Vector4 up{0.0f, 0.0f, 1.0f, 0.0f};
  if (const EntityClassRecord* record = self->base.ClassRecord())
    up = Vector4{record->up[0], record->up[1], record->up[2], 0.0f};
  const Vector4 position{o.x, o.y, 0.0f, 1.0f};
  Matrix frame, rotation, product;
  Matrix::Orthonormalize(&frame, &position, &forward, &up);
  Matrix::FromAngle(&rotation, &axis, o.angle);
  MultiplyMatrix4(&product, &rotation, &frame);
  *result = product;
}

void EnemyType15::DrawAll() {
  const Vector4Variable& cold = *g_enemy_type15_tether_colour_cold;
  const Vector4Variable& hot = *g_enemy_type15_tether_colour_hot;
  float c0[4], c1[4];
  for (int i = 0; i < 4; ++i) {
    c0[i] = cold.value[i];
    c1[i] = hot.value[i];
  }
  ForEachInList(kListEnemyType15, [&](WorldObject* object) {
    auto* e = reinterpret_cast<EnemyType15*>(object);
    const EnemyType15* partner = e->partner.get();
    // Both members are in the list, so skipping followers draws each beam once. Rebounds set
    // beam_flash on the leader only.
    if (object->Has(kFlagDead) || !e->is_leader || !partner) return;
    const float h = e->beam_flash;
    const float w = h * h * h;
    ColourRecord colour;
    colour.red = c0[0] + w * (c1[0] - c0[0]);
    colour.green = c0[1] + w * (c1[1] - c0[1]);
    colour.blue = c0[2] + w * (c1[2] - c0[2]);
    colour.alpha = c0[3] + w * (c1[3] - c0[3]);
    const be<float> a[4] = {object->x, object->y, 0.0f, 0.0f};
    const be<float> b[4] = {partner->base.base.x, partner->base.base.y, 0.0f, 0.0f};
    DrawGlowLine3D(a, b, &colour, kPairBeamWidth);
  });
}

void EnemyType15::UpdateAll(vos::PPCContext& ctx) {
  ForEachInList(kListEnemyType15, [&](WorldObject* object) {
    auto* a = reinterpret_cast<EnemyType15*>(object);
    EnemyType15* b = a->partner.get();
    if (object->Has(kFlagDead) || !a->is_leader || !b) return;
    const WorldObject& bo = b->base.base;
    const float ex = bo.x - object->x, ey = bo.y - object->y;
    const float length = std::sqrt(ex * ex + ey * ey);
    if (length < kPairShortestBeam) return;
    const float ux = ex / length, uy = ey / length;
    const float nx = uy, ny = -ux;
    const float fx = b->prev_x - a->prev_x, fy = b->prev_y - a->prev_y;
    WorldObject* crosser = nullptr;
    ForEachInList(kListPlayerShips, [&](WorldObject* ship) {
      if (crosser || ship->Has(kFlagDead)) return;
      const PlayerShip* s = AsPlayerShip(ship);
      // s0 is the ship's side of the old beam; s1 and s2 place it against the current beam's two
      // edges, 6 units either way. It is clear only if all three agree. With a still beam from (0,
      // 0) to (140, 0), a ship moving from (70, -20) to (70, -8) has d = 8 and is clear; at (70,
      // -4) d = 4, so it crosses.
      const float c = (s->prev_x - a->prev_x) * fy - (s->prev_y - a->prev_y) * fx;
      const bool s0 = c >= 0.0f;
      const float d = (ship->x - object->x) * nx + (ship->y - object->y) * ny;
      const bool s1 = d - kPairBeamHalfWidth >= 0.0f;
      const bool s2 = d + kPairBeamHalfWidth >= 0.0f;
      if (s0 == s1 && s0 == s2) return;
      const float t = (ship->x - object->x) * ux + (ship->y - object->y) * uy;
      if (t < 0.0f) return;
      const float t2 = (ship->x - bo.x) * ux + (ship->y - bo.y) * uy;
      if (t2 > 0.0f) return;
      crosser = ship;
    });
    // Runs after the walk over the ships, so a pair crossed by several at once credits only the
    // first in the list.
    if (crosser) Crossed(ctx, a, b, crosser);
  });
}

VOS_GUEST_FUNCTION(EnemyType15::Construct);
VOS_GUEST_FUNCTION(EnemyType15::Destruct);
VOS_GUEST_FUNCTION(EnemyType15::DeletingDestructor);
VOS_GUEST_FUNCTION(EnemyType15::Draw);
VOS_GUEST_FUNCTION(EnemyType15::Update);
VOS_GUEST_FUNCTION(EnemyType15::OnArenaEdge);
VOS_GUEST_FUNCTION(EnemyType15::GetModelTransform);
VOS_GUEST_FUNCTION(EnemyType15::OnHit);
VOS_GUEST_FUNCTION(EnemyType15::OnDestroyed);
VOS_GUEST_FUNCTION(EnemyType15::ReleasePartner);
VOS_GUEST_FUNCTION(EnemyType15::DrawAll);
VOS_GUEST_FUNCTION(EnemyType15::UpdateAll);

// The linked pair's beams turn bullets back: the bullet's step across a leader's beam (between the two members'
// positions before and after their update) puts it back on the near side, reflected, and the beam flashes.
void ReflectBulletOffBeams(Bullet* self) {
  WorldObject* o = &self->base;
  const float sx = self->prev_x, sy = self->prev_y, tx = o->x, ty = o->y;
  bool reflected = false;
  ForEachInList(kListEnemyType15, [&](WorldObject* object) {
    if (reflected) return;
    auto* p = reinterpret_cast<EnemyType15*>(object);
    if (object->Has(kFlagDead | kFlagMaterialising) || p->is_leader == 0 || !p->partner) return;
    EnemyType15* q = p->partner.get();
    const float pex = q->prev_x - p->prev_x, pey = q->prev_y - p->prev_y;
    const float ex = q->base.base.x - object->x, ey = q->base.base.y - object->y;
    if (!(pex * pex + pey * pey >= 1.0f) || !(ex * ex + ey * ey >= 1.0f)) return;
    // The old point is tested against the old beam and the new point against the new one, so a
    // beam sweeping over a slow bullet counts too.
    const float s1 = Cross(sx - p->prev_x, sy - p->prev_y, pex, pey);
    const float s2 = Cross(tx - object->x, ty - object->y, ex, ey);
    if ((s1 < 0.0f) == (s2 < 0.0f)) return;
    const float rx = tx - sx, ry = ty - sy;
    // Finds where the line of the bullet's step meets the current beam, as a fraction from the
    // leader: (70, 5) to (70, -3) across (0, 0) to (140, 0) gives 0.5. A parallel step divides by
    // zero, and the infinity or NaN fails the negated test below.
    const float u = Cross(sx - object->x, sy - object->y, rx, ry) / Cross(ex, ey, rx, ry);
    if (!(u >= 0.0f && u <= 1.0f)) return;
    const float len = std::sqrt(ex * ex + ey * ey);
    float nx = ey / len, ny = -ex / len;
    // The normal must point to the side the bullet came from, and unflipped it points to the side
    // where s1 is positive.
    if (s1 < 0.0f) {
      nx = -nx;
      ny = -ny;
    }
    const float cx = object->x + u * ex, cy = object->y + u * ey;
    o->x = cx + kBulletRadius * nx;
    o->y = cy + kBulletRadius * ny;
    const float vn = o->vx * nx + o->vy * ny;
    // kBulletRadius is the reflection factor here as well as the offset above. Only a value of 2
    // gives a true mirror, so changing it alters the rebound.
    o->vx = o->vx - kBulletRadius * vn * nx;
    o->vy = o->vy - kBulletRadius * vn * ny;
    o->angle = float(std::atan2(double(float(o->vy)), double(float(o->vx))));
    p->beam_flash = 1.0f;
    self->edge_hit = 0;  // saved from the edge it touched this frame
    RicochetCue(g_beam_ricochet_tick.get(), g_beam_ricochet_toggle.get(), kCueBeamRicochetA, kCueBeamRicochetB);
    reflected = true;
  });
}

void UpdateBullets(vos::PPCContext& ctx) {
  ForEachInList(kListBullets, [&](WorldObject* object) {
    if (object->Has(kFlagDead)) return;
    auto* bullet = reinterpret_cast<Bullet*>(object);
    // The rebound comes first, so that CheckHits works with the corrected position and the cleared
    // edge_hit.
    ReflectBulletOffBeams(bullet);
    Bullet::CheckHits(ctx, bullet);
  });
}

VOS_GUEST_FUNCTION_NAMED("Bullet::ReflectOffBeams", ReflectBulletOffBeams);
VOS_GUEST_FUNCTION(UpdateBullets);

}  // namespace ozu
