// The results screen after a game (cursor slot 0, no items): a one-player game of the mode select shows its score,
// the player's recent local scores beside the friends' board of the leaderboard cache, and the best score; a game
// of the player set-up screen with one side shows the set-up table of its mode; with several sides, this game's
// ranking and the series standings. Any confirm or back button returns to where the game was started.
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

constexpr int32_t kResultsRows = 8;
constexpr int32_t kResultsScrollHold = 4;

// First row of the friends' board on show, the scroll accumulator (rows) and the frames left of a scroll input.
extern vos::GuestGlobal<be<int32_t>> g_results_first_row;
extern vos::GuestGlobal<be<float>> g_results_scroll;
extern vos::GuestGlobal<be<int32_t>> g_results_scroll_hold;

struct LeaderboardScreen {
  static void Open();
  static void OnBack(vos::PPCContext& ctx, MenuInput* input, MenuItemRef* item);
  static void FillFooter(TextBlock* block);
  static void Update(vos::PPCContext& ctx, MenuInput* input);
  static void Draw(vos::PPCContext& ctx);
  static void DrawOnlinePage(vos::PPCContext& ctx);
  static void DrawSidesPage(vos::PPCContext& ctx);
  static void DrawSideRanking(vos::PPCContext& ctx, float top);

  // Page pieces: a header band and a body band (each returns the y advance), the two score bands, the standings
  // of the series and the page of a one-side set-up game.
  static float DrawSectionHeader(float top, const char* title);
  static float DrawSectionBody(float top, float height);
  static float DrawLastScoreBand(float top, int64_t score, float height);
  static float DrawBestScoreBand(float top, int64_t score, float height);
  static void DrawStandings(vos::PPCContext& ctx, float top);
  static void DrawLobbyScoresPage(vos::PPCContext& ctx);

  // The score view's per-frame refresh (the main loop calls it).
  static void ProcessRefresh();
};

// The index of the game's player entry (slot) that the controller plays, or -1.
int32_t FindPlayerIndexOfUser(int32_t user);
// Sort orders of the two tables: joined controllers first, then the larger series total, then the lower index.
int32_t CompareSeriesStandings(const be<int32_t>* a, const be<int32_t>* b);
// The forwarding entry the game-over step hands the profile prompt.
void OpenLeaderboardAfterPrompt(MenuInput* input, MenuItemRef* item);

}  // namespace ozu
