#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>

#include "core/sound_update.h"
#include "cue/cue_banks.h"
#include "cue/cue_playback.h"
#include "cue/reverb_bridge.h"
#include "cue/title_file.h"
#include "enemies_a/vortex_enemy.h"
#include "entities/entity.h"
#include "flow/main_loop.h"
#include "tests/vos/kernel/kernel_fixture.h"
#include "online/profile_tasks.h"
#include "sound/common/sound_hooks.h"
#include "sound/core/sound_tunables.h"
#include "state/game_flow.h"
#include "state/game_object.h"
#include "support/cue_double.h"
#include "support/scratch_folder.h"
#include "vos/crt/startup.h"
#include "vos/kernel/file_io.h"
#include "vos/logging/logging.h"

#include <spdlog/sinks/ringbuffer_sink.h>

namespace ozu::test {
namespace {

class CueLayerTest : public KernelTest {
 protected:
  void SetUp() override {
    vos::crt::RunStaticInitializers(ctx);
    CueDouble::Install(-1);
  }
  // Bank `b` holds cue `id` (and parameter `id` when `parameter`) in the standard form.
  static void Give(int32_t b, int32_t id, bool parameter = false) {
    CueBankRecord* r = CueBank(b);
    r->bank = 0x1000u + uint32_t(b);  // never called through here
    r->instance = kDoubleInstance + uint32_t(b);
    if (parameter)
      r->parameter[id] = DoubleHandle(kDoubleParameterHandle, b, id);
    else
      r->cue[id] = DoubleHandle(kDoubleCueHandle, b, id);
  }
  // The banks the engine was asked to play in (decoded from the handles), in order.
  static std::vector<int32_t> Banks(const std::string& op) {
    std::vector<int32_t> out;
    for (const EngineCall& c : CueDouble::CallsOf(op)) out.push_back(int32_t((c.a >> 12) & 0xF));
    return out;
  }
};

TEST_F(CueLayerTest, CuesPlayInEveryHoldingBankButNeverInTheMaster) {
  for (int32_t b : {8, 3, 6, 7, 0}) Give(b, 40);
  PlaySoundCue(40);
  EXPECT_EQ(Banks("PlayCue"), (std::vector<int32_t>{7, 6, 0, 3}));
  for (const EngineCall& c : CueDouble::CallsOf("PlayCue")) EXPECT_EQ(c.b, kDoubleInstance + ((c.a >> 12) & 0xF));

  // Only the master holds it: it is known, but nothing plays.
  CueDouble::Clear();
  Give(8, 41);
  EXPECT_TRUE(AnyBankHasCue(41));
  PlaySoundCue(41);
  EXPECT_TRUE(CueDouble::Calls().empty());
  // An unloaded bank is skipped though its stale handle still answers HasCue; a null record holds nothing.
  CueBank(3)->bank = 0u;
  CueDouble::Clear();
  PlaySoundCue(40);
  EXPECT_EQ(Banks("PlayCue"), (std::vector<int32_t>{7, 6, 0}));
  EXPECT_TRUE(CueBankRecord::HasCue(CueBank(3), 40));
  EXPECT_FALSE(CueBankRecord::HasCue(nullptr, 40));
  // Out of range and without an engine: nothing.
  CueDouble::Clear();
  PlaySoundCue(113);
  PlaySoundCue(0xFFFFFFFFu);
  *g_cue_engine = 0u;
  PlaySoundCue(40);
  EXPECT_TRUE(CueDouble::Calls().empty());
}

TEST_F(CueLayerTest, ParametersGoToTheMasterAfterTheMusicAndTheQuerySearchesFromTheMaster) {
  for (int32_t b : {2, 8, 6, 7, 5}) Give(b, 12, true);
  SetSoundParameter(ctx, 12, 3.5f);
  EXPECT_EQ(Banks("SetParameter"), (std::vector<int32_t>{7, 6, 8, 2, 5}));
  for (const EngineCall& c : CueDouble::CallsOf("SetParameter")) EXPECT_EQ(c.value, 3.5f);
  EXPECT_TRUE(AnyBankHasParameter(12));
  EXPECT_FALSE(AnyBankHasParameter(13));
  EXPECT_FALSE(AnyBankHasVariable(0));

  // The scripted mode's value: variable 0 of bank 2 only.
  EXPECT_EQ(QuerySoundValue(), 0.0f);
  CueBank(2)->variable[kVarPhraseReady] = 0x777u;
  CueDouble::Variables()[0x777u] = 0.75f;
  EXPECT_EQ(QuerySoundValue(), 0.75f);
  CueBank(2)->instance = 0u;
  EXPECT_EQ(QuerySoundValue(), 0.0f);
}

TEST_F(CueLayerTest, CueSlotChoiceAndRelease) {
  Give(3, kParamSlotLevel0, true);
  for (int32_t i = 1; i < kCueSlotCount; ++i) Give(3, kParamSlotLevel0 + i, true);
  g_vortex_hit_point_limit->value = 10;
  // Five requesters fill the slots in order.
  for (int32_t i = 0; i < 5; ++i) SetCueSlot(0x100u + uint32_t(i), 5 + i);
  // A sixth with a lower level, or one only equal to the lowest, gets nothing; with a higher level it takes the
  // first lower slot (0).
  SetCueSlot(0x200u, 3);
  SetCueSlot(0x250u, 5);
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(uint32_t((*g_cue_slots)[size_t(i)].id), 0x100u + uint32_t(i));
  SetCueSlot(0x300u, 10);
  EXPECT_EQ(uint32_t((*g_cue_slots)[0].id), 0x300u);
  EXPECT_EQ(int32_t((*g_cue_slots)[0].value), 10);
  // A requester keeps its own slot.
  SetCueSlot(0x102u, 1);
  EXPECT_EQ(int32_t((*g_cue_slots)[2].value), 1);

  UpdateCueSlots();
  EXPECT_EQ(CueDouble::LastParameter(kParamSlotLevel0), 1.0f);  // 10 / 10
  EXPECT_EQ(CueDouble::LastParameter(kParamSlotLevel0 + 1), 0.6f);
  EXPECT_EQ(CueDouble::LastParameter(kParamSlotLevel0 + 2), 0.1f);
  // Nobody refreshed: every slot is freed and its level drops to 0.
  UpdateCueSlots();
  for (int32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(uint32_t((*g_cue_slots)[size_t(i)].id), 0u);
    EXPECT_EQ(CueDouble::LastParameter(kParamSlotLevel0 + i), 0.0f);
  }
  // A level past the limit is held at 1, a negative one at 0.
  SetCueSlot(0x400u, 25);
  SetCueSlot(0x401u, -4);
  UpdateCueSlots();
  EXPECT_EQ(CueDouble::LastParameter(kParamSlotLevel0), 1.0f);
  EXPECT_EQ(CueDouble::LastParameter(kParamSlotLevel0 + 1), 0.0f);
  // Reset sends 0.0 for each slot and clears them.
  SetCueSlot(0x500u, 5);
  ResetCueSlots(ctx);
  EXPECT_EQ(uint32_t((*g_cue_slots)[0].id), 0u);
  EXPECT_EQ(CueDouble::LastParameter(kParamSlotLevel0), 0.0f);
}

TEST_F(CueLayerTest, ModeMusicTable) {
  for (int32_t id = 28; id <= 34; ++id) Give(6, id);
  Give(6, kParamMusicSelector, true);
  struct Case {
    int32_t mode;
    int64_t cue;
    float selector;
  } cases[] = {{0, 29, 1.0f}, {1, 30, 2.0f}, {2, 31, 3.0f}, {3, 33, 4.0f}, {4, 32, 5.0f},
               {5, 34, 6.0f}, {6, 29, 1.0f}, {7, 29, 1.0f}};
  for (const Case& c : cases) {
    CueDouble::Clear();
    g_game_object->rules.mode = c.mode;
    PlayModeMusic(1);
    EXPECT_EQ(CueDouble::Cues(), (std::vector<int64_t>{c.cue})) << c.mode;
    EXPECT_EQ(CueDouble::LastParameter(kParamMusicSelector), c.selector) << c.mode;
  }
  CueDouble::Clear();
  g_game_object->rules.mode = 8;
  PlayModeMusic(1);
  EXPECT_TRUE(CueDouble::Cues().empty());
  g_game_object->rules.mode = 3;
  PlayModeMusic(0);
  EXPECT_EQ(CueDouble::Cues(), (std::vector<int64_t>{28}));
  EXPECT_EQ(CueDouble::LastParameter(kParamMusicSelector), 0.0f);
}

TEST_F(CueLayerTest, PauseChangesReachTheNumberedBanksOnce) {
  for (int32_t b : {0, 2, 5, 6, 7, 8}) Give(b, 1);
  *g_sound_paused = 0;
  auto pauses = [] { return CueDouble::CallsOf("SetPaused"); };
  ApplySoundPause(ctx);  // no change
  EXPECT_TRUE(pauses().empty());
  g_flow_pause_flag->value = 1;
  ApplySoundPause(ctx);
  ApplySoundPause(ctx);
  g_flow_pause_flag->value = 0;
  ApplySoundPause(ctx);
  g_flow_pause_flag->value = 1;
  ApplySoundPause(ctx);
  std::vector<std::pair<uint32_t, uint32_t>> got;
  for (const EngineCall& c : pauses()) got.push_back({c.a - kDoubleInstance, c.b});
  EXPECT_EQ(got, (std::vector<std::pair<uint32_t, uint32_t>>{
                     {0, 1}, {2, 1}, {5, 1}, {0, 0}, {2, 0}, {5, 0}, {0, 1}, {2, 1}, {5, 1}}));
  g_flow_pause_flag->value = 0;
}

TEST_F(CueLayerTest, ClockSecondsLeft) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float limit, elapsed;
    int32_t left;
  } cases[] = {{60.0f, 0.0f, 60},  {60.0f, 59.9f, 1},    {60.0f, 60.0f, 0},        {60.0f, 75.5f, 0},
               {60.0f, -5.0f, 60}, {60.9f, 0.5f, 60},    {0.0f, 3.0f, 0},          {inf, 10.0f, 2147483637},
               {60.0f, nan, 60},   {nan, 0.0f, 0},       {3e9f, -3e9f, 2147483647}};
  for (const Case& c : cases) EXPECT_EQ(ClockSecondsLeft(c.limit, c.elapsed), c.left) << c.limit << " " << c.elapsed;
}

