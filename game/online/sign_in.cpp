/*
 * Holds the console's sign-in answers against the online player table and acts on differences.
 * RefreshSignIn reads each controller's id through a shared guest scratch block, then leaves the
 * record, moves it to a new id, waits out a missing id or replaces the player. A replacement goes
 * through ResetPlayerRecord, may end the game or call the notice hook, and resets the slot.
 * InitOnlineServices has to run before the pump, which polls the listener it creates.
 */
#include "online/sign_in.h"

#include <cstring>

#include "online/profile_tasks.h"
#include "state/game_flow.h"
#include "text/string_table.h"
#include "vos/crt/printf.h"
#include "vos/kernel/xam_user.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

VOS_HOOK(SignOutNoticeHandler, g_sign_out_notice_hook, "sign-out notice");

namespace {

// The console's answers land here, in guest memory, so the formatter can read the name as a guest text.
struct SignInScratch {
  /* 0x00 */ be<uint64_t> player_id;
  /* 0x08 */ char name[kPlayerNameBytes];
  /* 0x18 */ be<uint32_t> notification_id;
  /* 0x1C */ be<uint32_t> notification_parameter;
};
static_assert(sizeof(SignInScratch) == 32);
VOS_GUEST_GLOBAL(SignInScratch, g_sign_in_scratch);

VOS_GUEST_TEXT(kPlayerNameFormat, "%s");
VOS_GUEST_TEXT(kDefaultPlayerNameFormat, "%s %d");

int32_t SigninStateOf(int32_t controller) {
  uint32_t state = vos::kernel::GetSigninStateWrapper(uint32_t(controller));
  return state == 1 ? kSignedInLocally : state == 2 ? kSignedInOnline : kSignedOut;
}

void FormatDefaultName(char* out, int32_t controller) {
  vos::crt::ValueArgs args{vos::HostToGuest(StringTable::Get(kDefaultPlayerNameString)), controller + 1};
  vos::crt::FormatToBufferS(out, kPlayerNameBytes, vos::crt::kTruncate, kDefaultPlayerNameFormat.host(), args);
}

// Names compare up to their zero, never past their 16 bytes.
bool SameName(const char* a, const char* b) { return std::strncmp(a, b, kPlayerNameBytes) == 0; }

}  // namespace

void FormatDefaultPlayerName(char* out, int32_t controller) { FormatDefaultName(out, controller); }

void InitOnlineServices() {
  *g_notification_listener = vos::kernel::CreateNotificationListenerWrapper(kNotificationAreas);
  // Default names go in before the refresh, because a controller whose id already matches its
  // record, such as 0 against 0, is passed over there and gets no name.
  for (int32_t i = 0; i < kOnlinePlayers; ++i) {
    FormatDefaultName((*g_online_players)[i].display_name, i);
    PlayerSlots::Reset(i);
  }
  RefreshSignIn();
}

void PumpOnlineNotifications() {
  RefreshSignIn();
  SignInScratch* s = g_sign_in_scratch.get();
  if (!vos::kernel::XNotifyGetNext(*g_notification_listener, 0, &s->notification_id, &s->notification_parameter))
    return;
  if (s->notification_id == kNotifySystemUi) *g_system_ui_open = s->notification_parameter != 0u ? 1 : 0;
}

void ResetPlayerRecord(int32_t controller, uint64_t player_id, const char* name) {
  OnlinePlayerRecord* rec = OnlineServices::GetPlayerRecord(controller);
  // Clearing also zeroes refresh_tries, so a later sign-out gets its full grace. The name must not
  // point into this record, or it is wiped before it is copied.
  std::memset(rec, 0, sizeof(*rec));
  rec->player_id = player_id;
  vos::crt::ValueArgs display{vos::HostToGuest(name)};
  vos::crt::FormatToBufferS(rec->display_name, kPlayerNameBytes, vos::crt::kTruncate, kPlayerNameFormat.host(),
                            display);
  // This copy keeps the name as read, even when empty, while display_name may receive the default.
  // RefreshSignIn compares against this one, so a default name is not mistaken for a gamertag.
  vos::crt::ValueArgs read{vos::HostToGuest(name)};
  vos::crt::FormatToBufferS(rec->last_read_name, kPlayerNameBytes, vos::crt::kTruncate, kPlayerNameFormat.host(),
                            read);
  if (rec->display_name[0] == 0) FormatDefaultName(rec->display_name, controller);
  rec->signin_state = SigninStateOf(controller);
}

void RefreshSignIn() {
  SignInScratch* s = g_sign_in_scratch.get();
  for (int32_t i = 0; i < kOnlinePlayers; ++i) {
    OnlinePlayerRecord* rec = OnlineServices::GetPlayerRecord(i);
    s->player_id = 0ull;
    uint64_t id = 0;
    // A failed query leaves id at 0 and so counts as nobody signed in.
    if (vos::kernel::GetUserIdWrapper(uint32_t(i), &s->player_id) == 0) id = s->player_id;
    // While the same player stays, the state still follows the console (online to local, say).
    if (id != 0) rec->signin_state = SigninStateOf(i);
    if (id == rec->player_id) {
      rec->refresh_tries = 0;
      continue;
    }
    std::memset(s->name, 0, sizeof(s->name));
    if (id != 0 && vos::kernel::GetUserNameWrapper(uint32_t(i), s->name, kPlayerNameBytes) < 0)
      std::memset(s->name, 0, sizeof(s->name));
    if (rec->player_id != 0) {
      if (id != 0) {
        if (SameName(s->name, rec->last_read_name)) {
          // The same player under another id (a profile going online): names, scores and awards stay.
          rec->player_id = id;
          rec->refresh_tries = 0;
          continue;
        }
      } else {
        // Counts refreshes without an id: with a limit of 120, the first 119 leave the record
        // alone and the 120th falls through to the reset.
        rec->refresh_tries = rec->refresh_tries + 1;
        if (rec->refresh_tries < kSignOutGraceFrames) continue;
      }
    }
    // Reached by a first sign-in, by a different player, who gets no grace, and by a sign-out,
    // where id is 0 and the empty name brings in the default.
    ResetPlayerRecord(i, id, s->name);
    if (GameFlow::IsInGame()) {
      if (GameFlow::GetGameUser() == i) GameFlow::EndGame(kEndSignInChange);
    } else if (GameFlow::GetMenuUser() == i) {
      g_sign_out_notice_hook.Handler()();
    }
    PlayerSlots::Reset(i);
    uint32_t state = vos::kernel::GetSigninStateWrapper(uint32_t(i));
    if (state == 1 || state == 2) RequestProfileRead(i);
  }
}

// Acts at once, with no grace, and leaves the player records as they are.
void SimulateSignOut(uint32_t) {
  if (GameFlow::IsInGame())
    GameFlow::EndGame(kEndSignInChange);
  else
    g_sign_out_notice_hook.Handler()();
}

VOS_GUEST_FUNCTION_NAMED("OnlineServices::Init", InitOnlineServices);
VOS_GUEST_FUNCTION_NAMED("OnlineServices::PumpNotifications", PumpOnlineNotifications);
VOS_GUEST_FUNCTION_NAMED("OnlineServices::RefreshSignIn", RefreshSignIn);
VOS_GUEST_FUNCTION_NAMED("OnlineServices::ResetPlayerRecord", ResetPlayerRecord);
VOS_GUEST_FUNCTION_NAMED("OnlineServices::SimulateSignOut", SimulateSignOut);

}  // namespace ozu
