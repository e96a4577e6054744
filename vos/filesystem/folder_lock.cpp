#include "vos/filesystem/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vos::filesystem {

std::unique_ptr<FolderLock> FolderLock::Take(const std::filesystem::path& file, Outcome* outcome, long* holder,
                                             std::string* error) {
  *holder = 0;
  auto refused = [&](const struct stat& there) {
    *outcome = Outcome::kRefused;
    *error = S_ISLNK(there.st_mode)   ? "it is a symbolic link, and the program never writes through one"
             : S_ISDIR(there.st_mode) ? "it is a folder"
                                      : "it is not a regular file";
    return nullptr;
  };
  // Looked at before it is opened: opening a device read-write can do something of its own (a tape rewinds, a
  // terminal becomes ours).
  struct stat there {};
  if (::lstat(file.c_str(), &there) == 0 && !S_ISREG(there.st_mode)) return refused(there);
  // Never through a link: it could lead to a file outside the folder, which the pid below would overwrite, or
  // (dangling) make one there. Not inherited: a child started later must not keep the folder after the program
  // ends. Non-blocking: a FIFO put in its place since the look must not hold up the start.
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
  if (fd < 0) {
    int saved = errno;
    if (::lstat(file.c_str(), &there) == 0 && !S_ISREG(there.st_mode)) return refused(there);
    *outcome = Outcome::kFailed;
    *error = std::strerror(saved);
    return nullptr;
  }
  struct stat info {};
  std::string refusal;
  if (::fstat(fd, &info) != 0)
    refusal = std::strerror(errno);
  else if (!S_ISREG(info.st_mode))
    refusal = "it is not a regular file";
  else if (info.st_nlink > 1)
    refusal = "it has other names (hard links), which writing it would change too";
  if (!refusal.empty()) {
    ::close(fd);
    *outcome = Outcome::kRefused;
    *error = std::move(refusal);
    return nullptr;
  }
  int result;
  do {
    result = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    int saved = errno;
    if (saved == EWOULDBLOCK) {
      char text[32] = {};
      ssize_t n = ::pread(fd, text, sizeof(text) - 1, 0);
      // The holder may not have written its pid yet: then it is not named.
      if (n > 0) *holder = std::strtol(text, nullptr, 10);
      *outcome = Outcome::kInUse;
    } else {
      *outcome = Outcome::kFailed;
      *error = std::strerror(saved);
    }
    ::close(fd);
    return nullptr;
  }
  // For a person (and the next copy's message): who holds it.
  std::string pid = std::to_string(::getpid()) + "\n";
  bool named = ::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid.data(), pid.size(), 0) == ssize_t(pid.size());
  (void)named;  // unnamed, the lock holds all the same
  *outcome = Outcome::kHeld;
  return std::unique_ptr<FolderLock>(new FolderLock(file, fd));
}

FolderLock::~FolderLock() { ::close(fd_); }

}  // namespace vos::filesystem
