/*
 * Prints a 64-bit integer and spreads its digits into groups of three. FormatGroupedNumber takes
 * the next buffer in turn, prints plain digits at its front, then moves them to its back end while
 * inserting the language's separator.
 */
#include "draw/grouped_number.h"

#include "text/string_table.h"
#include "vos/crt/printf.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

VOS_GUEST_GLOBAL(GroupedNumberBuffers, g_grouped_number_buffers);
VOS_GUEST_GLOBAL(vos::be<int32_t>, g_grouped_number_index);

namespace {

VOS_GUEST_TEXT(kGroupedNumberFormat, "%lld");

char SeparatorOf(int32_t language) {
  switch (language) {
    case 3:
    case 5:
    case 6:
      return '.';
    case 4:
      return kNarrowGapCode;
    default:
      return ',';
  }
}

}  // namespace

const char* FormatGroupedNumber(int64_t value) {
  int32_t index = (int32_t(*g_grouped_number_index) + 1) % kGroupedNumberBuffers;
  if (index < 0) index += kGroupedNumberBuffers;  // a damaged index never leaves the buffers
  *g_grouped_number_index = index;
  char* b = (*g_grouped_number_buffers)[size_t(index)].data();
  vos::crt::ValueArgs args{value};
  int32_t n = vos::crt::FormatToBuffer(b, kGroupedNumberBufferSize, kGroupedNumberFormat.host(), args);
  if (n < 0) n = int32_t(kGroupedNumberBufferSize) - 1;
  char separator = SeparatorOf(StringTable::GetLanguage());
  // The sign is copied last and never counted into a group.
  const char* first_digit = b + ((b[0] == '-' || b[0] == '+') ? 1 : 0);
  const char* src = b + n;
  // Copying runs backwards inside one buffer. The longest result takes 27 of 32 bytes, so dst
  // stays ahead of src.
  char* dst = b + kGroupedNumberBufferSize - 1;
  // Starting at -1 leaves the terminating zero uncounted: "1234567" gets separators after 7, 6, 5
  // and after 4, 3, 2.
  for (int k = -1;;) {
    *dst-- = *src--;
    if (src < b) break;
    if (src < first_digit) continue;  // only the sign is left
    if (++k == 3) {
      *dst-- = separator;
      k = 0;
    }
  }
  return dst + 1;
}

VOS_GUEST_FUNCTION(FormatGroupedNumber);

}  // namespace ozu
