// The title's achievements: what exists, what is unlocked (kept in the user data folder), and who wants to hear
// of an unlock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace vos::system::xam {

struct Achievement {
  uint32_t id = 0;
  std::string label;
  std::string description;
  bool unlocked = false;
};

struct AchievementEvent {
  uint32_t id = 0;
  std::string label;
};

class AchievementManager {
 public:
  using Callback = std::function<void(const AchievementEvent&)>;
  // The file's name in the title's content folder.
  static constexpr char kFileName[] = "achievements.txt";

  // Unlocks are kept in `storage_file` (one id per line, in hexadecimal).
  explicit AchievementManager(std::filesystem::path storage_file);

  // The title's list (labels and descriptions); unlock states already saved are kept.
  void SetDefinitions(std::vector<Achievement> definitions);
  std::vector<Achievement> List();
  // Unlocks and saves at once; false when unknown or already unlocked.
  bool Unlock(uint32_t id);
  bool IsUnlocked(uint32_t id);

  uint64_t RegisterNotificationCallback(Callback callback);
  void UnregisterCallback(uint64_t id);

 private:
  void Load();
  bool Save();

  std::mutex lock_;
  std::filesystem::path storage_file_;
  std::vector<Achievement> list_;
  std::vector<uint32_t> unlocked_;
  std::map<uint64_t, Callback> callbacks_;
  uint64_t next_callback_ = 1;
};

}  // namespace vos::system::xam
