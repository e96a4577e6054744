/*
 * Caches six leaderboards and a rated friend list for one signed-in user. WriteStatsTask::Queue
 * claims the cache and posts a CacheFriendsTask; its results fill the friend list and post a
 * CacheScoresTask, which asks for those players' scores, fills and sorts the boards, and finally
 * has the ratings computed. The cache's state steers all of this: a request that arrives during a
 * read is parked in pending_user until RetryPendingRequest queues it again. The invalid flag hides
 * the boards as soon as the user no longer matches the owner.
 */
#include "online/leaderboard_cache.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "online/sign_in.h"
#include "sound/common/guest_virtual.h"
#include "state/game_flow.h"
#include "state/online_players.h"
#include "vos/crt/printf.h"
#include "vos/crt/string.h"
#include "vos/kernel/xam_user.h"
#include "vos/memory/guest_heap.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

VOS_GUEST_GLOBAL(LeaderboardCache, g_leaderboard_cache);
// Board index to view id. The scores task requests these views and FindBoardIndex maps them back.
VOS_GUEST_GLOBAL(BoardModeTable, g_board_modes);
// The row comparator takes two rows and nothing else, so SortBoard passes the owner's id through
// this global just before sorting.
VOS_GUEST_GLOBAL(be<uint64_t>, g_board_sort_owner);

extern vos::GuestVTable kCacheFriendsTaskVTable;
extern vos::GuestVTable kCacheScoresTaskVTable;

namespace {

// The combined rating over the six boards: a unit value, numerator, scale, the four board weights and the rating
// of an entry before its scores are known (title data).
constexpr double kRatingUnit = 1000.0;
// The unit value times six boards, which makes a player without scores come out at exactly 0.
constexpr double kRatingNumerator = 6000.0;
constexpr double kRatingScale = 1.0;
constexpr double kRatingWeights[4] = {1.0, 1.0, 1.0, 1.0};
constexpr double kStartRating = 0.0;

bool ValidBoard(int32_t board) { return board >= 0 && board < kLeaderboardBoards; }

// A name of up to 16 bytes (not always terminated) into a 16-byte field, cut to 15 characters and terminated.
void CopyName(char* field, const char* text) {
  // A full 16-character name loses its last character to make room for the terminator. The rest of
  // the field is zeroed, so no part of an older, longer name remains.
  size_t n = std::min<size_t>(strnlen(text, 16), 15);
  std::memcpy(field, text, n);
  std::memset(field + n, 0, 16 - n);
}

// Boards 2 and 5 share the third weight; 3 and 4 fall to the last one.
double WeightOf(int32_t board) {
  switch (board) {
    case 0: return kRatingWeights[0];
    case 1: return kRatingWeights[1];
    case 2: case 5: return kRatingWeights[2];
    default: return kRatingWeights[3];
  }
}

}  // namespace

void InitBoardModes() {
  for (int32_t i = 0; i < kLeaderboardBoards; ++i) (*g_board_modes)[size_t(i)] = uint32_t(i);
}

void InitLeaderboardCache() { LeaderboardCache::Reset(g_leaderboard_cache.get()); }

// The rows stay in memory; a row_count of 0 is what hides them.
void LeaderboardCache::Reset(LeaderboardCache* cache) {
  cache->state = kCacheIdle;
  cache->user = -1;
  cache->owner_id = 0ull;
  cache->pending_user = -1;
  cache->friend_count = 0;
  for (LeaderboardBoard& b : cache->boards) b.row_count = 0;
}

// Gives up the owner and returns to idle. A full clear also empties the friends and boards, as
// needed when the user changes.
void LeaderboardCache::Clear(LeaderboardCache* cache, uint8_t full) {
  cache->state = kCacheIdle;
  cache->user = -1;
  cache->owner_id = 0ull;
  cache->pending_user = -1;
  cache->invalid = 0;
  // Without a full clear the old rows remain, and HasBoard keeps offering them while the same
  // user's data is read again.
  if (!full) return;
  cache->friend_count = 0;
  for (LeaderboardBoard& b : cache->boards) {
    b.row_count = 0;
    b.total_rows = 0;
    // -1 means the owner has no row on this board.
    b.own_row = -1;
    b.first_row = 0;
    b.own_score = 0;
  }
}

