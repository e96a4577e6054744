/*
 * Implements a growable list of guest words whose appends go through PushBack, which enlarges the
 * block with SetCapacity. Growth moves the block, so an address obtained from At does not survive
 * it.
 */
#include "sound/core/ptr_array.h"

#include <algorithm>
#include <cstring>

#include "sound/common/diagnostics.h"
#include "vos/memory/guest_heap.h"
#include "vos/memory/guest_memory.h"

namespace ozu {

namespace {
// More words than this would not fit a 32-bit byte count: the request becomes one the allocator refuses.
constexpr uint32_t kMaxWords = 0x3FFFFFFF;
}  // namespace

// Frees nothing, so it is meant for a record that holds no block. An empty list counts as sorted.
void PtrArray::Init(PtrArray* self) {
  self->data = 0u;
  self->capacity = 0u;
  self->count = 0u;
  self->owns_data = 1;
  self->sorted = 1;
  self->pad[0] = self->pad[1] = 0;
}

uint32_t PtrArray::At(vos::PPCContext& ctx, PtrArray* self, uint32_t index) {
  if (index >= self->count) {
    SoundCheck(ctx, false);
    return 0;
  }
  return uint32_t(self->data) + 4 * index;
}

// A result of 0 means either a bad index or a stored 0.
uint32_t PtrArray::GetChild(vos::PPCContext& ctx, PtrArray* self, uint32_t index) {
  uint32_t at = At(ctx, self, index);
  return at ? uint32_t(*vos::GuestToHost<vos::be<uint32_t>>(at)) : 0;
}

void PtrArray::SetCapacity(vos::PPCContext& ctx, PtrArray* self, uint32_t capacity) {
  // Without the limit 0x40000000 words would wrap to 0 bytes.
  uint32_t bytes = capacity > kMaxWords ? 0xFFFFFFFF : capacity * 4;
  uint32_t block = vos::GuestNew(bytes);
  uint32_t old = self->data;
  uint32_t keep = std::min<uint32_t>(self->count, capacity);
  self->data = block;
  self->capacity = capacity;
  if (block && old && keep) std::memmove(vos::GuestToHost<uint8_t>(block), vos::GuestToHost<uint8_t>(old), keep * 4);
  // Shrinking drops the words beyond the new capacity.
  if (self->capacity < self->count) self->count = uint32_t(self->capacity);
  if (old) vos::GuestDelete(old);
}

void PtrArray::PushBack(vos::PPCContext& ctx, PtrArray* self, const vos::be<uint32_t>* value) {
  // Read before growing, because value may point into the block that SetCapacity deletes.
  uint32_t word = *value;
  uint32_t count = self->count;
  // Starting from empty, the capacity goes 1, 3, 7, 15.
  if (count + 1 > self->capacity) SetCapacity(ctx, self, 2 * count + 1);
  if (!self->data) {
    SoundFatalF(ctx, "sound: no memory for %u list words", 2 * count + 1);
    return;
  }
  vos::GuestToHost<vos::be<uint32_t>>(self->data)[count] = word;
  self->sorted = 0;
  self->count = count + 1;
}

void PtrArray::Append(vos::PPCContext& ctx, PtrArray* self, uint32_t value) {
  vos::be<uint32_t> word{value};
  PushBack(ctx, self, &word);
}

// The list stays usable: the next append allocates again from capacity 0.
void PtrArray::Clear(vos::PPCContext& ctx, PtrArray* self) {
  if (self->data) vos::GuestDelete(self->data);
  self->data = 0u;
  self->capacity = 0u;
  self->count = 0u;
  self->sorted = 1;
}

// Leaves the fields as they are, so the record must be initialised again before further use.
void PtrArray::ReleaseStorage(PtrArray* self) {
  if (self->owns_data && self->data) vos::GuestDelete(self->data);
}

}  // namespace ozu
