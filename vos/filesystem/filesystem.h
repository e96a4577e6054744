// Host folders, existence tests where "not found" is an answer and every other error is raised, the one reader of
// whole files, which says why a file could not be read instead of raising, and the one writer that replaces a file
// whole.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace vos::filesystem {

// The program's folder: the one its own file found the program proper in (the folder of the file it was started
// as, /proc/self/exe, or with no /proc the path it was started by); a test's own folder for a test.
std::filesystem::path GetExecutableFolder();
// The home folder, as a shell's `~` takes it: $HOME when it is set and not empty, else the account's home folder
// (`account_home` gives the one the password database gives, or empty; asked only then). One that is no absolute
// folder gives none: what is made under it would be made where nobody looks for it.
struct HomeFolder {
  std::filesystem::path path;  // empty when there is none
  std::string error;           // then: why, naming HOME and its value or the account's home folder
  std::string unset;           // with a path from the account: "HOME is not set" or "HOME is empty"
};
HomeFolder ChooseHome(const char* home, const std::function<std::string()>& account_home);
// The same from this process's environment and account.
HomeFolder GetHomeFolder();
// The user's data folder by the XDG rules, or why there is none.
struct UserFolder {
  std::filesystem::path path;  // empty when there is none
  std::string error;           // then: why, naming the variable and its value, ending in what to do
  std::string warning;         // a setting that was not followed, and why
  std::string info;            // where the folder came from when the environment did not say
  std::string origin;          // with a path: where it came from, as "XDG_DATA_HOME=/x" or "HOME=/home/ann"
};
// $XDG_DATA_HOME when it is an absolute path (a relative one is ignored), else $HOME/.local/share, else the
// account's home folder's .local/share. A HOME (or account's home) that is no folder gives none: the folder would
// be made where nobody looks for it. `account_home` is asked only when HOME is unset or empty; it returns the home
// folder the password database gives, or empty.
UserFolder ChooseUserFolder(const char* xdg_data_home, const char* home,
                            const std::function<std::string()>& account_home);
// The same from this process's environment and account.
UserFolder GetUserFolder();

// Makes `folder` and the folders above it that are missing, each usable by its owner whatever the umask takes (the
// umask still takes the other rights): a folder its owner cannot enter would hold no save. The first error, as
// std::filesystem::create_directories gives it.
void MakeFolders(const std::filesystem::path& folder, std::error_code& ec);
// The same, raising filesystem_error for the operation "create_directories".
void MakeFolders(const std::filesystem::path& folder);

// An error of the moment that says nothing about the file it came from (too many open files, no memory, an
// interrupted call, a full disk or a spent quota, which pass when someone frees space): the same step may well
// succeed later.
bool IsPassingError(int error);
// Of those, the ones the player can end (a full disk, a spent quota: space to free): a save they stop is told to
// its caller, who can ask the player to try again, while it waits all the same.
bool IsSpaceError(int error);

// False for the not-found results (no such file, a path component that is not a folder, a name too long);
// raises std::filesystem::filesystem_error for the operation "exists" on any other error.
bool PathExists(const std::filesystem::path& path);
// The status, with not-found as file_type::not_found; raises filesystem_error for the operation "status" on any
// other error.
std::filesystem::file_status QueryStatus(const std::filesystem::path& path);

// A whole file, or why there is none.
struct FileContents {
  enum Status { kRead, kMissing, kUnreadable };
  Status status = kMissing;
  std::vector<uint8_t> bytes;  // kRead only
  // kUnreadable: why, for a message after the file's name ("it is a folder", "it is not a regular file", "it is
  // larger than N bytes", or the system's reason such as "Input/output error").
  std::string reason;
  // kUnreadable: the system's error when opening or reading failed (EACCES, EIO: the file may be whole and only
  // out of reach); 0 when what stands there is no file to read (a folder, a device, too large).
  int error = 0;
  bool read() const { return status == kRead; }
};
// Opens the regular file at `path` (links followed) to read, blocking, without ever waiting on a FIFO or a device
// to open. A descriptor, or -1 with `why` set as ReadWholeFile would set it (kMissing, or kUnreadable and the
// reason).
int OpenRegularFile(const std::filesystem::path& path, FileContents* why);
constexpr uint64_t kNoSizeLimit = std::numeric_limits<uint64_t>::max();
// Reads the regular file at `path` (links followed) whole. Nothing there (no such file, a dangling link, a path
// through a file) is kMissing; a folder, a device, a FIFO, a file of more than `max_bytes` or a read error is
// kUnreadable. Never blocks on a FIFO and never raises.
FileContents ReadWholeFile(const std::filesystem::path& path, uint64_t max_bytes = kNoSizeLimit);

// The first link on the way from `root` (not itself) down to `path`, which lies inside it: "it is a link to T" when
// it is `path` itself, "<step> is a link to T" otherwise; empty when there is none (a missing step ends the
// search: nothing below it exists).
std::string LinkOnTheWay(const std::filesystem::path& root, const std::filesystem::path& path);

// A link at `path` or on the way to it that leads nowhere (where making the folder would fail with "File exists", or
// make its target wherever that lies): "<step> is a link to T, which does not exist"; empty when there is none.
std::string DanglingLinkOnTheWay(const std::filesystem::path& path);

// The mount point of the file system `path` lies on when that is mounted read-only (which no mode can change), or
// `path` itself when the mount is not found; empty when it is mounted writable or cannot be asked.
std::string ReadOnlyMountOf(const std::filesystem::path& path);

// Replaces the file at `path` with `data` so that a crash or a full disk at any step leaves the old file or the new
// one whole: written beside it, synced, renamed over it. The temporary is "<path>.<pid>.<n>.tmp" with the first n
// that no file has, made by this writer alone: whatever stands at a name it passes (a file of the user's, a link, a
// FIFO) is left as it is. The new file takes the old one's mode, and its owner and group where the system lets it;
// an old file the user may not write (read-only to them, or on a read-only file system) is not replaced. False (and
// the old file untouched) when any step fails; `error` then says why, for a line after "<the file>: ". True once the
// new file is in place; `unflushed` is then empty, or says why its folder's flush failed, for a line after "<the
// file> is saved, but ". `system_error` gets the failing step's errno (0 when it succeeded).
bool WriteFileAtomically(const std::filesystem::path& path, const std::vector<uint8_t>& data,
                         std::string* error = nullptr, std::string* unflushed = nullptr,
                         int* system_error = nullptr);
// Removes what a writer killed mid-save left in `folder` (never below it) beside the files whose names `saved`
// accepts: the plain files "<name>.<pid>.<n>.tmp" of a process that is no longer running. A folder holds the user's
// own files too: no other name, and no link, is touched. Returns how many went.
int RemoveStaleTemporaries(const std::filesystem::path& folder, const std::function<bool(std::string_view)>& saved);

}  // namespace vos::filesystem