// Does nothing without a parked user. If a read is still running, Queue simply parks the user
// again.
void LeaderboardCache::RetryPendingRequest(LeaderboardCache* cache) {
  if (cache->pending_user >= 0) WriteStatsTask::Queue(cache, cache->pending_user);
}

// A ready cache counts as having the board even when it is empty; in other states, rows left from
// before are enough.
uint8_t LeaderboardCache::HasBoard(LeaderboardCache* cache, int32_t board) {
  if (!ValidBoard(board) || cache->invalid) return 0;
  if (cache->state == kCacheReady) return 1;
  return cache->boards[board].row_count > 0 ? 1 : 0;
}

// The state belongs to the whole cache, so the answer is the same for each valid board.
uint8_t LeaderboardCache::IsBusy(LeaderboardCache* cache, int32_t board) {
  if (!ValidBoard(board) || cache->invalid) return 0;
  return cache->state == kCacheReadingFriends || cache->state == kCacheReadingScores ? 1 : 0;
}

// True after Queue found the user not signed in online and therefore started no read.
uint8_t LeaderboardCache::IsState5(LeaderboardCache* cache, int32_t board) {
  if (!ValidBoard(board) || cache->invalid) return 0;
  return cache->state == kCacheOffline ? 1 : 0;
}

// Linear search by player id. The pointer refers to a place in the array, so it must not be kept
// across a new friends read or the sort in FinishScores. Returns null when the player is absent.
LeaderboardFriend* LeaderboardCache::FindFriend(LeaderboardCache* cache, uint64_t player_id) {
  int32_t n = std::clamp<int32_t>(cache->friend_count, 0, kCachePlayers);
  for (int32_t i = 0; i < n; ++i)
    if (cache->friends[i].player_id == player_id) return &cache->friends[i];
  return nullptr;
}

// Negative when a goes first. Order: higher score, lower rank, the owner, then name without regard
// to case.
int32_t CompareBoardRows(const LeaderboardRow* a, const LeaderboardRow* b) {
  const int64_t sa = a->score, sb = b->score;
  // Scores decide only if at least one is positive: 500 goes before 0, while 0 against -5 is left
  // to the ranks.
  if (sa > 0 || sb > 0) {
    if (sa != sb) return sa > sb ? -1 : 1;
  }
  const int32_t ra = a->rank, rb = b->rank;
  if (ra != 0 && rb != 0) return ra < rb ? -1 : ra > rb ? 1 : 0;  // no overflow for far-apart ranks
  // Rank 0 counts as unranked and goes behind any real rank.
  if (ra != 0) return -1;
  if (rb != 0) return 1;
  const uint64_t owner = *g_board_sort_owner;
  const bool oa = a->player_id == owner, ob = b->player_id == owner;
  if (oa || ob) return oa == ob ? 0 : oa ? -1 : 1;
  // The 17th byte stays zero and ends the string even if all 16 name bytes are used.
  char na[17] = {}, nb[17] = {};
  std::memcpy(na, a->name, 16);
  std::memcpy(nb, b->name, 16);
  return vos::crt::Stricmp(na, nb);
}

// Higher rating first; the stable sort keeps equal ratings in their previous order.
int32_t CompareFriendRatings(const LeaderboardFriend* a, const LeaderboardFriend* b) {
  const double ra = a->rating, rb = b->rating;
  if (ra > rb) return -1;
  if (ra < rb) return 1;
  return 0;
}

