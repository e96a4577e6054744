// Profile settings per player: the read's buffer sizing, the asynchronous write and read-back, the bytes taken at
// the request, and a damaged file set aside instead of read or overwritten.
#include <gtest/gtest.h>


#include <cstring>
#include <filesystem>
#include <fstream>

#include "support/guest_fixture.h"
#include "support/scratch_folder.h"
#include "vos/profile/console_users.h"
#include "vos/profile/profile_settings.h"

namespace {

using namespace vos::system::xam;
using vos::kernel::AsyncRequests;
using vos::kernel::XOverlapped;
namespace fs = std::filesystem;

class ProfileSettingsTest : public ozu::test::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    root_ = ozu::test::FreshTestFolder("profile_settings");
    ProfileSettingsStore::Get().SetRoot(root_);
    ConsoleUsers::Get().Reset();
    ConsoleUsers::Get().SignIn(1, "Bob");
    AsyncRequests::Get().Reset();
  }
  void TearDown() override {
    ProfileSettingsStore::Get().SetRoot({});
    ConsoleUsers::Get().Reset();
    AsyncRequests::Get().Reset();
    fs::remove_all(root_);
    GuestTest::TearDown();
  }
  fs::path File(uint32_t id) const {
    char name[32];
    std::snprintf(name, sizeof(name), "%016llX", static_cast<unsigned long long>(ConsoleUsers::PlayerIdFor("Bob")));
    std::snprintf(name + 16, sizeof(name) - 16, "/%08X", id);
    return root_ / "profiles" / name;
  }
  uint32_t Write(uint8_t fill) {
    auto* slot = machine.New<std::array<uint8_t, kTitleSettingSize>>();
    slot->fill(fill);
    auto* record = machine.New<ProfileSettingRecord>();
    record->source = kSettingSourceTitle;
    record->user_index = 1u;
    record->setting_id = kTitleSettingId;
    record->type = kSettingTypeBinary;
    record->value_or_size = kTitleSettingSize;
    record->data = vos::HostToGuest(slot);
    auto* o = machine.New<XOverlapped>();
    EXPECT_EQ(vos::kernel::XamUserWriteProfileSettings(1, 1, record, o), vos::kernel::kRequestPending);
    slot->fill(0xEE);  // changed after the request: the write keeps what was asked
    AsyncRequests::Get().Tick();
    return o->extended_error;
  }
  // Reads the title setting and the movement preference; returns the result buffer.
  ProfileSettingsResult* Read() {
    auto* ids = machine.New<std::array<vos::be<uint32_t>, 2>>();
    (*ids)[0] = kTitleSettingId;
    (*ids)[1] = 0x10040024u;
    auto* size = machine.New<vos::be<uint32_t>>();
    *size = 0u;
    auto* o = machine.New<XOverlapped>();
    EXPECT_EQ(vos::kernel::XamUserReadProfileSettings(0, 1, 2, ids->data(), size, 0, o), kResultInsufficientBuffer);
    EXPECT_EQ(uint32_t(*size), 8u + 2 * 40u + kTitleSettingSize);
    uint32_t buffer = vos::HostToGuest(machine.New<std::array<uint8_t, 256>>());
    // A buffer one byte short is refused as well: the results would run past its end.
    const uint32_t needed = *size;
    *size = needed - 1;
    EXPECT_EQ(vos::kernel::XamUserReadProfileSettings(0, 1, 2, ids->data(), size, buffer, o), kResultInsufficientBuffer);
    EXPECT_EQ(uint32_t(*size), needed);
    EXPECT_EQ(vos::kernel::XamUserReadProfileSettings(0, 1, 2, ids->data(), size, buffer, o),
              vos::kernel::kRequestPending);
    AsyncRequests::Get().Tick();
    EXPECT_EQ(uint32_t(o->status), 0u);
    return vos::GuestToHost<ProfileSettingsResult>(buffer);
  }
  static const ProfileSettingRecord& Record(ProfileSettingsResult* r, int i) {
    return vos::GuestToHost<ProfileSettingRecord>(r->records)[i];
  }
  fs::path root_;
};

TEST_F(ProfileSettingsTest, AWrittenSettingReadsBackForItsPlayerOnly) {
  ProfileSettingsResult* before = Read();
  EXPECT_EQ(uint32_t(Record(before, 0).source), kSettingSourceDefault);  // nothing stored yet
  EXPECT_EQ(Write(0x5A), 0u);
  EXPECT_TRUE(fs::exists(File(kTitleSettingId)));
  EXPECT_FALSE(fs::exists(File(kTitleSettingId).string() + ".tmp"));
  ProfileSettingsResult* after = Read();
  ASSERT_EQ(uint32_t(after->count), 2u);
  const ProfileSettingRecord& title = Record(after, 0);
  EXPECT_EQ(uint32_t(title.source), kSettingSourceTitle);
  EXPECT_EQ(title.type, kSettingTypeBinary);
  ASSERT_EQ(uint32_t(title.value_or_size), kTitleSettingSize);
  const uint8_t* bytes = vos::GuestToHost<uint8_t>(title.data);
  for (uint32_t i = 0; i < kTitleSettingSize; ++i) EXPECT_EQ(bytes[i], 0x5A) << i;
  EXPECT_EQ(uint32_t(Record(after, 1).source), kSettingSourceDefault);
  // Another controller without a player is refused at once.
  auto* o = machine.New<XOverlapped>();
  EXPECT_EQ(vos::kernel::XamUserWriteProfileSettings(2, 1, machine.New<ProfileSettingRecord>(), o),
            kResultNoSuchUser);
}

TEST_F(ProfileSettingsTest, ADamagedFileIsSetAsideAndNeverOverwritten) {
  fs::create_directories(File(kTitleSettingId).parent_path());
  std::ofstream(File(kTitleSettingId), std::ios::binary) << "short";
  ProfileSettingsResult* r = Read();
  EXPECT_EQ(uint32_t(Record(r, 0).source), kSettingSourceDefault);
  const fs::path aside = File(kTitleSettingId).string() + ".damaged";
  ASSERT_TRUE(fs::exists(aside));
  EXPECT_EQ(Write(0x11), 0u);
  EXPECT_EQ(fs::file_size(aside), 5u);  // the damaged copy stays as it was
  EXPECT_EQ(fs::file_size(File(kTitleSettingId)), kTitleSettingSize);
}

// A save that cannot be written (here a file stands where the players' folder goes) fails the request with its
// reason in the log: the title must not believe the player's settings are kept.
TEST_F(ProfileSettingsTest, ASaveThatCannotBeWrittenFailsTheRequestAndSaysWhy) {
  fs::create_directories(root_);
  std::ofstream(root_ / "profiles") << "not a folder";
  ozu::test::LogCapture log;
  EXPECT_EQ(Write(0x22), 0x8007001Fu);
  EXPECT_TRUE(log.Contains("could not be written"));
  EXPECT_EQ(uint32_t(Record(Read(), 0).source), kSettingSourceDefault);
}

}  // namespace
