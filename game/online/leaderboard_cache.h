// The cache of the menu user's friends and their scores on the six leaderboards. A request binds it to a
// controller's player and reads the friends list, then the six views for those friends and the player; the mode
// select, the in-game display and the results read the sorted boards. After a game the player's new score goes
// into the cached board at once when it beats the cached one. Main thread only.
// Other names of the same things: player_index = user, player_id = owner_id, player_name = owner_name,
// pending_player = pending_user, stale = invalid, own_index = own_row, window_start = first_row, last_scored =
// last_scored_row; RequestForPlayer = WriteStatsTask::Queue, ResetHeader = Clear, IndexBoard = SortBoard,
// RetryPending = RetryPendingRequest; CacheFriendListTask = CacheFriendsTask, FriendStatsReadTask = CacheScoresTask
// (StoreResults = its OnResults).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "online/leaderboard_tasks.h"
#include "vos/profile/leaderboard_store.h"
#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using StatsResultsRecord = vos::system::xam::StatsResults;
using StatsViewRecord = vos::system::xam::StatsView;
using StatsRowRecord = vos::system::xam::StatsRow;
using FriendRecord = vos::system::xam::FriendRecord;

constexpr int32_t kLeaderboardBoards = 6;
constexpr int32_t kCachePlayers = 101;
constexpr int32_t kBoardWindowRows = 6;

// Cache states.
constexpr int32_t kCacheIdle = 0;
constexpr int32_t kCacheReadingFriends = 1;
constexpr int32_t kCacheReadingScores = 2;
constexpr int32_t kCacheReady = 3;
constexpr int32_t kCacheAbandoned = 4;
constexpr int32_t kCacheOffline = 5;

struct LeaderboardRow {
  /* 0x00 */ be<uint64_t> player_id;
  /* 0x08 */ be<int64_t> score;
  /* 0x10 */ be<int32_t> rank;  // 0 = unranked
  /* 0x14 */ char name[16];
  /* 0x24 */ uint8_t pad_24[4];
};
static_assert(offsetof(LeaderboardRow, score) == 8);
static_assert(offsetof(LeaderboardRow, rank) == 16);
static_assert(offsetof(LeaderboardRow, name) == 20);
static_assert(sizeof(LeaderboardRow) == 40);

struct LeaderboardFriend {
  /* 0x00 */ be<uint64_t> player_id;
  /* 0x08 */ char name[16];
  /* 0x18 */ be<int64_t> scores[kLeaderboardBoards];
  /* 0x48 */ be<double> rating;
};
static_assert(offsetof(LeaderboardFriend, name) == 8);
static_assert(offsetof(LeaderboardFriend, scores) == 24);
static_assert(offsetof(LeaderboardFriend, rating) == 72);
static_assert(sizeof(LeaderboardFriend) == 80);

struct LeaderboardBoard {
  /* 0x00 */ be<int32_t> row_count;
  /* 0x04 */ be<int32_t> total_rows;
  /* 0x08 */ be<int32_t> own_row;    // -1 when the owner has no row
  /* 0x0C */ be<int32_t> first_row;  // first row of the six-row window
  /* 0x10 */ be<int64_t> own_score;
  /* 0x18 */ be<int32_t> last_scored_row;  // row_count when no row has a positive score
  /* 0x1C */ uint8_t pad_1c[4];
  /* 0x20 */ LeaderboardRow rows[kCachePlayers];
};
static_assert(offsetof(LeaderboardBoard, own_row) == 8);
static_assert(offsetof(LeaderboardBoard, first_row) == 12);
static_assert(offsetof(LeaderboardBoard, own_score) == 16);
static_assert(offsetof(LeaderboardBoard, last_scored_row) == 24);
static_assert(offsetof(LeaderboardBoard, rows) == 32);
static_assert(sizeof(LeaderboardBoard) == 4072);

struct LeaderboardCache {
  /* 0x0000 */ be<int32_t> state;
  /* 0x0004 */ be<int32_t> user;  // -1 none
  /* 0x0008 */ be<uint64_t> owner_id;
  /* 0x0010 */ char owner_name[16];
  /* 0x0020 */ be<int32_t> pending_user;  // -1 none
  /* 0x0024 */ uint8_t invalid;           // every query answers no while set
  /* 0x0025 */ uint8_t pad_25[3];
  /* 0x0028 */ be<int32_t> friend_count;  // the owner included
  /* 0x002C */ uint8_t pad_2c[4];
  /* 0x0030 */ LeaderboardFriend friends[kCachePlayers];
  /* 0x1FC0 */ LeaderboardBoard boards[kLeaderboardBoards];