// A scripted game state: the sound update sends parameters 0..21 (minus the slots) from it, in its order.
TEST_F(CueLayerTest, TheSoundUpdateSendsTheGameStateAsParameters) {
  for (int32_t id = 0; id < kSoundParameterCount; ++id) Give(7, id, true);
  GameObject& game = *g_game_object;
  game.score_count = 2;
  game.scores[0].score = 1500;
  game.scores[0].multiplier = 3;
  game.scores[1].score = 900;
  game.scores[1].multiplier = 7;
  game.rules.time_limit = 90.0f;
  game.play_clock = 30.25f;
  game.rules.stage_duration = 20.0f;
  game.stage_clock = 25.0f;
  *g_live_enemy_count = 17;
  vos::AtomicStore(*g_music_player_status, 1u);
  PlayerSlots::Get(0)->sfx_volume = 0.5f;
  PlayerSlots::Get(0)->music_volume = 0.25f;
  UpdateSound(ctx);

  std::vector<int32_t> order;
  for (const EngineCall& c : CueDouble::CallsOf("SetParameter")) order.push_back(int32_t(c.a & 0xFFF));
  EXPECT_EQ(order, (std::vector<int32_t>{1, 8, 2, 14, 9, 0, 17, 18, 15, 10, 11, 12, 13, 19, 20, 21}));
  EXPECT_EQ(CueDouble::LastParameter(kParamPaused), 0.0f);
  EXPECT_EQ(CueDouble::LastParameter(kParamSfxVolume), 0.25f);
  EXPECT_EQ(CueDouble::LastParameter(kParamMusicVolume), 0.0625f);
  EXPECT_EQ(CueDouble::LastParameter(kParamZoneDistance), kZoneDistanceCap);  // no zone, no ship
  EXPECT_EQ(CueDouble::LastParameter(kParamShipLevel), 0.0f);
  EXPECT_EQ(CueDouble::LastParameter(kParamBestMultiplier), 7.0f);
  EXPECT_EQ(CueDouble::LastParameter(kParamBestScore), 1500.0f);
  EXPECT_EQ(CueDouble::LastParameter(kParamEnemyCount), 17.0f);
  EXPECT_EQ(CueDouble::LastParameter(kParamPlaySecondsLeft), 60.0f);
  EXPECT_EQ(CueDouble::LastParameter(kParamStageSecondsLeft), 0.0f);
  EXPECT_EQ(CueDouble::LastParameter(kParamRewardActive), 0.0f);
  EXPECT_EQ(CueDouble::CallsOf("Service").size(), 1u);

  // A user soundtrack (status 0) or the mute silences the music whatever its volume.
  vos::AtomicStore(*g_music_player_status, 0u);
  UpdateSound(ctx);
  EXPECT_EQ(CueDouble::LastParameter(kParamMusicVolume), 0.0f);
  vos::AtomicStore(*g_music_player_status, 1u);
  g_music_mute->value = 1;
  UpdateSound(ctx);
  EXPECT_EQ(CueDouble::LastParameter(kParamMusicVolume), 0.0f);
  g_music_mute->value = 0;
  // Paused: parameter 1 follows.
  g_flow_pause_flag->value = 1;
  UpdateSound(ctx);
  EXPECT_EQ(CueDouble::LastParameter(kParamPaused), 1.0f);
  g_flow_pause_flag->value = 0;
}

