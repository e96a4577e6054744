// The console's user, notification, system-panel and title-launch exports, and the system library's wrappers the
// game calls them through (backed by vos/profile/console_users.h).
#pragma once

#include <cstdint>

#include "vos/base/byte_order.h"

namespace vos::kernel {

// The image name that LaunchImageWrapper reads as "back to the system menu".
constexpr const char kSystemMenuImageName[] = "system_menu";
constexpr uint32_t kLaunchToSystemMenu = 0x100;

uint32_t XamUserGetXUID(uint32_t user, be<uint64_t>* id);
int32_t XamUserGetName(uint32_t user, char* buffer, uint32_t size);
uint32_t XamUserGetSigninState(uint32_t user);
uint32_t XamNotifyCreateListener(uint32_t area_mask, uint32_t version);
// Non-zero when a notification was taken.
uint32_t XNotifyGetNext(uint32_t listener, uint32_t match_id, be<uint32_t>* id, be<uint32_t>* parameter);
uint32_t XamShowSigninUI(uint32_t panes, uint32_t flags);
uint32_t XamShowAchievementsUI(uint32_t user);
uint32_t XamShowGamerCardUIForXUID(uint32_t user, uint64_t player_id);
// With no image and kLaunchToSystemMenu the title ends here; anything else is refused.
uint32_t XamLoaderLaunchTitle(const char* image, uint32_t flags);

// 0 = id written.
uint32_t GetUserIdWrapper(uint32_t user, be<uint64_t>* id);
// Negative = no name.
int32_t GetUserNameWrapper(uint32_t user, char* buffer, uint32_t size);
// 1 local, 2 online, else none.
uint32_t GetSigninStateWrapper(uint32_t user);
uint32_t CreateNotificationListenerWrapper(uint32_t area_mask);
void ShowSigninUiWrapper(uint32_t panes, uint32_t flags);
void ShowAchievementsUiWrapper(uint32_t user);
void ShowGamerCardUiWrapper(uint32_t user, uint64_t player_id);
// The system menu's name leaves the title; another image name is refused (non-zero).
uint32_t LaunchImageWrapper(const char* image, uint32_t flags);

}  // namespace vos::kernel