  static void Reset(LeaderboardCache* cache);
  static void Clear(LeaderboardCache* cache, uint8_t full);
  // Re-issues a request that found the cache busy (a step of every frame, before the world update).
  static void RetryPendingRequest(LeaderboardCache* cache);
  // The owner's row takes a new score of the game user when it is higher; the board is sorted again.
  static void UpdateOwnerScore(LeaderboardCache* cache, int32_t user, int32_t board, int64_t score);
  static void SortBoard(LeaderboardCache* cache, int32_t board);
  static void FinishScores(LeaderboardCache* cache);
  static uint8_t HasBoard(LeaderboardCache* cache, int32_t board);
  static uint8_t IsBusy(LeaderboardCache* cache, int32_t board);
  static uint8_t IsState5(LeaderboardCache* cache, int32_t board);
  static LeaderboardFriend* FindFriend(LeaderboardCache* cache, uint64_t player_id);
};
static_assert(offsetof(LeaderboardCache, owner_id) == 8);
static_assert(offsetof(LeaderboardCache, owner_name) == 16);
static_assert(offsetof(LeaderboardCache, pending_user) == 32);
static_assert(offsetof(LeaderboardCache, invalid) == 36);
static_assert(offsetof(LeaderboardCache, friend_count) == 40);
static_assert(offsetof(LeaderboardCache, friends) == 48);
static_assert(offsetof(LeaderboardCache, boards) == 8128);
static_assert(sizeof(LeaderboardCache) == 32560);

extern vos::GuestGlobal<LeaderboardCache> g_leaderboard_cache;
// The leaderboard view id of each board; a view id is the game mode of its board.
using BoardModeTable = std::array<be<uint32_t>, kLeaderboardBoards>;
extern vos::GuestGlobal<BoardModeTable> g_board_modes;
extern vos::GuestGlobal<be<uint64_t>> g_board_sort_owner;

struct WriteStatsTask {
  // Requests the cache read for a controller's player; true when a read started or the player is offline.
  static uint8_t Queue(LeaderboardCache* cache, int32_t user);
};

// The friends read of the cache (slot 5 stores the friends, then starts the scores read).
struct CacheFriendsTask {
  /* 0x00 */ LeaderboardReadTaskC base;
  /* 0x50 */ be<uint32_t> cache;

  static CacheFriendsTask* Construct(CacheFriendsTask* self, LeaderboardCache* cache);
  static void OnResults(CacheFriendsTask* self, uint32_t friends, uint32_t count);
};
static_assert(offsetof(CacheFriendsTask, cache) == 80);
static_assert(sizeof(CacheFriendsTask) == 84);

// The scores read of the cache over the six views.
struct CacheScoresTask {
  /* 0x000 */ LeaderboardListTask base;
  /* 0x388 */ be<uint32_t> cache;
  /* 0x38C */ uint8_t pad_38c[4];

  static CacheScoresTask* Construct(CacheScoresTask* self, LeaderboardCache* cache);
  static uint32_t DeletingDestructor(CacheScoresTask* self, uint32_t flags);
  static int32_t GetPlayerIds(CacheScoresTask* self, uint32_t ids, int32_t room);
  static void OnResults(CacheScoresTask* self, uint32_t results);
  static void Finished(CacheScoresTask* self, uint8_t success);
};
static_assert(offsetof(CacheScoresTask, cache) == 904);
static_assert(sizeof(CacheScoresTask) == 912);

int32_t CompareBoardRows(const LeaderboardRow* a, const LeaderboardRow* b);
int32_t CompareFriendRatings(const LeaderboardFriend* a, const LeaderboardFriend* b);
int32_t FindBoardIndex(int32_t view_id);
int32_t FindCurrentBoardIndex(int32_t mode);
uint8_t IsSamePlayerId(uint64_t a, uint64_t b);

}  // namespace ozu
