// The console's leaderboards and friends lists, local and in process. Six views (ids 0..5) of one score each
// (property 0x20000001), kept under the user data folder in one file that is replaced through a temporary file and
// a rename; a damaged file is reported, set aside under another name (never overwritten) and the boards start
// empty; one that cannot be read, or lies behind a link, is reported and left as it is, and the session's scores
// are kept in memory only. Reads by rank, around a player and for a list of players, and the friends list of a player,
// reach the title through the console's enumerators and asynchronous requests; a view keeps each player's best score.
// Friends come from the flag `console_friends` (none by default) and are every local player's friends.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vos/base/byte_order.h"
#include "vos/cvar/cvar.h"
#include "vos/kernel/async_requests.h"
#include "vos/profile/atomic_file.h"

VOS_DECLARE_string(console_friends);

namespace vos::system::xam {

constexpr uint32_t kLeaderboardViewCount = 6;  // view ids 0..5
constexpr uint32_t kScorePropertyId = 0x20000001;
constexpr uint8_t kPropertyTypeInt64 = 2;
constexpr uint32_t kMaxFriends = 100;
constexpr uint32_t kMaxStatsPlayers = 101;
constexpr uint32_t kMaxStatsSpecs = 64;
constexpr uint32_t kMaxEnumeratedRows = 100;

// Result codes of the statistics and friends calls.
constexpr uint32_t kResultInvalidParameter = 87;
constexpr uint32_t kResultNoMoreItems = 18;

// A statistics read's result: the views, each with its rows, follow the header in the caller's buffer.
struct StatsResults {
  /* 0x00 */ be<uint32_t> view_count;
  /* 0x04 */ be<uint32_t> views;  // address of the first StatsView
};
static_assert(sizeof(StatsResults) == 8);

struct StatsView {
  /* 0x00 */ be<uint32_t> view_id;
  /* 0x04 */ be<uint32_t> total_rows;  // entries of the whole view
  /* 0x08 */ be<uint32_t> row_count;   // rows returned
  /* 0x0C */ be<uint32_t> rows;        // address of the first StatsRow
};
static_assert(sizeof(StatsView) == 16);

struct StatsRow {
  /* 0x00 */ be<uint64_t> player_id;
  /* 0x08 */ be<uint32_t> rank;  // 1-based; 0 = no entry
  /* 0x0C */ be<uint32_t> spare_0c;
  /* 0x10 */ be<int64_t> rating;  // the score
  /* 0x18 */ char name[16];       // gamertag, zero-terminated
  /* 0x28 */ be<uint32_t> column_count;
  /* 0x2C */ be<uint32_t> columns;
};
static_assert(sizeof(StatsRow) == 48);

// What a read asks of one view.
struct StatsSpec {
  /* 0x00 */ be<uint32_t> view_id;
  /* 0x04 */ be<uint32_t> column_count;
  /* 0x08 */ be<uint16_t> column_ids[64];
};
static_assert(sizeof(StatsSpec) == 136);

// A statistics write: views of properties.
struct StatsProperty {
  /* 0x00 */ be<uint32_t> property_id;
  /* 0x04 */ be<uint32_t> spare_04;
  /* 0x08 */ uint8_t type;
  /* 0x09 */ uint8_t spare_09[7];
  /* 0x10 */ be<int64_t> value;
};
static_assert(sizeof(StatsProperty) == 24);

struct StatsViewProperties {
  /* 0x00 */ be<uint32_t> view_id;
  /* 0x04 */ be<uint32_t> property_count;
  /* 0x08 */ be<uint32_t> properties;  // address of the first StatsProperty
};
static_assert(sizeof(StatsViewProperties) == 12);

// One entry of a friends enumeration.
struct FriendRecord {
  /* 0x00 */ be<uint64_t> player_id;
  /* 0x08 */ char gamertag[16];
  /* 0x18 */ be<uint32_t> state;  // 1 = online
  /* 0x1C */ be<uint32_t> spare_1c;
};
static_assert(sizeof(FriendRecord) == 32);

// Where the online service's statistics writes go: the score property into the store, named after the local
// player with that id; other properties are not kept.
std::function<bool(uint64_t player_id, uint32_t view_id, uint32_t property_id, int64_t value)> LeaderboardStatsWriter();

// The buffer a statistics read of `player_count` players over `specs` needs.
uint32_t StatsResultSize(uint32_t spec_count, const StatsSpec* specs, uint32_t player_count);

struct LeaderboardEntry {
  uint64_t player_id = 0;
  std::string name;
  int64_t score = 0;
  uint32_t rank = 0;  // 1-based place in the view; 0 = no entry
};

class LeaderboardStore {
 public:
  static LeaderboardStore& Get();

