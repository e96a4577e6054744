// Small integer handles for object pointers, with a per-slot generation that catches stale handles. At most 1024
// objects; the slot array grows and shrinks 32 slots at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vos/base/byte_order.h"
#include "vos/memory/guest_ptr.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

constexpr uint32_t kHandleIndexBits = 10;
constexpr uint32_t kHandleIndexMask = 0x3FF;
constexpr uint32_t kHandleGenerationLimit = 1023;
constexpr uint32_t kHandleTableMaxSlots = 1024;
constexpr uint32_t kHandleTableBitmapWords = 256;

struct HandleSlot {
  /* 0x00 */ vos::gaddr object;
  /* 0x04 */ vos::be<uint16_t> generation;
  /* 0x06 */ uint8_t pad[2];
};
static_assert(sizeof(HandleSlot) == 8);

struct HandleTable {
  /* 0x000 */ vos::gaddr slots;
  /* 0x004 */ vos::be<uint16_t> free_count;
  /* 0x006 */ vos::be<uint16_t> capacity;
  /* 0x008 */ vos::be<uint32_t> free_bits[kHandleTableBitmapWords];  // a set bit marks a free slot

  static void Construct(vos::PPCContext& ctx, HandleTable* self);
  // (generation << 10) | index, never 0; 0 when the table is full.
  static uint32_t Add(vos::PPCContext& ctx, HandleTable* self, uint32_t object);
  // The object of a live handle; null (reported) for a stale or invalid one.
  static uint32_t Lookup(vos::PPCContext& ctx, HandleTable* self, uint32_t handle);
  // 1 when the slot at `index` was in use; the generation is not checked.
  static uint32_t Remove(vos::PPCContext& ctx, HandleTable* self, uint32_t index);
  static bool InUse(const HandleTable* self, uint32_t index);
  static uint32_t ObjectAt(const HandleTable* self, uint32_t index);
};
static_assert(offsetof(HandleTable, free_bits) == 8);
static_assert(sizeof(HandleTable) == 1032);

}  // namespace ozu
