/*
 * Runs the drops that deaths leave behind, from payout to pickup. DropCollectibles, installed in
 * the kill hook, turns a death into a budget and spawns drops until it is spent.
 * CollectNearPlayers claims drops for ships through owner_player, pulls them in and collects them
 * on touch, while Update ages, blinks and slows them and lets unclaimed ones expire.
 * InitDropTables must have filled the value and outline tables before a drop is spawned. The
 * random choices come from g_random, so adding or reordering draws changes what follows.
 */
#include "pickups/collectible.h"

#include <cmath>

#include "cue/cue_playback.h"
#include "draw/glow_lines.h"
#include "draw/grouped_number.h"
#include "draw/shape_models.h"
#include "draw/video_mode.h"
#include "effects/popup_texts.h"
#include "enemies_a/tunables.h"
#include "entities/enemy_kinds.h"
#include "entities/entity_lists.h"
#include "entities/game_events.h"
#include "entities/player_records.h"
#include "entities/player_ship.h"
#include "foundation/random.h"
#include "foundation/random_spawn_position.h"
#include "foundation/shared_routines.h"
#include "pickups/zone_entity.h"
#include "state/game_object.h"
#include "text/string_table.h"
#include "vos/crt/printf.h"
#include "vos/crt/startup.h"
#include "vos/kernel/system_library.h"
#include "vos/memory/guest_heap.h"

