#include "vos/profile/user_profile.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "vos/base/byte_order.h"
#include "vos/filesystem/filesystem.h"
#include "vos/filesystem/unsaved_changes.h"
#include "vos/logging/log.h"
#include "vos/profile/atomic_file.h"
#include "vos/profile/content_manager.h"
#include "vos/profile/profile_settings.h"

namespace vos::system::xam {

bool ByteStream::Write(const void* bytes, size_t count) {
  if (count > size_ - offset_) return false;
  std::memcpy(data_ + offset_, bytes, count);
  offset_ += count;
  return true;
}

void UserProfile::BinarySetting::Append(uint8_t* header, ByteStream* stream) {
  header[0] = type;
  if (value.empty()) {
    std::memset(header + 8, 0, 8);
    return;
  }
  StoreBE<uint32_t>(header + 8, uint32_t(value.size()));
  StoreBE<uint32_t>(header + 12, stream->absolute_offset());
  stream->Write(value.data(), value.size());
}

void UserProfile::BinarySetting::Deserialize(std::vector<uint8_t> data) {
  if (value.capacity() >= data.size()) {
    value.assign(data.begin(), data.end());  // reuses the buffer
  } else {
    value = std::move(data);
  }
  is_set = true;
}

void UserProfile::AddSetting(std::unique_ptr<Setting> setting) {
  std::lock_guard guard(lock_);
  uint32_t id = setting->setting_id;
  settings_[id] = std::move(setting);
}

UserProfile::Setting* UserProfile::GetSetting(uint32_t id) {
  std::lock_guard guard(lock_);
  auto it = settings_.find(id);
  if (it != settings_.end()) return it->second.get();
  if (!content_) return nullptr;
  std::filesystem::path path = content_->ResolveGameUserContentPath() / fmt::format("{:08X}", id);
  if (auto* held = held_back_.Find(path); held && !held->passing) return nullptr;
  SavedFile file = ReadSavedFile(content_->user_root(), path, kMaxSettingSize);
  if (file.status == SavedFile::kHeldBack) {
    if (file.passing)
      held_back_.PutOff(path, std::move(file.reason), false);
    else
      held_back_.Hold(path, std::move(file.reason));
    return nullptr;
  }
  if (file.status == SavedFile::kMissing) return nullptr;
  if (file.status == SavedFile::kDamaged) {
    // Kept for a person to look at; the title starts from its default.
    logging::Core()->error("Profile setting file {} is damaged ({}); {}", path.string(), file.reason,
                           SetAsideDamaged(path));
    return nullptr;
  }
  auto setting = std::make_unique<BinarySetting>(id, std::move(file.bytes));
  Setting* raw = setting.get();
  settings_[id] = std::move(setting);
  return raw;
}

bool UserProfile::WriteSetting(uint32_t id, std::vector<uint8_t> data) {
  std::lock_guard guard(lock_);
  Setting* setting = GetSetting(id);
  if (!setting) {
    settings_[id] = std::make_unique<BinarySetting>(id, std::move(data));
  } else {
    setting->Deserialize(std::move(data));
  }
  if (std::find(dirty_.begin(), dirty_.end(), id) == dirty_.end()) dirty_.push_back(id);
  return true;
}

bool UserProfile::Flush() {
  filesystem::RetriesAfterSave others;
  std::lock_guard guard(lock_);
  if (dirty_.empty() || !content_) return true;
  std::filesystem::path folder = content_->ResolveGameUserContentPath();
  bool ok = true;
  std::vector<uint32_t> still_dirty;
  for (uint32_t id : dirty_) {
    auto it = settings_.find(id);
    if (it == settings_.end()) continue;
    std::filesystem::path path = folder / fmt::format("{:08X}", id);
    // Kept in memory, where the reads find it, and queued unless the file is held back, for no write of this
    // session may replace that; the next flush (the close's among them, or a save beside it once a full disk has
    // room again) tries it again. The profile's files are forgotten with it, so the retry never outlives it.
    const SaveEnd end =
        held_back_.Save(content_->user_root(), path, it->second->Serialize(), {}, {}, [this] { Flush(); });
    if (end == SaveEnd::kPutOff || end == SaveEnd::kRefused) still_dirty.push_back(id);
    ok = ok && AnsweredAsMade(end);
  }
  dirty_ = std::move(still_dirty);
  return ok;
}

size_t UserProfile::pending_writes() {
  std::lock_guard guard(lock_);
  return dirty_.size();
}

}  // namespace vos::system::xam
