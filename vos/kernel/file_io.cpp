/*
 * Carries the title's file calls out on host files. An open maps the console path into the game or
 * user folder, opens the host file, wraps it in an XFile and gives the title a handle. The later
 * calls turn that handle back into the XFile by a cast, so a handle to another kind of object
 * fails like an unknown one. The folders are shared under one lock and the last open error is an
 * atomic, while each XFile has its own lock for its stream and position.
 */
#include "vos/kernel/file_io.h"

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "vos/cvar/runtime_flags.h"
#include "vos/filesystem/filesystem.h"
#include "vos/kernel/kernel_objects.h"
#include "vos/kernel/system_library.h"
#include "vos/logging/log.h"
#include "vos/memory/guest_memory.h"
#include "vos/ppc/guest_call.h"

namespace vos::kernel {
namespace {

// Guards both folders; the getters return copies, so no caller holds a reference to a path that a
// setter may replace.
std::mutex g_folder_lock;
std::filesystem::path g_game_folder;
std::filesystem::path g_user_folder;

logging::Logger* Log() { return logging::Category("fs"); }

std::atomic<int> g_last_open_error{0};

// Only the text is lowered, so the prefix must already be in lower case: "GAME:\" matches
// "game:\", but no text would match a prefix of "Game:\".
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

// An open file behind a handle.
class XFile final : public XObject {
 public:
  // Takes over the stream, which must not be null because the destructor closes it.
  XFile(KernelState* kernel_state, std::FILE* file, std::string name)
      : XObject(kernel_state), file_(file), name_(std::move(name)) {}
  ~XFile() override { std::fclose(file_); }

  // Bytes read, or -1 on an error.
  int64_t Read(void* buffer, uint32_t count) {
    std::lock_guard guard(lock_);
    // A short count without an error is the end of the file: 100 bytes asked with 40 left gives
    // 40, and the next read gives 0. The error mark is cleared so that a later short read is not
    // taken for a failure.
    size_t n = std::fread(buffer, 1, count, file_);
    if (n < count && std::ferror(file_)) {
      std::clearerr(file_);
      return -1;
    }
    return int64_t(n);
  }
  // Bytes written, or -1 on an error.
  int64_t Write(const void* data, uint32_t count) {
    std::lock_guard guard(lock_);
    size_t n = std::fwrite(data, 1, count, file_);
    if (n < count && std::ferror(file_)) {
      std::clearerr(file_);
      return -1;
    }
    return int64_t(n);
  }
  // Measures by moving to the end and back. The lock is held throughout, or a read from another
  // thread could start at the end of the file.
  int64_t Size() {
    std::lock_guard guard(lock_);
    long position = std::ftell(file_);
    if (position < 0 || std::fseek(file_, 0, SEEK_END) != 0) return -1;
    long end = std::ftell(file_);
    std::fseek(file_, position, SEEK_SET);
    return end;
  }
  // Moves the position (0 from the start, 1 from the current position, 2 from the end); the new position, or -1.
  int64_t Seek(int64_t distance, uint32_t method) {
    static constexpr int kWhence[3] = {SEEK_SET, SEEK_CUR, SEEK_END};
    // Must come before the table is indexed, as the title chooses the number.
    if (method > 2) return -1;
    std::lock_guard guard(lock_);
    if (fseeko(file_, off_t(distance), kWhence[method]) != 0) return -1;
    return int64_t(ftello(file_));
  }
  const std::string& name() const { return name_; }

