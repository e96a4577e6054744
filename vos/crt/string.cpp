/*
 * Implements the routines as plain host functions on host pointers, then registers them under
 * their C names for guest code. Character tests and case folding are ASCII arithmetic, so the host
 * locale has no say; only Atof needs a locale object.
 */
#include "vos/crt/string.h"

#include <locale.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "vos/ppc/guest_call.h"

namespace vos::crt {
namespace {

int32_t Lower(int32_t c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

locale_t CLocale() {
  // Created once, on the first call, and kept for the life of the process.
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
  return locale;
}

}  // namespace

bool IsSpace(int32_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool IsAlnum(int32_t c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

int32_t Atoi(const char* text) {
  const char* p = text;
  while (IsSpace(uint8_t(*p))) ++p;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  int64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    // Clamping at 2147483648 on each digit keeps a long text from overflowing 64 bits, yet leaves
    // room for INT32_MIN: "-2147483648" and "-9999999999" both give it.
    if (value > int64_t(INT32_MAX) + 1) value = int64_t(INT32_MAX) + 1;  // saturated; later digits cannot matter
  }
  if (negative) return value > int64_t(INT32_MAX) ? INT32_MIN : int32_t(-value);
  return value > INT32_MAX ? INT32_MAX : int32_t(value);
}

double Atof(const char* text) { return strtod_l(text, nullptr, CLocale()); }

int32_t Stricmp(const char* a, const char* b) {
  for (;; ++a, ++b) {
    // Widened as unsigned, so bytes from 0x80 up sort after ASCII.
    int32_t ca = Lower(uint8_t(*a));
    int32_t cb = Lower(uint8_t(*b));
    if (ca != cb || ca == 0) return ca - cb;
  }
}

uint32_t Strlen(const char* text) { return uint32_t(std::strlen(text)); }

uint8_t* Memcpy(uint8_t* dest, const uint8_t* src, uint32_t size) {
  // memmove keeps overlapping ranges correct; a zero size touches neither pointer.
  if (size) std::memmove(dest, src, size);
  return dest;
}

uint8_t* Memset(uint8_t* dest, int32_t value, uint32_t size) {
  if (size) std::memset(dest, value, size);
  return dest;
}

VOS_LIBRARY_FUNCTION("isspace", IsSpace);
VOS_LIBRARY_FUNCTION("isalnum", IsAlnum);
VOS_LIBRARY_FUNCTION("atoi", Atoi);
VOS_LIBRARY_FUNCTION("atof", Atof);
VOS_LIBRARY_FUNCTION("_stricmp", Stricmp);
VOS_LIBRARY_FUNCTION("strlen", Strlen);
VOS_LIBRARY_FUNCTION("memcpy", Memcpy);
VOS_LIBRARY_FUNCTION("memset", Memset);

}  // namespace vos::crt
