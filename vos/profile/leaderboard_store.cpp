/*
 * Holds the score boards in memory, backs them with one checksummed big-endian file and serves
 * them to the title's statistics and friends calls. A score arrives through the callback of
 * LeaderboardStatsWriter and goes to WriteScore, which loads the file if needed, changes one view
 * and saves the whole file again. Reads go through RankedLocked, which sorts a view afresh, and
 * ResultsWriter then lays the rows out in guest memory. The boards, the order counter and the
 * record of unsaved scores are shared under lock_; methods ending in Locked expect the caller to
 * hold it, and it is recursive because locked code calls FilePath, which takes it again.
 * LoadLocked has to come before any use of views_, and with `for_save` before a change to them.
 */
#include "vos/profile/leaderboard_store.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <system_error>

#include "vos/filesystem/filesystem.h"
#include "vos/filesystem/unsaved_changes.h"
#include "vos/kernel/kernel_objects.h"
#include "vos/kernel/kernel_state.h"
#include "vos/kernel/system_library.h"
#include "vos/kernel/xmsg.h"
#include "vos/logging/log.h"
#include "vos/memory/guest_memory.h"
#include "vos/profile/atomic_file.h"
#include "vos/ppc/guest_call.h"
#include "vos/profile/console_users.h"
#include "vos/profile/online_requests.h"

// Read on the first call of LeaderboardStore::Get, which stops the program with the error text
// when the list is not valid.
VOS_DEFINE_string(console_friends, "", "Console",
                  "Friends of every local player, separated by ',': gamertags of 1 to 15 characters (at most 100); "
                  "none when empty");

namespace vos::system::xam {

namespace fs = std::filesystem;

namespace {

constexpr char kFileName[] = "leaderboards.bin";
constexpr uint32_t kFileMagic = 0x4F5A4C42;  // "OZLB"
// A file with another number here counts as damaged: it is set aside and the boards start empty. A
// change to the entry layout therefore needs either a new number and a reader for the old one, or
// the loss of the old scores.
constexpr uint32_t kFileVersion = 1;
constexpr size_t kHeaderSize = 16;      // magic, version, entry count, 4 spare
// 4 + 4 + 8 + 8 + 8 + 16 bytes. FileBytesLocked writes the fields in this order and
// ReadEntriesLocked reads them at fixed offsets, so the two change together.
constexpr size_t kEntrySize = 48;       // view, spare, player id, score, order, name[16]
constexpr size_t kChecksumSize = 8;
constexpr uint32_t kMaxFileEntries = 1u << 20;
// 16 + 1048576 * 48 + 8 = 50331672 bytes, the limit handed to ReadSavedFile.
constexpr uint64_t kMaxFileSize = kHeaderSize + uint64_t(kMaxFileEntries) * kEntrySize + kChecksumSize;

std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// 64-bit FNV-1a: each byte is xored in before the multiplication, which wraps modulo 2^64. The
// result depends on the order of the bytes as well as their values; no bytes at all give the start
// value.
uint64_t Checksum(const uint8_t* data, size_t size) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (size_t i = 0; i < size; ++i) {
    hash ^= data[i];
    hash *= 0x100000001b3ull;
  }
  return hash;
}

// Appends the low `bytes` bytes of the value, most significant first: 0x0102 in 4 bytes becomes 00
// 00 01 02. Higher bytes are dropped without notice.
void PutBE(std::vector<uint8_t>& out, uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(uint8_t(value >> (8 * i)));
}

// The inverse of PutBE. It checks no bounds, so the caller must know that `bytes` bytes are there;
// HeaderProblem tests the size before it reads a field.
uint64_t GetBE(const uint8_t* in, int bytes) {
  uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value = value << 8 | in[i];
  return value;
}

// Cuts the name to 15 bytes so that the last byte stays zero, and clears the field first so that
// no leftover stack bytes reach the file or its checksum.
void CopyName(char (&field)[16], std::string_view name) {
  std::memset(field, 0, sizeof(field));
  std::memcpy(field, name.data(), std::min(name.size(), sizeof(field) - 1));
}

}  // namespace

// Header, then 16 bytes a view, 52 a player in each view and 28 for each column asked of a player.
// One view with one column and two players gives 8 + 16 + 104 + 56 = 184. The sum is kept in 64
// bits and capped at 0x7FFFFFFF, so large counts cannot wrap round to a small size. Null `specs`
// leaves the columns out.
uint32_t StatsResultSize(uint32_t spec_count, const StatsSpec* specs, uint32_t player_count) {
  uint64_t size = sizeof(StatsResults) + uint64_t(spec_count) * (sizeof(StatsView) + uint64_t(player_count) * 52);
  for (uint32_t i = 0; specs && i < spec_count; ++i) size += uint64_t(player_count) * specs[i].column_count * 28;
  return size > 0x7FFFFFFF ? 0x7FFFFFFF : uint32_t(size);
}

// The initialiser of the static runs once, even when threads race for the first call. The store is
// never deleted, so code that runs late in the shutdown can still use it.
LeaderboardStore& LeaderboardStore::Get() {
  static LeaderboardStore* store = [] {
    auto* made = new LeaderboardStore();
    std::string error = made->ConfigureFriends(cvar::FLAGS_console_friends);
    if (!error.empty()) {
      std::string text = "--console_friends=\"" + cvar::FLAGS_console_friends + "\" is not valid: " + error;
      kernel::ShowFatalErrorAndExit(text.c_str());
    }
    return made;
  }();
  return *store;
}

