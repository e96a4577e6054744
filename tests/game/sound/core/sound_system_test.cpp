#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "bank_writer.h"
#include "tests/game/sound/bank_files.h"
#include "sound/core/sound_system.h"
#include "sound/core/sound_tunables.h"
#include "tests/game/sound/sound_hook_recorder.h"
#include "tests/game/sound/voice_support.h"
#include "sound/streams/sound_bank.h"
#include "support/guest_fixture.h"

namespace {
// A resolver that hands back a file name of its own and asks for it to be used as it stands.
uint32_t g_resolved_name = 0;
uint32_t TestResolveBank(uint32_t name, uint32_t flag) {
  *vos::GuestToHost<uint8_t>(flag) = 1;
  return g_resolved_name;
}
}  // namespace
VOS_GUEST_FUNCTION(TestResolveBank);

namespace ozu::test {
namespace {

std::vector<uint8_t> Authored(const std::string& source) {
  std::string path = std::string(OZU_SOUND_FIXTURES) + "/banks/" + source + ".toml";
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return sound_banks::WriteBank(sound_banks::ReadBankSource(text.str(), path));
}

class SoundSystemTest : public GuestTest {
 protected:
  BankFileSystem files;
  SoundSystemObject* system = nullptr;
  VoiceManager* voices = nullptr;
  // The descriptor of the voice made last (ids are handed out lowest first and none is freed here).
  const VoiceDescriptor& LastVoice() {
    uint32_t id = kVoiceSlots;
    while (id > 0 && !voices->voices[id - 1]) --id;
    return VoiceManager::VoiceAt(voices, id - 1)->d;
  }
  uint32_t handle_out = 0, streamed_out = 0, info = 0;
  void SetUp() override {
    InstallSoundRecorders();
    // The voice pool's region comes from the plain heap, not from the tracked blocks.
    voices = MakeEngineVoices(ctx);
    InstallBankFiles(&files, &machine.heap());
    *g_bank_name_resolver = 0u;
    system = SoundSystemObject::Create(ctx);
    handle_out = machine.heap().AllocZeroed(4);
    streamed_out = machine.heap().AllocZeroed(4);
    info = machine.heap().AllocZeroed(64);
  }
  void TearDown() override {
    if (system) SoundSystemObject::DeletingDestructor(ctx, system, 1);
    EXPECT_TRUE(files.blocks.empty()) << files.blocks.size() << " blocks not given back";
    EXPECT_EQ(files.open_handles, 0u);
    EXPECT_EQ(files.stray_reads, 0u);
    UninstallBankFiles();
  }
  uint32_t Load(const char* bank, const char* entry) {
    return SoundSystemObject::LoadBank(ctx, system, machine.String(bank), machine.String(entry), handle_out,
                                       streamed_out);
  }
  uint32_t Handle() { return *vos::GuestToHost<vos::be<uint32_t>>(handle_out); }
  uint8_t Streamed() { return *vos::GuestToHost<uint8_t>(streamed_out); }
  void AddPath(const std::string& path) { SoundSystemObject::AddSearchPath(ctx, system, machine.String(path)); }
  SoundBankRecord* Record(uint32_t handle) {
    return vos::GuestToHost<SoundBankRecord>(HandleTable::Lookup(ctx, &system->banks, handle & kRecordHandleMask));
  }
  bool Loaded(const char* name) { return SoundSystemObject::IsBankLoaded(ctx, system, machine.String(name)); }
};

TEST_F(SoundSystemTest, AuthoredBanksLoadCountReferencesAndUnload) {
  files.files["B/interface.osb"] = Authored("interface");
  AddPath("A/");
  AddPath("B/");
  SoundSystemObject::AddSearchPath(ctx, system, 0);
  EXPECT_EQ(system->search_paths.count, 2u);

  ASSERT_EQ(Load("interface", "click"), kSystemOk);
  uint32_t click = Handle();
  EXPECT_EQ(click, 1024u);
  EXPECT_EQ(Streamed(), 0);
  EXPECT_EQ(files.opened, (std::vector<std::string>{"A/interface.osb", "B/interface.osb"}));
  ASSERT_EQ(Load("INTERFACE", "Confirm"), kSystemOk);  // no second file access
  uint32_t confirm = Handle();
  EXPECT_EQ(confirm, (1u << 20) | 1024u);
  EXPECT_EQ(files.opened.size(), 2u);
  EXPECT_EQ(Record(click)->ref_count, 2u);
  EXPECT_EQ(Record(click)->stream_slot, -1);
  EXPECT_EQ(SoundSystemObject::GetEntryKind(ctx, system, confirm), kEntryKindPcm16);
  EXPECT_EQ(SoundSystemObject::GetEntryKindByName(ctx, system, machine.String("interface"), machine.String("CLICK")),
            kEntryKindPcm16);
  EXPECT_EQ(SoundSystemObject::GetEntryKindByName(ctx, system, machine.String("interface"), machine.String("clic")),
            kSystemNoKind);

  // A resident entry: its samples in memory, no stream voice.
  ASSERT_EQ(SoundSystemObject::PrepareEntry(ctx, system, confirm, info, 0, 0), kSystemOk);
  EntryInfoPcm* pcm = vos::GuestToHost<EntryInfoPcm>(info);
  EXPECT_EQ(pcm->channels, 2);
  EXPECT_EQ(pcm->data_size, 2400u * 2 * 2);
  EXPECT_EQ(pcm->format_word, 48000u);
  EXPECT_NE(uint32_t(pcm->data), 0u);
  EXPECT_EQ(pcm->voice_id, -1);

  g_test_warnings.Clear();
  EXPECT_EQ(Load("interface", "missing"), kSystemNoSuchEntry);
  EXPECT_EQ(Handle(), 0u);
  EXPECT_EQ(g_test_warnings.count, 1u);

  EXPECT_EQ(SoundSystemObject::UnloadBank(ctx, system, click), kSystemOk);
  EXPECT_TRUE(Loaded("interface"));
  EXPECT_EQ(SoundSystemObject::UnloadBank(ctx, system, confirm), kSystemOk);
  EXPECT_FALSE(Loaded("interface"));
  EXPECT_EQ(SoundSystemObject::UnloadBankByName(ctx, system, machine.String("interface")), kSystemNotFound);

  // The next bank takes the same slot with the next generation; the old handles are stale.
  ASSERT_EQ(Load("interface", "click"), kSystemOk);
  EXPECT_EQ(Handle(), 2048u);
  EXPECT_EQ(SoundSystemObject::UnloadBank(ctx, system, click), kSystemNotFound);
  EXPECT_EQ(SoundSystemObject::GetEntryKind(ctx, system, click), kSystemNoKind);
  EXPECT_EQ(SoundSystemObject::UnloadBank(ctx, system, 0), kSystemNullHandle);
  EXPECT_EQ(SoundSystemObject::GetEntryKind(ctx, system, 0), kSystemNullHandle);
  std::memset(vos::GuestToHost<uint8_t>(info), 0xAB, 64);
  EXPECT_EQ(SoundSystemObject::PrepareEntry(ctx, system, 0, info, 0, 0), kSystemNullHandle);
  EXPECT_EQ(*vos::GuestToHost<uint8_t>(info), 0xAB);
  EXPECT_EQ(SoundSystemObject::UnloadBankByName(ctx, system, machine.String("Interface")), kSystemOk);
}

TEST_F(SoundSystemTest, StreamedBankOpensItsStreamAndReleasesItsVoices) {
  files.files["music.osb"] = Authored("music");
  AddPath("");
  uint32_t streams = VoiceManager::OpenStreamCount(), voices = VoiceManager::LiveVoiceCount();
  ASSERT_EQ(Load("music", "theme"), kSystemOk);
  uint32_t theme = Handle();
  EXPECT_EQ(Streamed(), 1);
  EXPECT_EQ(VoiceManager::OpenStreamCount(), streams + 1);
  EXPECT_GE(Record(theme)->stream_slot, 0);

  ASSERT_EQ(SoundSystemObject::PrepareEntry(ctx, system, theme, info, 0, 0), kSystemOk);
  EntryInfoPcm* pcm = vos::GuestToHost<EntryInfoPcm>(info);
  EXPECT_GE(pcm->voice_id, 0);
  EXPECT_EQ(pcm->has_loop, 1);
  EXPECT_EQ(uint32_t(pcm->data), 0u);
  const VoiceDescriptor& p = LastVoice();
  EXPECT_EQ(p.segment_size, kStreamStereoBuffer);
  EXPECT_EQ(p.data_end - p.data_start, 9600u * 4);
  EXPECT_EQ(p.loop, 1);
  EXPECT_EQ(p.stream_slot, Record(theme)->stream_slot);
  ASSERT_EQ(SoundSystemObject::PrepareEntry(ctx, system, theme, info, 0, 0), kSystemOk);
  EXPECT_EQ(VoiceManager::LiveVoiceCount(), voices + 2);  // every call makes its own voice
  EXPECT_EQ(Record(theme)->voices.count, 2u);

  // Kind 8: the tunable buffer size, read at each call; 32-byte payload, so no extension.
  g_stream_buffer_bytes->value = 65536;
  ASSERT_EQ(SoundSystemObject::PrepareEntryByName(ctx, system, machine.String("MUSIC"), machine.String("pulse"), info,
                                                  0, 0),
            kSystemOk);
  EntryInfoHardware* hw = vos::GuestToHost<EntryInfoHardware>(info);
  EXPECT_EQ(uint32_t(hw->extra), 0u);
  EXPECT_EQ(hw->data_size, 8u);
  EXPECT_EQ(LastVoice().segment_size, 65536u);
  EXPECT_EQ(LastVoice().reserved_word, kStreamHardwareReadAlign);
  EXPECT_EQ(LastVoice().reserved_byte, 1);
  EXPECT_EQ(SoundSystemObject::PrepareEntryByName(ctx, system, machine.String("music"), machine.String("none"), info,
                                                  0, 0),
            kSystemNoSuchEntry);

  EXPECT_EQ(SoundSystemObject::UnloadBank(ctx, system, theme), kSystemOk);
  EXPECT_EQ(VoiceManager::OpenStreamCount(), streams);
  // Released voices go at the manager's next update.
  VoiceManager::Update(ctx, this->voices);
  EXPECT_EQ(VoiceManager::LiveVoiceCount(), voices);
}

// A stereo PCM player four times faster than its sound's rate (the highest ratio) fetches 1024 frames of 4 bytes a
// block: the stream voice the system object makes hands them out, so the sound does not starve.
TEST_F(SoundSystemTest, AStereoPcmStreamVoiceServesThePlayersLargestFetch) {
  files.files["music.osb"] = Authored("music");
  AddPath("");
  ASSERT_EQ(Load("music", "theme"), kSystemOk);
  ASSERT_EQ(SoundSystemObject::PrepareEntry(ctx, system, Handle(), info, 0, 0), kSystemOk);
  const EntryInfoPcm* pcm = vos::GuestToHost<EntryInfoPcm>(info);
  ASSERT_EQ(pcm->channels, 2);
  const uint32_t id = uint32_t(int32_t(pcm->voice_id));
  ASSERT_NE(VoiceManager::AllocateVoiceBuffers(ctx, voices, id), 0u);
  EXPECT_NE(VoiceManager::FetchVoiceBlock(ctx, voices, id, 1024 * 4), 0u);
  EXPECT_EQ(SoundSystemObject::UnloadBank(ctx, system, Handle()), kSystemOk);
  VoiceManager::Update(ctx, voices);
}

TEST_F(SoundSystemTest, StreamBufferSizesFollowKindAndChannels) {
  // A staging block holds a PCM player's largest fetch: 1024 frames at the highest rate ratio.
  struct Case {
    uint32_t kind, channels, buffer, block;
  } cases[] = {{3, 2, 153600, 1024 * 4}, {3, 1, 32768, 1024 * 2}, {7, 1, 4096, 2048}, {7, 2, 153600, 2048}};
  sound_banks::BankSource source{"sizes", true, {}};
  for (const Case& c : cases) {
    sound_banks::EntrySource e;
    e.kind = c.kind;
    e.name = "k" + std::to_string(c.kind) + "c" + std::to_string(c.channels);
    e.payload = c.kind == 3 ? sound_banks::PcmPayload(48000, c.channels, false)
                            : sound_banks::AdpcmPayload(48000, c.channels, false);
    e.data.assign(64, 0);
    source.entries.push_back(e);
  }
  files.files["sizes.osb"] = sound_banks::WriteBank(source);
  AddPath("");
  for (const Case& c : cases) {
    std::string name = "k" + std::to_string(c.kind) + "c" + std::to_string(c.channels);
    SCOPED_TRACE(name);
    ASSERT_EQ(Load("sizes", name.c_str()), kSystemOk);
    ASSERT_EQ(SoundSystemObject::PrepareEntry(ctx, system, Handle(), info, 0, 0), kSystemOk);
    EXPECT_EQ(LastVoice().segment_size, c.buffer);
    EXPECT_EQ(LastVoice().block_size, c.block);
    EXPECT_EQ(LastVoice().reserved_word, kStreamReadAlign);
  }
  EXPECT_EQ(SoundSystemObject::UnloadBankByName(ctx, system, machine.String("sizes")), kSystemOk);
}

TEST_F(SoundSystemTest, SearchOrderFailuresAndLongNames) {
  EXPECT_EQ(Load("interface", "click"), kSystemNotFound);  // no directory at all
  EXPECT_TRUE(files.opened.empty());

  AddPath("A/");
  AddPath("B/");
  files.opened.clear();
  EXPECT_EQ(Load("absent", "x"), kSystemNotFound);
  EXPECT_EQ(files.opened, (std::vector<std::string>{"A/absent.osb", "B/absent.osb", "A/absent.osb",
                                                     "B/absent.osb"}));  // two passes

  // A damaged bank in A stops the search with the loader's status.
  std::vector<uint8_t> bad = Authored("interface");
  bad[0] ^= 1;
  files.files["A/interface.osb"] = bad;
  files.files["B/interface.osb"] = Authored("interface");
  files.opened.clear();
  g_test_warnings.Clear();
  EXPECT_EQ(Load("interface", "click"), uint32_t(kLoadBadData));
  EXPECT_EQ(files.opened, (std::vector<std::string>{"A/interface.osb"}));
  EXPECT_EQ(Handle(), 0u);
  // One report names the bank and its file; later uses meet the same status without a load or a word.
  ASSERT_EQ(g_test_warnings.Texts().size(), 1u);
  EXPECT_NE(g_test_warnings.Texts()[0].find("Sound bank A/interface.osb (interface) does not load, damaged data: "
                                             "the game plays without the sounds of this bank"),
            std::string::npos)
      << g_test_warnings.Texts()[0];
  EXPECT_EQ(Load("interface", "confirm"), uint32_t(kLoadBadData));
  EXPECT_EQ(Load("INTERFACE", "click"), uint32_t(kLoadBadData));
  EXPECT_EQ(files.opened.size(), 1u);
  EXPECT_EQ(g_test_warnings.Texts().size(), 1u);
  EXPECT_EQ(Handle(), 0u);
  // The failed load left its record registered without a reference; unloading it by name releases it.
  EXPECT_TRUE(Loaded("interface"));
  EXPECT_EQ(SoundSystemObject::UnloadBankByName(ctx, system, machine.String("interface")), kSystemOk);
  EXPECT_FALSE(Loaded("interface"));

  // Paths cut at 255 characters, file names at 127.
  SoundSystemObject* other = SoundSystemObject::Create(ctx);
  SoundSystemObject::AddSearchPath(ctx, other, machine.String(std::string(250, 'd')));
  files.opened.clear();
  SoundSystemObject::LoadBank(ctx, other, machine.String(std::string(140, 'n')), machine.String("x"), handle_out, 0);
  ASSERT_EQ(files.opened.size(), 2u);
  EXPECT_EQ(files.opened[0], std::string(250, 'd') + std::string(5, 'n') + ".osb");
  EXPECT_EQ(std::string(g_bank_file_name_buffer->text), std::string(127, 'n'));
  SoundSystemObject::DeletingDestructor(ctx, other, 1);

  // A resolver's name is a file name: no directory is tried, and the bank is found again by a leading part of
  // its file name in any letter case.
  files.files["B/interface.osb"] = Authored("interface");
  g_resolved_name = machine.String("B/interface");
  SoundSystemObject::SetNameResolver(ctx, system, vos::GuestAddressOf<&TestResolveBank>());
  files.opened.clear();
  ASSERT_EQ(Load("whatever", "click"), kSystemOk);
  EXPECT_EQ(files.opened, (std::vector<std::string>{"B/interface.osb"}));
  g_resolved_name = machine.String("b/INTER");
  ASSERT_EQ(Load("whatever", "confirm"), kSystemOk);
  EXPECT_EQ(files.opened.size(), 1u);
  *g_bank_name_resolver = 0u;
}

// A directory the list cannot grow for is dropped with its copy, and the list stays as it was.
TEST_F(SoundSystemTest, ASearchPathWithoutRoomToListItIsFreed) {
  AddPath("A/");
  ASSERT_EQ(system->search_paths.capacity, 1u);
  uint32_t name = machine.String("B/");
  uint32_t spare = machine.heap().Alloc(16);
  std::vector<uint32_t> filler;
  for (uint32_t size = 1u << 30; size >= 16; size /= 2)
    while (uint32_t block = machine.heap().Alloc(size)) filler.push_back(block);
  machine.heap().Free(spare);  // room for the copy of the name, none for a longer list
  size_t blocks = files.blocks.size();
  uint64_t allocations = files.allocations;
  SoundSystemObject::AddSearchPath(ctx, system, name);
  EXPECT_EQ(files.allocations, allocations + 1);  // the copy was made
  EXPECT_EQ(system->search_paths.count, 1u);
  EXPECT_EQ(files.blocks.size(), blocks);
  for (uint32_t block : filler) machine.heap().Free(block);
  files.opened.clear();
  EXPECT_EQ(Load("absent", "x"), kSystemNotFound);
  EXPECT_EQ(files.opened, (std::vector<std::string>{"A/absent.osb", "A/absent.osb"}));
}

// A bank whose samples the heap has no room for is said as that, not as damaged data: the file itself is sound,
// and the same name loads once there is room.
TEST_F(SoundSystemTest, ABankTheHeapHasNoRoomForIsSaidSoNotCalledDamaged) {
  files.files["A/interface.osb"] = Authored("interface");
  AddPath("A/");
  uint32_t spare = machine.heap().Alloc(4096);  // the records fit, the 9600 bytes of a stereo sample do not
  std::vector<uint32_t> filler;
  for (uint32_t size = 1u << 30; size >= 16; size /= 2)
    while (uint32_t block = machine.heap().Alloc(size)) filler.push_back(block);
  machine.heap().Free(spare);
  g_test_warnings.Clear();
  EXPECT_EQ(Load("interface", "click"), uint32_t(kLoadNoMemory));
  for (uint32_t block : filler) machine.heap().Free(block);
  ASSERT_EQ(g_test_warnings.Texts().size(), 1u);
  EXPECT_NE(g_test_warnings.Texts()[0].find("Sound bank A/interface.osb (interface) does not load, no memory for it: "
                                             "the game plays without the sounds of this bank"),
            std::string::npos)
      << g_test_warnings.Texts()[0];
  EXPECT_EQ(SoundSystemObject::UnloadBankByName(ctx, system, machine.String("interface")), kSystemOk);
  EXPECT_EQ(Load("interface", "click"), kSystemOk);
  EXPECT_EQ(SoundSystemObject::UnloadBank(ctx, system, Handle()), kSystemOk);
}

}  // namespace
}  // namespace ozu::test
