// The engine's growable array of 32-bit guest words (pointers or ids), embedded by value in its owner.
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

  // Empty, owning, sorted: how every owner makes one.
  static void Init(PtrArray* self);
  // Address of element `index`; an index not below `count` is reported and gives 0.
  static uint32_t At(vos::PPCContext& ctx, PtrArray* self, uint32_t index);
  // The value of element `index` (a child of the array's owner); 0 after reporting an index out of range.
  static uint32_t GetChild(vos::PPCContext& ctx, PtrArray* self, uint32_t index);
  static void SetCapacity(vos::PPCContext& ctx, PtrArray* self, uint32_t capacity);
  // `value` may point into the array itself: it is read before the storage moves.
  static void PushBack(vos::PPCContext& ctx, PtrArray* self, const vos::be<uint32_t>* value);
  static void Append(vos::PPCContext& ctx, PtrArray* self, uint32_t value);
  static void Clear(vos::PPCContext& ctx, PtrArray* self);
  // The owner's teardown: deletes the storage when the array owns it.
  static void ReleaseStorage(PtrArray* self);
};
static_assert(offsetof(PtrArray, count) == 8);
static_assert(offsetof(PtrArray, owns_data) == 12);
static_assert(sizeof(PtrArray) == 16);

}  // namespace ozu
