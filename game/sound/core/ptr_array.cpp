/*
 * Keeps 32-bit words in one guest heap block that is replaced by a larger one when an append finds
 * it full. Every resize goes through SetCapacity, which copies, swaps the block in and then
 * deletes the old one, so element addresses last only until the next resize or clear. Nothing here
 * locks.
 */
#include "sound/core/ptr_array.h"

#include "sound/common/diagnostics.h"
#include "vos/memory/guest_heap.h"
#include "vos/memory/guest_memory.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

using vos::be;

namespace {
be<uint32_t>* Words(PtrArray* self) { return vos::GuestToHost<be<uint32_t>>(self->data); }
}  // namespace

void PtrArray::MakeEmpty(PtrArray* self) {
  self->data = 0u;
  self->capacity = 0u;
  self->count = 0u;
  self->owns_data = 1;
  self->sorted = 1;
}

// Computes the address without reading the storage; it must not be kept across an append that may
// grow the array.
uint32_t PtrArray::At(vos::PPCContext& ctx, PtrArray* self, uint32_t index) {
  SoundCheck(ctx, index < self->count);
  return self->data + 4 * index;
}

uint32_t PtrArray::Get(vos::PPCContext& ctx, PtrArray* self, uint32_t index) {
  if (index >= self->count) {
    SoundCheck(ctx, false);
    return 0;
  }
  return Words(self)[index];
}

uint32_t PtrArray::SetCapacity(vos::PPCContext& ctx, PtrArray* self, uint32_t capacity) {
  // Large capacities are pinned because the product would wrap: 0x40000000 * 4 is 0 in 32 bits and
  // would pass for an empty array. A real capacity of 0 takes no block and leaves `data` 0.
  uint32_t bytes = capacity > 0x3FFFFFFF ? 0xFFFFFFFF : capacity * 4;
  uint32_t block = bytes ? vos::GuestNew(bytes) : 0;
  if (bytes && !block) {
    SoundCheck(ctx, false);
    return 0;
  }
  uint32_t old = self->data;
  uint32_t keep = self->count < capacity ? uint32_t(self->count) : capacity;
  auto* to = vos::GuestToHost<be<uint32_t>>(block);
  for (uint32_t i = 0; i < keep; ++i) to[i] = vos::GuestToHost<be<uint32_t>>(old)[i];
  self->data = block;
  self->capacity = capacity;
  if (self->count > capacity) self->count = capacity;
  // The old block goes last, once its words are copied and `data` points to the new one.
  if (old) vos::GuestDelete(old);
  return 1;
}

uint32_t PtrArray::PushValue(vos::PPCContext& ctx, PtrArray* self, uint32_t value) {
  // Capacity runs 0, 1, 3, 7 as single appends fill it; the + 1 lets an empty array grow at all.
  if (self->count + 1 > self->capacity && !SetCapacity(ctx, self, 2 * self->count + 1)) return 0;
  Words(self)[self->count] = value;
  self->sorted = 0;
  self->count = self->count + 1;
  return 1;
}

uint32_t PtrArray::PushBack(vos::PPCContext& ctx, PtrArray* self, const be<uint32_t>* value) {
  return PushValue(ctx, self, *value);
}

// Leaves the state MakeEmpty sets, except that owns_data keeps its value. Zeroing `data` stops a
// later ReleaseStorage from deleting the block again.
void PtrArray::Clear(vos::PPCContext& ctx, PtrArray* self) {
  if (self->data) vos::GuestDelete(self->data);
  self->data = 0u;
  self->capacity = 0u;
  self->count = 0u;
  self->sorted = 1;
}

// Searches from the front whatever `sorted` says. Later duplicates stay.
uint32_t PtrArray::Remove(vos::PPCContext& ctx, PtrArray* self, uint32_t value) {
  for (uint32_t i = 0; i < self->count; ++i) {
    if (Words(self)[i] == value) {
      RemoveAt(ctx, self, i);
      return 0;
    }
  }
  return kPtrArrayNotFound;
}

// Closes the gap by moving later words down one place, so a sorted array stays sorted and the flag
// is left alone. Capacity does not shrink.
void PtrArray::RemoveAt(vos::PPCContext& ctx, PtrArray* self, uint32_t index) {
  if (index >= self->count) {  // nothing to remove: the count must not drop past the entries
    SoundCheck(ctx, false);
    return;
  }
  for (uint32_t j = index + 1; j < self->count; ++j) Words(self)[j - 1] = Words(self)[j];
  self->count = self->count - 1;
}

// Does not clear `data`, so call it once, as the last use of the array.
void PtrArray::ReleaseStorage(PtrArray* self) {
  if (self->owns_data && self->data) vos::GuestDelete(self->data);
}

VOS_GUEST_FUNCTION(PtrArray::At);
VOS_GUEST_FUNCTION(PtrArray::SetCapacity);
VOS_GUEST_FUNCTION(PtrArray::PushBack);
VOS_GUEST_FUNCTION(PtrArray::Clear);
VOS_GUEST_FUNCTION(PtrArray::Remove);
VOS_GUEST_FUNCTION(PtrArray::RemoveAt);

}  // namespace ozu
