// The player set-up screen (cursor slot 6): the local multi-player lobby. Up to four controllers join and leave
// with their own buttons, the menu user picks a team set-up and then a mode cell, which starts a game for every
// joined controller. The lobby's record, g_lobby_state, is state/lobby_state.h.
#pragma once

#include <cstdint>

#include "draw/text_block.h"
#include "state/game_flow.h"
#include "state/lobby_state.h"
#include "ui/menu_system.h"
#include "vos/base/byte_order.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;

constexpr int32_t kSlotLobby = 6;
constexpr int32_t kLobbyColumns = 6;
constexpr int32_t kLobbyItems = 18;
constexpr int32_t kLobbyFirstArrangementItem = 12;
constexpr int32_t kLobbyFirstTeamsItem = 16;

// The lobby's own bit beside the menu button bits: the controller is not connected.
constexpr uint32_t kPadMissing = 0x20000;

// Strings of the screen.
constexpr int32_t kLobbyArrangementLabel = 24;
constexpr int32_t kLobbyTeamsLabel = 25;
constexpr int32_t kLobbyLeaveTitle = 113;
constexpr int32_t kLobbyStayItem = 23;
constexpr int32_t kLobbyLeaveItem = 22;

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