  // Where the file lives; the kernel's user data folder when not set. Forgets what was loaded.
  void SetRoot(std::filesystem::path root);
  // Forgets what was loaded (the next call reads the file again), the held-back saves and the injected failures.
  void Reset();
  std::filesystem::path FilePath();
  // What a save killed half-way left beside the file in `user_root`; returns how many went.
  static int RemoveStaleTemporaries(const std::filesystem::path& user_root);

  // Friends of every local player; a bad list gives an error text and changes nothing.
  std::string ConfigureFriends(std::string_view spec);
  std::vector<std::pair<uint64_t, std::string>> Friends();

  // Keeps the higher of the stored and the new score and saves; false when the view id is not one of the six or
  // the file could not be written. A write the file refused, or the disk had no room for, keeps the score in memory,
  // named for the close until a later save makes it; a save that failed before any write (no user folder, the
  // injected failure) changes nothing.
  bool WriteScore(uint32_t view_id, uint64_t player_id, std::string_view name, int64_t score);
  // Entries ordered by rank: higher score first, an earlier score first among equals.
  std::vector<LeaderboardEntry> Ranked(uint32_t view_id);
  uint32_t TotalRows(uint32_t view_id);
  // Rows from 1-based rank `first_rank` on.
  std::vector<LeaderboardEntry> ByRank(uint32_t view_id, uint32_t first_rank, uint32_t count);
  // A window of up to `count` rows with the player's row in it; none when the player has no entry.
  std::vector<LeaderboardEntry> AroundPlayer(uint32_t view_id, uint64_t player_id, uint32_t count);
  // One row per player, in the given order; rank 0 and score 0 for a player without an entry.
  std::vector<LeaderboardEntry> ForPlayers(uint32_t view_id, const std::vector<uint64_t>& player_ids);

  // Tests: the next save fails.
  void FailNextSave();

 private:
  struct Stored {
    uint64_t player_id;
    std::string name;
    int64_t score;
    uint64_t order;  // when the score was reached; earlier ranks first among equals
  };
  using Boards = std::vector<Stored>[kLeaderboardViewCount];
  // Entries of the file that are odd but not damage (leaderboard_store.cpp says which), for the log.
  struct OddEntries;
  // `for_save`: a file not read for an error of the moment is read again (a read for the title's views is not).
  void LoadLocked(bool for_save = false);
  void ReadFileLocked();
  // The file's `count` entries into `boards`, each player's best kept in a view; why the file is damaged (an entry
  // names no view), or empty.
  std::string ReadEntriesLocked(const std::vector<uint8_t>& data, uint32_t count, Boards& boards, OddEntries* odd);
  // Says each kind of odd entry once, with its first case, and names the nameless entries where the name is known.
  void SayOddEntriesLocked(const std::filesystem::path& path, const OddEntries& odd, Boards& boards);
  // False when the save was neither made nor put off; `refused` then tells a write the file refused or the disk had
  // no room for, whose scores stay in memory, named for the close.
  bool SaveLocked(bool* refused = nullptr);
  // The file as a save writes it: the views' entries, summed.
  std::vector<uint8_t> FileBytesLocked();
  std::vector<LeaderboardEntry> RankedLocked(uint32_t view_id);
  std::string NameOfLocked(uint64_t player_id);
  // A signed-in player's or a friend's name; empty when neither.
  std::string NameOfUserOrFriend(uint64_t player_id) const;

