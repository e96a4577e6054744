// The stores' files over their life on disk: replaced whole (the bytes go to a temporary file beside the old one,
// are flushed to the disk, and the temporary file is renamed over it, then the folder is flushed so the rename
// itself survives), set aside when damaged, held back when they cannot be read or lie behind a link, and the
// temporaries of a killed save removed at the next start.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "vos/filesystem/filesystem.h"
#include "vos/filesystem/unsaved_changes.h"

namespace vos::system::xam {

using ::vos::filesystem::RemoveStaleTemporaries;
using ::vos::filesystem::WriteFileAtomically;

// A store's file in the user folder `root`, read whole and never through a link below `root`.
struct SavedFile {
  // kDamaged: what is there fails to be one of the store's files (a folder, a device, too large; the store's own
  // checks add theirs), to be set aside. kHeldBack: the file may be whole but is out of reach (a read error, a link
  // on the way); it stays as it is and no save of the session replaces it.
  enum Status { kRead, kMissing, kDamaged, kHeldBack };
  Status status = kMissing;
  std::vector<uint8_t> bytes;
  // kDamaged: why, as "it is a folder". kHeldBack: what follows the file's name in a message: "cannot be read
  // (Permission denied)", or "cannot be used: it is a link to T, and the program never reads or writes through
  // a link in the user folder".
  std::string reason;
  // kHeldBack for an error of the moment that says nothing about the file (too many open files, no memory): the
  // file is read again at the next save instead of being held back for the session.
  bool passing = false;
};
SavedFile ReadSavedFile(const std::filesystem::path& root, const std::filesystem::path& path, uint64_t max_bytes);
// Why a save to `path` in `root` must not be written, as ReadSavedFile's kHeldBack says it: a link on the way, or a
// file there that cannot be read (replacing it would lose what it holds). Empty when the save may go ahead.
// `passing` tells an error of the moment, as SavedFile's.
std::string SaveHeldBack(const std::filesystem::path& root, const std::filesystem::path& path,
                         bool* passing = nullptr);

// What a store says of a file it holds back: at the read that found it out of reach (an error), and at each save
// that is held back (a warning). `kind` names the file ("Leaderboard file"), `kept` what the save keeps ("the new
// scores are").
void SayHeldBack(const char* kind, const std::filesystem::path& path, const std::string& reason);
void SaySaveHeldBack(const char* kind, const std::filesystem::path& path, const std::string& reason,
                     const char* kept);
// The same for an error of the moment, at the read that met it (`at_read`) or at a save it put off.
void SayPutOff(const char* kind, const std::filesystem::path& path, const std::string& reason, const char* kept,
               bool at_read);
// The reason a write gives that failed with the system's error `system_error`: "could not be written (<error>)".
std::string CouldNotBeWritten(int system_error);
// A save an error of the moment put off is made.
void SaySavedAtLast(const char* kind, const std::filesystem::path& path);
// Hands the close a file whose changes are in memory only: "<kind> <path> is not saved: it <reason>; <kept> kept in
// memory only<changes>". `retry` saves them again (empty for a file held back); `for_room`: they wait for room on the
// disk, which a save made beside them shows.
void KeepUnsavedChanges(const char* kind, const std::filesystem::path& path, const std::string& reason,
                        const char* kept, const std::string& changes, std::function<void()> retry,
                        bool for_room = false);

// What became of a store's save (HeldBackFiles::Save). One not made leaves its changes in memory, named for the
// close.
enum class SaveEnd {
  kMade,
  // The file is held back for the session (out of reach, or behind a link): no save of it is made.
  kHeldBack,
  // An error of the moment that the player can do nothing about (too many open files, no memory) put it off to the
  // next save or the close.
  kPutOff,
  // The file refused the write (read-only, too large for the limit), or the disk had no room for it (full, or the
  // quota spent; put off as an error of the moment all the same): a later save tries again.
  kRefused,
};
// What a store answers its caller for a save: false only for a refused one, which the player is to hear of while
// there is still something to do about it (free space, try again).
inline bool AnsweredAsMade(SaveEnd end) { return end != SaveEnd::kRefused; }

// A store's write of its file: made, or why not, said at error level (a flush that failed after the rename is
// said by SaySavedBut, once the save counts as made).
struct StoreWrite {
  bool made = false;
  std::string error;     // not made: the writer's words
  int system_error = 0;  // not made: the system's error, 0 when it gave none
  std::string unflushed;
};
StoreWrite WriteStoreFile(const char* kind, const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
void SaySavedBut(const char* kind, const std::filesystem::path& path, const std::string& unflushed);

// The files of a store that no save of this session may replace (unreadable, or behind a link), each with what the
// session gave it since (`Kept`), for the store's reads to find.
template <typename Kept>
class HeldBackFiles {
 public:
  struct File {
    std::string reason;  // as ReadSavedFile says it
    Kept kept{};
    // Put off by an error of the moment rather than held: the next save looks again. `unread`: it met the read,
    // so what the file holds is not known until a read succeeds.
    bool passing = false;
    bool unread = false;
    // Put off by a write that found no room on the disk.
    bool no_room = false;
  };
  HeldBackFiles(const char* kind, const char* kept) : kind_(kind), kept_(kept) {}
  ~HeldBackFiles() { Clear(); }
  HeldBackFiles(const HeldBackFiles&) = delete;
  HeldBackFiles& operator=(const HeldBackFiles&) = delete;
  File* Find(const std::filesystem::path& path) {
    auto it = files_.find(path);
    return it == files_.end() ? nullptr : &it->second;
  }
  // A read found the file out of reach.
  File& Hold(const std::filesystem::path& path, std::string reason) {
    SayHeldBack(kind_, path, reason);
    File& file = files_[path];
    file.reason = std::move(reason);
    file.passing = file.unread = false;
    return file;
  }
  // A read (`unread`) or a write met an error of the moment: put off until the next save.
  File& PutOff(const std::filesystem::path& path, std::string reason, bool unread) {
    SayPutOff(kind_, path, reason, kept_, unread);
    File& file = files_[path];
    file.reason = std::move(reason);
    file.passing = true;
    file.unread = file.unread || unread;
    file.no_room = false;
    return file;
  }
  // A write met an error of the moment, `system_error`.
  File& PutOffWrite(const std::filesystem::path& path, int system_error) {
    File& file = PutOff(path, CouldNotBeWritten(system_error), false);
    file.no_room = filesystem::IsSpaceError(system_error);
    return file;
  }
  // A read of `path` succeeded: a file put off for its read is known again. What it kept, for the store to join
  // to what it read; null when it was not put off. One whose write was put off still waits for its save.
  std::optional<Kept> Read(const std::filesystem::path& path) {
    auto it = files_.find(path);
    if (it == files_.end() || !it->second.passing) return std::nullopt;
    std::optional<Kept> kept(it->second.kept);
    if (it->second.unread) {
      files_.erase(it);
      read_again_.insert(path);
    }
    return kept;
  }
  // Before a save of `path` in the user folder `root`: the held file, held now when SaveHeldBack finds a reason
  // (put off when that is an error of the moment); null when the save may go ahead.
  File* BeforeSave(const std::filesystem::path& root, const std::filesystem::path& path) {
    File* file = Find(path);
    if (file && (!file->passing || file->unread)) {
      if (file->passing)
        SayPutOff(kind_, path, file->reason, kept_, false);
      else
        SaySaveHeldBack(kind_, path, file->reason, kept_);
      return file;
    }
    bool passing = false;
    std::string why = SaveHeldBack(root, path, &passing);
    if (why.empty()) return nullptr;
    if (!file) file = &files_[path];
    file->reason = std::move(why);
    file->passing = passing;
    if (passing)
      SayPutOff(kind_, path, file->reason, kept_, false);
    else
      SaySaveHeldBack(kind_, path, file->reason, kept_);
    return file;
  }
  // A store's save of `bytes` as `path` in the user folder `root`, in one step: held back or put off where
  // BeforeSave finds a reason, else written, and a write that failed put off or named for the close. A file held
  // keeps `kept` for the store's reads; the close names `changes` (the save's own words for them) and, for a file
  // put off, tries `retry`, as does a save made in `root` meanwhile when the disk had no room for it. The store's
  // caller holds a filesystem::RetriesAfterSave for those.
  SaveEnd Save(const std::filesystem::path& root, const std::filesystem::path& path, const std::vector<uint8_t>& bytes,
               Kept kept, const std::string& changes, std::function<void()> retry) {
    auto hold = [&](File& file) {
      file.kept = std::move(kept);
      Unsaved(path, file, changes, std::move(retry));
      return file.passing ? SaveEnd::kPutOff : SaveEnd::kHeldBack;
    };
    if (File* held = BeforeSave(root, path)) return hold(*held);
    StoreWrite written = WriteStoreFile(kind_, path, bytes);
    if (written.made) {
      Saved(path);
      SaySavedBut(kind_, path, written.unflushed);
      filesystem::SavedUnder(root);
      return SaveEnd::kMade;
    }
    if (!filesystem::IsPassingError(written.system_error)) {
      Unwritten(path, written.error, changes);
      return SaveEnd::kRefused;
    }
    hold(PutOffWrite(path, written.system_error));
    return filesystem::IsSpaceError(written.system_error) ? SaveEnd::kRefused : SaveEnd::kPutOff;
  }
  // The save of `path` is made: nothing of it waits any more.
  void Saved(const std::filesystem::path& path) {
    auto it = files_.find(path);
    bool put_off = read_again_.erase(path) > 0;
    if (it != files_.end() && it->second.passing) {
      files_.erase(it);
      put_off = true;
    }
    if (put_off) SaySavedAtLast(kind_, path);
    unwritten_.erase(path);
    filesystem::ForgetUnsaved(path);
  }
  // A write failed for a reason of the file's own (read-only, too large for the file size limit), which the writer
  // gave as `error`: its caller is told, the store keeps the changes in memory, and the close names `changes` in the
  // save's own words unless a later save makes them.
  void Unwritten(const std::filesystem::path& path, const std::string& error, const std::string& changes) {
    KeepUnsavedChanges(kind_, path, "could not be written: " + error, kept_, changes, nullptr);
    unwritten_.insert(path);
  }
  // Changes of `path` wait in memory for a save that may yet make them (the file refused them, or an error of the
  // moment put them off, at a write or at a read whose file has been read since): a save with nothing new is tried
  // all the same.
  bool SaveWaits(const std::filesystem::path& path) const {
    auto it = files_.find(path);
    return unwritten_.count(path) > 0 || read_again_.count(path) > 0 || (it != files_.end() && it->second.passing);
  }
  // The changes of a save that `file` kept from being made are in memory only, for the close to name; a file put
  // off is saved again by `retry` at the close.
  void Unsaved(const std::filesystem::path& path, const File& file, const std::string& changes,
               std::function<void()> retry) {
    KeepUnsavedChanges(kind_, path, file.reason, kept_, changes, file.passing ? std::move(retry) : nullptr,
                       file.passing && file.no_room);
  }
  void Clear() {
    for (const auto& [path, file] : files_) filesystem::ForgetUnsaved(path);
    for (const auto& path : unwritten_) filesystem::ForgetUnsaved(path);
    files_.clear();
    read_again_.clear();
    unwritten_.clear();
  }

 private:
  const char* kind_;
  const char* kept_;
  std::map<std::filesystem::path, File> files_;
  // Put off at their read and read since: their first save is the one that ends the wait the log told of.
  std::set<std::filesystem::path> read_again_;
  // Named for the close after a write the file itself refused, until a save makes it.
  std::set<std::filesystem::path> unwritten_;
};
// For a store whose own memory keeps what the session gave a held file.
struct NothingKept {};

// Moves a damaged file to "<name>.damaged" (or ".damagedN", never over an earlier one) and says what happened, for
// the log: "set aside as X", or why it could not be and that it stays where it was.
std::string SetAsideDamaged(const std::filesystem::path& path);
// The folders directly in `folder` whose names `named` accepts, never a link (none when `folder` is a link or
// cannot be read).
std::vector<std::filesystem::path> FoldersIn(const std::filesystem::path& folder,
                                             const std::function<bool(std::string_view)>& named);
// Exactly `digits` characters of 0-9 and A-F: the names the stores give players, titles and settings.
bool IsUpperHex(std::string_view text, size_t digits);

}  // namespace vos::system::xam
