/*
 * Runs two online reads as step-driven tasks: Step returns 1 once it has a request in flight and 0
 * at its other exits, whether the read is done or has failed. Results leave through virtual slots,
 * so a derived task passes its own vtable to Construct and receives the calls there. Step sets
 * results_delivered when it hands something over, and Complete relies on that flag to make the
 * empty call otherwise. The request buffers belong to the task, and the destructors free whatever
 * is still held.
 */
#include "online/leaderboard_tasks.h"

#include <algorithm>
#include <cstring>

#include "sound/common/guest_virtual.h"
#include "vos/kernel/async_requests.h"
#include "vos/memory/guest_heap.h"
#include "vos/ppc/guest_call.h"
#include "vos/profile/online_requests.h"

namespace ozu {

namespace k = vos::kernel;

VOS_GUEST_TEXT(kLeaderboardReadTaskCLabel, "LeaderboardReadTaskC");
VOS_GUEST_TEXT(kLeaderboardListTaskLabel, "LeaderboardListTask");

// ---- Friends list ----

LeaderboardReadTaskC* LeaderboardReadTaskC::Construct(LeaderboardReadTaskC* self, uint32_t vtable, int32_t player) {
  // A zero vtable selects this class's own table, whose slot 5 does nothing.
  OnlineTask::Construct(&self->base, vtable ? vtable : kLeaderboardReadTaskCVTable.guest(),
                        kLeaderboardReadTaskCLabel.guest());
  self->player = player;
  // kNoHandle and 0 mark what is not held yet, so Complete and the destructor can follow a Step
  // that stopped early.
  self->enumerator = kNoHandle;
  self->buffer = 0u;
  self->results_delivered = 0;
  return self;
}

// The friends buffer lives until here, so the records given to slot 5 stay readable after that
// call, as long as the task exists.
uint32_t LeaderboardReadTaskC::DeletingDestructor(LeaderboardReadTaskC* self, uint32_t flags) {
  if (self->buffer) vos::GuestDelete(self->buffer);
  self->buffer = 0u;
  return OnlineTask::DeletingDestructor(&self->base, flags);
}

uint8_t LeaderboardReadTaskC::Step(vos::PPCContext& ctx, LeaderboardReadTaskC* self) {
  // Step 0 starts the enumeration; the next call, with step at 1, collects its outcome.
  if (self->base.step == 0) {
    be<uint32_t> size{};
    be<uint32_t> enumerator{kNoHandle};
    if (k::CreateFriendsEnumeratorWrapper(uint32_t(int32_t(self->player)), 0, kFriendsReadLimit, &size,
                                          &enumerator) != 0)
      return 0;
    // Stored before the steps that can fail, so that Complete still closes the handle when the
    // allocation or the enumeration does not succeed.
    self->enumerator = uint32_t(enumerator);
    // A reported size of 0 still asks for one byte, so a null buffer means that the allocation
    // failed.
    self->buffer = vos::GuestNew(std::max<uint32_t>(size, 1));
    if (!self->buffer) return 0;
    if (k::EnumerateWrapper(self->enumerator, self->buffer, size, nullptr, &self->base.overlapped) != kRequestPending)
      return 0;
    self->base.step = 1;
    return 1;
  }
  be<uint32_t> count{};
  // A failed request and a count of 0 are treated alike: nothing is delivered here and the flag
  // stays 0.
  if (k::GetOverlappedResultWrapper(&self->base.overlapped, &count, 0) == 0 && uint32_t(count) != 0) {
    self->results_delivered = 1;
    // The count is capped at the number of friends asked for: 120 would be passed on as 100.
    CallVirtual<void>(ctx, vos::HostToGuest(self), TaskSlot::kHook5, uint32_t(self->buffer),
                      std::min<uint32_t>(count, kFriendsReadLimit));
  }
  return 0;
}

void LeaderboardReadTaskC::Complete(vos::PPCContext& ctx, LeaderboardReadTaskC* self) {
  if (self->enumerator != kNoHandle) {
    HandleCloser::Post(self->enumerator);
    self->enumerator = kNoHandle;
  }
  // Covers each early exit of Step as well as an empty list, with null records and a count of 0.
  if (!self->results_delivered) CallVirtual<void>(ctx, vos::HostToGuest(self), TaskSlot::kHook5, 0u, 0u);
}

void LeaderboardReadTaskC::OnResults(LeaderboardReadTaskC*, uint32_t, uint32_t) {}

// ---- Statistics of a player list ----

LeaderboardListTask* LeaderboardListTask::Construct(LeaderboardListTask* self, uint32_t vtable,
                                                    const be<uint32_t>* view_ids, int32_t count) {
  OnlineTask::Construct(&self->base, vtable ? vtable : kLeaderboardListTaskVTable.guest(),
                        kLeaderboardListTaskLabel.guest());
  self->spec_count = count;
  self->specs = 0u;
  // An absurd count makes the allocation fail instead of wrapping around.
  if (count > 0 && uint64_t(count) * sizeof(StatsSpecRecord) <= 0x7FFFFFFF) {
    // The view ids are copied into the specs, so the caller's array is not needed after
    // construction.
    self->specs = vos::GuestNew(uint32_t(count) * uint32_t(sizeof(StatsSpecRecord)));
    if (self->specs) {
      auto* specs = vos::GuestToHost<StatsSpecRecord>(self->specs);
      for (int32_t i = 0; i < count; ++i) {
        std::memset(&specs[i], 0, sizeof(StatsSpecRecord));
        specs[i].view_id = uint32_t(view_ids[i]);
      }
    }
  }
  // Covers a failed allocation as well as a zero, negative or oversized count. With spec_count at
  // 0, Step still asks slot 5 for the players but then finds nothing remaining and ends.
  if (!self->specs) self->spec_count = 0;
  std::memset(self->player_ids, 0, sizeof(self->player_ids));
  self->id_count = 0;
  self->result_size = 0u;
  self->enumerator = kNoHandle;
  self->buffer = 0u;
  self->results_delivered = 0;
  self->request_running = 0;
  return self;
}

// Frees the same blocks as DeletingDestructor but ends in the base's plain Destruct. Both clear
// the fields, so a block is not freed twice.
void LeaderboardListTask::Destruct(LeaderboardListTask* self) {
  if (self->specs) vos::GuestDelete(self->specs);
  if (self->buffer) vos::GuestDelete(self->buffer);
  self->specs = 0u;
  self->buffer = 0u;
  OnlineTask::Destruct(&self->base);
}

uint32_t LeaderboardListTask::DeletingDestructor(LeaderboardListTask* self, uint32_t flags) {
  if (self->specs) vos::GuestDelete(self->specs);
  if (self->buffer) vos::GuestDelete(self->buffer);
  self->specs = 0u;
  self->buffer = 0u;
  return OnlineTask::DeletingDestructor(&self->base, flags);
}

uint8_t LeaderboardListTask::Step(vos::PPCContext& ctx, LeaderboardListTask* self) {
  const uint32_t task = vos::HostToGuest(self);
  if (self->base.step == 0) {
    // The ids are written straight into the task's own array, which has room for kListTaskPlayers.
    // A larger answer is cut to that number, and zero or less ends the task before any request.
    int32_t n = CallVirtual<int32_t>(ctx, task, TaskSlot::kHook5, vos::HostToGuest(self->player_ids),
                                     kListTaskPlayers);
    self->id_count = std::min(n, kListTaskPlayers);
    if (n <= 0) return 0;
    self->base.step = 1;
  }
  for (;;) {
    // step is one more than the number of views already answered. With 12 specs and complete
    // answers the requests cover 5, 5 and 2 views, step goes 1, 6, 11, 13, and the loop ends with
    // nothing remaining.
    const int32_t pos = self->base.step - 1;
    const int32_t remaining = std::max(0, int32_t(self->spec_count) - pos);
    if (remaining == 0) return 0;
    // Set by the previous call, so the buffer now holds the answer to that request.
    if (self->request_running) {
      const uint32_t views = vos::GuestToHost<StatsResultsRecord>(self->buffer)->view_count;
      if (views == 0) {
        // An answer without views ends the read. Clearing the flag, even after earlier batches
        // were delivered, makes Complete send the empty result and pass 0 to slot 7.
        self->results_delivered = 0;
        return 0;
      }
      self->results_delivered = 1;
      // The buffer is deleted straight after this call, so the handler must copy whatever it wants
      // to keep.
      CallVirtual<void>(ctx, task, TaskSlot::kHook6, uint32_t(self->buffer));
      self->request_running = 0;
      // Advances by the views answered, not by the number asked for, so the next request starts at
      // the first view still open.
      self->base.step = self->base.step + int32_t(views);
      vos::GuestDelete(self->buffer);
      self->buffer = 0u;
      self->result_size = 0u;
      continue;
    }
    const int32_t n = std::min(remaining, kListTaskViewsPerRequest);
    const StatsSpecRecord* specs = vos::GuestToHost<StatsSpecRecord>(self->specs) + pos;
    // The first call passes no buffer and serves to fill result_size; the read goes on only if it
    // answers 122. The second call repeats the same arguments with a buffer of that size and the
    // overlapped record.
    if (k::ReadStatsRequest(0, uint32_t(int32_t(self->id_count)), self->player_ids, uint32_t(n), specs,
                            &self->result_size, 0, nullptr) != 122)
      return 0;
    self->buffer = vos::GuestNew(self->result_size);
    if (!self->buffer) return 0;
    if (k::ReadStatsRequest(0, uint32_t(int32_t(self->id_count)), self->player_ids, uint32_t(n), specs,
                            &self->result_size, self->buffer, &self->base.overlapped) != kRequestPending)
      return 0;
    self->request_running = 1;
    return 1;
  }
}

void LeaderboardListTask::Complete(vos::PPCContext& ctx, LeaderboardListTask* self) {
  const uint32_t task = vos::HostToGuest(self);
  if (self->enumerator != kNoHandle) {
    HandleCloser::Post(self->enumerator);
    self->enumerator = kNoHandle;
  }
  // Slot 7 comes last, after the empty slot 6 call if there is one, so a handler can treat it as
  // the end of the read.
  if (!self->results_delivered) CallVirtual<void>(ctx, task, TaskSlot::kHook6, 0u);
  CallVirtual<void>(ctx, task, TaskSlot::kHook7, uint32_t(self->results_delivered));
}

// With no ids Step ends at once, so a task that is to read anything must supply its own slot 5.
int32_t LeaderboardListTask::GetPlayerIds(LeaderboardListTask*, uint32_t, int32_t) { return 0; }
void LeaderboardListTask::OnResults(LeaderboardListTask*, uint32_t) {}
void LeaderboardListTask::Finished(LeaderboardListTask*, uint8_t) {}

VOS_GUEST_FUNCTION(LeaderboardReadTaskC::Construct);
VOS_GUEST_FUNCTION(LeaderboardReadTaskC::DeletingDestructor);
VOS_GUEST_FUNCTION(LeaderboardReadTaskC::Step);
VOS_GUEST_FUNCTION(LeaderboardReadTaskC::Complete);
VOS_GUEST_FUNCTION(LeaderboardReadTaskC::OnResults);
VOS_GUEST_FUNCTION(LeaderboardListTask::Construct);
VOS_GUEST_FUNCTION(LeaderboardListTask::DeletingDestructor);
VOS_GUEST_FUNCTION(LeaderboardListTask::Destruct);
VOS_GUEST_FUNCTION(LeaderboardListTask::Step);
VOS_GUEST_FUNCTION(LeaderboardListTask::Complete);
VOS_GUEST_FUNCTION(LeaderboardListTask::GetPlayerIds);
VOS_GUEST_FUNCTION(LeaderboardListTask::OnResults);
VOS_GUEST_FUNCTION(LeaderboardListTask::Finished);

// The position of an entry is its slot number: OnResults must stay at index 5, where Step and
// Complete call it.
VOS_GUEST_VTABLE(kLeaderboardReadTaskCVTable, &vos::GuestEntry<&LeaderboardReadTaskC::DeletingDestructor>,
                 &vos::GuestEntry<&LeaderboardReadTaskC::Step>, &vos::GuestEntry<&OnlineTask::Update>,
                 &vos::GuestEntry<&LeaderboardReadTaskC::Complete>, &vos::GuestEntry<&OnlineTask::OnError>,
                 &vos::GuestEntry<&LeaderboardReadTaskC::OnResults>);
// Indexes 5, 6 and 7 are the slots that Step and Complete call, so the order must not change.
VOS_GUEST_VTABLE(kLeaderboardListTaskVTable, &vos::GuestEntry<&LeaderboardListTask::DeletingDestructor>,
                 &vos::GuestEntry<&LeaderboardListTask::Step>, &vos::GuestEntry<&OnlineTask::Update>,
                 &vos::GuestEntry<&LeaderboardListTask::Complete>, &vos::GuestEntry<&OnlineTask::OnError>,
                 &vos::GuestEntry<&LeaderboardListTask::GetPlayerIds>,
                 &vos::GuestEntry<&LeaderboardListTask::OnResults>,
                 &vos::GuestEntry<&LeaderboardListTask::Finished>);

}  // namespace ozu
