// A bump allocator over one block that at least doubles when a request does not fit. Its entries have the shape
// of a memory callback pair with the arena as context: allocate (size, arena), release (pointer, arena). Release
// only counts; memory goes back when the block is replaced.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vos/base/byte_order.h"

namespace ozu {

using vos::be;

struct GrowableArena {
  /* 0x00 */ be<uint32_t> raw_block;  // as the guest operator new gave it
  /* 0x04 */ be<uint32_t> data;       // raw_block rounded up to block_alignment
  /* 0x08 */ be<uint32_t> live_count;
  /* 0x0C */ be<uint32_t> block_alignment;       // a power of two
  /* 0x10 */ be<uint32_t> allocation_alignment;  // a power of two
  /* 0x14 */ be<uint32_t> capacity;              // usable bytes from data
  /* 0x18 */ be<uint32_t> used;                  // the fill mark
};
static_assert(offsetof(GrowableArena, data) == 4);
static_assert(offsetof(GrowableArena, live_count) == 8);
static_assert(offsetof(GrowableArena, block_alignment) == 12);
static_assert(offsetof(GrowableArena, allocation_alignment) == 16);
static_assert(offsetof(GrowableArena, capacity) == 20);
static_assert(offsetof(GrowableArena, used) == 24);
static_assert(sizeof(GrowableArena) == 28);

// `size` bytes at the old fill mark; the mark moves past them to the next allocation boundary. 0, with the arena
// unchanged, when the block had to grow and the heap could not give the new one.
uint32_t ArenaAllocate(uint32_t size, GrowableArena* arena);
// Replaces the block by one of at least `requested` bytes (rounded to the block alignment), copying what is
// used. 0 when the heap cannot give it or the used bytes would not fit (the arena is unchanged), else 1.
uint32_t ArenaGrow(GrowableArena* arena, uint32_t requested);
void ArenaRelease(uint32_t pointer, GrowableArena* arena);

}  // namespace ozu
