/*
 * Stores each profile setting as one file per player and setting, and serves the guest's read and
 * write calls from those files. The two exports check their arguments and the signed-in user at
 * once, then hand the file work to AsyncRequests as a closure that calls Read or Write for each
 * setting. Every use of the root and the held-back saves runs under lock_. A value whose save
 * could not be made stays in held_back_, and Read looks there before it opens the file.
 */
#include "vos/profile/profile_settings.h"

#include <fmt/format.h>

#include <cstring>
#include <system_error>

#include "vos/filesystem/filesystem.h"
#include "vos/filesystem/unsaved_changes.h"
#include "vos/kernel/kernel_objects.h"
#include "vos/kernel/kernel_state.h"
#include "vos/logging/log.h"
#include "vos/memory/guest_memory.h"
#include "vos/ppc/guest_call.h"
#include "vos/profile/atomic_file.h"
#include "vos/profile/console_users.h"

namespace vos::system::xam {

namespace fs = std::filesystem;

// Never deleted, so code that runs during static destruction can still use the store.
ProfileSettingsStore& ProfileSettingsStore::Get() {
  static ProfileSettingsStore* store = new ProfileSettingsStore();
  return *store;
}

// Held-back entries are keyed by full path, so those made under the old root go with it.
void ProfileSettingsStore::SetRoot(fs::path root) {
  std::lock_guard guard(lock_);
  root_ = std::move(root);
  held_back_.Clear();
}

// A nonzero size also makes the read export answer the setting as a byte block; 0 makes it an
// int32.
uint32_t ProfileSettingsStore::ExpectedSize(uint32_t setting_id) {
  return setting_id == kTitleSettingId ? kTitleSettingSize : 0;
}

// Call with lock_ held. An empty result means there is nowhere to store: Read then finds nothing
// and Write returns false.
fs::path ProfileSettingsStore::RootLocked() {
  if (!root_.empty()) return root_;
  if (kernel::KernelState* kernel_state = kernel::ActiveKernelState()) return kernel_state->user_root();
  return {};
}

// Takes no lock itself, because Read and Write call it while holding lock_. Player 1 with setting
// 0x63E83FFF gives "profiles/0000000000000001/63E83FFF". RemoveStaleTemporaries looks for names of
// these widths, 16 and 8 upper-case hex digits, so a change to one needs the other.
fs::path ProfileSettingsStore::PathOf(uint64_t player_id, uint32_t setting_id) {
  fs::path root = RootLocked();
  if (root.empty()) return {};
  return root / "profiles" / fmt::format("{:016X}", player_id) / fmt::format("{:08X}", setting_id);
}

int ProfileSettingsStore::RemoveStaleTemporaries(const fs::path& user_root) {
  int removed = 0;
  for (const fs::path& player : FoldersIn(user_root / "profiles", [](std::string_view n) { return IsUpperHex(n, 16); }))
    removed += xam::RemoveStaleTemporaries(player, [](std::string_view name) { return IsUpperHex(name, 8); });
  return removed;
}

fs::path ProfileSettingsStore::FileOf(uint64_t player_id, uint32_t setting_id) {
  std::lock_guard guard(lock_);
  return PathOf(player_id, setting_id);
}

std::optional<std::vector<uint8_t>> ProfileSettingsStore::Read(uint64_t player_id, uint32_t setting_id) {
  std::lock_guard guard(lock_);
  fs::path path = PathOf(player_id, setting_id);
  if (path.empty()) return std::nullopt;
  auto* held = held_back_.Find(path);
  // A setting is replaced whole: what the session saved is newer than the file, whatever stops its save.
  if (held && (!held->passing || held->kept)) return held->kept;
  uint32_t expected = ExpectedSize(setting_id);
  SavedFile file = ReadSavedFile(RootLocked(), path, kMaxSettingSize);
  if (file.status == SavedFile::kHeldBack) {
    if (file.passing)
      held_back_.PutOff(path, std::move(file.reason), true);
    else
      held_back_.Hold(path, std::move(file.reason));
    return std::nullopt;
  }
  held_back_.Read(path);
  if (file.status == SavedFile::kMissing) return std::nullopt;
  // With an expected size of 48, a file of 47 bytes counts as damaged even though it was read
  // without error; with 0, any length passes.
  if (file.status == SavedFile::kDamaged || (expected && file.bytes.size() != expected)) {
    // Keep the damaged file for a person to look at; the player starts from no saved data.
    std::string what = file.status == SavedFile::kRead ? fmt::format("{} bytes", file.bytes.size()) : file.reason;
    // The file is set aside by the call inside the log arguments, so dropping this statement would
    // also leave the damaged file in place.
    logging::Core()->error("Profile setting file {} is damaged ({}); {}", path.string(), what, SetAsideDamaged(path));
    return std::nullopt;
  }
  return std::move(file.bytes);
}

bool ProfileSettingsStore::Write(uint64_t player_id, uint32_t setting_id, const std::vector<uint8_t>& data) {
  // Declared before the guard so that it is destroyed after lock_ is released; a retry takes lock_
  // itself.
  filesystem::RetriesAfterSave others;
  std::lock_guard guard(lock_);
  fs::path path = PathOf(player_id, setting_id);
  if (path.empty()) return false;
  // The file's own content no longer counts: this save replaces it whole.
  if (auto* held = held_back_.Find(path); held && held->passing) held->unread = false;
  // Captures the ids and not the bytes, so a late retry saves the newest kept value and does
  // nothing when none is kept any more. The bytes are copied out in an inner scope because Write
  // locks the same non-recursive mutex.
  auto retry = [this, player_id, setting_id] {
    std::optional<std::vector<uint8_t>> kept;
    {
      std::lock_guard guard(lock_);
      if (auto* waiting = held_back_.Find(PathOf(player_id, setting_id))) kept = waiting->kept;
    }
    if (kept) Write(player_id, setting_id, *kept);
  };
  return AnsweredAsMade(held_back_.Save(RootLocked(), path, data, data, {}, retry));
}

}  // namespace vos::system::xam