// Sorts one board and recomputes what depends on row positions: the owner's row and score, the
// first visible row and the last scored row. It must run again after a score changes.
void LeaderboardCache::SortBoard(LeaderboardCache* cache, int32_t board) {
  if (!ValidBoard(board)) return;
  *g_board_sort_owner = uint64_t(cache->owner_id);
  LeaderboardBoard& b = cache->boards[board];
  const int32_t n = std::clamp<int32_t>(b.row_count, 0, kCachePlayers);
  // A merge sort keeps to the array even when the comparator is not consistent.
  std::stable_sort(b.rows, b.rows + n,
                   [](const LeaderboardRow& x, const LeaderboardRow& y) { return CompareBoardRows(&x, &y) < 0; });
  b.own_row = -1;
  b.first_row = 0;
  b.own_score = 0;
  // Remains the row count when no row has a positive score.
  b.last_scored_row = b.row_count;
  for (int32_t i = 0; i < n; ++i) {
    if (b.rows[i].player_id != cache->owner_id) continue;
    b.own_row = i;
    // The window starts three rows above the owner, but not before row 0 and not so late that it
    // runs past the end. An owner at index 10 asks for 7, one at index 1 gets 0; the result is
    // then capped at n - kBoardWindowRows, or 0 for a short board.
    b.first_row = std::min(std::max(i - 3, 0), std::max(n - kBoardWindowRows, 0));
    b.own_score = int64_t(b.rows[i].score);
    break;
  }
  // Positive scores sort ahead of all others, so the first one found from the bottom ends the
  // scored part.
  for (int32_t j = n - 1; j >= 0; --j) {
    if (b.rows[j].score > 0) {
      b.last_scored_row = j;
      break;
    }
  }
}

// Raises the owner's cached score without a new read. It ignores other users, lower or equal
// scores, and boards where the owner has no row.
void LeaderboardCache::UpdateOwnerScore(LeaderboardCache* cache, int32_t user, int32_t board, int64_t score) {
  if (user != cache->user || !HasBoard(cache, board) || cache->boards[board].row_count <= 0) return;
  LeaderboardBoard& b = cache->boards[board];
  const int32_t n = std::min<int32_t>(b.row_count, kCachePlayers);
  for (int32_t i = 0; i < n; ++i) {
    if (b.rows[i].player_id != cache->owner_id) continue;
    if (int64_t(b.rows[i].score) < score) {
      b.rows[i].score = score;
      // Sorting may move the row, so index i is no longer valid and the loop ends right after.
      SortBoard(cache, board);
    }
    return;
  }
}

// Copies the board scores to the friends, then rates and sorts them. It needs the boards and the
// friend list complete, so it runs after a successful scores read.
void LeaderboardCache::FinishScores(LeaderboardCache* cache) {
  const int32_t friends = std::clamp<int32_t>(cache->friend_count, 0, kCachePlayers);
  for (int32_t board = 0; board < kLeaderboardBoards; ++board) {
    const LeaderboardBoard& b = cache->boards[board];
    const int32_t n = std::clamp<int32_t>(b.row_count, 0, kCachePlayers);
    for (int32_t r = 0; r < n; ++r) {
      // Skipped scores stay at the 0 set by the friends read, so each divisor below is at least
      // 1000 and the sum cannot be 0.
      if (b.rows[r].score <= 0) continue;
      if (LeaderboardFriend* f = FindFriend(cache, b.rows[r].player_id)) f->scores[board] = int64_t(b.rows[r].score);
    }
  }
  for (int32_t i = 0; i < friends; ++i) {
    LeaderboardFriend& f = cache->friends[i];
    // The rating is a harmonic mean of score plus 1000, less 1000, so one weak board pulls it down
    // strongly. With all six scores at 0 the sum is 6 and the rating 6000 / 6 - 1000 = 0; with all
    // at 1000 the sum is 3 and the rating 1000.
    double sum = 0.0;
    for (int32_t board = 0; board < kLeaderboardBoards; ++board)
      sum += kRatingUnit / std::fma(double(int64_t(f.scores[board])), WeightOf(board), kRatingUnit);
    f.rating = (kRatingNumerator / sum - kRatingUnit) * kRatingScale;
  }
  // Changes the friends' indexes; the boards refer to players by id and are not affected.
  std::stable_sort(cache->friends, cache->friends + friends,
                   [](const LeaderboardFriend& x, const LeaderboardFriend& y) {
                     return CompareFriendRatings(&x, &y) < 0;
                   });
}

