#include "vos/profile/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include <fmt/format.h>

namespace vos::system::xam {

namespace fs = std::filesystem;

namespace {

bool Fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= size_t(n);
  }
  return true;
}

}  // namespace

bool WriteFileAtomically(const fs::path& path, const std::vector<uint8_t>& data, std::string* error) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  // A name of its own per writer, so two writers never share a temporary file.
  static std::atomic<uint32_t> serial{0};
  fs::path temp = path;
  temp += fmt::format(".{}.{}.tmp", ::getpid(), serial.fetch_add(1));
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return Fail(error, fmt::format("cannot create {}: {}", temp.string(), std::strerror(errno)));
  bool ok = WriteAll(fd, data.data(), data.size()) && ::fsync(fd) == 0;
  int saved = errno;
  ::close(fd);
  if (!ok) {
    fs::remove(temp, ec);
    return Fail(error, fmt::format("cannot write {}: {}", temp.string(), std::strerror(saved)));
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    saved = errno;
    fs::remove(temp, ec);
    return Fail(error, fmt::format("cannot replace {}: {}", path.string(), std::strerror(saved)));
  }
  int dir = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

std::optional<std::vector<uint8_t>> ReadWholeFile(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return data;
}

}  // namespace vos::system::xam