 private:
  std::mutex lock_;
  std::FILE* file_;
  std::string name_;
};

}  // namespace

void SetGameFolder(std::filesystem::path folder) {
  std::lock_guard guard(g_folder_lock);
  g_game_folder = std::move(folder);
}

std::filesystem::path GameFolder() {
  {
    // The inner block lets the lock go before the flag is read.
    std::lock_guard guard(g_folder_lock);
    if (!g_game_folder.empty()) return g_game_folder;
  }
  return std::filesystem::path(cvar::ReadString(cvar::FLAGS_game_data_root));
}

void SetUserFolder(std::filesystem::path folder) {
  std::lock_guard guard(g_folder_lock);
  g_user_folder = std::move(folder);
}

std::filesystem::path UserFolder() {
  std::lock_guard guard(g_folder_lock);
  return g_user_folder;
}

// Strips the device, joins the rest to its folder, resolves the result and compares it with the
// folder. With the game folder at /data, "game:\a\..\b.bin" gives /data/b.bin, while
// "game:\..\b.bin" resolves to /b.bin and gives none.
std::optional<std::filesystem::path> MapConsolePath(std::string_view console_path) {
  std::string_view rest;
  std::filesystem::path folder;
  if (StartsWithNoCase(console_path, "game:\\") || StartsWithNoCase(console_path, "game:/")) {
    rest = console_path.substr(6);
    folder = GameFolder();
  } else if (StartsWithNoCase(console_path, "d:\\") || StartsWithNoCase(console_path, "d:/")) {
    rest = console_path.substr(3);
    folder = GameFolder();
  } else if (StartsWithNoCase(console_path, "user:\\") || StartsWithNoCase(console_path, "user:/")) {
    rest = console_path.substr(6);
    folder = UserFolder();
  } else {
    return std::nullopt;
  }
  // A zero byte is refused because the host's file calls would stop at it and open a shorter path
  // than the one checked here.
  if (folder.empty() || rest.empty() || rest.find('\0') != std::string_view::npos) return std::nullopt;
  std::string relative(rest);
  // To the host a backslash is an ordinary letter of a name, so "..\x" would pass as one odd name
  // instead of a step upwards.
  for (char& c : relative)
    if (c == '\\') c = '/';
  std::filesystem::path rel(relative);
  // Joining an absolute path would replace the root altogether; "game:\\x" leaves "/x" after the
  // device and is refused here.
  if (rel.is_absolute() || rel.has_root_name()) return std::nullopt;
  std::error_code ec;
  // The root is resolved too, so that a folder reached through a link compares equal to the start
  // of the full path. The weak form accepts parts that do not exist yet, which files about to be
  // created need.
  std::filesystem::path root = std::filesystem::weakly_canonical(folder, ec);
  if (ec) return std::nullopt;
  // Resolves "..", "." and links, then checks that the result is still inside the folder.
  std::filesystem::path full = std::filesystem::weakly_canonical(root / rel, ec);
  if (ec) return std::nullopt;
  // Compares whole path components, so /data2/x does not count as inside /data. All of the root
  // must match and at least one component must follow it.
  auto [root_end, full_it] = std::mismatch(root.begin(), root.end(), full.begin(), full.end());
  if (root_end != root.end() || full_it == full.end()) return std::nullopt;
  return full;
}

int LastFileOpenError() { return g_last_open_error.load(); }
void NoteFileOpenError(int error) { g_last_open_error = error; }

std::string OpenFilesLimitReason(int error) {
  if (error == ENFILE) return "the system has too many files open (its limit of open files is reached)";
  // ENFILE is the whole system's limit, EMFILE this process's own, and only the latter has a
  // number to look up.
  if (error != EMFILE) return {};
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
    return "too many files are open (the limit of open files is reached)";
  return fmt::format("too many files are open (the limit in force is {} open files)", uint64_t(limit.rlim_cur));
}

uint32_t CreateFileWrapper(const char* name, uint32_t access, uint32_t share, uint32_t security,
                           uint32_t disposition, uint32_t attributes, uint32_t template_file) {
  // Cleared first, so a refusal further down does not leave the error of an earlier open behind.
  g_last_open_error = 0;
  if (!name) return kInvalidFileHandle;
  // Reads at most 260 bytes, so a name without an ending zero cannot run on through guest memory.
  std::string console_name(name, strnlen(name, 260));
  std::optional<std::filesystem::path> path = MapConsolePath(console_name);
  if (!path) {
    Log()->warn("Refused file path: {}", console_name);
    return kInvalidFileHandle;
  }
  const char* mode = nullptr;
  // Two forms are taken: write with create-always, which empties an existing file, and read alone
  // with open-existing. Read and write together with open-existing matches neither and is refused.
  if ((access & kGenericWrite) && disposition == kCreateAlways) mode = "wb";
  else if ((access & kGenericRead) && !(access & kGenericWrite) && disposition == kOpenExisting) mode = "rb";
  if (!mode) {
    Log()->warn("Unsupported file access {:08X} (disposition {}): {}", access, disposition, console_name);
    return kInvalidFileHandle;
  }
  std::FILE* file = nullptr;
  if (mode[0] == 'r') {
    // Whatever is in the file's place, the title sees no handle; the log says what is there.
    filesystem::FileContents why;
    int fd = filesystem::OpenRegularFile(*path, &why);
    if (fd < 0) {
      g_last_open_error = why.error;
      if (why.status == filesystem::FileContents::kMissing)
        Log()->warn("File not found: {}", console_name);
      else if (std::string limit = OpenFilesLimitReason(why.error); !limit.empty())
        Log()->warn("Cannot open file {}: {}", console_name, limit);
      else
        Log()->warn("Cannot open file {}: {}", console_name, why.reason);
      return kInvalidFileHandle;
    }
    file = ::fdopen(fd, mode);
    // The stream owns the descriptor only once fdopen succeeds; until then it has to be closed
    // here.
    if (!file) ::close(fd);
  } else {
    file = std::fopen(path->c_str(), mode);
  }
  if (!file) {
    const int error = errno;
    g_last_open_error = error;
    std::string limit = OpenFilesLimitReason(error);
    Log()->warn("Cannot open file {}: {}", console_name, limit.empty() ? std::strerror(error) : limit);
    return kInvalidFileHandle;
  }
  object_ref<XFile> object(new XFile(ActiveKernelState(), file, console_name));
  uint32_t handle = CreateHandle(object.get());
  // A failed open is told by kInvalidFileHandle, so a handle of 0 is turned into that.
  return handle ? handle : kInvalidFileHandle;
}

uint32_t ReadFileWrapper(uint32_t handle, uint32_t buffer, uint32_t count, be<uint32_t>* read, uint32_t overlapped) {
  // Zeroed before any check, so every failure reports no bytes.
  if (read) *read = 0u;
  object_ref<XObject> object = LookupHandle(handle);
  auto* file = dynamic_cast<XFile*>(object.get());
  if (!file) return 0;
  // Comes before the buffer check: reading nothing succeeds even with a null buffer.
  if (count == 0) return 1;
  // The sum is made in 64 bits, as 32 would wrap round. 0xFFFFFFF0 with 0x10 bytes ends exactly at
  // 4 GiB and passes; 0x11 bytes do not.
  if (!buffer || uint64_t(buffer) + count > 0x100000000ull) return 0;
  int64_t n = file->Read(GuestToHost(buffer), count);
  if (n < 0) {
    Log()->error("Read error in {}", file->name());
    return 0;
  }
  if (read) *read = uint32_t(n);
  return 1;
}

// Splits the size in two: 0x100000005 bytes gives 1 in high and returns 5. On failure high is left
// as it was.
uint32_t GetFileSizeWrapper(uint32_t handle, be<uint32_t>* high) {
  object_ref<XObject> object = LookupHandle(handle);
  auto* file = dynamic_cast<XFile*>(object.get());
  int64_t size = file ? file->Size() : -1;
  if (size < 0) return 0xFFFFFFFF;
  if (high) *high = uint32_t(uint64_t(size) >> 32);
  return uint32_t(size);
}

// The low word is joined unsigned, or its sign would overwrite the high part: high 0 with low
// 0x80000000 moves 2 GiB forward, and high -1 with low 0xFFFFFFF0 moves 16 bytes back. Without a
// high part that same low word also means -16.
uint32_t SetFilePointerWrapper(uint32_t handle, int32_t distance_low, be<int32_t>* distance_high, uint32_t method) {
  object_ref<XObject> object = LookupHandle(handle);
  auto* file = dynamic_cast<XFile*>(object.get());
  // With a high part the distance is a signed 64-bit number; without one the low word alone is signed.
  int64_t distance = distance_high ? int64_t((uint64_t(uint32_t(int32_t(*distance_high))) << 32) |
                                             uint32_t(distance_low))
                                   : int64_t(distance_low);
  int64_t position = file ? file->Seek(distance, method) : -1;
  if (position < 0) return 0xFFFFFFFF;
  if (distance_high) *distance_high = int32_t(uint64_t(position) >> 32);
  return uint32_t(position);
}

// Keeps the same order of checks as ReadFileWrapper. Writing through a handle opened for reading
// fails in the stream and returns 0.
uint32_t WriteFileWrapper(uint32_t handle, uint32_t data, uint32_t count, be<uint32_t>* written,
                          uint32_t overlapped) {
  if (written) *written = 0u;
  object_ref<XObject> object = LookupHandle(handle);
  auto* file = dynamic_cast<XFile*>(object.get());
  if (!file) return 0;
  if (count == 0) return 1;
  if (!data || uint64_t(data) + count > 0x100000000ull) return 0;
  int64_t n = file->Write(GuestToHost(data), count);
  if (n < 0) {
    Log()->error("Write error in {}", file->name());
    return 0;
  }
  if (written) *written = uint32_t(n);
  return 1;
}

uint32_t CreateDirectoryWrapper(const char* name, uint32_t security) {
  if (!name) return 0;
  std::string console_name(name, strnlen(name, 260));
  std::optional<std::filesystem::path> path = MapConsolePath(console_name);
  if (!path) {
    Log()->warn("Refused folder path: {}", console_name);
    return 0;
  }
  std::error_code ec;
  // Gives 1 only when a folder was made: one that already exists gives 0, and so does a missing
  // parent, since a single level is created.
  return std::filesystem::create_directory(*path, ec) ? 1 : 0;
}

VOS_LIBRARY_FUNCTION("CreateFileWrapper", CreateFileWrapper);
VOS_LIBRARY_FUNCTION("SetFilePointerWrapper", SetFilePointerWrapper);
VOS_LIBRARY_FUNCTION("WriteFileWrapper", WriteFileWrapper);
VOS_LIBRARY_FUNCTION("CreateDirectoryWrapper", CreateDirectoryWrapper);
VOS_LIBRARY_FUNCTION("ReadFileWrapper", ReadFileWrapper);
VOS_LIBRARY_FUNCTION("GetFileSizeWrapper", GetFileSizeWrapper);

}  // namespace vos::kernel
