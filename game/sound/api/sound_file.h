// The sound engine's file layer: every file the engine reads or writes goes through a SoundFileObject, served by
// the game's installed file hooks or, without them, by the system's files.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vos/base/byte_order.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

// An empty system handle; a hook close leaves 0.
constexpr uint32_t kNoFileHandle = 0xFFFFFFFF;

struct SoundFileObject {
  /* 0x00 */ vos::be<uint32_t> handle;
  /* 0x04 */ vos::be<uint32_t> size;  // the last system size query
  /* 0x08 */ uint8_t use_hooks;
  /* 0x09 */ uint8_t access_begun;
  /* 0x0A */ uint8_t pad[2];

  // Handle -1, size 0, hooks on, no access window: how the engine's users make one.
  static void Init(SoundFileObject* self);
};
static_assert(offsetof(SoundFileObject, size) == 4);
static_assert(offsetof(SoundFileObject, use_hooks) == 8);
static_assert(offsetof(SoundFileObject, access_begun) == 9);
static_assert(sizeof(SoundFileObject) == 12);

// Mode 0 opens an existing file for reading; any other mode creates (or replaces) one for writing.
uint32_t FileOpen(vos::PPCContext& ctx, SoundFileObject* file, uint32_t name, uint8_t mode);
uint32_t FileRead(vos::PPCContext& ctx, SoundFileObject* file, uint32_t destination, uint32_t count, uint32_t counter);
uint32_t FileSeek(vos::PPCContext& ctx, SoundFileObject* file, uint32_t offset_low, uint32_t offset_high);
uint32_t FileWrite(vos::PPCContext& ctx, SoundFileObject* file, uint32_t source, uint32_t count);
uint32_t FileGetSize(vos::PPCContext& ctx, SoundFileObject* file);
uint32_t FileQuerySize(vos::PPCContext& ctx, SoundFileObject* file, vos::be<uint32_t>* size);
void FileBeginAccess(vos::PPCContext& ctx, SoundFileObject* file);
void FileEndAccess(vos::PPCContext& ctx, SoundFileObject* file);
uint32_t FileClose(vos::PPCContext& ctx, SoundFileObject* file);

}  // namespace ozu
