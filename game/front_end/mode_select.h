// The mode select (cursor slot 3): the one-player road into a game. Six mode items laid out as two columns of
// three, each drawn as a mode panel (front_end/mode_panels.cpp); locked modes are shown but never take the cursor.
// X opens a mode's information page, Y its score view, the shoulders, triggers and right stick scroll the selected
// mode's friends' board, and selecting an unlocked mode starts a game of it.
#pragma once

#include <cstdint>

#include "draw/text_block.h"
#include "state/game_flow.h"
#include "ui/menu_system.h"
#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;

constexpr int32_t kSlotModeSelect = 3;
constexpr int32_t kModeSelectItems = 6;
constexpr int32_t kModeSelectRows = 3;  // items 0..2 are the first column, 3..5 the second
constexpr int32_t kModeSelectTitle = 65;
// A newly unlocked mode chosen on entry.
constexpr uint32_t kCueNewMode = 111;

// The item labels in item order (the unlock order 0, 5, 1, 4, 3, 2).
constexpr int32_t kModeItemLabels[kModeSelectItems] = {30, 33, 28, 32, 31, 29};

// Legend texts.
constexpr int32_t kLegendInfoText = 47;
constexpr int32_t kLegendScoresText = 48;

constexpr int32_t kBoardRowsShown = 6;

// Phase of the panels' pulse, and the selected board's scroll accumulator and input frames; kept between visits.
extern vos::GuestGlobal<be<float>> g_mode_select_pulse_phase;
extern vos::GuestGlobal<be<float>> g_board_scroll;
extern vos::GuestGlobal<be<int32_t>> g_board_scroll_frames;

struct MainMenu {
  // Opens the mode select; `refresh_boards` also requests the leaderboard cache for the menu user.
  static void Build(vos::PPCContext& ctx, uint8_t refresh_boards);
  // Build with 0 and with 1 (front_end/front_end.cpp).
  static void Reopen(vos::PPCContext& ctx, MenuInput* input, MenuItemRef* item);
  static void BuildAndRefresh(vos::PPCContext& ctx, MenuInput* input, MenuItemRef* item);
  static void Run(vos::PPCContext& ctx, MenuInput* input);
  static void DrawFrame(vos::PPCContext& ctx);
  static void BuildButtonLegend(TextBlock* block);
  // One mode panel per item (front_end/mode_panels.cpp).
  static void Draw(vos::PPCContext& ctx, MenuItemRef* item, uint8_t selected, uint8_t disabled);
};

struct ModeSelect {
  static uint8_t IsItemUnlocked(MenuItemRef* item);
  static void StartMode(vos::PPCContext& ctx, MenuInput* input, MenuItemRef* item);
  static void StartSelectedMode(MenuInput* input, MenuItemRef* item);
  // Moves the cursor in the grid; true when the last move tried succeeded (then with cue 22).
  static uint8_t MoveInGrid(vos::PPCContext& ctx, uint32_t mask);
};

// Mode item label -> game mode (28..33 -> 1, 2, 0, 3, 4, 5); -1 for any other label.
int32_t ModeFromItemLabel(int32_t label);
// Mode item label -> board of its score view (28..33 -> 1, 2, 0, 4, 3, 5); -1 for any other label.
int32_t BoardFromItemLabel(int32_t label);
// The debug unlock actions on the menu user's slot: 0 locks everything, 2 unlocks the next mode of the chain,
// anything else unlocks everything with full progress. The slot is saved.
void DebugModeUnlock(uint32_t word);

}  // namespace ozu
