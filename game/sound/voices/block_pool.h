// The scheme both voice pools share: one region carved front to back, freed blocks kept on per-size stacks and
// handed out again by exact rounded size. Neither pool coalesces, splits or gives the region back.
#pragma once

#include <cstdint>
#include <cstring>

#include "sound/common/diagnostics.h"
#include "vos/base/byte_order.h"
#include "vos/memory/guest_memory.h"
#include "vos/ppc/ppc_context.h"
#include "vos/ppc/ppc_ops.h"

namespace ozu::block_pool {

constexpr uint32_t kClassCount = 32;
constexpr uint32_t kRegionBytes = 0x200000;
constexpr uint32_t kUnusedClass = 0xFFFFFFFF;
constexpr uint32_t kDebugBreakTrap = 22;

// Rounds up to a multiple of 128: 1 and 128 give 128, 129 gives 256, and 0 stays 0. Alloc and Free
// both go through it, so sizes 130 and 200 share one class.
inline uint32_t Rounded(uint32_t size) { return (size + 127u) & ~127u; }

inline void DebugBreak(vos::PPCContext& ctx) { vos::ppc_trap(ctx, vos::g_guest_base, kDebugBreakTrap); }

// Pool: class_count, class_size[32], free_lists[32] {count, blocks[Capacity]}, bytes_left, next.
template <typename Pool>
int32_t FindClass(const Pool* pool, uint32_t rounded) {
  for (uint32_t i = 0; i < uint32_t(pool->class_count) && i < kClassCount; ++i)
    if (uint32_t(pool->class_size[i]) == rounded) return int32_t(i);
  return -1;
}

// A size gets its class when a block of it is first freed, so until then requests carve fresh
// memory. Either way the whole rounded block comes back zeroed.
template <typename Pool>
uint32_t Alloc(vos::PPCContext& ctx, Pool* pool, uint32_t size, const char* exhausted) {
  uint32_t rounded = Rounded(size);
  int32_t c = FindClass(pool, rounded);
  if (c >= 0 && uint32_t(pool->free_lists[c].count) > 0) {
    auto& list = pool->free_lists[c];
    list.count = uint32_t(list.count) - 1;
    uint32_t block = list.blocks[uint32_t(list.count)];
    if (block) {
      std::memset(vos::GuestToHost(block), 0, rounded);
      return block;
    }
    // If the trap returns, the null entry is already off the stack and the request is carved from
    // the region.
    DebugBreak(ctx);
  }
  if (uint32_t(pool->bytes_left) < rounded) {
    SoundFatalF(ctx, exhausted, kRegionBytes);
    return 0;
  }
  pool->bytes_left = uint32_t(pool->bytes_left) - rounded;
  uint32_t block = pool->next;
  pool->next = block + rounded;
  std::memset(vos::GuestToHost(block), 0, rounded);
  return block;
}

// Blocks carry no size of their own, so the caller has to pass the size it allocated with; another
// size could put the block on the wrong stack. When the classes or the stack are full, the block
// is not kept and its bytes stay unused.
template <typename Pool>
void Free(vos::PPCContext& ctx, Pool* pool, uint32_t block, uint32_t size, uint32_t capacity, const char* classes_full,
          const char* list_full) {
  uint32_t rounded = Rounded(size);
  int32_t c = FindClass(pool, rounded);
  if (c < 0) {
    if (uint32_t(pool->class_count) >= kClassCount) {
      SoundFatalF(ctx, classes_full, kClassCount);
      return;
    }
    c = int32_t(uint32_t(pool->class_count));
    pool->class_size[c] = rounded;
    pool->class_count = uint32_t(c) + 1;
  }
  if (!block) DebugBreak(ctx);
  auto& list = pool->free_lists[c];
  if (uint32_t(list.count) >= capacity) {
    SoundFatalF(ctx, list_full, capacity);
    return;
  }
  list.blocks[uint32_t(list.count)] = block;
  list.count = uint32_t(list.count) + 1;
}

}  // namespace ozu::block_pool
