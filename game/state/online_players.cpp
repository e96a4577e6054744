// The online player table and what every layer asks of it: a controller's record, whether the system's UI is
// open, whether the menu's or the game's user is signed in online. The sign-in refresh and the notifications that
// fill it are online's (online/sign_in.h).
#include "state/online_players.h"

#include "state/game_flow.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

VOS_GUEST_GLOBAL(OnlinePlayerTable, g_online_players);
VOS_GUEST_GLOBAL(uint8_t, g_system_ui_open);
VOS_GUEST_GLOBAL(be<uint32_t>, g_notification_listener);

OnlinePlayerRecord* OnlineServices::GetPlayerRecord(int32_t controller) {
  return &(*g_online_players)[uint32_t(controller) < uint32_t(kOnlinePlayers) ? controller : 0];
}

uint8_t OnlineServices::IsSystemUiOpen() { return *g_system_ui_open; }

uint8_t OnlineServices::IsMenuUserOnline() {
  int32_t user = GameFlow::GetMenuUser();
  if (user == -1) return 0;
  return GetPlayerRecord(user)->signin_state == kSignedInOnline ? 1 : 0;
}

uint8_t OnlineServices::IsGameUserOnline() {
  int32_t user = GameFlow::GetGameUser();
  if (user == -1) return 0;
  return GetPlayerRecord(user)->signin_state == kSignedInOnline ? 1 : 0;
}

VOS_GUEST_FUNCTION(OnlineServices::GetPlayerRecord);
VOS_GUEST_FUNCTION(OnlineServices::IsSystemUiOpen);
VOS_GUEST_FUNCTION(OnlineServices::IsMenuUserOnline);
VOS_GUEST_FUNCTION(OnlineServices::IsGameUserOnline);

}  // namespace ozu
