#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <functional>
#include <string>

#include "bank_writer.h"
#include "tests/game/sound/bank_files.h"
#include "tests/game/sound/sound_hook_recorder.h"
#include "sound/core/sound_memory.h"
#include "sound/streams/sound_bank.h"
#include "support/guest_fixture.h"

namespace ozu::test {
namespace {

using sound_banks::BankSource;
using sound_banks::EntrySource;

EntrySource Pcm(const std::string& name, size_t bytes) {
  EntrySource e;
  e.kind = kEntryKindPcm16;
  e.name = name;
  e.payload = sound_banks::PcmPayload(48000, 1, false);
  e.data.assign(bytes, 0x11);
  return e;
}
EntrySource Hardware(const std::string& name, size_t bytes, size_t extension) {
  EntrySource e;
  e.kind = kEntryKindHardware8;
  e.name = name;
  e.payload = sound_banks::HardwarePayload(48000, 1, false, std::vector<uint8_t>(extension, 7));
  e.data.assign(bytes, 0x22);
  return e;
}
BankSource Bank(std::vector<EntrySource> entries, bool streamed = false) {
  return BankSource{"bank", streamed, std::move(entries)};
}
// A bank of the game data as the build writes it.
std::vector<uint8_t> GameBank(const char* file) {
  std::ifstream in(std::string(OZU_SOUND_DATA_DIR) + "/" + file, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
}

class SoundBankTest : public GuestTest {
 protected:
  BankFileSystem files;
  SoundBank* bank = nullptr;
  void SetUp() override {
    InstallSoundRecorders();
    InstallBankFiles(&files, &machine.heap());
  }
  void TearDown() override {
    if (bank) Release();
    EXPECT_TRUE(files.blocks.empty()) << files.blocks.size() << " blocks not given back";
    EXPECT_EQ(files.open_handles, 0u);
    EXPECT_EQ(files.stray_reads, 0u);
    UninstallBankFiles();
  }
  int32_t Load(const std::vector<uint8_t>& bytes, const char* name = "test.osb") {
    if (bank) Release();
    files.files[name] = bytes;
    bank = NewBank(name);
    StreamLoader loader(bank);
    return loader.Load(ctx);
  }
  // Descriptors come from the engine's memory, as the bank loader makes them.
  SoundBank* NewBank(const char* name) {
    SoundBank* b = vos::GuestToHost<SoundBank>(SoundAlloc(ctx, sizeof(SoundBank), 1, 0));
    SoundBank::Construct(ctx, b, name ? machine.String(name) : 0);
    return b;
  }
  void Release(SoundBank* b) {
    SoundBank::ReleaseEntries(ctx, b);
    SoundFree(ctx, vos::HostToGuest(b), 0);
  }
  void Release() {
    Release(bank);
    bank = nullptr;
  }
  SoundBankEntry* Entry(uint32_t i) { return vos::GuestToHost<SoundBankEntry>(PtrArray::Get(ctx, &bank->entries, i)); }
  std::string LastTrace() {
    auto t = g_test_traces.Texts();
    return t.empty() ? "" : t.back();
  }
};

TEST_F(SoundBankTest, ResidentAndStreamedBanksLoadWithTheirData) {
  BankSource source = Bank({Pcm("Tone", 10), Hardware("a", 100, 0), Hardware("b", 60, 8)});
  ASSERT_EQ(Load(sound_banks::WriteBank(source)), kLoadOk);
  EXPECT_EQ(std::string(bank->header.name), "bank");
  ASSERT_EQ(bank->entries.count, 3u);
  EXPECT_EQ(uint32_t(Entry(0)->data) % kEntryDataAlignment, 0u);
  EXPECT_EQ(files.blocks.at(Entry(0)->data).first, 10u);
  EXPECT_EQ(files.blocks.at(bank->data_block).first, 160u);  // one shared block for kinds 8 and 9
  EXPECT_TRUE(files.blocks.at(bank->data_block).second);
  EXPECT_EQ(uint32_t(Entry(1)->data), uint32_t(bank->data_block));
  EXPECT_EQ(uint32_t(Entry(2)->data), uint32_t(bank->data_block) + 100);
  EXPECT_EQ(*vos::GuestToHost<uint8_t>(Entry(2)->data), 0x22);
  EXPECT_EQ(uint32_t(Entry(1)->header.flags), 0u);                  // 32-byte payload kept as read
  EXPECT_EQ(uint32_t(Entry(2)->header.flags), kEntryFlagExtended);  // 40 bytes
  EXPECT_EQ(SoundBankEntry::PayloadSecondWord(Entry(0)), 0u);

  source.streamed = true;
  ASSERT_EQ(Load(sound_banks::WriteBank(source)), kLoadOk);
  EXPECT_EQ(bank->entries.count, 3u);
  EXPECT_EQ(uint32_t(Entry(0)->data), 0u);
  EXPECT_EQ(uint32_t(bank->data_block), 0u);
}

// The player reads a hardware format up to its 32nd byte (loop marker, frame count): a shorter one in the file
// must read as zeros there, not as whatever the heap holds next, and is marked as not the plain 32-byte form.
TEST_F(SoundBankTest, AHardwareFormatShorterThanThirtyTwoBytesReadsAsZerosPastTheFile) {
  for (size_t length : {size_t(0), size_t(4), size_t(24), size_t(31)}) {
    SCOPED_TRACE(length);
    EntrySource shortened = Hardware("short", 40, 0);
    shortened.payload.assign(length, 0x5A);
    ASSERT_EQ(Load(sound_banks::WriteBank(Bank({shortened, Hardware("next", 20, 0)}))), kLoadOk);
    ASSERT_EQ(bank->entries.count, 2u);
    const SoundBankEntry* entry = Entry(0);
    EXPECT_EQ(uint32_t(entry->header.flags), kEntryFlagExtended);
    ASSERT_EQ(files.blocks.at(entry->format).first, kPlainHardwarePayload);
    const uint8_t* format = vos::GuestToHost<uint8_t>(entry->format);
    for (size_t at = 0; at < kPlainHardwarePayload; ++at)
      EXPECT_EQ(format[at], at < length ? 0x5A : 0) << "byte " << at;
    EXPECT_EQ(uint32_t(Entry(1)->header.flags), 0u);
  }
}

TEST_F(SoundBankTest, FileNamesGetTheSuffixOnce) {
  struct Case {
    const char* name;
    const char* stored;
  } cases[] = {{"dir/x", "dir/x.osb"}, {"X.OSB", "X.OSB"}, {"ab", "ab.osb"}, {"", ".osb"}};
  for (const Case& c : cases) {
    SoundBank* b = NewBank(c.name);
    EXPECT_EQ(std::string(vos::GuestToHost<const char>(b->file_name)), c.stored);
    EXPECT_EQ(files.blocks.at(b->file_name).first, std::strlen(c.stored) + 1);
    Release(b);
  }
  SoundBank* b = NewBank(nullptr);
  EXPECT_EQ(uint32_t(b->file_name), 0u);
  StreamLoader loader(b);
  EXPECT_EQ(loader.Load(ctx), kLoadFailed);
  Release(b);
}

TEST_F(SoundBankTest, DamagedFilesGiveTheirStatus) {
  const std::vector<uint8_t> good = sound_banks::WriteBank(Bank({Pcm("one", 4), Pcm("two", 4)}));
  const size_t first_chunk = kBankHeaderSize;
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    int32_t status;
    const char* report;  // a piece of the last trace
  };
  std::vector<Case> cases = {
      {"header only", [&](auto& b) { b.resize(52); Put32(b, 12, 1); }, kLoadBadData, "1 entries expected, 0 read"},
      {"short header", [](auto& b) { b.resize(40); }, kLoadFailed, "short header"},
      {"target 0", [](auto& b) { b[16] = 0; }, kLoadFailed, "wrong target"},
      {"signature", [](auto& b) { b[0] ^= 1; }, kLoadBadData, "not a sound bank"},
      {"no entries", [](auto& b) { Put32(b, 12, 0); }, kLoadFailed, "no entries"},
      {"version 3", [](auto& b) { Put32(b, 8, 3); }, kLoadWrongVersion, "version 3 is older than 4"},
      {"version 5", [](auto& b) { Put32(b, 8, 5); }, kLoadWrongVersion, "version 5 (5) is newer than 4"},
      {"kind 5", [&](auto& b) { Put32(b, first_chunk + 8, 5); }, kLoadBadData, "entry one has an unknown kind"},
      {"kind 3 payload 24", [&](auto& b) { Put32(b, first_chunk + 4, 84); }, kLoadBadData, "20 bytes expected, 24"},
      {"entry chunk of 59", [&](auto& b) { Put32(b, first_chunk + 4, 59); }, kLoadBadData, "59 bytes does not fit"},
      {"chunk past the end", [&](auto& b) { Put32(b, first_chunk + 4, 0x7FFFFFF0); }, kLoadBadData, "does not fit"},
      {"data chunk of 7", [&](auto& b) { Put32(b, first_chunk + 160 + 4, 7); }, kLoadBadData, "7 bytes does not fit"},
      {"data before any entry", [&](auto& b) { Put32(b, first_chunk, kBankDataTag); }, kLoadBadData,
       "data chunk without an entry"},
      {"no data chunks", [&](auto& b) { b.resize(first_chunk + 160); }, kLoadBadData, "incomplete bank"},
      {"chunk record cut", [&](auto& b) { b.resize(first_chunk + 4); }, kLoadFailed, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = good;
    c.damage(bytes);
    g_test_traces.Clear();
    EXPECT_EQ(Load(bytes), c.status);
    bool found = false;
    for (const std::string& t : g_test_traces.Texts()) found |= t.find(c.report) != std::string::npos;
    if (*c.report) {
      EXPECT_TRUE(found) << LastTrace();
    }
  }
  // The count check and the data check both report before the closing report.
  std::vector<uint8_t> cut = good;
  cut.resize(first_chunk + 160);
  g_test_traces.Clear();
  Load(cut);
  auto traces = g_test_traces.Texts();
  ASSERT_GE(traces.size(), 2u);
  EXPECT_NE(traces[traces.size() - 2].find("2 entries expected, 0 data chunks read"), std::string::npos);

  Release();
  g_test_warnings.Clear();
  files.files.clear();
  bank = NewBank("missing");
  StreamLoader loader(bank);
  EXPECT_EQ(loader.Load(ctx), kLoadCannotOpen);
  EXPECT_EQ(g_test_warnings.count, 1u);
}

// Damage the loader has no status for (a size word it never reads, a seek table that does not rise) is reported by
// one warning naming the file, and the bank plays on: the same data, and no seek into a wrong place.
TEST_F(SoundBankTest, QuietDamageIsReportedNamingTheFileAndTheBankPlaysOn) {
  const std::vector<uint8_t> good = sound_banks::WriteBank(Bank({Pcm("one", 4)}));
  g_test_warnings.Clear();
  ASSERT_EQ(Load(good), kLoadOk);
  EXPECT_EQ(g_test_warnings.count, 0u);
  std::vector<uint8_t> sized = good;
  Put32(sized, 4, 0x7FFFFFFF);
  ASSERT_EQ(Load(sized), kLoadOk);
  ASSERT_EQ(g_test_warnings.Texts().size(), 1u);
  EXPECT_NE(g_test_warnings.Texts()[0].find("Sound bank test.osb is damaged: its header gives a size of 2147483647"),
            std::string::npos)
      << g_test_warnings.Texts()[0];
  ASSERT_EQ(bank->entries.count, 1u);
  EXPECT_EQ(std::memcmp(vos::GuestToHost(Entry(0)->data), "\x11\x11\x11\x11", 4), 0);

  // The game's music as the build writes it: its first loop's seek table (after the 32 plain payload bytes).
  const std::vector<uint8_t> music = GameBank("game_music.osb");
  ASSERT_GT(music.size(), 4096u);
  const size_t payload = kBankHeaderSize + kEntryChunkMinimum;
  const size_t chunk = vos::LoadBE<uint32_t>(&music[kBankHeaderSize + 4]);
  const size_t table = payload + kPlainHardwarePayload, table_end = kBankHeaderSize + chunk;
  ASSERT_GE(table_end - table, 8u) << "a seek table of two frames at least";
  g_test_warnings.Clear();
  ASSERT_EQ(Load(music, "game_music.osb"), kLoadOk);
  EXPECT_EQ(g_test_warnings.count, 0u) << "the built tables rise";
  struct Case {
    const char* what;
    void (*damage)(uint8_t* table, size_t bytes);
  } cases[] = {
      {"zeroed", [](uint8_t* t, size_t n) { std::memset(t, 0, n); }},
      {"two frames swapped", [](uint8_t* t, size_t) { std::swap_ranges(t, t + 4, t + 4); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = music;
    c.damage(&bytes[table], table_end - table);
    g_test_warnings.Clear();
    ASSERT_EQ(Load(bytes, "game_music.osb"), kLoadOk);
    ASSERT_EQ(g_test_warnings.Texts().size(), 1u);
    EXPECT_NE(g_test_warnings.Texts()[0].find(
                  "Sound bank game_music.osb is damaged: the seek table of music_front_end is out of order"),
              std::string::npos)
        << g_test_warnings.Texts()[0];
    // Left out whole: every frame seeks to the start, never into the middle of another frame.
    const uint8_t* kept = vos::GuestToHost<uint8_t>(Entry(0)->format) + kPlainHardwarePayload;
    EXPECT_TRUE(std::all_of(kept, kept + (table_end - table), [](uint8_t b) { return b == 0; }));
    // The sound itself is as built.
    EXPECT_EQ(std::memcmp(vos::GuestToHost(Entry(0)->format), &music[payload], kPlainHardwarePayload), 0);
  }
}

// Bytes changed anywhere in the game's banks (samples, names, levels: what no structure check sees) never load
// unreported: the bank is refused (the sound system reports that) or its checksum names the file.
TEST_F(SoundBankTest, ScatteredByteFlipsNeverLoadUnreported) {
  std::mt19937 random(1218);
  for (const char* file : {"game_effects.osb", "game_music.osb"}) {
    SCOPED_TRACE(file);
    const std::vector<uint8_t> intact = GameBank(file);
    ASSERT_GT(intact.size(), 4096u);
    g_test_warnings.Clear();
    ASSERT_EQ(Load(intact, file), kLoadOk);
    EXPECT_EQ(g_test_warnings.count, 0u) << "the built checksum matches";
    for (int round = 0; round < 6; ++round) {
      std::vector<uint8_t> bytes = intact;
      for (int flip = 0; flip < 12; ++flip) bytes[random() % bytes.size()] ^= uint8_t(1 + random() % 255);
      g_test_warnings.Clear();
      if (Load(bytes, file) != kLoadOk) continue;
      bool named = false;
      for (const std::string& w : g_test_warnings.Texts())
        named |= w.find(std::string("Sound bank ") + file + " is damaged") != std::string::npos;
      EXPECT_TRUE(named) << "round " << round;
    }
  }
  // A bank without the checksum (written before it existed) still loads, unchecked.
  std::vector<uint8_t> old = sound_banks::WriteBank(Bank({Pcm("one", 4)}));
  old.resize(old.size() - kBankSumChunkSize);
  g_test_warnings.Clear();
  EXPECT_EQ(Load(old), kLoadOk);
  EXPECT_EQ(g_test_warnings.count, 0u);
}

TEST_F(SoundBankTest, UnknownChunksAreSkippedAndStreamedFilesStopAfterTheirEntries) {
  // Unknown chunks between the two entry chunks: one with 4 bytes, one that is its record alone.
  const std::vector<uint8_t> unknowns[] = {{'J', 'U', 'N', 'K', 0, 0, 0, 12, 1, 2, 3, 4},
                                           {'J', 'U', 'N', 'K', 0, 0, 0, 8}};
  for (const std::vector<uint8_t>& unknown : unknowns) {
    SCOPED_TRACE(unknown.size());
    std::vector<uint8_t> bytes = sound_banks::WriteBank(Bank({Pcm("one", 4), Pcm("two", 4)}, true));
    bytes.insert(bytes.begin() + kBankHeaderSize + 80, unknown.begin(), unknown.end());
    g_test_traces.Clear();
    EXPECT_EQ(Load(bytes), kLoadOk);
    EXPECT_EQ(bank->entries.count, 2u);
    bool reported = false;
    for (const std::string& t : g_test_traces.Texts()) reported |= t.find("'JUNK'") != std::string::npos;
    EXPECT_TRUE(reported);
  }
}

// A hardware entry whose format counts `frames` frames, with `offsets` as its seek table.
EntrySource Seekable(const std::vector<uint32_t>& offsets, uint32_t frames, bool loop) {
  std::vector<uint8_t> table(4 * offsets.size());
  for (size_t i = 0; i < offsets.size(); ++i) Put32(table, 4 * i, offsets[i]);
  EntrySource e = Hardware("seekable", 64, 0);
  e.payload = sound_banks::HardwarePayload(48000, 1, loop, table);
  Put32(e.payload, 4 * kSeekFrameCountWord, frames);
  return e;
}

// Every frame the format counts is checked, the last one too, whether the sound loops or not; words past the count
// are no frames. A table that does not rise is left out whole with one warning naming the sound.
TEST_F(SoundBankTest, ASeekTableIsCheckedOverEachCountedFrameAndNoFurther) {
  struct Case {
    const char* what;
    std::vector<uint32_t> offsets;
    uint32_t frames;
    bool loop;
    bool damaged;
  } cases[] = {
      {"rising", {0, 100, 200, 300}, 4, false, false},
      {"the last frame falls", {0, 100, 200, 150}, 4, false, true},
      {"the last frame repeats, looped", {0, 100, 200, 200}, 4, true, true},
      {"a word past the count falls, looped", {0, 100, 200, 50}, 3, true, false},
      {"a count past the table", {0, 100, 200, 150}, 9, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const EntrySource entry = Seekable(c.offsets, c.frames, c.loop);
    g_test_warnings.Clear();
    ASSERT_EQ(Load(sound_banks::WriteBank(Bank({entry}))), kLoadOk);
    const std::vector<std::string> warnings = g_test_warnings.Texts();
    ASSERT_EQ(warnings.size(), c.damaged ? 1u : 0u);
    if (c.damaged) {
      EXPECT_NE(warnings[0].find("Sound bank test.osb is damaged: the seek table of seekable is out of order"),
                std::string::npos)
          << warnings[0];
    }
    const uint8_t* format = vos::GuestToHost<uint8_t>(Entry(0)->format);
    EXPECT_EQ(std::memcmp(format, entry.payload.data(), kPlainHardwarePayload), 0);
    const uint8_t* table = format + kPlainHardwarePayload;
    const size_t bytes = 4 * c.offsets.size();
    if (c.damaged) {
      EXPECT_TRUE(std::all_of(table, table + bytes, [](uint8_t b) { return b == 0; }));
    } else {
      EXPECT_EQ(std::memcmp(table, entry.payload.data() + kPlainHardwarePayload, bytes), 0);
    }
  }
}

TEST_F(SoundBankTest, HardwareDataNeverRunsPastTheSharedBlock) {
  std::vector<uint8_t> bytes = sound_banks::WriteBank(Bank({Hardware("a", 16, 0)}));
  Put32(bytes, kBankHeaderSize + 8 + 40, 8);  // the entry claims 8 bytes, its chunk carries 16
  EXPECT_EQ(Load(bytes), kLoadBadData);
  EXPECT_NE(LastTrace().find("does not fit the shared block"), std::string::npos);
}

}  // namespace
}  // namespace ozu::test

#include "sound/streams/locked_object_base.h"

namespace ozu::test {
namespace {

TEST_F(SoundBankTest, LockedObjectBaseDefaultsReportOnceAndDestroyOnRequest) {
  g_test_traces.Clear();
  EXPECT_EQ(LockedObjectBase::TraceDefault(ctx), 0u);
  EXPECT_EQ(LockedObjectBase::TraceDefaultRecord(ctx), g_locked_object_default_record.guest());
  EXPECT_EQ(g_test_traces.count, 2u);

  uint32_t object = SoundOperatorNew(ctx, 16);
  EXPECT_EQ(LockedObjectBase::DeletingDestructor(ctx, object, 0), object);
  EXPECT_EQ(*vos::GuestToHost<vos::be<uint32_t>>(object), kLockedObjectBaseVTable.guest());
  EXPECT_EQ(files.blocks.count(object), 1u);  // flags 0 keeps the memory
  LockedObjectBase::DeletingDestructor(ctx, object, 1);
  EXPECT_EQ(files.blocks.count(object), 0u);
}

}  // namespace
}  // namespace ozu::test
