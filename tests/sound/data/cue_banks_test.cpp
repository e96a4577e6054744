// The game's cue banks as the build writes them (game/sound/*.aobj and their sample banks), loaded through the real
// loader: every bank builds, every cue, parameter and variable name resolves where the layout puts it, the banks
// link into the master bank, and every cue sounds through the master's output.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bank_writer.h"
#include "sound/data/cue_bank_layout.h"
#include "sound/api/parameter_modules.h"
#include "sound/objects/locked_object.h"
#include "sound/sound_definition_fixture.h"
#include "sound/streams/mix_node.h"
#include "vos/kernel/file_io.h"
#include "xma_encoder.h"

namespace ozu::test {

uint32_t MakeSampleRegistry(vos::PPCContext& ctx, uint32_t search_path);

namespace {

class CueBanksTest : public SoundDefinitionTest {
 protected:
  void SetUp() override {
    SoundDefinitionTest::SetUp();
    vos::kernel::SetGameFolder(std::filesystem::path(OZU_SOUND_DATA_DIR).parent_path());
    system = MakeSampleRegistry(ctx, machine.String("game:\\sound\\"));
    destination = machine.heap().AllocZeroed(64);
    buffer = machine.heap().Alloc(2 * kChannelBlockBytes, 128);
    *vos::GuestToHost<be<uint32_t>>(destination + 40) = buffer;
  }

  LockedObject* LoadBank(const std::string& file) {
    uint32_t path = machine.String("game:\\sound\\" + file + ".aobj");
    uint32_t d = SoundObjectManager::LoadDefinition(ctx, manager, path, 0, system, 2);
    return d ? vos::GuestToHost<LockedObject>(d) : nullptr;
  }
  uint32_t Name(const std::string& text) { return machine.String(text); }

  // Every bank loaded, instantiated and playing; the banks linked into the master, the master into the buffer.
  void Link() {
    for (size_t b = 0; b < std::size(cue_layout::kBanks); ++b) {
      const cue_layout::Bank& bank = cue_layout::kBanks[b];
      definitions[b] = LoadBank(bank.file);
      ASSERT_NE(definitions[b], nullptr) << bank.file;
      instances[b] = Create(definitions[b]);
      ASSERT_NE(instances[b], nullptr) << bank.file;
      ASSERT_EQ(SoundObjectManager::Play(ctx, manager, Guest(instances[b])), 1u) << bank.file;
    }
    const size_t m = cue_layout::kMasterBank;
    for (size_t b = 0; b < std::size(cue_layout::kBanks); ++b) {
      const cue_layout::Bank& bank = cue_layout::kBanks[b];
      if (b == m) continue;
      uint32_t out = LockedObject::FindAudioOutput2(ctx, definitions[b], Name(bank.output));
      uint32_t in = LockedObject::FindAudioInput2(ctx, definitions[m], Name(bank.master_input));
      ASSERT_NE(out, 0u) << bank.file;
      ASSERT_NE(in, 0u) << bank.master_input;
      ASSERT_EQ(SoundObjectManager::ConnectStateA(ctx, manager, Guest(instances[b]), out, Guest(instances[m]), in), 1u);
      if (!bank.aux_output) continue;
      uint32_t aux_out = LockedObject::FindAudioOutput2(ctx, definitions[b], Name(bank.aux_output));
      uint32_t aux_in = LockedObject::FindAudioInput2(ctx, definitions[m], Name(bank.master_aux_input));
      ASSERT_NE(aux_out, 0u) << bank.file;
      ASSERT_NE(aux_in, 0u) << bank.master_aux_input;
      ASSERT_EQ(SoundObjectManager::ConnectStateB(ctx, manager, Guest(instances[b]), aux_out, Guest(instances[m]),
                                                  aux_in),
                1u);
    }
    uint32_t master_out = LockedObject::FindAudioOutput2(ctx, definitions[m], Name(cue_layout::kMasterOutput));
    ASSERT_NE(master_out, 0u);
    ASSERT_NE(LockedObject::FindAudioOutput2(ctx, definitions[m], Name(cue_layout::kMasterAuxOutput)), 0u);
    ASSERT_NE(MixNode::PrepareState(ctx, master_out, Guest(instances[m]), destination), 0u);
  }

  // One engine update, the buffer cleared first as the output does; the block's peak.
  float Update() {
    std::memset(vos::GuestToHost(buffer), 0, 2 * kChannelBlockBytes);
    SoundEngine::Update(ctx, engine);
    float peak = 0.0f;
    for (uint32_t i = 0; i < 512; ++i)
      peak = std::max(peak, std::fabs(float(vos::GuestToHost<be<float>>(buffer)[i])));
    return peak;
  }

