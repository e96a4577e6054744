// The engine's growable array of 32-bit guest words: the loaded sound data, a definition's module lists, the
// system object's search paths.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vos/base/byte_order.h"
#include "vos/memory/guest_ptr.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

struct PtrArray {
  /* 0x00 */ vos::gaddr data;
  /* 0x04 */ vos::be<uint32_t> capacity;
  /* 0x08 */ vos::be<uint32_t> count;
  /* 0x0C */ uint8_t owns_data;  // the owner deletes `data` when set
  /* 0x0D */ uint8_t sorted;     // cleared by every append
  /* 0x0E */ uint8_t pad[2];

  // {0, 0, 0, owns 1, sorted 1}.
  static void MakeEmpty(PtrArray* self);
  // Address of element `index`; an index at or past the count is reported.
  static uint32_t At(vos::PPCContext& ctx, PtrArray* self, uint32_t index);
  // Element `index`, or 0 after the report for an index at or past the count.
  static uint32_t Get(vos::PPCContext& ctx, PtrArray* self, uint32_t index);
  // Moves the first min(count, capacity) words to a new block of `capacity` words. When the heap cannot give
  // the block the array keeps its old storage and 0 comes back.
  static uint32_t SetCapacity(vos::PPCContext& ctx, PtrArray* self, uint32_t capacity);
  // Appends the word at `value` (read before the storage moves), growing to 2 x count + 1 when full. 0 when the
  // growth failed and nothing was appended.
  static uint32_t PushBack(vos::PPCContext& ctx, PtrArray* self, const vos::be<uint32_t>* value);
  static uint32_t PushValue(vos::PPCContext& ctx, PtrArray* self, uint32_t value);
  static void Clear(vos::PPCContext& ctx, PtrArray* self);
  // Removes the first entry equal to `value`: 0, or 4 when no entry equals it.
  static uint32_t Remove(vos::PPCContext& ctx, PtrArray* self, uint32_t value);
  // Removes entry `index`, keeping the order of the others.
  static void RemoveAt(vos::PPCContext& ctx, PtrArray* self, uint32_t index);
  // The owner's teardown: deletes the storage when the array owns it.
  static void ReleaseStorage(PtrArray* self);
};
static_assert(offsetof(PtrArray, capacity) == 4);
static_assert(offsetof(PtrArray, count) == 8);
static_assert(offsetof(PtrArray, owns_data) == 12);
static_assert(offsetof(PtrArray, sorted) == 13);
static_assert(sizeof(PtrArray) == 16);

constexpr uint32_t kPtrArrayNotFound = 4;

}  // namespace ozu
