// Thousands of damaged banks: each is refused with a status or loaded, no read lands outside an engine block,
// and every block comes back.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "bank_writer.h"
#include "tests/game/sound/bank_files.h"
#include "sound/core/sound_memory.h"
#include "tests/game/sound/sound_hook_recorder.h"
#include "sound/streams/sound_bank.h"
#include "support/guest_fixture.h"

namespace ozu::test {
namespace {

std::vector<uint8_t> Authored(const char* source) {
  std::string path = std::string(OZU_SOUND_FIXTURES) + "/banks/" + source;
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return sound_banks::WriteBank(sound_banks::ReadBankSource(text.str(), path));
}

// The hooks hold a pointer to the files member, so TearDown uninstalls them before the fixture is
// destroyed.
class BankFuzzTest : public GuestTest {
 protected:
  BankFileSystem files;
  void SetUp() override {
    InstallSoundRecorders();
    InstallBankFiles(&files, &machine.heap());
  }
  void TearDown() override { UninstallBankFiles(); }
};

// Each round damages a fresh copy of a seed bank, loads it and tears it down, then checks the file
// system's counters.
TEST_F(BankFuzzTest, DamagedBanksAreRefusedWithoutStrayReadsOrLostBlocks) {
  sound_banks::BankSource mixed{"mixed", false, {}};
  for (uint32_t kind : {3u, 7u, 8u, 9u}) {
    sound_banks::EntrySource e;
    e.kind = kind;
    e.name = "k" + std::to_string(kind);
    e.payload = kind == 3   ? sound_banks::PcmPayload(48000, 2, true)
                : kind == 7 ? sound_banks::AdpcmPayload(48000, 1, false)
                            : sound_banks::HardwarePayload(48000, 1, true, {1, 2, 3});
    // Lengths differ by kind: 43, 47, 48 and 49 bytes.
    e.data.assign(40 + kind, uint8_t(kind));
    mixed.entries.push_back(e);
  }
  std::vector<std::vector<uint8_t>> seeds = {Authored("interface.toml"), Authored("music.toml"),
                                             sound_banks::WriteBank(mixed)};
  // The fixed seed makes every run produce the same damage, so a reported round number can be
  // replayed.
  std::mt19937 random(38);
  uint32_t loaded = 0, refused = 0;
  for (int round = 0; round < 3000; ++round) {
    // Damage never carries over between rounds, but the one to four edits of a round stack on each
    // other.
    std::vector<uint8_t> bytes = seeds[round % seeds.size()];
    int edits = 1 + int(random() % 4);
    for (int e = 0; e < edits; ++e) {
      size_t at = random() % bytes.size();
      switch (random() % 4) {
        case 0: bytes[at] = uint8_t(random()); break;
        case 1: bytes[at] ^= uint8_t(1u << (random() % 8)); break;
        // The cut may fall at 0 and leave nothing.
        case 2: bytes.resize(at); break;
        case 3: {  // a chunk size or count word set to a corner value
          static const uint32_t corners[] = {0, 7, 8, 59, 60, 61, 0x7FFFFFFF, 0xFFFFFFFF};
          uint32_t v = corners[random() % 8];
          // Rounds down to a word boundary and writes big-endian: at = 10 with v = 60 puts 00 00
          // 00 3C at bytes 8 to 11, or fewer when the bank ends sooner.
          size_t word = at & ~size_t(3);
          for (int i = 0; i < 4 && word + i < bytes.size(); ++i) bytes[word + i] = uint8_t(v >> (24 - 8 * i));
          break;
        }
      }
      // Keeps the next edit's modulo by bytes.size() from dividing by zero.
      if (bytes.empty()) bytes.push_back(0);
    }
    files.files["fuzz.osb"] = bytes;
    SoundBank* bank = vos::GuestToHost<SoundBank>(SoundAlloc(ctx, sizeof(SoundBank), 1, 0));
    SoundBank::Construct(ctx, bank, machine.String("fuzz.osb"));
    StreamLoader loader(bank);
    int32_t status = loader.Load(ctx);
    ASSERT_TRUE(status == kLoadOk || status == kLoadFailed || status == kLoadWrongVersion || status == kLoadBadData)
        << "round " << round << " status " << status;
    (status == kLoadOk ? loaded : refused) += 1;
    // Runs for every status, because a refused load must also leave no block behind. The entries
    // go before the bank object that refers to them.
    SoundBank::ReleaseEntries(ctx, bank);
    SoundFree(ctx, vos::HostToGuest(bank), 0);
    ASSERT_EQ(files.stray_reads, 0u) << "round " << round;
    ASSERT_TRUE(files.blocks.empty()) << "round " << round;
    ASSERT_EQ(files.open_handles, 0u) << "round " << round;
    g_test_traces.Clear();
    g_test_warnings.Clear();
  }
  // The two counts add up to 3000; these floors make sure that both outcomes were really
  // exercised.
  EXPECT_GT(refused, 1000u);
  EXPECT_GT(loaded, 10u);
}

}  // namespace
}  // namespace ozu::test
