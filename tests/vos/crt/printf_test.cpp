/*
 * Tests the guest printf family at two levels. The formatter is first run directly on host values,
 * which checks the conversions alone; then the registered functions are called as guest code calls
 * them, with arguments in registers, on the stack or in a va_list. The buffer tests pin down one
 * contract: the full length is returned when the text and its zero fit, and -1 when the text was
 * cut.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>

#include "support/guest_fixture.h"
#include "vos/crt/printf.h"
#include "vos/ppc/function_registry.h"

namespace {

using namespace vos;
using crt::kTruncate;
using crt::ValueArgs;
using ozu::test::GuestTest;

// No guest call or buffer is involved, so a failure here lies in the conversion, not in argument
// passing. Text arguments are still guest addresses.
std::string Format(const char* format, ValueArgs args) {
  std::string out;
  crt::FormatGuest(out, format, args);
  return out;
}

// A guest va_list: 8-byte big-endian slots.
class VaList {
 public:
  // 256 bytes make 32 slots. Nothing checks the count, so a test must not add more.
  explicit VaList(ozu::test::GuestMachine& machine) : address_(machine.heap().AllocZeroed(256)) {}
  // Values go in the order of the calls, the third one at byte 16. A negative 32-bit value should
  // be sign-extended first, as the callers do.
  VaList& Int(uint64_t v) {
    StoreBE<uint64_t>(GuestToHost(address_ + 8 * count_++), v);
    return *this;
  }
  // Stores the bit pattern in the same run of slots, so integers and doubles keep their order in
  // the format.
  VaList& Double(double v) { return Int(std::bit_cast<uint64_t>(v)); }
  // Gives the start of the list however many values were added, so one list can serve several
  // calls.
  uint32_t guest() const { return address_; }

 private:
  uint32_t address_;
  uint32_t count_ = 0;
};

// A big-endian 16-bit guest text.
uint32_t WideString(ozu::test::GuestMachine& machine, std::u16string_view text) {
  // The extra two bytes are the terminator, already zero: six characters take 14 bytes.
  uint32_t address = machine.heap().AllocZeroed(uint32_t(2 * text.size() + 2));
  for (size_t i = 0; i < text.size(); ++i) StoreBE<uint16_t>(GuestToHost(address + 2 * uint32_t(i)), text[i]);
  return address;
}

TEST_F(GuestTest, ConversionsFollowTheCRules) {
  uint32_t hello = machine.String("hello");
  // The last two characters show the narrowing: U+00E9 fits in a byte and comes out as \xe9, not
  // as UTF-8, while U+4E2D does not fit and becomes "?".
  uint32_t wide = WideString(machine, u"Wide\u00e9\u4e2d");
  struct Case {
    const char* format;
    ValueArgs args;
    const char* expected;
  };
  // Some results need working out. %hd keeps the low 16 bits, 70000 - 65536 = 4464, and %hhd the
  // low 8, 300 - 256 = 44. 2.25 and 0.125 are exact ties and round to the even digit, 2.2 and
  // 0.12. A zero with precision 0 prints nothing, a negative `*` width aligns left, and an unknown
  // conversion or a lone % is copied as it stands.
  const Case cases[] = {
      {"plain text", {}, "plain text"},
      {"100%%", {}, "100%"},
      {"[%5d|%-5d|%05d]", {42, 42, 42}, "[   42|42   |00042]"},
      {"%+d % d %i", {7, 7, -7}, "+7  7 -7"},
      {"%d", {0xFFFFFFFFu}, "-1"},  // a 32-bit conversion reads the low word only
      {"%u %x %X %#x %o %#o", {-1, 255, 255, 255, 8, 8}, "4294967295 ff FF 0xff 10 010"},
      {"%hd %hhd %hu", {70000, 300, -1}, "4464 44 65535"},
      {"%lld %I64d %I64x", {int64_t(-5000000000), int64_t(5000000000), uint64_t(0x123456789A)},
       "-5000000000 5000000000 123456789a"},
      {"%ld %I32d %zu %Iu", {-3, -4, 5, 6}, "-3 -4 5 6"},
      {"%.3d|%.0d|%8.3d", {7, 0, -7}, "007||    -007"},
      {"%c%c%3c|%-3c|", {'o', 'k', 'x', 'y'}, "ok  x|y  |"},
      {"%s, %.3s, %8s, %-8s|", {hello, hello, hello, hello}, "hello, hel,    hello, hello   |"},
      {"%s", {0}, "(null)"},
      {"%S|%ls|%.2S", {wide, wide, wide}, "Wide\xe9?|Wide\xe9?|Wi"},
      {"%S", {0}, "(null)"},
      {"%p", {0xBEEF}, "0000BEEF"},
      {"%*d|%-*d|%.*f", {4, 1, -4, 2, 2, 3.14159}, "   1|2   |3.14"},
      {"%f %.1f %10.3f %-8.2f|", {1.5, 2.25, -3.0, 0.125}, "1.500000 2.2     -3.000 0.12    |"},
      {"%e %E %g %G", {12345.678, 0.00015, 0.0001, 1e20}, "1.234568e+04 1.500000E-04 0.0001 1E+20"},
      {"%+.2f %08.3f", {2.0, -1.5}, "+2.00 -001.500"},
      {"a%nb%d", {0, 9}, "ab9"},  // %n takes its argument and writes nothing
      {"%y %", {}, "%y %"},
  };
  for (const Case& c : cases) EXPECT_EQ(Format(c.format, c.args), c.expected) << c.format;
}

TEST_F(GuestTest, SnprintfSTakesArgumentsByThePositionRule) {
  uint32_t fn = FunctionRegistry::Get().Require("_snprintf_s");
  uint32_t buffer = machine.heap().AllocZeroed(128);
  uint32_t format = machine.String("%d %.2f %s %.1f %d");
  uint32_t name = machine.String("ship");
  // By position: -12 in r7, 0.5 in f1 (using up r8), the text in r9, 2.25 in f2 (using up r10), 99 in the first
  // stack slot.
  int32_t n = CallGuest<int32_t>(ctx, fn, buffer, 128u, kTruncate, format, -12, 0.5, name, 2.25, 99);
  EXPECT_STREQ(GuestToHost<char>(buffer), "-12 0.50 ship 2.2 99");
  // The terminating zero is not counted: 3 + 4 + 4 + 3 + 2 characters and four spaces.
  EXPECT_EQ(n, 20);
}

// The four fixed arguments take r3 to r6, so 1 to 4 arrive in r7 to r10 and 5 to 7 come from the
// stack. The test crosses that border within one format.
TEST_F(GuestTest, SnprintfSReadsArgumentsBeyondR10FromTheStack) {
  uint32_t fn = FunctionRegistry::Get().Require("_snprintf_s");
  uint32_t buffer = machine.heap().AllocZeroed(128);
  uint32_t format = machine.String("%d %d %d %d %d %d %d");
  int32_t n = CallGuest<int32_t>(ctx, fn, buffer, 128u, kTruncate, format, 1, 2, 3, 4, 5, 6, 7);
  EXPECT_STREQ(GuestToHost<char>(buffer), "1 2 3 4 5 6 7");
  EXPECT_EQ(n, 13);
}

TEST_F(GuestTest, SnprintfSTruncatesTerminatesAndReportsIt) {
  uint32_t fn = FunctionRegistry::Get().Require("_snprintf_s");
  uint32_t buffer = machine.heap().AllocZeroed(16);
  char* out = GuestToHost<char>(buffer);
  uint32_t format = machine.String("%s");
  uint32_t text = machine.String("hello world");
  struct Case {
    uint32_t size;
    uint32_t count;
    int32_t result;
    const char* text;
  };
  // The text written is the shortest of size - 1, count and the full 11 characters. Size 6 with
  // count 11 leaves 5, "hello". Any cut gives -1, whichever limit caused it.
  const Case cases[] = {
      {16, kTruncate, 11, "hello world"},  // fits
      {12, kTruncate, 11, "hello world"},  // fits with its zero exactly
      {11, kTruncate, -1, "hello worl"},   // one short
      {8, kTruncate, -1, "hello w"},
      {16, 5, -1, "hello"},  // the count limits below the size
      {16, 11, 11, "hello world"},
      {6, 11, -1, "hello"},  // a count beyond the size still never overruns
  };
  for (const Case& c : cases) {
    // The fill wipes the previous case's text and zero, so neither can make this case pass.
    std::memset(out, 'X', 16);
    EXPECT_EQ(CallGuest<int32_t>(ctx, fn, buffer, c.size, c.count, format, text), c.result) << c.size << " " << c.count;
    EXPECT_STREQ(out, c.text);
    // With size 16 the byte behind the buffer lies outside the allocation and cannot be checked.
    if (c.size < 16) {
      EXPECT_EQ(out[c.size], 'X') << "wrote past the buffer";
    }
  }
  std::memset(out, 'X', 16);
  // With size 0 there is no room even for the zero, so the buffer must stay untouched.
  EXPECT_EQ(CallGuest<int32_t>(ctx, fn, buffer, 0u, kTruncate, format, text), -1);
  EXPECT_EQ(out[0], 'X');
}

TEST_F(GuestTest, VsnprintfReadsAVaListAndAlwaysTerminates) {
  uint32_t fn = FunctionRegistry::Get().Require("_vsnprintf");
  uint32_t buffer = machine.heap().AllocZeroed(64);
  char* out = GuestToHost<char>(buffer);
  uint32_t format = machine.String("%d|%.2f|%lld|%s|%c");
  VaList va(machine);
  va.Int(uint64_t(int64_t(-7))).Double(1.25).Int(uint64_t(-9000000000ll)).Int(machine.String("abc")).Int('z');
  const char* expected = "-7|1.25|-9000000000|abc|z";
  // 25 characters, so the sizes 26 and 25 used below sit on either side of the limit.
  int32_t length = int32_t(std::strlen(expected));

  EXPECT_EQ(CallGuest<int32_t>(ctx, fn, buffer, 64u, format, va.guest()), length);
  EXPECT_STREQ(out, expected);
  // Room for the text and its zero: written whole.
  EXPECT_EQ(CallGuest<int32_t>(ctx, fn, buffer, uint32_t(length + 1), format, va.guest()), length);
  EXPECT_STREQ(out, expected);
  // Exactly the text's length: cut by one, terminated, negative.
  std::memset(out, 'X', 64);
  EXPECT_EQ(CallGuest<int32_t>(ctx, fn, buffer, uint32_t(length), format, va.guest()), -1);
  EXPECT_EQ(std::string(out), std::string(expected, size_t(length - 1)));
  // The zero went to index 24; index 25 is the first byte outside the size given.
  EXPECT_EQ(out[length], 'X');
  // A null buffer with count 0 measures.
  EXPECT_EQ(CallGuest<int32_t>(ctx, fn, 0u, 0u, format, va.guest()), length);
}

// The formats contain no conversions, so the empty va_list is never read. 511 characters and the
// zero fill the buffer exactly; of 600 characters, 511 remain.
TEST_F(GuestTest, DebugMessageLimitsOfA512ByteBuffer) {
  uint32_t buffer = machine.heap().AllocZeroed(512);
  char* out = GuestToHost<char>(buffer);
  std::string exact(511, 'a');
  std::string longer(600, 'b');
  VaList va(machine);
  EXPECT_EQ(crt::Vsnprintf(out, 512, exact.c_str(), va.guest()), 511);
  EXPECT_EQ(std::string(out), exact);
  EXPECT_EQ(crt::Vsnprintf(out, 512, longer.c_str(), va.guest()), -1);
  EXPECT_EQ(std::string(out), longer.substr(0, 511));
}

TEST_F(GuestTest, RegisterArgsTakeDoublesFromFloatingRegistersThenTheStack) {
  // Fourteen doubles: f1..f13, the fourteenth from the stack slot of its position.
  GuestStackFrame frame(ctx, 0x100);
  for (int i = 1; i <= 13; ++i) ctx.f[i].f64 = i;
  // Positions count from 0 and the first eight belong to registers r3 to r10, so the fourteenth
  // double, position 13, lies in stack slot 5, 40 bytes into the argument area. The slots of
  // positions 8 to 12 are left unset: those doubles must come from f9 to f13.
  StoreBE<uint64_t>(GuestToHost(ctx.r1.u32 + kStackArgumentArea + 8 * (13 - 8)), std::bit_cast<uint64_t>(14.0));
  // With 0, no fixed arguments come first, so the first double is at position 0.
  crt::RegisterArgs args(ctx, 0);
  std::string out;
  crt::FormatGuest(out, "%.0f %.0f %.0f %.0f %.0f %.0f %.0f %.0f %.0f %.0f %.0f %.0f %.0f %.0f", args);
  EXPECT_EQ(out, "1 2 3 4 5 6 7 8 9 10 11 12 13 14");
}

}  // namespace
