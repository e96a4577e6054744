#include "vos/filesystem/filesystem.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

#include "vos/base/process_start.h"
#include "vos/filesystem/saves_under_way.h"

namespace vos::filesystem {
namespace {

bool IsNotFound(const std::error_code& ec) {
  return ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory ||
         ec == std::errc::filename_too_long || ec == std::errc::invalid_argument;
}

bool Fail(std::string* error, std::string text, int* system_error, int code) {
  if (error) *error = std::move(text);
  if (system_error) *system_error = code;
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

std::filesystem::path GetExecutableFolder() {
  // The program's own file found it, and found the program proper there: the one answer for both.
  if (const std::string& given = ProgramFolderGiven(); !given.empty()) return given;
  char path[PATH_MAX];
  if (FindProgramPath(path)) return std::filesystem::path(path).parent_path();
  return std::filesystem::current_path();
}

namespace {

// Why `home` cannot hold the user folder, or empty when it can.
std::string NotAHome(const std::string& home) {
  if (!std::filesystem::path(home).is_absolute()) return "is not an absolute path";
  struct stat st {};
  if (::stat(home.c_str(), &st) != 0)
    return errno == ENOENT ? "does not exist" : std::string("cannot be used (") + std::strerror(errno) + ")";
  if (!S_ISDIR(st.st_mode)) return "is not a folder";
  return {};
}

std::string AccountHome() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
  for (;;) {
    passwd entry {};
    passwd* found = nullptr;
    int error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
    if (error == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    return found && found->pw_dir ? found->pw_dir : "";
  }
}

}  // namespace

HomeFolder ChooseHome(const char* home, const std::function<std::string()>& account_home) {
  HomeFolder out;
  if (home && *home) {
    if (std::string why = NotAHome(home); !why.empty())
      out.error = std::string("HOME is ") + home + ", which " + why;
    else
      out.path = home;
    return out;
  }
  const std::string unset = home ? "HOME is empty" : "HOME is not set";
  const std::string account = account_home();
  if (account.empty())
    out.error = unset + ", and the account has no home folder in the password database";
  else if (std::string why = NotAHome(account); !why.empty())
    out.error = unset + ", and the account's home folder " + account + " " + why;
  else
    out.path = account, out.unset = unset;
  return out;
}

HomeFolder GetHomeFolder() { return ChooseHome(std::getenv("HOME"), AccountHome); }

UserFolder ChooseUserFolder(const char* xdg_data_home, const char* home,
                            const std::function<std::string()>& account_home) {
  UserFolder out;
  if (xdg_data_home && *xdg_data_home) {
    if (std::filesystem::path(xdg_data_home).is_absolute()) {
      out.path = xdg_data_home;
      out.origin = std::string("XDG_DATA_HOME=") + xdg_data_home;
      return out;
    }
    out.warning = std::string("XDG_DATA_HOME is ") + xdg_data_home +
                  ", which is not an absolute path: it is ignored, as the XDG rules say";
  }
  const HomeFolder chosen = ChooseHome(home, account_home);
  if (!chosen.error.empty()) {
    out.error = chosen.error + ": there is no default user data folder; give one with --user_data_root=<folder>";
    if (home && *home) out.error += " or set HOME to your home folder";
    return out;
  }
  out.path = chosen.path / ".local" / "share";
  if (chosen.unset.empty()) {
    out.origin = std::string("HOME=") + home;
    return out;
  }
  out.info = chosen.unset + ": the user data folder is under the account's home folder " + chosen.path.string();
  out.origin = "the account's home folder " + chosen.path.string() + " (" + chosen.unset + ")";
  return out;
}

UserFolder GetUserFolder() { return ChooseUserFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"), AccountHome); }

void MakeFolders(const std::filesystem::path& folder, std::error_code& ec) {
  namespace fs = std::filesystem;
  ec.clear();
  if (folder.empty()) return;
  // The missing folders from the top down: each is made, then given the owner's rights the umask took.
  std::vector<fs::path> missing;
  for (fs::path step = folder; !step.empty(); step = step.parent_path()) {
    std::error_code there_ec;
    if (fs::exists(fs::status(step, there_ec))) break;
    missing.push_back(step);
    if (step == step.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), 0777) != 0) {
      const int error = errno;
      std::error_code dir_ec;
      if (error == EEXIST && fs::is_directory(*it, dir_ec)) continue;  // another made it meanwhile
      ec = std::error_code(error, std::generic_category());
      return;
    }
    struct stat made {};
    if (::stat(it->c_str(), &made) == 0 && (made.st_mode & S_IRWXU) != S_IRWXU)
      ::chmod(it->c_str(), (made.st_mode & 07777) | S_IRWXU);
  }
  // What stands there must be a folder, as create_directories would say.
  if (!ec && !fs::is_directory(folder, ec) && !ec) ec = std::make_error_code(std::errc::not_a_directory);
}

void MakeFolders(const std::filesystem::path& folder) {
  std::error_code ec;
  MakeFolders(folder, ec);
  if (ec) throw std::filesystem::filesystem_error("create_directories", folder, ec);
}

bool IsPassingError(int error) {
  return error == EMFILE || error == ENFILE || error == ENOMEM || error == EINTR || error == EAGAIN ||
         error == ENOBUFS || IsSpaceError(error);
}

bool IsSpaceError(int error) { return error == ENOSPC || error == EDQUOT; }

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
  auto refuse = [why](std::string reason, int error = 0) {
    why->status = FileContents::kUnreadable;
    why->reason = std::move(reason);
    why->error = error;
    why->bytes.clear();
    return -1;
  };
  auto missing = [why] {
    why->status = FileContents::kMissing;
    why->reason.clear();
    why->error = 0;
    why->bytes.clear();
    return -1;
  };
  // Looked at before it is opened: opening a device or a FIFO can wait, or do something of its own.
  struct stat before {};
  if (::stat(path.c_str(), &before) != 0) {
    if (errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG) return missing();
    int error = errno;
    return refuse(std::strerror(error), error);
  }
  if (!S_ISREG(before.st_mode)) return refuse(NotRegularReason(before.st_mode));
  // O_NONBLOCK in case something else took its place since: a FIFO then opens at once, and is refused below.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return missing();
    int error = errno;
    return refuse(std::strerror(error), error);
  }
  struct stat opened {};
  std::string problem;
  int error = 0;
  if (::fstat(fd, &opened) != 0)
    problem = std::strerror(error = errno);
  else if (!S_ISREG(opened.st_mode))
    problem = NotRegularReason(opened.st_mode);
  else if (int flags = ::fcntl(fd, F_GETFL); flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
    problem = std::strerror(error = errno);
  if (!problem.empty()) {
    ::close(fd);
    return refuse(std::move(problem), error);
  }
  return fd;
}

FileContents ReadWholeFile(const std::filesystem::path& path, uint64_t max_bytes) {
  FileContents out;
  int fd = OpenRegularFile(path, &out);
  if (fd < 0) return out;
  struct stat opened {};
  std::string problem;
  int error = 0;
  if (::fstat(fd, &opened) != 0) {
    problem = std::strerror(error = errno);
  } else if (uint64_t(opened.st_size) > max_bytes) {
    problem = "it is larger than " + std::to_string(max_bytes) + " bytes";
  } else {
    out.bytes.reserve(size_t(opened.st_size));
    uint8_t chunk[1 << 16];
    for (;;) {
      ssize_t n = ::read(fd, chunk, sizeof(chunk));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        problem = std::strerror(error = errno);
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
    out.error = error;
    out.bytes.clear();
    return out;
  }
  out.status = FileContents::kRead;
  return out;
}

std::string LinkOnTheWay(const std::filesystem::path& root, const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path relative = path.lexically_relative(root);
  if (relative.empty() || *relative.begin() == "..") return {};
  fs::path step = root;
  for (const fs::path& part : relative) {
    if (part == ".") continue;
    step /= part;
    fs::file_status status = fs::symlink_status(step, ec);
    if (ec || status.type() == fs::file_type::not_found) return {};
    if (status.type() != fs::file_type::symlink) continue;
    fs::path target = fs::read_symlink(step, ec);
    return (step == path ? std::string("it is") : step.string() + " is") + " a link to " + target.string();
  }
  return {};
}

std::string DanglingLinkOnTheWay(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  for (fs::path step = path; !step.empty() && step != step.parent_path(); step = step.parent_path()) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(step, ec)) || fs::exists(fs::status(step, ec))) continue;
    return step.string() + " is a link to " + fs::read_symlink(step, ec).string() + ", which does not exist";
  }
  return {};
}

