// PLACEHOLDERS: see placeholders.h. Every entry here is removed by the work that writes its subsystem.
#include "core/placeholders.h"
#include "spawner/spawn_director.h"

#include <array>
#include <cmath>

#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>

#include "core/game_object.h"
#include "core/main_loop.h"
#include "draw/graphics_startup.h"
#include "draw/screen_queues.h"
#include "draw/video_mode.h"
#include "effects/arena_bounds.h"
#include "effects/background_grid.h"
#include "effects/colour_cycle.h"
#include "effects/particle_system.h"
#include "entities/bullet.h"
#include "enemies_a/entity_kind25.h"
#include "enemies_b/blast.h"
#include "entities/entity_lists.h"
#include "entities/player_ship.h"
#include "shaders/shader_programs.h"
#include "sound/api/object_manager.h"
#include "sound/common/diagnostics.h"
#include "sound/common/guest_virtual.h"
#include "sound/objects/locked_object.h"
#include "sound/objects/module_codes.h"
#include "sound/objects/sound_module.h"
#include "sound/core/sound_engine.h"
#include "sound/core/sound_memory.h"
#include "vos/crt/startup.h"
#include "vos/memory/guest_heap.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

namespace {
std::mutex g_calls_lock;
std::deque<PlaceholderCall> g_calls;

void Record(const char* name, int64_t a = 0, int64_t b = 0, int64_t c = 0) {
  std::lock_guard guard(g_calls_lock);
  if (g_calls.size() == kPlaceholderCallLimit) g_calls.pop_front();
  g_calls.push_back({name, a, b, c});
}
}  // namespace

std::vector<PlaceholderCall> PlaceholderCalls() {
  std::lock_guard guard(g_calls_lock);
  return {g_calls.begin(), g_calls.end()};
}

void ClearPlaceholderCalls() {
  std::lock_guard guard(g_calls_lock);
  g_calls.clear();
}



VOS_GUEST_GLOBAL(PlayerSlotTable, g_player_slots);
void OnlineServices::StartWorkers() {}
void TaskWorker::PumpCompletions() {}
void LeaderboardCache::RetryPendingRequest() {}
void LeaderboardScreen::ProcessRefresh() {}
void LeaderboardScreen::Open(uint32_t a, uint32_t b) { Record("LeaderboardScreen::Open", a, b); }
// The slot reset's control options (the right stick aims), until the profiles load them.
void ResetPlayerSlotOptions() {
  for (PlayerSlot& slot : *g_player_slots) slot.option_bits = 2u;
}
VOS_GUEST_FUNCTION(ResetPlayerSlotOptions);
VOS_STATIC_INITIALIZER("14.online.slots", ResetPlayerSlotOptions);
PlayerSlot* PlayerSlots::Get(int32_t user) { return &(*g_player_slots)[user < 0 ? 0 : user > 3 ? 3 : user]; }
uint8_t PlayerSlots::IsModeUnlocked(int32_t mode) {
  static constexpr int32_t kModeBits[6] = {-1, 0, 5, 3, 2, 4};
  if (mode == 0) return 1;
  if (uint32_t(mode) >= 6) return 0;
  return (Get(GameFlow::GetMenuUser())->unlock_mask & (1u << kModeBits[mode])) ? 1 : 0;
}
void PlayerSlots::RequestProfileWrite(int32_t user) { Record("PlayerSlots::RequestProfileWrite", user); }
uint8_t PlayerSlots::GetFlagB(int32_t) { return 0; }
void PlayerSlots::Reset(int32_t user) {
  Record("PlayerSlots::Reset", user);
  Get(user)->option_bits = 2u;
}
void PlayerSlots::RequestProfileRead(int32_t user) { Record("PlayerSlots::RequestProfileRead", user); }
int32_t ModeMapA(int32_t mode) {
  static constexpr int32_t kBoards[6] = {1, 0, 5, 3, 2, 4};
  return uint32_t(mode) < 6 ? kBoards[mode] : -1;
}
int32_t ModeMapAInverse(int32_t board) {
  static constexpr int32_t kModes[6] = {1, 0, 4, 3, 5, 2};
  return uint32_t(board) < 6 ? kModes[board] : -1;
}
uint32_t ModeIndexToBit(int32_t index) { return uint32_t(index) < 6 ? 1u << index : 0u; }
void SessionStartTask::Post(int32_t user, uint8_t online) { Record("SessionStartTask::Post", user, online); }
void SessionWriteStatsTask::Post(int32_t user, int64_t score) { Record("SessionWriteStatsTask::Post", user, score); }
void SessionEndTask::Post(int32_t user) { Record("SessionEndTask::Post", user); }
void AchievementTask::Post(int32_t user, uint32_t bits) { Record("AchievementTask::Post", user, bits); }
void ProfilePrompt::SetFlagA() { Record("ProfilePrompt::SetFlagA"); }
void ProfilePrompt::SetFlagB() { Record("ProfilePrompt::SetFlagB"); }
void ProfilePrompt::Open(uint32_t routine, uint32_t draw, uint8_t flag) {
  Record("ProfilePrompt::Open", routine, draw, flag);
}
void ProfilePrompt::OpenFromMenu(uint32_t continuation, uint32_t draw) {
  Record("ProfilePrompt::OpenFromMenu", continuation, draw);
}


