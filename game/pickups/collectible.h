// Collectible drops: what destroyed enemies (and ships) leave behind. A drop drifts, spins, bounces off the arena
// edge, is pushed out of zones, blinks through its last second and vanishes at the end of its life unless a
// player ship has claimed it. Each frame CollectNearPlayers lets the live ships outside every zone claim the
// drops in their reach, pulls claimed drops home and collects them on contact: the value goes to the slot's
// collected total (the score multiplier), with a popup, a milestone text and a collect cue.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "entities/entity.h"
#include "entities/world_object.h"
#include "foundation/registered_variable.h"

namespace ozu {

constexpr uint32_t kCollectibleBytes = 136;
constexpr int32_t kDropValueCount = 19;

// Title constants of the drops, by role.
constexpr float kDropDriftHalfSize = 20.0f;  // the constructor's random drift
constexpr float kDropLifetime = 3.0f;
constexpr float kDropLifetimeMode4 = 2.0f;
constexpr float kDropLifetimeMode5 = 4.0f;
constexpr float kDropScaleBase = 0.9f;
constexpr float kDropScaleSpread = 0.2f;
constexpr float kDropRadius = 4.0f;
constexpr float kDropSizeValue1 = 0.5f;
constexpr float kDropSizeValue2 = 0.7f;
constexpr float kDropSizeValue10 = 1.4f;
constexpr float kDropSpawnSpeedHalfSize = 150.0f;
constexpr float kDropRestSpeedSquared = 150.0f * 150.0f;  // spawn speeds stay below it; faster drops are damped
constexpr float kDropFriction = 0.9f;
constexpr float kDropShipLifetimeFactor = 2.0f;  // drops of a destroyed ship
constexpr float kDropShipSpeedFactor = 2.0f;
constexpr float kDropScatterHalfSize = 8.0f;
constexpr float kDropBoostedReach = 2.0f;
constexpr float kDropHomingDamping = 0.9f;
constexpr float kDropHomingPull = 40.0f;
constexpr float kDropZoneNudgeSquared = 1.0f;
constexpr float kDropNumberPopupScale = 1.0f;
constexpr float kDropMilestonePopupTime = 2.0f;
constexpr float kDropMilestoneLift = 20.0f;
constexpr float kDropBlinkRate = 8.0f;
constexpr double kDropBlinkPeriod = 1.0;
constexpr float kDropSpinRate = 3.0f;
constexpr float kDropAngleRange = 6.2831855f;
constexpr uint32_t kCollectCueSpacingMs = 35;

struct Collectible {
  /* 0x00 */ WorldObject base;  // owner_player: the ship that claimed the drop, 0 while free
  /* 0x5C */ ListNode drop_node;  // list 16
  /* 0x68 */ be<float> drop_age;
  /* 0x6C */ be<int32_t> drop_value;
  /* 0x70 */ uint8_t drop_hidden;  // 1 during an invisible blink phase
  /* 0x71 */ uint8_t pad_71[3];
  /* 0x74 */ be<float> drop_lifetime;
  /* 0x78 */ be<float> drop_colour[4];

  // Collectible::Collectible: list 0 and list 16, the value, flags 0x01001400, six draws of g_random (angle,
  // drift y and x, two scales, age), the lifetime by game mode, the colour and the outline by value.
  static Collectible* Construct(Collectible* self, const be<float>* position, int32_t value);
  static void Destruct(Collectible* self);
  static uint32_t DeletingDestructor(Collectible* self, uint32_t options);
  static void DrawOutline(Collectible* self);  // 1
  static void DrawGlow(Collectible* self);     // 2
  static void Update(Collectible* self);       // 3
  static void OnArenaEdge(Collectible* self, const be<float>* normal);  // 5
  static void Collect(Collectible* self, WorldObject* ship);            // 6
  static void PushOutOfZones(Collectible* self, float strength);
  // The value of the next drop for a remaining budget: 1 for a budget of 0 or less (no draw), else the first
  // table entry at or below the budget walking down from a random index, 1 when none is.
  static int32_t ChooseValue(int32_t remaining);
};
static_assert(offsetof(Collectible, drop_node) == 92);
static_assert(offsetof(Collectible, drop_age) == 104);
static_assert(offsetof(Collectible, drop_value) == 108);
static_assert(offsetof(Collectible, drop_hidden) == 112);
static_assert(offsetof(Collectible, drop_lifetime) == 116);
static_assert(offsetof(Collectible, drop_colour) == 120);
static_assert(sizeof(Collectible) == kCollectibleBytes);

extern vos::GuestVTable kCollectibleVTable;

// One drop for a dying object at its position; returns its value, also when no memory was left for it.
int32_t SpawnCollectible(const EntityMessage* message, WorldObject* source, int32_t budget);
// The drops of a scoring death, by the dying object's kind and the game mode; nothing for codes 0 and 2.
void DropCollectibles(const EntityMessage* message, WorldObject* victim);
// The drops' budget of a death before the loop (0 or less: none).
int32_t DropBudget(const EntityMessage* message, const WorldObject* victim);
// The world update's pick-up pass, after the bullets and before the power-ups.
void CollectNearPlayers(vos::PPCContext& ctx);

// The outlines by value (pairs of points, one segment each).
using DropOutline6 = std::array<be<float>, 12>;
using DropOutline8 = std::array<be<float>, 16>;
using DropOutline24 = std::array<be<float>, 48>;
extern vos::GuestGlobal<DropOutline6> g_drop_outline6;
extern vos::GuestGlobal<DropOutline8> g_drop_outline8;
extern vos::GuestGlobal<DropOutline24> g_drop_outline24;
using DropValueTable = std::array<be<int32_t>, kDropValueCount>;
extern vos::GuestGlobal<DropValueTable> g_drop_values;
extern vos::GuestGlobal<uint8_t> g_collect_cue_toggle;
extern vos::GuestGlobal<be<uint32_t>> g_last_collect_tick;
// Size of a visible drop's glow sprite.
extern vos::GuestGlobal<FloatRangeVariable> g_drop_glow_size;

}  // namespace ozu