// views_ may still hold scores of the former folder here. Clearing loaded_ makes the next load
// replace them, and clearing unread_ keeps that load from joining them to the new folder's file.
void LeaderboardStore::SetRoot(fs::path root) {
  std::lock_guard guard(lock_);
  root_ = std::move(root);
  loaded_ = false;
  unread_ = false;
  unsaved_.clear();
  held_back_.Clear();
}

// Keeps the root and the friends. Scores that are in memory alone are dropped by the next load,
// since unread_ is cleared too.
void LeaderboardStore::Reset() {
  std::lock_guard guard(lock_);
  loaded_ = false;
  unread_ = false;
  unsaved_.clear();
  fail_next_save_ = false;
  held_back_.Clear();
}

void LeaderboardStore::FailNextSave() {
  std::lock_guard guard(lock_);
  fail_next_save_ = true;
}

// A root given to SetRoot wins over the kernel's user folder. The path is empty when there is
// neither, and callers must test for that: a load then leaves the boards empty and a save fails.
fs::path LeaderboardStore::FilePath() {
  std::lock_guard guard(lock_);
  fs::path root = root_;
  if (root.empty()) {
    if (kernel::KernelState* kernel_state = kernel::ActiveKernelState()) root = kernel_state->user_root();
  }
  if (root.empty()) return {};
  return root / kFileName;
}

int LeaderboardStore::RemoveStaleTemporaries(const fs::path& user_root) {
  // The qualifier is needed: a bare name would find this member function instead of the one in the
  // namespace.
  return xam::RemoveStaleTemporaries(user_root, [](std::string_view name) { return name == kFileName; });
}

// Builds the list aside and swaps it in at the end, so an error part way leaves the former friends
// in place. An empty or blank list is valid and clears them. The number in an error text is the
// position in the list, counted from 1.
std::string LeaderboardStore::ConfigureFriends(std::string_view spec) {
  std::vector<std::pair<uint64_t, std::string>> friends;
  spec = Trim(spec);
  size_t start = 0;
  while (!spec.empty()) {
    size_t comma = spec.find(',', start);
    // For "A, B" the first tag is "A" and the search goes on at index 2, where " B" is trimmed to
    // "B". A comma at the end leaves one more, empty tag: "A," fails at friend 2.
    std::string_view tag = Trim(spec.substr(start, comma == spec.npos ? spec.npos : comma - start));
    if (tag.empty() || tag.size() > kMaxGamertagLength)
      return "friend " + std::to_string(friends.size() + 1) + ": a gamertag has 1 to 15 characters";
    // Bytes from 0x80 up are refused whether char is signed or not: they are either below 0x20 as
    // negative numbers or above 0x7E.
    for (char c : tag)
      if (c < 0x20 || c > 0x7E)
        return "friend " + std::to_string(friends.size() + 1) + ": a gamertag has printable ASCII characters only";
    // A local player's gamertag cannot hold one (console_users splits at it), so no friend's can.
    if (tag.find(':') != tag.npos)
      return "friend " + std::to_string(friends.size() + 1) + ": '" + std::string(tag) +
             "' has a ':'; a friend is a gamertag alone, without ':online' or ':local'";
    // Tested before the tag is added, so the 100th friend is taken and the 101st refused.
    if (friends.size() == kMaxFriends) return "more than 100 friends";
    friends.emplace_back(ConsoleUsers::PlayerIdFor(tag), std::string(tag));
    if (comma == spec.npos) break;
    start = comma + 1;
  }
  std::lock_guard guard(lock_);
  friends_ = std::move(friends);
  friends_configured_ = true;
  return {};
}

// Returns a copy, so the caller can walk it without the lock while ConfigureFriends replaces the
// list.
std::vector<std::pair<uint64_t, std::string>> LeaderboardStore::Friends() {
  std::lock_guard guard(lock_);
  return friends_;
}

// Does nothing once loaded, except before a save when the last read failed for a passing error:
// then the file is tried again, so that the save does not replace scores it has not seen.
void LeaderboardStore::LoadLocked(bool for_save) {
  if (loaded_ && !(unread_ && for_save)) return;
  const bool joining = unread_;
  std::vector<Stored> mine[kLeaderboardViewCount];
  // Moved out before ReadFileLocked, which clears the views. When that read fails once more, the
  // join below puts these scores back into the empty views, so a failed retry loses nothing.
  for (uint32_t v = 0; v < kLeaderboardViewCount; ++v) mine[v] = std::move(views_[v]);
  loaded_ = true;
  unread_ = false;
  ReadFileLocked();
  // On a first load, or after SetRoot or Reset, whatever the views held is stale and is dropped
  // here.
  if (!joining) return;
  // The scores this session kept while the file could not be read join what it holds, each player's best kept, in
  // the order they were reached.
  for (uint32_t v = 0; v < kLeaderboardViewCount; ++v)
    for (Stored& s : mine[v]) {
      std::vector<Stored>& view = views_[v];
      auto same = std::find_if(view.begin(), view.end(), [&](const Stored& o) { return o.player_id == s.player_id; });
      if (same == view.end()) {
        // A fresh number from the counter, which ReadFileLocked has set past the file's own, so at
        // equal scores the entries of the file rank ahead of those that join.
        s.order = next_order_++;
        view.push_back(std::move(s));
        continue;
      }
      if (!s.name.empty()) same->name = s.name;
      // With 500 in the file, a session score of 700 replaces it and takes a new order number; a
      // session score of 300 or 500 leaves both score and order alone. The newer name is taken in
      // either case.
      if (s.score > same->score) {
        same->score = s.score;
        same->order = next_order_++;
      }
    }
}

