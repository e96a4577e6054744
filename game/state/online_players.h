// The online record of each controller's player, the system notifications' one kept flag ("system interface shown
// / hidden") and the small queries the front end, the game flow and the online tasks ask of them. The sign-in
// refresh and the notification pump that keep them in step with the console once a frame are online's
// (online/sign_in.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"

namespace ozu {

using vos::be;

constexpr int32_t kOnlinePlayers = 4;
constexpr uint32_t kPlayerNameBytes = 16;
// Frames in a row without a player id before a controller's player counts as gone.
constexpr int32_t kSignOutGraceFrames = 120;
// Localized stem of the default player name ("Player" + the controller number).
constexpr int32_t kDefaultPlayerNameString = 130;
// The notification that says the console's system interface was shown (parameter non-zero) or hidden.
constexpr uint32_t kNotifySystemUi = 9;
constexpr uint32_t kNotificationAreas = 3;  // system and online

// Sign-in states.
constexpr int32_t kSignedOut = 0;
constexpr int32_t kSignedInLocally = 1;
constexpr int32_t kSignedInOnline = 2;

struct OnlinePlayerRecord {
  /* 0x00 */ be<uint64_t> player_id;  // 0 when no player
  /* 0x08 */ be<int32_t> signin_state;
  /* 0x0C */ char display_name[kPlayerNameBytes];    // the gamertag, or the default name
  /* 0x1C */ char last_read_name[kPlayerNameBytes];  // the gamertag as the console gave it (may be empty)
  /* 0x2C */ be<uint32_t> achievements_online;       // achievement bits the service holds
  /* 0x30 */ be<int64_t> best_written[6];            // per profile index, the best score sent
  /* 0x60 */ be<int32_t> refresh_tries;              // refreshes in a row without the recorded player's id
  /* 0x64 */ uint8_t spare[4];
};
static_assert(offsetof(OnlinePlayerRecord, signin_state) == 8);
static_assert(offsetof(OnlinePlayerRecord, display_name) == 12);
static_assert(offsetof(OnlinePlayerRecord, last_read_name) == 28);
static_assert(offsetof(OnlinePlayerRecord, achievements_online) == 44);
static_assert(offsetof(OnlinePlayerRecord, best_written) == 48);
static_assert(offsetof(OnlinePlayerRecord, refresh_tries) == 96);
static_assert(sizeof(OnlinePlayerRecord) == 104);

using OnlinePlayerTable = std::array<OnlinePlayerRecord, kOnlinePlayers>;
extern vos::GuestGlobal<OnlinePlayerTable> g_online_players;
extern vos::GuestGlobal<uint8_t> g_system_ui_open;
extern vos::GuestGlobal<be<uint32_t>> g_notification_listener;

struct OnlineServices {
  // Record 0 for any index outside 0..3.
  static OnlinePlayerRecord* GetPlayerRecord(int32_t controller);
  static uint8_t IsSystemUiOpen();
  static uint8_t IsMenuUserOnline();
  static uint8_t IsGameUserOnline();
};

}  // namespace ozu
