// The guest C runtime's printf family: one formatting core that reads a guest format text and takes its variadic
// arguments from the guest registers, from a guest va_list, or from a host list of values.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

#include "vos/ppc/ppc_context.h"

namespace vos::crt {

// The count of _snprintf_s and _vsnprintf_s that asks for truncation.
constexpr uint32_t kTruncate = 0xFFFFFFFF;

// Where the variadic arguments of one formatting call come from, in order.
class FormatArgs {
 public:
  virtual ~FormatArgs() = default;
  // The next argument as an integer (64 bits; 32-bit conversions use the low word).
  virtual uint64_t NextInteger() = 0;
  // The next argument as a double.
  virtual double NextDouble() = 0;
};

// The variadic part of a call under the contract: integers by position from r3..r10 and then the caller's stack
// slots at r1 + kStackArgumentArea + 8k; doubles from the next free floating register (f1..f13) while still
// using up their position, then from the stack slot of their position.
class RegisterArgs final : public FormatArgs {
 public:
  // `first_position` counts the fixed arguments before the `...`; `first_fpr` is the first floating register not
  // taken by them.
  RegisterArgs(PPCContext& ctx, uint32_t first_position, uint32_t first_fpr = 1)
      : ctx_(ctx), position_(first_position), fpr_(first_fpr) {}
  uint64_t NextInteger() override;
  double NextDouble() override;

 private:
  PPCContext& ctx_;
  uint32_t position_;
  uint32_t fpr_;
};

// A guest va_list: the guest address of consecutive 8-byte big-endian slots, an integer in the low word (a
// 64-bit integer in the whole slot), a double as its IEEE bits.
class VaListArgs final : public FormatArgs {
 public:
  explicit VaListArgs(uint32_t va_list) : next_(va_list) {}
  uint64_t NextInteger() override;
  double NextDouble() override;

 private:
  uint32_t next_;
};

// Arguments given by host code. A text argument is passed as its guest address, like any pointer.
class ValueArgs final : public FormatArgs {
 public:
  struct Value {
    Value(double d) : bits(0), number(d), is_double(true) {}
    Value(float f) : Value(double(f)) {}
    template <typename T>
      requires std::is_integral_v<T>
    Value(T i) : bits(uint64_t(int64_t(i))), number(0), is_double(false) {}
    uint64_t bits;
    double number;
    bool is_double;
  };
  ValueArgs(std::initializer_list<Value> values) : values_(values) {}
  uint64_t NextInteger() override;
  double NextDouble() override;

 private:
  std::vector<Value> values_;
  size_t next_ = 0;
};

// Appends the formatted text to `out`; returns the number of characters appended. A null format appends nothing.
// Conversions: flags - + space # 0; width and precision as digits or *; lengths h hh l ll I64 I32 I z;
// d i u x X o c s S p f F e E g G %. %s reads a guest narrow text (null gives "(null)"); %S, %ls and %ws read a
// guest big-endian 16-bit text, one output character per unit ('?' beyond 0xFF). %n consumes its argument and
// writes nothing. An unknown conversion is copied as it stands.
size_t FormatGuest(std::string& out, const char* format, FormatArgs& args);

// The bounded writers behind the guest entries, usable from host code. Each always ends the text with a zero byte
// inside the buffer (unlike the console's own, which leaves a full buffer unterminated) and returns the number of
// characters written, or -1 when the text was cut.
// `buffer` holds `count` bytes: at most count - 1 characters and the zero. A null buffer with count 0 measures:
// the result is the length the text would have.
int32_t FormatToBuffer(char* buffer, uint32_t count, const char* format, FormatArgs& args);
// A buffer of `size` bytes, at most `count` characters (kTruncate: as many as fit).
int32_t FormatToBufferS(char* buffer, uint32_t size, uint32_t count, const char* format, FormatArgs& args);

// Guest entries (registered under their C runtime names).
int32_t Vsnprintf(char* buffer, uint32_t count, const char* format, uint32_t va_list);
int32_t VsnprintfS(char* buffer, uint32_t size, uint32_t count, const char* format, uint32_t va_list);
int32_t Snprintf(PPCContext& ctx, char* buffer, uint32_t count, const char* format);
int32_t SnprintfS(PPCContext& ctx, char* buffer, uint32_t size, uint32_t count, const char* format);

}  // namespace vos::crt
