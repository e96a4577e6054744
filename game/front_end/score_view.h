// The online score view: one leaderboard, ten rows at a time, on three pages (the menu user's friends, the rows
// around the menu user, the whole board from the top). The cursor moves over the window's rows, the window scrolls
// by ten rows, X switches the page and A opens the gamer card of the row's player. Rows come from read tasks on
// worker A; while one runs the screen only lets the player leave. All state is guest globals of the main thread.
//
// Openers: ScoreViewScreen::Open (board 0..5, back handler, from_mode_select). The mode select passes its own
// rebuild and 1 (Y then leaves as B does); the leaderboard mode list passes its reopen and 0.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "draw/text_block.h"
#include "online/leaderboard_cache.h"
#include "online/leaderboard_tasks.h"
#include "state/game_flow.h"
#include "ui/menu_system.h"
#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;

constexpr int32_t kScorePageRows = 10;
constexpr int32_t kScoreFriendRows = 101;  // 100 friends and the player

// Pages.
constexpr int32_t kScorePageFriends = 0;
constexpr int32_t kScorePageAround = 1;
constexpr int32_t kScorePageTop = 2;

// g_score_no_rows: the last read delivered no rows (an empty board), or brought no results at all (a failure).
constexpr uint8_t kScoreNoRows = 1;
constexpr uint8_t kScoreReadFailed = 2;

using ScoreRowWindow = std::array<LeaderboardRow, kScorePageRows>;
using ScoreFriendRows = std::array<LeaderboardRow, kScoreFriendRows>;
using ScorePlayerIds = std::array<be<uint64_t>, kScoreFriendRows>;

extern vos::GuestGlobal<ScoreRowWindow> g_score_rows;        // the rows of the window
extern vos::GuestGlobal<be<int32_t>> g_score_visible_rows;   // rows in the window, 0..10
extern vos::GuestGlobal<be<int32_t>> g_score_cursor;         // highlighted row of the window
extern vos::GuestGlobal<be<int32_t>> g_score_first_rank;     // the window's first row on the whole page
extern vos::GuestGlobal<be<int32_t>> g_score_total_rows;     // entries of the page
extern vos::GuestGlobal<be<int32_t>> g_score_page;           // kScorePage...
extern vos::GuestGlobal<be<int32_t>> g_score_board;          // board 0..5 of the opener
extern vos::GuestGlobal<uint8_t> g_score_from_mode_select;   // Y leaves too
extern vos::GuestGlobal<uint8_t> g_score_read_around;        // the next page-1 read centres on the player
extern vos::GuestGlobal<uint8_t> g_score_read_in_flight;     // a read is queued or running
extern vos::GuestGlobal<uint8_t> g_score_refresh_pending;    // a read was asked for while one ran
extern vos::GuestGlobal<uint8_t> g_score_no_rows;            // kScoreNoRows or kScoreReadFailed: do not read again
extern vos::GuestGlobal<ScoreFriendRows> g_score_friend_rows;  // page 0, sorted by rank
extern vos::GuestGlobal<be<int32_t>> g_score_friend_row_count;
extern vos::GuestGlobal<ScorePlayerIds> g_score_player_ids;  // the friends and the player, for the scores read
extern vos::GuestGlobal<be<int32_t>> g_score_player_id_count;
extern vos::GuestGlobal<be<float>> g_score_loading_phase;    // the loading page's wave

struct ScoreViewScreen {
  static void Open(int32_t board, uint32_t back_handler, uint8_t from_mode_select);
  static void Update(vos::PPCContext& ctx, MenuInput* input);
  // Starts a read for the current page, or only remembers the wish while one runs.
  static void RequestRows();
  static void NextPage();
  // Moves the window by `delta` rows within the page; true when it moved.
  static uint8_t Scroll(int32_t delta);
  static void ShowFriendsWindow();
  // The leaderboard view of g_score_board (boards 3 and 4 are game modes 4 and 3).
  static int32_t ViewId();

  // Drawing (online/score_view_drawing.cpp).
  static void Draw(vos::PPCContext& ctx);
  static void DrawRow(float x, float y, uint8_t selected, const LeaderboardRow* row, uint8_t even, uint8_t own);
  static void BuildLegend(TextBlock* block);
};

// Rows by rank from g_score_first_rank + 1.
struct ScoreViewRankTask {
  /* 0x00 */ LeaderboardReadTaskA base;
  static ScoreViewRankTask* Construct(ScoreViewRankTask* self, uint32_t view_id, uint32_t first_rank, uint32_t rows);
  static void OnResults(ScoreViewRankTask* self, uint32_t results);
};
static_assert(sizeof(ScoreViewRankTask) == 88);

// Rows around the player.
struct ScoreViewAroundTask {
  /* 0x00 */ LeaderboardReadTaskB base;
  static ScoreViewAroundTask* Construct(ScoreViewAroundTask* self, uint32_t view_id, uint64_t player_id,
                                        uint32_t rows);
  static void OnResults(ScoreViewAroundTask* self, uint32_t results);
};
static_assert(sizeof(ScoreViewAroundTask) == 96);

// The menu user's friends: their ids, and the player's own, for the scores read that follows.
struct ScoreViewFriendsTask {
  /* 0x00 */ LeaderboardReadTaskC base;
  static ScoreViewFriendsTask* Construct(ScoreViewFriendsTask* self, int32_t player);
  static void OnResults(ScoreViewFriendsTask* self, uint32_t friends, uint32_t count);
};
static_assert(sizeof(ScoreViewFriendsTask) == 80);

// The friends' and the player's rows of one view.
struct ScoreViewFriendScoresTask {
  /* 0x000 */ LeaderboardListTask base;
  /* 0x388 */ be<uint64_t> own_id;
  static ScoreViewFriendScoresTask* Construct(ScoreViewFriendScoresTask* self, uint64_t own_id, uint32_t view_id);
  static int32_t GetPlayerIds(ScoreViewFriendScoresTask* self, uint32_t ids, int32_t max);
  static void OnResults(ScoreViewFriendScoresTask* self, uint32_t results);
};
static_assert(offsetof(ScoreViewFriendScoresTask, own_id) == 904);
static_assert(sizeof(ScoreViewFriendScoresTask) == 912);

// Ranked rows first by rank, unranked (rank 0) rows after them.
int32_t CompareRowsByRank(const LeaderboardRow* a, const LeaderboardRow* b);

}  // namespace ozu