// Returns -1 for a view that is not in the table, which callers must check before indexing boards.
int32_t FindBoardIndex(int32_t view_id) {
  for (int32_t i = 0; i < kLeaderboardBoards; ++i)
    if (int32_t(uint32_t((*g_board_modes)[size_t(i)])) == view_id) return i;
  return -1;
}

// Modes outside 0 to 5 become -1, which matches no table entry, so the result is -1 as well.
int32_t FindCurrentBoardIndex(int32_t mode) { return FindBoardIndex(mode >= 0 && mode <= 5 ? mode : -1); }

uint8_t IsSamePlayerId(uint64_t a, uint64_t b) { return a == b ? 1 : 0; }

// Starts a refresh for a user and returns 1 when the request was taken, 0 when it was refused or
// parked.
uint8_t WriteStatsTask::Queue(LeaderboardCache* cache, int32_t user) {
  be<uint64_t> id{};
  // The unsigned comparison also rejects negative users: -1 becomes a huge number. On failure the
  // cache is marked invalid, so it stops offering its rows.
  if (uint32_t(user) > 3u || vos::kernel::GetUserIdWrapper(uint32_t(user), &id) != 0) {
    cache->invalid = 1;
    return 0;
  }
  // Done before the state check, so another user's rows are hidden at once even if the request
  // only gets parked.
  if (uint64_t(id) != uint64_t(cache->owner_id)) cache->invalid = 1;
  const int32_t state = cache->state;
  // Any other state means a read is under way that still writes into the cache, so it must not be
  // cleared now.
  if (state != kCacheIdle && state != kCacheReady && state != kCacheAbandoned && state != kCacheOffline) {
    cache->pending_user = user;
    return 0;
  }
  // The flag is passed by value before Clear resets it: a new user gets a full clear, the same
  // user keeps the old rows. Clear also wipes user and owner_id, so both are set afterwards.
  LeaderboardCache::Clear(cache, cache->invalid);
  cache->owner_id = uint64_t(id);
  cache->user = user;
  if (vos::kernel::GetUserNameWrapper(uint32_t(user), cache->owner_name, 16) < 0)
    FormatDefaultPlayerName(cache->owner_name, user);
  cache->owner_name[15] = 0;
  if (OnlineServices::GetPlayerRecord(user)->signin_state == kSignedInOnline) {
    if (uint32_t task = vos::GuestNew(sizeof(CacheFriendsTask)))
      TaskWorker::PostA(&CacheFriendsTask::Construct(vos::GuestToHost<CacheFriendsTask>(task), cache)->base.base);
  } else {
    cache->state = kCacheOffline;
  }
  return 1;
}

// ---- Friends read ----

CacheFriendsTask* CacheFriendsTask::Construct(CacheFriendsTask* self, LeaderboardCache* cache) {
  // Reads for cache->user, which Queue must have set by now.
  LeaderboardReadTaskC::Construct(&self->base, cache->user);
  // Replaced after the base constructor has run, so that this class's table is the one that stays.
  self->base.base.vtable = kCacheFriendsTaskVTable.guest();
  self->cache = vos::HostToGuest(cache);
  // Set at construction rather than at the first step, so a request arriving before the worker
  // starts is already parked.
  cache->state = kCacheReadingFriends;
  return self;
}

