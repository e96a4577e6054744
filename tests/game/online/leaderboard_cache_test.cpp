// The friends' leaderboard cache: the read from a request through the friends list and the six views to the
// sorted boards and ratings, requests while a read runs (pending, abandoned, retried), the owner's new score,
// the queries' answers by state, and the board sort with its windows.
#include <gtest/gtest.h>

#include <cstring>

#include "online/leaderboard_cache.h"
#include "online/sign_in.h"
#include "online_fixture.h"
#include "vos/profile/leaderboard_store.h"

namespace ozu::test {
namespace {

using vos::system::xam::LeaderboardStore;

class LeaderboardCacheTest : public OnlineTest {
 protected:
  void SetUp() override {
    OnlineTest::SetUp();
    store().SetRoot(root_);
    ASSERT_EQ(store().ConfigureFriends("Bob,cy,Dee"), "");
    LeaderboardCache::Reset(cache());
    LeaderboardCache::Clear(cache(), 1);
  }
  void TearDown() override {
    ASSERT_EQ(store().ConfigureFriends(""), "");
    store().SetRoot({});
    OnlineTest::TearDown();
  }
  static LeaderboardStore& store() { return LeaderboardStore::Get(); }
  static LeaderboardCache* cache() { return g_leaderboard_cache.get(); }
  static std::vector<std::string> Names(int board) {
    std::vector<std::string> names;
    for (int i = 0; i < cache()->boards[board].row_count; ++i) names.emplace_back(cache()->boards[board].rows[i].name);
    return names;
  }
  // A board of `n` rows with the owner at sorted position `own` (scores descending).
  void FillBoard(int board, int n, int own) {
    cache()->owner_id = 77ull;
    LeaderboardBoard& b = cache()->boards[board];
    b.row_count = n;
    for (int i = 0; i < n; ++i) {
      b.rows[i] = LeaderboardRow{};
      b.rows[i].player_id = i == own ? 77ull : uint64_t(1000 + i);
      b.rows[i].score = int64_t(1000 - i);
      b.rows[i].rank = i + 1;
      std::snprintf(b.rows[i].name, 16, "P%d", i);
    }
  }
};

TEST_F(LeaderboardCacheTest, ReadFillsSortedBoardsAndRanksFriends) {
  ASSERT_TRUE(store().WriteScore(0, Id("Alice"), "Alice", 500));
  ASSERT_TRUE(store().WriteScore(0, Id("Bob"), "Bob", 900));
  ASSERT_TRUE(store().WriteScore(2, Id("Dee"), "Dee", 40));
  ASSERT_TRUE(store().WriteScore(0, Id("Stranger"), "Stranger", 5000));  // not a friend: not in the cache

  EXPECT_TRUE(WriteStatsTask::Queue(cache(), 0));
  EXPECT_EQ(cache()->state, kCacheReadingFriends);
  EXPECT_STREQ(cache()->owner_name, "Alice");
  DrainWorkers();
  ASSERT_EQ(cache()->state, kCacheReady);
  EXPECT_EQ(cache()->friend_count, 4);
  const LeaderboardBoard& b0 = cache()->boards[0];
  // Scored rows by score; then the unscored: the owner has a row anyway, others by name without case.
  EXPECT_EQ(Names(0), (std::vector<std::string>{"Bob", "Alice", "cy", "Dee"}));
  EXPECT_EQ(b0.own_row, 1);
  EXPECT_EQ(b0.own_score, 500);
  EXPECT_EQ(b0.last_scored_row, 1);
  EXPECT_EQ(b0.total_rows, 3);  // the whole view, the stranger included
  EXPECT_EQ(cache()->boards[2].rows[0].score, 40);
  EXPECT_EQ(cache()->boards[1].last_scored_row, 4);  // nobody scored: row_count
  // Friends by rating: Bob (900), Alice (500), Dee (40), cy (nothing).
  EXPECT_EQ(uint64_t(cache()->friends[0].player_id), Id("Bob"));
  EXPECT_EQ(uint64_t(cache()->friends[1].player_id), Id("Alice"));
  EXPECT_EQ(int64_t(cache()->friends[1].scores[0]), 500);
  EXPECT_EQ(uint64_t(cache()->friends[3].player_id), Id("cy"));
  EXPECT_TRUE(LeaderboardCache::HasBoard(cache(), 1));  // ready: every board counts

  // The game's new score: only a higher one moves the owner's row.
  LeaderboardCache::UpdateOwnerScore(cache(), 0, 0, 400);
  EXPECT_EQ(b0.own_score, 500);
  LeaderboardCache::UpdateOwnerScore(cache(), 1, 0, 9999);  // another controller's game
  EXPECT_EQ(b0.own_score, 500);
  LeaderboardCache::UpdateOwnerScore(cache(), 0, 0, 1200);
  EXPECT_EQ(b0.own_row, 0);
  EXPECT_EQ(b0.own_score, 1200);
  EXPECT_EQ(Names(0)[1], "Bob");
}

TEST_F(LeaderboardCacheTest, RatingsCombineEachFriendsScoresOverTheSixBoards) {
  // Friend 1 scored 1000 on board 0, friend 2 1000 on every board, friend 3 nothing above zero; a stranger's rows
  // belong to nobody.
  cache()->friend_count = 3;
  for (int i = 0; i < 3; ++i) {
    LeaderboardFriend& f = cache()->friends[i];
    f = LeaderboardFriend{};
    f.player_id = uint64_t(i + 1);
    f.rating = -5.0;
  }
  for (int b = 0; b < kLeaderboardBoards; ++b) {
    LeaderboardBoard& board = cache()->boards[b];
    board.row_count = 0;
    auto row = [&](uint64_t id, int64_t score) {
      LeaderboardRow& r = board.rows[board.row_count];
      r = LeaderboardRow{};
      r.player_id = id;
      r.score = score;
      board.row_count = board.row_count + 1;
    };
    if (b == 0) row(1, 1000);
    row(2, 1000);
    row(3, b == 0 ? 0 : -50);
    row(99, 5000);
  }
  LeaderboardCache::FinishScores(cache());
  // Each board adds 1000 / (score + 1000); the rating is 6000 over their sum, less 1000.
  struct Expected {
    uint64_t id;
    double rating;
  };
  const Expected order[] = {{2, 6000.0 / 3.0 - 1000.0}, {1, 6000.0 / 5.5 - 1000.0}, {3, 0.0}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(uint64_t(cache()->friends[i].player_id), order[i].id);
    EXPECT_NEAR(double(cache()->friends[i].rating), order[i].rating, 1e-9);
  }
  EXPECT_EQ(int64_t(cache()->friends[1].scores[0]), 1000);
  EXPECT_EQ(int64_t(cache()->friends[1].scores[1]), 0);
}

TEST_F(LeaderboardCacheTest, AFailedScoresReadKeepsTheRowsItHadAndRatesNobody) {
  cache()->state = kCacheReadingScores;
  cache()->friend_count = 1;
  cache()->friends[0] = LeaderboardFriend{};
  cache()->friends[0].player_id = 77ull;
  cache()->friends[0].rating = 7.0;
  FillBoard(2, 3, 0);
  cache()->boards[3].row_count = 0;
  CacheScoresTask task{};
  task.cache = vos::HostToGuest(cache());
  CacheScoresTask::Finished(&task, 0);
  EXPECT_EQ(cache()->state, kCacheAbandoned);
  EXPECT_TRUE(LeaderboardCache::HasBoard(cache(), 2));
  EXPECT_FALSE(LeaderboardCache::HasBoard(cache(), 3));
  EXPECT_FALSE(LeaderboardCache::IsBusy(cache(), 2));
  EXPECT_EQ(double(cache()->friends[0].rating), 7.0);
  EXPECT_EQ(int64_t(cache()->friends[0].scores[2]), 0);
  // A read that succeeds rates the friends from the rows.
  cache()->state = kCacheReadingScores;
  CacheScoresTask::Finished(&task, 1);
  EXPECT_EQ(cache()->state, kCacheReady);
  EXPECT_EQ(int64_t(cache()->friends[0].scores[2]), 1000);
  EXPECT_NE(double(cache()->friends[0].rating), 7.0);
}

TEST_F(LeaderboardCacheTest, WithNoFriendsTheBoardsHoldThePlayerAlone) {
  ASSERT_EQ(store().ConfigureFriends(""), "");
  ASSERT_TRUE(store().WriteScore(0, Id("Alice"), "Alice", 500));
  ASSERT_TRUE(store().WriteScore(0, Id("Stranger"), "Stranger", 5000));
  EXPECT_TRUE(WriteStatsTask::Queue(cache(), 0));
  DrainWorkers();
  ASSERT_EQ(cache()->state, kCacheReady);
  EXPECT_EQ(cache()->friend_count, 1);
  EXPECT_EQ(uint64_t(cache()->friends[0].player_id), Id("Alice"));
  EXPECT_EQ(Names(0), std::vector<std::string>{"Alice"});
  EXPECT_EQ(cache()->boards[0].own_row, 0);
  EXPECT_EQ(cache()->boards[0].own_score, 500);
  EXPECT_EQ(cache()->boards[1].row_count, 1);  // the player's unscored row
  EXPECT_EQ(cache()->boards[1].last_scored_row, 1);
}

TEST_F(LeaderboardCacheTest, OfflinePlayerAndBadControllers) {
  users().SetSigninState(0, vos::system::xam::kSigninLocal);
  RefreshSignIn();
  EXPECT_TRUE(WriteStatsTask::Queue(cache(), 0));
  EXPECT_EQ(cache()->state, kCacheOffline);
  EXPECT_TRUE(LeaderboardCache::IsState5(cache(), 0));
  EXPECT_TRUE(AreTaskWorkersIdle());
  for (int32_t bad : {4, -1, 2}) {  // controller 3 has nobody
    SCOPED_TRACE(bad);
    cache()->invalid = 0;
    EXPECT_FALSE(WriteStatsTask::Queue(cache(), bad));
    EXPECT_EQ(cache()->invalid, 1);
    EXPECT_EQ(cache()->state, kCacheOffline);
    EXPECT_FALSE(LeaderboardCache::IsState5(cache(), 0));  // every query answers no
  }
  // A missing gamertag gives the default name.
  users().FailNameQuery(0, true);
  EXPECT_TRUE(WriteStatsTask::Queue(cache(), 0));
  EXPECT_EQ(cache()->invalid, 0);
  EXPECT_NE(std::string(cache()->owner_name).find('1'), std::string::npos);
  users().FailNameQuery(0, false);
}

TEST_F(LeaderboardCacheTest, RequestsWhileReadingArePendingAndRetried) {
  users().SignIn(1, "Bea");
  RefreshSignIn();
  ASSERT_TRUE(store().WriteScore(3, Id("Bea"), "Bea", 70));
  // During the friends read: the friends step abandons the read, the next frame's retry starts Bea's.
  ASSERT_TRUE(WriteStatsTask::Queue(cache(), 0));
  EXPECT_FALSE(WriteStatsTask::Queue(cache(), 1));
  EXPECT_EQ(cache()->pending_user, 1);
  EXPECT_EQ(cache()->invalid, 1);  // another player: the boards are not Alice's any more
  EXPECT_EQ(cache()->state, kCacheReadingFriends);
  for (int i = 0; i < 1000 && cache()->state == kCacheReadingFriends; ++i) Frame();
  EXPECT_EQ(cache()->state, kCacheAbandoned);
  DrainWorkers();
  EXPECT_EQ(cache()->state, kCacheAbandoned);  // no scores read
  LeaderboardCache::RetryPendingRequest(cache());  // the frame's retry carries the pending request out
  EXPECT_EQ(cache()->user, 1);
  EXPECT_EQ(cache()->pending_user, -1);
  DrainWorkers();
  EXPECT_EQ(cache()->state, kCacheReady);
  EXPECT_EQ(cache()->boards[3].own_score, 70);

  // During the scores read: it completes, then the retry reads again.
  ASSERT_TRUE(WriteStatsTask::Queue(cache(), 1));
  for (int i = 0; i < 1000 && cache()->state != kCacheReadingScores; ++i) Frame();
  ASSERT_EQ(cache()->state, kCacheReadingScores);
  EXPECT_TRUE(LeaderboardCache::IsBusy(cache(), 3));
  EXPECT_TRUE(LeaderboardCache::HasBoard(cache(), 3));  // the same player's old rows stay visible
  EXPECT_FALSE(WriteStatsTask::Queue(cache(), 1));
  DrainWorkers();
  EXPECT_EQ(cache()->state, kCacheReady);
  LeaderboardCache::RetryPendingRequest(cache());
  EXPECT_EQ(cache()->state, kCacheReadingFriends);
  EXPECT_EQ(cache()->boards[3].row_count, 4);  // kept by the partial clear
  DrainWorkers();
  EXPECT_EQ(cache()->state, kCacheReady);
  // A different player clears the boards at once.
  ASSERT_TRUE(WriteStatsTask::Queue(cache(), 0));
  EXPECT_EQ(cache()->boards[3].row_count, 0);
  DrainWorkers();
}

TEST_F(LeaderboardCacheTest, QueriesByState) {
  struct Case {
    int32_t state;
    int32_t rows;
    uint8_t invalid;
    int32_t board;
    bool has, busy, offline;
  };
  const Case cases[] = {
      {kCacheReady, 0, 0, 2, true, false, false},     {kCacheReady, 3, 1, 2, false, false, false},
      {kCacheReady, 3, 0, 6, false, false, false},    {kCacheReady, 3, 0, -1, false, false, false},
      {kCacheIdle, 0, 0, 2, false, false, false},     {kCacheIdle, 2, 0, 2, true, false, false},
      {kCacheReadingFriends, 0, 0, 2, false, true, false}, {kCacheReadingScores, 1, 0, 2, true, true, false},
      {kCacheAbandoned, 1, 0, 2, true, false, false}, {kCacheOffline, 0, 0, 2, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << c.state << " rows " << c.rows << " board " << c.board);
    cache()->state = c.state;
    cache()->invalid = c.invalid;
    cache()->boards[2].row_count = c.rows;
    EXPECT_EQ(LeaderboardCache::HasBoard(cache(), c.board) != 0, c.has);
    EXPECT_EQ(LeaderboardCache::IsBusy(cache(), c.board) != 0, c.busy);
    EXPECT_EQ(LeaderboardCache::IsState5(cache(), c.board) != 0, c.offline);
  }
}

TEST_F(LeaderboardCacheTest, SortSetsTheOwnersWindow) {
  struct Case {
    int rows, own, first_row;
  };
  for (Case c : {Case{10, 1, 0}, Case{10, 8, 4}, Case{20, 5, 2}, Case{4, 3, 0}, Case{6, 5, 0}}) {
    SCOPED_TRACE(testing::Message() << c.own << " of " << c.rows);
    FillBoard(1, c.rows, c.own);
    LeaderboardCache::SortBoard(cache(), 1);
    EXPECT_EQ(cache()->boards[1].own_row, c.own);
    EXPECT_EQ(cache()->boards[1].first_row, c.first_row);
    EXPECT_EQ(cache()->boards[1].last_scored_row, c.rows - 1);
  }
  // All unscored and unranked: the owner first, then names without regard to case; nothing scored.
  FillBoard(1, 4, 2);
  const char* names[] = {"delta", "Bravo", "me", "alpha"};
  for (int i = 0; i < 4; ++i) {
    cache()->boards[1].rows[i].score = 0;
    cache()->boards[1].rows[i].rank = 0;
    std::strcpy(cache()->boards[1].rows[i].name, names[i]);
  }
  LeaderboardCache::SortBoard(cache(), 1);
  EXPECT_EQ(Names(1), (std::vector<std::string>{"me", "alpha", "Bravo", "delta"}));
  EXPECT_EQ(cache()->boards[1].last_scored_row, 4);
  EXPECT_EQ(cache()->boards[1].own_score, 0);
  // A ranked row goes before an unranked one; two ranked rows by rank.
  LeaderboardRow a{}, b{};
  a.rank = 5;
  EXPECT_LT(CompareBoardRows(&a, &b), 0);
  b.rank = 2;
  EXPECT_GT(CompareBoardRows(&a, &b), 0);
}

TEST_F(LeaderboardCacheTest, ResultsOfUnknownViewsAreSkipped) {
  FillBoard(2, 3, 0);
  cache()->boards[2].total_rows = 3;
  // One view of id 9 (no board), one of id 4 with no rows.
  auto* results = Machine().machine.New<std::array<uint8_t, 8 + 32>>();
  auto* r = reinterpret_cast<StatsResultsRecord*>(results->data());
  auto* views = reinterpret_cast<StatsViewRecord*>(results->data() + 8);
  r->view_count = 2u;
  r->views = vos::HostToGuest(views);
  views[0] = StatsViewRecord{};
  views[0].view_id = 9u;
  views[0].row_count = 3u;
  views[1] = StatsViewRecord{};
  views[1].view_id = 4u;
  views[1].total_rows = 12u;
  CacheScoresTask task{};
  task.cache = vos::HostToGuest(cache());
  cache()->boards[4].row_count = 5;
  CacheScoresTask::OnResults(&task, vos::HostToGuest(results));
  EXPECT_EQ(cache()->boards[2].row_count, 3);
  EXPECT_EQ(cache()->boards[4].row_count, 0);
  EXPECT_EQ(cache()->boards[4].total_rows, 12);
  EXPECT_EQ(cache()->boards[4].own_row, -1);
  CacheScoresTask::OnResults(&task, 0);  // nothing read: nothing changes
  EXPECT_EQ(FindCurrentBoardIndex(6), -1);
  EXPECT_EQ(FindCurrentBoardIndex(-1), -1);
  EXPECT_EQ(FindCurrentBoardIndex(5), 5);
}

}  // namespace
}  // namespace ozu::test
