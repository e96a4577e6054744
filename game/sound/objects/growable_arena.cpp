/*
 * Hands out memory by moving a fill mark through one block and moves the contents to a larger
 * block when a request does not fit. Growing changes the base address, so addresses handed out
 * earlier go stale; only offsets from data survive it.
 */
#include "sound/objects/growable_arena.h"

#include <cstring>

#include "vos/memory/guest_heap.h"
#include "vos/memory/guest_memory.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

uint32_t ArenaAllocate(uint32_t size, GrowableArena* arena) {
  uint32_t a = arena->allocation_alignment;
  uint32_t used = arena->used;
  // With alignment 16, used 32 and size 20, the end is 64 and the caller gets data + 32.
  uint32_t end = (used + size + a - 1) & ~(a - 1);
  if (arena->capacity < end) {
    uint32_t requested = 2 * arena->capacity;
    if (end >= requested) requested = end;
    // The console's operator new throws here; without a block nothing may be handed out.
    if (!ArenaGrow(arena, requested)) return 0;
  }
  arena->live_count = arena->live_count + 1;
  arena->used = end;
  // The base is read after any growth, so the result lies in the current block.
  return arena->data + used;
}

uint32_t ArenaGrow(GrowableArena* arena, uint32_t requested) {
  uint32_t b = arena->block_alignment;
  uint32_t capacity = (requested + b - 1) & ~(b - 1);
  if (capacity == arena->capacity) return 1;
  if (capacity < arena->used) return 0;  // the used bytes would not fit the new block
  // Rounding the start up skips at most b - 1 bytes, so b extra bytes leave the full capacity
  // behind it.
  uint32_t block = vos::GuestNew(capacity + b);
  if (!block) return 0;
  uint32_t data = (block + b - 1) & ~(b - 1);
  uint32_t old_raw = arena->raw_block;
  uint32_t old_data = arena->data;
  arena->capacity = capacity;
  arena->raw_block = block;
  arena->data = data;
  if (uint32_t used = arena->used)
    std::memmove(vos::GuestToHost(data), vos::GuestToHost(old_data), used);
  if (old_raw) vos::GuestDelete(old_raw);
  return 1;
}

void ArenaRelease(uint32_t pointer, GrowableArena* arena) { arena->live_count = arena->live_count - 1; }

VOS_GUEST_FUNCTION(ArenaAllocate);
VOS_GUEST_FUNCTION(ArenaGrow);
VOS_GUEST_FUNCTION(ArenaRelease);

}  // namespace ozu
