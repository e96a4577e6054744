// The engine's growable array of 32-bit guest words (the record; its operations come with the system object).
#pragma once

#include <cstddef>
#include <cstdint>

#include "vos/base/byte_order.h"
#include "vos/memory/guest_ptr.h"

namespace ozu {

struct PtrArray {
  /* 0x00 */ vos::gaddr data;
  /* 0x04 */ vos::be<uint32_t> capacity;
  /* 0x08 */ vos::be<uint32_t> count;
  /* 0x0C */ uint8_t owns_data;  // the owner deletes `data` when set
  /* 0x0D */ uint8_t sorted;     // cleared by every append
  /* 0x0E */ uint8_t pad[2];
};
static_assert(offsetof(PtrArray, count) == 8);
static_assert(offsetof(PtrArray, owns_data) == 12);
static_assert(sizeof(PtrArray) == 16);

}  // namespace ozu
