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
#include "front_end/leaderboard_mode_list.h"
#include "front_end/lobby_screen.h"
#include "front_end/mode_panels.h"
#include "front_end/mode_select.h"
#include "front_end/menu_widgets.h"
#include "front_end/mode_info.h"
#include "front_end/options_screen.h"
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
#include "sound/cue/cue_playback.h"
#include "sound/cue/sound_update.h"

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

// ---- Effects (11) ----
// A unit vector of the given length from g_random; (length, 0) until the effects have it.
void RandomUnitVector(be<float>* out, float length);
// Only player ships and bullets move while it is set (enemy classes, 9).
extern vos::GuestGlobal<FlagVariable> g_freeze_enemies;


// ---- Module classes of the definition families not built yet (17 to 23): one class for every record code
// without its own class. It parses a record by the code's measured length, answers slot size 0, type flags 0 and
// places no state.
extern vos::GuestVTable kPlaceholderModuleVTable;


}  // namespace ozu
