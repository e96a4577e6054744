// The allocator of the streaming voices' segment rings and staging blocks: one 2 MiB region of ordinary memory,
// blocks in multiples of 128 bytes, freed blocks reused by size.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;

constexpr uint32_t kVoicePoolListCapacity = 128;

struct VoicePoolFreeList {
  /* 0x000 */ be<uint32_t> count;
  /* 0x004 */ be<uint32_t> blocks[kVoicePoolListCapacity];
};
static_assert(sizeof(VoicePoolFreeList) == 516);

struct VoicePool {
  /* 0x0000 */ be<uint32_t> class_count;
  /* 0x0004 */ be<uint32_t> class_size[32];  // all bits set while unused
  /* 0x0084 */ VoicePoolFreeList free_lists[32];
  /* 0x4104 */ be<uint32_t> bytes_left;
  /* 0x4108 */ be<uint32_t> region;
  /* 0x410C */ be<uint32_t> next;

  static void Construct(vos::PPCContext& ctx, VoicePool* self);
  // Makes g_voice_pool when there is none (0 when the heap refuses the record).
  static void CreateInstance(vos::PPCContext& ctx);
  // A zero-filled block of `size` rounded up to 128, or 0 (reported) when the region is used up.
  static uint32_t AllocBlock(vos::PPCContext& ctx, VoicePool* self, uint32_t size);
  // `size` must round to the size the block was asked with.
  static void FreeBlock(vos::PPCContext& ctx, VoicePool* self, uint32_t block, uint32_t size);
  static void Release(vos::PPCContext& ctx, VoicePool* self);
};
static_assert(offsetof(VoicePool, class_size) == 4);
static_assert(offsetof(VoicePool, free_lists) == 132);
static_assert(offsetof(VoicePool, bytes_left) == 16644);
static_assert(offsetof(VoicePool, region) == 16648);
static_assert(offsetof(VoicePool, next) == 16652);
static_assert(sizeof(VoicePool) == 16656);

extern vos::GuestGlobal<be<uint32_t>> g_voice_pool;

}  // namespace ozu
