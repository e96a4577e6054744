// The player slots still in play, ordered by their place in the score ranking, with the only leader and the only
// trailer marked. The timed power-up drop helps the trailing slot; a power-up's reward depends on the standing of
// the slot that collects it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "entities/world_object.h"
#include "vos/base/byte_order.h"

namespace ozu {

enum SlotStanding : int32_t {
  kStandingLeader = 0,     // the only slot with the best place
  kStandingContested = 1,  // middle, tied, or the only slot in play
  kStandingTrailing = 2,   // the only slot with the worst place
};

// Filled by SortPlayerSlots; the caller sets count 0, slots and places -1 and standings 0 first (Init).
struct SlotOrder {
  /* 0x00 */ be<int32_t> count;
  /* 0x04 */ be<int32_t> slots[4];  // best place first
  /* 0x14 */ be<int32_t> places[4];
  /* 0x24 */ be<int32_t> standings[4];

  static void Init(SlotOrder* self);
};
static_assert(offsetof(SlotOrder, slots) == 4);
static_assert(offsetof(SlotOrder, places) == 20);
static_assert(offsetof(SlotOrder, standings) == 36);
static_assert(sizeof(SlotOrder) == 52);

void SortPlayerSlots(SlotOrder* order);
// The C library sort's comparison: the place of a's slot minus the place of b's (32-bit signed difference).
int32_t CompareSlotPlaces(const be<int32_t>* a, const be<int32_t>* b);
// The standing of the ship's slot; Contested when no slot is in play or the ship's slot is not among them.
int32_t GetSlotStanding(const WorldObject* ship);

}  // namespace ozu
