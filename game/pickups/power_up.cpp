/*
 * Runs the life of a pickup, from its random start through drift, attraction to a ship, collection
 * and reward, or a burst at the end of its age. UpdateAll decides who owns a power-up and steers
 * it by writing its velocity; Update then damps that velocity and turns the angle, and Draw and
 * both bursts build the model's frame from the two. OnCollected pays the fixed rewards itself and
 * passes the random kind to Collect, with the slot standing selecting the reward table.
 * InitPowerUpTables must have filled the shared outline and reward tables before a power-up is
 * built or a random reward drawn.
 */
#include "pickups/power_up.h"

#include <cmath>

#include "cue/cue_playback.h"
#include "draw/glow_lines.h"
#include "draw/shape_models.h"
#include "draw/video_mode.h"
#include "effects/colour_cycle.h"
#include "effects/effect_pool.h"
#include "effects/popup_texts.h"
#include "enemies_a/tunables.h"
#include "entities/blast.h"
#include "entities/enemy_kinds.h"
#include "entities/entity.h"
#include "entities/entity_lists.h"
#include "entities/game_events.h"
#include "entities/player_records.h"
#include "entities/player_ship.h"
#include "entities/spawn_placement.h"
#include "foundation/named_value_table.h"
#include "foundation/random.h"
#include "foundation/random_spawn_position.h"
#include "foundation/shared_routines.h"
#include "pickups/slot_order.h"
#include "state/game_object.h"
#include "text/string_table.h"
#include "vos/crt/printf.h"
#include "vos/crt/startup.h"
#include "vos/memory/guest_heap.h"

