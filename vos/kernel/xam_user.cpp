/*
 * Passes the title's user, notification, panel and launch calls to the one ConsoleUsers object; no
 * state is kept here. The Wrapper functions forward to the Xam functions, so a call by either name
 * ends in the same code. Each function is registered at start-up, the Xam and XNotify ones as
 * imports and the wrappers under their plain names. Results differ in sense: zero means success
 * for the id lookup and the launches, while XNotifyGetNext returns one when it has something.
 */
#include "vos/kernel/xam_user.h"

#include <string>

#include "vos/crt/string.h"
#include "vos/logging/log.h"
#include "vos/ppc/guest_call.h"
#include "vos/profile/console_users.h"

namespace vos::kernel {

using system::xam::ConsoleUsers;
using system::xam::Panel;

namespace {
// The top bit is set, so callers that test for non-zero and callers that test for a negative
// signed value both see a failure.
constexpr uint32_t kResultFailure = 0x80004005;
}

uint32_t XamUserGetXUID(uint32_t user, be<uint64_t>* id) {
  uint64_t value = 0;
  uint32_t result = ConsoleUsers::Get().GetPlayerId(int(user), &value);
  // The caller's word is written only on success and keeps its old value otherwise. The local
  // holds the id in host order; this assignment stores it in the guest's byte order.
  if (result == 0 && id) *id = value;
  return result;
}

int32_t XamUserGetName(uint32_t user, char* buffer, uint32_t size) {
  if (!buffer) return -1;
  return ConsoleUsers::Get().GetName(int(user), buffer, size);
}

uint32_t XamUserGetSigninState(uint32_t user) { return ConsoleUsers::Get().GetSigninState(int(user)); }

uint32_t XamNotifyCreateListener(uint32_t area_mask, uint32_t) { return ConsoleUsers::Get().CreateListener(area_mask); }

uint32_t XNotifyGetNext(uint32_t listener, uint32_t match_id, be<uint32_t>* id, be<uint32_t>* parameter) {
  // Host-order locals let the guest pass null for either output. The notification is taken all the
  // same, and the value without a destination is dropped.
  uint32_t taken_id = 0, taken_parameter = 0;
  // With nothing to take, both outputs stay untouched, so the caller must test the result before
  // it reads them.
  if (!ConsoleUsers::Get().GetNext(listener, match_id, &taken_id, &taken_parameter)) return 0;
  if (id) *id = taken_id;
  if (parameter) *parameter = taken_parameter;
  return 1;
}

uint32_t XamShowSigninUI(uint32_t, uint32_t) {
  // Both arguments are ignored. The -1 stands where the other panels pass a user index.
  ConsoleUsers::Get().ShowPanel(Panel::kSignin, -1);
  return 0;
}

uint32_t XamShowAchievementsUI(uint32_t user) {
  ConsoleUsers::Get().ShowPanel(Panel::kAchievements, int(user));
  return 0;
}

uint32_t XamShowGamerCardUIForXUID(uint32_t user, uint64_t player_id) {
  ConsoleUsers::Get().ShowPanel(Panel::kGamerCard, int(user), player_id);
  return 0;
}

uint32_t XamLoaderLaunchTitle(const char* image, uint32_t flags) {
  // Both conditions must hold. The flag is tested as a bit, so a null image with flags 0x101 also
  // leaves, while a named image is refused even with the bit set.
  if (image == nullptr && (flags & kLaunchToSystemMenu)) {
    ConsoleUsers::Get().ExitToSystemMenu();
    return 0;
  }
  logging::Core()->error("Launching another title is not supported; the title stays");
  return kResultFailure;
}

uint32_t GetUserIdWrapper(uint32_t user, be<uint64_t>* id) { return XamUserGetXUID(user, id); }
int32_t GetUserNameWrapper(uint32_t user, char* buffer, uint32_t size) { return XamUserGetName(user, buffer, size); }
uint32_t GetSigninStateWrapper(uint32_t user) { return XamUserGetSigninState(user); }
// The callee ignores its second argument, so the repeated mask has no effect.
uint32_t CreateNotificationListenerWrapper(uint32_t area_mask) { return XamNotifyCreateListener(area_mask, area_mask); }
void ShowSigninUiWrapper(uint32_t panes, uint32_t flags) { XamShowSigninUI(panes, flags); }
void ShowAchievementsUiWrapper(uint32_t user) { XamShowAchievementsUI(user); }
void ShowGamerCardUiWrapper(uint32_t user, uint64_t player_id) { XamShowGamerCardUIForXUID(user, player_id); }

uint32_t LaunchImageWrapper(const char* image, uint32_t flags) {
  // The caller's flags are replaced, so the menu's name leaves the title even with flags 0. A null
  // image never gets here: it is refused below, even with kLaunchToSystemMenu set, unlike in
  // XamLoaderLaunchTitle.
  if (image && crt::Stricmp(image, kSystemMenuImageName) == 0) return XamLoaderLaunchTitle(nullptr, kLaunchToSystemMenu);
  logging::Core()->error("LaunchImage: unknown image name \"{}\"", image ? logging::Printable(image) : std::string());
  return kResultFailure;
}

// The name must match the import the guest code refers to, and GuestEntry is instantiated for each
// function from its own signature.
static const FunctionRegistrar kXuidExport("__imp__XamUserGetXUID", &GuestEntry<&XamUserGetXUID>, FunctionKind::kImport);
static const FunctionRegistrar kNameExport("__imp__XamUserGetName", &GuestEntry<&XamUserGetName>, FunctionKind::kImport);
static const FunctionRegistrar kSigninExport("__imp__XamUserGetSigninState", &GuestEntry<&XamUserGetSigninState>,
                                             FunctionKind::kImport);
static const FunctionRegistrar kListenerExport("__imp__XamNotifyCreateListener",
                                               &GuestEntry<&XamNotifyCreateListener>, FunctionKind::kImport);
static const FunctionRegistrar kNotifyExport("__imp__XNotifyGetNext", &GuestEntry<&XNotifyGetNext>,
                                             FunctionKind::kImport);
static const FunctionRegistrar kSigninUiExport("__imp__XamShowSigninUI", &GuestEntry<&XamShowSigninUI>,
                                               FunctionKind::kImport);
static const FunctionRegistrar kAchievementsUiExport("__imp__XamShowAchievementsUI",
                                                     &GuestEntry<&XamShowAchievementsUI>, FunctionKind::kImport);
static const FunctionRegistrar kGamerCardUiExport("__imp__XamShowGamerCardUIForXUID",
                                                  &GuestEntry<&XamShowGamerCardUIForXUID>, FunctionKind::kImport);
static const FunctionRegistrar kLaunchExport("__imp__XamLoaderLaunchTitle", &GuestEntry<&XamLoaderLaunchTitle>,
                                             FunctionKind::kImport);
VOS_LIBRARY_FUNCTION("GetUserIdWrapper", GetUserIdWrapper);
VOS_LIBRARY_FUNCTION("GetUserNameWrapper", GetUserNameWrapper);
VOS_LIBRARY_FUNCTION("GetSigninStateWrapper", GetSigninStateWrapper);
VOS_LIBRARY_FUNCTION("CreateNotificationListenerWrapper", CreateNotificationListenerWrapper);
VOS_LIBRARY_FUNCTION("ShowSigninUiWrapper", ShowSigninUiWrapper);
VOS_LIBRARY_FUNCTION("ShowAchievementsUiWrapper", ShowAchievementsUiWrapper);
VOS_LIBRARY_FUNCTION("ShowGamerCardUiWrapper", ShowGamerCardUiWrapper);
VOS_LIBRARY_FUNCTION("LaunchImageWrapper", LaunchImageWrapper);

}  // namespace vos::kernel
