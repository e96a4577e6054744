/*
 * Opens and reads data files through one handle word, which doubles as the open flag: Read returns
 * 0 while it is closed. Hard failures leave through RaiseDiscError, which does not return.
 */
#include "foundation/file_handle.h"

#include "foundation/disc_error_hook.h"
#include "vos/kernel/system_library.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

namespace k = vos::kernel;

uint32_t FileHandle::Open(FileHandle* self, const char* name, uint8_t write, uint8_t fatal) {
  // Reusing an open record closes its old file first, which would otherwise leak its handle.
  if (self->handle != kClosedFileHandle) {
    k::CloseHandleWrapper(self->handle);
    self->handle = kClosedFileHandle;
  }
  uint32_t handle = write ? k::CreateFileWrapper(name, k::kGenericWrite, 0, 0, k::kCreateAlways, 0, 0)
                          : k::CreateFileWrapper(name, k::kGenericRead, k::kFileShareRead, 0, k::kOpenExisting, 0, 0);
  self->handle = handle;
  if (fatal && handle == kClosedFileHandle) RaiseDiscError();
  return self->handle != kClosedFileHandle ? 1 : 0;
}

uint32_t FileHandle::Read(FileHandle* self, uint32_t buffer, uint32_t count) {
  if (self->handle == kClosedFileHandle) return 0;
  be<uint32_t> read(0u);  // the count read, in the reader's own frame
  if (!k::ReadFileWrapper(self->handle, buffer, count, &read, 0)) RaiseDiscError();
  // A short read, as at the end of the file, returns 0 without raising the disc error.
  return read == count ? 1 : 0;
}

VOS_GUEST_FUNCTION(FileHandle::Open);
VOS_GUEST_FUNCTION(FileHandle::Read);

}  // namespace ozu
