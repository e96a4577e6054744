// The online player table (state/online_players.h) kept in step with the console's sign-in state once a frame:
// 120 frames of grace for a missing id, a new id under the same gamertag keeps the record, a change of the
// controlling player ends the game or shows the return-to-start notice; and one system notification a frame. The
// guest knows these as members of the table's services ("OnlineServices::Init" and so on), under which names they
// are registered.
#pragma once

#include <cstdint>

#include "state/online_players.h"
#include "vos/base/hook.h"

namespace ozu {

// Start-up: the notification listener, the default names and reset slots, then a first sign-in refresh.
void InitOnlineServices();
// Once a frame: the sign-in refresh, then at most one notification.
void PumpOnlineNotifications();
void RefreshSignIn();
// The record is zeroed and filled for the new player; the default name stands in for an empty gamertag.
void ResetPlayerRecord(int32_t controller, uint64_t player_id, const char* name);
// What a sign-out of the controlling player does: ends a game (reason 3) or shows the return-to-start notice.
void SimulateSignOut(uint32_t unused);
// The default name of a controller's player (string 130 and the controller number + 1), cut to 16 bytes.
void FormatDefaultPlayerName(char* out, int32_t controller);

// The screen a sign-out of the menu user shows outside a game: the front end's return-to-start notice, installed
// when the game library loads.
using SignOutNoticeHandler = void (*)();
extern vos::Hook<SignOutNoticeHandler> g_sign_out_notice_hook;

}  // namespace ozu
