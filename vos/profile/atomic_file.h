// The stores' files over their life on disk: replaced whole (the bytes go to a temporary file beside the old one,
// are flushed to the disk, and the temporary file is renamed over it, then the folder is flushed so the rename
// itself survives), set aside when damaged, held back when they cannot be read or lie behind a link, and the
// temporaries of a killed save removed at the next start.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "vos/filesystem/filesystem.h"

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
};
SavedFile ReadSavedFile(const std::filesystem::path& root, const std::filesystem::path& path, uint64_t max_bytes);
// Why a save to `path` in `root` must not be written, as ReadSavedFile's kHeldBack says it: a link on the way, or a
// file there that cannot be read (replacing it would lose what it holds). Empty when the save may go ahead.
std::string SaveHeldBack(const std::filesystem::path& root, const std::filesystem::path& path);

// What a store says of a file it holds back: at the read that found it out of reach (an error), and at each save
// that is held back (a warning). `kind` names the file ("Leaderboard file"), `kept` what the save keeps ("the new
// scores are").
void SayHeldBack(const char* kind, const std::filesystem::path& path, const std::string& reason);
void SaySaveHeldBack(const char* kind, const std::filesystem::path& path, const std::string& reason,
                     const char* kept);

// The files of a store that no save of this session may replace (unreadable, or behind a link), each with what the
// session gave it since (`Kept`), for the store's reads to find.
template <typename Kept>
class HeldBackFiles {
 public:
  struct File {
    std::string reason;  // as ReadSavedFile says it
    Kept kept{};
  };
  HeldBackFiles(const char* kind, const char* kept) : kind_(kind), kept_(kept) {}
  File* Find(const std::filesystem::path& path) {
    auto it = files_.find(path);
    return it == files_.end() ? nullptr : &it->second;
  }
  // A read found the file out of reach.
  File& Hold(const std::filesystem::path& path, std::string reason) {
    SayHeldBack(kind_, path, reason);
    File& file = files_[path];
    file.reason = std::move(reason);
    return file;
  }
  // Before a save of `path` in the user folder `root`: the held file, held now when SaveHeldBack finds a reason;
  // null when the save may go ahead.
  File* BeforeSave(const std::filesystem::path& root, const std::filesystem::path& path) {
    File* file = Find(path);
    if (!file) {
      std::string why = SaveHeldBack(root, path);
      if (why.empty()) return nullptr;
      file = &files_[path];
      file->reason = std::move(why);
    }
    SaySaveHeldBack(kind_, path, file->reason, kept_);
    return file;
  }
  void Clear() { files_.clear(); }

 private:
  const char* kind_;
  const char* kept_;
  std::map<std::filesystem::path, File> files_;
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