namespace ozu {

using vos::GuestEntry;

namespace {
constexpr uint32_t kCueCollectA = 72;
constexpr uint32_t kCueCollectB = 71;
constexpr int32_t kMilestoneText = 121;
constexpr float kGlowSize = 10.0f;
constexpr float kGlowSizeMax = 100.0f;
constexpr int32_t kEligibleShips = 4;
// Larger values sit higher in the table, so a big budget tends to pay out in big drops.
constexpr int32_t kDropValueData[kDropValueCount] = {1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 5, 5, 5, 5, 10, 10, 10, 10};
// Every value pays at least 1, so a death's payout loop always ends.
constexpr bool AllPositive() {
  for (int32_t v : kDropValueData)
    if (v < 1) return false;
  return true;
}
static_assert(AllPositive());
// The outlines: pairs of points, one segment each. Values 1 and 2 a diamond, 5 and 10 a twelve-sided ring, any
// other value a triangle.
constexpr int32_t kOutline6Points = 6;
constexpr int32_t kOutline8Points = 8;
constexpr int32_t kOutline24Points = 24;
constexpr float kOutlineRadius = 6.0f;
VOS_GUEST_TEXT(kDropNumberFormat, "%s");
VOS_GUEST_TEXT(kDropMilestoneFormat, "%s %s");
}  // namespace

VOS_GUEST_GLOBAL(DropValueTable, g_drop_values);
VOS_GUEST_GLOBAL(uint8_t, g_collect_cue_toggle);
VOS_GUEST_GLOBAL(be<uint32_t>, g_last_collect_tick);
static_assert(std::tuple_size_v<DropOutline6> == 2 * kOutline6Points);
static_assert(std::tuple_size_v<DropOutline8> == 2 * kOutline8Points);
static_assert(std::tuple_size_v<DropOutline24> == 2 * kOutline24Points);
VOS_GUEST_GLOBAL(DropOutline6, g_drop_outline6);
VOS_GUEST_GLOBAL(DropOutline8, g_drop_outline8);
VOS_GUEST_GLOBAL(DropOutline24, g_drop_outline24);

namespace {

// A closed polygon of `sides` corners as segments (corner i to corner i + 1), starting on +x.
template <size_t N>
void FillPolygon(std::array<be<float>, N>& out, int32_t sides, float radius) {
  // Each segment takes four floats, x and y of both ends: with 4 sides and radius 6 the first runs
  // from (6, 0) to about (0, 6). The array must hold at least 4 * sides floats.
  const double step = 6.283185307179586 / sides;
  for (int32_t i = 0; i < sides; ++i) {
    out[size_t(4 * i + 0)] = float(radius * std::cos(step * i));
    out[size_t(4 * i + 1)] = float(radius * std::sin(step * i));
    out[size_t(4 * i + 2)] = float(radius * std::cos(step * (i + 1)));
    out[size_t(4 * i + 3)] = float(radius * std::sin(step * (i + 1)));
  }
}

// The title's initialised data of the drops.
void InitDropTables() {
  for (int32_t i = 0; i < kDropValueCount; ++i) (*g_drop_values)[size_t(i)] = kDropValueData[i];
  FillPolygon(*g_drop_outline6, kOutline6Points / 2, kOutlineRadius);
  FillPolygon(*g_drop_outline8, kOutline8Points / 2, kOutlineRadius);
  FillPolygon(*g_drop_outline24, kOutline24Points / 2, kOutlineRadius);
}

// A u32 draw of g_random in [0, 1).
float UnitDraw() { return float(RandomGenerator::Next(g_random.get())) * kRandomFloatScale; }

// A field of another class's record, by its offset (the drop rule reads two of them).
int32_t RecordWord(const WorldObject* object, uint32_t offset) {
  // Valid only for an object whose kind keeps a 32-bit big-endian word at this offset, so callers
  // test the kind first.
  return vos::LoadBE<int32_t>(reinterpret_cast<const uint8_t*>(object) + offset);
}

void PlayCollectCue() {
  const uint32_t now = vos::kernel::ReadTickCount();
  // Unsigned subtraction stays right when the tick counter wraps: 5 minus 0xFFFFFFFB gives 10. A
  // pickup inside the spacing is silent and changes neither tick nor toggle, so the two cues still
  // alternate.
  if (now - uint32_t(*g_last_collect_tick) < kCollectCueSpacingMs) return;
  PlaySoundCue(*g_collect_cue_toggle == 0 ? kCueCollectA : kCueCollectB);
  *g_last_collect_tick = now;
  *g_collect_cue_toggle = *g_collect_cue_toggle == 0 ? 1 : 0;
}

}  // namespace

VOS_GUEST_FUNCTION(InitDropTables);
VOS_STATIC_INITIALIZER("09.pickups.collectible.0", InitDropTables);
OZU_FLOAT_RANGE_VARIABLE("09.pickups.collectible.1", g_drop_glow_size, "CollectibleGlowSize", kGlowSize, 0.0f,
                         kGlowSizeMax);

VOS_GUEST_VTABLE(kCollectibleVTable,
                 &GuestEntry<&Collectible::DeletingDestructor>,  // 0
                 &GuestEntry<&Collectible::DrawOutline>,         // 1
                 &GuestEntry<&Collectible::DrawGlow>,            // 2
                 &GuestEntry<&Collectible::Update>,              // 3
                 &GuestEntry<&EmptyFunction>,                    // 4
                 &GuestEntry<&Collectible::OnArenaEdge>,         // 5
                 &GuestEntry<&Collectible::Collect>);            // 6

Collectible* Collectible::Construct(Collectible* self, const be<float>* position, int32_t value) {
  WorldObject& o = self->base;
  WorldObject::Construct(&o, position, kKindCollectible);
  o.vtable = kCollectibleVTable.guest();
  self->drop_node.owner = &o;
  ListNode::LinkAtTail(&self->drop_node, EntityListHead(kListCollectibles));
  self->drop_value = value;
  self->drop_hidden = 0;
  o.flags |= 0x01001400u;
  o.angle = UnitDraw() * kDropAngleRange;
  be<float> drift[2];
  RandomSpawnPosition(drift, g_random.get(), kDropDriftHalfSize);
  o.vx = drift[0];
  o.vy = drift[1];
  const int32_t mode = g_game_object->rules.mode;
  self->drop_lifetime = mode == 5 ? kDropLifetimeMode5 : mode == 4 ? kDropLifetimeMode4 : kDropLifetime;
  const Vector4Variable& colour = *g_collectible_colour;
  // Two copies: the base colour is what DrawOutline draws and the blink zeroes, and drop_colour is
  // what it is restored from.
  for (int i = 0; i < 4; ++i) {
    o.colour[i] = colour.value[i];
    self->drop_colour[i] = colour.value[i];
  }
  o.scale_x = kDropScaleBase + UnitDraw() * kDropScaleSpread;
  o.radius = kDropRadius;
  o.scale_y = kDropScaleBase + UnitDraw() * kDropScaleSpread;
  // A random starting age below 0.5 keeps drops of one death from blinking and expiring in step.
  self->drop_age = 0.5f * UnitDraw();
  float size = kDropScaleBase;
  uint32_t points = g_drop_outline6.guest(), count = kOutline6Points;
  switch (value) {
    case 1:
      size = kDropSizeValue1, points = g_drop_outline8.guest(), count = kOutline8Points;
      break;
    case 2:
      size = kDropSizeValue2, points = g_drop_outline8.guest(), count = kOutline8Points;
      break;
    case 5:
      size = 1.0f, points = g_drop_outline24.guest(), count = kOutline24Points;
      break;
    case 10:
      size = kDropSizeValue10, points = g_drop_outline24.guest(), count = kOutline24Points;
      break;
    default:
      break;
  }
  if (value != 5) {
    o.scale_x = o.scale_x * size;
    o.scale_y = o.scale_y * size;
  }
  o.line_count = count;
  o.line_points = points;
  return self;
}

void Collectible::Destruct(Collectible* self) {
  self->base.vtable = kCollectibleVTable.guest();
  // The node has to leave the collectibles list before the memory goes, or a later walk would
  // follow a dangling link.
  ListNode::Unlink(&self->drop_node);
  WorldObject::Destruct(&self->base);
}

uint32_t Collectible::DeletingDestructor(Collectible* self, uint32_t options) {
  Destruct(self);
  const uint32_t address = vos::HostToGuest(self);
  if (options & 1) vos::GuestDelete(address);
  return address;
}

void Collectible::Update(Collectible* self) {
  WorldObject& o = self->base;
  const float dt = *g_frame_delta;
  const float age = self->drop_age + dt;
  self->drop_age = age;
  const float lifetime = self->drop_lifetime;
  const bool claimed = o.owner_player != 0u;
  // Only an unclaimed drop expires; one being pulled to a ship lives on past its lifetime.
  if (!(age < lifetime) && !claimed) {
    EntityManager::Kill(&o);
    return;
  }
  // The last 1.0 of the lifetime blinks. Colours change only when the phase has crossed 0.5, with
  // drop_hidden remembering the side; a claim ends the blinking and restores the colour.
  if (!(age < lifetime - 1.0f)) {
    if (claimed) {
      for (int i = 0; i < 4; ++i) o.colour[i] = self->drop_colour[i];
      self->drop_hidden = 0;
    } else {
      const double phase = std::fmod(double(age * kDropBlinkRate), kDropBlinkPeriod);
      if (self->drop_hidden == 0 && phase > 0.5) {
        for (int i = 0; i < 4; ++i) o.colour[i] = 0.0f;
        self->drop_hidden = 1;
      } else if (self->drop_hidden == 1 && phase < 0.5) {
        for (int i = 0; i < 4; ++i) o.colour[i] = self->drop_colour[i];
        self->drop_hidden = 0;
      }
    }
  }
  // Slowing stops once the squared speed is down to the limit, so a drop keeps a slow drift. The
  // factor applies per call and is not scaled by the frame time.
  if (o.vx * o.vx + o.vy * o.vy > kDropRestSpeedSquared) {
    o.vx = o.vx * kDropFriction;
    o.vy = o.vy * kDropFriction;
  }
  o.angle = std::fma(dt, kDropSpinRate, float(o.angle));
  PushOutOfZones(self, 1.0f);
}

// The arena test has put the drop back inside; it leaves the edge as a reflection.
void Collectible::OnArenaEdge(Collectible* self, const be<float>* normal) {
  WorldObject& o = self->base;
  const float nx = normal[0], ny = normal[1];
  // Negative d means the drop moves against the normal, which must have length 1. Velocity (-3, 1)
  // and normal (1, 0) give d = -3 and a result of (3, 1). Without the test, a drop already leaving
  // the edge would be turned back.
  const float d = o.vx * nx + o.vy * ny;
  if (!(d < 0.0f)) return;
  o.vx = o.vx - 2.0f * d * nx;
  o.vy = o.vy - 2.0f * d * ny;
}

void Collectible::PushOutOfZones(Collectible* self, float strength) {
  WorldObject& o = self->base;
  ForEachInList(kListZones, [&](WorldObject* zone) {
    const float reach = zone->radius + o.radius;
    const float dx = zone->x - o.x, dy = zone->y - o.y;
    const float d2 = dx * dx + dy * dy;
    if (!(reach * reach > d2)) return;
    // Near the zone's centre there is no useful direction and dividing by d could blow up, so a
    // random kick moves the drop. The return ends only this zone's turn; the others still apply.
    if (d2 < kDropZoneNudgeSquared) {
      be<float> nudge[2];
      RandomSpawnPosition(nudge, g_random.get(), 1.0f);
      o.vx = o.vx + nudge[0];
      o.vy = o.vy + nudge[1];
      return;
    }
    const float d = std::sqrt(d2);
    // The push grows with the overlap: reach 50, distance 40 and strength 1 add a speed of 10
    // directly away from the zone.
    const float a = strength * (reach - d);
    o.vx = o.vx - dx * a / d;
    o.vy = o.vy - dy * a / d;
  });
}

void Collectible::Collect(Collectible* self, WorldObject* ship) {
  WorldObject& o = self->base;
  // CollectNearPlayers rejects ships in zones only when it makes a new claim, so a ship can still
  // arrive here from inside one. The drop is then killed without value, cue or popup.
  if (IsInsideAnyZone(&ship->x, ship->radius) == 0) {
    const int32_t value = self->drop_value;
    const int32_t colour = AsPlayerShip(ship)->player_number;
    if (ScoreRecord* stats = PlayerStatsOf(AsPlayerShip(ship)->slot)) {
      // The slot's collected total is the score multiplier; next_multiplier_milestone its next milestone.
      const int32_t total = int32_t(uint32_t(int32_t(stats->multiplier)) + uint32_t(value));
      // The sum is made in unsigned arithmetic, so an overflow wraps instead of being undefined.
      // It is stored before the announcement, so a read of the multiplier during that call finds
      // the new total.
      stats->multiplier = total;
      AnnounceCollected(value);
      const int32_t milestone = stats->next_multiplier_milestone;
      if (total < milestone) {
        const be<float> at[2] = {o.x, o.y};
        vos::crt::ValueArgs text{vos::HostToGuest(FormatGroupedNumber(total))};
        PopupTexts::AddNumberWith(at, kDropNumberPopupScale, colour, kDropNumberFormat.host(), text);
      } else {
        const char* number = FormatGroupedNumber(milestone);
        const be<float> at[2] = {o.x, o.y + kDropMilestoneLift};
        vos::crt::ValueArgs texts{vos::HostToGuest(StringTable::Get(kMilestoneText)), vos::HostToGuest(number)};
        PopupTexts::AddWith(at, kDropMilestonePopupTime, colour, kDropMilestoneFormat.host(), texts);
        // One milestone is passed per pickup, and the popup shows the milestone, not the total. A
        // total of 103 against 100 shows 100 and sets 150.
        const int32_t step = milestone < 100 ? 10 : milestone < 1000 ? 50 : 100;
        stats->next_multiplier_milestone = milestone + step;
      }
    } else {
      AnnounceCollected(value);
    }
    PlayCollectCue();
  }
  o.vx = 0.0f;
  o.vy = 0.0f;
  EntityManager::Kill(&o);
}

void Collectible::DrawOutline(Collectible* self) {
  const WorldObject& o = self->base;
  const be<float> position[2] = {o.x, o.y};
  const be<float> scale[2] = {o.scale_x, o.scale_y};
  const ColourRecord colour{o.colour[0], o.colour[1], o.colour[2], o.colour[3]};
  DrawTransformedLinesLayerB(position, o.angle, scale, &colour, vos::GuestToHost<const be<float>>(o.line_points),
                             int32_t(uint32_t(o.line_count)));
}

void Collectible::DrawGlow(Collectible* self) {
  // The blink zeroes the outline's colour, but the glow has a colour of its own, so it needs the
  // flag to disappear too.
  if (self->drop_hidden == 1) return;
  const be<float>* c = g_collectible_glow_colour->value;
  const be<float> centre[4] = {self->base.x, self->base.y, 0.0f, 1.0f};
  // The colour is multiplied by its alpha up front: (1, 0.5, 0, 0.5) becomes (0.5, 0.25, 0) with
  // alpha 1.
  const ColourRecord colour{c[0] * c[3], c[1] * c[3], c[2] * c[3], 1.0f};
  DrawGlowSprite(centre, 0, &colour, g_drop_glow_size->value);
}

int32_t Collectible::ChooseValue(int32_t remaining) {
  if (remaining <= 0) return 1;
  // Starts at a random entry and walks down to the first value that fits, which relies on the
  // table rising. With 4 remaining, a start on a 10, 5 or 2 ends at 2, so 13 of the 19 entries
  // give 2 and 6 give 1.
  int32_t i = int32_t(RandomGenerator::Next(g_random.get()) % uint32_t(kDropValueCount));
  for (; i >= 0; --i) {
    const int32_t value = (*g_drop_values)[size_t(i)];
    if (value <= remaining) return value;
  }
  return 1;
}

int32_t SpawnCollectible(const EntityMessage*, WorldObject* source, int32_t budget) {
  const int32_t value = Collectible::ChooseValue(budget);
  const uint32_t memory = vos::GuestNew(kCollectibleBytes);
  // The value is returned even when no memory is available, so the budget in DropCollectibles
  // still shrinks and its loop ends.
  if (!memory) return value;
  Collectible* drop = Collectible::Construct(vos::GuestToHost<Collectible>(memory), &source->x, value);
  WorldObject& o = drop->base;
  be<float> v[2];
  // Redraws until the velocity lies inside the rest-speed circle, where Update applies no
  // friction. The half size must leave that circle reachable, or the loop does not end.
  do {
    RandomSpawnPosition(v, g_random.get(), kDropSpawnSpeedHalfSize);
  } while (!(float(v[0]) * float(v[0]) + float(v[1]) * float(v[1]) < kDropRestSpeedSquared));
  float vx = v[0], vy = v[1];
  if (source->kind == kKindPlayerShip) {
    drop->drop_lifetime = drop->drop_lifetime * kDropShipLifetimeFactor;
    vx = vx * kDropShipSpeedFactor;
    vy = vy * kDropShipSpeedFactor;
  }
  be<float> offset[2];
  RandomSpawnPosition(offset, g_random.get(), kDropScatterHalfSize);
  o.x = o.x + offset[0];
  o.y = o.y + offset[1];
  o.vx = vx;
  o.vy = vy;
  return value;
}

int32_t DropBudget(const EntityMessage* message, const WorldObject* victim) {
  const int32_t code = message->code;
  if (code == kMessageScreenClear || code == kMessagePlayerContact) return 0;
  const int32_t kind = victim->kind;
  int32_t budget = 0;
  switch (kind) {
    case 2: case 6: case 18: case 31: case 33: case 36: case 37:
      budget = 2;
      break;
    case 19: case 24: case 26: case 27:
      budget = 3;
      break;
    case 11: case 20:
      budget = 8;
      break;
    case 22:
      budget = 4;
      break;
    case 4: case 10: case 12: case 13:
      budget = 1;
      break;
    case 3: {  // EnemyType4: by what it absorbed
      // The word is clamped to 0..12, so the budget runs from 5 to 41; a 4 gives 17.
      int32_t n = RecordWord(victim, 156);
      n = n < 0 ? 0 : n > 12 ? 12 : n;
      budget = 3 * n + 5;
      break;
    }
    case 14:  // EnemyType7 segments: every fourth by index
      budget = RecordWord(victim, 156) % 4 == 0 ? 1 : 0;
      break;
    case 9:
      budget = code == kMessageBulletHit ? 0 : 2;
      break;
    default:
      break;
  }
  // Modes 3 and 4 ignore the budget found above, so even a kind with 0 pays there; the two codes
  // rejected at the top still pay nothing. Kind 22 pays 4 by default, 8 in mode 5 and 2 in mode 4.
  switch (int32_t(g_game_object->rules.mode)) {
    case 3:
      return kind == 22 ? 4 : 1;
    case 4:
      return kind == 24 ? 1 : 2;
    case 5:
      return budget * 2;
    default:
      return budget;
  }
}

void DropCollectibles(const EntityMessage* message, WorldObject* victim) {
  if (!message) return;
  // ChooseValue stays within what remains, so the budget is spent exactly: 8 may go as 5, 2 and 1.
  int32_t remaining = DropBudget(message, victim);
  while (remaining > 0) remaining -= SpawnCollectible(message, victim, remaining);
}

void CollectNearPlayers(vos::PPCContext& ctx) {
  WorldObject* eligible[kEligibleShips];
  int32_t count = 0;
  for (ListNode* node = EntityListHead(kListPlayerShips)->next.get(); node->owner; node = node->next.get()) {
    WorldObject* ship = node->owner.get();
    if (ship->Has(kFlagDead) || IsInsideAnyZone(&ship->x, ship->radius) != 0) continue;
    if (count == kEligibleShips) break;
    eligible[count++] = ship;
  }
  const float range = g_collectible_pickup_range->value;
  ForEachInList(kListCollectibles, [&](WorldObject* drop) {
    if (drop->Has(kFlagDead)) return;
    // A claim holds while its owner is a player ship, with no new range or zone test; otherwise it
    // is cleared and the nearest eligible ship is sought.
    WorldObject* ship = drop->owner_player.get();
    if (!ship || ship->kind != kKindPlayerShip) {
      drop->owner_player = 0u;
      ship = nullptr;
      float best = 0.0f;
      for (int32_t i = 0; i < count; ++i) {
        WorldObject* s = eligible[i];
        float reach = s->radius + drop->radius + range;
        if (AsPlayerShip(s)->pickup_timer > 0.0f) reach = reach * kDropBoostedReach;
        const float dx = s->x - drop->x, dy = s->y - drop->y;
        const float d2 = dx * dx + dy * dy;
        if (d2 < reach * reach && (!ship || d2 < best)) {
          ship = s;
          best = d2;
        }
      }
    }
    if (!ship) return;
    // The claim also keeps Update from expiring or blinking the drop.
    drop->owner_player = ship;
    const float dx = ship->x - drop->x, dy = ship->y - drop->y;
    const float d2 = dx * dx + dy * dy;
    const float touch = ship->radius + drop->radius;
    if (touch * touch > d2) {
      // The arguments are those of Collect, which kills the drop, so the homing below is skipped.
      vos::CallGuest(ctx, VirtualFunction(drop, EntitySlot::kGetCustomMatrix), vos::HostToGuest(drop),
                     vos::HostToGuest(ship));
      return;
    }
    // Past the touch test d is at least the sum of the radii, so with positive radii the division
    // is not by zero.
    const float d = std::sqrt(d2);
    drop->vx = drop->vx * kDropHomingDamping + (dx / d) * kDropHomingPull;
    drop->vy = drop->vy * kDropHomingDamping + (dy / d) * kDropHomingPull;
  });
}

VOS_GUEST_FUNCTION(Collectible::Construct);
VOS_GUEST_FUNCTION(Collectible::Destruct);
VOS_GUEST_FUNCTION(Collectible::DeletingDestructor);
VOS_GUEST_FUNCTION(Collectible::DrawOutline);
VOS_GUEST_FUNCTION(Collectible::DrawGlow);
VOS_GUEST_FUNCTION(Collectible::Update);
VOS_GUEST_FUNCTION(Collectible::OnArenaEdge);
VOS_GUEST_FUNCTION(Collectible::Collect);
VOS_GUEST_FUNCTION(Collectible::PushOutOfZones);
VOS_GUEST_FUNCTION(Collectible::ChooseValue);
VOS_GUEST_FUNCTION(SpawnCollectible);
VOS_GUEST_FUNCTION(DropCollectibles);

namespace {
const bool kDropsInstalled = g_kill_drops_hook.Install(&DropCollectibles);
}  // namespace
VOS_GUEST_FUNCTION(CollectNearPlayers);

}  // namespace ozu
