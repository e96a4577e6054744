// The game's data-file reads: a handle word (-1 when closed) opened and read through two small operations; a
// failed read, or a failed open marked fatal, ends in the disc-error screen.
#pragma once

#include <cstdint>

#include "vos/base/byte_order.h"

namespace ozu {

using vos::be;

constexpr uint32_t kClosedFileHandle = 0xFFFFFFFF;

struct FileHandle {
  /* 0x0 */ be<uint32_t> handle;

  static uint32_t Open(FileHandle* self, const char* name, uint8_t write, uint8_t fatal);
  static uint32_t Read(FileHandle* self, uint32_t buffer, uint32_t count);
};
static_assert(sizeof(FileHandle) == 4);

}  // namespace ozu