VOS_GUEST_GLOBAL(RenderSettings, g_render_settings);
namespace {
void InitRenderSettings() { g_render_settings->applied_present_interval = 1; }
}  // namespace
VOS_GUEST_FUNCTION(InitRenderSettings);
VOS_STATIC_INITIALIZER("06.render.settings", InitRenderSettings);

PlayerArenaSettings* PlayerRecordArenaSettings(int32_t) { return nullptr; }
OZU_FLAG_VARIABLE("09.enemies.freeze", g_freeze_enemies, "FreezeEnemies", false);
void RandomUnitVector(be<float>* out, float length) {
  out[0] = length;
  out[1] = 0.0f;
}
void SetCueSlot(uint32_t key, int32_t value) { Record("SetCueSlot", key, value); }
float QuerySoundValue() { return 0.0f; }

void PlayDisplay::Draw() {}
void MainMenu::Build(uint8_t refresh_boards) { Record("MainMenu::Build", refresh_boards); }
void LobbyScreen::Register(uint8_t reset) { Record("LobbyScreen::Register", reset); }
void LobbyState::Reset(int32_t user) { Record("LobbyState::Reset", user); }
void OptionsScreen::Open(uint8_t reset) { Record("OptionsScreen::Open", reset); }
void LeaderboardModeList::Open(uint8_t reset) { Record("LeaderboardModeList::Open", reset); }
void DebugModeUnlock(uint32_t level) { Record("DebugModeUnlock", level); }
VOS_GUEST_GLOBAL(LobbyState, g_lobby_state);

void StartSound(vos::PPCContext& ctx) {
  vos::GuestLocal<SoundEngineParams> params(ctx);
  std::memset(params.get(), 0, sizeof(SoundEngineParams));
  params->ring_bytes = kGameRingBytes;
  params->aux_stream_count = 1u;
  params->scratch_bytes = kGameScratchBytes;
  params->flag = 1;
  if (SoundEngine* engine = SoundEngineCreate(ctx, params.get())) SoundEngine::Start(ctx, engine);
}
void UpdateCueSlots() {}
void TickSound() {}

namespace {
uint32_t PlaceholderModuleParse(vos::PPCContext& ctx, SoundModule* self, uint32_t payload) {
  uint32_t code = *vos::GuestToHost<be<uint32_t>>(vos::HostToGuest(self) - 4);
  auto word = [&](uint32_t offset) -> uint32_t { return *vos::GuestToHost<be<uint32_t>>(payload + offset); };
  SoundModule::ParseName(self, payload);
  // The loader has checked every record against the file, so the measure cannot fail here.
  std::optional<RecordSizes> sizes = MeasureRecord(ModuleCode(code), 0xFFFFFFFFull, word);
  return payload + (sizes ? sizes->payload_bytes : 0);
}
uint32_t PlaceholderModuleZero(vos::PPCContext& ctx, SoundModule* self) { return 0; }
uint32_t PlaceholderModulePlace(vos::PPCContext& ctx, SoundModule* self, uint32_t offset) { return offset; }
uint32_t PlaceholderModuleName(vos::PPCContext& ctx, SoundModule* self);
VOS_GUEST_TEXT(kPlaceholderModuleName, "PlaceholderModule");
uint32_t PlaceholderModuleName(vos::PPCContext& ctx, SoundModule* self) { return kPlaceholderModuleName.guest(); }
}  // namespace
VOS_GUEST_FUNCTION(PlaceholderModuleParse);
VOS_GUEST_FUNCTION(PlaceholderModuleZero);
VOS_GUEST_FUNCTION(PlaceholderModulePlace);
VOS_GUEST_FUNCTION(PlaceholderModuleName);

