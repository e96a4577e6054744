// The title's achievements as the runtime offers them: who wants to hear of an award, and whether a player holds
// one. The earned lists themselves are the online service's (AchievementStore, online_requests.h): one store, so
// the system panels, the title's enumeration and the notification never disagree.
#pragma once

#include <cstdint>
#include <functional>

namespace vos::system::xam {

// One achievement newly earned by one player; sent once, when the award is saved.
struct AchievementEvent {
  uint64_t player_id = 0;
  uint32_t id = 0;
};

using AchievementCallback = std::function<void(const AchievementEvent&)>;

class AchievementManager {
 public:
  using Callback = AchievementCallback;

  // The callback runs on the thread that saved the award, outside every lock of the store.
  uint64_t RegisterNotificationCallback(Callback callback);
  void UnregisterCallback(uint64_t id);
  bool IsUnlocked(uint64_t player_id, uint32_t id);
};

}  // namespace vos::system::xam
