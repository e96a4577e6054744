#include "vos/profile/interrupted_saves.h"

#include "vos/profile/content_manager.h"
#include "vos/profile/leaderboard_store.h"
#include "vos/profile/online_requests.h"
#include "vos/profile/profile_settings.h"

namespace vos::system::xam {

int RemoveInterruptedSaves(const std::filesystem::path& user_root) {
  return LeaderboardStore::RemoveStaleTemporaries(user_root) + ProfileSettingsStore::RemoveStaleTemporaries(user_root) +
         AchievementStore::RemoveStaleTemporaries(user_root) + ContentManager::RemoveStaleTemporaries(user_root);
}

}  // namespace vos::system::xam