using vos::GuestEntry;
VOS_GUEST_VTABLE(kPlaceholderModuleVTable,
                 &GuestEntry<&SoundModule::DeletingDestructor>,
                 &GuestEntry<&PlaceholderModuleParse>,
                 &GuestEntry<&PlaceholderModuleZero>,
                 &GuestEntry<&SoundModule::NoInstanceWork>,    // 3
                 &GuestEntry<&SoundModule::Unsupported>,       // 4
                 &GuestEntry<&SoundModule::Unsupported>,       // 5
                 &GuestEntry<&SoundModule::Unsupported>,       // 6
                 &GuestEntry<&SoundModule::Unsupported>,       // 7
                 &GuestEntry<&SoundModule::Unsupported>,       // 8
                 &GuestEntry<&SoundModule::Unsupported>,       // 9
                 &GuestEntry<&SoundModule::Unsupported>,       // 10
                 &GuestEntry<&SoundModule::NoInstanceWork>,    // 11
                 &GuestEntry<&SoundModule::NoInstanceWork>,    // 12
                 &GuestEntry<&SoundModule::ZeroValue>,         // 13
                 &GuestEntry<&SoundModule::UnsupportedZero>,   // 14
                 &GuestEntry<&PlaceholderModuleName>,          // 15
                 &GuestEntry<&PlaceholderModuleZero>,          // 16
                 &GuestEntry<&SoundModule::Unsupported>,       // 17
                 &GuestEntry<&SoundModule::NoKind>,            // 18
                 &GuestEntry<&SoundModule::NoKind>,            // 19
                 &GuestEntry<&SoundModule::UnsupportedZero>,   // 20
                 &GuestEntry<&SoundModule::UnsupportedZero>,   // 21
                 &GuestEntry<&SoundModule::UnsupportedZero>,   // 22
                 &GuestEntry<&SoundModule::UnsupportedZero>,   // 23
                 &GuestEntry<&PlaceholderModulePlace>);        // 24

