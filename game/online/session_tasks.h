// The session of a game and its statistics, on task worker A: the start task (players, contexts, create, join,
// start), the statistics write at game over (the final score into the mode's leaderboard view, only for a started
// online one-player session and only when it beats the best already sent) and the end task (ended and deleted
// whatever went wrong before, then the record reset).
#pragma once

#include <cstddef>
#include <cstdint>

#include "online/online_tasks.h"

namespace ozu {

constexpr uint32_t kScoreProperty = 0x20000001;
constexpr uint8_t kPropertyTypeInt64 = 2;
constexpr uint32_t kSessionFlagsOnline = 0x706;
constexpr uint32_t kContextGameType = 0;
constexpr uint32_t kContextPresence = 0x8001;
constexpr uint32_t kContextA = 0x800A;
constexpr uint32_t kContextB = 0x800B;

struct SessionPlayer {
  /* 0x00 */ be<int32_t> player_index;  // -1 when empty
  /* 0x04 */ uint8_t spare[4];
  /* 0x08 */ be<uint64_t> player_id;
};
static_assert(sizeof(SessionPlayer) == 16);

struct SessionRecord {
  /* 0x00 */ be<uint32_t> handle;  // kNoHandle when none
  /* 0x04 */ be<int32_t> player_count;
  /* 0x08 */ SessionPlayer players[4];
  /* 0x48 */ uint8_t started;
  /* 0x49 */ uint8_t online;  // statistics may be written
  /* 0x4A */ uint8_t pad_4a[6];

  static void Reset(SessionRecord* self);
};
static_assert(offsetof(SessionRecord, players) == 8);
static_assert(offsetof(SessionRecord, started) == 72);
static_assert(offsetof(SessionRecord, online) == 73);
static_assert(sizeof(SessionRecord) == 80);

extern vos::GuestGlobal<SessionRecord> g_online_session;

struct SessionStartTask {
  /* 0x00 */ OnlineTask base;
  /* 0x40 */ be<uint32_t> session;
  /* 0x44 */ be<int32_t> candidates[4];  // -1 for none
  /* 0x54 */ uint8_t online;
  /* 0x55 */ uint8_t context_mode;  // taken on the main thread for the worker's context calls
  /* 0x56 */ uint8_t lobby_game;
  /* 0x57 */ uint8_t pad_57;
  /* 0x58 */ be<uint64_t> nonce;
  /* 0x60 */ uint8_t session_info[60];
  /* 0x9C */ be<uint32_t> join_indices[4];
  /* 0xAC */ be<uint32_t> private_flags[4];
  /* 0xBC */ uint8_t pad_bc[4];

  // Lists the game user and then the game's other players (distinct, at most four) and posts the start.
  static uint8_t Post(int32_t first_player, uint8_t online);
  static SessionStartTask* Construct(SessionStartTask* self, SessionRecord* session, const be<int32_t>* candidates,
                                     uint8_t online);
  static uint8_t Step(SessionStartTask* self);
};
static_assert(offsetof(SessionStartTask, online) == 84);
static_assert(offsetof(SessionStartTask, nonce) == 88);
static_assert(offsetof(SessionStartTask, session_info) == 96);
static_assert(offsetof(SessionStartTask, join_indices) == 156);
static_assert(offsetof(SessionStartTask, private_flags) == 172);
static_assert(sizeof(SessionStartTask) == 192);

struct SessionEndTask {
  /* 0x00 */ OnlineTask base;
  /* 0x40 */ be<uint32_t> session;

  // The word is not read (callers pass the game user).
  static void Post(int32_t unused);
  static SessionEndTask* Construct(SessionEndTask* self, SessionRecord* session);
  static uint8_t Step(SessionEndTask* self);
  static void Complete(SessionEndTask* self);
};
static_assert(sizeof(SessionEndTask) == 68);

struct StatsProperty {
  /* 0x00 */ be<uint32_t> property_id;
  /* 0x04 */ uint8_t pad_04[4];
  /* 0x08 */ uint8_t type;
  /* 0x09 */ uint8_t pad_09[7];
  /* 0x10 */ be<int64_t> value;
};
static_assert(sizeof(StatsProperty) == 24);

struct StatsView {
  /* 0x00 */ be<uint32_t> view_id;
  /* 0x04 */ be<uint32_t> property_count;
  /* 0x08 */ be<uint32_t> properties;
};
static_assert(sizeof(StatsView) == 12);

struct SessionWriteStatsTask {
  /* 0x00 */ OnlineTask base;
  /* 0x40 */ be<uint32_t> session;
  /* 0x44 */ uint8_t pad_44[4];
  /* 0x48 */ StatsProperty property;
  /* 0x60 */ StatsView view;
  /* 0x6C */ uint8_t pad_6c[4];

  // At game over: the final score into the current mode's view (nothing for a mode outside 0..5).
  static void Post(int32_t unused, int64_t value);
  static SessionWriteStatsTask* Construct(SessionWriteStatsTask* self, SessionRecord* session, uint32_t view_id,
                                          int64_t value);
  static uint8_t Step(SessionWriteStatsTask* self);
  static void OnError(SessionWriteStatsTask* self, int32_t code);
};
static_assert(offsetof(SessionWriteStatsTask, property) == 72);
static_assert(offsetof(SessionWriteStatsTask, property) + offsetof(StatsProperty, type) == 80);
static_assert(offsetof(SessionWriteStatsTask, property) + offsetof(StatsProperty, value) == 88);
static_assert(offsetof(SessionWriteStatsTask, view) == 96);
static_assert(sizeof(SessionWriteStatsTask) == 112);

// The last statistics write's failure (cleared by every new write task).
extern vos::GuestGlobal<uint8_t> g_stats_write_failed;
extern vos::GuestGlobal<be<int32_t>> g_stats_write_failed_player;

// The leaderboard view of a game mode: the mode itself for 0..5, else -1.
int32_t ModeViewId(int32_t mode);

}  // namespace ozu