// The reverb: read from the master at start, mirrored into the tunables, sent once per change; the override
// hands control to the tunables; NaN is a change every frame.
TEST_F(CueLayerTest, ReverbFollowOverrideAndNaN) {
  CueBankRecord* master = CueBank(kMasterBank);
  DoubleDefinition spec;
  spec.instance = kDoubleInstance + 8;
  for (int32_t k = 0; k < kReverbFieldCount; ++k) {
    spec.handles[std::string("variable:") + kReverbVariableNames[k]] = 0x900u + uint32_t(k);
    CueDouble::Variables()[0x900u + uint32_t(k)] = float(k) + 0.5f;
  }
  CueDouble::Definitions()["master"] = spec;
  const uint32_t file = machine.String("master");
  ASSERT_EQ(LoadCueBank(ctx, master, file, file), 1u);
  ReadReverbSettings(ctx, master);
  EXPECT_EQ(int32_t(g_reverb_room->value), 0);                // 0.5 truncated
  EXPECT_EQ(float(g_reverb_decay_time->value), 3.5f);
  EXPECT_EQ(float((*g_reverb_values)[5]), 5.0f);              // reflections, an integer
  EXPECT_EQ(float((*g_reverb_values)[6]), 6.5f);
  EXPECT_NE(uint32_t(g_reverb_decay_time->base.flags) & RegisteredVariable::kModifiedFlag, 0u);

  g_reverb_override->value = 0;
  g_reverb_follow_engine->value = 1;
  CueDouble::Clear();
  SyncReverbSettings(ctx, master);
  SyncReverbSettings(ctx, master);
  ASSERT_EQ(CueDouble::CallsOf("SetReverb").size(), 1u);  // once: the applied values then match
  // The engine's decay time moves: the tunable follows and one full record goes out.
  CueDouble::Variables()[0x903u] = 2.25f;
  SyncReverbSettings(ctx, master);
  EXPECT_EQ(float(g_reverb_decay_time->value), 2.25f);
  auto sent = CueDouble::CallsOf("SetReverb");
  ASSERT_EQ(sent.size(), 2u);
  ReverbSettings record;
  std::memcpy(&record, sent.back().text.data(), sizeof(record));
  EXPECT_EQ(float(record.decay_time), 2.25f);
  EXPECT_EQ(int32_t(record.reflections), 5);
  EXPECT_EQ(sent.back().b, 0u);  // bus 0

  // Override: the tunables drive; Room -2000 goes out once.
  g_reverb_override->value = 1;
  CueDouble::Clear();
  g_reverb_room->value = -2000;
  SyncReverbSettings(ctx, master);
  SyncReverbSettings(ctx, master);
  sent = CueDouble::CallsOf("SetReverb");
  ASSERT_EQ(sent.size(), 1u);
  std::memcpy(&record, sent.back().text.data(), sizeof(record));
  EXPECT_EQ(int32_t(record.room), -2000);
  EXPECT_TRUE(CueDouble::CallsOf("GetVariable").empty());
  // A NaN tunable is sent every frame.
  CueDouble::Clear();
  g_reverb_density->value = std::numeric_limits<float>::quiet_NaN();
  SyncReverbSettings(ctx, master);
  SyncReverbSettings(ctx, master);
  EXPECT_EQ(CueDouble::CallsOf("SetReverb").size(), 2u);
  // Clearing the override hands control back: the engine's values overwrite the edited tunable.
  g_reverb_override->value = 0;
  SyncReverbSettings(ctx, master);
  EXPECT_EQ(int32_t(g_reverb_room->value), 0);
  EXPECT_EQ(float(g_reverb_density->value), 10.5f);
}

