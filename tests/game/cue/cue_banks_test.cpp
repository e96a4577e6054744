// The game's cue banks as the build writes them (game/sound/*.aobj and their sample banks), loaded through the real
// loader: every bank builds, every cue, parameter and variable name resolves where the layout puts it, the banks
// link into the master bank, and every cue sounds through the master's output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bank_writer.h"
#include "cue/cue_banks.h"
#include "cue/cue_names.h"
#include "sound/api/parameter_modules.h"
#include "sound/common/run_context.h"
#include "sound/core/sound_system.h"
#include "tests/game/cue/cue_bank_layout.h"
#include "sound/objects/locked_object.h"
#include "sound/objects/module_codes.h"
#include "tests/game/sound/sound_definition_fixture.h"
#include "tests/game/sound/sound_hook_recorder.h"
#include "sound/streams/mix_node.h"
#include "sound/streams/sound_bank.h"
#include "sound/voices/xma_pool.h"
#include "support/scratch_folder.h"
#include "vos/kernel/file_io.h"
#include "xma_encoder.h"

namespace ozu::test {

uint32_t MakeSampleRegistry(vos::PPCContext& ctx, uint32_t search_path);

namespace {

// Where a bank record sits in the layout's list.
size_t Slot(int record) {
  for (size_t b = 0; b < std::size(cue_layout::kBanks); ++b)
    if (cue_layout::kBanks[b].record == record) return b;
  return 0;
}
int RecordOfCue(int id) {
  for (const cue_layout::Item& item : cue_layout::kCueBanks)
    if (item.id == id) return item.record;
  return -1;
}
bool IsMusic(int id) { return std::find(std::begin(cue_layout::kMusicCues), std::end(cue_layout::kMusicCues), id) !=
                              std::end(cue_layout::kMusicCues); }

class CueBanksTest : public SoundDefinitionTest {
 protected:
  static constexpr size_t kBankCount = std::size(cue_layout::kBanks);

  void SetUp() override {
    scratch_bytes_ = 0x100000;  // the game's render scratch: the banks' voices need far more than a test's
    SoundDefinitionTest::SetUp();
    vos::kernel::SetGameFolder(std::filesystem::path(OZU_SOUND_DATA_DIR).parent_path());
    system = MakeSampleRegistry(ctx, machine.String(kSoundDataFolder));
    destination = machine.heap().AllocZeroed(64);
    buffer = machine.heap().Alloc(kMasterChannels * kChannelBlockBytes, 128);
    *vos::GuestToHost<be<uint32_t>>(destination + 40) = buffer;
  }
  // The master's main output is five channels (front left, front right, centre, surround left, surround right).
  static constexpr uint32_t kMasterChannels = 5;

  void LoadAll() {
    for (size_t b = 0; b < kBankCount; ++b) {
      uint32_t path = machine.String(std::string(kSoundDataFolder) + cue_layout::kBanks[b].file + ".aobj");
      uint32_t d = SoundObjectManager::LoadDefinition(ctx, manager, path, 0, system, 2);
      ASSERT_NE(d, 0u) << cue_layout::kBanks[b].file;
      definitions[b] = vos::GuestToHost<LockedObject>(d);
    }
  }
  uint32_t Name(const std::string& text) { return machine.String(text); }

  // Every bank instantiated and playing.
  void StartAll() {
    LoadAll();
    for (size_t b = 0; b < kBankCount; ++b) {
      instances[b] = Create(definitions[b]);
      ASSERT_NE(instances[b], nullptr) << cue_layout::kBanks[b].file;
      ASSERT_EQ(SoundObjectManager::Play(ctx, manager, Guest(instances[b])), 1u) << cue_layout::kBanks[b].file;
    }
  }
  // A bank's main output heard in the test's buffer (and no other bank's).
  void Listen(size_t slot) {
    for (size_t b = 0; b < kBankCount; ++b) {
      if (cue_layout::kBanks[b].record == 8) continue;
      uint32_t out = LockedObject::FindAudioOutput1(ctx, definitions[b], Name(cue_layout::kBanks[b].output));
      ASSERT_NE(out, 0u) << cue_layout::kBanks[b].file;
      ASSERT_NE(MixNode::PrepareState(ctx, out, Guest(instances[b]), b == slot ? destination : 0), 0u);
    }
  }