std::string ReadOnlyMountOf(const std::filesystem::path& path) {
  struct statvfs info {};
  if (::statvfs(path.c_str(), &info) != 0 || !(info.f_flag & ST_RDONLY)) return {};
  std::error_code ec;
  const std::string real = std::filesystem::weakly_canonical(path, ec).string();
  if (ec) return path.string();
  // The deepest mount point above it; the table escapes a space, a tab, a newline and a backslash as \ooo.
  std::ifstream table("/proc/self/mountinfo");
  std::string line, best;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string id, parent, device, root, escaped;
    if (!(fields >> id >> parent >> device >> root >> escaped)) continue;
    std::string point;
    for (size_t i = 0; i < escaped.size(); ++i) {
      if (escaped[i] == '\\' && i + 3 < escaped.size()) {
        point += char(std::strtol(escaped.substr(i + 1, 3).c_str(), nullptr, 8));
        i += 3;
      } else {
        point += escaped[i];
      }
    }
    const bool above = point == "/" || real == point || (real.compare(0, point.size(), point) == 0 &&
                                                          real.size() > point.size() && real[point.size()] == '/');
    if (above && point.size() >= best.size()) best = point;
  }
  return best.empty() ? path.string() : best;
}

namespace {

// Why the file at `path` (`st` its status) must not be saved over: the user took the write permission off it (root,
// whom no mode stops, by its mode alone), or it lies on a read-only file system. Empty when it may be.
std::string ReadOnlyReason(const std::filesystem::path& path, const struct stat& st) {
  char mode[16];
  std::snprintf(mode, sizeof(mode), "%04o", unsigned(st.st_mode & 07777));
  const std::string read_only = std::string("it is read-only (mode ") + mode + "), so it is left as it is";
  if (::access(path.c_str(), W_OK) != 0) {
    if (errno == EROFS) return "it lies on a read-only file system, so it is left as it is";
    if (errno == EACCES || errno == EPERM) return read_only;
  } else if (::geteuid() == 0 && (st.st_mode & 0222) == 0) {
    return read_only;
  }
  return {};
}

// "<path>.<pid>.<n>.tmp", made here with the first n no file has: nothing of anyone else's is opened, written
// through or removed. A descriptor, or -1 with `error` set.
constexpr int kTemporaryNames = 100;
int CreateTemporary(const std::filesystem::path& path, mode_t mode, std::filesystem::path* temp, std::string* error,
                    int* system_error) {
  const std::string stem = path.string() + "." + std::to_string(::getpid()) + ".";
  for (int n = 0; n < kTemporaryNames; ++n) {
    *temp = stem + std::to_string(n) + ".tmp";
    int fd = ::open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) return fd;
    if (errno != EEXIST) {
      const int saved = errno;
      Fail(error, "cannot create " + temp->string() + ": " + std::strerror(saved), system_error, saved);
      return -1;
    }
  }
  Fail(error, "cannot create a temporary file beside it: " + stem + "0.tmp to " + stem +
                  std::to_string(kTemporaryNames - 1) + ".tmp are all taken",
       system_error, EEXIST);
  return -1;
}