namespace {
// Why `data` is no leaderboard file, from its header, size and checksum; empty when it is one of `*count` entries.
std::string HeaderProblem(const std::vector<uint8_t>& data, uint32_t* count) {
  // The size comes first because the reads below need the whole header and the checksum to be
  // there.
  if (data.size() < kHeaderSize + kChecksumSize || GetBE(data.data(), 4) != kFileMagic)
    return "it is not a leaderboard file";
  if (GetBE(data.data() + 4, 4) != kFileVersion) return fmt::format("version {} is unknown", GetBE(data.data() + 4, 4));
  // The count is bounded before it is multiplied, and the size must then match exactly: two
  // entries make 16 + 96 + 8 = 120 bytes. ReadEntriesLocked relies on this and checks no bounds of
  // its own.
  if ((*count = uint32_t(GetBE(data.data() + 8, 4))) > kMaxFileEntries ||
      data.size() != kHeaderSize + size_t(*count) * kEntrySize + kChecksumSize)
    return fmt::format("its size {} does not fit its {} entries", data.size(), *count);
  if (Checksum(data.data(), data.size() - kChecksumSize) != GetBE(data.data() + data.size() - kChecksumSize, 8))
    return "its checksum does not match";
  return {};
}
}  // namespace

// Entries a whole checksum can still carry (the file was edited and summed again), each kind said once with its
// first case: a player id of no player (left out), a nameless entry (kept, and named where the id is known here: a
// score written for a player who was no local player has none), and a player again in a view (each player's best
// is kept).
struct LeaderboardStore::OddEntries {
  // Counts the entries of one kind and remembers where the first was, so a file with thousands of
  // them makes one log line.
  struct Kind {
    uint32_t count = 0, entry = 0, view = 0;
    uint64_t player_id = 0;
    void Note(uint32_t at_entry, uint32_t in_view, uint64_t of_player) {
      // The increment sits in the test so that every call is counted, while the first alone goes
      // on to fill in the fields.
      if (count++ > 0) return;
      entry = at_entry;
      view = in_view;
      player_id = of_player;
    }
  };
  Kind no_player, no_name, repeated;
};

// Replaces the views with what the file holds. They are cleared at the start and filled in the
// last step, so every early return leaves them empty.
void LeaderboardStore::ReadFileLocked() {
  for (auto& view : views_) view.clear();
  next_order_ = 1;
  fs::path path = FilePath();
  if (path.empty()) return;
  SavedFile file = ReadSavedFile(path.parent_path(), path, kMaxFileSize);
  if (file.status == SavedFile::kHeldBack) {
    // Every other player's scores may be in it: a save now would write this session's alone over them.
    if (file.passing) {
      // An error that may pass: LoadLocked reads the file again before the next save. In the other
      // case unread_ stays false and the file is not read again until SetRoot or Reset.
      unread_ = true;
      held_back_.PutOff(path, std::move(file.reason), true);
    } else {
      held_back_.Hold(path, std::move(file.reason));
    }
    return;
  }
  held_back_.Read(path);
  if (file.status == SavedFile::kMissing) return;
  uint32_t count = 0;
  std::string problem = file.status == SavedFile::kDamaged ? file.reason : HeaderProblem(file.bytes, &count);
  // Entries are read into these first, so damage found at a late entry leaves none of the earlier
  // ones on the boards.
  Boards boards;
  OddEntries odd;
  if (problem.empty()) problem = ReadEntriesLocked(file.bytes, count, boards, &odd);
  if (!problem.empty()) {
    // Kept for a person to look at; the boards start empty and the next save writes a new file.
    logging::Core()->error("Leaderboard file {} is damaged ({}); {}; the leaderboards start empty", path.string(),
                           problem, SetAsideDamaged(path));
    return;
  }
  // Must come before the move below, since it also fills in missing names in `boards`.
  SayOddEntriesLocked(path, odd, boards);
  for (uint32_t v = 0; v < kLeaderboardViewCount; ++v) views_[v] = std::move(boards[v]);
}