// Start-up with the double: the master first, then 7, 6 and the numbered banks, each linked into the master when
// both ports exist; a missing bank is skipped with its links; the master goes to the engine's output.
TEST_F(CueLayerTest, StartUpLoadsAndLinksTheBanks) {
  auto& defs = CueDouble::Definitions();
  DoubleDefinition master;
  master.instance = 0x5008;
  master.handles = {{"output:master_out", 0x81}, {"output:reverb_out", 0x82}, {"input:interface_in", 0x83},
                    {"input:music_in", 0x84},    {"input:music_reverb_in", 0x85}, {"input:bank1_in", 0x86},
                    {"input:bank1_reverb_in", 0x87}, {"input:bank3_in", 0x88}, {"cue:startup", 0x89}};
  defs[kMasterBankName] = master;
  DoubleDefinition music;
  music.instance = 0x5006;
  music.handles = {{"output:music_out", 0x61}, {"output:reverb_send", 0x62}, {"cue:startup_hum", 0x63}};
  defs[kMusicBankName] = music;
  DoubleDefinition bank1;
  bank1.instance = 0x5000;
  bank1.handles = {{"output:bank1_out", 0x11}, {"output:reverb_send", 0x12}, {"parameter:paused", 0x13}};
  defs["game:\\sound\\cue_bank1.aobj"] = bank1;
  DoubleDefinition bank3;  // its aux input is missing in the master: only the main link
  bank3.instance = 0x5002;
  bank3.handles = {{"output:bank3_out", 0x31}, {"output:reverb_send", 0x32}, {"variable:phrase_ready", 0x33}};
  defs["game:\\sound\\cue_bank3.aobj"] = bank3;
  DoubleDefinition broken;  // loads, but no instance: destroyed again
  defs["game:\\sound\\cue_bank5.aobj"] = broken;
  InitCueNameTables();

  CueDouble::Clear();
  // Every bank left out is one warning in the log naming its file and what the player will not hear.
  auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(64);
  // "warning <text>" of each line that names a cue bank.
  auto warnings = [&] {
    std::vector<std::string> out;
    for (std::string line : sink->last_formatted()) {
      const size_t at = line.find("Cue bank");
      if (at == std::string::npos) continue;
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
      out.push_back(std::string(line.find("[warning]") != std::string::npos ? "warning " : "other ") +
                    line.substr(at));
    }
    return out;
  };
  g_sound_hooks->warning = 0u;  // no hook: as in the game
  vos::logging::AddSink(sink);
  // The engine's own creation is not the double's: run the steps after it.
  CueBankRecord* m = CueBank(kMasterBank);
  const uint32_t engine = *g_cue_engine;
  vos::GuestStackFrame names(ctx, 64);
  std::strcpy(names.host<char>(), kMasterBankName);
  std::strcpy(names.host<char>(32 * 0 + 40), kMasterSecondName);
  ASSERT_EQ(LoadCueBank(ctx, m, names.guest(), names.guest() + 40), 1u);
  LoadCueBanks(ctx);
  (void)engine;

  std::vector<std::string> loads;
  for (const EngineCall& c : CueDouble::CallsOf("LoadDefinition")) {
    loads.push_back(c.text);
    EXPECT_EQ(c.c, kCueBankUpdatePeriod);
  }
  EXPECT_EQ(loads, (std::vector<std::string>{kMasterBankName, kInterfaceBankName, kMusicBankName,
                                             "game:\\sound\\cue_bank1.aobj", "game:\\sound\\cue_bank2.aobj",
                                             "game:\\sound\\cue_bank3.aobj", "game:\\sound\\cue_bank4.aobj",
                                             "game:\\sound\\cue_bank5.aobj", "game:\\sound\\cue_bank6.aobj"}));
  auto links = [](const char* op) {
    std::vector<std::vector<uint32_t>> out;
    for (const EngineCall& c : CueDouble::CallsOf(op)) out.push_back({c.a, c.b, c.c, c.d});
    return out;
  };
  EXPECT_EQ(links("ConnectMain"), (std::vector<std::vector<uint32_t>>{
                                      {0x5006, 0x61, 0x5008, 0x84}, {0x5000, 0x11, 0x5008, 0x86},
                                      {0x5002, 0x31, 0x5008, 0x88}}));
  EXPECT_EQ(links("ConnectAux"), (std::vector<std::vector<uint32_t>>{{0x5006, 0x62, 0x5008, 0x85},
                                                                    {0x5000, 0x12, 0x5008, 0x87}}));
  EXPECT_EQ(CueDouble::CallsOf("DestroyBank").size(), 1u);  // bank 5's, without an instance
  EXPECT_EQ(uint32_t(CueBank(4)->bank), 0u);
  EXPECT_EQ(uint32_t(CueBank(kInterfaceBank)->bank), 0u);
  EXPECT_EQ(CueDouble::CallsOf("Play").size(), 4u);  // master, music, banks 1 and 3
  vos::logging::RemoveSink(sink);
  EXPECT_EQ(warnings(), (std::vector<std::string>{
                        "warning Cue bank game:\\sound\\cue_interface.aobj did not load: the game plays without its "
                        "menu, start-up and achievement sounds",
                        "warning Cue bank game:\\sound\\cue_bank2.aobj did not load: the game plays without the "
                        "round, scoring and zone sounds",
                        "warning Cue bank game:\\sound\\cue_bank4.aobj did not load: the game plays without the "
                        "sounds of the first enemy family",
                        "warning Cue bank game:\\sound\\cue_bank5.aobj did not load: the game plays without the "
                        "sounds of the second enemy family",
                        "warning Cue bank game:\\sound\\cue_bank6.aobj did not load: the game plays without its "
                        "ambience"}));
  // Handles by name: the master's startup cue, bank 0's paused parameter, bank 2's phrase variable.
  EXPECT_EQ(uint32_t(m->cue[kCueStartup]), 0x89u);
  EXPECT_EQ(uint32_t(CueBank(0)->parameter[kParamPaused]), 0x13u);
  EXPECT_EQ(uint32_t(CueBank(2)->variable[kVarPhraseReady]), 0x33u);
  EXPECT_EQ(uint32_t(CueBank(0)->cue[kCueStartup]), 0u);

  // Reload: unlink and unload 7, 6, 0..5 (not the master), then load them again.
  CueDouble::Clear();
  ReloadCueBanks(ctx);
  EXPECT_EQ(CueDouble::CallsOf("DisconnectMain").size(), 3u);
  EXPECT_EQ(CueDouble::CallsOf("DisconnectAux").size(), 3u);
  EXPECT_EQ(CueDouble::CallsOf("Stop").size(), 3u);  // music, banks 1 and 3
  EXPECT_EQ(CueDouble::CallsOf("Service").size(), 1u);
  EXPECT_EQ(CueDouble::CallsOf("LoadDefinition").size(), 8u);
  EXPECT_EQ(uint32_t(m->instance), 0x5008u);
  EXPECT_EQ(CueDouble::CallsOf("ConnectMain").size(), 3u);

  // A damaged master silences everything, and says so.
  vos::logging::AddSink(sink);
  LoadCueBank(ctx, CueBank(kMasterBank), machine.String("game:\\sound\\gone.aobj"), names.guest() + 40);
  vos::logging::RemoveSink(sink);
  EXPECT_EQ(warnings().back(),
            "warning Cue bank game:\\sound\\gone.aobj did not load: the game plays without sound: every bank plays "
            "through the master bank");
}

