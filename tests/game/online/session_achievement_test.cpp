// Sessions, statistics and achievements: a game's session is created, joined and started on worker A, the
// statistics write goes in only for a started online one-player session and a value above the best sent, the end
// always leaves the record reset; an award sends only what is not earned, persists across restarts and reports
// failures for the prompt's retry; each newly saved award is told once to the notification.
#include <mutex>

#include "online/sign_in.h"
#include "online_fixture.h"
#include "vos/memory/guest_heap.h"
#include "vos/profile/achievement_manager.h"

namespace ozu::test {
namespace {

using vos::system::xam::kSigninLocal;
using vos::system::xam::kSigninOnline;
namespace xam = vos::system::xam;

struct StatsWrite {
  uint64_t player_id;
  uint32_t view, property;
  int64_t value;
};

class SessionTest : public OnlineTest {
 protected:
  void SetUp() override {
    OnlineTest::SetUp();
    writes_.clear();
    OnlineService::Get().SetStatsWriter([this](uint64_t id, uint32_t view, uint32_t property, int64_t value) {
      writes_.push_back({id, view, property, value});
      return true;
    });
  }
  void StartSession(int32_t mode = 2) {
    g_game_object->rules.mode = mode;
    SessionStartTask::Post(0, OnlineServices::IsGameUserOnline());
    DrainWorkers();
  }
  std::vector<OnlineService::Message> MessagesOf(uint32_t id) {
    std::vector<OnlineService::Message> out;
    for (auto& m : OnlineService::Get().Messages())
      if (m.id == id) out.push_back(m);
    return out;
  }
  std::vector<StatsWrite> writes_;
};

TEST_F(SessionTest, AGameStartsWritesItsScoreAndEnds) {
  g_game_object->slot_count = 1;
  g_game_object->slots[0].user = 0;
  StartSession(2);
  const SessionRecord& s = *g_online_session;
  ASSERT_EQ(s.started, 1);
  EXPECT_EQ(s.online, 1);
  EXPECT_EQ(int32_t(s.player_count), 1);
  EXPECT_EQ(int32_t(s.players[0].player_index), 0);
  EXPECT_EQ(uint64_t(s.players[0].player_id), Id("Alice"));
  auto session = OnlineService::Get().FindSession(s.handle);
  ASSERT_TRUE(session);
  EXPECT_TRUE(session->started);
  EXPECT_EQ(session->flags, kSessionFlagsOnline);
  EXPECT_EQ(session->players, (std::vector<uint32_t>{0}));
  EXPECT_EQ(OnlineService::Get().UserContext(3, kContextPresence), 11u);  // mode 2 for every controller
  EXPECT_EQ(OnlineService::Get().UserContext(0, kContextPresence), 5u);   // then for the player
  EXPECT_EQ(OnlineService::Get().UserContext(0, kContextA), 1u);

  g_game_flow->game_user = 0;
  SessionWriteStatsTask::Post(0, 5000);
  SessionEndTask::Post(0);
  EXPECT_EQ(WorkerTaskKinds(g_task_worker_a.get()),
            (std::vector<std::string>{"SessionWriteStatsTask", "SessionEndTask"}));
  uint32_t handle = s.handle;
  DrainWorkers();
  ASSERT_EQ(writes_.size(), 1u);
  EXPECT_EQ(writes_[0].player_id, Id("Alice"));
  EXPECT_EQ(writes_[0].view, 2u);
  EXPECT_EQ(writes_[0].property, kScoreProperty);
  EXPECT_EQ(writes_[0].value, 5000);
  EXPECT_EQ(int64_t(OnlineServices::GetPlayerRecord(0)->best_written[ModeMapA(2)]), 5000);
  EXPECT_EQ(MessagesOf(xam::kMsgSessionEnd).size(), 1u);
  EXPECT_EQ(MessagesOf(xam::kMsgSessionDelete).size(), 1u);
  EXPECT_EQ(uint32_t(s.handle), kNoHandle);  // reset
  EXPECT_EQ(s.started, 0);
  for (int i = 0; i < 10000 && OnlineService::Get().FindSession(handle); ++i) vos::kernel::Sleep(1);
  EXPECT_FALSE(OnlineService::Get().FindSession(handle));  // closed by the handle closer
}

TEST_F(SessionTest, TwoPlayersJoinWithPrivateSlots) {
  users().SignIn(2, "Bob", kSigninLocal);
  RefreshSignIn();
  DrainWorkers();
  g_game_object->slot_count = 3;
  g_game_object->slots[0].user = 0;  // the first player again: listed once
  g_game_object->slots[1].user = 2;
  g_game_object->slots[2].user = 3;  // not signed in: not entered
  StartSession(0);
  const SessionRecord& s = *g_online_session;
  ASSERT_EQ(int32_t(s.player_count), 2);
  auto create = MessagesOf(xam::kMsgSessionCreate);
  ASSERT_EQ(create.size(), 1u);
  EXPECT_EQ(create[0].Word(8), 2u);   // private slots
  EXPECT_EQ(create[0].Word(12), 0u);  // public slots
  auto join = MessagesOf(xam::kMsgSessionJoin);
  ASSERT_EQ(join.size(), 1u);
  EXPECT_EQ(join[0].words, (std::vector<uint32_t>{0, 2, 1, 1}));
  for (uint32_t c = 0; c < 4; ++c) EXPECT_EQ(OnlineService::Get().UserContext(c, kContextPresence), c == 0 || c == 2 ? 1u : 7u);
  // Two players: no statistics.
  SessionWriteStatsTask::Post(0, 100);
  DrainWorkers();
  EXPECT_TRUE(writes_.empty());
}

TEST_F(SessionTest, StatisticsAreWrittenOnlyWhenTheyCount) {
  struct Case {
    const char* name;
    int64_t best;
    int64_t value;
    uint32_t signin;
    bool written;
  };
  const Case cases[] = {
      {"above the best", 100, 101, kSigninOnline, true},
      {"equal to the best", 100, 100, kSigninOnline, false},
      {"below the best", 100, 50, kSigninOnline, false},
      {"a local session", 0, 500, kSigninLocal, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writes_.clear();
    users().SetSigninState(0, c.signin);
    RefreshSignIn();
    OnlineServices::GetPlayerRecord(0)->best_written[ModeMapA(4)] = c.best;
    StartSession(4);
    SessionWriteStatsTask::Post(0, c.value);
    SessionEndTask::Post(0);
    DrainWorkers();
    EXPECT_EQ(writes_.size(), c.written ? 1u : 0u);
    EXPECT_EQ(int64_t(OnlineServices::GetPlayerRecord(0)->best_written[ModeMapA(4)]), c.written ? c.value : c.best);
  }
  // A mode outside 0..5 posts nothing.
  g_game_object->rules.mode = 6;
  SessionWriteStatsTask::Post(0, 1);
  EXPECT_TRUE(WorkerTasks(g_task_worker_a.get()).empty());
}

TEST_F(SessionTest, AFailedWriteIsReportedAndTheNextWriteClearsIt) {
  StartSession(1);
  OnlineService::Get().SetStatsWriter([](uint64_t, uint32_t, uint32_t, int64_t) { return false; });
  SessionWriteStatsTask::Post(0, 10);
  DrainWorkers();
  EXPECT_EQ(*g_stats_write_failed, 1);
  EXPECT_EQ(int32_t(*g_stats_write_failed_player), 0);
  EXPECT_EQ(int64_t(OnlineServices::GetPlayerRecord(0)->best_written[ModeMapA(1)]), 0);
  SessionWriteStatsTask::Post(0, 10);
  EXPECT_EQ(*g_stats_write_failed, 0);
  EXPECT_EQ(int32_t(*g_stats_write_failed_player), -1);
  SessionEndTask::Post(0);
  DrainWorkers();
}

TEST_F(SessionTest, NoSignedInPlayerMakesNoSessionAndEndingOneThatNeverStartedStillCleansUp) {
  g_game_flow->game_user = -1;
  users().SignOut(0);
  for (int i = 0; i < kSignOutGraceFrames; ++i) RefreshSignIn();
  DrainWorkers();
  StartSession(0);
  EXPECT_EQ(uint32_t(g_online_session->handle), kNoHandle);
  EXPECT_EQ(int32_t(g_online_session->player_count), 0);
  EXPECT_TRUE(MessagesOf(xam::kMsgSessionCreate).empty());

  // A session whose start request failed: created, never started.
  users().SignIn(0, "Alice");
  RefreshSignIn();
  DrainWorkers();
  g_game_flow->game_user = 0;
  AsyncRequests::Get().FailNextCompletion(0x80151000);  // the create completes with an error
  StartSession(0);
  uint32_t handle = g_online_session->handle;
  ASSERT_NE(handle, kNoHandle);
  EXPECT_EQ(g_online_session->started, 0);
  SessionEndTask::Post(0);
  DrainWorkers();
  EXPECT_TRUE(MessagesOf(xam::kMsgSessionEnd).empty());
  EXPECT_EQ(MessagesOf(xam::kMsgSessionDelete).size(), 1u);
  EXPECT_EQ(uint32_t(g_online_session->handle), kNoHandle);
}

class AchievementTest : public OnlineTest {
 protected:
  std::vector<uint32_t> Stored() { return AchievementStore::Get().Read(Id("Alice")); }
};

TEST_F(AchievementTest, AnAwardSendsOnlyWhatIsNotEarnedAndPersists) {
  OnlinePlayerRecord* rec = OnlineServices::GetPlayerRecord(0);
  rec->achievements_online = 2u;  // achievement 7 is earned
  AchievementTask::Post(0, 1u | 2u);
  DrainWorkers();
  auto sent = OnlineService::Get().Messages();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].words, (std::vector<uint32_t>{0, 5}));  // only achievement 5 (bit 0)
  EXPECT_EQ(uint32_t(rec->achievements_online), 3u);
  EXPECT_EQ(Stored(), (std::vector<uint32_t>{5}));

