// Numbers as display text with digit-group separators of the selected language, in eight rotating buffers so
// that up to eight results can be used together.
#pragma once

#include <array>
#include <cstdint>

#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"

namespace ozu {

constexpr int32_t kGroupedNumberBuffers = 8;
constexpr uint32_t kGroupedNumberBufferSize = 32;
// The separator of language 4: a code of the vector font drawn as a narrow gap.
constexpr char kNarrowGapCode = 1;

using GroupedNumberBuffers = std::array<std::array<char, kGroupedNumberBufferSize>, kGroupedNumberBuffers>;
extern vos::GuestGlobal<GroupedNumberBuffers> g_grouped_number_buffers;
extern vos::GuestGlobal<vos::be<int32_t>> g_grouped_number_index;

// The text stays valid through the next seven calls. A sign stays in front of the digits, outside the groups.
const char* FormatGroupedNumber(int64_t value);

}  // namespace ozu
