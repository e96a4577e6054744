#include "vos/filesystem/filesystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vos::filesystem {
namespace {

bool IsNotFound(const std::error_code& ec) {
  return ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory ||
         ec == std::errc::filename_too_long || ec == std::errc::invalid_argument;
}

}  // namespace

std::filesystem::path GetExecutableFolder() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::filesystem::current_path();
  return exe.parent_path();
}

std::filesystem::path GetUserFolder() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return xdg;
  if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / ".local" / "share";
  return std::filesystem::current_path();
}

std::filesystem::file_status QueryStatus(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (ec && !IsNotFound(ec)) throw std::filesystem::filesystem_error("status", path, ec);
  if (ec) return std::filesystem::file_status(std::filesystem::file_type::not_found);
  return status;
}

bool PathExists(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (ec && !IsNotFound(ec)) throw std::filesystem::filesystem_error("exists", path, ec);
  return !ec && std::filesystem::exists(status);
}

namespace {

std::string NotRegularReason(mode_t mode) {
  return S_ISDIR(mode) ? "it is a folder" : "it is not a regular file";
}

}  // namespace

int OpenRegularFile(const std::filesystem::path& path, FileContents* why) {
  auto refuse = [why](std::string reason) {
    why->status = FileContents::kUnreadable;
    why->reason = std::move(reason);
    why->bytes.clear();
    return -1;
  };
  auto missing = [why] {
    why->status = FileContents::kMissing;
    why->reason.clear();
    why->bytes.clear();
    return -1;
  };
  // Looked at before it is opened: opening a device or a FIFO can wait, or do something of its own.
  struct stat before {};
  if (::stat(path.c_str(), &before) != 0) {
    if (errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG) return missing();
    return refuse(std::strerror(errno));
  }
  if (!S_ISREG(before.st_mode)) return refuse(NotRegularReason(before.st_mode));
  // O_NONBLOCK in case something else took its place since: a FIFO then opens at once, and is refused below.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return missing();
    return refuse(std::strerror(errno));
  }
  struct stat opened {};
  std::string problem;
  if (::fstat(fd, &opened) != 0)
    problem = std::strerror(errno);
  else if (!S_ISREG(opened.st_mode))
    problem = NotRegularReason(opened.st_mode);
  else if (int flags = ::fcntl(fd, F_GETFL); flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
    problem = std::strerror(errno);
  if (!problem.empty()) {
    ::close(fd);
    return refuse(std::move(problem));
  }
  return fd;
}

FileContents ReadWholeFile(const std::filesystem::path& path, uint64_t max_bytes) {
  FileContents out;
  int fd = OpenRegularFile(path, &out);
  if (fd < 0) return out;
  struct stat opened {};
  std::string problem;
  if (::fstat(fd, &opened) != 0) {
    problem = std::strerror(errno);
  } else if (uint64_t(opened.st_size) > max_bytes) {
    problem = "it is larger than " + std::to_string(max_bytes) + " bytes";
  } else {
    out.bytes.reserve(size_t(opened.st_size));
    uint8_t chunk[1 << 16];
    for (;;) {
      ssize_t n = ::read(fd, chunk, sizeof(chunk));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        problem = std::strerror(errno);
        break;
      }
      if (n == 0) break;
      // A file that grows while it is read is held to the same bound.
      if (out.bytes.size() + size_t(n) > max_bytes) {
        problem = "it is larger than " + std::to_string(max_bytes) + " bytes";
        break;
      }
      out.bytes.insert(out.bytes.end(), chunk, chunk + n);
    }
  }
  ::close(fd);
  if (!problem.empty()) {
    out.status = FileContents::kUnreadable;
    out.reason = std::move(problem);
    out.bytes.clear();
    return out;
  }
  out.status = FileContents::kRead;
  return out;
}

}  // namespace vos::filesystem