// The in-memory sound files.
class TitleFileTest : public KernelTest {
 protected:
  void SetUp() override {
    folder_ = ozu::test::FreshTestFolder("title_file");
    vos::kernel::SetGameFolder(folder_);
  }
  void TearDown() override {
    vos::kernel::SetGameFolder({});
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  uint32_t Write(const std::string& stem, const std::string& bytes) {
    std::ofstream(folder_ / stem, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return machine.String("game:\\" + stem);
  }
  std::filesystem::path folder_;
};

TEST_F(TitleFileTest, ReadsAndSeeksServeTheWholeFileFromMemory) {
  const uint32_t file = TitleFileOpen(ctx, Write("ten.bin", "0123456789"), 0);
  ASSERT_NE(file, 0u);
  EXPECT_EQ(TitleFileSize(file), 10u);
  const uint32_t out = machine.heap().AllocZeroed(16);
  const uint32_t count = machine.heap().AllocZeroed(4);
  auto* n = vos::GuestToHost<be<uint32_t>>(count);
  struct Step {
    const char* op;
    int32_t arg;
    uint32_t result, count;
    const char* text;
  } steps[] = {{"seek", 6, 1, 0, ""},      {"read", 10, 1, 4, "6789"}, {"read", 10, 0, 4, ""},
               {"seek", -5, 1, 0, ""},    {"read", 3, 1, 3, "012"},   {"seek", 11, 1, 0, ""},
               {"read", 1, 0, 3, ""},      {"seek", 9, 1, 0, ""},      {"read", 0, 1, 0, ""}};
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.op) + " " + std::to_string(s.arg));
    if (std::string(s.op) == "seek") {
      EXPECT_EQ(TitleFileSeek(file, s.arg), s.result);
      continue;
    }
    std::memset(vos::GuestToHost(out), 0, 16);
    EXPECT_EQ(TitleFileRead(file, out, uint32_t(s.arg), count), s.result);
    EXPECT_EQ(uint32_t(*n), s.count);  // untouched when nothing was read
    EXPECT_STREQ(vos::GuestToHost<const char>(out), s.text);
  }
  EXPECT_EQ(TitleFileWrite(file, out, 4), 0u);
  EXPECT_EQ(TitleFileClose(file), 1u);

  // An empty file opens; reads give 0 and every seek lands on 0.
  const uint32_t empty = TitleFileOpen(ctx, Write("empty.bin", ""), 0);
  ASSERT_NE(empty, 0u);
  EXPECT_EQ(TitleFileRead(empty, out, 4, 0), 0u);
  EXPECT_EQ(TitleFileSeek(empty, 7), 1u);
  EXPECT_EQ(int32_t(vos::GuestToHost<TitleFile>(empty)->position), 0);
  EXPECT_EQ(TitleFileClose(empty), 1u);
  // Null files.
  EXPECT_EQ(TitleFileRead(0, out, 4, 0), 0u);
  EXPECT_EQ(TitleFileSeek(0, 0), 0u);
  EXPECT_EQ(TitleFileClose(0), 0u);
  EXPECT_EQ(TitleFileSize(0), 0u);
}

