// PLACEHOLDERS: the functions and records of subsystems not written yet that the start-up, the frame loop and the
// frame bracket call. Each entry stands in for the real one of the same name and does nothing (or only what is
// noted); the work that builds a subsystem moves its entries out of this file and placeholders.cpp.
#pragma once

#include <cstddef>
#include <array>
#include <cstdint>
#include <vector>

#include "core/game_flow.h"
#include "draw/glow_lines.h"
#include "entities/entity.h"
#include "foundation/matrix.h"
#include "effects/arena_bounds.h"
#include "foundation/named_value_table.h"
#include "foundation/request_poll.h"
#include "foundation/registered_variable.h"
#include "sound/api/object_manager.h"
#include "ui/menu_system.h"
#include "ui/ui_palette.h"
#include "sound/core/sound_thread.h"
#include "vos/base/byte_order.h"
#include "vos/kernel/critical_section.h"
#include "vos/memory/guest_global.h"
#include "vos/memory/guest_ptr.h"
#include "vos/ppc/ppc_context.h"
// Entries moved out of this file live here now; their users keep reaching them through it.
#include "front_end/boot_screens.h"
#include "front_end/front_end.h"
#include "front_end/pause_menu.h"
#include "front_end/start_menu.h"
#include "online/online_players.h"
#include "spawner/scripted_mode.h"

