// The players' profile settings, stored per player under the user data folder ("profiles/<player id>/<setting id>"),
// and the console's asynchronous read and write of them. A file is written through a temporary file and a rename;
// one of the wrong size is reported, set aside under another name and never overwritten.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

#include "vos/base/byte_order.h"
#include "vos/kernel/async_requests.h"
#include "vos/profile/atomic_file.h"

namespace vos::system::xam {

constexpr uint32_t kSettingSourceDefault = 1;  // nothing stored
constexpr uint32_t kSettingSourceTitle = 2;
constexpr uint8_t kSettingTypeInt32 = 1;
constexpr uint8_t kSettingTypeBinary = 6;
constexpr uint32_t kTitleSettingId = 0x63E83FFF;
constexpr uint32_t kTitleSettingSize = 48;
constexpr uint32_t kMaxSettingSize = 4096;  // the largest block a write keeps
constexpr uint32_t kResultInsufficientBuffer = 122;

// The console's profile-setting record.
struct ProfileSettingRecord {
  /* 0x00 */ be<uint32_t> source;
  /* 0x04 */ be<uint32_t> spare_04;
  /* 0x08 */ be<uint32_t> user_index;
  /* 0x0C */ be<uint32_t> spare_0c;
  /* 0x10 */ be<uint32_t> setting_id;
  /* 0x14 */ be<uint32_t> spare_14;
  /* 0x18 */ uint8_t type;
  /* 0x19 */ uint8_t spare_19[7];
  /* 0x20 */ be<uint32_t> value_or_size;  // an int32 value, or the size of a byte block
  /* 0x24 */ be<uint32_t> data;           // a byte block's guest address
};
static_assert(sizeof(ProfileSettingRecord) == 40);

// A read's result buffer starts with the count and the address of the records that follow it.
struct ProfileSettingsResult {
  /* 0x00 */ be<uint32_t> count;
  /* 0x04 */ be<uint32_t> records;
};
static_assert(sizeof(ProfileSettingsResult) == 8);

class ProfileSettingsStore {
 public:
  static ProfileSettingsStore& Get();
  // Where the profiles live; the kernel's user data folder when not set. Forgets the held-back saves.
  void SetRoot(std::filesystem::path root);
  // The stored bytes, or nothing (never stored, or damaged: reported and set aside). A file that cannot be read or
  // lies behind a link is reported and held back: left as it is, and this session's writes of it kept in memory,
  // where the reads find them.
  std::optional<std::vector<uint8_t>> Read(uint64_t player_id, uint32_t setting_id);
  // Saves the bytes; false when the file refused the write or the disk had no room for it. Bytes the disk had no
  // room for wait in memory all the same (the reads find them), for a later write or the close to save.
  bool Write(uint64_t player_id, uint32_t setting_id, const std::vector<uint8_t>& data);
  // Where a player's setting is stored (empty when no user data folder is known), for messages about its contents.
  std::filesystem::path FileOf(uint64_t player_id, uint32_t setting_id);
  // The size a stored setting must have; 0 when any size is fine.
  static uint32_t ExpectedSize(uint32_t setting_id);
  // What a save killed half-way left beside the settings under `user_root`; returns how many went.
  static int RemoveStaleTemporaries(const std::filesystem::path& user_root);

 private:
  std::filesystem::path RootLocked();
  std::filesystem::path PathOf(uint64_t player_id, uint32_t setting_id);
  std::mutex lock_;
  std::filesystem::path root_;
  HeldBackFiles<std::optional<std::vector<uint8_t>>> held_back_{"Profile setting file", "the new settings are"};
};

}  // namespace vos::system::xam

namespace vos::kernel {
// Reads `count` settings of a signed-in player into `buffer`: 122 with the size needed when the buffer is missing or
// too small, 997 when started (the result lands at the next tick), another code when refused.
uint32_t XamUserReadProfileSettings(uint32_t title, uint32_t user, uint32_t count, const be<uint32_t>* ids,
                                    be<uint32_t>* size, uint32_t buffer, XOverlapped* overlapped);
// Writes title settings of a signed-in player; their bytes are taken when the request starts.
uint32_t XamUserWriteProfileSettings(uint32_t user, uint32_t count, const system::xam::ProfileSettingRecord* records,
                                     XOverlapped* overlapped);
}  // namespace vos::kernel
