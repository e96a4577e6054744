// The signed-in local profile and its settings (the console's profile-settings records).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "vos/profile/atomic_file.h"

namespace vos::system::xam {

class ContentManager;

// Where a profile-settings reply is written: a byte buffer at a guest address.
class ByteStream {
 public:
  ByteStream(uint32_t base_address, uint8_t* data, size_t size) : base_(base_address), data_(data), size_(size) {}
  // Appends bytes; false (nothing written) when they do not fit.
  bool Write(const void* bytes, size_t count);
  size_t offset() const { return offset_; }
  // Guest address of the next byte to be written.
  uint32_t absolute_offset() const { return base_ + uint32_t(offset_); }

 private:
  uint32_t base_;
  uint8_t* data_;
  size_t size_;
  size_t offset_ = 0;
};

class UserProfile {
 public:
  static constexpr uint8_t kTypeBinary = 6;
  // Size of a setting's header in a reply: type byte, padding, then the value (or length and offset).
  static constexpr size_t kReplyHeaderSize = 16;

  class Setting {
   public:
    Setting(uint32_t id, uint8_t type, uint32_t size, bool is_set)
        : setting_id(id), type(type), size(size), is_set(is_set) {}
    virtual ~Setting() = default;
    // Serialise into a profile-settings reply: the setting's header and, for variable data, its bytes.
    virtual void Append(uint8_t* header, ByteStream* stream) = 0;
    // A copy of the value bytes.
    virtual std::vector<uint8_t> Serialize() const = 0;
    virtual void Deserialize(std::vector<uint8_t> data) = 0;

    uint32_t setting_id;
    uint8_t type;
    uint32_t size;
    bool is_set;
    uint32_t loaded_title_id = 0;
  };

  class BinarySetting : public Setting {
   public:
    BinarySetting(uint32_t id, std::vector<uint8_t> data)
        : Setting(id, kTypeBinary, 8, true), value(std::move(data)) {}
    void Append(uint8_t* header, ByteStream* stream) override;
    std::vector<uint8_t> Serialize() const override { return value; }
    void Deserialize(std::vector<uint8_t> data) override;

    std::vector<uint8_t> value;
  };

  explicit UserProfile(ContentManager* content) : content_(content) {}

  // The profile takes ownership; a setting of the same id is replaced.
  void AddSetting(std::unique_ptr<Setting> setting);
  // The setting, or, for one never added, its saved copy in the title's user-content folder (a file named by the
  // id in eight hexadecimal digits) loaded as a binary setting; null when neither exists.
  Setting* GetSetting(uint32_t id);
  // Replaces a setting's value and queues it for saving.
  bool WriteSetting(uint32_t id, std::vector<uint8_t> data);
  // Saves the queued settings now; false when a file refused one or the disk had no room for it (it stays queued).
  // One another error of the moment put off stays queued too, and is no failure.
  bool Flush();
  size_t pending_writes();

 private:
  ContentManager* content_;
  std::recursive_mutex lock_;
  std::map<uint32_t, std::unique_ptr<Setting>> settings_;
  std::vector<uint32_t> dirty_;
  // Settings whose file cannot be read or lies behind a link: never written (settings_ keeps what was set).
  HeldBackFiles<NothingKept> held_back_{"Profile setting file", "the new setting is"};
};

}  // namespace vos::system::xam
