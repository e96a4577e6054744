// The game's file callbacks for the sound engine: a file is read whole into memory when it is opened; reads,
// seeks and size queries are then served from that copy. Writing is refused.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vos/base/byte_order.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;

struct TitleFile {
  /* 0x0 */ be<int32_t> position;  // 0..size
  /* 0x4 */ be<int32_t> size;
  /* 0x8 */ be<uint32_t> data;     // `size` bytes, the whole file
};
static_assert(offsetof(TitleFile, size) == 4);
static_assert(offsetof(TitleFile, data) == 8);
static_assert(sizeof(TitleFile) == 12);

// Guest entries handed to the engine's file-hook setters (open, read, seek, write, close, size). Handles are
// TitleFile guest addresses.
uint32_t TitleFileOpen(vos::PPCContext& ctx, uint32_t name, uint32_t write);
uint32_t TitleFileRead(uint32_t file, uint32_t destination, uint32_t count, uint32_t count_read);
uint32_t TitleFileSeek(uint32_t file, int32_t offset);
uint32_t TitleFileWrite(uint32_t file, uint32_t source, uint32_t count);
uint32_t TitleFileClose(uint32_t file);
uint32_t TitleFileSize(uint32_t file);

}  // namespace ozu
