#include "vos/profile/atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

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
  // The name is this writer's own: whatever stands there (a link to another file, a FIFO) is neither written
  // through nor waited on.
  if (fs::symlink_status(temp, ec).type() != fs::file_type::directory) fs::remove(temp, ec);
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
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

std::string SetAsideDamaged(const fs::path& path) {
  std::error_code ec;
  fs::path aside = path;
  aside += ".damaged";
  for (int n = 1; fs::exists(aside, ec); ++n) aside = fs::path(path.string() + fmt::format(".damaged{}", n));
  fs::rename(path, aside, ec);
  if (ec) return fmt::format("it could not be set aside ({}) and stays as it is", ec.message());
  return "set aside as " + aside.filename().string();
}

namespace {
// The saved file's name and the writer's pid of "<name>.<pid>.<n>.tmp"; pid 0 when the name is not of that shape.
std::pair<std::string_view, long> TemporaryOwner(std::string_view name) {
  constexpr std::string_view kSuffix = ".tmp";
  if (name.size() <= kSuffix.size() || name.substr(name.size() - kSuffix.size()) != kSuffix) return {{}, 0};
  std::string_view stem = name.substr(0, name.size() - kSuffix.size());
  auto digits_before = [](std::string_view text, size_t end) {
    size_t start = end;
    while (start > 0 && text[start - 1] >= '0' && text[start - 1] <= '9') --start;
    return start;
  };
  size_t serial = digits_before(stem, stem.size());
  if (serial == stem.size() || serial < 2 || stem[serial - 1] != '.') return {{}, 0};
  size_t pid = digits_before(stem, serial - 1);
  if (pid == serial - 1 || pid < 2 || stem[pid - 1] != '.' || serial - 1 - pid > 9) return {{}, 0};
  return {stem.substr(0, pid - 1), std::stol(std::string(stem.substr(pid, serial - 1 - pid)))};
}
}  // namespace

int RemoveStaleTemporaries(const fs::path& folder, const std::function<bool(std::string_view)>& saved) {
  std::error_code ec;
  int removed = 0;
  fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code type_ec;
    if (!it->is_regular_file(type_ec)) continue;
    const std::string name = it->path().filename().string();
    bool stale = false;
    if (auto [owner, pid] = TemporaryOwner(name); pid > 0) {
      // Another copy of the program may be writing this one right now.
      stale = saved(owner) && pid != ::getpid() && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
    } else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) {
      stale = saved(std::string_view(name).substr(0, name.size() - 4));
    }
    std::error_code remove_ec;
    if (stale && fs::remove(it->path(), remove_ec)) ++removed;
  }
  return removed;
}

std::vector<fs::path> FoldersIn(const fs::path& folder, const std::function<bool(std::string_view)>& named) {
  std::vector<fs::path> folders;
  std::error_code ec;
  // A link could lead out of the user folder, into files that are not the program's: the folder itself, or one
  // in it.
  if (fs::is_symlink(fs::symlink_status(folder, ec))) return folders;
  fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code type_ec;
    if (it->is_directory(type_ec) && !it->is_symlink(type_ec) && named(it->path().filename().string()))
      folders.push_back(it->path());
  }
  return folders;
}

bool IsUpperHex(std::string_view text, size_t digits) {
  return text.size() == digits && text.find_first_not_of("0123456789ABCDEF") == std::string_view::npos;
}

}  // namespace vos::system::xam
