/*
 * Checks the C runtime offered to guest code: exit functions, number parsing, string comparison
 * and math. Most calls go through an entry looked up by name in the function registry and run with
 * CallGuest, so argument and result passing is tested along with the result itself; the string and
 * character helpers are called directly. The exit functions record their order in one shared list,
 * which has to be cleared before a run.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "support/guest_fixture.h"
#include "vos/crt/startup.h"
#include "vos/crt/string.h"
#include "vos/ppc/function_registry.h"

namespace {

std::vector<int>& Calls() {
  static std::vector<int> calls;
  return calls;
}
void ExitFirst() { Calls().push_back(1); }
void ExitSecond() { Calls().push_back(2); }
void ExitLate() { Calls().push_back(4); }
void ExitThird() {
  Calls().push_back(3);
  vos::crt::Atexit(vos::GuestAddressOf<&ExitLate>());  // registered while exit processing runs
}

}  // namespace

// These stand at global scope, between the two unnamed namespaces, and cover each function whose
// guest address is taken here.
VOS_GUEST_FUNCTION(ExitFirst);
VOS_GUEST_FUNCTION(ExitSecond);
VOS_GUEST_FUNCTION(ExitThird);
VOS_GUEST_FUNCTION(ExitLate);

namespace {

using namespace vos;
using ozu::test::GuestTest;

TEST_F(GuestTest, AtexitRunsGuestFunctionsLastInFirstOut) {
  Calls().clear();
  uint32_t atexit = FunctionRegistry::Get().Require("atexit");
  for (uint32_t fn : {GuestAddressOf<&ExitFirst>(), GuestAddressOf<&ExitSecond>(), GuestAddressOf<&ExitThird>()})
    EXPECT_EQ(CallGuest<int32_t>(ctx, atexit, fn), 0);
  crt::RunAtexit(ctx);
  // ExitThird was registered last, so it runs first and adds ExitLate, which is then the newest
  // entry and runs before the two older ones: 3, 4, 2, 1.
  EXPECT_EQ(Calls(), (std::vector<int>{3, 4, 2, 1}));
  EXPECT_EQ(crt::PendingAtexitCount(), 0u);
  crt::RunAtexit(ctx);  // each runs once
  EXPECT_EQ(Calls().size(), 4u);
}

TEST_F(GuestTest, AtoiAndAtofReadLeadingNumbers) {
  struct IntCase {
    const char* text;
    int32_t value;
  };
  // A sign counts only directly before a digit, so "- 3" gives 0, and values out of range stop at
  // the nearer limit instead of wrapping.
  for (const IntCase& c : std::initializer_list<IntCase>{{"42", 42},
                                                         {" \t\n-17abc", -17},
                                                         {"+5", 5},
                                                         {"abc", 0},
                                                         {"", 0},
                                                         {"- 3", 0},
                                                         {"2147483647", INT32_MAX},
                                                         {"-2147483648", INT32_MIN},
                                                         {"99999999999999999999", INT32_MAX},
                                                         {"-99999999999", INT32_MIN}})
    EXPECT_EQ(CallGuest<int32_t>(ctx, FunctionRegistry::Get().Require("atoi"), machine.String(c.text)), c.value)
        << c.text;
  struct FloatCase {
    const char* text;
    double value;
  };
  // Every expected value is exact in binary, so plain equality holds.
  for (const FloatCase& c : std::initializer_list<FloatCase>{
           {"1.5", 1.5}, {"  -2.25e2xyz", -225.0}, {".5", 0.5}, {"x1", 0.0}, {"", 0.0}, {"7", 7.0}})
    EXPECT_EQ(CallGuest<double>(ctx, FunctionRegistry::Get().Require("atof"), machine.String(c.text)), c.value)
        << c.text;
}

TEST_F(GuestTest, StricmpIgnoresAsciiCaseOnly) {
  EXPECT_EQ(crt::Stricmp("Splitter", "sPLITTER"), 0);
  EXPECT_LT(crt::Stricmp("abc", "abd"), 0);
  EXPECT_GT(crt::Stricmp("abc", "AB"), 0);
  // '[' (0x5B) lies between 'Z' and 'a' (0x61); folding to upper case would make 'a' 0x41 and turn
  // the sign round.
  EXPECT_LT(crt::Stricmp("[", "a"), 0);  // both sides compared in lower case
  EXPECT_NE(crt::Stricmp("\xc9", "\xe9"), 0);
  EXPECT_TRUE(crt::IsSpace('\v'));
  EXPECT_FALSE(crt::IsAlnum('_'));
  EXPECT_FALSE(crt::IsAlnum(0xE9));
}

TEST_F(GuestTest, MathEntriesTakeAndReturnFloatingRegisters) {
  auto& registry = FunctionRegistry::Get();
  EXPECT_EQ(CallGuest<float>(ctx, registry.Require("sqrtf"), 2.0f), std::sqrt(2.0f));
  // Swapped arguments would give -pi/4 instead of 3pi/4.
  EXPECT_EQ(CallGuest<double>(ctx, registry.Require("atan2"), 1.0, -1.0), std::atan2(1.0, -1.0));
  EXPECT_EQ(CallGuest<float>(ctx, registry.Require("fmodf"), 7.5f, 2.0f), 1.5f);
  EXPECT_EQ(CallGuest<double>(ctx, registry.Require("floor"), -0.5), -1.0);
  GuestLocal<be<int32_t>> exponent(ctx);
  // 48 = 0.75 * 2^6; the exponent comes back through guest memory, in big-endian order.
  EXPECT_EQ(CallGuest<double>(ctx, registry.Require("frexp"), 48.0, exponent.guest()), 0.75);
  EXPECT_EQ(int32_t(*exponent), 6);
}

}  // namespace