// Rebuilds the friend list with zero scores and adds the owner at the end, then goes on to the
// scores. A null list counts as no friends, not as an error.
void CacheFriendsTask::OnResults(CacheFriendsTask* self, uint32_t friends, uint32_t count) {
  LeaderboardCache* cache = vos::GuestToHost<LeaderboardCache>(self->cache);
  const int32_t n = friends ? int32_t(std::min<uint32_t>(count, kMaxFriendsRead)) : 0;
  cache->friend_count = n;
  const auto* records = n ? vos::GuestToHost<FriendRecord>(friends) : nullptr;
  for (int32_t i = 0; i < n; ++i) {
    LeaderboardFriend& f = cache->friends[i];
    f.player_id = uint64_t(records[i].player_id);
    CopyName(f.name, records[i].gamertag);
    for (auto& s : f.scores) s = 0;
    f.rating = kStartRating;
  }
  // With 3 friends the owner gets index 3 and the count becomes 4. The array therefore needs one
  // place more than kMaxFriendsRead.
  LeaderboardFriend& owner = cache->friends[n];
  owner.player_id = uint64_t(cache->owner_id);
  std::memcpy(owner.name, cache->owner_name, 16);
  for (auto& s : owner.scores) s = 0;
  owner.rating = kStartRating;
  cache->friend_count = n + 1;
  // With another request waiting, a scores read would be wasted. The abandoned state is one that
  // Queue accepts, so the retry can start.
  if (cache->pending_user < 0) {
    cache->state = kCacheReadingScores;
    if (uint32_t task = vos::GuestNew(sizeof(CacheScoresTask))) {
      TaskWorker::PostA(&CacheScoresTask::Construct(vos::GuestToHost<CacheScoresTask>(task), cache)->base.base);
    } else {
      cache->state = kCacheAbandoned;  // no read will finish it
    }
  } else {
    cache->state = kCacheAbandoned;
  }
}

// ---- Scores read ----

CacheScoresTask* CacheScoresTask::Construct(CacheScoresTask* self, LeaderboardCache* cache) {
  // The task works on the shared board table, so that must be filled first.
  LeaderboardListTask::Construct(&self->base, g_board_modes->data(), kLeaderboardBoards);
  self->base.base.vtable = kCacheScoresTaskVTable.guest();
  self->cache = vos::HostToGuest(cache);
  return self;
}

uint32_t CacheScoresTask::DeletingDestructor(CacheScoresTask* self, uint32_t flags) {
  return LeaderboardListTask::DeletingDestructor(&self->base, flags);
}

// Writes the ids of the friends and the owner to the given array, at most `room` of them, and
// returns how many.
int32_t CacheScoresTask::GetPlayerIds(CacheScoresTask* self, uint32_t ids, int32_t room) {
  LeaderboardCache* cache = vos::GuestToHost<LeaderboardCache>(self->cache);
  const int32_t n = std::max(0, std::min<int32_t>(room, std::min<int32_t>(cache->friend_count, kCachePlayers)));
  auto* out = vos::GuestToHost<be<uint64_t>>(ids);
  for (int32_t i = 0; i < n; ++i) out[i] = uint64_t(cache->friends[i].player_id);
  return n;
}

// Copies each view into its board. A board without a view in the results keeps what it had.
void CacheScoresTask::OnResults(CacheScoresTask* self, uint32_t results) {
  if (!results) return;
  LeaderboardCache* cache = vos::GuestToHost<LeaderboardCache>(self->cache);
  const auto* r = vos::GuestToHost<StatsResultsRecord>(results);
  for (uint32_t v = 0; v < r->view_count; ++v) {
    const auto* view = vos::GuestToHost<StatsViewRecord>(r->views + v * uint32_t(sizeof(StatsViewRecord)));
    const int32_t board = FindBoardIndex(int32_t(uint32_t(view->view_id)));
    // A view id outside the table has no board to go to and is skipped.
    if (board < 0) continue;
    LeaderboardBoard& b = cache->boards[board];
    // A board holds at most 101 rows whatever the view reports.
    const int32_t rows = int32_t(std::min<uint32_t>(view->row_count, kCachePlayers));
    b.row_count = rows;
    // The reported total is kept uncapped, so it may exceed the number of cached rows.
    b.total_rows = int32_t(uint32_t(view->total_rows));
    for (int32_t j = 0; j < rows; ++j) {
      const auto* row = vos::GuestToHost<StatsRowRecord>(view->rows + uint32_t(j) * uint32_t(sizeof(StatsRowRecord)));
      LeaderboardRow& out = b.rows[j];
      out.player_id = uint64_t(row->player_id);
      // The score shown on a board is the row's rating column.
      out.score = int64_t(row->rating);
      out.rank = int32_t(uint32_t(row->rank));
      CopyName(out.name, row->name);
    }
    // Sorted only once all rows are in, because the sort also fixes the owner's position.
    LeaderboardCache::SortBoard(cache, board);
  }
}

