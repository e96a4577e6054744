// What every compressed-stream voice shares: the pool of decoder context blocks (physical memory), the queue of
// context sets waiting to be released at the next engine update, and the table of PCM output slots.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;

constexpr uint32_t kXmaPoolListCapacity = 316;
constexpr uint32_t kXmaMaxContextSets = 316;
constexpr uint32_t kXmaOutputSlotCount = 632;
constexpr uint32_t kXmaOutputSlotBytes = 4096;

struct XmaPoolFreeList {
  /* 0x000 */ be<uint32_t> count;
  /* 0x004 */ be<uint32_t> blocks[kXmaPoolListCapacity];
};
static_assert(sizeof(XmaPoolFreeList) == 1268);

struct XmaVoicePool {
  /* 0x0000 */ be<uint32_t> class_count;
  /* 0x0004 */ be<uint32_t> class_size[32];
  /* 0x0084 */ XmaPoolFreeList free_lists[32];
  /* 0x9F04 */ be<uint32_t> bytes_left;
  /* 0x9F08 */ be<uint32_t> region;
  /* 0x9F0C */ be<uint32_t> next;

  // Makes g_xma_voice_pool once (the engine's start).
  static void CreateVoicePool(vos::PPCContext& ctx);
  static void Construct(vos::PPCContext& ctx, XmaVoicePool* self);
  static uint32_t Alloc(vos::PPCContext& ctx, XmaVoicePool* self, uint32_t size);
  static void Free(vos::PPCContext& ctx, XmaVoicePool* self, uint32_t block, uint32_t size);
  static void Destruct(vos::PPCContext& ctx, XmaVoicePool* self);
  // The release queue: a stopped voice's context set and its block, released by the next engine update.
  static void QueueRelease(vos::PPCContext& ctx, uint32_t contexts, uint32_t block, uint32_t block_size);
  static void DrainReleaseQueue(vos::PPCContext& ctx);
};
static_assert(offsetof(XmaVoicePool, free_lists) == 132);
static_assert(offsetof(XmaVoicePool, bytes_left) == 40708);
static_assert(offsetof(XmaVoicePool, region) == 40712);
static_assert(offsetof(XmaVoicePool, next) == 40716);
static_assert(sizeof(XmaVoicePool) == 40720);

struct XmaReleaseEntry {
  /* 0x0 */ be<uint32_t> contexts;
  /* 0x4 */ be<uint32_t> block;
  /* 0x8 */ be<uint32_t> block_size;
};
static_assert(sizeof(XmaReleaseEntry) == 12);

struct XmaOutputSlots {
  /* 0x000 */ uint8_t in_use[kXmaOutputSlotCount];
  /* 0x278 */ be<uint32_t> buffer;  // 632 slots of 4096 bytes

  // The one table, made on first use.
  static XmaOutputSlots* Get(vos::PPCContext& ctx);
  static void Construct(vos::PPCContext& ctx, XmaOutputSlots* self);
  static void Destruct(vos::PPCContext& ctx, XmaOutputSlots* self);
  // The lowest free slot (its address into `address_out`), or -1.
  static int32_t Acquire(XmaOutputSlots* self, be<uint32_t>* address_out);
  static void Release(vos::PPCContext& ctx, XmaOutputSlots* self, uint32_t index);
};
static_assert(offsetof(XmaOutputSlots, buffer) == 632);
static_assert(sizeof(XmaOutputSlots) == 636);

extern vos::GuestGlobal<be<uint32_t>> g_xma_voice_pool;
extern vos::GuestGlobal<be<uint32_t>> g_xma_output_slots;
// Queued release entries (the queue's storage and capacity are the engine's g_xma_context_table and count).
extern vos::GuestGlobal<be<uint32_t>> g_xma_release_count;
extern vos::GuestGlobal<be<uint32_t>> g_xma_live_context_sets;
extern vos::GuestGlobal<be<uint32_t>> g_xma_voice_count;

}  // namespace ozu
