// One program at a time on a folder: an exclusive advisory lock on a file in it, held while the holder lives. The
// system lets go of it when the holder ends, however it ends (a kill included), so a dead holder never blocks.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace vos::filesystem {

class FolderLock {
 public:
  enum class Outcome { kHeld, kInUse, kFailed, kRefused };

  // Takes the lock through `file` (made when missing, never removed). kInUse: another process holds it, its pid
  // in `holder` when it wrote one (0 otherwise). kFailed: the file could not be made or locked, `error` says why.
  // kRefused: something other than a regular file of one name is in its place (a link, a folder, a FIFO); it is
  // left as it is and `error` says what it is.
  static std::unique_ptr<FolderLock> Take(const std::filesystem::path& file, Outcome* outcome, long* holder,
                                          std::string* error);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  const std::filesystem::path& file() const { return file_; }

 private:
  FolderLock(std::filesystem::path file, int fd) : file_(std::move(file)), fd_(fd) {}
  std::filesystem::path file_;
  int fd_;
};

}  // namespace vos::filesystem
