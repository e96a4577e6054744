/*
 * Formats printf-style text for guest code. FormatGuest walks the format, reads each directive
 * into a Spec and draws its arguments in order from a FormatArgs, which finds them in registers, a
 * guest va_list or a list of host values. The host's snprintf lays out the numbers, AppendPadded
 * the text and pointers. The buffer functions format into a string first and then copy what fits,
 * so text that is too long is cut and reported as -1.
 */
#include "vos/crt/printf.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "vos/base/byte_order.h"
#include "vos/ppc/guest_call.h"

namespace vos::crt {

// Positions 0 to 7 are r3 to r10, and position 8 is stack slot 0.
uint64_t RegisterArgs::NextInteger() {
  uint32_t position = position_++;
  if (position < 8) return ctx_.gpr(3 + int(position)).u64;
  return detail::StackSlot(ctx_, position - 8);
}

// A double uses up a position even when it comes from a floating-point register, which keeps later
// integers in step: with a double at position 3, the integer after it is read from position 4, r7.
double RegisterArgs::NextDouble() {
  uint32_t position = position_++;
  if (fpr_ <= 13) return ctx_.f[fpr_++].f64;
  if (position < 8) return std::bit_cast<double>(ctx_.gpr(3 + int(position)).u64);
  return std::bit_cast<double>(detail::StackSlot(ctx_, position - 8));
}

// Each argument takes 8 bytes, whatever its type. A 32-bit one is in the low half of the loaded
// value, and the conversion narrows it.
uint64_t VaListArgs::NextInteger() {
  uint64_t v = LoadBE<uint64_t>(GuestToHost(next_));
  next_ += 8;
  return v;
}

double VaListArgs::NextDouble() { return std::bit_cast<double>(NextInteger()); }

uint64_t ValueArgs::NextInteger() {
  // Past the end of the list arguments read as 0, so a format that asks for too many stays inside
  // it.
  if (next_ >= values_.size()) return 0;
  const Value& v = values_[next_++];
  // A value of the other kind is converted, not reinterpreted: 2.7 read as an integer gives 2.
  return v.is_double ? uint64_t(int64_t(v.number)) : v.bits;
}

double ValueArgs::NextDouble() {
  if (next_ >= values_.size()) return 0.0;
  const Value& v = values_[next_++];
  return v.is_double ? v.number : double(int64_t(v.bits));
}

namespace {

// A field wider or more precise than this is cut to it, so a stray argument to '*' cannot ask for gigabytes.
constexpr int kMaxField = 0x10000;

// For integers kWide means 32 bits, as kDefault does; only text conversions treat it differently.
enum class Length { kDefault, kChar, kShort, kLong64, kWide };

struct Spec {
  bool left = false;
  bool plus = false;
  bool space = false;
  bool alternate = false;
  bool zero = false;
  int width = 0;
  int precision = -1;  // none
  Length length = Length::kDefault;
};

// "%<flags>*.*ll<conversion>" for the host formatter.
void HostSpec(char* out, const Spec& spec, const char* length, char conversion) {
  char* p = out;
  *p++ = '%';
  if (spec.left) *p++ = '-';
  if (spec.plus) *p++ = '+';
  if (spec.space) *p++ = ' ';
  if (spec.alternate) *p++ = '#';
  if (spec.zero) *p++ = '0';
  *p++ = '*';
  *p++ = '.';
  *p++ = '*';
  while (*length) *p++ = *length++;
  *p++ = conversion;
  *p = 0;
}

template <typename T>
void AppendHost(std::string& out, const Spec& spec, const char* length, char conversion, T value) {
  // The longest format fits: '%', five flags, "*.*", "ll", the conversion and the zero make 13
  // characters.
  char format[16];
  HostSpec(format, spec, length, conversion);
  char local[128];
  // A negative precision given through '*' counts as none, so the -1 of a Spec can be passed as it
  // is.
  int n = std::snprintf(local, sizeof(local), format, spec.width, spec.precision, value);
  if (n <= 0) return;
  if (size_t(n) < sizeof(local)) {
    out.append(local, size_t(n));
    return;
  }
  // snprintf also writes a zero, so the string gets room for it and then drops it: a 300-character
  // result grows it by 301, then leaves 300.
  size_t at = out.size();
  out.resize(at + size_t(n) + 1);
  std::snprintf(out.data() + at, size_t(n) + 1, format, spec.width, spec.precision, value);
  out.resize(at + size_t(n));
}

// Pads with spaces alone and never cuts: "ab" in a width of 5 gets three spaces, before it or,
// with '-', after it.
void AppendPadded(std::string& out, const Spec& spec, std::string_view body) {
  size_t pad = spec.width > int(body.size()) ? size_t(spec.width) - body.size() : 0;
  if (!spec.left) out.append(pad, ' ');
  out.append(body);
  if (spec.left) out.append(pad, ' ');
}

char NarrowUnit(uint16_t unit) { return unit <= 0xFF ? char(unit) : '?'; }

void AppendNarrowText(std::string& out, const Spec& spec, uint32_t address) {
  const char* text = GuestToHost<const char>(address);
  if (!text) text = "(null)";
  // With a precision the text needs no closing zero, for strnlen looks at no more than that many
  // bytes.
  size_t n = spec.precision >= 0 ? strnlen(text, size_t(spec.precision)) : std::strlen(text);
  AppendPadded(out, spec, std::string_view(text, n));
}

void AppendWideText(std::string& out, const Spec& spec, uint32_t address) {
  if (!address) return AppendPadded(out, spec, "(null)");
  const uint8_t* units = GuestToHost(address);
  std::string narrow;
  // The precision is tested before each load, so a text of exactly that many units is not read
  // beyond them.
  for (size_t i = 0; spec.precision < 0 || i < size_t(spec.precision); ++i) {
    uint16_t unit = LoadBE<uint16_t>(units + 2 * i);
    if (!unit) break;
    narrow.push_back(NarrowUnit(unit));
  }
  AppendPadded(out, spec, narrow);
}

// Drops the bits above the length, then extends the sign: raw 0xFFFFFFFF is -1 by default but
// 4294967295 as kLong64. The result can then always go to the host as a long long.
int64_t SignedOf(uint64_t raw, Length length) {
  switch (length) {
    case Length::kChar: return int8_t(raw);
    case Length::kShort: return int16_t(raw);
    case Length::kLong64: return int64_t(raw);
    default: return int32_t(raw);
  }
}

uint64_t UnsignedOf(uint64_t raw, Length length) {
  switch (length) {
    case Length::kChar: return uint8_t(raw);
    case Length::kShort: return uint16_t(raw);
    case Length::kLong64: return raw;
    default: return uint32_t(raw);
  }
}

// Cut at each digit, so the product never overflows: the largest value before a cut is 65536 * 10
// + 9. Without digits the result is 0, which makes "%.f" a precision of 0.
int ReadNumber(const char*& p) {
  int v = 0;
  while (*p >= '0' && *p <= '9') v = std::min(v * 10 + (*p++ - '0'), kMaxField);
  return v;
}

// The parts of a directive in their order (flags, width and precision, length), each read from `p` and leaving it
// past what it read.
void ReadFlags(const char*& p, Spec& spec) {
  for (;; ++p) {
    if (*p == '-') spec.left = true;
    else if (*p == '+') spec.plus = true;
    else if (*p == ' ') spec.space = true;
    else if (*p == '#') spec.alternate = true;
    else if (*p == '0') spec.zero = true;
    else return;
  }
}

// A '*' takes its number from the arguments, the width's before the precision's.
void ReadWidthAndPrecision(const char*& p, FormatArgs& args, Spec& spec) {
  if (*p == '*') {
    ++p;
    // Held in 64 bits because negating the smallest int32_t would overflow. A width of -6 becomes
    // 6, left-aligned.
    int64_t w = int32_t(args.NextInteger());
    if (w < 0) {
      spec.left = true;
      w = -w;
    }
    spec.width = int(std::min<int64_t>(w, kMaxField));
  } else {
    spec.width = ReadNumber(p);
  }
  if (*p != '.') return;
  ++p;
  if (*p == '*') {
    ++p;
    int32_t v = int32_t(args.NextInteger());
    spec.precision = v < 0 ? -1 : std::min(v, kMaxField);
  } else {
    spec.precision = ReadNumber(p);
  }
}

void ReadLength(const char*& p, Spec& spec) {
  switch (*p) {
    case 'h':
      ++p;
      spec.length = Length::kShort;
      if (*p == 'h') ++p, spec.length = Length::kChar;
      break;
    case 'l':
      ++p;
      spec.length = Length::kWide;  // a long is 32 bits on the guest; on c and s it means wide
      if (*p == 'l') ++p, spec.length = Length::kLong64;
      break;
    case 'w': ++p, spec.length = Length::kWide; break;
    // 'z' and "I32" leave the default, which already reads 32 bits.
    case 'z': ++p; break;
    case 'I':
      ++p;
      // p[1] is read only after p[0] has matched, so a format that ends at the 'I' is not read
      // past its zero.
      if (p[0] == '6' && p[1] == '4') p += 2, spec.length = Length::kLong64;
      else if (p[0] == '3' && p[1] == '2') p += 2;
      break;
    default: break;
  }
}

// %c, %s and %S: 'l' or 'w' makes c and s wide, 'h' makes S narrow.
void AppendText(std::string& out, const Spec& spec, char conversion, FormatArgs& args) {
  uint64_t raw = args.NextInteger();
  if (conversion == 'c') {
    char c = spec.length == Length::kWide ? NarrowUnit(uint16_t(raw)) : char(raw);
    return AppendPadded(out, spec, std::string_view(&c, 1));
  }
  const bool wide = conversion == 's' ? spec.length == Length::kWide : spec.length != Length::kShort;
  if (wide)
    AppendWideText(out, spec, uint32_t(raw));
  else
    AppendNarrowText(out, spec, uint32_t(raw));
}

// One conversion's output; false for a letter that is none, which the caller copies as written.
bool AppendConversion(std::string& out, const Spec& spec, char conversion, FormatArgs& args) {
  switch (conversion) {
    case '%': out.push_back('%'); return true;
    case 'd':
    case 'i':
      AppendHost(out, spec, "ll", 'd', (long long)SignedOf(args.NextInteger(), spec.length));
      return true;
    case 'u':
    case 'x':
    case 'X':
    case 'o':
      AppendHost(out, spec, "ll", conversion, (unsigned long long)UnsignedOf(args.NextInteger(), spec.length));
      return true;
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
      AppendHost(out, spec, "", conversion, args.NextDouble());
      return true;
    case 'c':
    case 's':
    case 'S':
      AppendText(out, spec, conversion, args);
      return true;
    case 'p': {
      char digits[9];
      std::snprintf(digits, sizeof(digits), "%08X", uint32_t(args.NextInteger()));
      AppendPadded(out, spec, digits);
      return true;
    }
    // The argument is still taken, so the directives after this one read their own.
    case 'n':
      args.NextInteger();  // writing through a guest-supplied pointer is never done
      return true;
    default: return false;
  }
}

}  // namespace

size_t FormatGuest(std::string& out, const char* format, FormatArgs& args) {
  if (!format) return 0;
  size_t start = out.size();
  const char* p = format;
  while (*p) {
    if (*p != '%') {
      const char* run = p;
      while (*p && *p != '%') ++p;
      out.append(run, p);
      continue;
    }
    const char* directive = p++;
    Spec spec;
    ReadFlags(p, spec);
    ReadWidthAndPrecision(p, args, spec);
    ReadLength(p, spec);
    const char conversion = *p;
    if (!conversion) {  // cut short by the end of the format: kept as written
      out.append(directive, p);
      break;
    }
    ++p;
    // The whole directive is copied, not the letter alone: "%5y" comes out as "%5y". A number
    // taken for a '*' stays taken.
    if (!AppendConversion(out, spec, conversion, args)) out.append(directive, p);
  }
  return out.size() - start;
}

namespace {

// Copies at most `limit` characters of `text` and a zero into `buffer`; -1 when the text did not fit.
int32_t Emit(char* buffer, size_t limit, const std::string& text) {
  // The buffer must hold limit + 1 bytes. With a limit of 3, "abcd" leaves "abc" and gives -1,
  // while "abc" gives 3.
  size_t n = std::min(limit, text.size());
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  return n < text.size() ? -1 : int32_t(n);
}

}  // namespace

int32_t FormatToBuffer(char* buffer, uint32_t count, const char* format, FormatArgs& args) {
  std::string text;
  FormatGuest(text, format, args);
  // A null buffer with a count of 0 asks for the length alone.
  if (!buffer) return count == 0 && format ? int32_t(std::min<size_t>(text.size(), INT32_MAX)) : -1;
  if (count == 0) return -1;
  if (!format) {
    buffer[0] = 0;
    return -1;
  }
  return Emit(buffer, count - 1, text);
}

int32_t FormatToBufferS(char* buffer, uint32_t size, uint32_t count, const char* format, FormatArgs& args) {
  if (!buffer || size == 0) return -1;
  if (!format) {
    buffer[0] = 0;
    return -1;
  }
  std::string text;
  FormatGuest(text, format, args);
  // size is at least 1 here, so the subtraction cannot wrap.
  size_t limit = size - 1;
  // The smaller bound wins: size 8 and count 3 cut "abcdef" to "abc" and give -1. With kTruncate
  // only the buffer's size limits the text.
  if (count != kTruncate) limit = std::min<size_t>(limit, count);
  return Emit(buffer, limit, text);
}

int32_t Vsnprintf(char* buffer, uint32_t count, const char* format, uint32_t va_list) {
  VaListArgs args(va_list);
  return FormatToBuffer(buffer, count, format, args);
}

int32_t VsnprintfS(char* buffer, uint32_t size, uint32_t count, const char* format, uint32_t va_list) {
  VaListArgs args(va_list);
  return FormatToBufferS(buffer, size, count, format, args);
}

int32_t Snprintf(PPCContext& ctx, char* buffer, uint32_t count, const char* format) {
  // The 3 stands for buffer, count and format, which come before the variable arguments; the first
  // of those is at position 3, r6.
  RegisterArgs args(ctx, 3);
  return FormatToBuffer(buffer, count, format, args);
}

int32_t SnprintfS(PPCContext& ctx, char* buffer, uint32_t size, uint32_t count, const char* format) {
  RegisterArgs args(ctx, 4);
  return FormatToBufferS(buffer, size, count, format, args);
}

VOS_LIBRARY_FUNCTION("_vsnprintf", Vsnprintf);
VOS_LIBRARY_FUNCTION("_vsnprintf_s", VsnprintfS);
VOS_LIBRARY_FUNCTION("_snprintf", Snprintf);
VOS_LIBRARY_FUNCTION("_snprintf_s", SnprintfS);

}  // namespace vos::crt