namespace ozu {

using vos::be;

// What the recording entries below were asked to do, oldest first (the last kPlaceholderCallLimit calls): the
// name of the entry and its first three arguments (0 when it takes fewer).
struct PlaceholderCall {
  const char* name;
  int64_t a;
  int64_t b;
  int64_t c;
};
constexpr size_t kPlaceholderCallLimit = 256;
std::vector<PlaceholderCall> PlaceholderCalls();
void ClearPlaceholderCalls();


// ---- Online services (14) ----
// OnlineServices::StartWorkers (declared in online/online_players.h) is a placeholder: it starts no worker.
struct TaskWorker {
  static void PumpCompletions();
};
// The leaderboard cache's deferred request (the real one takes the cache); the colour refresh calls it.
struct LeaderboardCache {
  static void RetryPendingRequest();
};
struct LeaderboardScreen {
  static void ProcessRefresh();
  static void Open(uint32_t a, uint32_t b);  // recorded
};
// A user's saved progress: the option bits, unlocked modes, progress per board and score badges.
struct PlayerSlot {
  /* 0x00 */ be<uint32_t> option_bits;  // controls: 1 right stick moves, 2 right stick aims, 4 shoulders bomb (reset 2)
  /* 0x04 */ uint8_t head[12];
  /* 0x10 */ be<uint32_t> unlock_mask;
  /* 0x14 */ be<int32_t> progress[6];
  /* 0x2C */ be<uint32_t> badges;
};
static_assert(offsetof(PlayerSlot, option_bits) == 0);
static_assert(offsetof(PlayerSlot, unlock_mask) == 16);
static_assert(offsetof(PlayerSlot, progress) == 20);
static_assert(offsetof(PlayerSlot, badges) == 44);
static_assert(sizeof(PlayerSlot) == 48);
using PlayerSlotTable = std::array<PlayerSlot, 4>;
extern vos::GuestGlobal<PlayerSlotTable> g_player_slots;
struct PlayerSlots {
  static PlayerSlot* Get(int32_t user);  // index clamped to 0..3
  static uint8_t GetFlagB(int32_t user);  // the slot's profile data is loaded: never, until profiles load
  static void Reset(int32_t user);  // recorded; the option bits go back to 2
  static void RequestProfileRead(int32_t user);  // recorded
  static uint8_t IsModeUnlocked(int32_t mode);  // of the menu user's slot
  static void RequestProfileWrite(int32_t user);  // recorded
};
int32_t ModeMapA(int32_t mode);
int32_t ModeMapAInverse(int32_t board);
uint32_t ModeIndexToBit(int32_t index);
// The online tasks, recorded.
struct SessionStartTask {
  static void Post(int32_t user, uint8_t online);
};
struct SessionWriteStatsTask {
  static void Post(int32_t user, int64_t score);
};
struct SessionEndTask {
  static void Post(int32_t user);
};
struct AchievementTask {
  static void Post(int32_t user, uint32_t bits);
};
struct ProfilePrompt {
  static void SetFlagA();
  static void SetFlagB();
  static void Open(uint32_t routine, uint32_t draw, uint8_t flag);
  static void OpenFromMenu(uint32_t continuation, uint32_t draw);  // recorded
};

// The render settings block (only the word the frame bracket uses so far).
struct RenderSettings {
  /* 0x00 */ be<int32_t> applied_present_interval;  // initially 1, the setting's default
};
static_assert(sizeof(RenderSettings) == 4);
extern vos::GuestGlobal<RenderSettings> g_render_settings;

// The debug commands, player queries and player steps are in entities/player_ship.h.
// A user's PlayerRecord arena fields (game object, 3); null until the ships' records are read there.
struct PlayerArenaSettings {
  /* 0x0 */ uint8_t mode;  // non-zero: the second arena test with the two parameters
  /* 0x1 */ uint8_t pad[3];
  /* 0x4 */ be<float> a;
  /* 0x8 */ be<float> b;
};
static_assert(sizeof(PlayerArenaSettings) == 12);
PlayerArenaSettings* PlayerRecordArenaSettings(int32_t user);
// ---- Enemy classes (9, 10) and the spawner (8) as the player code calls them ----

// ---- Sound layer (15) as the scripted mode asks it ----
// The value the scripted mode's announce phases wait on: 0.0 until the cue layer reads it from cue bank 2.
float QuerySoundValue();
// A unit vector of the given length from g_random; (length, 0) until the effects have it.
void RandomUnitVector(be<float>* out, float length);
// Only player ships and bullets move while it is set (enemy classes, 9).
extern vos::GuestGlobal<FlagVariable> g_freeze_enemies;

// ---- Front-end screens (13) ----
// The screens the built ones lead to; every opening is recorded.
struct PlayDisplay {
  static void Draw();  // the in-game display: draws nothing yet
};
struct MainMenu {
  static void Build(uint8_t refresh_boards);
  // Built (front_end/front_end.cpp): Build with 0 and with 1.
  static void Reopen(MenuInput* input, MenuItemRef* item);
  static void BuildAndRefresh(MenuInput* input, MenuItemRef* item);
};
struct LobbyScreen {
  static void Register(uint8_t reset);
};
struct OptionsScreen {
  static void Open(uint8_t reset);
};
struct LeaderboardModeList {
  static void Open(uint8_t reset);
  static void Reopen(MenuInput* input, MenuItemRef* item);  // built (front_end/front_end.cpp)
};
void DebugModeUnlock(uint32_t level);
// One lobby user's record.
struct LobbyTallyRecord {
  /* 0x00 */ uint8_t joined;
  /* 0x01 */ uint8_t pad_01[3];
  /* 0x04 */ be<int32_t> group;  // 0..3
  /* 0x08 */ be<int32_t> role;   // 1 and 2 share a ship
  /* 0x0C */ uint8_t screen_0c[8];
  /* 0x14 */ be<int32_t> total_points;
  /* 0x18 */ be<int32_t> last_placing;
  /* 0x1C */ be<int32_t> last_points;
  /* 0x20 */ uint8_t screen_20[8];
};
static_assert(offsetof(LobbyTallyRecord, group) == 4);
static_assert(offsetof(LobbyTallyRecord, role) == 8);
static_assert(offsetof(LobbyTallyRecord, total_points) == 20);
static_assert(offsetof(LobbyTallyRecord, last_placing) == 24);
static_assert(offsetof(LobbyTallyRecord, last_points) == 28);
static_assert(sizeof(LobbyTallyRecord) == 40);
struct LobbyState {
  /* 0x00 */ LobbyTallyRecord users[4];
  /* 0xA0 */ be<int32_t> mode_choice;  // 0..5 in the lobby's order

  static void Reset(int32_t user);  // recorded (the set-up screen's reset that joins the controller)
};
static_assert(offsetof(LobbyState, mode_choice) == 160);
static_assert(sizeof(LobbyState) == 164);
extern vos::GuestGlobal<LobbyState> g_lobby_state;

// ---- Sound layer (15) ----
// Creates the sound engine with the game's parameters and starts it (its output worker and the audio library's
// voices); loads no banks and installs no file callbacks.
void StartSound(vos::PPCContext& ctx);
void TickSound();
void UpdateCueSlots();
// Keeps a sound parameter under a key (a vortex: itself, its size). Recorded.
void SetCueSlot(uint32_t key, int32_t value);
// Both recorded.
void PlaySoundCue(uint32_t cue);
void PlayModeMusic(uint32_t argument);

// ---- Module classes of the definition families not built yet (17 to 23): one class for every record code
// without its own class. It parses a record by the code's measured length, answers slot size 0, type flags 0 and
// places no state.
extern vos::GuestVTable kPlaceholderModuleVTable;

// ---- Voice manager and XMA voices (16) ----
struct VoiceManager {
  /* 0x0000 */ uint8_t voices_and_streams[25440];
  /* 0x6360 */ SoundThread stream_thread;
  /* 0x637C */ uint8_t rest[84];

