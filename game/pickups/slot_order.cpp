#include "pickups/slot_order.h"

#include <algorithm>
#include <cstdlib>

#include "entities/player_records.h"
#include "entities/player_ship.h"
#include "state/game_object.h"

namespace ozu {

namespace {

// The slot's place is the rank that the score ranking keeps in the slot's record.
int32_t SlotPlace(int32_t slot) { return Rank(g_game_object->scores[slot]); }

bool SlotInPlay(const ScoreRecord& slot) {
  if (slot.lives > 0) return true;
  const int32_t members = std::min<int32_t>(slot.member_count, kMaxPlayers);
  for (int32_t m = 0; m < members; ++m) {
    // A member index outside the four records names no player, so it cannot keep the slot in play.
    const PlayerRecord* record = PlayerRecordOf(slot.members[m]);
    if (record && (record->ship != 0u || record->free_spawn != 0)) return true;
  }
  return false;
}

}  // namespace

void SlotOrder::Init(SlotOrder* self) {
  self->count = 0;
  for (int i = 0; i < 4; ++i) {
    self->slots[i] = -1;
    self->places[i] = -1;
    self->standings[i] = 0;
  }
}

int32_t CompareSlotPlaces(const be<int32_t>* a, const be<int32_t>* b) {
  return int32_t(uint32_t(SlotPlace(*a)) - uint32_t(SlotPlace(*b)));
}

void SortPlayerSlots(SlotOrder* order) {
  GameObject& game = *g_game_object;
  // The slot count is read anew for every slot; the record has room for four whatever it says.
  for (int32_t s = 0; s < game.score_count && s < kMaxPlayers; ++s) {
    if (!SlotInPlay(game.scores[s])) continue;
    order->slots[int32_t(order->count)] = s;
    order->count = order->count + 1;
  }
  const int32_t count = order->count;
  std::qsort(order->slots, size_t(count), sizeof(be<int32_t>), [](const void* a, const void* b) {
    return CompareSlotPlaces(static_cast<const be<int32_t>*>(a), static_cast<const be<int32_t>*>(b));
  });
  for (int32_t j = 0; j < count; ++j) order->places[j] = SlotPlace(order->slots[j]);
  if (count == 1) {
    order->standings[0] = kStandingContested;
    return;
  }
  for (int32_t k = 0; k + 1 < count; ++k) {
    if (order->places[k + 1] == order->places[k]) {
      order->standings[k] = kStandingContested;
      order->standings[k + 1] = kStandingContested;
    } else {
      order->standings[k] = k == 0 ? kStandingLeader : kStandingContested;
      if (k + 1 == count - 1) order->standings[k + 1] = kStandingTrailing;
    }
  }
}

int32_t GetSlotStanding(const WorldObject* ship) {
  SlotOrder order;
  SlotOrder::Init(&order);
  SortPlayerSlots(&order);
  const int32_t slot = reinterpret_cast<const PlayerShip*>(ship)->slot;
  for (int32_t j = 0; j < order.count; ++j)
    if (order.slots[j] == slot) return order.standings[j];
  return kStandingContested;
}

VOS_GUEST_FUNCTION(SortPlayerSlots);
VOS_GUEST_FUNCTION(CompareSlotPlaces);
VOS_GUEST_FUNCTION(GetSlotStanding);

}  // namespace ozu