void VoiceManager::Construct(vos::PPCContext& ctx, VoiceManager* self) {
  SoundThread::ConstructWithStack(&self->stream_thread, 16);
}
void VoiceManager::DestroyThread(vos::PPCContext& ctx, VoiceManager* self) {
  SoundThread::Destruct(&self->stream_thread);
}
void VoiceManager::Update(vos::PPCContext& ctx, VoiceManager* self) {}
namespace {
constexpr uint32_t kVoiceIds = 6144;
constexpr int32_t kStreamSlots = 16;
std::array<bool, kVoiceIds> g_placeholder_voices{};
std::array<bool, kStreamSlots> g_placeholder_streams{};
VoiceCreateParams g_placeholder_last_params{};
}  // namespace
const VoiceCreateParams& VoiceManager::LastVoiceParams() { return g_placeholder_last_params; }
uint32_t VoiceManager::CreateVoice(vos::PPCContext& ctx, VoiceManager* self, const VoiceCreateParams* params) {
  g_placeholder_last_params = *params;
  for (uint32_t id = 0; id < kVoiceIds; ++id) {
    if (!g_placeholder_voices[id]) {
      g_placeholder_voices[id] = true;
      return id;
    }
  }
  return 0xFFFFFFFF;
}
uint32_t VoiceManager::ReleaseVoice(vos::PPCContext& ctx, VoiceManager* self, uint32_t id) {
  if (id < kVoiceIds) g_placeholder_voices[id] = false;
  return 0;
}
uint32_t VoiceManager::CloseStream(vos::PPCContext& ctx, VoiceManager* self, int32_t slot) {
  if (slot < 0 || slot >= kStreamSlots || !g_placeholder_streams[slot]) return 0;
  g_placeholder_streams[slot] = false;
  return 1;
}
int32_t VoiceManager::OpenStream(vos::PPCContext& ctx, VoiceManager* self, uint32_t path) {
  for (int32_t slot = 0; slot < kStreamSlots; ++slot) {
    if (!g_placeholder_streams[slot]) {
      g_placeholder_streams[slot] = true;
      return slot;
    }
  }
  return -1;
}
uint32_t VoiceManager::LiveVoiceCount() {
  uint32_t n = 0;
  for (bool v : g_placeholder_voices) n += v;
  return n;
}
namespace {
struct PlaceholderVoice {
  uint16_t flags = 0;
  uint32_t data = 0;
  uint32_t bytes = 0;
  uint32_t served = 0;
};
std::array<PlaceholderVoice, kVoiceIds> g_placeholder_voice_state{};
PlaceholderVoice* LiveVoice(uint32_t id) {
  return id < kVoiceIds && g_placeholder_voices[id] ? &g_placeholder_voice_state[id] : nullptr;
}
uint32_t VoiceFlag(uint32_t id, uint16_t bit) {
  PlaceholderVoice* v = LiveVoice(id);
  return v && (v->flags & bit) ? 1 : 0;
}
}  // namespace
void VoiceManager::SetPlaceholderVoice(uint32_t id, uint16_t flags, uint32_t data, uint32_t bytes) {
  if (id >= kVoiceIds) return;
  g_placeholder_voices[id] = true;
  g_placeholder_voice_state[id] = {flags, data, bytes, 0};
}
uint16_t VoiceManager::PlaceholderVoiceFlags(uint32_t id) {
  PlaceholderVoice* v = LiveVoice(id);
  return v ? v->flags : 0;
}
uint32_t VoiceManager::IsVoiceDrained(vos::PPCContext&, VoiceManager*, uint32_t id) { return VoiceFlag(id, 0x0008); }
uint32_t VoiceManager::IsVoiceActive(vos::PPCContext&, VoiceManager*, uint32_t id) {
  return LiveVoice(id) && !VoiceFlag(id, 0x4000) ? 1 : 0;
}
uint32_t VoiceManager::IsVoiceStopPending(vos::PPCContext&, VoiceManager*, uint32_t id) {
  return VoiceFlag(id, 0x0040);
}
uint32_t VoiceManager::HasVoiceBuffers(vos::PPCContext&, VoiceManager*, uint32_t id) { return VoiceFlag(id, 0x0200); }
uint32_t VoiceManager::IsVoicePlaying(vos::PPCContext&, VoiceManager*, uint32_t id) { return VoiceFlag(id, 0x0001); }
uint32_t VoiceManager::IsVoiceStarting(vos::PPCContext&, VoiceManager*, uint32_t id) { return VoiceFlag(id, 0x0002); }
uint32_t VoiceManager::AllocateVoiceBuffers(vos::PPCContext&, VoiceManager*, uint32_t id) {
  Record("VoiceManager::AllocateVoiceBuffers", id);
  PlaceholderVoice* v = LiveVoice(id);
  if (!v) return 0;
  v->flags |= 0x0200;
  return 1;
}
uint32_t VoiceManager::StartVoice(vos::PPCContext&, VoiceManager*, uint32_t id) {
  Record("VoiceManager::StartVoice", id);
  PlaceholderVoice* v = LiveVoice(id);
  if (!v) return 0;
  v->flags |= 0x0002;
  return 1;
}
uint32_t VoiceManager::StopVoice(vos::PPCContext&, VoiceManager*, uint32_t id) {
  Record("VoiceManager::StopVoice", id);
  PlaceholderVoice* v = LiveVoice(id);
  if (!v) return 0;
  v->flags |= 0x0040;
  return 1;
}
uint32_t VoiceManager::FetchVoiceBlock(vos::PPCContext&, VoiceManager*, uint32_t id, uint32_t bytes) {
  PlaceholderVoice* v = LiveVoice(id);
  if (!v || !v->data || bytes > v->bytes - v->served) return 0;
  uint32_t address = v->data + v->served;
  v->served += bytes;
  return address;
}
void DispatchByTypeCode(vos::PPCContext& ctx, uint32_t code, uint32_t payload) {
  Record("DispatchByTypeCode", code, payload);
}
uint32_t VoiceManager::OpenStreamCount() {
  uint32_t n = 0;
  for (bool v : g_placeholder_streams) n += v;
  return n;
}
void XmaVoicePool::CreateVoicePool(vos::PPCContext& ctx) {}
void XmaVoicePool::DrainReleaseQueue(vos::PPCContext& ctx) {}

