// The strict UTF-8 decoder: the length and code point of each well-formed sequence of one to four bytes, and 0 for
// every form the standard refuses.
#include <gtest/gtest.h>

#include <string_view>

#include "vos/base/utf8.h"

namespace {

TEST(Utf8Test, DecodesEachWellFormedLengthAndRefusesTheRest) {
  struct Case {
    std::string_view bytes;
    size_t length;  // 0: refused
    uint32_t code;
  };
  using namespace std::string_view_literals;
  const Case cases[] = {
      {"A", 1, 0x41},
      {"\x00"sv, 1, 0x00},
      {"\x7F", 1, 0x7F},
      {"Az", 1, 0x41},  // only the first sequence
      {"\xC2\x80", 2, 0x80},
      {"\xC3\xA9", 2, 0xE9},
      {"\xDF\xBF", 2, 0x7FF},
      {"\xE0\xA0\x80", 3, 0x800},
      {"\xE2\x82\xAC", 3, 0x20AC},
      {"\xED\x9F\xBF", 3, 0xD7FF},  // just below the surrogates
      {"\xEE\x80\x80", 3, 0xE000},  // just above them
      {"\xEF\xBF\xBF", 3, 0xFFFF},
      {"\xF0\x90\x80\x80", 4, 0x10000},
      {"\xF0\x9F\x98\x80", 4, 0x1F600},
      {"\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
      // overlong forms of U+0000, U+002F, U+07FF and U+FFFF
      {"\xC0\x80", 0, 0},
      {"\xC1\xBF", 0, 0},
      {"\xE0\x9F\xBF", 0, 0},
      {"\xF0\x8F\xBF\xBF", 0, 0},
      // surrogates
      {"\xED\xA0\x80", 0, 0},
      {"\xED\xBF\xBF", 0, 0},
      // past U+10FFFF
      {"\xF4\x90\x80\x80", 0, 0},
      {"\xF7\xBF\xBF\xBF", 0, 0},
      // lead bytes no sequence starts with, and a continuation byte alone
      {"\xF8\x88\x80\x80\x80", 0, 0},
      {"\xFF", 0, 0},
      {"\x80", 0, 0},
      // cut short, or broken by a byte that does not continue
      {"\xC3", 0, 0},
      {"\xE2\x82", 0, 0},
      {"\xF0\x9F\x98", 0, 0},
      {"\xE2\x82" "A", 0, 0},
      {"\xC3\xC3\xA9", 0, 0},
      {"", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.bytes)));
    uint32_t code = 0xDEADBEEF;
    EXPECT_EQ(vos::Utf8SequenceLength(c.bytes, &code), c.length);
    EXPECT_EQ(code, c.length ? c.code : 0xDEADBEEF);  // a refused sequence leaves the code alone
  }
}

}  // namespace
