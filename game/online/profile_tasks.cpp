/*
 * Moves a player's slot between the console profile and the game's slot table, by two step
 * machines that worker B runs. The request functions allocate a task in guest memory, construct it
 * and post it; from then on the worker calls its Step until that answers 0. A read asks for the
 * title's own setting first, copies and checks it, and turns to the console's movement preference
 * when that record is not usable. A write sends the live slot in one request. Errors are left in
 * globals: a result per player for reads, a single flag and player number for writes.
 */
#include "online/profile_tasks.h"

#include <cmath>
#include <cstring>
#include <string>

#include <fmt/format.h>

#include "online/achievement_tasks.h"
#include "state/game_flow.h"
#include "state/online_players.h"
#include "vos/logging/log.h"
#include "vos/memory/guest_heap.h"
#include "vos/ppc/guest_call.h"
#include "vos/profile/console_users.h"

namespace ozu {

namespace xam = vos::system::xam;
namespace k = vos::kernel;

VOS_GUEST_TEXT(kProfileReadTaskLabel, "ProfileReadTask");
VOS_GUEST_TEXT(kProfileWriteTaskLabel, "ProfileWriteTask");
// Declared ahead because Construct stores the table's address, while the table itself, at the end,
// names the functions defined in between.
extern vos::GuestVTable kProfileReadTaskVTable;
extern vos::GuestVTable kProfileWriteTaskVTable;

namespace {
// The option bits a loaded slot may hold. A new option has to be added here too, or the check
// after loading resets the flags of every player who uses it.
constexpr uint32_t kAllOptionFlags = kOptionMoveRightStick | kOptionAimRightStick | kOptionBombShoulders;
// One bit per mode: six modes give (1 << 6) - 1 = 0x3F.
constexpr uint32_t kAllModeBits = (1u << kProfileModes) - 1;

// The unsigned cast tests both ends at once: -1 becomes 0xFFFFFFFF and fails like a number that is
// too high.
bool IsPlayer(int32_t player) { return uint32_t(player) < uint32_t(kPlayerSlots); }
}  // namespace

// The two allocations are tested separately: when one gives 0, that task is left out and the other
// is still posted.
void RequestProfileRead(int32_t player) {
  if (uint32_t read = vos::GuestNew(sizeof(ProfileReadTask)))
    TaskWorker::PostB(&ProfileReadTask::Construct(vos::GuestToHost<ProfileReadTask>(read), player)->base);
  if (uint32_t achievements = vos::GuestNew(sizeof(AchievementReadTask)))
    TaskWorker::PostB(
        &AchievementReadTask::Construct(vos::GuestToHost<AchievementReadTask>(achievements), player)->base);
}

void RequestProfileWrite(int32_t player) {
  if (uint32_t write = vos::GuestNew(sizeof(ProfileWriteTask))) {
    OnlineTask* task = &ProfileWriteTask::Construct(vos::GuestToHost<ProfileWriteTask>(write), player)->base;
    TaskWorker::PostB(task);
    // Counted after posting, as CountAsSave expects; the count lasts until the task is deleted.
    CountAsSave(task, SaveKind::kOptionsSlot);
  }
}

// ---- The profile read ----

namespace {
// The path is only for the log. When the player has no id or the store names no file, the
// setting's number in eight hex digits stands in for it.
std::string SlotFileName(int32_t player) {
  uint64_t id = 0;
  std::filesystem::path path;
  if (xam::ConsoleUsers::Get().GetPlayerId(player, &id) == 0)
    path = xam::ProfileSettingsStore::Get().FileOf(id, kTitleSlotSetting);
  return path.empty() ? fmt::format("{:08X}", kTitleSlotSetting) : path.string();
}
// Only logs; the caller puts the fallback in place.
void ReportDamaged(int32_t player, const std::string& field, const std::string& value, const char* range,
                   const std::string& fallback) {
  vos::logging::Core()->warn("Profile setting file {}: {} ({}) is not {}; {} is used", SlotFileName(player), field,
                             value, range, fallback);
}
// Both bounds are allowed, NaN and the infinities are not: 1.5 is reported and becomes 1. The
// range in the message is plain text and has to be kept in step with kVolumeLow and kVolumeHigh.
void CheckVolume(int32_t player, const char* field, be<float>& volume) {
  const float v = volume;
  if (std::isfinite(v) && v >= kVolumeLow && v <= kVolumeHigh) return;
  ReportDamaged(player, field, fmt::format("{}", v), "a volume from 0 to 1", "1");
  volume = 1.0f;
}
// One bit outside `allowed` rejects the whole mask, since the other bits are then doubtful too.
// With 0x3F allowed, 0x05 stays, but 0x41 leaves 0x40 after the masking and is replaced by the
// fallback.
void CheckMask(int32_t player, const char* field, be<uint32_t>& mask, uint32_t allowed, uint32_t fallback) {
  if (!(uint32_t(mask) & ~allowed)) return;
  ReportDamaged(player, field, fmt::format("0x{:08X}", uint32_t(mask)), fmt::format("made of the bits 0x{:X}",
                allowed).c_str(), fmt::format("0x{:X}", fallback));
  mask = fallback;
}
}  // namespace

// A slot read back holds only what the game itself could have put there: the options screen's choices, the unlock
// and badge bits of the six modes, and progress the game clamps to the unlock limit. A damaged value is named and
// takes what a new slot has, so the rest of the player's slot is kept.
void CheckLoadedSlot(int32_t player) {
  PlayerSlot& slot = *PlayerSlots::Get(player);
  // CheckMask changes a be<uint32_t> in place, so the field passes through a local and is stored
  // back. The two masks below do the same.
  be<uint32_t> flags = slot.option_flags;
  CheckMask(player, "option_flags", flags, kAllOptionFlags, kResetOptionFlags);
  slot.option_flags = flags;
  CheckVolume(player, "sfx_volume", slot.sfx_volume);
  CheckVolume(player, "music_volume", slot.music_volume);
  if (uint32_t(int32_t(slot.display_option)) > 1u) {
    ReportDamaged(player, "display_option", std::to_string(int32_t(slot.display_option)), "0 or 1", "0");
    slot.display_option = 0;
  }
  be<uint32_t> unlocked = slot.unlock_mask;
  CheckMask(player, "unlock_mask", unlocked, kAllModeBits, kResetUnlockMask);
  slot.unlock_mask = unlocked;
  // A record beyond the limit is not clamped to it but starts again: with a limit of 50, a stored
  // 51 becomes 0, and so does -1.
  const int32_t limit = GameFlow::GetLimitVariable();
  for (int32_t i = 0; i < kProfileModes; ++i) {
    const int32_t record = slot.mode_records[i];
    if (record >= 0 && record <= limit) continue;
    ReportDamaged(player, fmt::format("mode_records[{}]", i), std::to_string(record),
                  fmt::format("a progress from 0 to {}", limit).c_str(), "0");
    slot.mode_records[i] = 0;
  }
  be<uint32_t> badges = slot.badges;
  CheckMask(player, "badges", badges, kAllModeBits, 0);
  slot.badges = badges;
}

// The buffer is not allocated until the first step, so a task deleted before it ran has nothing
// extra to free.
ProfileReadTask* ProfileReadTask::Construct(ProfileReadTask* self, int32_t player) {
  OnlineTask::Construct(&self->base, kProfileReadTaskVTable.guest(), kProfileReadTaskLabel.guest());
  self->player = player;
  self->setting_id = kTitleSlotSetting;
  self->buffer_size = kProfileReadBufferSize;
  self->buffer = 0u;
  if (IsPlayer(player)) (*g_profile_read_result)[player] = 0u;
  return self;
}

// The buffer is an allocation of its own and has to go before the base destructor, which may free
// the task that holds its address.
uint32_t ProfileReadTask::DeletingDestructor(ProfileReadTask* self, uint32_t flags) {
  if (self->buffer) vos::GuestDelete(self->buffer);
  self->buffer = 0u;
  return OnlineTask::DeletingDestructor(&self->base, flags);
}

namespace {
// Starts the read of the task's setting into its buffer; true when it runs.
bool StartSettingRead(ProfileReadTask* self) {
  uint32_t result = k::XamUserReadProfileSettings(0, uint32_t(int32_t(self->player)), 1, &self->setting_id,
                                                  &self->buffer_size, self->buffer, &self->base.overlapped);
  // Only a pending request counts as started. Any other answer becomes the player's read result,
  // and the callers then end the task.
  if (result == kRequestPending) return true;
  if (IsPlayer(self->player)) (*g_profile_read_result)[self->player] = result;
  return false;
}
// The one record of a finished read, or null.
const xam::ProfileSettingRecord* SingleRecord(const ProfileReadTask* self) {
  // Needs a buffer that a read has filled. The record returned is a view, not a copy, so it must
  // not be used once the next read has been given the same buffer.
  const auto* result = vos::GuestToHost<xam::ProfileSettingsResult>(self->buffer);
  if (result->count != 1u || result->records == 0u) return nullptr;
  return vos::GuestToHost<xam::ProfileSettingRecord>(result->records);
}
}  // namespace

uint8_t ProfileReadTask::Step(ProfileReadTask* self) {
  const int32_t player = self->player;
  switch (int32_t(self->base.step)) {
    case 0:
      if (!self->buffer) self->buffer = vos::GuestNew(self->buffer_size);
      // Cleared again here, because an earlier read of the same player may have left its error
      // while this task was waiting.
      if (IsPlayer(player)) (*g_profile_read_result)[player] = 0u;
      if (!self->buffer || !StartSettingRead(self)) return 0;
      self->base.step = 1;
      return 1;
    case 1: {
      const xam::ProfileSettingRecord* r = SingleRecord(self);
      if (!r) return 0;
      // The size must match exactly, as the copy below takes sizeof(PlayerSlot) bytes. A record
      // that fails any of these tests is not copied in part; the task goes on to the movement
      // preference.
      if (r->setting_id == kTitleSlotSetting && r->source == xam::kSettingSourceTitle &&
          r->type == xam::kSettingTypeBinary && r->value_or_size == uint32_t(sizeof(PlayerSlot)) && r->data != 0u) {
        // The check works on the live slot, so it follows the copy, and the flag is set last, once
        // the values have been checked.
        std::memcpy(PlayerSlots::Get(player), vos::GuestToHost(r->data), sizeof(PlayerSlot));
        CheckLoadedSlot(player);
        PlayerSlots::SetFlagB(player);
        return 0;
      }
      if (r->source == xam::kSettingSourceDefault) PlayerSlots::SetFlagA(player);
      self->setting_id = kMovementPreferenceSetting;
      if (!StartSettingRead(self)) return 0;
      self->base.step = 2;
      return 1;
    }
    default: {
      const xam::ProfileSettingRecord* r = SingleRecord(self);
      // A preference of 1 replaces all the option flags, not just one bit; any other answer leaves
      // the slot as it was.
      if (r && r->setting_id == kMovementPreferenceSetting && r->type == xam::kSettingTypeInt32 &&
          r->value_or_size == 1u)
        PlayerSlots::Get(player)->option_flags = kOptionMoveRightStick;
      return 0;
    }
  }
}

void ProfileReadTask::OnError(ProfileReadTask* self, int32_t code) {
  if (code != 0 && IsPlayer(self->player)) (*g_profile_read_result)[self->player] = uint32_t(code);
}

// ---- The profile write ----

ProfileWriteTask* ProfileWriteTask::Construct(ProfileWriteTask* self, int32_t player) {
  // The source, type and size set here are the ones ProfileReadTask::Step demands, so a change to
  // either side has to be made in both.
  OnlineTask::Construct(&self->base, kProfileWriteTaskVTable.guest(), kProfileWriteTaskLabel.guest());
  self->player = player;
  std::memset(&self->setting, 0, sizeof(self->setting));
  self->setting.source = xam::kSettingSourceTitle;
  self->setting.user_index = uint32_t(player);
  self->setting.setting_id = kTitleSlotSetting;
  self->setting.type = xam::kSettingTypeBinary;
  self->setting.value_or_size = uint32_t(sizeof(PlayerSlot));
  // The slot itself, not a copy: the request sends what the slot holds when it starts.
  self->setting.data = vos::HostToGuest(PlayerSlots::Get(player));
  *g_profile_write_failed = 0;
  *g_profile_write_failed_player = -1;
  return self;
}

uint8_t ProfileWriteTask::Step(ProfileWriteTask* self) {
  if (self->base.step == 0) {
    uint32_t result =
        k::XamUserWriteProfileSettings(uint32_t(int32_t(self->player)), 1, &self->setting, &self->base.overlapped);
    // A refused request has nothing to poll, so the error is reported from here.
    if (result != kRequestPending) {
      OnError(self, int32_t(result));
      return 0;
    }
    self->base.step = 1;
    return 1;
  }
  PlayerSlots::SetFlagB(self->player);
  return 0;
}

void ProfileWriteTask::OnError(ProfileWriteTask* self, int32_t code) {
  // A request refused at its start answers a positive system error (no such user, a bad parameter): the slot was
  // not saved either, so any error counts.
  if (code == 0) return;
  *g_profile_write_failed = 1;
  *g_profile_write_failed_player = int32_t(self->player);
}

VOS_GUEST_FUNCTION_NAMED("PlayerSlots::RequestProfileRead", RequestProfileRead);
VOS_GUEST_FUNCTION_NAMED("PlayerSlots::RequestProfileWrite", RequestProfileWrite);
VOS_GUEST_FUNCTION(CheckLoadedSlot);
VOS_GUEST_FUNCTION(ProfileReadTask::Construct);
VOS_GUEST_FUNCTION(ProfileReadTask::DeletingDestructor);
VOS_GUEST_FUNCTION(ProfileReadTask::Step);
VOS_GUEST_FUNCTION(ProfileReadTask::OnError);
VOS_GUEST_FUNCTION(ProfileWriteTask::Construct);
VOS_GUEST_FUNCTION(ProfileWriteTask::Step);
VOS_GUEST_FUNCTION(ProfileWriteTask::OnError);

// The entries follow the order of TaskSlot, from the deleting destructor to OnError.
VOS_GUEST_VTABLE(kProfileReadTaskVTable, &vos::GuestEntry<&ProfileReadTask::DeletingDestructor>,
                 &vos::GuestEntry<&ProfileReadTask::Step>, &vos::GuestEntry<&OnlineTask::Update>,
                 &vos::GuestEntry<&OnlineTask::Complete>, &vos::GuestEntry<&ProfileReadTask::OnError>);
// The base destructor is enough here: the setting record lies inside the task, and its data
// belongs to the slot table.
VOS_GUEST_VTABLE(kProfileWriteTaskVTable, &vos::GuestEntry<&OnlineTask::DeletingDestructor>,
                 &vos::GuestEntry<&ProfileWriteTask::Step>, &vos::GuestEntry<&OnlineTask::Update>,
                 &vos::GuestEntry<&OnlineTask::Complete>, &vos::GuestEntry<&ProfileWriteTask::OnError>);

}  // namespace ozu
