/*
 * Awards achievements to a player and keeps the per-player mask of what the console already holds.
 * AwardAchievement sets the round's bit and has AchievementTask::Post hand an AchievementAwardTask
 * to the worker; the read task fills the same online mask from an enumeration. Both tasks run in
 * two passes of Step: pass 0 starts an overlapped request and returns 1, the next one uses the
 * outcome and returns 0. Both also note the player id at construction and compare it before
 * touching the record, since another player may hold the controller by then.
 */
#include "online/achievement_tasks.h"

#include "cue/cue_playback.h"
#include "entities/game_events.h"
#include "sound/common/guest_virtual.h"
#include "state/game_object.h"
#include "state/online_players.h"
#include "vos/memory/guest_heap.h"
#include "vos/ppc/guest_call.h"
#include "vos/profile/online_requests.h"

namespace ozu {

namespace k = vos::kernel;

VOS_GUEST_GLOBAL(uint8_t, g_achievement_write_failed);
// Holds -1 from the making of an award task until OnError records a player.
VOS_GUEST_GLOBAL(be<int32_t>, g_achievement_write_failed_player);
VOS_GUEST_TEXT(kAchievementAwardTaskLabel, "AchievementAwardTask");
VOS_GUEST_TEXT(kAchievementReadTaskLabel, "AchievementReadTask");
// Declared ahead because the constructors need the tables' addresses, while the tables at the end
// need the methods.
extern vos::GuestVTable kAchievementAwardTaskVTable;
extern vos::GuestVTable kAchievementReadTaskVTable;

namespace {
// (bit, achievement id) in the order the award lists them.
constexpr uint32_t kAwardOrder[kTitleAchievements][2] = {{1, 5},    {2, 7},    {4, 11},  {8, 12},
                                                         {16, 1},   {32, 3},   {64, 6},  {128, 2},
                                                         {256, 4},  {512, 8},  {1024, 9}, {2048, 10}};
}  // namespace

// ---- The award ----

void AwardAchievement(int32_t index, uint32_t mask, uint32_t options) {
  // The index comes from the caller, so it is checked against both the live record count and the
  // fixed player limit before it selects a record.
  GameObject& game = *g_game_object;
  if (game.rules.multiplayer || index < 0 || index >= game.record_count || index >= kMaxPlayers) return;
  PlayerRecord& record = game.records[index];
  // One common bit is enough to stop: with bit 1 set, a mask of 3 adds nothing.
  if (record.achievement_bits & mask) return;
  record.achievement_bits = record.achievement_bits | mask;
  int32_t slot = record.slot_a;
  // A record without a valid slot is credited to user 0.
  int32_t user = slot >= 0 && slot < kMaxPlayers ? int32_t(game.slots[slot].user) : 0;
  // Already held online: the round's bit stays set, but there is neither cue nor submission.
  if (OnlineServices::GetPlayerRecord(user)->achievements_online & mask) return;
  if (!(options & kAwardNoCue)) PlaySoundCue(kCueAchievement);
  // Sends all bits of the round, not just this mask, so an award whose earlier write failed goes
  // out again; AddIfNew drops those the console already has.
  if (!(options & kAwardNoSubmit)) AchievementTask::Post(user, record.achievement_bits);
}


AchievementAwardTask* AchievementAwardTask::Construct(AchievementAwardTask* self, int32_t player, uint32_t requested) {
  OnlineTask::Construct(&self->base, kAchievementAwardTaskVTable.guest(), kAchievementAwardTaskLabel.guest());
  self->player = player;
  self->entry_count = 0;
  self->requested = requested;
  *g_achievement_write_failed = 0;
  *g_achievement_write_failed_player = -1;
  // Step compares this with the record's id at the end, to notice a change of player during the
  // write.
  self->player_id = uint64_t(OnlineServices::GetPlayerRecord(player)->player_id);
  return self;
}

// Appends one entry if its bit was requested and is not yet online. The count check comes first
// and keeps the write inside the fixed array.
void AchievementAwardTask::AddIfNew(AchievementAwardTask* self, int32_t player, uint32_t requested, uint32_t bit,
                                    uint32_t id) {
  int32_t n = self->entry_count;
  if (n >= kTitleAchievements) return;
  const OnlinePlayerRecord* rec = OnlineServices::GetPlayerRecord(player);
  if (!(requested & bit) || (rec->achievements_online & bit)) return;
  self->entries[n].user_index = uint32_t(player);
  self->entries[n].achievement_id = id;
  self->entry_count = n + 1;
}

// Pass 0 builds the list and starts the write; the later pass marks the requested bits as held
// online. The entries and the overlapped block lie inside the task, so it must stay alive while
// the request is pending.
uint8_t AchievementAwardTask::Step(AchievementAwardTask* self) {
  if (self->base.step == 0) {
    for (const auto& [bit, id] : kAwardOrder) AddIfNew(self, self->player, self->requested, bit, id);
    if (self->entry_count <= 0) return 0;  // everything asked for is earned already
    uint32_t result = k::WriteAchievementsRequest(uint32_t(int32_t(self->entry_count)),
                                                  vos::HostToGuest(self->entries), &self->base.overlapped);
    // Only a pending request leads to a second pass; with any other result the online mask stays
    // as it was.
    if (result != kRequestPending) {
      OnError(self, int32_t(result));
      return 0;
    }
    self->base.step = 1;
    return 1;
  }
  OnlinePlayerRecord* rec = OnlineServices::GetPlayerRecord(self->player);
  // Another player on the controller meanwhile: the award was theirs, not this record's.
  if (uint64_t(rec->player_id) == uint64_t(self->player_id))
    rec->achievements_online = rec->achievements_online | uint32_t(self->requested);
  return 0;
}

// Records negative codes only; zero and positive ones leave both failure globals untouched.
void AchievementAwardTask::OnError(AchievementAwardTask* self, int32_t code) {
  if (code >= 0) return;
  *g_achievement_write_failed = 1;
  *g_achievement_write_failed_player = int32_t(self->player);
}

void AchievementTask::Post(int32_t player, uint32_t mask) {
  if (g_game_object->rules.multiplayer || mask == 0) return;
  // When the allocation fails nothing is posted, and the online mask does not change.
  if (uint32_t address = vos::GuestNew(sizeof(AchievementAwardTask))) {
    OnlineTask* task =
        &AchievementAwardTask::Construct(vos::GuestToHost<AchievementAwardTask>(address), player, mask)->base;
    TaskWorker::PostB(task);
    CountAsSave(task, SaveKind::kAwards);
  }
}

// ---- The read ----

AchievementReadTask* AchievementReadTask::Construct(AchievementReadTask* self, int32_t player) {
  OnlineTask::Construct(&self->base, kAchievementReadTaskVTable.guest(), kAchievementReadTaskLabel.guest());
  self->player = player;
  self->player_id = uint64_t(OnlineServices::GetPlayerRecord(player)->player_id);
  // kNoHandle and the null buffer tell Complete and the destructor that there is nothing to
  // release yet.
  self->enumerator = kNoHandle;
  self->buffer = 0u;
  self->results_delivered = 0;
  return self;
}

// Frees the buffer while the task's fields are still valid, then leaves the rest to the base
// destructor.
uint32_t AchievementReadTask::DeletingDestructor(AchievementReadTask* self, uint32_t flags) {
  if (self->buffer) vos::GuestDelete(self->buffer);
  self->buffer = 0u;
  return OnlineTask::DeletingDestructor(&self->base, flags);
}

// Pass 0 creates the enumerator, which reports the buffer size it needs, and starts the read into
// that buffer. An early return needs no cleanup here: Complete closes the handle and the
// destructor frees the buffer.
uint8_t AchievementReadTask::Step(AchievementReadTask* self) {
  if (self->base.step == 0) {
    be<uint32_t> size{};
    be<uint32_t> enumerator{kNoHandle};
    if (k::CreateAchievementEnumeratorWrapper(0, uint32_t(int32_t(self->player)), 0, 0, 0, kTitleAchievements, &size,
                                              &enumerator) != 0)
      return 0;
    // Stored before the allocation is tried, so the handle is still closed if that fails.
    self->enumerator = uint32_t(enumerator);
    self->buffer = vos::GuestNew(size);
    if (!self->buffer) return 0;
    if (k::EnumerateWrapper(self->enumerator, self->buffer, size, nullptr, &self->base.overlapped) != kRequestPending)
      return 0;
    self->base.step = 1;
    return 1;
  }
  const OnlinePlayerRecord* rec = OnlineServices::GetPlayerRecord(self->player);
  // For a different player the results are dropped and results_delivered stays 0, which makes
  // Complete report an empty read.
  if (uint64_t(rec->player_id) == uint64_t(self->player_id)) {
    self->results_delivered = 1;
    // The finished request's result is the number of records read.
    OnResults(self, self->buffer, self->base.overlapped.result);
  }
  return 0;
}

// Turns the achieved records into mask bits. Each record is 36 bytes, big-endian, with the id at
// offset 0 and the flags at 32. An achieved id 11 maps to bit 2 and adds 4 to the mask.
void AchievementReadTask::OnResults(AchievementReadTask* self, uint32_t records, uint32_t count) {
  if (!records) return;
  uint32_t mask = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* record = vos::GuestToHost<uint8_t>(records + i * kAchievementRecordBytes);
    uint32_t id = vos::LoadBE<uint32_t>(record);
    uint32_t flags = vos::LoadBE<uint32_t>(record + 32);
    // The range check protects the table lookup, whose entry 0 is -1 and no valid shift.
    if ((flags & kAchievementAchievedFlag) && id >= 1 && id <= uint32_t(kTitleAchievements))
      mask |= 1u << kAchievementBits[id];
  }
  OnlinePlayerRecord* rec = OnlineServices::GetPlayerRecord(self->player);
  // Merged with OR, so a bit set by an award in the meantime is not lost.
  rec->achievements_online = rec->achievements_online | mask;
}

