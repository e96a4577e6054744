// The zones of game mode 5: circles of the arena that a ship must overlap to fire, and outside which ships claim
// drops. A zone waits until a ship enters it, then counts down its life while its colour turns from blue through
// green to red, makes its replacement elsewhere, shrinks and goes. While g_zone_repels_entities is set, zones
// push overlapping non-player entities out to their rim.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "entities/entity.h"
#include "foundation/registered_variable.h"

namespace ozu {

enum ZoneState : int32_t {
  kZoneWaiting = 0,
  kZoneEntered = 1,
  kZoneExpiring = 2,
  kZoneClosing = 3,
};

constexpr uint32_t kZoneBytes = 148;
constexpr int32_t kZoneOutlinePoints = 128;  // 64 segments of the unit circle
// Title constants. kZoneColourLevel is both the low colour level and the fraction a colour eases per frame.
constexpr float kZoneColourLevel = 0.1f;
constexpr float kZoneGrowRate = 2.0f;    // radius per second, times the full radius
constexpr float kZoneShrinkRate = 2.0f;
constexpr float kZonePushMargin = 40.0f;  // beyond the radius, covers the entities' own radii
constexpr float kZoneAngleStepA = 1.0f / 64.0f;
constexpr float kZoneAngleStepB = 6.2831855f;
// Placement: clearance factors (times the zone radius) from ships and zones, the ships' look-ahead in seconds.
constexpr float kZonePlayerClearance = 3.0f;
constexpr float kZoneZoneClearance = 2.5f;
constexpr float kZoneLookAhead = 0.5f;
constexpr int32_t kZonePlaceTries = 32;
constexpr int32_t kZonePlaceExclusions = 10;

struct ZoneEntity {
  /* 0x00 */ Entity base;
  /* 0x80 */ ListNode zone_node;  // list 14
  /* 0x8C */ be<int32_t> state;   // ZoneState
  /* 0x90 */ be<float> time_left;

  // ZoneEntity::ZoneEntity: list 14, radius 1.0, flags 0x400040, waiting, the shared outline, cue 54. The
  // caller allocates kZoneBytes.
  static ZoneEntity* Construct(ZoneEntity* self, const be<float>* position);
  static void Destruct(ZoneEntity* self);
  static uint32_t DeletingDestructor(ZoneEntity* self, uint32_t options);
  static void Update(ZoneEntity* self);  // 3
  // Kills the zone at once: no score, burst or drop.
  static void Remove(ZoneEntity* self);  // 9
  static void DrawCustom(vos::PPCContext& ctx, ZoneEntity* self);  // 2
  // A free centre for a new zone into out (also returned): clear of the live ships' predicted positions and the
  // zones on list 14, inside the arena inset by the zone radius; the 32nd candidate stands in a crowded arena.
  static be<float>* Place(be<float>* out);
};
static_assert(offsetof(ZoneEntity, zone_node) == 128);
static_assert(offsetof(ZoneEntity, state) == 140);
static_assert(offsetof(ZoneEntity, time_left) == 144);
static_assert(sizeof(ZoneEntity) == kZoneBytes);

extern vos::GuestVTable kZoneEntityVTable;

using ZoneOutline = std::array<be<float>, 2 * kZoneOutlinePoints>;
extern vos::GuestGlobal<ZoneOutline> g_zone_outline;
extern vos::GuestGlobal<uint8_t> g_zone_outline_ready;
// Seconds a zone lasts once entered.
extern vos::GuestGlobal<FloatRangeVariable> g_zone_lifetime;
// Read by nothing.
extern vos::GuestGlobal<IntRangeVariable> g_zone_unused_int;

}  // namespace ozu
