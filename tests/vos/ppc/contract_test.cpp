/*
 * Drives the boundary between guest code and host code: address translation, the function table,
 * the adaptor that turns guest registers into typed arguments, and the operations behind single
 * guest instructions. The small functions at the top are registered under guest addresses, so a
 * test can enter them directly with registers it filled in or reach them by address through a
 * call. Fixture tests work on a machine with real guest memory, while plain tests make a zeroed
 * context of their own. State that outlives a test, such as the resolver, a log level or the
 * host's rounding mode, is put back by the test that changes it.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <cmath>
#include <limits>

#include "support/guest_fixture.h"
#include "tests/vos/ppc/allocation_trap.h"
#include "vos/logging/log.h"
#include "vos/memory/guest_global.h"
#include "vos/memory/guest_layout.h"
#include "vos/ppc/guest_setjmp.h"
#include "vos/ppc/ppc_ops.h"
#include "vos/ppc/resolver.h"

namespace {

using namespace vos;
using ozu::test::GuestTest;
using ozu::test::LogCapture;

// A few typed functions to drive the adaptor.
int32_t AddMixed(float a, int32_t b, double c, uint32_t d, float e, int32_t f, int32_t g, int32_t h, int32_t i,
                 float j) {
  return int32_t(a) + b + int32_t(c) + int32_t(d) + int32_t(e) + f + g + h + i + int32_t(j);
}
float Half(float x) { return x * 0.5f; }
uint32_t* PassPointer(uint32_t* p) { return p; }
// Widened before the minus, so INT32_MIN has an answer too and the result fills a 64-bit register.
int64_t Negate(int32_t x) { return -int64_t(x); }
struct Counter {
  be<uint32_t> value;
  uint32_t Bump(uint32_t by) { return value += by, value; }
};
// The context is handed in by the adaptor and takes no argument register: a guest caller passes
// only target and x.
int32_t CallsBack(PPCContext& ctx, uint32_t target, int32_t x) { return CallGuest<int32_t>(ctx, target, x, 2.5f); }
int32_t Target(int32_t x, float y) { return x * 10 + int32_t(y * 2); }

}  // namespace

VOS_GUEST_FUNCTION(AddMixed);
VOS_GUEST_FUNCTION(Half);
VOS_GUEST_FUNCTION(PassPointer);
VOS_GUEST_FUNCTION(Negate);
VOS_GUEST_FUNCTION(Counter::Bump);
VOS_GUEST_FUNCTION(CallsBack);
VOS_GUEST_FUNCTION(Target);

namespace {

TEST(ContractTest, AddressRuleAtTheBoundary) {
  // From 0xE0000000 up, guest addresses lie 0x1000 further on in the host's range. The last one
  // becomes 0x100000FFF, which no longer fits 32 bits, so offsets must be 64 bits wide.
  EXPECT_EQ(GuestHostOffset(0xDFFFFFFFu), 0xDFFFFFFFull);
  EXPECT_EQ(GuestHostOffset(0xE0000000u), 0xE0001000ull);
  EXPECT_EQ(GuestHostOffset(0xFFFFFFFFu), 0x100000FFFull);
}

TEST_F(GuestTest, TranslateRoundTripsAcrossTheBoundary) {
  for (uint32_t ea : {0x82000000u, 0xDFFFFFF0u, 0xE0000000u, 0xFFFFF000u})
    EXPECT_EQ(HostToGuest(GuestToHost(ea)), ea);
  EXPECT_EQ(GuestToHost(0xE0000000u), base + 0xE0001000ull);
}

TEST_F(GuestTest, NullGuestPointerFaultsClearly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The handler's own exit, in a fresh process that has logged nothing yet: an allocation on its way (the trap's
  // exit code, or a sanitizer's abort) or a crash past it is another death.
  EXPECT_EXIT(
      {
        ozu::test::ForbidAllocation();
        *GuestToHost<volatile uint32_t>(4) = 1;
      },
      ::testing::ExitedWithCode(1), "Guest memory fault: access to unmapped guest address 0x00000004");
}

TEST_F(GuestTest, RegistryGivesAscendingAlignedAddressesEndedByZero) {
  auto table = FunctionRegistry::Get().BuildMappingTable();
  // One function and the closing zero entry at least; the checks of front and back rely on it.
  ASSERT_GE(table.size(), 2u);
  EXPECT_EQ(table.back().guest, 0u);
  EXPECT_EQ(table.back().host, nullptr);
  EXPECT_EQ(table.front().guest, layout::kCodeBase);
  // The bound i + 1 leaves out the closing entry, whose address 0 would break the step of 4.
  for (size_t i = 1; i + 1 < table.size(); ++i) EXPECT_EQ(table[i].guest, table[i - 1].guest + 4);
  EXPECT_EQ(FunctionRegistry::Get().AddressOf("Half"), GuestAddressOf<&Half>());
}

TEST_F(GuestTest, IndirectCallUsesTableUpToTheBoundAndRuntimeBeyond) {
  // Static, because the resolver is a plain function pointer and its lambda can capture nothing.
  // The value is set again below, since a repeated run in the same process would find the old one.
  static uint32_t resolved;
  resolved = 0;
  static auto runtime_fn = [](PPCContext& c, uint8_t*) { c.r3.u64 = 0xBEEF; };
  SetIndirectResolver([](uint32_t t) -> PPCFunc* {
    resolved = t;
    return +runtime_fn;
  });
  auto table_fn = [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x7AB1E; };
  PPCFunc* fn = +table_fn;
  // Cleared offset 0x15A1A0 lies inside the bound: the table answers.
  uint32_t inside = layout::kCodeBase + 0x15A1A0;
  // Guest functions lie 4 bytes apart and a host pointer takes 8, so an entry sits at twice the
  // code offset: 0x15A1A0 gives 0x2B4340.
  std::memcpy(base + layout::kFunctionTableBase + 2ull * 0x15A1A0, &fn, sizeof(fn));
  CallIndirect(ctx, base, inside + 3);  // low two bits do not matter
  EXPECT_EQ(ctx.r3.u64, 0x7AB1Eu);
  // Still zero: the table answered and the resolver was not asked.
  EXPECT_EQ(resolved, 0u);
  // 0x15A1A4 is past the bound.
  CallIndirect(ctx, base, layout::kCodeBase + 0x15A1A4);
  EXPECT_EQ(ctx.r3.u64, 0xBEEFu);
  EXPECT_EQ(resolved, layout::kCodeBase + 0x15A1A4);
  EXPECT_EQ(ctx.indirect_target, layout::kCodeBase + 0x15A1A4);
  // Below the code base the offset is negative and goes to the runtime.
  CallIndirect(ctx, base, 0x82000000);
  EXPECT_EQ(resolved, 0x82000000u);
  // An empty entry inside the bound goes to the runtime too.
  CallIndirect(ctx, base, layout::kCodeBase + 0x15A19C);
  EXPECT_EQ(resolved, layout::kCodeBase + 0x15A19C);
  // The resolver is not part of the fixture; left in place, it would go on answering calls that
  // later tests expect to fail.
  SetIndirectResolver(nullptr);
}

TEST_F(GuestTest, UnresolvableIndirectCallStopsNamingTheAddress) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(CallIndirect(ctx, base, 0x82000010), ::testing::KilledBySignal(SIGABRT),
              "Unresolved indirect call to 0x82000010");
}

TEST_F(GuestTest, AdaptorFollowsThePositionRule) {
  // (float, int, double, uint, float, int, int, int, int [stack], float [f4])
  ctx.f[1].f64 = 1.0;
  // Every argument uses up a general register's place, even a float that travels elsewhere. So a
  // skips r3, c skips r5 and e skips r7, while the floats count on their own from f1 to f4. The
  // ninth argument finds r3 to r10 used up and goes to the stack.
  ctx.r4.u64 = 2;
  ctx.f[2].f64 = 3.0;
  ctx.r6.u64 = 4;
  ctx.f[3].f64 = 5.0;
  ctx.r8.u64 = 6;
  ctx.r9.u64 = 7;
  ctx.r10.u64 = 8;
  StoreBE<uint64_t>(GuestToHost(ctx.r1.u32 + kStackArgumentArea), 9);
  ctx.f[4].f64 = 10.0;
  GuestEntry<&AddMixed>(ctx, base);
  // The sum of 1 to 10: an argument fetched from a place not set here would change it.
  EXPECT_EQ(ctx.r3.s64, 55);

  ctx.f[1].f64 = 3.0;
  GuestEntry<&Half>(ctx, base);
  EXPECT_EQ(ctx.f[1].f64, 1.5);

  // The pointer goes guest to host and back without being read, so nothing has to lie at this
  // address.
  ctx.r3.u64 = 0x82001234;
  GuestEntry<&PassPointer>(ctx, base);
  EXPECT_EQ(ctx.r3.u64, 0x82001234u);

  ctx.r3.u64 = 5;
  GuestEntry<&Negate>(ctx, base);
  EXPECT_EQ(ctx.r3.s64, -5);
}

TEST_F(GuestTest, MemberFunctionTakesThisFromR3) {
  auto* counter = machine.New<Counter>();
  counter->value = 40;
  ctx.r3.u64 = HostToGuest(counter);
  // The hidden this has taken the first place, so the first declared parameter moves on to r4.
  ctx.r4.u64 = 2;
  GuestEntry<&Counter::Bump>(ctx, base);
  EXPECT_EQ(ctx.r3.u64, 42u);
  EXPECT_EQ(uint32_t(counter->value), 42u);
}

TEST_F(GuestTest, TypedCallIntoGuestCodeRoundTripsThroughTheTable) {
  uint32_t sp = ctx.r1.u32;
  // Two nested calls: CallsBack receives Target's address and 4, then calls Target(4, 2.5f), which
  // gives 40 + 5.
  EXPECT_EQ(CallGuest<int32_t>(ctx, GuestAddressOf<&CallsBack>(), GuestAddressOf<&Target>(), 4), 45);
  EXPECT_EQ(ctx.r1.u32, sp);
}

TEST_F(GuestTest, StackFrameHandsOutGuestLocalsAndRestoresTheStack) {
  uint32_t sp = ctx.r1.u32;
  {
    // The inner scope matters: the frame is given back when local is destroyed, and the check
    // after the brace sees it.
    GuestLocal<be<uint32_t>> local(ctx);
    *local = 7;
    EXPECT_LT(local.guest(), sp);
    EXPECT_EQ(local.guest() % 16, 0u);
    EXPECT_EQ(LoadBE<uint32_t>(GuestToHost(ctx.r1.u32)), sp);  // back chain
    EXPECT_EQ(LoadBE<uint32_t>(GuestToHost(local.guest())), 7u);
  }
  EXPECT_EQ(ctx.r1.u32, sp);
}

TEST(TrapTest, LogsByType) {
  LogCapture capture;
  PPCContext ctx{};
  ppc_trap(ctx, nullptr, 25);
  EXPECT_TRUE(capture.lines().empty());
  ppc_trap(ctx, nullptr, 21);
  EXPECT_TRUE(capture.Contains("Unknown trap type 21"));
  ppc_trap(ctx, nullptr, 22);
  EXPECT_TRUE(capture.Contains("tw/td trap hit (type 22)"));
  ppc_trap(ctx, nullptr, 22, "bank b: entry e");
  EXPECT_TRUE(capture.Contains("tw/td trap hit (type 22): bank b: entry e"));
}

TEST_F(GuestTest, ServiceTrapPrintsTheGuestText) {
  LogCapture capture;
  auto previous = logging::Cpu()->level();
  logging::Cpu()->set_level(logging::Level::debug);
  ctx.r3.u64 = machine.String("hello, world");
  ctx.r4.u64 = 0xFFFF0005;  // only the low 16 bits count
  ppc_trap(ctx, base, 20);
  logging::Cpu()->set_level(previous);
  // The low half of r4 is the length, 5, which ends the text just before the comma.
  EXPECT_TRUE(capture.Contains("(service trap) hello"));
  EXPECT_FALSE(capture.Contains("hello,"));
}

TEST(UnresolvedBranchTest, StopsWithBothAddresses) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The brackets are escaped because the expected text is matched as a regular expression.
  EXPECT_EXIT(UnresolvedBranch(0x82134E00, 0x82134E0C), ::testing::KilledBySignal(SIGABRT),
              "\\[FATAL\\] Unresolved branch from 0x82134E00 to 0x82134E0C");
}

TEST_F(GuestTest, StoreConditionalAgainstChangedReservationLeavesMemory) {
  uint32_t ea = machine.heap().Alloc(4);
  StoreBE<uint32_t>(GuestToHost(ea), 10);
  EXPECT_EQ(LoadReserved32(ctx, base, ea), 10u);
  StoreBE<uint32_t>(GuestToHost(ea), 11);  // another thread got there first
  // The reservation was taken on 10 and memory now holds 11, so the store is refused and cr0.eq
  // says so. Only a fresh load-reserved lets the next attempt through.
  EXPECT_FALSE(StoreConditional32(ctx, base, ea, 99));
  EXPECT_EQ(ctx.cr0.eq, 0);
  EXPECT_EQ(LoadBE<uint32_t>(GuestToHost(ea)), 11u);
  EXPECT_EQ(LoadReserved32(ctx, base, ea), 11u);
  EXPECT_TRUE(StoreConditional32(ctx, base, ea, 99));
  EXPECT_EQ(ctx.cr0.eq, 1);
  EXPECT_EQ(LoadBE<uint32_t>(GuestToHost(ea)), 99u);

  uint32_t ea64 = machine.heap().Alloc(8);
  StoreBE<uint64_t>(GuestToHost(ea64), 1);
  LoadReserved64(ctx, base, ea64);
  StoreBE<uint64_t>(GuestToHost(ea64), 2);
  EXPECT_FALSE(StoreConditional64(ctx, base, ea64, 3));
  EXPECT_EQ(LoadBE<uint64_t>(GuestToHost(ea64)), 2u);
}

TEST(InterruptSequenceTest, MfmsrReflectsDepthAndMsrKeepsOnlyItsBits) {
  PPCContext ctx{};
  EXPECT_EQ(GuestMfmsr(ctx), 0x8000u);
  GuestMtmsrdEnter(ctx, 0xFFFFFFFF);
  EXPECT_EQ(ctx.msr, 0x8020u);
  // The depth is read without a context, so it is kept outside ctx: an enter without its leave
  // would carry over into later tests.
  EXPECT_EQ(GuestInterruptDepth(), 1);
  EXPECT_EQ(GuestMfmsr(ctx), 0u);
  GuestMtmsrdLeave(ctx, 0x8000);
  EXPECT_EQ(ctx.msr, 0x8000u);
  EXPECT_EQ(GuestInterruptDepth(), 0);
}

TEST(FloatTest, ConversionsSaturate) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double in;
    int32_t w;
    int64_t d;
  } cases[] = {
      {inf, INT32_MAX, INT64_MAX}, {nan, INT32_MIN, INT64_MIN},   {-inf, INT32_MIN, INT64_MIN},
      {-1.9, -1, -1},              {2147483647.5, INT32_MAX, 2147483647}, {-2147483649.0, INT32_MIN, -2147483649LL},
  };
  for (const Case& c : cases) {
    // Both truncate, so -1.9 gives -1. -2147483649 is one below the 32-bit range: it clamps to
    // INT32_MIN here but stays exact in the 64-bit form. NaN gives the lowest value, not zero.
    EXPECT_EQ(GuestFctiwz(c.in), c.w) << c.in;
    EXPECT_EQ(GuestFctidz(c.in), c.d) << c.in;
  }
}

TEST(FloatTest, RoundHalfToEven) {
  struct Case {
    float in, out;
  } cases[] = {{0.5f, 0.0f}, {1.5f, 2.0f}, {2.5f, 2.0f}, {-0.5f, -0.0f}, {-1.5f, -2.0f}, {2.4f, 2.0f},
               {8388609.0f, 8388609.0f}, {-0.2f, -0.0f}};
  for (const Case& c : cases) {
    float r = RoundHalfToEven(c.in);
    EXPECT_EQ(r, c.out) << c.in;
    // -0.0 equals 0.0 in a comparison, so the sign needs its own check: -0.2 must round to
    // negative zero.
    EXPECT_EQ(std::signbit(r), std::signbit(c.out)) << c.in;
  }
  EXPECT_TRUE(std::isnan(RoundHalfToEven(std::numeric_limits<float>::quiet_NaN())));
}

TEST(FloatTest, ModeSwitchingAndRoundingImage) {
  PPCContext ctx{};
  // Starts from the thread's real control word, not the zeros of PPCContext{}: in MXCSR a cleared
  // mask bit lets that floating-point exception trap.
  ctx.fpscr = _mm_getcsr();
  uint32_t original = ctx.fpscr;
  EnterVectorFpMode(ctx);
  EXPECT_EQ(_mm_getcsr() & kMxcsrFlushBits, kMxcsrFlushBits);
  EnterScalarFpMode(ctx);
  EXPECT_EQ(_mm_getcsr() & kMxcsrFlushBits, 0u);
  GuestMtfsf(ctx, 1);  // toward zero
  EXPECT_EQ(_mm_getcsr() & kMxcsrRoundingMask, 0x6000u);
  EXPECT_EQ(GuestMffs(ctx), 1u);
  // Guest mode 3 rounds toward minus infinity, which MXCSR encodes as 1, just as guest mode 1 is 3
  // there. The number has to be mapped both ways, not copied.
  GuestMtfsf(ctx, 3);
  EXPECT_EQ(GuestMffs(ctx), 3u);
  // MXCSR belongs to the thread, so later tests would otherwise go on rounding downward.
  _mm_setcsr(original);
}

TEST_F(GuestTest, VectorLoadsAndStoresWithPartialForms) {
  uint32_t ea = machine.heap().Alloc(32, 16);
  uint8_t* p = GuestToHost(ea);
  // Each byte holds its own offset, so a loaded value tells where it came from.
  for (int i = 0; i < 32; ++i) p[i] = uint8_t(i);
  PPCVRegister v{};
  GuestLvx(v, base, ea + 5);  // aligned down
  // The register keeps guest bytes in reverse: guest byte 0 is u8[15].
  for (int i = 0; i < 16; ++i) EXPECT_EQ(v.u8[15 - i], i);
  // Loads from offset 12 to the end of its 16-byte block: bytes 12 to 15 land in u8[15] down to
  // u8[12], and the rest becomes zero.
  GuestLvlx(v, base, ea + 12);
  EXPECT_EQ(v.u8[15], 12);
  EXPECT_EQ(v.u8[12], 15);
  EXPECT_EQ(v.u8[11], 0);
  // The counterpart: the bytes of the block before the address, 16 to 18, land in u8[2] down to
  // u8[0].
  GuestLvrx(v, base, ea + 16 + 3);
  EXPECT_EQ(v.u8[2], 16);
  EXPECT_EQ(v.u8[0], 18);
  EXPECT_EQ(v.u8[3], 0);
  GuestLvrx(v, base, ea + 16);  // aligned: nothing loads
  for (uint8_t b : v.u8) EXPECT_EQ(b, 0);

  PPCVRegister w;
  for (int i = 0; i < 16; ++i) w.u8[15 - i] = uint8_t(0xA0 + i);
  // Only two bytes are left in the block from offset 14, so the register's first two are stored
  // and byte 16 stays.
  GuestStvlx(w, base, ea + 14);
  EXPECT_EQ(p[13], 13);
  EXPECT_EQ(p[14], 0xA0);
  EXPECT_EQ(p[15], 0xA1);
  EXPECT_EQ(p[16], 16);
  // Stores the register's last two bytes, 0xAE and 0xAF, at the start of the block, before offset
  // 18.
  GuestStvrx(w, base, ea + 16 + 2);
  EXPECT_EQ(p[16], 0xAE);
  EXPECT_EQ(p[17], 0xAF);
  EXPECT_EQ(p[18], 18);
  GuestStvx(w, base, ea + 16);
  EXPECT_EQ(p[16], 0xA0);
  EXPECT_EQ(p[31], 0xAF);
}

TEST_F(GuestTest, CacheBlockZeroing) {
  uint32_t ea = machine.heap().Alloc(256, 128);
  std::memset(GuestToHost(ea), 0xFF, 256);
  // The address is rounded down to 32 bytes: 40 clears 32 to 63. The 128-byte form below turns 130
  // into 128 and clears up to 255.
  GuestDcbz(base, ea + 40);
  EXPECT_EQ(GuestToHost(ea)[31], 0xFF);
  EXPECT_EQ(GuestToHost(ea)[32], 0);
  EXPECT_EQ(GuestToHost(ea)[63], 0);
  EXPECT_EQ(GuestToHost(ea)[64], 0xFF);
  GuestDcbz128(base, ea + 130);
  EXPECT_EQ(GuestToHost(ea)[127], 0xFF);
  EXPECT_EQ(GuestToHost(ea)[128], 0);
  EXPECT_EQ(GuestToHost(ea)[255], 0);
}

TEST_F(GuestTest, LongjmpRestoresTheContextAndGivesTheValue) {
  uint32_t jmpbuf = machine.heap().Alloc(64);
  GuestJumpTarget target;
  // Static, so the count does not depend on what a jump does to locals changed since the setjmp.
  static int passes;
  passes = 0;
  ctx.r31.u64 = 1;
  // Passed twice: first the else branch runs with r3 at 0, then the longjmp comes back here with 7
  // and r31 is 1 again, not 99.
  if (VOS_GUEST_SETJMP(ctx, jmpbuf, target)) {
    EXPECT_EQ(ctx.r3.s64, 7);
    EXPECT_EQ(ctx.r31.u64, 1u);
  } else {
    ++passes;
    EXPECT_EQ(ctx.r3.u64, 0u);
    ctx.r31.u64 = 99;
    GuestLongjmp(ctx, jmpbuf, 7);
  }
  EXPECT_EQ(passes, 1);
  // Once forgotten, the same buffer must stop the program instead of jumping to a stale target.
  ForgetGuestJumpBuffer(jmpbuf);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(GuestLongjmp(ctx, jmpbuf, 1), ::testing::KilledBySignal(SIGABRT), "longjmp to unknown jump buffer");
}

}  // namespace