void AchievementReadTask::Complete(vos::PPCContext& ctx, AchievementReadTask* self) {
  if (self->enumerator != kNoHandle) {
    // The handle is passed on for closing and then forgotten, so a second call cannot post it
    // again.
    HandleCloser::Post(self->enumerator);
    self->enumerator = kNoHandle;
  }
  // Slot 5 runs exactly once per completed task: here with no records if Step never delivered any.
  if (!self->results_delivered) CallVirtual(ctx, vos::HostToGuest(self), TaskSlot::kHook5, 0u, 0u);
}

VOS_GUEST_FUNCTION(AwardAchievement);
VOS_GUEST_FUNCTION(AchievementAwardTask::Construct);
VOS_GUEST_FUNCTION(AchievementAwardTask::Step);
VOS_GUEST_FUNCTION(AchievementAwardTask::AddIfNew);
VOS_GUEST_FUNCTION(AchievementAwardTask::OnError);
VOS_GUEST_FUNCTION(AchievementTask::Post);
VOS_GUEST_FUNCTION(AchievementReadTask::Construct);
VOS_GUEST_FUNCTION(AchievementReadTask::DeletingDestructor);
VOS_GUEST_FUNCTION(AchievementReadTask::Step);
VOS_GUEST_FUNCTION(AchievementReadTask::OnResults);
VOS_GUEST_FUNCTION(AchievementReadTask::Complete);

// Slot order is fixed by the base class: destructor, Step, Update, Complete, OnError.
VOS_GUEST_VTABLE(kAchievementAwardTaskVTable, &vos::GuestEntry<&OnlineTask::DeletingDestructor>,
                 &vos::GuestEntry<&AchievementAwardTask::Step>, &vos::GuestEntry<&OnlineTask::Update>,
                 &vos::GuestEntry<&OnlineTask::Complete>, &vos::GuestEntry<&AchievementAwardTask::OnError>);
// Adds slot 5, the hook that Complete calls through the table.
VOS_GUEST_VTABLE(kAchievementReadTaskVTable, &vos::GuestEntry<&AchievementReadTask::DeletingDestructor>,
                 &vos::GuestEntry<&AchievementReadTask::Step>, &vos::GuestEntry<&OnlineTask::Update>,
                 &vos::GuestEntry<&AchievementReadTask::Complete>, &vos::GuestEntry<&OnlineTask::OnError>,
                 &vos::GuestEntry<&AchievementReadTask::OnResults>);

namespace {
// The constant exists for its initializer, which installs the award handler during static
// initialization.
const bool kAwardInstalled = g_award_hook.Install(&AwardAchievement);
}  // namespace

}  // namespace ozu
