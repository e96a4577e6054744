// The achievement tasks of worker B: the award (sends the requested achievements the player has not earned yet and
// marks them once the console accepted them) and the read (merges what the console holds into the player's
// record after a sign-in); and the round's award, which posts the first.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "online/online_tasks.h"

namespace ozu {

constexpr int32_t kTitleAchievements = 12;
// Achievement id (1..12) -> bit of a player's achievement mask.
constexpr std::array<int32_t, kTitleAchievements + 1> kAchievementBits = {-1, 4, 7, 5, 8, 0, 6, 1, 9, 10, 11, 2, 3};
constexpr uint32_t kAchievementAchievedFlag = 0x20000;
constexpr uint32_t kAchievementRecordBytes = 36;

struct AchievementEntry {
  /* 0x00 */ be<uint32_t> user_index;
  /* 0x04 */ be<uint32_t> achievement_id;
};
static_assert(sizeof(AchievementEntry) == 8);

struct AchievementAwardTask {
  /* 0x00 */ OnlineTask base;
  /* 0x40 */ be<int32_t> player;
  /* 0x44 */ uint8_t pad_44[4];
  /* 0x48 */ be<uint64_t> player_id;  // the player's id when the task was made
  /* 0x50 */ be<int32_t> entry_count;
  /* 0x54 */ be<uint32_t> requested;  // achievement bits
  /* 0x58 */ AchievementEntry entries[kTitleAchievements];

  static AchievementAwardTask* Construct(AchievementAwardTask* self, int32_t player, uint32_t requested);
  static uint8_t Step(AchievementAwardTask* self);
  static void AddIfNew(AchievementAwardTask* self, int32_t player, uint32_t requested, uint32_t bit, uint32_t id);
  static void OnError(AchievementAwardTask* self, int32_t code);
};
static_assert(offsetof(AchievementAwardTask, player_id) == 72);
static_assert(offsetof(AchievementAwardTask, entry_count) == 80);
static_assert(offsetof(AchievementAwardTask, requested) == 84);
static_assert(offsetof(AchievementAwardTask, entries) == 88);
static_assert(sizeof(AchievementAwardTask) == 184);

struct AchievementReadTask {
  /* 0x00 */ OnlineTask base;
  /* 0x40 */ be<int32_t> player;
  /* 0x44 */ uint8_t pad_44[4];
  /* 0x48 */ be<uint64_t> player_id;
  /* 0x50 */ be<uint32_t> enumerator;  // kNoHandle when none
  /* 0x54 */ be<uint32_t> buffer;
  /* 0x58 */ uint8_t results_delivered;
  /* 0x59 */ uint8_t pad_59[7];

  static AchievementReadTask* Construct(AchievementReadTask* self, int32_t player);
  static uint32_t DeletingDestructor(AchievementReadTask* self, uint32_t flags);
  static uint8_t Step(AchievementReadTask* self);
  static void Complete(vos::PPCContext& ctx, AchievementReadTask* self);
  // Slot 5: the records read (none: an empty read).
  static void OnResults(AchievementReadTask* self, uint32_t records, uint32_t count);
};
static_assert(offsetof(AchievementReadTask, player_id) == 72);
static_assert(offsetof(AchievementReadTask, enumerator) == 80);
static_assert(offsetof(AchievementReadTask, buffer) == 84);
static_assert(offsetof(AchievementReadTask, results_delivered) == 88);
static_assert(sizeof(AchievementReadTask) == 96);

// The last award's failure (cleared by every new award task); the profile prompt offers a retry.
extern vos::GuestGlobal<uint8_t> g_achievement_write_failed;
extern vos::GuestGlobal<be<int32_t>> g_achievement_write_failed_player;

constexpr uint32_t kCueAchievement = 36;

// The award of a player record's round: each mask once per record and round, the cue and the submission unless
// the options (entities/game_events.h) leave them out. The play field and core reach it through AnnounceAward.
void AwardAchievement(int32_t index, uint32_t mask, uint32_t options);

struct AchievementTask {
  // Posts an award of the mask's achievements for the player to worker B (nothing in a lobby game or for mask 0).
  static void Post(int32_t player, uint32_t mask);
};

}  // namespace ozu