// One entry with an unknown view condemns the whole file, while the kinds in OddEntries are noted
// and read past.
std::string LeaderboardStore::ReadEntriesLocked(const std::vector<uint8_t>& data, uint32_t count, Boards& boards,
                                                OddEntries* odd) {
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = data.data() + kHeaderSize + size_t(i) * kEntrySize;
    uint32_t view = uint32_t(GetBE(e, 4));
    if (view >= kLeaderboardViewCount) return fmt::format("entry {} names view {}", i, view);
    // The score goes through an unsigned value and back, so negative scores survive: -5 is stored
    // as 0xFFFFFFFFFFFFFFFB.
    Stored s{GetBE(e + 8, 8), std::string(), int64_t(GetBE(e + 16, 8)), GetBE(e + 24, 8)};
    const char* name = reinterpret_cast<const char*>(e + 32);
    // The name ends at its first zero byte or after 15 bytes, so a field without a terminator is
    // not read past its end.
    s.name.assign(name, strnlen(name, 15));
    // Raised for every entry with a known view, even one left out below, so a score reached later
    // gets a higher number than any in the file.
    next_order_ = std::max(next_order_, s.order + 1);
    if (s.player_id == 0) {
      odd->no_player.Note(i, view, 0);
      continue;
    }
    if (s.name.empty()) odd->no_name.Note(i, view, s.player_id);
    std::vector<Stored>& board = boards[view];
    auto same = std::find_if(board.begin(), board.end(), [&](const Stored& o) { return o.player_id == s.player_id; });
    if (same == board.end()) {
      board.push_back(std::move(s));
      continue;
    }
    odd->repeated.Note(i, view, s.player_id);
    // The better score wins, and at equal scores the earlier one: 900 with order 2 replaces 900
    // with order 4. A winner without a name takes over the name of the entry it replaces.
    if (s.score > same->score || (s.score == same->score && s.order < same->order)) {
      if (s.name.empty()) s.name = same->name;
      *same = std::move(s);
    }
  }
  return {};
}

void LeaderboardStore::SayOddEntriesLocked(const fs::path& path, const OddEntries& odd, Boards& boards) {
  if (odd.no_player.count)
    logging::Core()->warn("Leaderboard file {}: {} entries of player id 0 are left out (the first: entry {}, view {})",
                          path.string(), odd.no_player.count, odd.no_player.entry, odd.no_player.view);
  if (odd.no_name.count) {
    // Looks among the local players and friends first, then for a named entry of the same player
    // in any view. `boards` is filled as the loop goes, so a name found for one entry serves the
    // later ones too.
    auto known_name = [&](uint64_t player_id) -> std::string {
      if (std::string name = NameOfUserOrFriend(player_id); !name.empty()) return name;
      for (const auto& board : boards)
        for (const Stored& o : board)
          if (o.player_id == player_id && !o.name.empty()) return o.name;
      return {};
    };
    // These count entries still on the boards, whereas no_name.count covers all that were read.
    // The two can add up to less, when a nameless entry lost to a repeat or got its name from one.
    uint32_t named = 0, nameless = 0;
    for (auto& board : boards)
      for (Stored& s : board) {
        if (!s.name.empty()) continue;
        s.name = known_name(s.player_id);
        ++(s.name.empty() ? nameless : named);
      }
    logging::Core()->warn(
        "Leaderboard file {}: {} entries have no name (the first: entry {}, view {}, player "
        "{:016X}); named after their player: {}, kept without a name: {}",
        path.string(), odd.no_name.count, odd.no_name.entry, odd.no_name.view, odd.no_name.player_id, named, nameless);
  }
  if (odd.repeated.count)
    logging::Core()->warn(
        "Leaderboard file {}: {} entries repeat a player of their view (the first: entry {}, view "
        "{}, player {:016X}); each player's best is kept",
        path.string(), odd.repeated.count, odd.repeated.entry, odd.repeated.view, odd.repeated.player_id);
}

std::vector<uint8_t> LeaderboardStore::FileBytesLocked() {
  std::vector<uint8_t> out;
  uint32_t count = 0;
  // The count has to be known before the first entry is written, as HeaderProblem holds it against
  // the size of the file.
  for (const auto& view : views_) count += uint32_t(view.size());
  PutBE(out, kFileMagic, 4);
  PutBE(out, kFileVersion, 4);
  PutBE(out, count, 4);
  PutBE(out, 0, 4);
  for (uint32_t v = 0; v < kLeaderboardViewCount; ++v) {
    for (const Stored& s : views_[v]) {
      PutBE(out, v, 4);
      PutBE(out, 0, 4);
      PutBE(out, s.player_id, 8);
      PutBE(out, uint64_t(s.score), 8);
      PutBE(out, s.order, 8);
      char name[16];
      CopyName(name, s.name);
      out.insert(out.end(), name, name + 16);
    }
  }
  // The sum is taken before PutBE appends to `out`, so it covers the header and all entries but
  // not itself.
  PutBE(out, Checksum(out.data(), out.size()), 8);
  return out;
}

// Writes all views, not just the changed one. The first two failures come before any write and
// leave `refused` false, which tells WriteScore to undo its change.
bool LeaderboardStore::SaveLocked(bool* refused) {
  if (refused) *refused = false;
  if (fail_next_save_) {
    fail_next_save_ = false;
    logging::Core()->error("Leaderboard file could not be written (injected failure)");
    return false;
  }
  fs::path path = FilePath();
  if (path.empty()) {
    logging::Core()->error("Leaderboard file could not be written: no user data folder");
    return false;
  }
  std::string changes;
  for (const std::string& score : unsaved_) changes += (changes.empty() ? "" : ", ") + score;
  // Takes the lock itself because it may run after this call has returned. It loads first, so that
  // a file which could not be read before is joined with the session's scores and not overwritten
  // by them, and it builds the bytes anew instead of reusing those passed below.
  auto retry = [this] {
    std::lock_guard guard(lock_);
    LoadLocked(true);
    if (held_back_.SaveWaits(FilePath())) SaveLocked();
  };
  const SaveEnd end = held_back_.Save(path.parent_path(), path, FileBytesLocked(), {}, changes, retry);
  // After any other end the list stays, so the scores are still named in the text of the next
  // save.
  if (end == SaveEnd::kMade) unsaved_.clear();
  if (refused) *refused = end == SaveEnd::kRefused;
  return AnsweredAsMade(end);
}

