/*
 * Passes listeners and lookups on to the single AchievementStore and holds no state itself.
 */
#include "vos/profile/achievement_manager.h"

#include <algorithm>

#include "vos/profile/online_requests.h"

namespace vos::system::xam {

uint64_t AchievementManager::RegisterNotificationCallback(Callback callback) {
  return AchievementStore::Get().AddListener(std::move(callback));
}

void AchievementManager::UnregisterCallback(uint64_t id) { AchievementStore::Get().RemoveListener(id); }

bool AchievementManager::IsUnlocked(uint64_t player_id, uint32_t id) {
  // The earned list is read anew on each call, so the answer is never a stale copy.
  std::vector<uint32_t> earned = AchievementStore::Get().Read(player_id);
  return std::find(earned.begin(), earned.end(), id) != earned.end();
}

}  // namespace vos::system::xam
