#include "vos/profile/achievement_manager.h"

#include <algorithm>
#include <fstream>

#include "vos/logging/log.h"
#include "vos/profile/atomic_file.h"

namespace vos::system::xam {

AchievementManager::AchievementManager(std::filesystem::path storage_file) : storage_file_(std::move(storage_file)) {
  Load();
}

void AchievementManager::Load() {
  std::ifstream in(storage_file_);
  std::string line;
  while (std::getline(in, line)) {
    try {
      unlocked_.push_back(uint32_t(std::stoul(line, nullptr, 16)));
    } catch (const std::exception&) {
    }
  }
}

bool AchievementManager::Save() {
  std::string text;
  for (uint32_t id : unlocked_) text += fmt::format("{:08X}\n", id);
  std::string error;
  if (!WriteFileAtomically(storage_file_, std::vector<uint8_t>(text.begin(), text.end()), &error)) {
    logging::Core()->error("Failed to save achievements to {}: {}", storage_file_.string(), error);
    return false;
  }
  return true;
}

void AchievementManager::SetDefinitions(std::vector<Achievement> definitions) {
  std::lock_guard guard(lock_);
  list_ = std::move(definitions);
}

std::vector<Achievement> AchievementManager::List() {
  std::lock_guard guard(lock_);
  std::vector<Achievement> out = list_;
  for (Achievement& a : out)
    a.unlocked = std::find(unlocked_.begin(), unlocked_.end(), a.id) != unlocked_.end();
  return out;
}

bool AchievementManager::Unlock(uint32_t id) {
  AchievementEvent event;
  std::vector<Callback> callbacks;
  {
    std::lock_guard guard(lock_);
    auto it = std::find_if(list_.begin(), list_.end(), [&](const Achievement& a) { return a.id == id; });
    if (it == list_.end() || std::find(unlocked_.begin(), unlocked_.end(), id) != unlocked_.end()) return false;
    unlocked_.push_back(id);
    Save();
    event = {id, it->label};
    for (auto& [cid, cb] : callbacks_) callbacks.push_back(cb);
  }
  for (auto& cb : callbacks) cb(event);
  return true;
}

bool AchievementManager::IsUnlocked(uint32_t id) {
  std::lock_guard guard(lock_);
  return std::find(unlocked_.begin(), unlocked_.end(), id) != unlocked_.end();
}

uint64_t AchievementManager::RegisterNotificationCallback(Callback callback) {
  std::lock_guard guard(lock_);
  uint64_t id = next_callback_++;
  callbacks_.emplace(id, std::move(callback));
  return id;
}

void AchievementManager::UnregisterCallback(uint64_t id) {
  std::lock_guard guard(lock_);
  callbacks_.erase(id);
}

}  // namespace vos::system::xam