  // One engine update, the buffers cleared first as the output does; the block's peak over every channel. The
  // energy of each channel adds up in `energy`.
  float Update() {
    std::memset(vos::GuestToHost(buffer), 0, kMasterChannels * kChannelBlockBytes);
    if (lfe_buffer) std::memset(vos::GuestToHost(lfe_buffer), 0, 6 * kChannelBlockBytes);
    SoundEngine::Update(ctx, engine);
    float peak = 0.0f;
    for (uint32_t c = 0; c < kMasterChannels; ++c) {
      for (uint32_t i = 0; i < 256; ++i) {
        const float v = vos::GuestToHost<be<float>>(buffer)[c * 256 + i];
        peak = std::max(peak, std::fabs(v));
        energy[c] += double(v) * v;
      }
    }
    for (uint32_t i = 0; lfe_buffer && i < 6 * 256; ++i) {
      const float v = vos::GuestToHost<be<float>>(lfe_buffer)[i];
      energy[i / 256 == 3 ? 5 : 6] += double(v) * v;  // the low-frequency channel, and all the others
      lfe_peak = std::max(lfe_peak, std::fabs(v));
    }
    return peak;
  }
  // The loudest block of the next `blocks` updates.
  float PeakOver(int blocks) {
    float peak = 0.0f;
    for (int k = 0; k < blocks; ++k) peak = std::max(peak, Update());
    return peak;
  }
  // Whether the output falls quiet for four blocks in a row within 2000 updates.
  bool RingsOut() {
    int quiet = 0;
    for (int k = 0; k < 2000 && quiet < 4; ++k) quiet = Update() < 1e-4f ? quiet + 1 : 0;
    return quiet == 4;
  }
  // Every bank's ports linked into the master as the cue layer links them, and the master's main output heard in
  // the test's buffer.
  void LinkAllAndListenToTheMaster() {
    const size_t m = Slot(8);
    for (size_t b = 0; b < kBankCount; ++b) {
      const cue_layout::Bank& bank = cue_layout::kBanks[b];
      if (b == m) continue;
      uint32_t out = LockedObject::FindAudioOutput1(ctx, definitions[b], Name(bank.output));
      uint32_t in = LockedObject::FindAudioInput1(ctx, definitions[m], Name(bank.master_input));
      ASSERT_EQ(SoundObjectManager::ConnectStateA(ctx, manager, Guest(instances[b]), out, Guest(instances[m]), in),
                1u);
      if (!bank.aux_output) continue;
      out = LockedObject::FindAudioOutput1(ctx, definitions[b], Name(bank.aux_output));
      in = LockedObject::FindAudioInput1(ctx, definitions[m], Name(bank.master_aux_input));
      ASSERT_EQ(SoundObjectManager::ConnectStateB(ctx, manager, Guest(instances[b]), out, Guest(instances[m]), in),
                1u);
    }
    uint32_t master_out = LockedObject::FindAudioOutput5(ctx, definitions[m], Name(kMasterOutputName));
    ASSERT_NE(MixNode::PrepareState(ctx, master_out, Guest(instances[m]), destination), 0u);
  }
  // The master's low-frequency output heard in a six-channel buffer of its own.
  void ListenToTheLowFrequencyOutput() {
    const size_t m = Slot(8);
    uint32_t lfe_destination = machine.heap().AllocZeroed(64);
    lfe_buffer = machine.heap().Alloc(6 * kChannelBlockBytes, 128);
    *vos::GuestToHost<be<uint32_t>>(lfe_destination + 40) = lfe_buffer;
    uint32_t lfe_out = LockedObject::FindAudioOutput6(ctx, definitions[m], Name(kMasterLowFrequencyOutputName));
    ASSERT_NE(MixNode::PrepareState(ctx, lfe_out, Guest(instances[m]), lfe_destination), 0u);
  }
  uint32_t MasterParameter(int id) {
    return LockedObject::FindFloatParameter(ctx, definitions[Slot(8)], Name(kParameterNameSource[id].name));
  }
  uint32_t Trigger(int id, const char* name) {
    size_t b = Slot(RecordOfCue(id));
    return LockedObject::FindTrigger(ctx, definitions[b], Name(name));
  }