  uint32_t system = 0, destination = 0, buffer = 0;
  LockedObject* definitions[std::size(cue_layout::kBanks)] = {};
  SoundObject* instances[std::size(cue_layout::kBanks)] = {};
};

TEST_F(CueBanksTest, EveryNameResolvesInItsBankAndNowhereElse) {
  for (size_t b = 0; b < std::size(cue_layout::kBanks); ++b) {
    definitions[b] = LoadBank(cue_layout::kBanks[b].file);
    ASSERT_NE(definitions[b], nullptr) << cue_layout::kBanks[b].file;
  }
  for (const cue_layout::Cue& cue : cue_layout::kCues) {
    for (size_t b = 0; b < std::size(cue_layout::kBanks); ++b) {
      // A cue held by two banks would play twice.
      EXPECT_EQ(LockedObject::FindTrigger(ctx, definitions[b], Name(cue.name)) != 0, b == cue.bank)
          << cue.name << " in " << cue_layout::kBanks[b].file;
    }
  }
  for (const cue_layout::Item& p : cue_layout::kParameters)
    EXPECT_NE(LockedObject::FindFloatParameter(ctx, definitions[p.bank], Name(p.name)), 0u) << p.name;
  for (const cue_layout::Item& v : cue_layout::kVariables)
    EXPECT_NE(LockedObject::FindOutputValue(ctx, definitions[v.bank], Name(v.name)), 0u) << v.name;
}

TEST_F(CueBanksTest, EveryCueSoundsThroughTheMasterOutput) {
  Link();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Update(), 0.0f);  // the links are made; nothing sounds yet
  for (const cue_layout::Cue& cue : cue_layout::kCues) {
    if (cue.music) continue;  // the music's own test below
    uint32_t trigger = LockedObject::FindTrigger(ctx, definitions[cue.bank], Name(cue.name));
    ASSERT_NE(trigger, 0u) << cue.name;
    ASSERT_EQ(SoundApi::PostTriggerCommand(ctx, trigger, Guest(instances[cue.bank])), 1u) << cue.name;
    float peak = 0.0f;
    for (int i = 0; i < 24; ++i) peak = std::max(peak, Update());
    EXPECT_GT(peak, 0.02f) << cue.name;
    // Let it ring out, so the next cue is heard on its own.
    int quiet = 0;
    for (int i = 0; i < 2000 && quiet < 4; ++i) quiet = Update() < 1e-4f ? quiet + 1 : 0;
    ASSERT_EQ(quiet, 4) << cue.name << " never ends";
  }
}

// The music loops: each piece decodes from its compressed stream, loops over the whole of it and joins its end to
// its start without a jump.
TEST(CueMusicTest, EveryPieceDecodesAndLoopsSeamlessly) {
  std::ifstream in(std::string(OZU_SOUND_BANK_SOURCES) + "/game_music.toml");
  std::stringstream text;
  text << in.rdbuf();
  sound_banks::BankSource bank = sound_banks::ReadBankSource(text.str(), "game_music");
  ASSERT_EQ(bank.entries.size(), std::size(cue_layout::kMusic));
  for (const sound_banks::EntrySource& e : bank.entries) {
    EXPECT_EQ(e.kind, 8u) << e.name;
    // The format block: the loop flag and the loop over every frame.
    ASSERT_GE(e.payload.size(), 32u);
    auto word = [&](size_t at) { return uint32_t(e.payload[at]) << 24 | e.payload[at + 1] << 16 | e.payload[at + 2] << 8 | e.payload[at + 3]; };
    EXPECT_EQ(e.payload[24], 0xFF) << e.name;
    uint32_t frames = word(28);
    double seconds = frames * 512.0 / 48000.0;
    EXPECT_GE(seconds, 6.0) << e.name;
    EXPECT_LE(seconds, 20.0) << e.name;
    EXPECT_EQ(word(16), 0u) << e.name;
    sound_banks::CompressedStream stream;
    stream.data = e.data;
    stream.frame_count = frames;
    std::vector<int16_t> pcm = sound_banks::DecodeCompressed(stream, 1);
    ASSERT_GE(pcm.size(), size_t(frames) * 512) << e.name;
    int peak = 0, tail = 0;
    for (int16_t s : pcm) peak = std::max(peak, std::abs(int(s)));
    EXPECT_GT(peak, 8000) << e.name;
    // No padding of silence before the loop point, and no jump across it.
    size_t n = size_t(frames) * 512;
    for (size_t i = n - 512; i < n; ++i) tail = std::max(tail, std::abs(int(pcm[i])));
    EXPECT_GT(tail, 0) << e.name;
    EXPECT_LT(std::abs(int(pcm[n - 1]) - int(pcm[0])), 4000) << e.name;
  }
}

}  // namespace
}  // namespace ozu::test
