// The online record of each controller's player, kept in step with the console's sign-in state once a frame,
// the system notifications (only "system interface shown / hidden" is kept) and the small queries the front end,
// the game flow and the online tasks ask of them.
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
  // Start-up: the notification listener, the default names and reset slots, then a first sign-in refresh.
  static void Init();
  // The handle closer's thread, then the two task workers' threads (online/online_tasks.cpp).
  static void StartWorkers();
  // Worker B (profiles and achievements) has no task running or waiting.
  static uint8_t IsWorkerBIdle();
  // Once a frame: the sign-in refresh, then at most one notification.
  static void PumpNotifications();
  static void RefreshSignIn();
  // The record is zeroed and filled for the new player; the default name stands in for an empty gamertag.
  static void ResetPlayerRecord(int32_t controller, uint64_t player_id, const char* name);
  // Record 0 for any index outside 0..3.
  static OnlinePlayerRecord* GetPlayerRecord(int32_t controller);
  static uint8_t IsSystemUiOpen();
  static uint8_t IsMenuUserOnline();
  static uint8_t IsGameUserOnline();
  // What a sign-out of the controlling player does: ends a game (reason 3) or shows the return-to-start notice.
  static void SimulateSignOut(uint32_t unused);
};

// The default name of a controller's player (string 130 and the controller number + 1), cut to 16 bytes.
void FormatDefaultPlayerName(char* out, int32_t controller);

}  // namespace ozu
