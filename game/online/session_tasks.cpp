/*
 * Carries a game's online session through its life with three kinds of task on worker A: one
 * creates, joins and starts it, one writes the score, one ends and deletes it. They share a single
 * session record, which the start task fills, the score task reads and the end task resets, so the
 * score has to be posted before the end. Steps alternate between threads: a blocking call is
 * handed to the worker's thread after `step` has been advanced, and a pending request is polled
 * before the next step. A step that answers 0 finishes its task.
 */
#include "online/session_tasks.h"

#include <cstring>

#include "online/leaderboard_cache.h"
#include "online/profile_tasks.h"
#include "state/game_flow.h"
#include "state/game_object.h"
#include "state/online_players.h"
#include "vos/kernel/xam_user.h"
#include "vos/memory/guest_heap.h"
#include "vos/ppc/guest_call.h"
#include "vos/profile/online_requests.h"

namespace ozu {

namespace k = vos::kernel;

// The one session record. Each Post passes its address, so a queued task sees what the tasks
// before it left there, not the state at the time of posting.
VOS_GUEST_GLOBAL(SessionRecord, g_online_session);
VOS_GUEST_GLOBAL(uint8_t, g_stats_write_failed);
VOS_GUEST_GLOBAL(be<int32_t>, g_stats_write_failed_player);
VOS_GUEST_TEXT(kSessionStartTaskLabel, "SessionStartTask");
VOS_GUEST_TEXT(kSessionEndTaskLabel, "SessionEndTask");
VOS_GUEST_TEXT(kSessionWriteStatsTaskLabel, "SessionWriteStatsTask");
extern vos::GuestVTable kSessionStartTaskVTable;
extern vos::GuestVTable kSessionEndTaskVTable;
extern vos::GuestVTable kSessionWriteStatsTaskVTable;

namespace {
// Context values by game mode (a mode outside 0..5 counts as 0): for every controller, and for the players.
constexpr uint32_t kModeContextAll[6] = {7, 8, 11, 12, 10, 9};
// Both tables are indexed by mode and are not in rising order. In mode 2 every controller first
// gets 11, then those of the session's players get 5.
constexpr uint32_t kModeContextPlayers[6] = {1, 2, 5, 6, 4, 3};

// Falls back to mode 0, so the result can index the tables above without another test.
int32_t ContextMode() {
  int32_t mode = g_game_object->rules.mode;
  return uint32_t(mode) < 6u ? mode : 0;
}
SessionRecord* SessionOf(const be<uint32_t>& address) { return vos::GuestToHost<SessionRecord>(address); }
}  // namespace

// Only overwrites: a handle still held is not closed, which is why SessionEndTask::Complete passes
// it on first. The empty handle is kNoHandle and not 0, and the end task tests for that value.
void SessionRecord::Reset(SessionRecord* self) {
  SessionRecord fresh{};
  fresh.handle = kNoHandle;
  fresh.player_count = 0;
  for (SessionPlayer& p : fresh.players) {
    p.player_index = -1;
    p.player_id = 0ull;
  }
  *self = fresh;
}

// Unlike ContextMode, an unknown mode gives -1 and not 0, so that a score is never written to
// another mode's board.
int32_t ModeViewId(int32_t mode) { return uint32_t(mode) < 6u ? mode : -1; }

// ---- Start ----

uint8_t SessionStartTask::Post(int32_t first_player, uint8_t online) {
  // Filled from the front without repeats; -1 marks an unused place. With first_player 2 and slots
  // used by 0, 2 and 1 the list is 2, 0, 1, -1. The order matters, because the first of them who
  // is signed in becomes the user who creates the session.
  be<int32_t> list[4] = {-1, -1, -1, -1};
  int32_t n = 0;
  auto add = [&](int32_t player) {
    if (player < 0 || n >= 4) return;
    for (int32_t i = 0; i < n; ++i)
      if (list[i] == player) return;
    list[n++] = player;
  };
  add(first_player);
  const GameObject& game = *g_game_object;
  for (int32_t i = 0; i < int32_t(game.slot_count) && i < kMaxPlayers; ++i) add(game.slots[i].user);
  if (uint32_t task = vos::GuestNew(sizeof(SessionStartTask)))
    TaskWorker::PostA(&SessionStartTask::Construct(vos::GuestToHost<SessionStartTask>(task), g_online_session.get(),
                                                   list, online)
                           ->base);
  return 1;
}

SessionStartTask* SessionStartTask::Construct(SessionStartTask* self, SessionRecord* session,
                                              const be<int32_t>* candidates, uint8_t online) {
  OnlineTask::Construct(&self->base, kSessionStartTaskVTable.guest(), kSessionStartTaskLabel.guest());
  self->session = vos::HostToGuest(session);
  // Copied, because the list is a local of Post and the task runs after Post has returned.
  for (int i = 0; i < 4; ++i) self->candidates[i] = int32_t(candidates[i]);
  self->online = online;
  self->nonce = 0ull;
  std::memset(self->session_info, 0, sizeof(self->session_info));
  // These arrays, the nonce and the session info are handed to overlapped requests by address, so
  // they live in the task and not on a step's stack.
  for (int i = 0; i < 4; ++i) {
    self->join_indices[i] = 0u;
    self->private_flags[i] = 0u;
  }
  return self;
}

// Steps 0, 2, 4 and 5 run on the main thread, 1 and 3 on the worker's. A request that does not
// start ends the task with `started` still 0, which the other two tasks check.
uint8_t SessionStartTask::Step(SessionStartTask* self) {
  SessionRecord* session = SessionOf(self->session);
  switch (int32_t(self->base.step)) {
    case 0: {  // main thread
      // Reset here and not in Construct, which already runs at posting time, when an end task
      // ahead in the queue may still need the old record.
      SessionRecord::Reset(session);
      session->online = self->online;
      int32_t count = 0;
      // Drops the -1 places and everyone signed out, and closes the gaps: from 2, 0, 1, -1 with
      // player 0 signed out, the session gets 2 and 1. With nobody left no session is made, and
      // the handle stays kNoHandle.
      for (const be<int32_t>& c : self->candidates) {
        int32_t player = c;
        if (uint32_t(player) >= 4u || OnlineServices::GetPlayerRecord(player)->signin_state == 0) continue;
        session->players[count++].player_index = player;
      }
      session->player_count = count;
      if (count == 0) return 0;
      // Mode and lobby type are copied while on the main thread, so step 1 does not read the game
      // object from the worker's thread.
      self->context_mode = uint8_t(ContextMode());
      self->lobby_game = g_game_object->rules.multiplayer ? 1 : 0;
      // Set before the hand-over, since the worker's thread may enter the next step at once. The
      // same order holds at each hand-over below.
      self->base.step = 1;
      return OnlineTask::RunOnWorkerThread(&self->base);
    }
    case 1: {  // worker thread: the context calls block
      const int32_t mode = self->context_mode;
      const uint32_t lobby = self->lobby_game;
      // All four controllers come first and the session's players second; both loops set
      // kContextPresence, so the other order would wipe out the players' values.
      for (uint32_t c = 0; c < 4; ++c) {
        k::SetUserContextWrapper(c, kContextGameType, lobby);
        k::SetUserContextWrapper(c, kContextPresence, kModeContextAll[mode]);
      }
      const int32_t count = session->player_count;
      for (int32_t j = 0; j < count; ++j) {
        SessionPlayer& p = session->players[j];
        uint32_t index = uint32_t(int32_t(p.player_index));
        self->join_indices[j] = index;
        self->private_flags[j] = 1u;
        k::SetUserContextWrapper(index, kContextA, 1);
        k::SetUserContextWrapper(index, kContextB, 0);
        k::SetUserContextWrapper(index, kContextPresence, kModeContextPlayers[mode]);
        // The id is kept so that StatsPlayer can later tell whether the same player is still
        // signed in.
        k::GetUserIdWrapper(index, &p.player_id);
      }
      // The handle goes straight into the shared record, where the later steps and the other tasks
      // find it. The first player is the one who creates the session.
      uint32_t result = k::SessionCreateRequest(
          self->online ? kSessionFlagsOnline : 0u, uint32_t(int32_t(session->players[0].player_index)),
          uint32_t(count), 0, &self->nonce, vos::HostToGuest(self->session_info), &session->handle,
          &self->base.overlapped);
      if (result != kRequestPending) return 0;
      self->base.step = 2;
      return 1;
    }
    case 2:  // main thread, the session exists
      // This step only passes the task back to the worker's thread: the create request was polled
      // on the main thread, but the join call has to be made off it.
      self->base.step = 3;
      return OnlineTask::RunOnWorkerThread(&self->base);
    case 3: {  // worker thread
      uint32_t result = k::SessionJoinRequest(session->handle, uint32_t(int32_t(session->player_count)),
                                              self->join_indices, self->private_flags, &self->base.overlapped);
      if (result != kRequestPending) return 0;
      self->base.step = 4;
      return 1;
    }
    case 4: {  // main thread
      if (k::SessionStartRequest(session->handle, 0, &self->base.overlapped) != kRequestPending) return 0;
      self->base.step = 5;
      return 1;
    }
    default:
      // Set only in the step after the start request. Until then a score is not sent, and the end
      // task leaves out its end request.
      session->started = 1;
      return 0;
  }
}

// ---- End ----

void SessionEndTask::Post(int32_t) {
  if (uint32_t task = vos::GuestNew(sizeof(SessionEndTask)))
    TaskWorker::PostA(&SessionEndTask::Construct(vos::GuestToHost<SessionEndTask>(task), g_online_session.get())->base);
}

SessionEndTask* SessionEndTask::Construct(SessionEndTask* self, SessionRecord* session) {
  OnlineTask::Construct(&self->base, kSessionEndTaskVTable.guest(), kSessionEndTaskLabel.guest());
  self->session = vos::HostToGuest(session);
  return self;
}

uint8_t SessionEndTask::Step(SessionEndTask* self) {
  SessionRecord* session = SessionOf(self->session);
  switch (int32_t(self->base.step)) {
    case 0:
      self->base.step = 1;
      return OnlineTask::RunOnWorkerThread(&self->base);
    case 1:  // worker thread
      for (uint32_t c = 0; c < 4; ++c) k::SetUserContextWrapper(c, kContextPresence, 0);
      // A session that never started skips the end request but still goes on to step 2, since it
      // may have been created and then needs deleting.
      if (session->started && k::SessionEndRequest(session->handle, &self->base.overlapped) != kRequestPending)
        return 0;
      // Whatever the end request answers, the session is deleted next.
      self->base.ignore_error = 1;
      self->base.step = 2;
      return 1;
    case 2:
      self->base.step = 3;
      return OnlineTask::RunOnWorkerThread(&self->base);
    case 3:  // worker thread
      // No handle means the session was never created, so there is nothing to delete and the task
      // simply moves on.
      if (session->handle != kNoHandle &&
          k::SessionDeleteRequest(session->handle, &self->base.overlapped) != kRequestPending)
        return 0;
      self->base.ignore_error = 1;
      self->base.step = 4;
      return 1;
    default:
      return 0;
  }
}

// The handle is posted before the reset, which would overwrite it. As this runs just before the
// task is deleted, the record is also emptied when a step gave up early.
void SessionEndTask::Complete(SessionEndTask* self) {
  SessionRecord* session = SessionOf(self->session);
  if (session->handle != kNoHandle) HandleCloser::Post(session->handle);
  SessionRecord::Reset(g_online_session.get());
}

// ---- Statistics ----

void SessionWriteStatsTask::Post(int32_t, int64_t value) {
  int32_t mode = g_game_object->rules.mode;
  int32_t view = ModeViewId(mode);
  // A mode without a view neither posts a task nor touches the cached boards.
  if (view < 0) return;
  if (uint32_t address = vos::GuestNew(sizeof(SessionWriteStatsTask))) {
    OnlineTask* task = &SessionWriteStatsTask::Construct(vos::GuestToHost<SessionWriteStatsTask>(address),
                                                         g_online_session.get(), uint32_t(view), value)
                            ->base;
    TaskWorker::PostA(task);
    CountAsSave(task, SaveKind::kScore);
  }
  // The cached boards show the new score at once, whatever the service does with it.
  LeaderboardCache::UpdateOwnerScore(g_leaderboard_cache.get(), GameFlow::GetGameUser(), FindCurrentBoardIndex(mode),
                                     value);
}

SessionWriteStatsTask* SessionWriteStatsTask::Construct(SessionWriteStatsTask* self, SessionRecord* session,
                                                        uint32_t view_id, int64_t value) {
  OnlineTask::Construct(&self->base, kSessionWriteStatsTaskVTable.guest(), kSessionWriteStatsTaskLabel.guest());
  // The view points at the property and the request at the view, both inside this task, so a
  // constructed task must stay at its address until it is deleted.
  self->session = vos::HostToGuest(session);
  std::memset(&self->property, 0, sizeof(self->property));
  self->property.property_id = kScoreProperty;
  self->property.type = kPropertyTypeInt64;
  self->property.value = value;
  self->view.view_id = view_id;
  self->view.property_count = 1u;
  self->view.properties = vos::HostToGuest(&self->property);
  *g_stats_write_failed = 0;
  *g_stats_write_failed_player = -1;
  return self;
}

namespace {
// The session's one player, still signed in online as the same player, and the board slot of the view; null when
// the write must not happen.
OnlinePlayerRecord* StatsPlayer(const SessionRecord& session, uint32_t view_id, int32_t* board) {
  // Call only when the session has a player, since an empty place holds the index -1. Comparing
  // the ids keeps a score from going to someone else who has signed in on the same controller
  // since. `board` is set even when the answer is null.
  OnlinePlayerRecord* rec = OnlineServices::GetPlayerRecord(session.players[0].player_index);
  *board = ModeMapA(int32_t(view_id));
  if (rec->signin_state != kSignedInOnline || uint64_t(rec->player_id) != uint64_t(session.players[0].player_id) ||
      *board < 0)
    return nullptr;
  return rec;
}
}  // namespace

uint8_t SessionWriteStatsTask::Step(SessionWriteStatsTask* self) {
  const SessionRecord& session = *SessionOf(self->session);
  int32_t board = -1;
  const int64_t value = self->property.value;
  if (self->base.step == 0) {
    // Tested when the task runs, not when it is posted, so a score queued behind the start task
    // still finds the session started. A session of two or more players writes no score.
    if (!session.started || !session.online || session.player_count != 1) return 0;
    OnlinePlayerRecord* rec = StatsPlayer(session, self->view.view_id, &board);
    // Only a better score is sent: after 5000 has been written, 4200 and another 5000 are skipped,
    // and 5001 goes out.
    if (!rec || int64_t(rec->best_written[board]) >= value) return 0;
    uint32_t result = k::SessionWriteStatsRequest(session.handle, session.players[0].player_id, 1,
                                                  vos::HostToGuest(&self->view), &self->base.overlapped);
    if (result != kRequestPending) {
      OnError(self, int32_t(result));
      return 0;
    }
    self->base.step = 1;
    return 1;
  }
  // Looked up again, because the player may have signed out or changed while the request ran. The
  // best score is raised here and not in step 0, so a request refused at its start does not hold
  // back a later try.
  if (OnlinePlayerRecord* rec = StatsPlayer(session, self->view.view_id, &board)) rec->best_written[board] = value;
  return 0;
}

void SessionWriteStatsTask::OnError(SessionWriteStatsTask* self, int32_t code) {
  if (code >= 0) return;
  *g_stats_write_failed = 1;
  *g_stats_write_failed_player = int32_t(SessionOf(self->session)->players[0].player_index);
}

VOS_GUEST_FUNCTION(SessionRecord::Reset);
VOS_GUEST_FUNCTION(ModeViewId);
VOS_GUEST_FUNCTION(SessionStartTask::Post);
VOS_GUEST_FUNCTION(SessionStartTask::Construct);
VOS_GUEST_FUNCTION(SessionStartTask::Step);
VOS_GUEST_FUNCTION(SessionEndTask::Post);
VOS_GUEST_FUNCTION(SessionEndTask::Construct);
VOS_GUEST_FUNCTION(SessionEndTask::Step);
VOS_GUEST_FUNCTION(SessionEndTask::Complete);
VOS_GUEST_FUNCTION(SessionWriteStatsTask::Post);
VOS_GUEST_FUNCTION(SessionWriteStatsTask::Construct);
VOS_GUEST_FUNCTION(SessionWriteStatsTask::Step);
VOS_GUEST_FUNCTION(SessionWriteStatsTask::OnError);

// None of the three tasks owns a separate allocation, so they all share the base deleting
// destructor.
VOS_GUEST_VTABLE(kSessionStartTaskVTable, &vos::GuestEntry<&OnlineTask::DeletingDestructor>,
                 &vos::GuestEntry<&SessionStartTask::Step>, &vos::GuestEntry<&OnlineTask::Update>,
                 &vos::GuestEntry<&OnlineTask::Complete>, &vos::GuestEntry<&OnlineTask::OnError>);
// The only table of the three with a Complete of its own, which is where the session's handle is
// given up.
VOS_GUEST_VTABLE(kSessionEndTaskVTable, &vos::GuestEntry<&OnlineTask::DeletingDestructor>,
                 &vos::GuestEntry<&SessionEndTask::Step>, &vos::GuestEntry<&OnlineTask::Update>,
                 &vos::GuestEntry<&SessionEndTask::Complete>, &vos::GuestEntry<&OnlineTask::OnError>);
VOS_GUEST_VTABLE(kSessionWriteStatsTaskVTable, &vos::GuestEntry<&OnlineTask::DeletingDestructor>,
                 &vos::GuestEntry<&SessionWriteStatsTask::Step>, &vos::GuestEntry<&OnlineTask::Update>,
                 &vos::GuestEntry<&OnlineTask::Complete>, &vos::GuestEntry<&SessionWriteStatsTask::OnError>);

}  // namespace ozu