// The old file's owner and group to the new one, or its group alone, or neither: what the system lets this
// process give.
void GiveOwnerBack(int fd, const struct stat& old) {
  if (::fchown(fd, old.st_uid, old.st_gid) != 0) ::fchown(fd, uid_t(-1), old.st_gid);
}

// Removes the temporary this writer made, and nothing that has taken its name since.
void RemoveOwnTemporary(const std::filesystem::path& temp, const struct stat& made) {
  struct stat now {};
  if (::lstat(temp.c_str(), &now) == 0 && now.st_dev == made.st_dev && now.st_ino == made.st_ino)
    ::unlink(temp.c_str());
}

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& path, const std::vector<uint8_t>& data, std::string* error,
                         std::string* unflushed, int* system_error) {
  namespace fs = std::filesystem;
  SaveUnderWay under_way(path);
  if (unflushed) unflushed->clear();
  if (system_error) *system_error = 0;
  std::error_code ec;
  MakeFolders(path.parent_path(), ec);
  // Otherwise the temporary's "No such file or directory" would stand for it, which no later save gets past.
  if (ec && ec.category() == std::generic_category() && IsPassingError(ec.value()))
    return Fail(error, "cannot make its folder " + path.parent_path().string() + ": " + std::strerror(ec.value()),
                system_error, ec.value());
  // The file replaced is the user's as they keep it: its mode, owner and group go to the new one.
  struct stat old {};
  const bool replacing = ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  if (replacing)
    if (std::string why = ReadOnlyReason(path, old); !why.empty()) return Fail(error, why, system_error, EACCES);
  fs::path temp;
  // Private until its mode is the old file's.
  int fd = CreateTemporary(path, replacing ? 0600 : 0644, &temp, error, system_error);
  if (fd < 0) return false;
  struct stat made {};
  bool ok = ::fstat(fd, &made) == 0;
  if (ok && replacing) {
    // Owner and group first: a change of owner clears the set-id bits. Another's file stays ours where the
    // system does not let us give it back.
    if (old.st_uid != made.st_uid || old.st_gid != made.st_gid) GiveOwnerBack(fd, old);
    ok = ::fchmod(fd, old.st_mode & 07777) == 0;
  }
  ok = ok && WriteAll(fd, data.data(), data.size()) && SyncToDisk(fd) == 0;
  int saved = errno;
  ::close(fd);
  if (!ok) {
    RemoveOwnTemporary(temp, made);
    return Fail(error, "cannot write " + temp.string() + ": " + std::strerror(saved), system_error, saved);
  }
  under_way.PuttingInPlace();
  if (RenameIntoPlace(temp.c_str(), path.c_str()) != 0) {
    saved = errno;
    RemoveOwnTemporary(temp, made);
    return Fail(error, "cannot replace " + path.string() + ": " + std::strerror(saved), system_error, saved);
  }
  under_way.InPlace();
  // Until the folder reaches the disk, a crash may still show the old file under the name.
  const fs::path folder = path.parent_path();
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) {
    saved = errno;
  } else {
    saved = SyncToDisk(dir) == 0 ? 0 : errno;
    ::close(dir);
  }
  // EINVAL: the file system cannot flush a folder at all; saying so at every save would help nobody.
  if (saved != 0 && saved != EINVAL && unflushed)
    *unflushed = "the flush of its folder " + folder.string() + " failed (" + std::strerror(saved) +
                 "): until the system writes the folder, a crash may still show the old file";
  return true;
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

int RemoveStaleTemporaries(const std::filesystem::path& folder, const std::function<bool(std::string_view)>& saved) {
  namespace fs = std::filesystem;
  std::error_code ec;
  int removed = 0;
  fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    // The writer makes plain files only: a link of that name is someone else's.
    std::error_code type_ec;
    if (it->symlink_status(type_ec).type() != fs::file_type::regular) continue;
    const std::string name = it->path().filename().string();
    // Only the writer's own form names a temporary: "<name>.tmp" may be a file of the user's. Another copy of the
    // program may be writing this one right now.
    auto [owner, pid] = TemporaryOwner(name);
    const bool stale = pid > 0 && saved(owner) && pid != ::getpid() && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
    std::error_code remove_ec;
    if (stale && fs::remove(it->path(), remove_ec)) ++removed;
  }
  return removed;
}

}  // namespace vos::filesystem
