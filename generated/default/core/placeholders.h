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
#include "front_end/lobby_screen.h"
#include "front_end/pause_menu.h"
#include "front_end/play_display.h"
#include "front_end/start_menu.h"
#include "online/achievement_tasks.h"
#include "online/leaderboard_cache.h"
#include "online/online_players.h"
#include "online/online_tasks.h"
#include "online/player_slots.h"
#include "online/profile_prompt.h"
#include "online/results_screen.h"
#include "online/session_tasks.h"
#include "sound/nodes/typed_node_common.h"
#include "sound/streams/mix_node.h"
#include "sound/voices/voice_manager.h"
#include "sound/voices/xma_pool.h"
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
struct MainMenu {
  static void Build(uint8_t refresh_boards);
  // Built (front_end/front_end.cpp): Build with 0 and with 1.
  static void Reopen(MenuInput* input, MenuItemRef* item);
  static void BuildAndRefresh(MenuInput* input, MenuItemRef* item);
};
struct OptionsScreen {
  static void Open(uint8_t reset);
  static void AddRandomTestScore(uint32_t word);  // recorded (a debug command's action)
  static void BuildPageLegend(TextBlock* block);  // built (front_end/lobby_drawing.cpp)
};
// The mode icons' field of the named record data (six references in the mode select's order); resolves to
// nothing until the mode panels fill it.
extern vos::GuestGlobal<RecordHandle> ModePanelIconRef;
struct LeaderboardModeList {
  static void Open(uint8_t reset);
  static void Reopen(MenuInput* input, MenuItemRef* item);  // built (front_end/front_end.cpp)
};
void DebugModeUnlock(uint32_t level);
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

// ---- The player of the hardware-decoded sample kinds 8 and 9 (16) ----
// Builds the root sample player in place (its class, the kind, the format's channel count): every operation
// reports and answers 0, so a kind 8 or 9 sample stays silent.
struct SampleVoice89 {
  static void Construct(vos::PPCContext& ctx, uint32_t player, uint32_t kind, uint8_t resample, uint32_t format);
};


}  // namespace ozu