bool LeaderboardStore::WriteScore(uint32_t view_id, uint64_t player_id, std::string_view name, int64_t score) {
  if (view_id >= kLeaderboardViewCount) return false;
  // Declared before the guard and so destroyed after it: what its destructor does runs once this
  // guard has let go of lock_.
  filesystem::RetriesAfterSave others;
  std::lock_guard guard(lock_);
  LoadLocked(true);
  std::vector<Stored>& view = views_[view_id];
  auto it = std::find_if(view.begin(), view.end(), [&](const Stored& s) { return s.player_id == player_id; });
  std::string kept_name(name.substr(0, kMaxGamertagLength));
  // Nothing would change, so the file is left alone, unless an earlier save still waits; then this
  // call is used to try it again, and the answer is that save's.
  if (it != view.end() && it->score >= score && it->name == kept_name)
    return !held_back_.SaveWaits(FilePath()) || SaveLocked();
  // Kept for the undo below. The copy has to be taken before the change, and `it` must not be used
  // after the push_back, which may move the entries.
  std::vector<Stored> before = view;
  uint64_t order_before = next_order_;
  if (it == view.end()) {
    view.push_back({player_id, kept_name, score, next_order_++});
  } else {
    if (!kept_name.empty()) it->name = kept_name;
    // A higher score counts as newly reached. With 700 at order 5 and the counter at 9, a score of
    // 800 is stored with order 9; another 700 keeps order 5 and with it the place among equals.
    if (score > it->score) {
      it->score = score;
      it->order = next_order_++;
    }
  }
  // The views are the title's game modes, as the player knows them.
  unsaved_.push_back(fmt::format("{} {} in mode {}", kept_name, score, view_id));
  bool refused = false;
  // A refused write keeps the score in memory and on the list of unsaved ones. Any other failure
  // puts the view, the list and the counter back together, as if the call had not been made.
  if (!SaveLocked(&refused)) {
    if (refused) return false;
    unsaved_.pop_back();
    view = std::move(before);
    next_order_ = order_before;
    return false;
  }
  return true;
}

// Sorts pointers into views_, which hold good as long as the caller keeps the lock. An unknown
// view gives an empty result, and this load does not try an unread file again.
std::vector<LeaderboardEntry> LeaderboardStore::RankedLocked(uint32_t view_id) {
  std::vector<LeaderboardEntry> ranked;
  if (view_id >= kLeaderboardViewCount) return ranked;
  LoadLocked();
  std::vector<const Stored*> sorted;
  for (const Stored& s : views_[view_id]) sorted.push_back(&s);
  // The player id settles what score and order leave open, so the result does not depend on the
  // sort. Scores 500 (order 3), 900 (order 7) and 500 (order 1) rank as 900, 500 of order 1, 500
  // of order 3; equal scores still get different ranks.
  std::sort(sorted.begin(), sorted.end(), [](const Stored* a, const Stored* b) {
    if (a->score != b->score) return a->score > b->score;
    if (a->order != b->order) return a->order < b->order;
    return a->player_id < b->player_id;
  });
  for (size_t i = 0; i < sorted.size(); ++i)
    ranked.push_back({sorted[i]->player_id, sorted[i]->name, sorted[i]->score, uint32_t(i + 1)});
  return ranked;
}

std::vector<LeaderboardEntry> LeaderboardStore::Ranked(uint32_t view_id) {
  std::lock_guard guard(lock_);
  return RankedLocked(view_id);
}

uint32_t LeaderboardStore::TotalRows(uint32_t view_id) {
  std::lock_guard guard(lock_);
  if (view_id >= kLeaderboardViewCount) return 0;
  LoadLocked();
  return uint32_t(views_[view_id].size());
}

std::vector<LeaderboardEntry> LeaderboardStore::ByRank(uint32_t view_id, uint32_t first_rank, uint32_t count) {
  std::lock_guard guard(lock_);
  std::vector<LeaderboardEntry> ranked = RankedLocked(view_id);
  std::vector<LeaderboardEntry> rows;
  // Rank 0 is read as 1; without this the subtraction below would wrap round and give no rows.
  if (first_rank == 0) first_rank = 1;
  // With four entries, rank 3 and a count of 5 give ranks 3 and 4. A rank past the end gives none.
  for (size_t i = first_rank - 1; i < ranked.size() && rows.size() < count; ++i) rows.push_back(ranked[i]);
  return rows;
}