  uint32_t system = 0, destination = 0, buffer = 0, lfe_buffer = 0;
  double energy[7] = {};  // the five main channels, the low-frequency channel, the rest of the six-channel bus
  float lfe_peak = 0.0f;
  LockedObject* definitions[kBankCount] = {};
  SoundObject* instances[kBankCount] = {};
};

// A cue bank with a changed byte anywhere (where no structure check need see it) is refused by its checksum; the cue layer leaves its record empty and names the file at warning level with what the
// player will not hear, each bank its own.
TEST_F(CueBanksTest, ADamagedCueBankIsNamedWithWhatThePlayerWillNotHear) {
  struct Case {
    int record;
    const char* loss;
  } cases[] = {
      {8, "sound: every bank plays through the master bank"},
      {7, "its menu, start-up and achievement sounds"},
      {6, "music"},
      {0, "the ship's sounds (its weapons, pickups and rewards)"},
      {1, "the round, scoring and zone sounds"},
      {2, "the sounds and announcer of Stages"},
      {3, "the sounds of the first enemy family"},
      {4, "the sounds of the second enemy family"},
      {5, "its ambience"},
  };
  const std::filesystem::path game = FreshTestFolder("damaged_cue_bank");
  std::filesystem::create_directories(game / "sound");
  vos::kernel::SetGameFolder(game);
  *g_cue_engine = Guest(engine);
  *g_sound_system = system;
  std::mt19937 random(8207);
  for (const Case& c : cases) {
    const char* file = cue_layout::kBanks[Slot(c.record)].file;
    SCOPED_TRACE(file);
    std::ifstream in(std::filesystem::path(OZU_SOUND_DATA_DIR) / (std::string(file) + ".aobj"), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), kSoundDataHeaderSize);
    bytes[random() % bytes.size()] ^= uint8_t(1 + random() % 255);
    std::ofstream(game / "sound" / (std::string(file) + ".aobj"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    const std::string name = std::string(kSoundDataFolder) + file + ".aobj";
    CueBankRecord* record = CueBank(c.record);
    g_test_warnings.Clear();
    EXPECT_EQ(LoadCueBank(ctx, record, Name(name), Name("cue_bank")), 0u);
    EXPECT_EQ(uint32_t(record->bank), 0u);
    EXPECT_EQ(uint32_t(record->instance), 0u);
    EXPECT_EQ(g_test_warnings.Texts(),
              (std::vector<std::string>{
                  "Sound data file " + name + " is damaged: its checksum does not match; it is not loaded\n",
                  "Cue bank " + name + " did not load: the game plays without " + c.loss + "\n"}));
  }
  *g_cue_engine = 0u;
  *g_sound_system = 0u;
}

// Every cue of the cue layer's table is a trigger of exactly the bank the layout gives it (a cue in two banks plays
// twice; the master plays none); the parameters and variables are where the banks read them.
TEST_F(CueBanksTest, EveryNameResolvesInItsBankAndNowhereElse) {
  LoadAll();
  for (size_t i = 0; i < kCueNameSourceCount; ++i) {
    const CueNameSource& cue = kCueNameSource[i];
    int record = RecordOfCue(cue.id);
    ASSERT_NE(record, -1) << cue.name << ": no bank holds it";
    for (size_t b = 0; b < kBankCount; ++b)
      EXPECT_EQ(LockedObject::FindTrigger(ctx, definitions[b], Name(cue.name)) != 0,
                cue_layout::kBanks[b].record == record)
          << cue.name << " in " << cue_layout::kBanks[b].file;
  }
  for (const cue_layout::Item& p : cue_layout::kParameterBanks)
    EXPECT_NE(LockedObject::FindFloatParameter(ctx, definitions[Slot(p.record)], Name(kParameterNameSource[p.id].name)),
              0u)
        << kParameterNameSource[p.id].name;
  for (size_t i = 0; i < kVariableNameSourceCount; ++i) {
    const CueNameSource& v = kVariableNameSource[i];
    int record = v.id == kVarPhraseReady ? 2 : 8;
    EXPECT_NE(LockedObject::FindOutputValue(ctx, definitions[Slot(record)], Name(v.name)), 0u) << v.name;
  }
}

// The links the cue layer makes: every bank's main output and reverb send reach the master's input of that name,
// and the master offers the engine both of its outputs.
TEST_F(CueBanksTest, EveryBankLinksIntoTheMaster) {
  StartAll();
  const size_t m = Slot(8);
  for (size_t b = 0; b < kBankCount; ++b) {
    const cue_layout::Bank& bank = cue_layout::kBanks[b];
    if (b == m) continue;
    struct Port {
      const char* output;
      const char* input;
      bool aux;
    } ports[] = {{bank.output, bank.master_input, false}, {bank.aux_output, bank.master_aux_input, true}};
    for (const Port& p : ports) {
      if (!p.output) continue;
      uint32_t out = LockedObject::FindAudioOutput1(ctx, definitions[b], Name(p.output));
      uint32_t in = LockedObject::FindAudioInput1(ctx, definitions[m], Name(p.input));
      ASSERT_NE(out, 0u) << bank.file << " " << p.output;
      ASSERT_NE(in, 0u) << p.input;
      uint32_t posted = p.aux ? SoundObjectManager::ConnectStateB(ctx, manager, Guest(instances[b]), out,
                                                                  Guest(instances[m]), in)
                              : SoundObjectManager::ConnectStateA(ctx, manager, Guest(instances[b]), out,
                                                                  Guest(instances[m]), in);
      ASSERT_EQ(posted, 1u);
      Update();
      // The output now adds into the input's buffer.
      auto* node = vos::GuestToHost<MixNode>(SoundModule::StatePointer(vos::GuestToHost<SoundModule>(out),
                                                                      Guest(instances[b])));
      uint32_t input_object = SoundModule::StatePointer(vos::GuestToHost<SoundModule>(in), Guest(instances[m]));
      EXPECT_EQ(uint32_t(node->destination), uint32_t(*vos::GuestToHost<be<uint32_t>>(input_object + 40)))
          << bank.file << " " << p.output;
    }
  }
  EXPECT_NE(LockedObject::FindAudioOutput5(ctx, definitions[m], Name(kMasterOutputName)), 0u);
  EXPECT_NE(LockedObject::FindAudioOutput6(ctx, definitions[m], Name(kMasterLowFrequencyOutputName)), 0u);
  EXPECT_NE(LockedObject::FindAudioOutput1(ctx, definitions[m], Name(kMasterAuxOutputName)), 0u);
}

// Each cue, triggered on a headless engine, is heard at its bank's output, and rings out again.
TEST_F(CueBanksTest, EveryCueSoundsAtItsBanksOutput) {
  StartAll();
  for (size_t i = 0; i < kCueNameSourceCount; ++i) {
    const CueNameSource& cue = kCueNameSource[i];
    if (IsMusic(cue.id)) continue;  // the music loops: below
    size_t slot = Slot(RecordOfCue(cue.id));
    Listen(slot);
    uint32_t trigger = Trigger(cue.id, cue.name);
    ASSERT_NE(trigger, 0u) << cue.name;
    ASSERT_EQ(SoundApi::PostTriggerCommand(ctx, trigger, Guest(instances[slot])), 1u);
    EXPECT_GT(PeakOver(24), 0.02f) << cue.name;
    ASSERT_TRUE(RingsOut()) << cue.name << " never ends";
  }
}

// The whole road but the engine's output: each cue, triggered in its bank, is heard at the master's output (the
// bank's output mixes into the master's input, the master's sum passes it on), and rings out again; so is the
// music.
TEST_F(CueBanksTest, EveryCueIsHeardThroughTheMastersOutput) {
  if (!*g_xma_voice_pool) XmaVoicePool::CreateVoicePool(ctx);
  StartAll();
  LinkAllAndListenToTheMaster();
  for (size_t i = 0; i < kCueNameSourceCount; ++i) {
    const CueNameSource& cue = kCueNameSource[i];
    if (IsMusic(cue.id)) continue;
    size_t slot = Slot(RecordOfCue(cue.id));
    ASSERT_EQ(SoundApi::PostTriggerCommand(ctx, Trigger(cue.id, cue.name), Guest(instances[slot])), 1u);
    EXPECT_GT(PeakOver(24), 0.02f) << cue.name;
    ASSERT_TRUE(RingsOut()) << cue.name << " never ends";
  }
  // The front end's music at its selector.
  size_t music = Slot(6);
  ASSERT_EQ(SoundApi::PostTriggerCommand(ctx, Trigger(28, "music_front_end"), Guest(instances[music])), 1u);
  EXPECT_GT(PeakOver(200), 0.1f);
}

// The master's picture: the ship's sounds follow the ship from side to side; every cue of every bank at once, over
// the music, stays within the main bus's ceiling (1.3) and feeds the low-frequency output, which carries nothing
// but its own channel.
TEST_F(CueBanksTest, TheMasterPlacesTheShipAndKeepsEveryCueAtOnceUnderItsCeiling) {
  if (!*g_xma_voice_pool) XmaVoicePool::CreateVoicePool(ctx);
  StartAll();
  LinkAllAndListenToTheMaster();
  ListenToTheLowFrequencyOutput();
  const uint32_t master = Guest(instances[Slot(8)]);
  const uint32_t ship_x = MasterParameter(kParamShipX);
  ASSERT_NE(ship_x, 0u);
  const struct {
    float x;
    int louder, quieter;  // channels: 0 front left, 1 front right
  } sides[] = {{-600.0f, 0, 1}, {600.0f, 1, 0}};
  for (const auto& side : sides) {
    ASSERT_EQ(SoundApi::PostParameterCommand(ctx, ship_x, master, side.x), 1u);
    PeakOver(2);
    std::fill(std::begin(energy), std::end(energy), 0.0);
    ASSERT_EQ(SoundApi::PostTriggerCommand(ctx, Trigger(5, "volley"), Guest(instances[Slot(0)])), 1u);
    EXPECT_GT(PeakOver(24), 0.02f);
    // At least 9 dB between the sides (the ship's sound is not wholly focused: some of it fills the room).
    EXPECT_GT(energy[side.louder], 8.0 * energy[side.quieter]) << "ship at x " << side.x;
    ASSERT_TRUE(RingsOut());
  }

  std::fill(std::begin(energy), std::end(energy), 0.0);
  ASSERT_EQ(SoundApi::PostTriggerCommand(ctx, Trigger(29, "music_mode0"), Guest(instances[Slot(6)])), 1u);
  for (size_t i = 0; i < kCueNameSourceCount; ++i) {
    const CueNameSource& cue = kCueNameSource[i];
    if (IsMusic(cue.id)) continue;
    ASSERT_EQ(SoundApi::PostTriggerCommand(ctx, Trigger(cue.id, cue.name), Guest(instances[Slot(RecordOfCue(cue.id))])),
              1u);
  }
  const float peak = PeakOver(400);
  EXPECT_GT(peak, 0.5f) << "the busy mix is too quiet";
  EXPECT_LT(peak, 1.3f);
  EXPECT_GT(lfe_peak, 0.01f);
  EXPECT_LT(lfe_peak, 0.8f);
  EXPECT_GT(energy[5], 0.0);
  EXPECT_EQ(energy[6], 0.0) << "the low-frequency output reaches another channel";
  // Every speaker has its share: the surrounds too.
  for (uint32_t c = 0; c < kMasterChannels; ++c) EXPECT_GT(energy[c], 0.01 * energy[0]) << "channel " << c;
}

// The music is one mono piece that the master spreads across the front pair: every piece, played alone, comes out
// with the left and right speakers differing by a share of it (above the bass, which stays in the middle), their
// sum still holding it, both at the same level (within 0.5 dB), and no speaker carrying a DC offset (within 0.002
// on the bus, which the output then halves).
TEST_F(CueBanksTest, TheMasterSpreadsEveryMusicPieceEvenlyAcrossTheFrontPair) {
  if (!*g_xma_voice_pool) XmaVoicePool::CreateVoicePool(ctx);
  StartAll();
  LinkAllAndListenToTheMaster();
  const size_t slot = Slot(6);
  const uint32_t instance = Guest(instances[slot]);
  const uint32_t selector =
      LockedObject::FindFloatParameter(ctx, definitions[slot], Name(kParameterNameSource[kParamMusicSelector].name));
  ASSERT_NE(selector, 0u);
  const std::pair<int, float> pieces[] = {{28, 0.0f}, {29, 1.0f}, {30, 2.0f}, {31, 3.0f},
                                          {33, 4.0f}, {32, 5.0f}, {34, 6.0f}};
  for (const auto& [id, value] : pieces) {
    const char* name = nullptr;
    for (size_t i = 0; i < kCueNameSourceCount; ++i)
      if (kCueNameSource[i].id == id) name = kCueNameSource[i].name;
    ASSERT_NE(name, nullptr);
    ASSERT_EQ(SoundApi::PostTriggerCommand(ctx, Trigger(id, name), instance), 1u);
    ASSERT_EQ(SoundApi::PostParameterCommand(ctx, selector, instance, value), 1u);
    PeakOver(40);  // the previous piece gone, this one in
    double left = 0, right = 0, side = 0, sum = 0, mean[kMasterChannels] = {};
    constexpr int kBlocks = 1500;  // 8 s: a whole loop or most of one
    for (int k = 0; k < kBlocks; ++k) {
      Update();
      const auto* out = vos::GuestToHost<be<float>>(buffer);
      for (uint32_t i = 0; i < 256; ++i) {
        const double l = float(out[i]), r = float(out[256 + i]);
        left += l * l;
        right += r * r;
        side += (l - r) * (l - r);
        sum += (l + r) * (l + r);
        for (uint32_t c = 0; c < kMasterChannels; ++c) mean[c] += float(out[c * 256 + i]);
      }
    }
    const double balance_db = 10.0 * std::log10(left / right);
    std::printf("%s: left %.3g, right %.3g (%+.2f dB), left minus right %.3g, left plus right %.3g; means", name, left,
                right, balance_db, side, sum);
    for (double& m : mean) std::printf(" %+.5f", m /= kBlocks * 256.0);
    std::printf("\n");
    ASSERT_GT(left, 1.0) << name << ": the music is not heard";
    EXPECT_GT(side, 0.05 * (left + right)) << name << ": left and right carry the same music";
    EXPECT_GT(sum, 0.5 * (left + right)) << name << ": the spread cancels the music";
    EXPECT_LT(std::fabs(balance_db), 0.5) << name << ": the music leans to one side";
    for (uint32_t c = 0; c < kMasterChannels; ++c) EXPECT_LT(std::fabs(mean[c]), 0.002) << name << " channel " << c;
  }
}

// The music: each mode's piece plays once its cue starts it and the selector names it; another selector silences
// it; paused, it steps back.
TEST_F(CueBanksTest, EachMusicCuePlaysUnderItsSelector) {
  if (!*g_xma_voice_pool) XmaVoicePool::CreateVoicePool(ctx);  // what the engine's start makes
  StartAll();
  size_t slot = Slot(6);
  Listen(slot);
  LockedObject* bank = definitions[slot];
  uint32_t instance = Guest(instances[slot]);
  uint32_t selector = LockedObject::FindFloatParameter(ctx, bank, Name(kParameterNameSource[kParamMusicSelector].name));
  uint32_t paused = LockedObject::FindFloatParameter(ctx, bank, Name(kParameterNameSource[kParamPaused].name));
  ASSERT_NE(selector, 0u);
  ASSERT_NE(paused, 0u);
  // The selector values the cue layer sends with each piece.
  const std::pair<int, float> pieces[] = {{28, 0.0f}, {29, 1.0f}, {30, 2.0f}, {31, 3.0f},
                                          {33, 4.0f}, {32, 5.0f}, {34, 6.0f}};
  for (const auto& [id, value] : pieces) {
    const char* name = nullptr;
    for (size_t i = 0; i < kCueNameSourceCount; ++i)
      if (kCueNameSource[i].id == id) name = kCueNameSource[i].name;
    ASSERT_NE(name, nullptr);
    ASSERT_EQ(SoundApi::PostTriggerCommand(ctx, Trigger(id, name), instance), 1u);
    ASSERT_EQ(SoundApi::PostParameterCommand(ctx, selector, instance, value), 1u);
    EXPECT_GT(PeakOver(200), 0.1f) << name;
    ASSERT_EQ(SoundApi::PostParameterCommand(ctx, paused, instance, 1.0f), 1u);
    float ducked = PeakOver(200);
    EXPECT_GT(ducked, 0.01f) << name;
    EXPECT_LT(ducked, 0.45f) << name;
    ASSERT_EQ(SoundApi::PostParameterCommand(ctx, paused, instance, 0.0f), 1u);
    // Another mode's selector: this piece falls silent (the next piece starts with its own cue).
    ASSERT_EQ(SoundApi::PostParameterCommand(ctx, selector, instance, value + 0.5f), 1u);
    PeakOver(4);
    EXPECT_LT(PeakOver(50), 1e-4f) << name;
  }
}

// The music loops: each piece decodes from its compressed stream, loops over the whole of it and joins its end to
// its start without a jump.
TEST(CueMusicTest, EveryPieceDecodesAndLoopsSeamlessly) {
  std::ifstream in(std::string(OZU_SOUND_BANK_SOURCES) + "/game_music.toml");
  std::stringstream text;
  text << in.rdbuf();
  sound_banks::BankSource bank = sound_banks::ReadBankSource(text.str(), "game_music");
  ASSERT_EQ(bank.entries.size(), std::size(cue_layout::kMusicCues));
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
    // The loop runs from the first frame to the end of the last one (stream byte offsets).
    EXPECT_LT(word(16), word(20)) << e.name;
    EXPECT_LE(word(20), e.data.size()) << e.name;
    sound_banks::CompressedStream stream;
    stream.data = e.data;
    stream.frame_count = frames;
    for (size_t at = kPlainHardwarePayload; at + 4 <= e.payload.size(); at += 4) stream.seek.push_back(word(at));
    ASSERT_EQ(stream.seek.size(), frames) << e.name;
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
