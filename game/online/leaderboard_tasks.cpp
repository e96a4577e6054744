/*
 * Reads online statistics and friends lists as asynchronous tasks and hands what arrives to hooks
 * that a deriving class puts into its vtable. The first Step starts a request into a buffer the
 * task owns and returns 1; OnlineTask::Update waits for the overlapped result and calls Step
 * again, which passes the buffer to the hook. A single read then ends, while the list task goes on
 * to the next views. Complete also runs after a failure and gives the hook an empty result when
 * nothing was delivered. The task frees its buffers itself, so a hook must copy what it wants to
 * keep.
 */
#include "online/leaderboard_tasks.h"

#include <cstring>

#include "sound/common/guest_virtual.h"
#include "vos/memory/guest_heap.h"
#include "vos/ppc/guest_call.h"
#include "vos/profile/leaderboard_store.h"
#include "vos/profile/online_requests.h"

namespace ozu {

namespace k = vos::kernel;
using vos::system::xam::StatsSpec;

VOS_GUEST_TEXT(kLeaderboardReadTaskALabel, "LeaderboardReadTaskA");
VOS_GUEST_TEXT(kLeaderboardReadTaskBLabel, "LeaderboardReadTaskB");
VOS_GUEST_TEXT(kLeaderboardReadTaskCLabel, "LeaderboardReadTaskC");
VOS_GUEST_TEXT(kLeaderboardListTaskLabel, "LeaderboardListTask");

namespace {

// Zeroing the field makes a second call do nothing. The list task depends on that: it frees its
// buffer between requests, and its destructor frees whatever is left.
void FreeBuffer(be<uint32_t>& buffer) {
  if (buffer) vos::GuestDelete(buffer);
  buffer = 0u;
}

// The handle goes to the closer's thread, so the main thread does not normally wait for the close.
// Resetting the field keeps the same handle from being posted twice.
void CloseEnumerator(be<uint32_t>& enumerator) {
  if (enumerator == kNoHandle) return;
  HandleCloser::Post(enumerator);
  enumerator = kNoHandle;
}

// Allocates the buffer the enumerator asked for and starts one enumeration into it; true when it runs.
bool StartEnumeration(OnlineTask* task, uint32_t enumerator, uint32_t size, be<uint32_t>* buffer) {
  *buffer = vos::GuestNew(size);
  if (!*buffer) return false;
  // Only a pending request counts as started, because Update waits on this overlapped record. The
  // buffer has to outlive the request, so it stays in the task until the destructor.
  return k::EnumerateWrapper(enumerator, *buffer, size, nullptr, &task->overlapped) == kRequestPending;
}

// A statistics read by rank (pivot 0) or around a pivot player.
bool StartStatsRead(OnlineTask* task, uint32_t view_id, uint32_t first_rank, uint64_t pivot, uint32_t rows,
                    be<uint32_t>* enumerator, be<uint32_t>* buffer) {
  // Everything in the spec except the view id stays zero.
  StatsSpec spec{};
  spec.view_id = view_id;
  be<uint32_t> size{};
  be<uint32_t> handle{kNoHandle};
  if (k::XamUserCreateStatsEnumerator(0, first_rank, pivot, rows, 1, &spec, &size, &handle) != 0) return false;
  *enumerator = uint32_t(handle);
  // The enumerator is already stored in the task here, so if the buffer or the enumeration fails,
  // CompleteRead still finds the handle and closes it.
  return StartEnumeration(task, *enumerator, size, buffer);
}

// The first word of a statistics result: the number of views returned.
uint32_t ViewCount(uint32_t buffer) { return *vos::GuestToHost<be<uint32_t>>(buffer); }

// What the three single reads (A, B and C) share: an enumerator, its result buffer and whether the hook has had
// results.
template <typename Read>
void ClearReadFields(Read* self) {
  // Empty is kNoHandle for the handle but 0 for the buffer; CloseEnumerator and FreeBuffer test
  // for exactly these values.
  self->enumerator = kNoHandle;
  self->buffer = 0u;
  // Has to start at 0, or CompleteRead would suppress the empty report of a read that failed
  // before its first result.
  self->results_delivered = 0;
}

template <typename Read>
uint32_t DeleteRead(Read* self, uint32_t flags) {
  // The buffer goes first, because the base destructor may free the memory that holds this field.
  FreeBuffer(self->buffer);
  return OnlineTask::DeletingDestructor(&self->base, flags);
}

// Step of a statistics read by rank (pivot 0) or around a pivot: starts the read, then hands a result with views
// to slot 5.
template <typename Read>
uint8_t StepStatsRead(vos::PPCContext& ctx, Read* self, uint32_t first_rank, uint64_t pivot) {
  // Step 0 is the call from Pump that starts the read. Step 1 is the call from Update once the
  // overlapped request has finished without a reported error.
  if (self->base.step == 0) {
    if (!StartStatsRead(&self->base, self->view_id, first_rank, pivot, self->row_count, &self->enumerator,
                        &self->buffer))
      return 0;
    self->base.step = 1;
    return 1;
  }
  // A result with no views leaves results_delivered at 0, so the hook hears of it from
  // CompleteRead as an empty result.
  if (ViewCount(self->buffer) != 0) {
    self->results_delivered = 1;
    CallVirtual(ctx, vos::HostToGuest(self), TaskSlot::kHook5, uint32_t(self->buffer));
  }
  // Returning 0 ends the task in both cases: one enumeration is the whole read, even if more rows
  // exist.
  return 0;
}

// The enumerator goes to the closer; a read that delivered nothing reports once with no results (`none` are the
// hook's empty arguments).
template <typename Read, typename... None>
void CompleteRead(vos::PPCContext& ctx, Read* self, None... none) {
  // The enumerator is closed whether the read succeeded, failed or never got past its creation,
  // where the field is still kNoHandle.
  CloseEnumerator(self->enumerator);
  if (!self->results_delivered) CallVirtual(ctx, vos::HostToGuest(self), TaskSlot::kHook5, none...);
}

}  // namespace

// ---- By rank ----

LeaderboardReadTaskA* LeaderboardReadTaskA::Construct(LeaderboardReadTaskA* self, uint32_t view_id,
                                                      uint32_t first_rank, uint32_t row_count) {
  // The base constructor writes the vtable given here, so a deriving class has to install its own
  // table after this call; otherwise its hooks are not reached.
  OnlineTask::Construct(&self->base, kLeaderboardReadTaskAVTable.guest(), kLeaderboardReadTaskALabel.guest());
  self->view_id = view_id;
  self->first_rank = first_rank;
  self->row_count = row_count;
  ClearReadFields(self);
  return self;
}

uint32_t LeaderboardReadTaskA::DeletingDestructor(LeaderboardReadTaskA* self, uint32_t flags) {
  return DeleteRead(self, flags);
}

uint8_t LeaderboardReadTaskA::Step(vos::PPCContext& ctx, LeaderboardReadTaskA* self) {
  // Ranks count from 1, so a first_rank of 0 is read as 1. The pivot of 0 selects the read by
  // rank.
  return StepStatsRead(ctx, self, self->first_rank ? uint32_t(self->first_rank) : 1u, 0);
}

void LeaderboardReadTaskA::Complete(vos::PPCContext& ctx, LeaderboardReadTaskA* self) { CompleteRead(ctx, self, 0u); }

void LeaderboardReadTaskA::OnResults(LeaderboardReadTaskA*, uint32_t) {}

// ---- Around a player ----

LeaderboardReadTaskB* LeaderboardReadTaskB::Construct(LeaderboardReadTaskB* self, uint32_t view_id,
                                                      uint64_t pivot_player_id, uint32_t row_count) {
  OnlineTask::Construct(&self->base, kLeaderboardReadTaskBVTable.guest(), kLeaderboardReadTaskBLabel.guest());
  self->view_id = view_id;
  self->pivot_player_id = pivot_player_id;
  self->row_count = row_count;
  ClearReadFields(self);
  return self;
}

uint32_t LeaderboardReadTaskB::DeletingDestructor(LeaderboardReadTaskB* self, uint32_t flags) {
  return DeleteRead(self, flags);
}

uint8_t LeaderboardReadTaskB::Step(vos::PPCContext& ctx, LeaderboardReadTaskB* self) {
  // The nonzero pivot selects the rows around that player; the first rank is not used for this
  // kind and is passed as 0.
  return StepStatsRead(ctx, self, 0, self->pivot_player_id);
}

void LeaderboardReadTaskB::Complete(vos::PPCContext& ctx, LeaderboardReadTaskB* self) { CompleteRead(ctx, self, 0u); }

void LeaderboardReadTaskB::OnResults(LeaderboardReadTaskB*, uint32_t) {}

// ---- Friends ----

LeaderboardReadTaskC* LeaderboardReadTaskC::Construct(LeaderboardReadTaskC* self, int32_t player) {
  OnlineTask::Construct(&self->base, kLeaderboardReadTaskCVTable.guest(), kLeaderboardReadTaskCLabel.guest());
  self->player = player;
  ClearReadFields(self);
  return self;
}

uint32_t LeaderboardReadTaskC::DeletingDestructor(LeaderboardReadTaskC* self, uint32_t flags) {
  return DeleteRead(self, flags);
}

uint8_t LeaderboardReadTaskC::Step(vos::PPCContext& ctx, LeaderboardReadTaskC* self) {
  if (self->base.step == 0) {
    be<uint32_t> size{};
    be<uint32_t> handle{kNoHandle};
    // At most 100 friends are requested. Together with the player, that fills the 101 entries of a
    // list task or of the leaderboard cache.
    if (k::CreateFriendsEnumerator(uint32_t(int32_t(self->player)), 0, kMaxFriendsRead, &size, &handle) != 0)
      return 0;
    // Stored before the enumeration starts, so Complete can close the handle if the next line
    // fails.
    self->enumerator = uint32_t(handle);
    if (!StartEnumeration(&self->base, self->enumerator, size, &self->buffer)) return 0;
    self->base.step = 1;
    return 1;
  }
  be<uint32_t> count{};
  // The number of friends comes from the finished request, not from the buffer as with the view
  // count of a statistics result. A failed query or an empty friends list falls through to the
  // empty report in Complete.
  if (k::GetOverlappedResultWrapper(&self->base.overlapped, &count, 0) == 0 && count != 0u) {
    self->results_delivered = 1;
    CallVirtual(ctx, vos::HostToGuest(self), TaskSlot::kHook5, uint32_t(self->buffer), uint32_t(count));
  }
  return 0;
}

void LeaderboardReadTaskC::Complete(vos::PPCContext& ctx, LeaderboardReadTaskC* self) {
  // Two zeros, because the friends hook takes the records and their count.
  CompleteRead(ctx, self, 0u, 0u);
}

void LeaderboardReadTaskC::OnResults(LeaderboardReadTaskC*, uint32_t, uint32_t) {}

// ---- Statistics of a list of players ----

LeaderboardListTask* LeaderboardListTask::Construct(LeaderboardListTask* self, const be<uint32_t>* view_ids,
                                                    int32_t count) {
  OnlineTask::Construct(&self->base, kLeaderboardListTaskVTable.guest(), kLeaderboardListTaskLabel.guest());
  self->spec_count = count;
  self->specs = 0u;
  // An absurd count must not wrap the byte count into a small allocation.
  uint64_t bytes = count > 0 ? uint64_t(count) * kStatsSpecBytes : 0;
  // Six views need 6 * 136 = 816 bytes. The largest count that passes is 31580641; one more gives
  // 4294967312 bytes, over the 32-bit limit, and specs stays 0.
  if (bytes > 0 && bytes <= 0xFFFFFFFFull) self->specs = vos::GuestNew(uint32_t(bytes));
  // Without the array the task is still valid to post: Step sees specs at 0 and ends, and Complete
  // reports the failure.
  if (self->specs) {
    std::memset(vos::GuestToHost(self->specs), 0, size_t(bytes));
    for (int32_t i = 0; i < count; ++i)
      vos::GuestToHost<StatsSpec>(self->specs + uint32_t(i) * kStatsSpecBytes)->view_id = uint32_t(view_ids[i]);
  }
  for (be<uint64_t>& id : self->player_ids) id = 0ull;
  self->id_count = 0;
  self->result_size = 0u;
  self->enumerator = kNoHandle;
  self->buffer = 0u;
  self->results_delivered = 0;
  self->request_running = 0;
  return self;
}

uint32_t LeaderboardListTask::DeletingDestructor(LeaderboardListTask* self, uint32_t flags) {
  FreeBuffer(self->specs);
  FreeBuffer(self->buffer);
  return OnlineTask::DeletingDestructor(&self->base, flags);
}

uint8_t LeaderboardListTask::Step(vos::PPCContext& ctx, LeaderboardListTask* self) {
  const uint32_t task = vos::HostToGuest(self);
  if (self->base.step == 0) {
    // Slot 5 is a question here, not a result hook: the deriving class writes the player ids
    // straight into player_ids and returns how many it wrote. It is asked once, when the task
    // starts, so later requests use the same players.
    int32_t ids = CallVirtual<int32_t>(ctx, task, TaskSlot::kHook5, vos::HostToGuest(self->player_ids),
                                       kMaxListPlayers);
    // The hook may return more than the array holds, so the count is cut to 101. Zero or a
    // negative count ends the task before a request is made.
    self->id_count = ids < kMaxListPlayers ? ids : kMaxListPlayers;
    if (self->id_count <= 0 || !self->specs) return 0;
    self->base.step = 1;
  }
  for (;;) {
    // While requests run, step is 1 plus the number of views already delivered. With six views,
    // step 1 requests views 0 to 4, step 6 requests view 5, and step 7 leaves nothing remaining
    // and ends the task.
    const int32_t pos = int32_t(self->base.step) - 1;
    const int32_t remaining = std::max(0, int32_t(self->spec_count) - pos);
    if (remaining == 0) return 0;
    // Set when Update has brought the task back after a finished request. The result is delivered
    // first, then the loop sends the next request within the same call.
    if (self->request_running) {
      uint32_t views = ViewCount(self->buffer);
      // No views would leave step unchanged and repeat the same request for ever, so the task
      // ends. Clearing the flag makes Complete report failure even if earlier requests delivered
      // views.
      if (views == 0) {
        self->results_delivered = 0;
        return 0;
      }
      self->results_delivered = 1;
      CallVirtual(ctx, task, TaskSlot::kHook6, uint32_t(self->buffer));
      // Cleared before looping, or the next pass would read a view count from the buffer freed
      // below.
      self->request_running = 0;
      // Advances by the views returned, not by the number requested. If 5 were requested and 3
      // came back, step goes from 1 to 4 and the next request starts at spec 3.
      self->base.step = int32_t(self->base.step) + int32_t(views);
      FreeBuffer(self->buffer);
      // The size query below takes this field as its input size, so it must be 0 again while there
      // is no buffer.
      self->result_size = 0u;
      continue;
    }
    const uint32_t n = uint32_t(std::min(remaining, kViewsPerStatsRequest));
    const auto* specs = vos::GuestToHost<StatsSpec>(self->specs + uint32_t(pos) * kStatsSpecBytes);
    // The first call has no buffer and no overlapped record. It is expected to fail as too small
    // and to leave the needed size in result_size; another answer ends the task.
    if (k::ReadStatsRequest(0, uint32_t(int32_t(self->id_count)), self->player_ids, n, specs, &self->result_size, 0,
                            nullptr) != kResultBufferTooSmall)
      return 0;
    self->buffer = vos::GuestNew(self->result_size);
    if (!self->buffer) return 0;
    if (k::ReadStatsRequest(0, uint32_t(int32_t(self->id_count)), self->player_ids, n, specs, &self->result_size,
                            self->buffer, &self->base.overlapped) != kRequestPending)
      return 0;
    // Returning 1 hands the wait to Update, and the flag tells the next Step to collect this
    // result.
    self->request_running = 1;
    return 1;
  }
}

void LeaderboardListTask::Complete(vos::PPCContext& ctx, LeaderboardListTask* self) {
  const uint32_t task = vos::HostToGuest(self);
  CloseEnumerator(self->enumerator);
  // Slot 6 gets a null result only if nothing was delivered. Slot 7 follows in either case, as the
  // last hook before the task is deleted, with the flag as its success value.
  if (!self->results_delivered) CallVirtual(ctx, task, TaskSlot::kHook6, 0u);
  CallVirtual(ctx, task, TaskSlot::kHook7, uint32_t(self->results_delivered));
}

int32_t LeaderboardListTask::GetPlayerIds(LeaderboardListTask*, uint32_t, int32_t) { return 0; }
void LeaderboardListTask::OnResults(LeaderboardListTask*, uint32_t) {}
void LeaderboardListTask::Finished(LeaderboardListTask*, uint8_t) {}

VOS_GUEST_FUNCTION(LeaderboardReadTaskA::Construct);
VOS_GUEST_FUNCTION(LeaderboardReadTaskA::DeletingDestructor);
VOS_GUEST_FUNCTION(LeaderboardReadTaskA::Step);
VOS_GUEST_FUNCTION(LeaderboardReadTaskA::Complete);
VOS_GUEST_FUNCTION(LeaderboardReadTaskA::OnResults);
VOS_GUEST_FUNCTION(LeaderboardReadTaskB::Construct);
VOS_GUEST_FUNCTION(LeaderboardReadTaskB::DeletingDestructor);
VOS_GUEST_FUNCTION(LeaderboardReadTaskB::Step);
VOS_GUEST_FUNCTION(LeaderboardReadTaskB::Complete);
VOS_GUEST_FUNCTION(LeaderboardReadTaskB::OnResults);
VOS_GUEST_FUNCTION(LeaderboardReadTaskC::Construct);
VOS_GUEST_FUNCTION(LeaderboardReadTaskC::DeletingDestructor);
VOS_GUEST_FUNCTION(LeaderboardReadTaskC::Step);
VOS_GUEST_FUNCTION(LeaderboardReadTaskC::Complete);
VOS_GUEST_FUNCTION(LeaderboardReadTaskC::OnResults);
VOS_GUEST_FUNCTION(LeaderboardListTask::Construct);
VOS_GUEST_FUNCTION(LeaderboardListTask::DeletingDestructor);
VOS_GUEST_FUNCTION(LeaderboardListTask::Step);
VOS_GUEST_FUNCTION(LeaderboardListTask::Complete);
VOS_GUEST_FUNCTION(LeaderboardListTask::GetPlayerIds);
VOS_GUEST_FUNCTION(LeaderboardListTask::OnResults);
VOS_GUEST_FUNCTION(LeaderboardListTask::Finished);

VOS_GUEST_VTABLE(kLeaderboardReadTaskAVTable, &vos::GuestEntry<&LeaderboardReadTaskA::DeletingDestructor>,
                 &vos::GuestEntry<&LeaderboardReadTaskA::Step>, &vos::GuestEntry<&OnlineTask::Update>,
                 &vos::GuestEntry<&LeaderboardReadTaskA::Complete>, &vos::GuestEntry<&OnlineTask::OnError>,
                 &vos::GuestEntry<&LeaderboardReadTaskA::OnResults>);
VOS_GUEST_VTABLE(kLeaderboardReadTaskBVTable, &vos::GuestEntry<&LeaderboardReadTaskB::DeletingDestructor>,
                 &vos::GuestEntry<&LeaderboardReadTaskB::Step>, &vos::GuestEntry<&OnlineTask::Update>,
                 &vos::GuestEntry<&LeaderboardReadTaskB::Complete>, &vos::GuestEntry<&OnlineTask::OnError>,
                 &vos::GuestEntry<&LeaderboardReadTaskB::OnResults>);
VOS_GUEST_VTABLE(kLeaderboardReadTaskCVTable, &vos::GuestEntry<&LeaderboardReadTaskC::DeletingDestructor>,
                 &vos::GuestEntry<&LeaderboardReadTaskC::Step>, &vos::GuestEntry<&OnlineTask::Update>,
                 &vos::GuestEntry<&LeaderboardReadTaskC::Complete>, &vos::GuestEntry<&OnlineTask::OnError>,
                 &vos::GuestEntry<&LeaderboardReadTaskC::OnResults>);
// The first five slots match the other tables, but slot 5 has another signature here: it supplies
// player ids and returns a count. Results come in slot 6 and the end in slot 7.
VOS_GUEST_VTABLE(kLeaderboardListTaskVTable, &vos::GuestEntry<&LeaderboardListTask::DeletingDestructor>,
                 &vos::GuestEntry<&LeaderboardListTask::Step>, &vos::GuestEntry<&OnlineTask::Update>,
                 &vos::GuestEntry<&LeaderboardListTask::Complete>, &vos::GuestEntry<&OnlineTask::OnError>,
                 &vos::GuestEntry<&LeaderboardListTask::GetPlayerIds>, &vos::GuestEntry<&LeaderboardListTask::OnResults>,
                 &vos::GuestEntry<&LeaderboardListTask::Finished>);

}  // namespace ozu