namespace vos::kernel {

using system::xam::ConsoleUsers;
using system::xam::ProfileSettingRecord;
using system::xam::ProfileSettingsResult;
using system::xam::ProfileSettingsStore;
namespace xam = system::xam;

namespace {
constexpr uint32_t kMaxSettings = 32;
constexpr uint32_t kResultParameter = 87;
constexpr uint32_t kWriteFailed = 0x8007001F;  // a general device failure, as an extended error
}  // namespace

uint32_t XamUserReadProfileSettings(uint32_t, uint32_t user, uint32_t count, const be<uint32_t>* ids,
                                    be<uint32_t>* size, uint32_t buffer, XOverlapped* overlapped) {
  if (count == 0 || count > kMaxSettings || !ids || !size) return kResultParameter;
  uint64_t player_id = 0;
  if (ConsoleUsers::Get().GetPlayerId(int(user), &player_id) != 0) return xam::kResultNoSuchUser;
  // Copied because the closure may run after this call has returned, when the guest's id array may
  // have changed.
  std::vector<uint32_t> wanted(ids, ids + count);
  // One title setting needs 8 + 40 + 48 = 96 bytes. The limit of 32 settings keeps the sum far
  // from overflow.
  uint32_t needed = sizeof(ProfileSettingsResult) + count * sizeof(ProfileSettingRecord);
  for (uint32_t id : wanted) needed += ProfileSettingsStore::ExpectedSize(id);
  if (buffer == 0 || *size < needed) {
    *size = needed;
    return xam::kResultInsufficientBuffer;
  }
  return AsyncRequests::Get().Start(overlapped, [=]() -> AsyncRequests::Outcome {
    auto* result = GuestToHost<ProfileSettingsResult>(buffer);
    const uint32_t records = buffer + uint32_t(sizeof(ProfileSettingsResult));
    // The buffer holds the header, then all records, then the byte blocks. For two settings at
    // address B the records start at B + 8 and the first block at B + 88.
    uint32_t data = records + count * uint32_t(sizeof(ProfileSettingRecord));
    result->count = count;
    result->records = records;
    for (uint32_t i = 0; i < count; ++i) {
      auto* r = GuestToHost<ProfileSettingRecord>(records + i * uint32_t(sizeof(ProfileSettingRecord)));
      std::memset(r, 0, sizeof(*r));
      r->user_index = user;
      r->setting_id = wanted[i];
      uint32_t block = ProfileSettingsStore::ExpectedSize(wanted[i]);
      r->type = block ? xam::kSettingTypeBinary : xam::kSettingTypeInt32;
      std::optional<std::vector<uint8_t>> stored = ProfileSettingsStore::Get().Read(player_id, wanted[i]);
      r->source = stored ? xam::kSettingSourceTitle : xam::kSettingSourceDefault;
      // The address and size are filled in even when nothing is stored, so the title then finds 48
      // zero bytes marked as default. The copy relies on the stored length being equal to block:
      // Read turns away files of another length, and the write export refuses such records.
      if (block) {
        r->value_or_size = block;
        r->data = data;
        std::memset(GuestToHost(data), 0, block);
        if (stored) std::memcpy(GuestToHost(data), stored->data(), block);
        data += block;
      } else if (stored && stored->size() >= 4) {
        // Stored bytes are big-endian: 00 00 01 02 gives 258.
        r->value_or_size = uint32_t(stored->at(0)) << 24 | uint32_t(stored->at(1)) << 16 |
                           uint32_t(stored->at(2)) << 8 | stored->at(3);
      }
    }
    return {0, count, 0};
  });
}

uint32_t XamUserWriteProfileSettings(uint32_t user, uint32_t count, const ProfileSettingRecord* records,
                                     XOverlapped* overlapped) {
  if (count == 0 || count > kMaxSettings || !records) return kResultParameter;
  uint64_t player_id = 0;
  if (ConsoleUsers::Get().GetPlayerId(int(user), &player_id) != 0) return xam::kResultNoSuchUser;
  // The bytes are taken now: the title may change its copy before the request completes.
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> writes;
  // Every record is checked before the request starts, so one bad record refuses the whole call
  // and nothing is written.
  for (uint32_t i = 0; i < count; ++i) {
    const ProfileSettingRecord& r = records[i];
    uint32_t expected = ProfileSettingsStore::ExpectedSize(r.setting_id);
    if (r.type != xam::kSettingTypeBinary || r.data == 0u || (expected && r.value_or_size != expected) ||
        r.value_or_size > xam::kMaxSettingSize)
      return kResultParameter;
    const uint8_t* bytes = GuestToHost<uint8_t>(r.data);
    writes.emplace_back(r.setting_id, std::vector<uint8_t>(bytes, bytes + uint32_t(r.value_or_size)));
  }
  return AsyncRequests::Get().Start(overlapped, [=]() -> AsyncRequests::Outcome {
    // Stops at the first write that fails; the settings before it stay written.
    for (const auto& [id, bytes] : writes)
      if (!ProfileSettingsStore::Get().Write(player_id, id, bytes)) return {kRequestFailed, 0, kWriteFailed};
    return {0, 0, 0};
  });
}

static const FunctionRegistrar kReadSettingsExport("__imp__XamUserReadProfileSettings",
                                                   &GuestEntry<&XamUserReadProfileSettings>, FunctionKind::kImport);
static const FunctionRegistrar kWriteSettingsExport("__imp__XamUserWriteProfileSettings",
                                                    &GuestEntry<&XamUserWriteProfileSettings>, FunctionKind::kImport);

}  // namespace vos::kernel