namespace ozu {

using vos::GuestEntry;

namespace {
constexpr char kPowerUpClassName[] = "powerup";
constexpr float kAttractRange = 60.0f;
constexpr float kAttractRangeMax = 500.0f;
constexpr int32_t kRewardFirstText = 169;  // reward n shows string 169 + n
constexpr uint32_t kRewardCues[8] = {0, 97, 98, 99, 100, 6, 101, 102};
constexpr int32_t kRewardRerolledInMode4 = 6;
// Leaders get help for themselves only; the trailing slot may also hold its rivals back or clear the arena.
constexpr int32_t kRewardData[16] = {1, 2, 4,                 // leader
                                     1, 2, 3, 4, 6,           // contested
                                     1, 3, 4, 5, 6, 7, 2, 5};  // trailing
constexpr float kOutlineRadius = 12.0f;
VOS_GUEST_TEXT(kRewardFormat, "%s");
}  // namespace

using PowerUpOutline = std::array<be<float>, 2 * kPowerUpOutlinePoints>;
VOS_GUEST_GLOBAL(PowerUpOutline, g_powerup_outline);
VOS_GUEST_GLOBAL(PowerUpRewardTables, g_power_up_reward_tables);

namespace {
// The title's initialised data: an octagon and the reward tables.
void InitPowerUpTables() {
  // Sixteen points make eight separate segments, so a step is an eighth of a turn, 45 degrees.
  // Each pass writes a start and an end point; segment 0 runs from (12, 0) to about (8.49, 8.49),
  // and segment 7 ends back at angle 2 pi, which closes the ring.
  const double step = 6.283185307179586 / (kPowerUpOutlinePoints / 2);
  PowerUpOutline& p = *g_powerup_outline;
  for (int32_t i = 0; i < kPowerUpOutlinePoints / 2; ++i) {
    p[size_t(4 * i + 0)] = float(kOutlineRadius * std::cos(step * i));
    p[size_t(4 * i + 1)] = float(kOutlineRadius * std::sin(step * i));
    p[size_t(4 * i + 2)] = float(kOutlineRadius * std::cos(step * (i + 1)));
    p[size_t(4 * i + 3)] = float(kOutlineRadius * std::sin(step * (i + 1)));
  }
  for (size_t i = 0; i < 16; ++i) (*g_power_up_reward_tables)[i] = kRewardData[i];
}
}  // namespace
VOS_GUEST_FUNCTION(InitPowerUpTables);
VOS_STATIC_INITIALIZER("09.pickups.power_up.0", InitPowerUpTables);
OZU_FLOAT_RANGE_VARIABLE("09.pickups.power_up.1", g_powerup_attract_range, "PowerUpAttractRange", kAttractRange,
                         0.0f, kAttractRangeMax);

// Entries are positional: their order here is the slot number a virtual call uses, so a method
// cannot move without its callers changing too.
VOS_GUEST_VTABLE(kPowerUpVTable,
                 &GuestEntry<&PowerUp::DeletingDestructor>,  // 0
                 &GuestEntry<&EmptyFunction>,                // 1 (never flagged for it)
                 &GuestEntry<&PowerUp::Draw>,                // 2
                 &GuestEntry<&PowerUp::Update>,              // 3
                 &GuestEntry<&EmptyFunction>,                // 4
                 &GuestEntry<&EmptyFunction>,                // 5
                 &GuestEntry<&PowerUp::OnCollected>);        // 6

namespace {

struct Resolved {
  const NamedRecord* record = nullptr;
  const ShapeRecord* model = nullptr;
};
// A set model implies a set record, so callers test only the model before dereferencing the
// record. Both stay null when the handle resolves to nothing, and drawing or bursting is then
// skipped.
Resolved ResolveShape(const PowerUp* self) {
  Resolved r;
  r.record = vos::GuestToHost<const NamedRecord>(self->shape_ref.Resolve());
  if (r.record) r.model = vos::GuestToHost<const ShapeRecord>(r.record->model.Resolve());
  return r;
}

// The model's frame at the power-up: the forward row along the velocity, the record's up, turned by the angle.
void ModelMatrix(Matrix* out, const PowerUp* self, const NamedRecord& record) {
  const WorldObject& o = self->base;
  const Vector4 position{o.x, o.y, 0.0f, 1.0f};
  // The constant depth keeps this row from becoming zero when the power-up stands still; it then
  // points straight along z.
  const Vector4 forward{o.vx, o.vy, kPowerUpForwardZ, 0.0f};
  const Vector4 up{record.up[0], record.up[1], record.up[2], 0.0f};
  const Vector4 axis{0.0f, 0.0f, 1.0f, 0.0f};
  Matrix frame, rotation;
  Matrix::Orthonormalize(&frame, &position, &forward, &up);
  Matrix::FromAngle(&rotation, &axis, o.angle);
  // The spin is the left factor, so it turns the model about its own z axis before the frame
  // orients and places it.
  MultiplyMatrix4(out, &rotation, &frame);
}

void Popup(WorldObject* ship, int32_t text_id) {
  const be<float> at[2] = {ship->x, ship->y};
  // The string travels as the argument of a plain "%s", so percent signs inside the localised text
  // are not read as format directives.
  vos::crt::ValueArgs text{vos::HostToGuest(StringTable::Get(text_id))};
  PopupTexts::AddWith(at, kPowerUpPopupTime, AsPlayerShip(ship)->player_number, kRewardFormat.host(), text);
}

}  // namespace

PowerUp* PowerUp::Construct(PowerUp* self, const be<float>* position, int32_t reward_kind) {
  WorldObject& o = self->base;
  WorldObject::Construct(&o, position, kKindPowerUp);
  // Set after the base constructor has run, so that virtual calls reach this type's entries.
  o.vtable = kPowerUpVTable.guest();
  self->powerup_node.owner = &o;
  ListNode::LinkAtTail(&self->powerup_node, EntityListHead(kListPowerUps));
  self->age = 0.0f;
  self->reward_kind = reward_kind;
  NamedValueTable::Find(&self->shape_ref, kPowerUpClassName);
  o.flags |= 0x1410u;
  // The angle is drawn before the drift. Both use the shared g_random, so swapping them would
  // change what every later draw yields for the same seed.
  o.angle = (float(RandomGenerator::Next(g_random.get())) * kRandomFloatScale) * kPowerUpAngleTurn;
  be<float> drift[2];
  RandomSpawnPosition(drift, g_random.get(), kPowerUpDriftHalfSize);
  o.vx = drift[0];
  o.vy = drift[1];
  o.colour[0] = kPowerUpColour[0];
  o.colour[1] = kPowerUpColour[1];
  o.colour[2] = 0.0f;
  o.colour[3] = kPowerUpColour[2];
  o.scale_x = 1.0f;
  o.scale_y = 1.0f;
  o.radius = kPowerUpRadius;
  // Counts points, not segments: two for each of the eight edges.
  o.line_count = uint32_t(kPowerUpOutlinePoints);
  o.line_points = g_powerup_outline.guest();
  return self;
}

void PowerUp::Destruct(PowerUp* self) {
  // Teardown mirrors construction: this type's list link goes first, while the object is still
  // whole, and the base part last.
  self->base.vtable = kPowerUpVTable.guest();
  ListNode::Unlink(&self->powerup_node);
  WorldObject::Destruct(&self->base);
}

uint32_t PowerUp::DeletingDestructor(PowerUp* self, uint32_t options) {
  Destruct(self);
  const uint32_t address = vos::HostToGuest(self);
  // Bit 0 of options asks for the memory to be freed as well; without it the object is only
  // destroyed and the caller keeps the storage.
  if (options & 1) vos::GuestDelete(address);
  return address;
}

void PowerUp::Update(PowerUp* self) {
  WorldObject& o = self->base;
  const float dt = *g_frame_delta;
  self->age = self->age + dt;
  // Expiry bursts the model in place with zero velocity and the colour left by the last Draw.
  // There is no return after the kill, so damping and spin still run once for the dying object.
  if (!(self->age < kPowerUpLifetime)) {
    const Resolved shape = ResolveShape(self);
    if (shape.model) {
      Matrix m;
      ModelMatrix(&m, self, *shape.record);
      const be<float> position[2] = {o.x, o.y};
      const be<float> still[2] = {0.0f, 0.0f};
      EffectPool::Spawn(&m, shape.model, position, still, 1.0f, o.colour);
    }
    EntityManager::Kill(&o);
  }
  // Applied per update, not scaled by the frame time, and only above a speed of 200: 300 becomes
  // 285, while 200 or less is left alone.
  if (o.vx * o.vx + o.vy * o.vy > kPowerUpDampingSpeedSquared) {
    o.vx = o.vx * kPowerUpDamping;
    o.vy = o.vy * kPowerUpDamping;
  }
  const float angle = float(o.angle) + dt * kPowerUpSpinRate;
  // Wraps the angle to within half a turn of zero by removing whole turns. An angle of 4.0 is
  // about 0.637 turns; the nearest whole turn is 1, leaving -0.363 turns, or about -2.28.
  const float c = angle * kPowerUpWrapIn;
  o.angle = kPowerUpWrapOut * (c - float(std::nearbyint(c)));
}

void PowerUp::Draw(PowerUp* self) {
  WorldObject& o = self->base;
  const Vector4 at{o.x, o.y, 0.0f, 1.0f};
  ColourRecord colour;
  CycleColour(&colour, &at, kPowerUpColourPhase + float(o.angle));
  // The cycled colour is stored in the object and not just drawn, because the model below and the
  // expiry and collection bursts read it from there.
  o.colour[0] = colour.red;
  o.colour[1] = colour.green;
  o.colour[2] = colour.blue;
  o.colour[3] = colour.alpha;
  const be<float> centre[4] = {o.x, o.y, 0.0f, 1.0f};
  DrawGlowSprite(centre, 0, &colour, kPowerUpGlowSize);
  const Resolved shape = ResolveShape(self);
  if (!shape.model) return;
  Matrix m;
  ModelMatrix(&m, self, *shape.record);
  if (!o.Has(kFlagMaterialising)) {
    DrawShapeModel(&m, shape.model, o.colour, 0);
    return;
  }
  // While materialising, two copies pulse in opposite directions: the first grows from 0 to 1, the
  // second is folded to shrink from 1 to 0. With a fade of 0.35 the first t is 0.7, giving scale
  // 1.35; the second is 1.7, folded to 0.3, giving scale 1.15. Alpha is multiplied by t, so copies
  // below 0.05 are skipped as nearly invisible.
  for (int i = 0; i < 2; ++i) {
    float t = std::fmod(float(o.fade) * kPowerUpPulseRate, kPowerUpPulsePeriod) + float(i);
    if (!(t < 1.0f)) t = kPowerUpPulseFold - t;
    if (t < kPowerUpPulseMinimum) continue;
    const float s = kPowerUpPulseBase + t * kPowerUpPulseSlope;
    Matrix scaled;
    Matrix scale{};
    scale.m[0] = s;
    scale.m[5] = s;
    scale.m[10] = s;
    scale.m[15] = 1.0f;
    MultiplyMatrix4(&scaled, &scale, &m);
    const be<float> tint[4] = {o.colour[0], o.colour[1], o.colour[2], o.colour[3] * t};
    DrawShapeModel(&scaled, shape.model, tint, 0);
  }
}

void PowerUp::UpdateAll(vos::PPCContext& ctx) {
  const float reach = g_powerup_attract_range->value;
  ForEachInList(kListPowerUps, [&](WorldObject* p) {
    if (p->Has(kFlagDead)) return;
    WorldObject* ship = p->owner_player.get();
    // An attached power-up keeps its ship and skips the range test, so it goes on following even
    // when the ship outruns the reach. Only a free one searches for the nearest ship.
    const bool attached = ship && ship->kind == kKindPlayerShip;
    if (!attached) {
      ship = FindNearestPlayer(p);
      if (!ship) {
        p->owner_player = 0u;
        return;
      }
    }
    const float touch = ship->radius + p->radius;
    const float dx = ship->x - p->x, dy = ship->y - p->y;
    const float d2 = dx * dx + dy * dy;
    // Compares squares to avoid a root. With the default reach of 60, the gap between the two rims
    // must be under 60 units.
    if (!attached && !(d2 < (touch + reach) * (touch + reach))) return;
    p->owner_player = ship;
    // Contact ends this power-up's turn, so the division below never sees a distance shorter than
    // the summed radii.
    if (d2 < touch * touch) {
      vos::CallGuest(ctx, VirtualFunction(p, EntitySlot::kGetCustomMatrix), vos::HostToGuest(p),
                     vos::HostToGuest(ship));
      return;
    }
    const float inverse = 1.0f / std::sqrt(d2);
    // Each pass keeps 0.9 of the velocity and adds 30 toward the ship. Alone, that settles at 30 /
    // (1 - 0.9) = 300 for a fixed direction; Update's damping above 200 holds it lower.
    p->vx = p->vx * kPowerUpPullDamping + (dx * inverse) * kPowerUpPullStrength;
    p->vy = p->vy * kPowerUpPullDamping + (dy * inverse) * kPowerUpPullStrength;
  });
}

void PowerUp::OnCollected(vos::PPCContext& ctx, PowerUp* self, WorldObject* ship) {
  WorldObject& o = self->base;
  // A power-up already killed must not pay out twice.
  if (o.Has(kFlagDead)) return;
  const int32_t kind = self->reward_kind;
  ScoreRecord* stats = PlayerStatsOf(AsPlayerShip(ship)->slot);
  if (kind < kPowerUpLife) {
    if (stats) {
      stats->bombs = stats->bombs + 1;
      stats->bomb_flash = 1.0f;
    }
  } else if (kind == kPowerUpLife) {
    if (stats) {
      stats->lives = stats->lives + 1;
      stats->life_flash = 1.0f;
    }
  } else if (kind == kPowerUpRandom) {
    Collect(ctx, ship, ChooseRewardCategory(ship));
  }
  // Stopping it first also changes the burst: ModelMatrix takes its forward row from the velocity,
  // so the model now faces along z instead of the flight direction.
  o.vx = 0.0f;
  o.vy = 0.0f;
  const Resolved shape = ResolveShape(self);
  if (shape.model) {
    be<float> centre[2] = {ship->x, ship->y};
    const float dx = ship->x - o.x, dy = ship->y - o.y;
    const float dist = std::sqrt(dx * dx + dy * dy);
    // The burst starts on the power-up's rim facing the ship: with the ship 20 units to the right,
    // 12 units to the right. When the centres nearly coincide there is no usable direction, and
    // the ship's own position serves.
    if (dist > kPowerUpSmallDistance) {
      const float inverse = 1.0f / dist;
      centre[0] = o.x + ((dx * inverse) * o.radius) * kPowerUpRimFactor;
      centre[1] = o.y + ((dy * inverse) * o.radius) * kPowerUpRimFactor;
    }
    Matrix m;
    ModelMatrix(&m, self, *shape.record);
    const be<float> velocity[2] = {ship->vx, ship->vy};
    EffectPool::Spawn(&m, shape.model, centre, velocity, 1.0f, o.colour);
  }
  EntityManager::Kill(&o);
}

int32_t PowerUp::ChooseRewardCategory(const WorldObject* ship) { return GetSlotStanding(ship); }

void PowerUp::Collect(vos::PPCContext& ctx, WorldObject* ship, int32_t category) {
  // The unsigned cast rejects negative categories along with those above 2.
  if (uint32_t(category) > 2u) return;
  const PowerUpRewardTables& tables = *g_power_up_reward_tables;
  int32_t first = 0;
  // Skips the tables before the wanted one. Category 2 gives first = 3 + 5 = 8 and n = 8, so draws
  // cover entries 8..15, where reward 5 stands twice and has two chances in eight.
  for (int32_t c = 0; c < category; ++c) first += kRewardTableSizes[c];
  const uint32_t n = uint32_t(kRewardTableSizes[category]);
  auto draw = [&] { return int32_t(tables[size_t(first) + RandomGenerator::Next(g_random.get()) % n]); };
  int32_t reward = draw();
  if (g_game_object->rules.mode == 4 && reward == kRewardRerolledInMode4) {
    // Redrawn until another reward comes up; a table of nothing else gives no reward rather than no end.
    bool other = false;
    for (uint32_t i = 0; i < n; ++i) other = other || tables[size_t(first) + i] != kRewardRerolledInMode4;
    if (!other) return;
    while (reward == kRewardRerolledInMode4) reward = draw();
  }
  if (reward < 1 || reward > 7) return;
  PlayerShip* collector = AsPlayerShip(ship);
  // Compares slots, not ships, so other ships sharing the collector's slot are spared. Timers are
  // set rather than added to: a repeat restores 10 seconds and never stacks to 20.
  auto rivals = [&](be<float> PlayerShip::*timer) {
    ForEachInList(kListPlayerShips, [&](WorldObject* other) {
      if (AsPlayerShip(other)->slot != collector->slot) AsPlayerShip(other)->*timer = kPowerUpRewardTime;
    });
  };
  switch (reward) {
    case 1:
      collector->speed_timer = kPowerUpRewardTime;
      break;
    case 2:
      collector->shield_grant_timer = kPowerUpRewardTime;
      break;
    case 3:
      rivals(&PlayerShip::slow_timer);
      break;
    case 4:
      collector->pickup_timer = kPowerUpRewardTime;
      break;
    case 5:
      // Without memory the blast is left out, but the cue, popup and announcement still follow.
      // This case returns by itself so that the shared popup and cue at the end do not play a
      // second time.
      if (uint32_t memory = vos::GuestNew(kBlastBytes))
        Blast::Construct(ctx, vos::GuestToHost<Blast>(memory), &ship->x, ship, kBlastBomb, kBombBlastMaxRadius,
                         kBombBlastGrowthRate);
      PlaySoundCue(kRewardCues[5]);
      Popup(ship, kRewardFirstText + 5);
      AnnounceBomb();
      return;
    case 6:
      collector->power_timer = kPowerUpRewardTime;
      break;
    case 7:
      rivals(&PlayerShip::freeze_timer);
      break;
  }
  Popup(ship, kRewardFirstText + reward);
  PlaySoundCue(kRewardCues[reward]);
}

void SpawnRewardPowerUp() {
  const uint32_t memory = vos::GuestNew(kPowerUpBytes);
  // With no memory nothing spawns, and no spawn point is picked.
  if (!memory) return;
  be<float> position[2];
  PickSpawnPointAwayFromPlayers(position, kPowerUpSpawnDistance);
  PowerUp::Construct(vos::GuestToHost<PowerUp>(memory), position, kPowerUpRandom);
}

VOS_GUEST_FUNCTION(PowerUp::Construct);
VOS_GUEST_FUNCTION(PowerUp::Destruct);
VOS_GUEST_FUNCTION(PowerUp::DeletingDestructor);
VOS_GUEST_FUNCTION(PowerUp::Draw);
VOS_GUEST_FUNCTION(PowerUp::Update);
VOS_GUEST_FUNCTION(PowerUp::OnCollected);
VOS_GUEST_FUNCTION(PowerUp::Collect);
VOS_GUEST_FUNCTION(PowerUp::ChooseRewardCategory);
VOS_GUEST_FUNCTION(PowerUp::UpdateAll);
VOS_GUEST_FUNCTION(SpawnRewardPowerUp);

}  // namespace ozu