void MixNode::PrepareState(vos::PPCContext& ctx, uint32_t module, uint32_t instance, uint32_t source) {
  uint32_t state = SoundModule::StatePointer(vos::GuestToHost<SoundModule>(module), instance);
  *vos::GuestToHost<be<uint32_t>>(state + 52) = source ? uint32_t(*vos::GuestToHost<be<uint32_t>>(source + 40)) : 0u;
}

void PlaySoundCue(uint32_t cue) { Record("PlaySoundCue", cue); }
void PlayModeMusic(uint32_t argument) { Record("PlayModeMusic", argument); }

VOS_GUEST_FUNCTION(OnlineServices::StartWorkers);
VOS_GUEST_FUNCTION(TaskWorker::PumpCompletions);
VOS_GUEST_FUNCTION(LeaderboardCache::RetryPendingRequest);
VOS_GUEST_FUNCTION(LeaderboardScreen::ProcessRefresh);
VOS_GUEST_FUNCTION(LeaderboardScreen::Open);
VOS_GUEST_FUNCTION(PlayerSlots::Get);
VOS_GUEST_FUNCTION(PlayerSlots::IsModeUnlocked);
VOS_GUEST_FUNCTION(PlayerSlots::RequestProfileWrite);
VOS_GUEST_FUNCTION(PlayerSlots::GetFlagB);
VOS_GUEST_FUNCTION(PlayerSlots::Reset);
VOS_GUEST_FUNCTION(PlayerSlots::RequestProfileRead);
VOS_GUEST_FUNCTION(ProfilePrompt::OpenFromMenu);
VOS_GUEST_FUNCTION(PlayDisplay::Draw);
VOS_GUEST_FUNCTION(MainMenu::Build);
VOS_GUEST_FUNCTION(LobbyScreen::Register);
VOS_GUEST_FUNCTION(LobbyState::Reset);
VOS_GUEST_FUNCTION(OptionsScreen::Open);
VOS_GUEST_FUNCTION(LeaderboardModeList::Open);
VOS_GUEST_FUNCTION(DebugModeUnlock);
VOS_GUEST_FUNCTION(ModeMapA);
VOS_GUEST_FUNCTION(ModeMapAInverse);
VOS_GUEST_FUNCTION(ModeIndexToBit);
VOS_GUEST_FUNCTION(SessionStartTask::Post);
VOS_GUEST_FUNCTION(SessionWriteStatsTask::Post);
VOS_GUEST_FUNCTION(SessionEndTask::Post);
VOS_GUEST_FUNCTION(AchievementTask::Post);
VOS_GUEST_FUNCTION(ProfilePrompt::SetFlagA);
VOS_GUEST_FUNCTION(ProfilePrompt::SetFlagB);
VOS_GUEST_FUNCTION(ProfilePrompt::Open);
VOS_GUEST_FUNCTION(PlaySoundCue);
VOS_GUEST_FUNCTION(QuerySoundValue);
VOS_GUEST_FUNCTION(PlayModeMusic);
VOS_GUEST_FUNCTION(PlayerRecordArenaSettings);
VOS_GUEST_FUNCTION(RandomUnitVector);
VOS_GUEST_FUNCTION(SetCueSlot);
VOS_GUEST_FUNCTION(UpdateCueSlots);
VOS_GUEST_FUNCTION(StartSound);
VOS_GUEST_FUNCTION(TickSound);
VOS_GUEST_FUNCTION(VoiceManager::Construct);
VOS_GUEST_FUNCTION(VoiceManager::DestroyThread);
VOS_GUEST_FUNCTION(VoiceManager::Update);
VOS_GUEST_FUNCTION(XmaVoicePool::CreateVoicePool);
VOS_GUEST_FUNCTION(XmaVoicePool::DrainReleaseQueue);
VOS_GUEST_FUNCTION(MixNode::PrepareState);
VOS_GUEST_FUNCTION(DispatchByTypeCode);

}  // namespace ozu
