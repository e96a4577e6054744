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
// Recorded with the killer.
void ConvertSegmentsToKind7(WorldObject* killer);
// The enemies of entity list 10 as the particle forces read them: an activated one pulls particles while neither
// state flag is set, and pushes them otherwise (harder with the first flag).
struct EnemyType4 {
  /* 0x00 */ WorldObject base;
  /* 0x5C */ uint8_t entity_rest[0x80 - 0x5C];
  /* 0x80 */ be<int32_t> size;
  /* 0x84 */ uint8_t activated;
  /* 0x85 */ uint8_t world_spawned;
  /* 0x86 */ uint8_t pad_86[2];
  /* 0x88 */ be<int32_t> warning_count;
  /* 0x8C */ be<float> pulse;  // a constant times the cosine of a phase
  /* 0x90 */ uint8_t impulse_flag;
  /* 0x91 */ uint8_t state_flag_a;
  /* 0x92 */ uint8_t state_flag_b;
  /* 0x93 */ uint8_t pad_93;

  static constexpr bool kPlaceholderClass = true;
  static void Construct(vos::PPCContext& ctx, EnemyType4* self, const be<float>* position);
};
static_assert(offsetof(EnemyType4, activated) == 0x84);
static_assert(offsetof(EnemyType4, state_flag_a) == 0x91);

// ---- Spawner and scripted mode (8) ----
// The scripted mode's phase word; IsPhase5Or6 reads it.
extern vos::GuestGlobal<be<int32_t>> g_scripted_phase;
struct ScriptedMode {
  static uint8_t IsPhase5Or6();
  static void DrawOverlayEntry();  // the scripted mode's overlay: nothing yet
  static void CountKill(WorldObject* victim);  // recorded
  static void AddToCurrentSlot(int32_t value);  // recorded
};
// The linked pair's members (list 13): the fields the bullets' beam reflection reads and writes.
struct EnemyType15 {
  /* 0x00 */ Entity base;
  /* 0x80 */ ListNode pair_node;
  /* 0x8C */ uint8_t is_leader;  // spans the beam to its partner
  /* 0x8D */ uint8_t pad_8d[3];
  /* 0x90 */ gptr<EnemyType15> partner;
  /* 0x94 */ be<float> hit_flash;
  /* 0x98 */ be<float> beam_flash;  // 1.0 when a bullet rebounds off the beam
  /* 0x9C */ be<float> drift_x;
  /* 0xA0 */ be<float> drift_y;
  /* 0xA4 */ be<float> prev_x;
  /* 0xA8 */ be<float> prev_y;
  /* 0xAC */ be<float> spin_sign;

  static constexpr bool kPlaceholderClass = true;
  static void Construct(vos::PPCContext& ctx, EnemyType15* self, const be<float>* position);
  static void DrawAll();
  static void UpdateAll();
};
// The scripted mode's frame and reset (mode 2's stages), recorded.
struct ScriptedModeSteps {
  static void Update(vos::PPCContext& ctx);
  static void Reset();
};
// A unit vector of the given length from g_random; (length, 0) until the effects have it.
void RandomUnitVector(be<float>* out, float length);
// The world-spawned enemy: not made yet (null).
EnemyType4* ConstructEnemyType4(vos::PPCContext& ctx, uint32_t memory, const be<float>* position);
void InitWorldSpawnedEnemyType4(EnemyType4* self);
static_assert(offsetof(EnemyType15, is_leader) == 140);
static_assert(offsetof(EnemyType15, partner) == 144);
static_assert(offsetof(EnemyType15, beam_flash) == 152);
static_assert(offsetof(EnemyType15, prev_x) == 164);
static_assert(sizeof(EnemyType15) == 176);
// The enemy classes the entity factory makes that have not landed yet: each constructor is recorded as
// "<Class>::<Class>" with the position (x, y truncated; the heading in millionths of a radian where the
// constructor takes one) and makes nothing; the factory then frees the block and
// counts the object as not made. The splitter's pair links are the fields the factory writes.
#define OZU_PLACEHOLDER_ENEMY_CLASS(Name)                                                  \
  struct Name {                                                                            \
    static constexpr bool kPlaceholderClass = true;                                        \
    static void Construct(vos::PPCContext& ctx, Name* self, const be<float>* position);    \
  }
OZU_PLACEHOLDER_ENEMY_CLASS(EnemyType0);
OZU_PLACEHOLDER_ENEMY_CLASS(EnemyType1);
OZU_PLACEHOLDER_ENEMY_CLASS(EnemyType2);
OZU_PLACEHOLDER_ENEMY_CLASS(EnemyType3);
OZU_PLACEHOLDER_ENEMY_CLASS(EnemyType5);
OZU_PLACEHOLDER_ENEMY_CLASS(EnemyType6);
OZU_PLACEHOLDER_ENEMY_CLASS(EnemyType7);
OZU_PLACEHOLDER_ENEMY_CLASS(EnemyType9);
OZU_PLACEHOLDER_ENEMY_CLASS(EnemyType10);
OZU_PLACEHOLDER_ENEMY_CLASS(EnemyType14);
OZU_PLACEHOLDER_ENEMY_CLASS(EnemyType16);
OZU_PLACEHOLDER_ENEMY_CLASS(GunnerEnemy);
OZU_PLACEHOLDER_ENEMY_CLASS(EnemyType19);
OZU_PLACEHOLDER_ENEMY_CLASS(EnemyType20);
OZU_PLACEHOLDER_ENEMY_CLASS(EnemyType21);
OZU_PLACEHOLDER_ENEMY_CLASS(EnemyType22);
OZU_PLACEHOLDER_ENEMY_CLASS(EnemyType23);
OZU_PLACEHOLDER_ENEMY_CLASS(EnemyType24);
#undef OZU_PLACEHOLDER_ENEMY_CLASS
struct EnemyType11 {
  static constexpr bool kPlaceholderClass = true;
  static void Construct(vos::PPCContext& ctx, EnemyType11* self, const be<float>* position, uint8_t variant,
                        float heading);
};
struct EnemyType13 {
  static constexpr bool kPlaceholderClass = true;
  static void Construct(vos::PPCContext& ctx, EnemyType13* self, const be<float>* position, float heading,
                        float speed);
};
struct EnemyType18 {
  static constexpr bool kPlaceholderClass = true;
  static void Construct(vos::PPCContext& ctx, EnemyType18* self, const be<float>* position, float heading);
};
// Live EnemyType9 objects (0 until the class counts them); mode 7 waits while any is alive.
extern vos::GuestGlobal<be<int32_t>> g_enemy9_count;
struct SplitterEnemy {
  /* 0x00 */ Entity base;
  /* 0x80 */ uint8_t fields_80[16];
  /* 0x90 */ gptr<SplitterEnemy> partner;
  /* 0x94 */ uint8_t scores;  // the member whose kill scores
  /* 0x95 */ uint8_t rest[7];