  // Everything asked for is earned: nothing is sent. A mask of 0 or a lobby game posts nothing.
  AchievementTask::Post(0, 1u);
  DrainWorkers();
  EXPECT_EQ(OnlineService::Get().Messages().size(), 1u);
  AchievementTask::Post(0, 0u);
  g_game_object->rules.multiplayer = 1;
  AchievementTask::Post(0, 4u);
  EXPECT_TRUE(WorkerTasks(g_task_worker_b.get()).empty());
  g_game_object->rules.multiplayer = 0;

  // A restart: the record starts empty and the read after sign-in brings the award back.
  *g_online_players = OnlinePlayerTable{};
  RefreshSignIn();
  DrainWorkers();
  EXPECT_EQ(uint32_t(OnlineServices::GetPlayerRecord(0)->achievements_online), 1u);
}

TEST_F(AchievementTest, AnAwardReachesTheNotificationOnceAndNeverAgain) {
  // What the application registers for its on-screen notice.
  vos::system::xam::AchievementManager manager;
  std::mutex lock;
  std::vector<std::pair<uint64_t, uint32_t>> heard;
  uint64_t callback = manager.RegisterNotificationCallback([&](const vos::system::xam::AchievementEvent& e) {
    std::lock_guard guard(lock);
    heard.emplace_back(e.player_id, e.id);
  });
  auto Heard = [&] {
    std::lock_guard guard(lock);
    return heard;
  };
  const uint64_t alice = Id("Alice");
  AchievementTask::Post(0, 1u | 2u);  // achievements 5 and 7
  DrainWorkers();
  EXPECT_EQ(Heard(), (std::vector<std::pair<uint64_t, uint32_t>>{{alice, 5}, {alice, 7}}));
  EXPECT_TRUE(manager.IsUnlocked(alice, 5));
  EXPECT_FALSE(manager.IsUnlocked(alice, 11));

  // The game forgets what it sent (a restart before the read) and sends achievement 5 again: saved already,
  // nobody is told twice.
  OnlineServices::GetPlayerRecord(0)->achievements_online = 0u;
  AchievementTask::Post(0, 1u);
  DrainWorkers();
  EXPECT_EQ(OnlineService::Get().Messages().size(), 2u);
  EXPECT_EQ(Heard().size(), 2u);

  // A failed save tells nobody; the retry that saves does.
  AsyncRequests::Get().FailNextCompletion(0x80070005);
  AchievementTask::Post(0, 4u);  // achievement 11
  DrainWorkers();
  EXPECT_EQ(Heard().size(), 2u);
  AchievementTask::Post(0, 4u);
  DrainWorkers();
  EXPECT_EQ(Heard().back(), (std::pair<uint64_t, uint32_t>{alice, 11}));
  EXPECT_EQ(Heard().size(), 3u);

  manager.UnregisterCallback(callback);
  AchievementTask::Post(0, 8u);  // achievement 12, heard by nobody now
  DrainWorkers();
  EXPECT_EQ(Heard().size(), 3u);
  EXPECT_TRUE(manager.IsUnlocked(alice, 12));
}

// A game that forgot what it sent (a restart before the read) asks for an earned and a new achievement in one
// request: the new one alone is told, and the saved list holds each once.
TEST_F(AchievementTest, ARequestMixingAnEarnedAndANewAchievementTellsOnlyTheNewOne) {
  vos::system::xam::AchievementManager manager;
  std::mutex lock;
  std::vector<uint32_t> heard;
  const uint64_t callback = manager.RegisterNotificationCallback([&](const vos::system::xam::AchievementEvent& e) {
    std::lock_guard guard(lock);
    heard.push_back(e.id);
  });
  AchievementTask::Post(0, 1u);  // achievement 5
  DrainWorkers();
  OnlineServices::GetPlayerRecord(0)->achievements_online = 0u;
  AchievementTask::Post(0, 1u | 4u);  // 5 again, and 11
  DrainWorkers();
  manager.UnregisterCallback(callback);
  EXPECT_EQ(OnlineService::Get().Messages().back().words, (std::vector<uint32_t>{0, 5, 0, 11}));
  EXPECT_EQ(heard, (std::vector<uint32_t>{5, 11}));
  EXPECT_EQ(Stored(), (std::vector<uint32_t>{5, 11}));
  EXPECT_EQ(uint32_t(OnlineServices::GetPlayerRecord(0)->achievements_online), 1u | 4u);
  // A later award adds to what the record holds.
  AchievementTask::Post(0, 8u);
  DrainWorkers();
  EXPECT_EQ(uint32_t(OnlineServices::GetPlayerRecord(0)->achievements_online), 1u | 4u | 8u);
}

// The title's twelve achievements asked for at once are sent in one request and all saved.
TEST_F(AchievementTest, AllTwelveAchievementsInOneRequestAreSaved) {
  AchievementTask::Post(0, 0xFFFu);
  DrainWorkers();
  ASSERT_EQ(OnlineService::Get().Messages().size(), 1u);
  EXPECT_EQ(OnlineService::Get().Messages()[0].words.size(), 2u * 12);
  EXPECT_EQ(Stored(), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  EXPECT_EQ(uint32_t(OnlineServices::GetPlayerRecord(0)->achievements_online), 0xFFFu);
}

TEST_F(AchievementTest, AFailedAwardIsReportedAndARetryRecordsIt) {
  AsyncRequests::Get().FailNextCompletion(0x80070005);
  AchievementTask::Post(0, 1u << 4);  // achievement 1
  DrainWorkers();
  EXPECT_EQ(*g_achievement_write_failed, 1);
  EXPECT_EQ(int32_t(*g_achievement_write_failed_player), 0);
  EXPECT_EQ(uint32_t(OnlineServices::GetPlayerRecord(0)->achievements_online), 0u);
  EXPECT_TRUE(Stored().empty());
  AchievementTask::Post(*g_achievement_write_failed_player, 1u << 4);
  EXPECT_EQ(*g_achievement_write_failed, 0);
  DrainWorkers();
  EXPECT_EQ(*g_achievement_write_failed, 0);
  EXPECT_EQ(Stored(), (std::vector<uint32_t>{1}));
}

TEST_F(AchievementTest, AnAwardForAPlayerWhoLeftIsNotMarked) {
  AchievementTask::Post(0, 1u);
  OnlineServices::GetPlayerRecord(0)->player_id = 42ull;  // someone else by the time it completes
  DrainWorkers();
  EXPECT_EQ(uint32_t(OnlineServices::GetPlayerRecord(0)->achievements_online), 0u);
}

TEST_F(AchievementTest, TheReadTakesOnlyAchievedRecordsOfKnownIds) {
  uint32_t task = vos::GuestNew(sizeof(AchievementReadTask));
  auto* read = AchievementReadTask::Construct(vos::GuestToHost<AchievementReadTask>(task), 0);
  struct Rec {
    uint32_t id, flags;
  };
  const Rec recs[] = {{0, kAchievementAchievedFlag}, {13, kAchievementAchievedFlag}, {3, 0},
                      {12, kAchievementAchievedFlag}, {6, kAchievementAchievedFlag | 1}};
  uint32_t buffer = vos::GuestNew(sizeof(recs) / sizeof(Rec) * kAchievementRecordBytes);
  for (size_t i = 0; i < std::size(recs); ++i) {
    uint8_t* r = vos::GuestToHost<uint8_t>(buffer + uint32_t(i) * kAchievementRecordBytes);
    std::memset(r, 0, kAchievementRecordBytes);
    vos::StoreBE<uint32_t>(r, recs[i].id);
    vos::StoreBE<uint32_t>(r + 32, recs[i].flags);
  }
  AchievementReadTask::OnResults(read, buffer, uint32_t(std::size(recs)));
  EXPECT_EQ(uint32_t(OnlineServices::GetPlayerRecord(0)->achievements_online), (1u << 3) | (1u << 6));
  AchievementReadTask::OnResults(read, 0, 0);  // an empty read changes nothing
  EXPECT_EQ(uint32_t(OnlineServices::GetPlayerRecord(0)->achievements_online), (1u << 3) | (1u << 6));
  vos::GuestDelete(buffer);
  DeleteTask(ctx(), task);
}

}  // namespace
}  // namespace ozu::test
