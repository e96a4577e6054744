/*
 * Holds the settings and progress of the four players, with two flags per slot and a reset
 * counter. Get clamps its player number, while Reset and the flag calls ignore one outside 0..3.
 * The mode queries look at the menu user's slot and go through the map functions, because a slot
 * stores modes by profile index and not by mode number.
 */
#include "state/player_slots.h"

#include <array>
#include <atomic>
#include <cstring>

#include "state/game_flow.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

VOS_GUEST_GLOBAL(PlayerSlotTable, g_player_slots);
VOS_GUEST_GLOBAL(SlotFlags, g_slot_unsaved);
VOS_GUEST_GLOBAL(SlotFlags, g_slot_synced);
VOS_GUEST_GLOBAL(SlotResults, g_profile_read_result);
VOS_GUEST_GLOBAL(uint8_t, g_profile_write_failed);
VOS_GUEST_GLOBAL(be<int32_t>, g_profile_write_failed_player);

namespace {
constexpr int32_t kModeToProfile[kProfileModes] = {1, 0, 5, 3, 2, 4};
// The inverse of kModeToProfile, so the two must change together: mode 2 maps to index 5, and
// index 5 maps back to mode 2.
constexpr int32_t kProfileToMode[kProfileModes] = {1, 0, 4, 3, 5, 2};
// Indexed and valued by profile index; -1 marks the start of the chain. Following it back from
// index 5 gives 3, 2, 0, 4, 1.
constexpr int32_t kProfilePredecessor[kProfileModes] = {4, -1, 0, 2, 1, 3};

// The unsigned cast turns a negative number into a huge one, so one comparison rejects both ends.
bool IsPlayer(int32_t player) { return uint32_t(player) < uint32_t(kPlayerSlots); }
int32_t SlotIndex(int32_t player) { return player < 0 ? 0 : player > 3 ? 3 : player; }
std::array<std::atomic<uint32_t>, kPlayerSlots> g_slot_resets{};
PlayerSlot* MenuUserSlot() { return PlayerSlots::Get(GameFlow::GetMenuUser()); }
}  // namespace

PlayerSlot* PlayerSlots::Get(int32_t player) { return &(*g_player_slots)[SlotIndex(player)]; }

void PlayerSlots::Reset(int32_t player) {
  if (!IsPlayer(player)) return;
  // The counter is atomic because other threads may read it, and it rises before the slot is
  // cleared.
  g_slot_resets[player].fetch_add(1);
  (*g_slot_unsaved)[player] = 0;
  (*g_slot_synced)[player] = 0;
  PlayerSlot* slot = Get(player);
  // Clears the records, badges and display option too; the fields set below are those whose reset
  // value is not zero.
  std::memset(slot, 0, sizeof(*slot));
  slot->option_flags = kResetOptionFlags;
  slot->sfx_volume = 1.0f;
  slot->music_volume = 1.0f;
  slot->unlock_mask = kResetUnlockMask;
}

// Clamps as Get does, so the count belongs to the slot that Get returns for the same number.
uint32_t PlayerSlots::Resets(int32_t player) { return g_slot_resets[SlotIndex(player)].load(); }

uint8_t PlayerSlots::GetFlagA(int32_t player) { return IsPlayer(player) ? (*g_slot_unsaved)[player] : 0; }
uint8_t PlayerSlots::GetFlagB(int32_t player) { return IsPlayer(player) ? (*g_slot_synced)[player] : 0; }
void PlayerSlots::SetFlagA(int32_t player) {
  if (IsPlayer(player)) (*g_slot_unsaved)[player] = 1;
}
void PlayerSlots::SetFlagB(int32_t player) {
  if (IsPlayer(player)) (*g_slot_synced)[player] = 1;
}

uint8_t PlayerSlots::IsModeUnlocked(int32_t mode) {
  // Mode 0 is open whatever the mask holds.
  if (mode == 0) return 1;
  int32_t index = ModeMapA(mode);
  if (index < 0) return 0;
  return (MenuUserSlot()->unlock_mask & ModeIndexToBit(index)) ? 1 : 0;
}

uint8_t PlayerSlots::IsModeNew(int32_t profile_index) {
  if (uint32_t(profile_index) >= uint32_t(kProfileModes)) return 0;
  // New means unlocked with a record still 0. Right after a reset, index 1 (mode 0) is new.
  return IsModeUnlocked(ModeMapAInverse(profile_index)) && MenuUserSlot()->mode_records[profile_index] == 0 ? 1 : 0;
}

int32_t ModeMapA(int32_t mode) { return uint32_t(mode) < uint32_t(kProfileModes) ? kModeToProfile[mode] : -1; }
int32_t ModeMapACopy(int32_t mode) { return ModeMapA(mode); }
int32_t ModeMapAInverse(int32_t profile_index) {
  return uint32_t(profile_index) < uint32_t(kProfileModes) ? kProfileToMode[profile_index] : -1;
}
int32_t ModeMapB(int32_t profile_index) {
  return uint32_t(profile_index) < uint32_t(kProfileModes) ? kProfilePredecessor[profile_index] : -1;
}
uint32_t ModeIndexToBit(int32_t profile_index) {
  // The range check also keeps the shift count valid; an outside index gives 0, which matches no
  // mask bit.
  return uint32_t(profile_index) < uint32_t(kProfileModes) ? 1u << profile_index : 0u;
}
int32_t ValidateModeIndex(int32_t mode) { return uint32_t(mode) < uint32_t(kProfileModes) ? mode : -1; }

VOS_GUEST_FUNCTION(PlayerSlots::Get);
VOS_GUEST_FUNCTION(PlayerSlots::Reset);
VOS_GUEST_FUNCTION(PlayerSlots::GetFlagA);
VOS_GUEST_FUNCTION(PlayerSlots::GetFlagB);
VOS_GUEST_FUNCTION(PlayerSlots::SetFlagA);
VOS_GUEST_FUNCTION(PlayerSlots::SetFlagB);
VOS_GUEST_FUNCTION(PlayerSlots::IsModeUnlocked);
VOS_GUEST_FUNCTION(PlayerSlots::IsModeNew);
VOS_GUEST_FUNCTION(ModeMapA);
VOS_GUEST_FUNCTION(ModeMapACopy);
VOS_GUEST_FUNCTION(ModeMapAInverse);
VOS_GUEST_FUNCTION(ModeMapB);
VOS_GUEST_FUNCTION(ModeIndexToBit);
VOS_GUEST_FUNCTION(ValidateModeIndex);

}  // namespace ozu