  static constexpr bool kPlaceholderClass = true;
  static void Construct(vos::PPCContext& ctx, SplitterEnemy* self, const be<float>* position);
};
static_assert(offsetof(SplitterEnemy, partner) == 144);
static_assert(offsetof(SplitterEnemy, scores) == 148);
static_assert(sizeof(SplitterEnemy) == 156);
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
void StartSound();
void TickSound();
void UpdateCueSlots();
// Both recorded.
void PlaySoundCue(uint32_t cue);
void PlayModeMusic(uint32_t argument);

// ---- Module classes of the definition families not built yet (17 to 23): one class for every record code
// without its own class. It parses a record by the code's measured length, answers slot size 0, type flags 0 and
// places no state.
extern vos::GuestVTable kPlaceholderModuleVTable;

// ---- Engine counter snapshot (16): fills nothing of the report's fifteen statistics words.
void GetCounterSnapshot(vos::PPCContext& ctx, uint32_t report, uint32_t unused);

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

// ---- Audio output object (15): the record, its thread record and table, and the start that records its entries ----
struct SoundOutput {
  /* 0x000 */ SoundThread thread;
  /* 0x01C */ be<uint32_t> ring_length;
  /* 0x020 */ uint8_t reserved_a;
  /* 0x021 */ uint8_t started;
  /* 0x022 */ uint8_t pad_a[2];
  /* 0x024 */ be<uint32_t> aux_count;
  /* 0x028 */ be<uint32_t> write_count;
  /* 0x02C */ be<uint32_t> read_count;
  /* 0x030 */ be<uint32_t> aux_write_count[8];
  /* 0x050 */ be<uint32_t> aux_read_count[8];
  /* 0x070 */ be<uint32_t> underrun_count;
  /* 0x074 */ be<uint32_t> bus_buffer[4];
  /* 0x084 */ be<uint32_t> aux_buffer[8];
  /* 0x0A4 */ be<uint32_t> bus_object[4];
  /* 0x0B4 */ be<uint32_t> aux_object[8];
  /* 0x0D4 */ uint8_t reserved_b[300];
  /* 0x200 */ be<uint32_t> engine;
  /* 0x204 */ be<uint32_t> update_entry;
  /* 0x208 */ be<uint32_t> post_update_invoker;
  /* 0x20C */ be<uint32_t> aux_voice[8];
  /* 0x22C */ be<uint32_t> music_voice;
  /* 0x230 */ be<uint32_t> submix_voice;
  /* 0x234 */ uint8_t reserved_c[14];
  /* 0x242 */ uint8_t output_flag;
  /* 0x243 */ uint8_t pad_b;
  /* 0x244 */ be<uint32_t> wake_event;
  /* 0x248 */ uint8_t reserved_d[12];

  // The thread record (64 KiB, priority 2, hardware thread 5), the ring length and the counts.
  static void Construct(vos::PPCContext& ctx, SoundOutput* self, uint32_t ring_length);
  static SoundOutput* DeletingDestructor(vos::PPCContext& ctx, SoundOutput* self, uint32_t flags);
  // Records the engine and the two per-frame entries; creates no voice.
  static uint32_t StartAudio(vos::PPCContext& ctx, SoundOutput* self, uint32_t engine, uint32_t update_entry,
                             uint32_t post_update_invoker, uint32_t aux_count, uint32_t front_only);
  static void Signal(vos::PPCContext& ctx, SoundOutput* self);
  static void SetAuxReverb(vos::PPCContext& ctx, SoundOutput* self, uint32_t settings, uint32_t index);
  static void SetSubmixFloat(vos::PPCContext& ctx, SoundOutput* self, float value);
  static void SetSubmixWord(vos::PPCContext& ctx, SoundOutput* self, uint32_t value);
};
static_assert(offsetof(SoundOutput, started) == 33);
static_assert(offsetof(SoundOutput, underrun_count) == 112);
static_assert(offsetof(SoundOutput, bus_object) == 164);
static_assert(offsetof(SoundOutput, aux_object) == 180);
static_assert(offsetof(SoundOutput, engine) == 512);
static_assert(offsetof(SoundOutput, output_flag) == 578);
static_assert(offsetof(SoundOutput, wake_event) == 580);
static_assert(sizeof(SoundOutput) == 596);
extern vos::GuestVTable kSoundOutputVTable;

}  // namespace ozu
