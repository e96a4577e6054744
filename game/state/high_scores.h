// The local result tables: one per game mode for one-player games and one per mode for lobby games. Each keeps
// the latest result, the best result and the eight latest results above zero.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;

constexpr uint32_t kHighScoreNameBytes = 72;
// Default entries name themselves through a shorter limit.
constexpr uint32_t kHighScoreDefaultNameBytes = 16;

struct HighScoreEntry {
  /* 0x00 */ be<int64_t> score;
  /* 0x08 */ be<int32_t> value;  // the multiplier reached; default entries hold 1
  /* 0x0C */ char name[kHighScoreNameBytes];

  // Formats the name (16-byte limit) from `format` and the variadic arguments that follow it, then stores score
  // and value.
  static void Set(vos::PPCContext& ctx, HighScoreEntry* self, int64_t score, int32_t value, const char* format);
};
static_assert(offsetof(HighScoreEntry, score) == 0);
static_assert(offsetof(HighScoreEntry, value) == 8);
static_assert(offsetof(HighScoreEntry, name) == 12);
static_assert(sizeof(HighScoreEntry) == 88);

constexpr int kHighScoreEntries = 10;
constexpr int kHighScoreLatest = 0;
constexpr int kHighScoreBest = 1;
constexpr int kHighScoreHistoryFirst = 2;  // newest of the history; 9 is the oldest
constexpr int kHighScoreTables = 16;
constexpr int kMultiPlayerTableBase = 8;  // table 8 + m holds lobby results of mode m

struct HighScoreTable {
  /* 0x000 */ HighScoreEntry entries[kHighScoreEntries];

  static void Insert(HighScoreTable* table, int64_t score, int32_t value, uint32_t name);
  static void InsertForMode(int64_t score, int32_t value, uint32_t name);
  static void InsertMultiForMode(int64_t score, int32_t value, uint32_t name);
  // Defaults tables 0..7 of the game object when `keep_tables` is 0.
  static void ResetDefaults(uint32_t keep_tables);
};
static_assert(sizeof(HighScoreTable) == 880);

// The one-argument copy format of names (shared with the kill popups) and the name of default entries.
extern vos::GuestText kTextFormat;
extern vos::GuestText kDefaultNameFormat;

}  // namespace ozu