  // Constructs the stream thread's record only (no thread is started).
  static void Construct(vos::PPCContext& ctx, VoiceManager* self);
  static void DestroyThread(vos::PPCContext& ctx, VoiceManager* self);
  static void Update(vos::PPCContext& ctx, VoiceManager* self);
  // Stream files and stream voices: only their slots and ids are kept (no file is read, no voice sounds).
  static uint32_t CreateVoice(vos::PPCContext& ctx, VoiceManager* self, const struct VoiceCreateParams* params);
  static uint32_t ReleaseVoice(vos::PPCContext& ctx, VoiceManager* self, uint32_t id);  // 0
  static uint32_t CloseStream(vos::PPCContext& ctx, VoiceManager* self, int32_t slot);
  static int32_t OpenStream(vos::PPCContext& ctx, VoiceManager* self, uint32_t path);
  static uint32_t LiveVoiceCount();
  static const struct VoiceCreateParams& LastVoiceParams();
  static uint32_t OpenStreamCount();
  // A stream voice's state queries (its flag word: 0x0008 drained, 0x4000 idle, 0x0040 stop requested, 0x0200
  // buffers allocated, 0x0001 playing, 0x0002 starting) and operations; an empty slot answers 0. No stream is
  // read: a voice hands out the bytes a test gave it (SetPlaceholderVoice), front to back, then 0.
  static uint32_t IsVoiceDrained(vos::PPCContext& ctx, VoiceManager* self, uint32_t id);
  static uint32_t IsVoiceActive(vos::PPCContext& ctx, VoiceManager* self, uint32_t id);
  static uint32_t IsVoiceStopPending(vos::PPCContext& ctx, VoiceManager* self, uint32_t id);
  static uint32_t HasVoiceBuffers(vos::PPCContext& ctx, VoiceManager* self, uint32_t id);
  static uint32_t IsVoicePlaying(vos::PPCContext& ctx, VoiceManager* self, uint32_t id);
  static uint32_t IsVoiceStarting(vos::PPCContext& ctx, VoiceManager* self, uint32_t id);
  static uint32_t AllocateVoiceBuffers(vos::PPCContext& ctx, VoiceManager* self, uint32_t id);  // recorded
  static uint32_t StartVoice(vos::PPCContext& ctx, VoiceManager* self, uint32_t id);            // recorded
  static uint32_t StopVoice(vos::PPCContext& ctx, VoiceManager* self, uint32_t id);             // recorded
  static uint32_t FetchVoiceBlock(vos::PPCContext& ctx, VoiceManager* self, uint32_t id, uint32_t bytes);
  static void SetPlaceholderVoice(uint32_t id, uint16_t flags, uint32_t data, uint32_t bytes);
  static uint16_t PlaceholderVoiceFlags(uint32_t id);
};
// What a stream voice is made from.
struct VoiceCreateParams {
  /* 0x00 */ vos::be<uint32_t> block_bytes;
  /* 0x04 */ vos::be<uint32_t> buffer_bytes;
  /* 0x08 */ vos::be<uint32_t> count_low;
  /* 0x0C */ vos::be<uint32_t> count_high;
  /* 0x10 */ vos::be<uint32_t> start_offset;
  /* 0x14 */ vos::be<uint32_t> end_offset;
  /* 0x18 */ vos::be<uint32_t> read_align;
  /* 0x1C */ uint8_t block_mode;
  /* 0x1D */ uint8_t loop;
  /* 0x1E */ uint8_t pad[2];
  /* 0x20 */ vos::be<int32_t> stream_slot;
};
static_assert(sizeof(VoiceCreateParams) == 36);
static_assert(offsetof(VoiceManager, stream_thread) == 25440);
static_assert(sizeof(VoiceManager) == 25552);
struct XmaVoicePool {
  static void CreateVoicePool(vos::PPCContext& ctx);
  static void DrainReleaseQueue(vos::PPCContext& ctx);
};

// ---- Type-code dispatch (15): the end-of-sample message of a player; recorded with the code and the payload ----
void DispatchByTypeCode(vos::PPCContext& ctx, uint32_t code, uint32_t payload);

// ---- Mix nodes (19): the state connection only (word 52 of the module's state block = word 40 of the source's) ----
struct MixNode {
  static void PrepareState(vos::PPCContext& ctx, uint32_t module, uint32_t instance, uint32_t source);
};


}  // namespace ozu