  std::recursive_mutex lock_;
  std::filesystem::path root_;
  bool loaded_ = false;
  bool fail_next_save_ = false;
  // The file when this session's saves are held back (it could not be read, or lies behind a link).
  HeldBackFiles<NothingKept> held_back_{"Leaderboard file", "the new scores are"};
  // The file was not read for an error of the moment: the views hold this session's scores alone, until a read
  // joins them to the file's.
  bool unread_ = false;
  // The scores written since the last save that was made, for the close to name ("Pilot 6425 in mode 3").
  std::vector<std::string> unsaved_;
  uint64_t next_order_ = 1;
  std::vector<Stored> views_[kLeaderboardViewCount];
  std::vector<std::pair<uint64_t, std::string>> friends_;
  bool friends_configured_ = false;
};

}  // namespace vos::system::xam

namespace vos::kernel {

// Messages served here: the friends enumerator through XMsgInProcessCall, and the statistics read that the online
// service (online_requests.h) hands over.
constexpr uint32_t kXMsgFriendsApp = 252;
constexpr uint32_t kMsgEnumerateFriends = 0x58020;

// A statistics enumerator over one view: by rank from `first_rank` (1-based) when it is not 0, else around
// `pivot_id`. 0 with the buffer size and the handle, or a failure code.
uint32_t XamUserCreateStatsEnumerator(uint32_t title, uint32_t first_rank, uint64_t pivot_id, uint32_t row_count,
                                      uint32_t spec_count, const system::xam::StatsSpec* specs, be<uint32_t>* size,
                                      be<uint32_t>* handle);
// The friends of a signed-in player (FriendRecord items): 0 with the buffer size and the handle, or a failure code.
uint32_t CreateFriendsEnumerator(uint32_t user, uint32_t first, uint32_t count, be<uint32_t>* size,
                                 be<uint32_t>* handle);
// Statistics of a list of players: 122 with the size when the buffer is missing or too small, else 997 (with an
// overlapped record) or 0, or a failure code.
uint32_t ReadStats(uint32_t title, uint32_t player_count, const be<uint64_t>* player_ids, uint32_t spec_count,
                   const system::xam::StatsSpec* specs, be<uint32_t>* size, uint32_t buffer, XOverlapped* overlapped);
// The statistics read message (payload: title, id count, ids, spec count, specs, result size, result buffer).
uint32_t HandleStatsReadMessage(XOverlapped* overlapped, uint32_t payload, uint32_t size);
// The system library's wrapper: 122 with the size first, then 997 when started (0 without an overlapped record),
// 1627 when refused.
uint32_t ReadStatsRequest(uint32_t title, uint32_t player_count, const be<uint64_t>* player_ids, uint32_t spec_count,
                          const system::xam::StatsSpec* specs, be<uint32_t>* size, uint32_t buffer,
                          XOverlapped* overlapped);

// The system library's wrappers of the enumerator calls.
uint32_t CreateStatsEnumeratorA(uint32_t title, uint32_t first_rank, uint32_t row_count, uint32_t spec_count,
                                const system::xam::StatsSpec* specs, be<uint32_t>* size, be<uint32_t>* handle);
uint32_t CreateStatsEnumeratorB(uint32_t title, uint64_t pivot_id, uint32_t row_count, uint32_t spec_count,
                                const system::xam::StatsSpec* specs, be<uint32_t>* size, be<uint32_t>* handle);
uint32_t CreateFriendsEnumeratorWrapper(uint32_t user, uint32_t first, uint32_t count, be<uint32_t>* size,
                                        be<uint32_t>* handle);

}  // namespace vos::kernel
