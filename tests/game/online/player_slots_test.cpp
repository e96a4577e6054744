// Player slots, the mode maps and the two profile tasks: a stored slot loads, a profile without one is marked for
// a first save (and the movement preference read), a damaged setting is set aside, read and write failures are
// reported, and a write puts the slot's 48 bytes into the player's profile.
#include <cstring>
#include <fstream>

#include "online/profile_tasks.h"
#include "online_fixture.h"
#include "vos/memory/guest_heap.h"

namespace ozu::test {
namespace {

using vos::system::xam::kTitleSettingId;

// After a read the two flags tell the outcome apart: B alone means a stored slot was loaded, A
// alone means no usable slot was found, and neither means the read failed. A successful write sets
// B as well.
class PlayerSlotsTest : public OnlineTest {
 protected:
  // The store's path for one setting: a folder named by the player id as 16 upper-case hex digits,
  // then a file named by the setting id as 8. Tests use it to plant or look for a file behind the
  // store's back, so it has to match the store's own layout digit for digit.
  std::filesystem::path SettingFile(uint64_t player_id, uint32_t setting) {
    char name[40];
    std::snprintf(name, sizeof(name), "%016llX", static_cast<unsigned long long>(player_id));
    char file[16];
    std::snprintf(file, sizeof(file), "%08X", setting);
    return root_ / "profiles" / name / file;
  }
  // Copies the slot's raw memory. Its fields lie in big-endian order, the same form the store
  // holds, so the result can be written to the store or compared with what it returns without any
  // conversion.
  static std::vector<uint8_t> Bytes(const PlayerSlot& slot) {
    const auto* p = reinterpret_cast<const uint8_t*>(&slot);
    return {p, p + sizeof(slot)};
  }
  // Alice signs in again on controller 0 and her profile is read.
  void ReadAlice() {
    // Reset clears both flags and the old values first, so whatever a test sees afterwards comes
    // from this read and not from an earlier one.
    PlayerSlots::Reset(0);
    RequestProfileRead(0);
    DrainWorkers();
  }
};

// Out-of-range players are treated in two ways: Get clamps to the nearest slot (-1 gives slot 0, 9
// gives slot 3), while the flag calls and Reset ignore them, and a flag reads as 0.
TEST_F(PlayerSlotsTest, SlotAccessAndReset) {
  EXPECT_EQ(PlayerSlots::Get(-1), PlayerSlots::Get(0));
  EXPECT_EQ(PlayerSlots::Get(9), PlayerSlots::Get(3));
  PlayerSlot* slot = PlayerSlots::Get(2);
  // Fills the slot with a pattern that no reset value contains, so a byte Reset failed to write
  // would show up in the comparison below.
  std::memset(slot, 0x5A, sizeof(*slot));
  PlayerSlots::SetFlagA(2);
  PlayerSlots::SetFlagB(2);
  PlayerSlots::SetFlagA(7);  // ignored
  EXPECT_EQ(PlayerSlots::GetFlagA(7), 0);
  EXPECT_EQ(PlayerSlots::GetFlagB(-1), 0);
  PlayerSlots::Reset(2);
  PlayerSlots::Reset(4);  // nothing
  EXPECT_EQ(PlayerSlots::GetFlagA(2), 0);
  EXPECT_EQ(PlayerSlots::GetFlagB(2), 0);
  // A new slot as big-endian words: option_flags 2, both volumes 1.0f (0x3F800000), display_option
  // 0, unlock_mask 2. The 20 bytes listed are followed by 28 that the initializer zeroes: six mode
  // records and the badges.
  const uint8_t expected[48] = {0, 0, 0, 2, 0x3F, 0x80, 0, 0, 0x3F, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2};
  EXPECT_EQ(Bytes(*slot), std::vector<uint8_t>(expected, expected + 48));
}

// ModeMapA permutes 0 to 5, so it has an inverse: 2 maps to 5 and 5 maps back to 2. ModeMapB has
// no entry for input 1 and gives -1 there although the input is in range. Outside 0 to 5 the maps
// give -1 and the bit is 0.
TEST_F(PlayerSlotsTest, ModeMaps) {
  struct Row {
    int32_t input, a, inverse, b;
    uint32_t bit;
  };
  const Row rows[] = {{-1, -1, -1, -1, 0},   {0, 1, 1, 4, 1},     {1, 0, 0, -1, 2},  {2, 5, 4, 0, 4},
                      {3, 3, 3, 2, 8},       {4, 2, 5, 1, 16},    {5, 4, 2, 3, 32},  {6, -1, -1, -1, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.input);
    EXPECT_EQ(ModeMapA(r.input), r.a);
    EXPECT_EQ(ModeMapACopy(r.input), r.a);
    EXPECT_EQ(ModeMapAInverse(r.input), r.inverse);
    EXPECT_EQ(ModeMapB(r.input), r.b);
    EXPECT_EQ(ModeIndexToBit(r.input), r.bit);
    // The unsigned cast checks both ends at once: -1 becomes 0xFFFFFFFF and fails the comparison
    // just as 6 does.
    EXPECT_EQ(ValidateModeIndex(r.input), uint32_t(r.input) < 6u ? r.input : -1);
    if (uint32_t(r.input) < 6u) {
      EXPECT_EQ(ModeMapAInverse(ModeMapA(r.input)), r.input);
    }
  }
}

// The two queries number the modes differently. IsModeNew takes the mask's own bit number and also
// needs a record of 0; IsModeUnlocked goes through ModeMapA first. With only bit 5 set,
// IsModeUnlocked(2) holds because ModeMapA(2) is 5, and IsModeNew(5) holds for that same bit.
TEST_F(PlayerSlotsTest, UnlockedAndNewModesOfTheMenuUsersSlot) {
  g_game_flow->menu_user = -1;  // slot 0
  PlayerSlot* slot = PlayerSlots::Get(0);
  PlayerSlots::Reset(0);
  // A reset slot has unlock_mask 2, which is bit 1 alone, and its records are 0, so index 1 is the
  // one new mode.
  for (int32_t index = 0; index < 6; ++index) EXPECT_EQ(PlayerSlots::IsModeNew(index), index == 1 ? 1 : 0);
  slot->mode_records[1] = 5;
  EXPECT_EQ(PlayerSlots::IsModeNew(1), 0);
  slot->unlock_mask = 0u;
  EXPECT_EQ(PlayerSlots::IsModeUnlocked(0), 1);  // always
  EXPECT_EQ(PlayerSlots::IsModeUnlocked(2), 0);
  slot->unlock_mask = 1u << 5;
  EXPECT_EQ(PlayerSlots::IsModeUnlocked(2), 1);
  EXPECT_EQ(PlayerSlots::IsModeNew(5), 1);
  EXPECT_EQ(PlayerSlots::IsModeUnlocked(6), 0);
}

// The queue is inspected before any frame runs, while both tasks are still waiting. TearDown
// drains them.
TEST_F(PlayerSlotsTest, AProfileReadPostsTheSlotReadThenTheAchievementRead) {
  RequestProfileRead(0);
  EXPECT_EQ(WorkerTaskKinds(g_task_worker_b.get()),
            (std::vector<std::string>{"ProfileReadTask", "AchievementReadTask"}));
  EXPECT_TRUE(WorkerTasks(g_task_worker_a.get()).empty());
}

TEST_F(PlayerSlotsTest, AStoredSlotLoads) {
  PlayerSlot stored{};
  stored.option_flags = 5u;
  stored.sfx_volume = 0.25f;
  stored.unlock_mask = 0x3Fu;
  stored.mode_records[3] = 77;
  // Seeds the store directly, without the write task, so a failure here points at the read path
  // alone.
  ASSERT_TRUE(ProfileSettingsStore::Get().Write(Id("Alice"), kTitleSettingId, Bytes(stored)));
  ReadAlice();
  EXPECT_EQ(Bytes(*PlayerSlots::Get(0)), Bytes(stored));
  EXPECT_EQ(PlayerSlots::GetFlagB(0), 1);
  EXPECT_EQ(PlayerSlots::GetFlagA(0), 0);
  EXPECT_EQ(uint32_t((*g_profile_read_result)[0]), 0u);
}

TEST_F(PlayerSlotsTest, AProfileWithoutASlotIsMarkedAndTheMovementPreferenceRead) {
  for (uint32_t preference : {0u, 1u}) {
    SCOPED_TRACE(preference);
    // The preference is stored as a four-byte big-endian number, so its value sits in the last
    // byte.
    std::vector<uint8_t> value = {0, 0, 0, uint8_t(preference)};
    ASSERT_TRUE(ProfileSettingsStore::Get().Write(Id("Alice"), kMovementPreferenceSetting, value));
    ReadAlice();
    EXPECT_EQ(PlayerSlots::GetFlagA(0), 1);
    EXPECT_EQ(PlayerSlots::GetFlagB(0), 0);
    EXPECT_EQ(uint32_t(PlayerSlots::Get(0)->option_flags), preference ? kOptionMoveRightStick : kOptionAimRightStick);
    EXPECT_EQ(uint32_t(PlayerSlots::Get(0)->unlock_mask), 2u);  // otherwise the reset values
  }
}

// Takes a size one byte short of the slot's 48 and one byte over. Either way the slot ends as if
// nothing had been stored, with flag A set and the reset values in place.
TEST_F(PlayerSlotsTest, ASettingOfTheWrongSizeIsSetAsideAndCountsAsNotSaved) {
  for (size_t size : {47u, 49u}) {
    SCOPED_TRACE(size);
    std::filesystem::path file = SettingFile(Id("Alice"), kTitleSettingId);
    std::filesystem::create_directories(file.parent_path());
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the read opens it.
    std::ofstream(file, std::ios::binary) << std::string(size, '\x7F');
    ReadAlice();
    EXPECT_EQ(PlayerSlots::GetFlagA(0), 1);
    EXPECT_EQ(PlayerSlots::GetFlagB(0), 0);
    EXPECT_EQ(uint32_t(PlayerSlots::Get(0)->unlock_mask), 2u);
    EXPECT_FALSE(std::filesystem::exists(file));
    bool kept = false;
    // rfind with position 0 can match only at the start of the name, which makes this a prefix
    // test: whatever follows "damaged" in the name is accepted.
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
      kept |= entry.path().filename().string().rfind("63E83FFF.damaged", 0) == 0;
    EXPECT_TRUE(kept);  // the damaged bytes are kept for a person to look at
  }
}

// A right-sized slot can still hold values the game never stores (a damaged disk, an edited file): each such value
// is named with the file and takes a new slot's value; the rest of the slot is kept and the file is left alone.
TEST_F(PlayerSlotsTest, DamagedValuesOfAStoredSlotTakeTheirDefaultsWithTheFileNamed) {
  PlayerSlot valid{};
  valid.option_flags = 7u;
  valid.sfx_volume = 0.0f;
  valid.music_volume = 1.0f;
  valid.display_option = 1;
  valid.unlock_mask = 0x3Fu;
  for (int i = 0; i < kProfileModes; ++i) valid.mode_records[i] = i == 2 ? GameFlow::GetLimitVariable() : 3 * i;
  valid.badges = 0x3Fu;
  const std::filesystem::path file = SettingFile(Id("Alice"), kTitleSettingId);
  {
    ASSERT_TRUE(ProfileSettingsStore::Get().Write(Id("Alice"), kTitleSettingId, Bytes(valid)));
    LogCapture log;
    ReadAlice();
    EXPECT_EQ(Bytes(*PlayerSlots::Get(0)), Bytes(valid));  // every bound itself is valid
    EXPECT_FALSE(log.Contains("Profile setting file"));
  }
  // The index is the field's word position in the slot, so the order must follow the slot's
  // layout: five single words, six mode records, then the badges. Defaults are raw words, with
  // 0x3F800000 standing for 1.0f.
  struct Field {
    const char* name;
    uint32_t default_word;
  } fields[12] = {{"option_flags", 2u},       {"sfx_volume", 0x3F800000u},     {"music_volume", 0x3F800000u},
                  {"display_option", 0u},     {"unlock_mask", 2u},             {"mode_records[0]", 0u},
                  {"mode_records[1]", 0u},    {"mode_records[2]", 0u},         {"mode_records[3]", 0u},
                  {"mode_records[4]", 0u},    {"mode_records[5]", 0u},         {"badges", 0u}};
  // Each word is invalid in whichever field it lands. 0xFFFFFFFF read as a float is a NaN with its
  // sign bit set; its printed form is not checked, only that the field is named.
  struct Damage {
    uint32_t word;
    const char* as_float;  // how a volume shows it
  } damages[] = {{0x7F800000u, "inf"}, {0xFE967699u, "-1e+38"}, {0x7FC00000u, "nan"}, {0xFFFFFFFFu, nullptr},
                 {0x3F800001u, "1.0000001"}};
  for (int at = 0; at < 12; ++at) {
    for (const Damage& damage : damages) {
      const bool volume = at == 1 || at == 2;
      // 0x3F800001 is a tiny step over 1 for a volume, and a word no other field holds either.
      SCOPED_TRACE(std::string(fields[at].name) + " " + std::to_string(damage.word));
      // Starts again from the valid slot every time, so exactly one field is damaged per read.
      std::vector<uint8_t> bytes = Bytes(valid);
      // Writes the word high byte first. For unlock_mask (at = 4) and 0x7F800000, bytes 16 to 19
      // become 7F 80 00 00.
      for (int b = 0; b < 4; ++b) bytes[4 * at + b] = uint8_t(damage.word >> (24 - 8 * b));
      ASSERT_TRUE(ProfileSettingsStore::Get().Write(Id("Alice"), kTitleSettingId, bytes));
      LogCapture log;
      ReadAlice();
      std::vector<uint8_t> expected = Bytes(valid);
      for (int b = 0; b < 4; ++b) expected[4 * at + b] = uint8_t(fields[at].default_word >> (24 - 8 * b));
      EXPECT_EQ(Bytes(*PlayerSlots::Get(0)), expected);
      // Unlike a setting of the wrong size, a repaired slot still counts as loaded, so the
      // player's other progress stays in use.
      EXPECT_EQ(PlayerSlots::GetFlagB(0), 1);
      EXPECT_TRUE(log.Contains("Profile setting file " + file.string() + ": " + fields[at].name + " ("));
      if (volume && damage.as_float) {
        EXPECT_TRUE(log.Contains(std::string(fields[at].name) + " (" + damage.as_float + ") is not a volume"));
      }
      EXPECT_TRUE(std::filesystem::exists(file));
    }
  }
}

// Each field of a stored slot at the first value past each of its bounds is named and takes a new slot's value;
// the value at the bound loads as it stands.
TEST_F(PlayerSlotsTest, EachSlotFieldIsRefusedAtTheFirstValuePastItsBounds) {
  // Asked from the game instead of written as a number, so the bounds and the expected messages
  // follow the limit.
  const int32_t limit = GameFlow::GetLimitVariable();
  const std::string range = " is not a progress from 0 to " + std::to_string(limit) + "; 0 is used";
  // Puts the volumes and display_option at the opposite ends from the test above, and alternates
  // the records between 0 and the limit, so both ends of these ranges are seen to load.
  PlayerSlot valid{};
  valid.option_flags = 7u;
  valid.sfx_volume = 1.0f;
  valid.music_volume = 0.0f;
  valid.display_option = 0;
  valid.unlock_mask = 0x3Fu;
  for (int i = 0; i < kProfileModes; ++i) valid.mode_records[i] = i % 2 ? limit : 0;
  valid.badges = 0x3Fu;
  struct Case {
    int at;  // the field's word
    uint32_t word, default_word;
    std::string message;
  };
  // 0x3F800001 is the next float above 1, and 0x80000001 is the negative float closest to 0,
  // printed as -1e-45. For the masks, 8 and 0x40 are the lowest bits outside 0x7 and 0x3F.
  std::vector<Case> cases = {
      {0, 8u, 2u, "option_flags (0x00000008) is not made of the bits 0x7; 0x2 is used"},
      {1, 0x3F800001u, 0x3F800000u, "sfx_volume (1.0000001) is not a volume from 0 to 1; 1 is used"},
      {1, 0x80000001u, 0x3F800000u, "sfx_volume (-1e-45) is not a volume from 0 to 1; 1 is used"},
      {2, 0x3F800001u, 0x3F800000u, "music_volume (1.0000001) is not a volume from 0 to 1; 1 is used"},
      {2, 0x80000001u, 0x3F800000u, "music_volume (-1e-45) is not a volume from 0 to 1; 1 is used"},
      {3, 2u, 0u, "display_option (2) is not 0 or 1; 0 is used"},
      {3, 0xFFFFFFFFu, 0u, "display_option (-1) is not 0 or 1; 0 is used"},
      {4, 0x40u, 2u, "unlock_mask (0x00000040) is not made of the bits 0x3F; 0x2 is used"},
      {11, 0x40u, 0u, "badges (0x00000040) is not made of the bits 0x3F; 0x0 is used"},
  };
  // The records start at word 5, so mode_records[3] is word 8. Each gets one case above the limit
  // and one at -1, stored as 0xFFFFFFFF.
  for (int i = 0; i < kProfileModes; ++i) {
    const std::string field = "mode_records[" + std::to_string(i) + "]";
    cases.push_back({5 + i, uint32_t(limit + 1), 0u, field + " (" + std::to_string(limit + 1) + ")" + range});
    cases.push_back({5 + i, 0xFFFFFFFFu, 0u, field + " (-1)" + range});
  }
  ASSERT_TRUE(ProfileSettingsStore::Get().Write(Id("Alice"), kTitleSettingId, Bytes(valid)));
  {
    LogCapture log;
    ReadAlice();
    EXPECT_EQ(Bytes(*PlayerSlots::Get(0)), Bytes(valid));
    EXPECT_FALSE(log.Contains("Profile setting file"));
  }
  auto put = [](std::vector<uint8_t>& bytes, int at, uint32_t word) {
    for (int b = 0; b < 4; ++b) bytes[size_t(4 * at + b)] = uint8_t(word >> (24 - 8 * b));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<uint8_t> bytes = Bytes(valid);
    put(bytes, c.at, c.word);
    ASSERT_TRUE(ProfileSettingsStore::Get().Write(Id("Alice"), kTitleSettingId, bytes));
    LogCapture log;
    ReadAlice();
    std::vector<uint8_t> expected = Bytes(valid);
    put(expected, c.at, c.default_word);
    EXPECT_EQ(Bytes(*PlayerSlots::Get(0)), expected);
    EXPECT_TRUE(log.Contains(c.message));
  }
}

// Alice has nothing stored, yet flag A must stay 0 after a failed read: an error does not show
// whether a slot exists, so it must not be taken for a profile awaiting its first save.
TEST_F(PlayerSlotsTest, ReadFailuresLeaveTheSlotNeitherLoadedNorUnsaved) {
  // Fails when the request completes.
  AsyncRequests::Get().FailNextCompletion(0x8007048F);
  ReadAlice();
  EXPECT_EQ(PlayerSlots::GetFlagA(0), 0);
  EXPECT_EQ(PlayerSlots::GetFlagB(0), 0);
  EXPECT_EQ(uint32_t((*g_profile_read_result)[0]), 0x8007048Fu);
  // Fails to start: nobody is signed in on controller 1.
  RequestProfileRead(1);
  DrainWorkers();
  // Results are kept per player, so controller 1's failure lands in its own entry.
  EXPECT_EQ(uint32_t((*g_profile_read_result)[1]), vos::system::xam::kResultNoSuchUser);
  // The next read clears the report.
  ReadAlice();
  EXPECT_EQ(uint32_t((*g_profile_read_result)[0]), 0u);
  EXPECT_EQ(PlayerSlots::GetFlagA(0), 1);
}

TEST_F(PlayerSlotsTest, AWriteStoresTheSlotAndFailuresAreReported) {
  PlayerSlot* slot = PlayerSlots::Get(0);
  slot->mode_records[0] = 1234;
  slot->unlock_mask = 0x7u;
  RequestProfileWrite(0);
  // Checked before draining, because a finished task has left the queue.
  EXPECT_EQ(WorkerTaskKinds(g_task_worker_b.get()), (std::vector<std::string>{"ProfileWriteTask"}));
  DrainWorkers();
  EXPECT_EQ(PlayerSlots::GetFlagB(0), 1);
  EXPECT_EQ(ProfileSettingsStore::Get().Read(Id("Alice"), kTitleSettingId), Bytes(*slot));
  EXPECT_EQ(*g_profile_write_failed, 0);

  struct Case {
    const char* name;
    bool at_start;
    uint32_t code;
    uint8_t failed;
  };
  // 1627 is positive as a signed number, unlike the two 0x8007 codes, so a test for negative
  // results alone would let that failure pass as a success.
  const Case cases[] = {
      {"completion fails with a negative error", false, 0x8007001F, 1},
      {"a positive system error at the start is a failure too", true, 1627, 1},
      {"a negative code at the start", true, 0x80070005, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears flag B, which the successful write above had set; otherwise the last check of this
    // loop could not show that a failed write leaves it unset.
    PlayerSlots::Reset(0);
    if (c.at_start)
      AsyncRequests::Get().FailNextStart(c.code);
    else
      AsyncRequests::Get().FailNextCompletion(c.code);
    RequestProfileWrite(0);
    DrainWorkers();
    EXPECT_EQ(*g_profile_write_failed, c.failed);
    EXPECT_EQ(int32_t(*g_profile_write_failed_player), c.failed ? 0 : -1);
    EXPECT_EQ(PlayerSlots::GetFlagB(0), 0);
  }
  // A new write task clears the report; a success marks the slot.
  RequestProfileWrite(0);
  // Looked at before any frame runs: the old report goes as soon as the new write is posted, not
  // when it succeeds.
  EXPECT_EQ(*g_profile_write_failed, 0);
  EXPECT_EQ(int32_t(*g_profile_write_failed_player), -1);
  DrainWorkers();
  EXPECT_EQ(PlayerSlots::GetFlagB(0), 1);
}

TEST_F(PlayerSlotsTest, AFirstSaveThenARestartLoadsIt) {
  ReadAlice();
  ASSERT_EQ(PlayerSlots::GetFlagA(0), 1);  // nothing stored yet
  PlayerSlots::Get(0)->mode_records[2] = 9;
  RequestProfileWrite(0);
  DrainWorkers();
  // Taken before the next read resets the slot, so the 9 can only come back from the store.
  std::vector<uint8_t> saved = Bytes(*PlayerSlots::Get(0));
  ReadAlice();
  EXPECT_EQ(PlayerSlots::GetFlagA(0), 0);
  EXPECT_EQ(PlayerSlots::GetFlagB(0), 1);
  EXPECT_EQ(Bytes(*PlayerSlots::Get(0)), saved);
}

}  // namespace
}  // namespace ozu::test
