// The general leaderboard reads the cache builds on: the friends-list read (an enumeration of a player's friends)
// and the statistics read of a list of players over several views, at most five views per request. Each hands
// what it read to a result operation that the code using it supplies; without results that operation is called
// once with none, so the user always learns that the read ended.
#pragma once

#include <cstddef>
#include <cstdint>

#include "online/online_tasks.h"
#include "vos/profile/leaderboard_store.h"

namespace ozu {

constexpr int32_t kFriendsReadLimit = 100;
constexpr int32_t kListTaskPlayers = 101;
constexpr int32_t kListTaskViewsPerRequest = 5;

using StatsSpecRecord = vos::system::xam::StatsSpec;
using StatsResultsRecord = vos::system::xam::StatsResults;
using StatsViewRecord = vos::system::xam::StatsView;
using StatsRowRecord = vos::system::xam::StatsRow;
using FriendRecord = vos::system::xam::FriendRecord;

// Slot 5: OnResults (friend records or 0, count).
struct LeaderboardReadTaskC {
  /* 0x00 */ OnlineTask base;
  /* 0x40 */ be<int32_t> player;
  /* 0x44 */ be<uint32_t> enumerator;  // kNoHandle when none
  /* 0x48 */ be<uint32_t> buffer;
  /* 0x4C */ uint8_t results_delivered;
  /* 0x4D */ uint8_t pad_4d[3];

  static LeaderboardReadTaskC* Construct(LeaderboardReadTaskC* self, uint32_t vtable, int32_t player);
  static uint32_t DeletingDestructor(LeaderboardReadTaskC* self, uint32_t flags);
  static uint8_t Step(vos::PPCContext& ctx, LeaderboardReadTaskC* self);
  static void Complete(vos::PPCContext& ctx, LeaderboardReadTaskC* self);
  static void OnResults(LeaderboardReadTaskC* self, uint32_t friends, uint32_t count);  // nothing
};
static_assert(offsetof(LeaderboardReadTaskC, player) == 64);
static_assert(offsetof(LeaderboardReadTaskC, enumerator) == 68);
static_assert(offsetof(LeaderboardReadTaskC, buffer) == 72);
static_assert(offsetof(LeaderboardReadTaskC, results_delivered) == 76);
static_assert(sizeof(LeaderboardReadTaskC) == 80);

// Slots 5 GetPlayerIds (ids, room) -> count, 6 OnResults (results or 0), 7 Finished (results delivered).
struct LeaderboardListTask {
  /* 0x000 */ OnlineTask base;
  /* 0x040 */ be<int32_t> spec_count;
  /* 0x044 */ be<uint32_t> specs;  // StatsSpecRecord[spec_count], owned
  /* 0x048 */ be<uint64_t> player_ids[kListTaskPlayers];
  /* 0x370 */ be<int32_t> id_count;
  /* 0x374 */ be<uint32_t> result_size;
  /* 0x378 */ be<uint32_t> enumerator;
  /* 0x37C */ be<uint32_t> buffer;
  /* 0x380 */ uint8_t results_delivered;
  /* 0x381 */ uint8_t request_running;
  /* 0x382 */ uint8_t pad_382[6];

  // The specs are allocated here (one per view id, no columns); a failed allocation leaves none, and the task
  // then ends without a request.
  static LeaderboardListTask* Construct(LeaderboardListTask* self, uint32_t vtable, const be<uint32_t>* view_ids,
                                        int32_t count);
  static uint32_t DeletingDestructor(LeaderboardListTask* self, uint32_t flags);
  static void Destruct(LeaderboardListTask* self);
  static uint8_t Step(vos::PPCContext& ctx, LeaderboardListTask* self);
  static void Complete(vos::PPCContext& ctx, LeaderboardListTask* self);
  static int32_t GetPlayerIds(LeaderboardListTask* self, uint32_t ids, int32_t room);  // 0
  static void OnResults(LeaderboardListTask* self, uint32_t results);                   // nothing
  static void Finished(LeaderboardListTask* self, uint8_t success);                      // nothing
};
static_assert(offsetof(LeaderboardListTask, spec_count) == 64);
static_assert(offsetof(LeaderboardListTask, specs) == 68);
static_assert(offsetof(LeaderboardListTask, player_ids) == 72);
static_assert(offsetof(LeaderboardListTask, id_count) == 880);
static_assert(offsetof(LeaderboardListTask, result_size) == 884);
static_assert(offsetof(LeaderboardListTask, enumerator) == 888);
static_assert(offsetof(LeaderboardListTask, buffer) == 892);
static_assert(offsetof(LeaderboardListTask, results_delivered) == 896);
static_assert(offsetof(LeaderboardListTask, request_running) == 897);
static_assert(sizeof(LeaderboardListTask) == 904);

extern vos::GuestVTable kLeaderboardReadTaskCVTable;
extern vos::GuestVTable kLeaderboardListTaskVTable;

}  // namespace ozu