// Ends the chain. After a failure the state allows a new Queue, and rows that did arrive still
// show through HasBoard, but no ratings are computed.
void CacheScoresTask::Finished(CacheScoresTask* self, uint8_t success) {
  LeaderboardCache* cache = vos::GuestToHost<LeaderboardCache>(self->cache);
  cache->state = success ? kCacheReady : kCacheAbandoned;
  if (success) LeaderboardCache::FinishScores(cache);
}

VOS_GUEST_FUNCTION(InitBoardModes);
VOS_GUEST_FUNCTION(InitLeaderboardCache);
VOS_GUEST_FUNCTION(LeaderboardCache::Reset);
VOS_GUEST_FUNCTION(LeaderboardCache::Clear);
VOS_GUEST_FUNCTION(LeaderboardCache::RetryPendingRequest);
VOS_GUEST_FUNCTION(LeaderboardCache::UpdateOwnerScore);
VOS_GUEST_FUNCTION(LeaderboardCache::SortBoard);
VOS_GUEST_FUNCTION(LeaderboardCache::FinishScores);
VOS_GUEST_FUNCTION(LeaderboardCache::HasBoard);
VOS_GUEST_FUNCTION(LeaderboardCache::IsBusy);
VOS_GUEST_FUNCTION(LeaderboardCache::IsState5);
VOS_GUEST_FUNCTION(LeaderboardCache::FindFriend);
VOS_GUEST_FUNCTION(CompareBoardRows);
VOS_GUEST_FUNCTION(CompareFriendRatings);
VOS_GUEST_FUNCTION(FindBoardIndex);
VOS_GUEST_FUNCTION(FindCurrentBoardIndex);
VOS_GUEST_FUNCTION(IsSamePlayerId);
VOS_GUEST_FUNCTION(WriteStatsTask::Queue);
VOS_GUEST_FUNCTION(CacheFriendsTask::Construct);
VOS_GUEST_FUNCTION(CacheFriendsTask::OnResults);
VOS_GUEST_FUNCTION(CacheScoresTask::Construct);
VOS_GUEST_FUNCTION(CacheScoresTask::DeletingDestructor);
VOS_GUEST_FUNCTION(CacheScoresTask::GetPlayerIds);
VOS_GUEST_FUNCTION(CacheScoresTask::OnResults);
VOS_GUEST_FUNCTION(CacheScoresTask::Finished);
// Fills the table before use: FindBoardIndex and the scores task both depend on its entries.
VOS_STATIC_INITIALIZER("14.online.board_modes", InitBoardModes);
VOS_STATIC_INITIALIZER("14.online.leaderboard_cache", InitLeaderboardCache);

// Only slot 5 is specific to this task: it receives the friends that the inherited steps read.
VOS_GUEST_VTABLE(kCacheFriendsTaskVTable, &vos::GuestEntry<&LeaderboardReadTaskC::DeletingDestructor>,
                 &vos::GuestEntry<&LeaderboardReadTaskC::Step>, &vos::GuestEntry<&OnlineTask::Update>,
                 &vos::GuestEntry<&LeaderboardReadTaskC::Complete>, &vos::GuestEntry<&OnlineTask::OnError>,
                 &vos::GuestEntry<&CacheFriendsTask::OnResults>);
// Slots 5 to 7 are the list task's hooks, in this order: supply the player ids, take the results,
// report the end.
VOS_GUEST_VTABLE(kCacheScoresTaskVTable, &vos::GuestEntry<&CacheScoresTask::DeletingDestructor>,
                 &vos::GuestEntry<&LeaderboardListTask::Step>, &vos::GuestEntry<&OnlineTask::Update>,
                 &vos::GuestEntry<&LeaderboardListTask::Complete>, &vos::GuestEntry<&OnlineTask::OnError>,
                 &vos::GuestEntry<&CacheScoresTask::GetPlayerIds>, &vos::GuestEntry<&CacheScoresTask::OnResults>,
                 &vos::GuestEntry<&CacheScoresTask::Finished>);

}  // namespace ozu
