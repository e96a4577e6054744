// The player set-up screen (cursor slot 6): the local multi-player lobby. Up to four controllers join and leave
// with their own buttons, the menu user picks a team set-up and then a mode cell, which starts a game for every
// joined controller. The lobby's state lives in g_lobby_state, which the game's start routine and the results
// pages read and the world update credits with each game's placings.
#pragma once

#include <cstddef>
#include <cstdint>

#include "draw/text_block.h"
#include "state/game_flow.h"
#include "ui/menu_system.h"
#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;

constexpr int32_t kLobbyPlayers = 4;
constexpr int32_t kSlotLobby = 6;
constexpr int32_t kLobbyColumns = 6;
constexpr int32_t kLobbyItems = 18;
constexpr int32_t kLobbyFirstArrangementItem = 12;
constexpr int32_t kLobbyFirstTeamsItem = 16;
constexpr int32_t kLobbyArrangements = 4;

// The lobby's own bit beside the menu button bits: the controller is not connected.
constexpr uint32_t kPadMissing = 0x20000;

// Strings of the screen.
constexpr int32_t kLobbyArrangementLabel = 24;
constexpr int32_t kLobbyTeamsLabel = 25;
constexpr int32_t kLobbyLeaveTitle = 113;
constexpr int32_t kLobbyStayItem = 23;
constexpr int32_t kLobbyLeaveItem = 22;

struct LobbyPlayer {
  /* 0x00 */ uint8_t joined;
  /* 0x01 */ uint8_t pad_01[3];
  /* 0x04 */ be<int32_t> team;  // 0..3
  /* 0x08 */ be<int32_t> role;  // 1 and 2: the two members of a team that share a ship; 0 none
  /* 0x0C */ be<uint32_t> held_buttons;
  /* 0x10 */ be<uint32_t> pressed_buttons;
  /* 0x14 */ be<int32_t> series_total;    // sum of last_increment since the lobby was reset
  /* 0x18 */ be<int32_t> last_value;      // place in the last game, from 0
  /* 0x1C */ be<int32_t> last_increment;  // points of the last game
  /* 0x20 */ be<uint32_t> spare[2];
};
static_assert(offsetof(LobbyPlayer, team) == 4);
static_assert(offsetof(LobbyPlayer, role) == 8);
static_assert(offsetof(LobbyPlayer, held_buttons) == 12);
static_assert(offsetof(LobbyPlayer, pressed_buttons) == 16);
static_assert(offsetof(LobbyPlayer, series_total) == 20);
static_assert(offsetof(LobbyPlayer, last_value) == 24);
static_assert(offsetof(LobbyPlayer, last_increment) == 28);
static_assert(offsetof(LobbyPlayer, spare) == 32);
static_assert(sizeof(LobbyPlayer) == 40);

struct LobbyState {
  /* 0x00 */ be<float> pulse_phase;
  /* 0x04 */ uint8_t swap_roles_team1;
  /* 0x05 */ uint8_t swap_roles_team0;
  /* 0x06 */ uint8_t pad_06[2];
  /* 0x08 */ be<int32_t> teams_on;
  /* 0x0C */ be<int32_t> arrangement;  // 0..3 into g_team_arrangements
  /* 0x10 */ LobbyPlayer players[kLobbyPlayers];

  static void Reset(int32_t controller);
  static int32_t CountJoined();
  static int32_t CountTeams();
  static int32_t FindPartner(int32_t controller);
  static int32_t PairLeader(int32_t controller);
  static int32_t FindPairingArrangement();
  static void ApplyTeams();
};
static_assert(offsetof(LobbyState, swap_roles_team1) == 4);
static_assert(offsetof(LobbyState, swap_roles_team0) == 5);
static_assert(offsetof(LobbyState, teams_on) == 8);
static_assert(offsetof(LobbyState, arrangement) == 12);
static_assert(offsetof(LobbyState, players) == 16);
static_assert(sizeof(LobbyState) == 176);

using TeamArrangements = be<int32_t>[kLobbyArrangements][kLobbyPlayers];

extern vos::GuestGlobal<LobbyState> g_lobby_state;
// The start preset 0..5 (modes 0, 5, 1, 4, 3, 2) of the mode cell that started the game.
extern vos::GuestGlobal<be<int32_t>> g_start_preset;
// 1 when that cell was in the left block (one score per team), 0 in the right block (one shared score).
extern vos::GuestGlobal<be<uint32_t>> g_lobby_left_block;
// Team numbers of controllers 0..3 under each arrangement (title data).
extern vos::GuestGlobal<TeamArrangements> g_team_arrangements;

struct LobbyScreen {
  static void Register(uint8_t reset);
  static void Reopen(MenuInput* input, MenuItemRef* item);
  static void Update(vos::PPCContext& ctx, MenuInput* input);
  static void OnBack(MenuInput* input, MenuItemRef* item);
  static void OnModeItem(MenuInput* input, MenuItemRef* item);
  static void OnArrangementItem(MenuInput* input, MenuItemRef* item);
  static void OnTeamsItem(MenuInput* input, MenuItemRef* item);
  static bool ModeItemEnabled(MenuItemRef* item);
  static bool ArrangementItemEnabled(MenuItemRef* item);
  static bool TeamsItemEnabled(MenuItemRef* item);
  static bool NavigateGrid(vos::PPCContext& ctx, uint32_t directions);
  static void MoveUp(vos::PPCContext& ctx, be<int32_t>* column, be<int32_t>* row);
  static void MoveDown(vos::PPCContext& ctx, be<int32_t>* column, be<int32_t>* row);
  static int32_t FindEnabledColumn(vos::PPCContext& ctx, int32_t column, int32_t row, int32_t step);
  static int32_t AreaOfItem(int32_t index);

  // Drawing.
  static void Draw(vos::PPCContext& ctx);
  static void DrawPlayerPanels(vos::PPCContext& ctx);
  static void FillLegend(TextBlock* block);
  static const char* PlayerGlyphText(int32_t controller, int32_t kind);
  static void DrawCell(vos::PPCContext& ctx, MenuItemRef* item, bool is_cursor, bool is_disabled);
  static void BuildArrangementText(TextBlock* block, int32_t arrangement, uint8_t pair_glyphs, uint8_t joined_only);
};

// The mode and the start preset of a mode label (28..33); -1 for any other label.
int32_t LobbyModeOfLabel(int32_t label);
int32_t LobbyPresetOfLabel(int32_t label);

}  // namespace ozu
