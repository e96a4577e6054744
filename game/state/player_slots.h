// The four player slots (each player's settings and progress, stored in the player's profile as one 48-byte title
// setting) with what every layer asks of them, and the maps between game modes and their places in a slot. The
// profile tasks that read and write a slot are online's (online/profile_tasks.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"

namespace ozu {

using vos::be;

constexpr uint32_t kTitleSlotSetting = 0x63E83FFF;
// The console's movement-control preference, read when a profile holds no slot.
constexpr uint32_t kMovementPreferenceSetting = 0x10040024;
constexpr uint32_t kProfileReadBufferSize = 1500;
constexpr int32_t kPlayerSlots = 4;
constexpr int32_t kProfileModes = 6;

// option_flags bits.
constexpr uint32_t kOptionMoveRightStick = 0x1;
constexpr uint32_t kOptionAimRightStick = 0x2;
constexpr uint32_t kOptionBombShoulders = 0x4;
// A new slot's options and unlocks: aim with the right stick, mode 0 unlocked.
constexpr uint32_t kResetOptionFlags = kOptionAimRightStick;
constexpr uint32_t kResetUnlockMask = 1u << 1;
// The bounds of the two volume words.
constexpr float kVolumeLow = 0.0f;
constexpr float kVolumeHigh = 1.0f;

// Stored as it stands (big-endian, no header): the layout is a file format.
struct PlayerSlot {
  /* 0x00 */ be<uint32_t> option_flags;  // kOption..., reset 2
  /* 0x04 */ be<float> sfx_volume;       // 0..1
  /* 0x08 */ be<float> music_volume;     // 0..1
  /* 0x0C */ be<int32_t> display_option;  // 0 or 1
  /* 0x10 */ be<uint32_t> unlock_mask;    // bit k: the mode at profile index k is unlocked
  /* 0x14 */ be<int32_t> mode_records[kProfileModes];  // per profile index, 0 until a game of it counted
  /* 0x2C */ be<uint32_t> badges;  // the game core's score badges
};
static_assert(offsetof(PlayerSlot, sfx_volume) == 4);
static_assert(offsetof(PlayerSlot, music_volume) == 8);
static_assert(offsetof(PlayerSlot, display_option) == 12);
static_assert(offsetof(PlayerSlot, unlock_mask) == 16);
static_assert(offsetof(PlayerSlot, mode_records) == 20);
static_assert(offsetof(PlayerSlot, badges) == 44);
static_assert(sizeof(PlayerSlot) == 48);

using PlayerSlotTable = std::array<PlayerSlot, kPlayerSlots>;
using SlotFlags = std::array<uint8_t, kPlayerSlots>;
using SlotResults = std::array<be<uint32_t>, kPlayerSlots>;
extern vos::GuestGlobal<PlayerSlotTable> g_player_slots;
// Flag A: the last profile read found no saved slot. Flag B: the slot was loaded from or written to the profile.
extern vos::GuestGlobal<SlotFlags> g_slot_unsaved;
extern vos::GuestGlobal<SlotFlags> g_slot_synced;
// Per controller: 0, or the error of its last profile read.
extern vos::GuestGlobal<SlotResults> g_profile_read_result;
// The last profile write's failure (cleared by every new write task).
extern vos::GuestGlobal<uint8_t> g_profile_write_failed;
extern vos::GuestGlobal<be<int32_t>> g_profile_write_failed_player;

struct PlayerSlots {
  static PlayerSlot* Get(int32_t player);  // clamped to 0..3
  static void Reset(int32_t player);       // 0..3 only
  // How many times the slot Get(player) gives has been reset (any thread): a change made in it before then is gone.
  static uint32_t Resets(int32_t player);
  static uint8_t GetFlagA(int32_t player);
  static uint8_t GetFlagB(int32_t player);
  static void SetFlagA(int32_t player);
  static void SetFlagB(int32_t player);
  // Of the menu user's slot.
  static uint8_t IsModeUnlocked(int32_t mode);
  static uint8_t IsModeNew(int32_t profile_index);
};

// Game mode -> profile index (unlock bit, record word, board slot); -1 outside 0..5.
int32_t ModeMapA(int32_t mode);
int32_t ModeMapACopy(int32_t mode);
int32_t ModeMapAInverse(int32_t profile_index);
// Profile index -> profile index of the mode before it in the unlock order 0, 5, 1, 4, 3, 2.
int32_t ModeMapB(int32_t profile_index);
uint32_t ModeIndexToBit(int32_t profile_index);
int32_t ValidateModeIndex(int32_t mode);

}  // namespace ozu
