#include "vos/filesystem/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vos::filesystem {

std::unique_ptr<FolderLock> FolderLock::Take(const std::filesystem::path& file, Outcome* outcome, long* holder,
                                             std::string* error) {
  *holder = 0;
  // Not inherited: a child started later must not keep the folder after the program ends.
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    *outcome = Outcome::kFailed;
    *error = std::strerror(errno);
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