std::vector<LeaderboardEntry> LeaderboardStore::AroundPlayer(uint32_t view_id, uint64_t player_id, uint32_t count) {
  std::lock_guard guard(lock_);
  std::vector<LeaderboardEntry> ranked = RankedLocked(view_id);
  auto it = std::find_if(ranked.begin(), ranked.end(), [&](const auto& e) { return e.player_id == player_id; });
  if (it == ranked.end() || count == 0) return {};
  size_t own = size_t(it - ranked.begin());
  // Half the window goes above the player, less near the top. With 8 entries, a count of 5 and the
  // player at index 6, `first` is 4; as 4 + 5 passes the end it moves back to 3, and the rows are
  // ranks 4 to 8. The player's row stays inside.
  size_t first = own > count / 2 ? own - count / 2 : 0;
  if (first + count > ranked.size()) first = ranked.size() > count ? ranked.size() - count : 0;
  size_t last = std::min(ranked.size(), first + count);
  return {ranked.begin() + ptrdiff_t(first), ranked.begin() + ptrdiff_t(last)};
}

// Reads friends_ without locking, so the caller must hold lock_. A local player's name goes before
// a friend's, and a slot with an empty gamertag is passed over.
std::string LeaderboardStore::NameOfUserOrFriend(uint64_t player_id) const {
  for (int c = 0; c < kMaxUsers; ++c) {
    ConsoleUser user = ConsoleUsers::Get().User(c);
    if (!user.gamertag.empty() && user.player_id == player_id) return user.gamertag;
  }
  for (const auto& [id, name] : friends_)
    if (id == player_id) return name;
  return {};
}

// Falls back on the name stored with a score in any view, so a player without an entry in the view
// being read can still be shown by name.
std::string LeaderboardStore::NameOfLocked(uint64_t player_id) {
  if (std::string name = NameOfUserOrFriend(player_id); !name.empty()) return name;
  for (const auto& view : views_)
    for (const Stored& s : view)
      if (s.player_id == player_id) return s.name;
  return {};
}

// The result has as many rows as there are ids, with a repeated id giving a repeated row. For an
// unknown view every player gets rank 0.
std::vector<LeaderboardEntry> LeaderboardStore::ForPlayers(uint32_t view_id, const std::vector<uint64_t>& player_ids) {
  std::lock_guard guard(lock_);
  std::vector<LeaderboardEntry> ranked = RankedLocked(view_id);
  std::vector<LeaderboardEntry> rows;
  for (uint64_t id : player_ids) {
    auto it = std::find_if(ranked.begin(), ranked.end(), [&](const auto& e) { return e.player_id == id; });
    rows.push_back(it != ranked.end() ? *it : LeaderboardEntry{id, NameOfLocked(id), 0, 0});
  }
  return rows;
}

std::function<bool(uint64_t, uint32_t, uint32_t, int64_t)> LeaderboardStatsWriter() {
  return [](uint64_t player_id, uint32_t view_id, uint32_t property_id, int64_t value) {
    // Answered as success though nothing is stored, so a write that carries other properties does
    // not fail because of them.
    if (property_id != kScorePropertyId) return true;
    // Stays empty when the id belongs to no local player. WriteScore then keeps the name it
    // already has for that player.
    std::string name;
    for (int c = 0; c < kMaxUsers; ++c) {
      ConsoleUser user = ConsoleUsers::Get().User(c);
      if (!user.gamertag.empty() && user.player_id == player_id) name = user.gamertag;
    }
    return LeaderboardStore::Get().WriteScore(view_id, player_id, name, value);
  };
}

}  // namespace vos::system::xam

namespace vos::kernel {

using system::xam::FriendRecord;
using system::xam::LeaderboardEntry;
using system::xam::LeaderboardStore;
using system::xam::StatsResults;
using system::xam::StatsRow;
using system::xam::StatsSpec;
using system::xam::StatsView;
namespace xam = system::xam;

namespace {

constexpr uint32_t kResultBufferTooSmall = 122;

void CopyName(char (&field)[16], const std::string& name) {
  std::memset(field, 0, sizeof(field));
  std::memcpy(field, name.data(), std::min<size_t>(name.size(), 15));
}

// Writes views with their rows into a result buffer laid out as the reads return it; rows that would pass the
// buffer's end are left out.
class ResultsWriter {
 public:
  // The order in the buffer is header, all view records, then rows: with two views the records are
  // at +8 and +24 and the rows start at +40. `views` must be the number of AddView calls to come,
  // as one more would write over the first rows. The header and view records are not held against
  // the limit, so the buffer must have room for them.
  ResultsWriter(uint32_t buffer, uint32_t size, uint32_t views) : base_(buffer), limit_(uint64_t(buffer) + size) {
    next_row_ = base_ + uint32_t(sizeof(StatsResults)) + views * uint32_t(sizeof(StatsView));
    auto* results = GuestToHost<StatsResults>(base_);
    results->view_count = 0u;
    results->views = views ? base_ + uint32_t(sizeof(StatsResults)) : 0u;
  }
  void AddView(uint32_t view_id, uint32_t total, const std::vector<LeaderboardEntry>& rows) {
    auto* view =
        GuestToHost<StatsView>(base_ + uint32_t(sizeof(StatsResults)) + view_count_ * uint32_t(sizeof(StatsView)));
    uint32_t fit = 0;
    while (fit < rows.size() && next_row_ + uint64_t(fit + 1) * sizeof(StatsRow) <= limit_) ++fit;
    view->view_id = view_id;
    view->total_rows = total;
    view->row_count = fit;
    view->rows = fit ? next_row_ : 0u;
    for (uint32_t i = 0; i < fit; ++i) {
      auto* row = GuestToHost<StatsRow>(next_row_ + i * uint32_t(sizeof(StatsRow)));
      // Clears the spare and column fields too, so the rows come back with a column count of 0.
      std::memset(row, 0, sizeof(*row));
      row->player_id = rows[i].player_id;
      row->rank = rows[i].rank;
      row->rating = rows[i].score;
      CopyName(row->name, rows[i].name);
    }
    next_row_ += fit * uint32_t(sizeof(StatsRow));
    GuestToHost<StatsResults>(base_)->view_count = ++view_count_;
  }

