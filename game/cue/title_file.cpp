#include "cue/title_file.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/disc_error_hook.h"
#include "foundation/file_handle.h"
#include "vos/kernel/file_io.h"
#include "vos/kernel/system_library.h"
#include "vos/logging/log.h"
#include "vos/memory/guest_global.h"
#include "vos/memory/guest_heap.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

namespace k = vos::kernel;

namespace {
// No longer printed (a sound file that cannot be opened is a disc error now), but kept: guest texts take their
// addresses in name order, and dropping these would move every text placed after them.
VOS_GUEST_TEXT(kTitleFileMissingFormat, "Sound file %s cannot be opened; its sounds stay silent");
VOS_GUEST_TEXT(kTitleFileUnreadableFormat, "Sound file %s cannot be read; its sounds stay silent");

TitleFile* File(uint32_t file) { return vos::GuestToHost<TitleFile>(file); }

// What stands in the game data folder where the file should be; or the limit of open files, which is no fault of
// the data.
std::string WhyNotOpened(const char* name, bool* data_at_fault) {
  *data_at_fault = true;
  if (std::string limit = vos::kernel::OpenFilesLimitReason(vos::kernel::LastFileOpenError()); !limit.empty()) {
    *data_at_fault = false;
    return limit;
  }
  const std::optional<std::filesystem::path> path = vos::kernel::MapConsolePath(name);
  if (!path) return "its path lies outside the game data folder";
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(*path, ec);
  if (!std::filesystem::exists(status)) return "it is missing";
  if (std::filesystem::is_directory(status)) return "it is a folder, not a file";
  if (!std::filesystem::is_regular_file(status)) return "it is not a regular file";
  return "it cannot be opened";
}

// Like every other file of the game data, a sound file the game cannot read ends the game on the disc-error screen.
[[noreturn]] void GameDataError(const char* name, std::string_view what, bool data_at_fault = true) {
  if (data_at_fault)
    vos::logging::Core()->error("Sound file {} {}; the game data is incomplete", name, what);
  else
    vos::logging::Core()->error("Sound file {} {}", name, what);
  RaiseDiscError();
}
}  // namespace

uint32_t TitleFileOpen(vos::PPCContext& ctx, uint32_t name, uint32_t write) {
  if (write || !name) return 0;
  const char* text = vos::GuestToHost<const char>(name);
  FileHandle handle{kClosedFileHandle};
  if (!FileHandle::Open(&handle, text, 0, 0)) {
    bool data_at_fault = true;
    const std::string why = WhyNotOpened(text, &data_at_fault);
    GameDataError(text, "cannot be opened (" + why + ")", data_at_fault);
  }
  be<uint32_t> high{0u};
  const uint32_t size = k::GetFileSizeWrapper(handle.handle, &high);
  // A size the record cannot hold (4 GiB and more, or past the signed range) is refused like a short read.
  const bool size_ok = size != 0xFFFFFFFFu && uint32_t(high) == 0 && size <= 0x7FFFFFFFu;
  const uint32_t file = vos::GuestNew(sizeof(TitleFile));
  const uint32_t data = size_ok && size > 0 ? vos::GuestNew(size) : 0u;
  bool ok = file != 0 && size_ok && (size == 0 || data != 0);
  if (ok && size > 0) {
    be<uint32_t> read{0u};
    if (!k::ReadFileWrapper(handle.handle, data, size, &read, 0)) {
      k::CloseHandleWrapper(handle.handle);
      GameDataError(text, "cannot be read");
    }
    ok = uint32_t(read) == size;
  }
  k::CloseHandleWrapper(handle.handle);
  if (!ok) {
    if (data) vos::GuestDelete(data);
    if (file) vos::GuestDelete(file);
    vos::logging::Core()->warn("Sound file {} refused: {}", text,
                               !size_ok ? "too large" : !file || (size && !data) ? "no memory" : "read short");
    return 0;
  }
  TitleFile* f = File(file);
  f->position = 0;
  f->size = int32_t(size);
  f->data = data;
  return file;
}

uint32_t TitleFileRead(uint32_t file, uint32_t destination, uint32_t count, uint32_t count_read) {
  if (!file) return 0;
  TitleFile* f = File(file);
  const int32_t remaining = int32_t(f->size) - int32_t(f->position);
  if (remaining <= 0) return 0;
  const uint32_t n = std::min(count, uint32_t(remaining));
  if (n) std::memmove(vos::GuestToHost(destination), vos::GuestToHost(uint32_t(f->data) + uint32_t(int32_t(f->position))), n);
  f->position = int32_t(f->position) + int32_t(n);
  if (count_read) *vos::GuestToHost<be<uint32_t>>(count_read) = n;
  return 1;
}

uint32_t TitleFileSeek(uint32_t file, int32_t offset) {
  if (!file) return 0;
  TitleFile* f = File(file);
  f->position = std::clamp(offset, 0, int32_t(f->size));
  return 1;
}

uint32_t TitleFileWrite(uint32_t, uint32_t, uint32_t) { return 0; }

uint32_t TitleFileClose(uint32_t file) {
  if (!file) return 0;
  if (uint32_t data = File(file)->data) vos::GuestDelete(data);
  vos::GuestDelete(file);
  return 1;
}

uint32_t TitleFileSize(uint32_t file) { return file ? uint32_t(int32_t(File(file)->size)) : 0u; }

VOS_GUEST_FUNCTION(TitleFileOpen);
VOS_GUEST_FUNCTION(TitleFileRead);
VOS_GUEST_FUNCTION(TitleFileSeek);
VOS_GUEST_FUNCTION(TitleFileWrite);
VOS_GUEST_FUNCTION(TitleFileClose);
VOS_GUEST_FUNCTION(TitleFileSize);

}  // namespace ozu