TEST_F(TitleFileTest, WritingIsRefusedWithoutTouchingTheFile) {
  const uint32_t name = Write("kept.bin", "abc");
  const uint32_t live = machine.heap().live_blocks();
  EXPECT_EQ(TitleFileOpen(ctx, name, 1), 0u);
  EXPECT_EQ(std::filesystem::file_size(folder_ / "kept.bin"), 3u);  // not truncated
  EXPECT_EQ(machine.heap().live_blocks(), live);
}

// A sound file is game data: one that is missing, or a folder in its place, ends the game on the disc-error screen
// (exit code 1), and the log names the file and what stands in its place. A whole file that the limit of open
// files (lowered while the game runs) keeps shut ends it too, said as that limit, not as data at fault.
TEST_F(TitleFileTest, AMissingSoundFileOrAFolderInItsPlaceEndsInTheDiscErrorPath) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::filesystem::create_directories(folder_ / "sound" / "game_music.osb");
  std::ofstream(folder_ / "sound" / "kept.osb") << "a whole bank";
  struct Case {
    const char* name;
    rlim_t open_files;  // the limit set before the open; 0 leaves it
    const char* log;
  } cases[] = {
      {"game:\\sound\\missing.osb", 0,
       "Sound file game:.sound.missing\\.osb cannot be opened .it is missing.; the game data is incomplete"},
      {"game:\\sound\\game_music.osb", 0,
       "Sound file game:.sound.game_music\\.osb cannot be opened .it is a folder, not a file."},
      // The line ends after the cause; the system's message gives the limit and no word of the data folder.
      {"game:\\sound\\kept.osb", 3,
       "Sound file game:.sound.kept\\.osb cannot be opened .too many files are open .the limit in force is 3 open "
       "files..\n.*The game cannot open the files it needs: too many files are open .the limit in force is 3 open "
       "files.. The game cannot continue and will now close. Raise the limit of open files"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t name = machine.String(c.name);
    EXPECT_EXIT(
        {
          rlimit limit{};
          ::getrlimit(RLIMIT_NOFILE, &limit);
          limit.rlim_cur = c.open_files ? c.open_files : limit.rlim_cur;
          ::setrlimit(RLIMIT_NOFILE, &limit);
          TitleFileOpen(ctx, name, 0);
        },
        ::testing::ExitedWithCode(1), c.log);
  }
}

}  // namespace
}  // namespace ozu::test
