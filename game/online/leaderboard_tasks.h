// The leaderboard read tasks of worker A: rows by rank (A), rows around a player (B), a player's friends (C) and
// the statistics of a list of players over several views (the list task, five views a request). The code that
// uses a read derives from it and overrides its result hooks; each read reports once, with results or, from its
// completion, with none.
#pragma once

#include <cstddef>
#include <cstdint>

#include "online/online_tasks.h"

namespace ozu {

constexpr uint32_t kMaxFriendsRead = 100;
constexpr int32_t kMaxListPlayers = 101;
constexpr int32_t kViewsPerStatsRequest = 5;
constexpr uint32_t kStatsSpecBytes = 136;
constexpr uint32_t kResultBufferTooSmall = 122;

struct LeaderboardReadTaskA {
  /* 0x00 */ OnlineTask base;
  /* 0x40 */ be<uint32_t> view_id;
  /* 0x44 */ be<uint32_t> first_rank;  // counted from 1
  /* 0x48 */ be<uint32_t> row_count;
  /* 0x4C */ be<uint32_t> enumerator;
  /* 0x50 */ be<uint32_t> buffer;
  /* 0x54 */ uint8_t results_delivered;
  /* 0x55 */ uint8_t pad_55[3];

  static LeaderboardReadTaskA* Construct(LeaderboardReadTaskA* self, uint32_t view_id, uint32_t first_rank,
                                         uint32_t row_count);
  static uint32_t DeletingDestructor(LeaderboardReadTaskA* self, uint32_t flags);
  static uint8_t Step(vos::PPCContext& ctx, LeaderboardReadTaskA* self);
  static void Complete(vos::PPCContext& ctx, LeaderboardReadTaskA* self);
  static void OnResults(LeaderboardReadTaskA* self, uint32_t results);  // slot 5; nothing by default
};
static_assert(offsetof(LeaderboardReadTaskA, enumerator) == 76);
static_assert(offsetof(LeaderboardReadTaskA, results_delivered) == 84);
static_assert(sizeof(LeaderboardReadTaskA) == 88);

struct LeaderboardReadTaskB {
  /* 0x00 */ OnlineTask base;
  /* 0x40 */ be<uint32_t> view_id;
  /* 0x44 */ uint8_t pad_44[4];
  /* 0x48 */ be<uint64_t> pivot_player_id;
  /* 0x50 */ be<uint32_t> row_count;
  /* 0x54 */ be<uint32_t> enumerator;
  /* 0x58 */ be<uint32_t> buffer;
  /* 0x5C */ uint8_t results_delivered;
  /* 0x5D */ uint8_t pad_5d[3];

  static LeaderboardReadTaskB* Construct(LeaderboardReadTaskB* self, uint32_t view_id, uint64_t pivot_player_id,
                                         uint32_t row_count);
  static uint32_t DeletingDestructor(LeaderboardReadTaskB* self, uint32_t flags);
  static uint8_t Step(vos::PPCContext& ctx, LeaderboardReadTaskB* self);
  static void Complete(vos::PPCContext& ctx, LeaderboardReadTaskB* self);
  static void OnResults(LeaderboardReadTaskB* self, uint32_t results);
};
static_assert(offsetof(LeaderboardReadTaskB, pivot_player_id) == 72);
static_assert(offsetof(LeaderboardReadTaskB, enumerator) == 84);
static_assert(offsetof(LeaderboardReadTaskB, results_delivered) == 92);
static_assert(sizeof(LeaderboardReadTaskB) == 96);

struct LeaderboardReadTaskC {
  /* 0x00 */ OnlineTask base;
  /* 0x40 */ be<int32_t> player;
  /* 0x44 */ be<uint32_t> enumerator;
  /* 0x48 */ be<uint32_t> buffer;
  /* 0x4C */ uint8_t results_delivered;
  /* 0x4D */ uint8_t pad_4d[3];

  static LeaderboardReadTaskC* Construct(LeaderboardReadTaskC* self, int32_t player);
  static uint32_t DeletingDestructor(LeaderboardReadTaskC* self, uint32_t flags);
  static uint8_t Step(vos::PPCContext& ctx, LeaderboardReadTaskC* self);
  static void Complete(vos::PPCContext& ctx, LeaderboardReadTaskC* self);
  static void OnResults(LeaderboardReadTaskC* self, uint32_t records, uint32_t count);  // friend records
};
static_assert(sizeof(LeaderboardReadTaskC) == 80);

struct LeaderboardListTask {
  /* 0x000 */ OnlineTask base;
  /* 0x040 */ be<int32_t> spec_count;
  /* 0x044 */ be<uint32_t> specs;  // spec_count specs of kStatsSpecBytes, owned
  /* 0x048 */ be<uint64_t> player_ids[kMaxListPlayers];
  /* 0x370 */ be<int32_t> id_count;
  /* 0x374 */ be<uint32_t> result_size;
  /* 0x378 */ be<uint32_t> enumerator;
  /* 0x37C */ be<uint32_t> buffer;
  /* 0x380 */ uint8_t results_delivered;
  /* 0x381 */ uint8_t request_running;
  /* 0x382 */ uint8_t pad_382[6];

  // The views to read: `count` view ids at `view_ids`; the request array's allocation fails for an absurd count.
  static LeaderboardListTask* Construct(LeaderboardListTask* self, const be<uint32_t>* view_ids, int32_t count);
  static uint32_t DeletingDestructor(LeaderboardListTask* self, uint32_t flags);
  static uint8_t Step(vos::PPCContext& ctx, LeaderboardListTask* self);
  static void Complete(vos::PPCContext& ctx, LeaderboardListTask* self);
  static int32_t GetPlayerIds(LeaderboardListTask* self, uint32_t ids, int32_t max);  // slot 5; 0 by default
  static void OnResults(LeaderboardListTask* self, uint32_t results);                 // slot 6
  static void Finished(LeaderboardListTask* self, uint8_t success);                   // slot 7
};
static_assert(offsetof(LeaderboardListTask, player_ids) == 72);
static_assert(offsetof(LeaderboardListTask, id_count) == 880);
static_assert(offsetof(LeaderboardListTask, result_size) == 884);
static_assert(offsetof(LeaderboardListTask, enumerator) == 888);
static_assert(offsetof(LeaderboardListTask, buffer) == 892);
static_assert(offsetof(LeaderboardListTask, results_delivered) == 896);
static_assert(offsetof(LeaderboardListTask, request_running) == 897);
static_assert(sizeof(LeaderboardListTask) >= 898);

// The base tables; a deriving class copies one and puts its own hooks into slots 5 and up.
extern vos::GuestVTable kLeaderboardReadTaskAVTable;
extern vos::GuestVTable kLeaderboardReadTaskBVTable;
extern vos::GuestVTable kLeaderboardReadTaskCVTable;
extern vos::GuestVTable kLeaderboardListTaskVTable;

}  // namespace ozu
