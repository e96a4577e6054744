/*
 * Gives out handles for objects from a slot array in guest memory, with a bitmap telling which
 * slots are free. Adding takes the lowest free slot, or grows the array by one bitmap word's worth
 * of slots when none is free; removing frees a slot and trims free words from the end. Bitmap,
 * free count and capacity must change together: the count equals the set bits, and bits at or past
 * the capacity stay 0. No method locks, so callers must serialise their use.
 */
#include "sound/core/handle_table.h"

#include <bit>
#include <cstring>

#include "sound/common/diagnostics.h"
#include "vos/memory/guest_heap.h"
#include "vos/memory/guest_memory.h"

namespace ozu {

namespace {
constexpr uint32_t kWordBits = 32;

HandleSlot* Slots(const HandleTable* self) { return vos::GuestToHost<HandleSlot>(self->slots); }

// The zero fill matters: a new slot has generation 0, from which Add makes 1. Returns 0 when the
// heap gives no block.
uint32_t NewSlots(uint32_t count) {
  uint32_t block = vos::GuestNew(count * sizeof(HandleSlot));
  if (block) std::memset(vos::GuestToHost<uint8_t>(block), 0, count * sizeof(HandleSlot));
  return block;
}

void ReportFull(vos::PPCContext& ctx) {
  SoundFatalF(ctx, "sound: handle table full (%u index bits)", kHandleIndexBits);
}
}  // namespace

void HandleTable::Construct(vos::PPCContext& ctx, HandleTable* self) {
  for (auto& word : self->free_bits) word = 0u;
  self->slots = NewSlots(kWordBits);
  // Without slots the table starts empty and the first Add grows it (or reports that it cannot).
  uint32_t made = self->slots ? kWordBits : 0u;
  self->free_bits[0] = made ? 0xFFFFFFFFu : 0u;
  self->free_count = uint16_t(made);
  self->capacity = uint16_t(made);
}

// For example, the first use of slot 5 gives generation 1 and the handle (1 << 10) | 5 = 1029.
uint32_t HandleTable::Add(vos::PPCContext& ctx, HandleTable* self, uint32_t object) {
  SoundCheck(ctx, object != 0);
  uint32_t capacity = self->capacity;
  uint32_t index;
  if (self->free_count == 0) {
    if (capacity > kHandleTableBitmapWords * kWordBits) {
      SoundFatalF(ctx, "sound: handle table beyond its bitmap (%u slots)", capacity);
      return 0;
    }
    if (capacity >= kHandleTableMaxSlots) {
      ReportFull(ctx);
      return 0;
    }
    uint32_t grown = NewSlots(capacity + kWordBits);
    if (!grown) {
      SoundFatalF(ctx, "sound: no memory for %u handle slots", capacity + kWordBits);
      return 0;
    }
    // A table made without memory has no slots to carry over (and no block to copy from).
    if (capacity != 0) std::memcpy(vos::GuestToHost<uint8_t>(grown), Slots(self), capacity * sizeof(HandleSlot));
    // Deleted only after its slots are copied. Any HandleSlot pointer obtained earlier is dead
    // from here on, which is why the slot below is looked up after the growth.
    vos::GuestDelete(self->slots);
    self->slots = grown;
    // One bitmap word covers the 32 new slots: growing from 64 sets free_bits[2], and the new
    // object takes index 64.
    self->free_bits[capacity / kWordBits] = 0xFFFFFFFFu;
    self->free_count = uint16_t(self->free_count + kWordBits);
    index = capacity;
    self->capacity = uint16_t(capacity + kWordBits);
  } else {
    uint32_t word = 0;
    while (word < capacity / kWordBits && self->free_bits[word] == 0u) ++word;
    // A nonzero free count means the scan stops at a word with a set bit. With word 0 empty and
    // word 1 equal to 8, the index is 32 + 3 = 35.
    index = word * kWordBits + uint32_t(std::countr_zero(uint32_t(self->free_bits[word])));
    if (index >= kHandleTableMaxSlots) {
      ReportFull(ctx);
      return 0;
    }
  }
  HandleSlot& slot = Slots(self)[index];
  self->free_count = uint16_t(self->free_count - 1);
  self->free_bits[index / kWordBits] = uint32_t(self->free_bits[index / kWordBits]) & ~(1u << (index % kWordBits));
  slot.object = object;
  // Cycles through 1 to 1023: 0 gives 1, 1022 gives 1023, and 1023 gives 1 again. It thus fits the
  // ten bits Lookup extracts and is never 0, which keeps even the handle for index 0 nonzero.
  uint32_t generation = uint32_t(slot.generation) % kHandleGenerationLimit + 1;
  slot.generation = uint16_t(generation);
  return (generation << kHandleIndexBits) | index;
}

bool HandleTable::InUse(const HandleTable* self, uint32_t index) {
  return index < self->capacity && (uint32_t(self->free_bits[index / kWordBits]) & (1u << (index % kWordBits))) == 0;
}

uint32_t HandleTable::ObjectAt(const HandleTable* self, uint32_t index) {
  return index < self->capacity ? uint32_t(Slots(self)[index].object) : 0;
}

// Handle 0 always fails, since a slot in use has a generation of at least 1.
uint32_t HandleTable::Lookup(vos::PPCContext& ctx, HandleTable* self, uint32_t handle) {
  uint32_t index = handle & kHandleIndexMask;
  uint32_t generation = (handle >> kHandleIndexBits) & kHandleIndexMask;
  if (InUse(self, index) && Slots(self)[index].generation == generation) return Slots(self)[index].object;
  SoundFatalF(ctx, "sound: stale or invalid handle 0x%08x", handle);
  return 0;
}

uint32_t HandleTable::Remove(vos::PPCContext& ctx, HandleTable* self, uint32_t index) {
  if (!InUse(self, index)) return 0;
  Slots(self)[index].object = 0u;
  self->free_bits[index / kWordBits] = uint32_t(self->free_bits[index / kWordBits]) | (1u << (index % kWordBits));
  self->free_count = uint16_t(self->free_count + 1);
  uint32_t capacity = self->capacity;
  uint32_t kept = capacity;
  // Only wholly free words at the end are dropped, and word 0 always stays. With capacity 96 and
  // words 1 and 2 free, 32 slots are kept. InUse has already ruled out a capacity of 0, so the
  // subtraction cannot wrap.
  for (uint32_t word = capacity / kWordBits - 1; word > 0 && self->free_bits[word] == 0xFFFFFFFFu; --word) {
    kept -= kWordBits;
  }
  if (kept < capacity) {
    uint32_t shrunk = NewSlots(kept);
    if (!shrunk) return 1;  // the table simply stays larger
    std::memcpy(vos::GuestToHost<uint8_t>(shrunk), Slots(self), kept * sizeof(HandleSlot));
    vos::GuestDelete(self->slots);
    self->slots = shrunk;
    // The dropped slots were all free, so their bits are cleared and their number leaves the free
    // count; otherwise Add could pick an index past the array.
    for (uint32_t word = kept / kWordBits; word < capacity / kWordBits; ++word) self->free_bits[word] = 0u;
    self->capacity = uint16_t(kept);
    self->free_count = uint16_t(self->free_count - (capacity - kept));
  }
  return 1;
}

}  // namespace ozu