 private:
  uint32_t base_;
  uint64_t limit_;
  uint32_t next_row_;
  uint32_t view_count_ = 0;
};

// The view id must be on a board, and the column count may not pass the 64 ids that a StatsSpec
// has room for. StatsResultSize multiplies by these counts, so callers test here first.
bool ValidViews(uint32_t spec_count, const StatsSpec* specs) {
  if (spec_count == 0 || spec_count > xam::kMaxStatsSpecs || !specs) return false;
  for (uint32_t i = 0; i < spec_count; ++i)
    if (specs[i].view_id >= xam::kLeaderboardViewCount || specs[i].column_count > 64u) return false;
  return true;
}

// Statistics read payload: title, id count, ids, spec count, specs, result size, result buffer.
struct StatsReadPayload {
  /* 0x00 */ be<uint32_t> title;
  /* 0x04 */ be<uint32_t> player_count;
  /* 0x08 */ be<uint32_t> player_ids;
  /* 0x0C */ be<uint32_t> spec_count;
  /* 0x10 */ be<uint32_t> specs;
  /* 0x14 */ be<uint32_t> result_size;
  /* 0x18 */ be<uint32_t> results;
};
// HandleStatsReadMessage lays this struct over guest memory and compares the message size with it,
// so padding would shift the fields.
static_assert(sizeof(StatsReadPayload) == 28);

}  // namespace

// Takes exactly one view and needs a rank or a pivot player; when both are given the rank is used.
uint32_t XamUserCreateStatsEnumerator(uint32_t, uint32_t first_rank, uint64_t pivot_id, uint32_t row_count,
                                      uint32_t spec_count, const StatsSpec* specs, be<uint32_t>* size,
                                      be<uint32_t>* handle) {
  if (spec_count != 1 || !ValidViews(spec_count, specs) || row_count == 0 || row_count > xam::kMaxEnumeratedRows ||
      !size || !handle || (first_rank == 0 && pivot_id == 0))
    return xam::kResultInvalidParameter;
  const uint32_t view_id = specs[0].view_id;
  // Sized for all the rows asked for, even if the view has fewer: 10 rows need 8 + 16 + 480 = 504
  // bytes.
  const uint32_t needed = uint32_t(sizeof(StatsResults) + sizeof(StatsView) + row_count * sizeof(StatsRow));
  // The callback captures plain values and not `specs`, so it does not depend on the caller's
  // array after this call. The board is read when the callback runs, not when the enumerator is
  // made.
  uint32_t h = CreateFillEnumeratorHandle(needed, [=](uint32_t buffer, uint32_t buffer_size) -> uint32_t {
    LeaderboardStore& store = LeaderboardStore::Get();
    std::vector<LeaderboardEntry> rows = first_rank ? store.ByRank(view_id, first_rank, row_count)
                                                    : store.AroundPlayer(view_id, pivot_id, row_count);
    ResultsWriter writer(buffer, buffer_size, 1);
    writer.AddView(view_id, store.TotalRows(view_id), rows);
    return 1;
  });
  // On failure neither output is written.
  if (h == 0) return kRequestFailed;
  *size = needed;
  *handle = h;
  return 0;
}

// `first` is a position in the configured list. The player's own entry is skipped without using up
// `count`: with friends A, B and C, player B asking for two from 0 gets A and C.
uint32_t CreateFriendsEnumerator(uint32_t user, uint32_t first, uint32_t count, be<uint32_t>* size,
                                 be<uint32_t>* handle) {
  if (count == 0 || count > xam::kMaxFriends || !size || !handle) return xam::kResultInvalidParameter;
  uint64_t player_id = 0;
  if (xam::ConsoleUsers::Get().GetPlayerId(int(user), &player_id) != 0) return xam::kResultNoSuchUser;
  std::vector<uint8_t> items;
  std::vector<std::pair<uint64_t, std::string>> friends = LeaderboardStore::Get().Friends();
  uint32_t listed = 0;
  for (size_t i = first; i < friends.size() && listed < count; ++i) {
    if (friends[i].first == player_id) continue;  // nobody is their own friend
    FriendRecord record;
    // Zeroing the record leaves `state` at 0, so no friend is listed as online, and puts no stray
    // bytes into the copy below.
    std::memset(&record, 0, sizeof(record));
    record.player_id = friends[i].first;
    CopyName(record.gamertag, friends[i].second);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    items.insert(items.end(), bytes, bytes + sizeof(record));
    ++listed;
  }
  uint32_t h = CreateEnumeratorHandle(uint32_t(sizeof(FriendRecord)), std::move(items));
  if (h == 0) return kRequestFailed;
  *size = count * uint32_t(sizeof(FriendRecord));
  *handle = h;
  return 0;
}

// Meant to be called twice: without a buffer, or with one too small, it stores the size needed and
// returns 122; the caller then comes back with a buffer of that size.
uint32_t ReadStats(uint32_t, uint32_t player_count, const be<uint64_t>* player_ids, uint32_t spec_count,
                   const StatsSpec* specs, be<uint32_t>* size, uint32_t buffer, XOverlapped* overlapped) {
  if (player_count == 0 || player_count > xam::kMaxStatsPlayers || !player_ids || !size ||
      !ValidViews(spec_count, specs))
    return xam::kResultInvalidParameter;
  const uint32_t needed = xam::StatsResultSize(spec_count, specs, player_count);
  if (buffer == 0 || *size < needed) {
    *size = needed;
    return kResultBufferTooSmall;
  }
  // Taken now: the caller may reuse its arrays before the request completes.
  std::vector<uint64_t> ids(player_ids, player_ids + player_count);
  std::vector<uint32_t> views;
  for (uint32_t i = 0; i < spec_count; ++i) views.push_back(specs[i].view_id);
  // Read now and captured as a number. HandleStatsReadMessage passes the address of a local
  // variable, which is gone by the time an overlapped request runs.
  const uint32_t buffer_size = *size;
  AsyncRequests::Work work = [=]() -> AsyncRequests::Outcome {
    LeaderboardStore& store = LeaderboardStore::Get();
    ResultsWriter writer(buffer, buffer_size, uint32_t(views.size()));
    for (uint32_t view_id : views) writer.AddView(view_id, store.TotalRows(view_id), store.ForPlayers(view_id, ids));
    return {0, uint32_t(views.size()), 0};
  };
  // With an overlapped record the result of Start is returned; without one the work runs here and
  // the buffer is filled on return.
  if (overlapped) return AsyncRequests::Get().Start(overlapped, std::move(work));
  work();
  return 0;
}

// Guest addresses of 0 are handed on as null pointers, which ReadStats refuses.
uint32_t HandleStatsReadMessage(XOverlapped* overlapped, uint32_t payload, uint32_t size) {
  if (payload == 0 || size < sizeof(StatsReadPayload)) return xam::kResultInvalidParameter;
  auto* p = GuestToHost<StatsReadPayload>(payload);
  be<uint32_t> result_size = p->result_size;
  uint32_t result =
      ReadStats(p->title, p->player_count, p->player_ids ? GuestToHost<be<uint64_t>>(p->player_ids) : nullptr,
                p->spec_count, p->specs ? GuestToHost<StatsSpec>(p->specs) : nullptr, &result_size, p->results,
                overlapped);
  // Written back after every outcome, so that after a 122 the title finds the size it needs in its
  // own message.
  p->result_size = uint32_t(result_size);
  return result;
}

// Lets through the size answer, the pending state and success; every other code, such as 87 for a
// bad parameter, becomes kRequestFailed.
uint32_t ReadStatsRequest(uint32_t title, uint32_t player_count, const be<uint64_t>* player_ids, uint32_t spec_count,
                          const StatsSpec* specs, be<uint32_t>* size, uint32_t buffer, XOverlapped* overlapped) {
  uint32_t result = ReadStats(title, player_count, player_ids, spec_count, specs, size, buffer, overlapped);
  if (result == kResultBufferTooSmall || result == kRequestPending || result == 0) return result;
  return kRequestFailed;
}

// Rank 0 becomes 1 here, because XamUserCreateStatsEnumerator takes 0 as a request for a pivot
// player and would refuse it without one.
uint32_t CreateStatsEnumeratorA(uint32_t title, uint32_t first_rank, uint32_t row_count, uint32_t spec_count,
                                const StatsSpec* specs, be<uint32_t>* size, be<uint32_t>* handle) {
  return XamUserCreateStatsEnumerator(title, first_rank ? first_rank : 1, 0, row_count, spec_count, specs, size,
                                      handle);
}

// Passes rank 0 to choose the read around a player, so a `pivot_id` of 0 is refused as a bad
// parameter.
uint32_t CreateStatsEnumeratorB(uint32_t title, uint64_t pivot_id, uint32_t row_count, uint32_t spec_count,
                                const StatsSpec* specs, be<uint32_t>* size, be<uint32_t>* handle) {
  return XamUserCreateStatsEnumerator(title, 0, pivot_id, row_count, spec_count, specs, size, handle);
}

uint32_t CreateFriendsEnumeratorWrapper(uint32_t user, uint32_t first, uint32_t count, be<uint32_t>* size,
                                        be<uint32_t>* handle) {
  return CreateFriendsEnumerator(user, first, count, size, handle);
}

static const FunctionRegistrar kStatsExports[] = {
    {"__imp__XamUserCreateStatsEnumerator", &GuestEntry<&XamUserCreateStatsEnumerator>, FunctionKind::kImport},
};
VOS_LIBRARY_FUNCTION("ReadStatsRequest", ReadStatsRequest);
VOS_LIBRARY_FUNCTION("CreateStatsEnumeratorA", CreateStatsEnumeratorA);
VOS_LIBRARY_FUNCTION("CreateStatsEnumeratorB", CreateStatsEnumeratorB);
VOS_LIBRARY_FUNCTION("CreateFriendsEnumeratorWrapper", CreateFriendsEnumeratorWrapper);

}  // namespace vos::kernel
