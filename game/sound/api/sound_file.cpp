/*
 * Opens, reads, seeks, writes, sizes and closes files through either a guest hook or a system
 * call, chosen anew in each operation. The two routes mark a missing handle differently: 0 after a
 * failed hook open or a hook close, 0xFFFFFFFF on the system route. An object goes through Init,
 * then FileOpen, then the transfers, then FileClose. An optional access window can be opened
 * around the work, and FileClose ends one that is still open.
 */
#include "sound/api/sound_file.h"

#include "sound/common/sound_hooks.h"
#include "vos/kernel/system_library.h"
#include "vos/memory/guest_memory.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

namespace k = vos::kernel;
using vos::be;

namespace {
constexpr uint32_t kSeekFromStart = 0;
// The hook for one of the six handle operations, or 0 when the system serves it.
uint32_t HandleHook(SoundFileObject* file, gaddr SoundFileHooks::*hook) {
  // Both the object's switch and a non-zero table entry are needed. Since this is decided per
  // call, the switch and hooks must stay the same while a file is open, or a hook's handle would
  // reach the system.
  return file->use_hooks ? uint32_t(g_sound_file_hooks.get()->*hook) : 0;
}
}  // namespace

void SoundFileObject::Init(SoundFileObject* self) {
  self->handle = kNoFileHandle;
  self->size = 0u;
  self->use_hooks = 1;
  self->access_begun = 0;
}

// Overwrites the stored handle, even on failure, so an earlier file must be closed first.
uint32_t FileOpen(vos::PPCContext& ctx, SoundFileObject* file, uint32_t name, uint8_t mode) {
  if (uint32_t hook = HandleHook(file, &SoundFileHooks::open)) {
    file->handle = vos::CallGuest<uint32_t>(ctx, hook, name, uint32_t(mode));
    return file->handle != 0u;
  }
  const char* path = name ? vos::GuestToHost<const char>(name) : nullptr;
  uint32_t handle = mode == 0
                        ? k::CreateFileWrapper(path, k::kGenericRead, k::kFileShareRead, 0, k::kOpenExisting, 0, 0)
                        : k::CreateFileWrapper(path, k::kGenericWrite, 0, 0, k::kCreateAlways, 0, 0);
  file->handle = handle;
  return handle != kNoFileHandle;
}

uint32_t FileRead(vos::PPCContext& ctx, SoundFileObject* file, uint32_t destination, uint32_t count,
                  uint32_t counter) {
  if (uint32_t hook = HandleHook(file, &SoundFileHooks::read))
    return vos::CallGuest<uint32_t>(ctx, hook, uint32_t(file->handle), destination, count, counter);
  be<uint32_t> local{0u};
  // The caller's counter is optional, but the length check below needs the number of bytes read in
  // either case.
  be<uint32_t>* read = counter ? vos::GuestToHost<be<uint32_t>>(counter) : &local;
  if (file->handle == kNoFileHandle) return 0;
  if (!k::ReadFileWrapper(file->handle, destination, count, read, 0)) return 0;
  // A short read counts as failure: asking for 4096 bytes and getting 1000 returns 0, though the
  // counter then holds 1000. A request for zero bytes succeeds.
  return count == 0 || *read == count;
}

// The hook's own result is ignored and 1 is returned; only the system route can report a failed
// seek.
uint32_t FileSeek(vos::PPCContext& ctx, SoundFileObject* file, uint32_t offset_low, uint32_t offset_high) {
  if (uint32_t hook = HandleHook(file, &SoundFileHooks::seek)) {
    vos::CallGuest<uint32_t>(ctx, hook, uint32_t(file->handle), offset_low, offset_high);
    return 1;
  }
  // The offset is split in two words: 0x100000010 arrives as high 1 and low 0x10. The high word
  // goes by pointer because the system writes the new position's high part back; that value is
  // dropped.
  be<int32_t> high{int32_t(offset_high)};
  return k::SetFilePointerWrapper(file->handle, int32_t(offset_low), &high, kSeekFromStart) != 0xFFFFFFFF;
}

uint32_t FileWrite(vos::PPCContext& ctx, SoundFileObject* file, uint32_t source, uint32_t count) {
  if (uint32_t hook = HandleHook(file, &SoundFileHooks::write))
    return vos::CallGuest<uint32_t>(ctx, hook, uint32_t(file->handle), source, count);
  if (file->handle == kNoFileHandle) return 0;
  be<uint32_t> written{0u};
  if (!k::WriteFileWrapper(file->handle, source, count, &written, 0)) return 0;
  return written == count;
}

// Only the system route updates the object's size field; a size from a hook is just returned. The
// null argument means that only the low 32 bits of a system file's size are obtained.
uint32_t FileGetSize(vos::PPCContext& ctx, SoundFileObject* file) {
  if (uint32_t hook = HandleHook(file, &SoundFileHooks::size))
    return vos::CallGuest<uint32_t>(ctx, hook, uint32_t(file->handle));
  uint32_t size = k::GetFileSizeWrapper(file->handle, nullptr);
  file->size = size;
  return size;
}

uint32_t FileQuerySize(vos::PPCContext& ctx, SoundFileObject* file, be<uint32_t>* size) {
  *size = FileGetSize(ctx, file);
  return 1;
}

// Looks at the hook table directly, so use_hooks has no say here. The flag is set only if a hook
// ran, which tells FileClose whether a window needs ending.
void FileBeginAccess(vos::PPCContext& ctx, SoundFileObject* file) {
  if (uint32_t hook = g_sound_file_hooks->begin_access) {
    vos::CallGuest<void>(ctx, hook, uint32_t(file->handle));
    file->access_begun = 1;
  }
}

void FileEndAccess(vos::PPCContext& ctx, SoundFileObject* file) {
  if (uint32_t hook = g_sound_file_hooks->end_access) {
    // Cleared before the call because the hook receives the whole object: a FileClose made from
    // inside it will not end the window a second time.
    file->access_begun = 0;
    vos::CallGuest<void>(ctx, hook, vos::HostToGuest(file));
  }
}

uint32_t FileClose(vos::PPCContext& ctx, SoundFileObject* file) {
  // The window ends before the handle is closed and overwritten, so the hook still finds the open
  // handle in the object.
  if (file->access_begun) {
    if (uint32_t hook = g_sound_file_hooks->end_access) {
      file->access_begun = 0;
      vos::CallGuest<void>(ctx, hook, vos::HostToGuest(file));
    }
  }
  if (uint32_t hook = HandleHook(file, &SoundFileHooks::close)) {
    // On the hook route 0 means already closed, and a repeated close succeeds without calling the
    // hook. The system route returns 0 for its empty handle instead.
    if (file->handle == 0u) return 1;
    uint32_t result = vos::CallGuest<uint32_t>(ctx, hook, uint32_t(file->handle));
    file->handle = 0u;
    return result;
  }
  if (file->handle == kNoFileHandle) return 0;
  uint32_t result = k::CloseHandleWrapper(file->handle);
  file->handle = kNoFileHandle;
  return result == 1;
}

VOS_GUEST_FUNCTION(FileOpen);
VOS_GUEST_FUNCTION(FileRead);
VOS_GUEST_FUNCTION(FileSeek);
VOS_GUEST_FUNCTION(FileWrite);
VOS_GUEST_FUNCTION(FileGetSize);
VOS_GUEST_FUNCTION(FileQuerySize);
VOS_GUEST_FUNCTION(FileBeginAccess);
VOS_GUEST_FUNCTION(FileEndAccess);
VOS_GUEST_FUNCTION(FileClose);

}  // namespace ozu
