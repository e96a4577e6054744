// The leaderboard reads against the local leaderboard store: rows by rank, batched list reads (five views a
// request, results once per batch), a list with no players, and an empty friends read reported once from the
// completion.
#include "online/leaderboard_tasks.h"
#include "online_fixture.h"
#include "vos/memory/guest_heap.h"
#include "vos/profile/leaderboard_store.h"

namespace ozu::test {
namespace {

using vos::system::xam::LeaderboardStore;
namespace xam = vos::system::xam;

// The callbacks below are reached through a task's vtable and have no pointer to the test, so they
// leave their notes in this global. Order matters: the tests compare the whole sequence, which
// also shows how often each callback ran.
std::vector<std::string> g_notes;
// The player ids that ListPlayers hands to a list task; empty means the task has nobody to look
// up.
std::vector<uint64_t> g_list_players;

// What a results buffer holds: "view:rank/score,..." per view.
std::string Describe(uint32_t results) {
  // Address 0 means no results at all. It reads "none", which keeps it apart from a view without
  // rows, such as "5:;".
  if (!results) return "none";
  const auto* r = vos::GuestToHost<xam::StatsResults>(results);
  std::string out;
  for (uint32_t v = 0; v < r->view_count; ++v) {
    // The views field holds a guest address, not a host pointer, so the step to the next view is
    // counted in bytes. Rows are walked the same way.
    const auto* view = vos::GuestToHost<xam::StatsView>(r->views + v * uint32_t(sizeof(xam::StatsView)));
    out += std::to_string(uint32_t(view->view_id)) + ":";
    for (uint32_t i = 0; i < view->row_count; ++i) {
      const auto* row = vos::GuestToHost<xam::StatsRow>(view->rows + i * uint32_t(sizeof(xam::StatsRow)));
      out += std::to_string(uint32_t(row->rank)) + "/" + std::to_string(int64_t(row->rating)) + ",";
    }
    out += ";";
  }
  return out;
}

void NoteRankRows(LeaderboardReadTaskA*, uint32_t results) { g_notes.push_back("rows " + Describe(results)); }
// The records address is printed as a bare number, so a fixed expected string suits only the null
// case.
void NoteFriends(LeaderboardReadTaskC*, uint32_t records, uint32_t count) {
  g_notes.push_back("friends " + std::to_string(records) + "," + std::to_string(count));
}
// Fills the task's guest buffer with big-endian ids, never more than max, and returns how many it
// wrote.
int32_t ListPlayers(LeaderboardListTask*, uint32_t ids, int32_t max) {
  int32_t n = std::min<int32_t>(max, int32_t(g_list_players.size()));
  for (int32_t i = 0; i < n; ++i) vos::GuestToHost<be<uint64_t>>(ids)[i] = g_list_players[size_t(i)];
  return n;
}
void NoteList(LeaderboardListTask*, uint32_t results) { g_notes.push_back("list " + Describe(results)); }
void NoteFinished(LeaderboardListTask*, uint8_t success) { g_notes.push_back("finished " + std::to_string(success)); }

}  // namespace

VOS_GUEST_FUNCTION(NoteRankRows);
VOS_GUEST_FUNCTION(NoteFriends);
VOS_GUEST_FUNCTION(ListPlayers);
VOS_GUEST_FUNCTION(NoteList);
VOS_GUEST_FUNCTION(NoteFinished);
// The tables keep the real task's destructor, step, update, completion and error entries and put
// the recording functions in the slots after them. Slots are called by position, so the order has
// to match the task's own layout.
VOS_GUEST_VTABLE(kTestRankReadVTable, &vos::GuestEntry<&LeaderboardReadTaskA::DeletingDestructor>,
                 &vos::GuestEntry<&LeaderboardReadTaskA::Step>, &vos::GuestEntry<&OnlineTask::Update>,
                 &vos::GuestEntry<&LeaderboardReadTaskA::Complete>, &vos::GuestEntry<&OnlineTask::OnError>,
                 &vos::GuestEntry<&NoteRankRows>);
VOS_GUEST_VTABLE(kTestFriendsReadVTable, &vos::GuestEntry<&LeaderboardReadTaskC::DeletingDestructor>,
                 &vos::GuestEntry<&LeaderboardReadTaskC::Step>, &vos::GuestEntry<&OnlineTask::Update>,
                 &vos::GuestEntry<&LeaderboardReadTaskC::Complete>, &vos::GuestEntry<&OnlineTask::OnError>,
                 &vos::GuestEntry<&NoteFriends>);
// A list task has three slots of its own: the supplier of player ids, the results of a batch, and
// the final success flag.
VOS_GUEST_VTABLE(kTestListVTable, &vos::GuestEntry<&LeaderboardListTask::DeletingDestructor>,
                 &vos::GuestEntry<&LeaderboardListTask::Step>, &vos::GuestEntry<&OnlineTask::Update>,
                 &vos::GuestEntry<&LeaderboardListTask::Complete>, &vos::GuestEntry<&OnlineTask::OnError>,
                 &vos::GuestEntry<&ListPlayers>, &vos::GuestEntry<&NoteList>, &vos::GuestEntry<&NoteFinished>);

namespace {

class LeaderboardTasksTest : public OnlineTest {
 protected:
  void SetUp() override {
    OnlineTest::SetUp();
    LeaderboardStore::Get().SetRoot(root_);
    g_notes.clear();
    g_list_players.clear();
  }
  template <typename T>
  T* New() {
    return vos::GuestToHost<T>(vos::GuestNew(sizeof(T)));
  }
  // Six views give ids 0 to 5. The id vector dies on return, so Construct is the only place where
  // the task may read it. The test's table goes in after Construct and before the task is posted.
  LeaderboardListTask* List(int32_t views) {
    std::vector<be<uint32_t>> ids;
    for (int32_t v = 0; v < views; ++v) ids.push_back(uint32_t(v % 6));
    auto* task = LeaderboardListTask::Construct(New<LeaderboardListTask>(), ids.data(), views);
    task->base.vtable = kTestListVTable.guest();
    return task;
  }
};

TEST_F(LeaderboardTasksTest, RowsByRank) {
  for (int i = 1; i <= 4; ++i)
    ASSERT_TRUE(LeaderboardStore::Get().WriteScore(3, 100 + i, "P" + std::to_string(i), 10 * i));
  auto* read = LeaderboardReadTaskA::Construct(New<LeaderboardReadTaskA>(), 3, 2, 2);
  read->base.vtable = kTestRankReadVTable.guest();
  TaskWorker::PostA(&read->base);
  DrainWorkers();
  // Scores 40, 30, 20 and 10 take ranks 1 to 4, so the two rows from rank 2 on are 30 and 20.
  EXPECT_EQ(g_notes, (std::vector<std::string>{"rows 3:2/30,3/20,;"}));
}

TEST_F(LeaderboardTasksTest, AListReadsFiveViewsARequestAndReportsEachBatch) {
  ASSERT_TRUE(LeaderboardStore::Get().WriteScore(0, 7, "Seven", 70));
  ASSERT_TRUE(LeaderboardStore::Get().WriteScore(5, 8, "Eight", 80));
  g_list_players = {7, 8};
  TaskWorker::PostA(&List(6)->base);
  DrainWorkers();
  ASSERT_EQ(g_notes.size(), 3u);
  // Each view has one row per listed player, in list order, with 0/0 for a player without a score
  // there. Player 8's 80 is thus the second row of view 5, which falls into the second batch.
  EXPECT_EQ(g_notes[0], "list 0:1/70,0/0,;1:0/0,0/0,;2:0/0,0/0,;3:0/0,0/0,;4:0/0,0/0,;");
  EXPECT_EQ(g_notes[1], "list 5:0/0,1/80,;");
  EXPECT_EQ(g_notes[2], "finished 1");
}

TEST_F(LeaderboardTasksTest, AListWithoutPlayersOrWithAnAbsurdCountReadsNothing) {
  TaskWorker::PostA(&List(6)->base);  // no players
  DrainWorkers();
  EXPECT_EQ(g_notes, (std::vector<std::string>{"list none", "finished 0"}));
  g_notes.clear();
  // With a player listed, an empty list can't be what stops the read this time.
  g_list_players = {7};
  be<uint32_t> view{0u};
  // Built without List, which would need a vector of that many ids. Only one id stands behind the
  // pointer, so the constructor must not copy by the count.
  auto* absurd = LeaderboardListTask::Construct(New<LeaderboardListTask>(), &view, 0x7FFFFFFF);
  absurd->base.vtable = kTestListVTable.guest();
  EXPECT_EQ(uint32_t(absurd->specs), 0u);  // the allocation is refused, not wrapped
  TaskWorker::PostA(&absurd->base);
  DrainWorkers();
  EXPECT_EQ(g_notes, (std::vector<std::string>{"list none", "finished 0"}));
}

TEST_F(LeaderboardTasksTest, AnEmptyFriendsReadIsReportedOnceFromTheCompletion) {
  auto* read = LeaderboardReadTaskC::Construct(New<LeaderboardReadTaskC>(), 0);
  read->base.vtable = kTestFriendsReadVTable.guest();
  TaskWorker::PostA(&read->base);
  DrainWorkers();
  // A single note proves that the step and the completion don't both report the empty result.
  EXPECT_EQ(g_notes, (std::vector<std::string>{"friends 0,0"}));
}

}  // namespace
}  // namespace ozu::test
